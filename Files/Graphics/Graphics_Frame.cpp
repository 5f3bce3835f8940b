#include "Files/Graphics/Graphics_Frame.h"

#include "Files/Graphics/Camera.h"

NullRendererRecord g_NullRenderer;
int32_t g_SyncInterval = 0;

namespace
{
void Trace(const char* call, int32_t value)
{
    if (g_NullRenderer.trace) g_NullRenderer.trace(call, value);
}
} // namespace

void GR_D3D_End()
{
    g_CM.Clean();
}

void GR_D3D_Start_Frame()
{
    ++g_NullRenderer.frameStarts;
    Trace("GR_D3D_Start_Frame", 0);
}

void GR_D3D_Finish_Frame(bool present)
{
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
