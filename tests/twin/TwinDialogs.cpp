// The dialogs scenario: a dialog panel drawn over a running game's frame on SDL's offscreen window
// and read back, answered by input posted to SDL's queue; a synchronous question answered in its
// own loop; the message window closed by a click.
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Base/RunFlags.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/Host/Host.h"
#include "twin/TwinScenarios.h"

// Named, not anonymous: the twin's sources share unity batches.
namespace twin_dialogs
{
constexpr int32_t kReturn = 36, kBackspace = 51;
int32_t s_dialog = -1;
bool s_read = false;

// The drawable's pixel at (x, y) from the top left, as "r g b".
std::string Pixel(int32_t x, int32_t y)
{
    uint8_t rgba[4] = {};
    GL_ForgetState();
    glReadPixels(x, g_DeviceHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return std::to_string(rgba[0]) + " " + std::to_string(rgba[1]) + " " + std::to_string(rgba[2]);
}

// The panel as the frame draws it, read once before the frame is presented.
void DrawAndRead()
{
    DialogPanels_Draw();
    if (s_read || DialogPanels_Kind() < 0) return;
    s_read = true;
    Graphics::Flush();
    const PanelRect window = Panel_Window(g_DeviceWidth, g_DeviceHeight);
    const PanelRect ok = Panel_Button(window, 0, 2);
    Twin_Print("panel %s button %s", Pixel(window.x + 4, window.y + 4).c_str(),
               Pixel(ok.x + 2, ok.y + 2).c_str());
}

void PostClick(int32_t x, int32_t y)
{
    HostInput input;
    input.button = 1;
    input.x = x;
    input.y = y;
    for (HostInputKind kind : {HostInputKind::Motion, HostInputKind::ButtonDown, HostInputKind::ButtonUp})
    {
        input.kind = kind;
        Host_PostInput(input);
    }
}

// The dialog's record: "waiting", "answered <text> <status>", or "delivered" once it is gone.
std::string DialogState()
{
    for (const HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
    {
        if (request->m_id != s_dialog) continue;
        if (request->m_state != HTTP_STATE_COMPLETE) return "waiting";
        return "answered " + std::string(reinterpret_cast<const char*>(request->m_pBuffer)) + " " +
               std::to_string(request->m_httpStatus);
    }
    return "delivered";
}
void Step()
{
    static int step = 0;
    switch (++step)
    {
    case 1:
        g_DialogPanelHooks.draw = DrawAndRead;
        s_dialog = InputQuery::InputAsync("Name", "Your name?", "Ann");
        Twin_Print("input panel %d field %s", DialogPanels_Kind(), DialogPanels_Field(0).c_str());
        break;
    case 2:
        // Typed between this step and the next.
        for (int i = 0; i < 3; ++i)
            Twin_PostKey(HostInputKind::KeyDown, kBackspace);
        Twin_PostKey(HostInputKind::Text, -1, "12.5");
        Twin_PostKey(HostInputKind::KeyDown, kReturn);
        Twin_PostKey(HostInputKind::KeyUp, kReturn);
        break;
    case 3:
        Twin_Print("after typing %s, panel %d", DialogState().c_str(), DialogPanels_Kind());
        break;
    case 4:
        Twin_Print("then %s", DialogState().c_str());
        Twin_PostKey(HostInputKind::KeyDown, kReturn);
        Twin_Print("question %d", InputQuery::Question("Sure", "Really?") ? 1 : 0);
        break;
    case 5:
    {
        const PanelRect button = Panel_Button(Panel_Window(g_DeviceWidth, g_DeviceHeight), 0, 1);
        PostClick(button.x + 2, button.y + 2);
        Twin_Print("message %d up %d", Message_ShowMessage("Hello", "", "OK", ""), Message_Up() ? 1 : 0);
        break;
    }
    default:
        New_Room = ROOM_END_GAME;
        break;
    }
}
} // namespace twin_dialogs

void Twin_DialogsStep()
{
    twin_dialogs::Step();
}

void Twin_PostKey(HostInputKind kind, int32_t key, const char* text)
{
    HostInput input;
    input.kind = kind;
    input.key = key;
    std::snprintf(input.text, sizeof input.text, "%s", text);
    Host_PostInput(input);
}
