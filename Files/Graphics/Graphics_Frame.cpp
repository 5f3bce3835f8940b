/*
 * Brackets the drawing of a frame between SceneBegin and SceneEnd and notes when the result should
 * be shown. Drawing fills the batch, SceneEnd flushes it and closes the scene, and Flip only
 * raises g_fFlip, which the next SceneBegin lowers again. The shared begin_end flag makes a second
 * begin or end do nothing.
 */
#include "Files/Graphics/Graphics_Frame.h"

#include <algorithm>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Support/Timing.h"

GraphicsObserverHooks g_GraphicsObserver;
int32_t g_SyncInterval = 0;

GraphicsObserverHooks Graphics_DefaultObserverHooks()
{
    return GraphicsObserverHooks{};
}

namespace
{
void Tell(const char* call, int32_t value)
{
    if (g_GraphicsObserver.call) g_GraphicsObserver.call(call, value);
}
} // namespace

bool GR_D3D_Start_Frame()
{
    Tell("GR_D3D_Start_Frame", 0);
    if (!g_GraphicsInitialised) return false;
    Graphics::SceneBegin();
    return true;
}

bool GR_D3D_Finish_Frame(bool present)
{
    Tell("GR_D3D_Finish_Frame", present ? 1 : 0);
    if (!g_GraphicsInitialised) return false;
    Graphics::SceneEnd();
    if (present)
    {
        // Only the Flip call is timed; a frame finished without present leaves ms_TimingOverflow
        // at its earlier value.
        const int64_t before = Timing_Time();
        Graphics::Flip();
        GraphicsPerf::ms_TimingOverflow = Timing_Time() - before;
    }
    return true;
}

void GR_D3D_Refresh()
{
    Graphics::SceneBegin();
    Graphics::SceneEnd();
    Graphics::Flip();
}

void Graphics::SceneBegin()
{
    if (begin_end || !g_GraphicsInitialised) return;
    begin_end = true;
    GraphicsPerf::BeginFrame();
    g_fFlip = false;
    _InvalidateTextureState();
}

void Graphics::SceneEnd()
{
    if (!begin_end) return;
    GraphicsPerf::EndFrame();
    if (g_GraphicsInitialised)
    {
        // The flush has to come before ResetVBuffers, which forgets the batch and would lose
        // vertices not yet drawn.
        Flush();
        ResetVBuffers();
        SetActiveTextureStage(0);
        begin_end = false;
    }
}

void Graphics::Flip()
{
    g_fFlip = true;
}

bool Graphics::CheckDoFrameFirst()
{
    return false;
}
