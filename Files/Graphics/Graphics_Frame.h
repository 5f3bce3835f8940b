#pragma once
// The renderer's frame as the frame loop sees it: frame start and finish (shown or not), resets,
// the render-state manager's save stack, profile markers, lines for inspection, the cursor and
// drawing the running room. This is the null backend: nothing reaches a GPU; each call is
// counted in g_NullRenderer, and a test may also be told of each call through its trace hook.
// Main thread only.
#include <cstdint>

// What the null renderer was asked to do since the last reset of the record.
struct NullRendererRecord
{
    int32_t frameStarts = 0;
    int32_t frameFinishes = 0;
    int32_t framesPresented = 0;
    bool lastPresent = false;
    int32_t resets = 0;
    int32_t partialResets = 0;
    int32_t roomDraws = 0;
    int32_t roomSizeSets = 0;
    int32_t lines = 0;
    int32_t cursor = 0;
    bool interpolate = false;
    int32_t syncInterval = 0; // the swap interval of the last presented frame
    // Told of every call by name with its value (present flag, cursor, ...); null: nothing.
    void (*trace)(const char* call, int32_t value) = nullptr;
};
extern NullRendererRecord g_NullRenderer;

// The swap interval the frame loop asks the next present to use (display refreshes per frame).
extern int32_t g_SyncInterval;

// Shuts the renderer down (every camera goes).
void GR_D3D_End();
// Opens the frame (a second start while one is open does nothing) and notes its start time.
void GR_D3D_Start_Frame();
// Ends the frame; it is shown only when `present` is true. Sets g_curRoomFPS to 1,000,000 / the
// frame's duration in microseconds (at least 1).
void GR_D3D_Finish_Frame(bool present);
// Rebuild all, or part of, the renderer's resources.
void GR_D3D_Reset();
void GR_D3D_PartialReset();
// A line from (x1, y1) to (x2, y2) in room pixels, in the drawing colour.
void GR_Draw_Line(float x1, float y1, float x2, float y2);
// The window cursor: 0 the arrow, -1 none.
void GR_Window_Set_Cursor(int32_t cursor);
// Texture filtering: smooth when `interpolate`, else nearest pixel.
void GR_D3D_Set_Texture_Interpolation(bool interpolate);
// Text drawing settings back to their defaults.
void GR_Text_ResetToDefault();
// Draws the running room (its draw events, layers and views).
void Draw_Room();
// Sizes the drawing of the running room after it started.
void Draw_Room_SetSize();

// The render-state manager's save stack and re-send request.
namespace RenderStateManager
{
void Force();
void SaveStates();
void RestoreStates();
void Reset();
} // namespace RenderStateManager

// Timing markers of the graphics profile overlay (colour 0xAARRGGBB, name).
namespace GraphicsPerf
{
void Push(uint32_t colour, const char* name);
void Pop();
} // namespace GraphicsPerf
