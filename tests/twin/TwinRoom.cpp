// The room scenario: row 0 is a Draw GUI End event of the test's game. On the third frame it
// reads the window's pixels at the room points listed in QX_TWIN_PROBES ("x,y x,y ...", room
// pixels, mapped onto the window's drawable by the room's size) and prints one line per point,
// "probe <x> <y> <0xAABBGGRR>", then ends the game.
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Room/Room_Class.h"
#include "twin/TwinScenarios.h"

void Twin_RoomGuiEnd()
{
    static int frame = 0;
    if (++frame < 3) return;
    CRoom* room = Run_Room;
    if (!room || room->m_width <= 0 || room->m_height <= 0) return;
    // What the GUI drew so far is on the window too; the GUI of this game draws nothing.
    Graphics::Flush();
    const char* probes = std::getenv("QX_TWIN_PROBES");
    std::istringstream points(probes ? probes : "");
    int32_t x = 0, y = 0;
    char comma = 0;
    while (points >> x >> comma >> y)
    {
        const int32_t wx = int32_t((double(x) + 0.5) * g_DeviceWidth / room->m_width);
        const int32_t wy = int32_t((double(y) + 0.5) * g_DeviceHeight / room->m_height);
        uint32_t pixel = 0;
        glReadPixels(wx, g_DeviceHeight - 1 - wy, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        Twin_Print("probe %d %d 0x%08X", x, y, pixel);
    }
    Twin_Print("window %d %d", g_DeviceWidth, g_DeviceHeight);
    New_Room = ROOM_END_GAME;
}
