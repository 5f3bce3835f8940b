#include "Files/Graphics/Graphics_Frame.h"

#include <algorithm>

#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Support/Timing.h"

NullRendererRecord g_NullRenderer;
int32_t g_SyncInterval = 0;

namespace
{
// Engine time the open frame started at (microseconds); -1 while no frame is open.
int64_t g_frameStart = -1;

void Trace(const char* call, int32_t value)
{
    if (g_NullRenderer.trace) g_NullRenderer.trace(call, value);
}
} // namespace

void GR_D3D_End()
{
    g_frameStart = -1;
    g_CM.Clean();
}

void GR_D3D_Start_Frame()
{
    // A second start without a finish keeps the frame already open.
    if (g_frameStart < 0) g_frameStart = Timing_Time();
    ++g_NullRenderer.frameStarts;
    Trace("GR_D3D_Start_Frame", 0);
}

void GR_D3D_Finish_Frame(bool present)
{
    // The real frame rate is that of the frame's own work (step and drawing, not the wait before
    // it). A frame too short for the clock counts as 1 µs, so the rate stays finite.
    const int64_t now = Timing_Time();
    const int64_t duration = g_frameStart < 0 ? 0 : now - g_frameStart;
    g_curRoomFPS = float(1000000.0 / double(std::max<int64_t>(duration, 1)));
    g_frameStart = -1;
    ++g_NullRenderer.frameFinishes;
    g_NullRenderer.lastPresent = present;
    if (present)
    {
        ++g_NullRenderer.framesPresented;
        g_NullRenderer.syncInterval = g_SyncInterval;
    }
    Trace("GR_D3D_Finish_Frame", present ? 1 : 0);
}

void GR_D3D_Reset()
{
    ++g_NullRenderer.resets;
    Trace("GR_D3D_Reset", 0);
}

void GR_D3D_PartialReset()
{
    ++g_NullRenderer.partialResets;
    Trace("GR_D3D_PartialReset", 0);
}

void GR_Draw_Line(float, float, float, float)
{
    ++g_NullRenderer.lines;
}

void GR_Window_Set_Cursor(int32_t cursor)
{
    g_NullRenderer.cursor = cursor;
    Trace("GR_Window_Set_Cursor", cursor);
}

void GR_D3D_Set_Texture_Interpolation(bool interpolate)
{
    g_NullRenderer.interpolate = interpolate;
}

void GR_Text_ResetToDefault() {}

void Draw_Room()
{
    ++g_NullRenderer.roomDraws;
    Trace("Draw_Room", 0);
}

void Draw_Room_SetSize()
{
    ++g_NullRenderer.roomSizeSets;
}

namespace RenderStateManager
{
void Force() {}
void SaveStates() {}
void RestoreStates() {}
void Reset() {}
} // namespace RenderStateManager

namespace GraphicsPerf
{
void Push(uint32_t, const char*) {}
void Pop() {}
} // namespace GraphicsPerf
