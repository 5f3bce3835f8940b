// Clearing the target and reading pixels back.
#include <algorithm>
#include <cstring>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/Shader/Shader.h"
#include "Platform/MemoryManager.h"

bool g_bManualClear = false;

namespace
{
// Clears by drawing a quad over the whole target in clip space (the "-intel" option): colour
// with flag 1, depth (at `depth`) with flag 2; the stencil is not cleared this way.
void ClearByDrawing(uint32_t colour, float depth, int32_t flags)
{
    qxMatrix saved[3];
    Graphics::GetMatrix(eMatrixView, saved[0].m);
    Graphics::GetMatrix(eMatrixProjection, saved[1].m);
    Graphics::GetMatrix(eMatrixWorld, saved[2].m);
    g_States.SaveStates();
    // The quad draws with the default shaders; the game shader comes back afterwards.
    Shader* game = g_ActiveUserShader;
    Shader_Set(nullptr);
    FlushShader();
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    g_States.SetRenderState(eRS_AlphaTestEnable, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_CullMode, 0);
    g_States.SetRenderState(eRS_ColorWriteEnable, (flags & 1) ? 15 : 0);
    g_States.SetRenderState(eRS_ZWriteEnable, (flags & 2) ? 1 : 0);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrices(kIdentity, kIdentity, kIdentity);
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleStrip, nullptr, kVertexFormatColour, 4));
    if (v)
    {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            v[i] = SVertexColour{corners[i][0], corners[i][1], depth, colour};
    }
    Graphics::Flush();
    g_States.RestoreStates();
    Graphics::SetMatrices(saved[2].m, saved[0].m, saved[1].m);
    Shader_Set(game);
    FlushShader();
}
} // namespace

void Graphics::Clear(uint32_t colour, float depth, int32_t stencil, int32_t flags)
{
    if (flags == 0 || !g_GraphicsInitialised) return;
    Flush();
    if (g_bManualClear)
    {
        ClearByDrawing(colour, depth, flags);
        return;
    }
    g_States.SaveStates();
    g_States.SetRenderState(eRS_ColorWriteEnable, 15);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    g_States.SetRenderState(eRS_StencilWriteMask, 0xFFFFFFFFu);
    g_States.SetRenderState(eRS_ZWriteEnable, 1);
    g_States.SetRenderState(eRS_StencilEnable, 1);
    GLbitfield mask = 0;
    if (flags & 1)
    {
        GL::ClearColor(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                       float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2)
    {
        // Depth always clears to the far plane here; the argument serves the drawing form.
        if (GL_HasContext())
        {
            GL::Note("glClearDepth");
            glClearDepth(1.0);
            GL::Note("glClearStencil");
            glClearStencil(stencil);
        }
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    g_States.Flush();
    GraphicsPerf::Push(0xFF808080u, "Clear");
    if (mask != 0 && GL_HasContext())
    {
        // The scissor is dropped only when the viewport covers the whole frame buffer, in
        // either orientation.
        const bool full = old_view_port_x == 0 && old_view_port_y == 0 &&
                          (old_view_port_w == g_CurrFBOWidth || old_view_port_w == g_CurrFBOHeight) &&
                          (old_view_port_h == g_CurrFBOHeight || old_view_port_h == g_CurrFBOWidth);
        if (full) GL::Enable(GL_SCISSOR_TEST, false);
        GL::Note("glClear");
        glClear(mask);
        if (full) GL::Enable(GL_SCISSOR_TEST, true);
    }
    GraphicsPerf::Pop();
    g_States.RestoreStates();
}

namespace
{
// With a source alpha of 1 the blend writes the source unchanged: factors (one or source alpha)
// for the source and (zero or one minus source alpha) for the destination, colour and alpha alike.
bool OpaqueBlendKeepsSource()
{
    const auto keepsSource = [](int32_t factor) { return factor == GL_ONE || factor == GL_SRC_ALPHA; };
    const auto dropsDestination = [](int32_t factor)
    { return factor == GL_ZERO || factor == GL_ONE_MINUS_SRC_ALPHA; };
    return keepsSource(g_SrcBlend) && keepsSource(g_SrcBlendAlpha) && dropsDestination(g_DestBlend) &&
           dropsDestination(g_DestBlendAlpha);
}
} // namespace

bool Graphics::FillViewportByClear(uint32_t colour)
{
    if ((colour >> 24) != 0xFF || !g_GraphicsInitialised || !GL_HasContext() || g_bManualClear) return false;
    Flush();
    if (g_ActiveUserShaderM >= 0) return false;
    for (eRenderState state :
         {eRS_AlphaTestEnable, eRS_ZEnable, eRS_StencilEnable, eRS_FogEnable, eRS_Lighting})
        if (g_States.GetRenderState(state) != 0) return false;
    if ((g_States.GetRenderState(eRS_ColorWriteEnable) & 15) != 15) return false;
    if (g_States.GetRenderState(eRS_AlphaBlendEnable) != 0 && !OpaqueBlendKeepsSource()) return false;
    // The quad covers the viewport cut by the scissor; the clear, the scissor (or the whole frame
    // buffer when the viewport covers it): the same pixels when the scissor is the viewport.
    GLint viewport[4] = {0, 0, 0, 0}, scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    if (!glIsEnabled(GL_SCISSOR_TEST) || !std::equal(viewport, viewport + 4, scissor)) return false;
    Clear(colour, 1.0f, 0, 1);
    return true;
}

uint8_t* Graphics::GrabScreenRect(int32_t, int32_t, int32_t x, int32_t y, int32_t* w, int32_t* h)
{
    if (!w || !h) return nullptr;
    const int32_t width = *w;
    const int32_t height = *h;
    if (!GL_HasContext() || width <= 0 || height <= 0)
    {
        *w = *h = 0;
        return nullptr;
    }
    Flush();
    const uint64_t rowBytes = uint64_t(width) * 4;
    // Cleared: GL leaves the part of a rectangle outside the frame buffer untouched.
    auto* pixels =
        static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * uint64_t(height), __FILE__, __LINE__, true));
    if (!pixels) return nullptr;
    GL::Note("glReadPixels");
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Runner coordinates have their origin at the top left: read the rows GL holds there, then
    // put the top row first.
    const int32_t glY = g_RenderTargetActive == 1 ? g_CurrFBOHeight - y - height : y;
    glReadPixels(x, glY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (g_RenderTargetActive == 1)
    {
        uint8_t* row = static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes, __FILE__, __LINE__));
        for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        {
            std::memcpy(row, pixels + rowBytes * uint64_t(top), rowBytes);
            std::memcpy(pixels + rowBytes * uint64_t(top), pixels + rowBytes * uint64_t(bottom), rowBytes);
            std::memcpy(pixels + rowBytes * uint64_t(bottom), row, rowBytes);
        }
        MemoryManager::Free(row);
    }
    return pixels;
}

uint32_t GR_D3D_GetPixel(int32_t x, int32_t y)
{
    int32_t w = 1, h = 1;
    uint8_t* pixel = Graphics::GrabScreenRect(1, 1, x, y, &w, &h);
    if (!pixel) return 0;
    const uint32_t value = uint32_t(pixel[0]) | (uint32_t(pixel[1]) << 8) | (uint32_t(pixel[2]) << 16) |
                           (uint32_t(pixel[3]) << 24);
    MemoryManager::Free(pixel);
    return value;
}
