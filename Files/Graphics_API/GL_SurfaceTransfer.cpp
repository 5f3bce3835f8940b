// Moving pixels between the CPU and surface textures: reading a rectangle of a surface through
// its framebuffer, and writing a rectangle into a texture clipped to it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Graphics_API/GL_Framebuffer.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Platform/MemoryManager.h"

void _UploadForRenderTarget(Texture* texture);

namespace Graphics
{
uint8_t* Surface_GrabRect(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!texture || w <= 0 || h <= 0 || !Image_SizeAllowed("Surface_GrabRect", w, h)) return nullptr;
    if (!g_GraphicsInitialised || !GL_HasContext() || !FBO::Available()) return nullptr;
    Flush();
    // A surface whose texture left the GPU with the context gets a new, cleared framebuffer.
    if (!texture->OnGPU()) _UploadForRenderTarget(texture);
    if (texture->glFramebuffer <= 0) return nullptr;
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, true));
    if (!block) return nullptr;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    DBG_BIND_FRAMEBUFFER(texture->glFramebuffer);
    GL::Note("glReadPixels");
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, block);
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
    return block;
}

void Surface_SetRect(const void* pixels, Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!pixels || !texture || w <= 0 || h <= 0) return;
    Flush();
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + w, texture->width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + h, texture->height);
    if (right <= left || bottom <= top) return;
    if (!g_GraphicsInitialised || !GL_HasContext()) return;
    if (!texture->OnGPU()) _UploadForRenderTarget(texture);
    if (!texture->OnGPU()) return;
    GL::Note("glBindTexture");
    glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    SetLastTextureDirty();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const auto* source = static_cast<const uint8_t*>(pixels);
    GL::Note("glTexSubImage2D");
    if (left == x && top == y && right - left == w && bottom - top == h)
    {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, source);
        return;
    }
    // Clipped: row by row from the part of each source row that lands inside.
    for (int64_t row = top; row < bottom; ++row)
    {
        const uint8_t* from = source + (size_t(row - y) * size_t(w) + size_t(left - x)) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(left), GLint(row), GLsizei(right - left), 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, from);
    }
}
} // namespace Graphics

namespace Graphics
{
void SurfaceCopy(Texture* dst, int32_t dx, int32_t dy, Texture* src, int32_t sx, int32_t sy, int32_t w,
                 int32_t h)
{
    if (!dst || !src || src->width <= 0 || src->height <= 0) return;
    Flush();
    qxMatrix saved[3];
    GetMatrix(eMatrixView, saved[0].m);
    GetMatrix(eMatrixProjection, saved[1].m);
    GetMatrix(eMatrixWorld, saved[2].m);
    const int32_t viewport[4] = {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h};
    if (!dst->OnGPU()) _UploadForRenderTarget(dst);
    DBG_BIND_FRAMEBUFFER(dst->glFramebuffer);
    // Drawn as into any render target: upright, unflipped viewport.
    const int32_t active = g_RenderTargetActive;
    g_RenderTargetActive = -1;
    GR_3D_Projection_Ortho(0, 0, float(dst->width), float(dst->height), 0);
    SetViewPort(0, 0, dst->width, dst->height);
    g_RenderTargetActive = active;
    static const uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const float x1 = float(dx), y1 = float(dy), x2 = float(dx + w), y2 = float(dy + h);
    const float points[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    const float sw = float(src->width), sh = float(src->height);
    DrawIt_Color(src, kWhite, points, float(sx) / sw, float(sy) / sh, float(sx + w) / sw, float(sy + h) / sh);
    Flush();
    SetMatrices(saved[2].m, saved[0].m, saved[1].m);
    SetViewPort(viewport[0], viewport[1], viewport[2], viewport[3]);
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
}
} // namespace Graphics

namespace
{
// A render state the copy below cannot reproduce is on: blending, the alpha test, the depth or
// stencil test, fog, lighting, culling, or a colour write mask short of all four channels.
bool StatesAlterTheCopy()
{
    for (eRenderState state : {eRS_AlphaBlendEnable, eRS_AlphaTestEnable, eRS_ZEnable, eRS_StencilEnable,
                               eRS_FogEnable, eRS_Lighting, eRS_CullMode})
        if (g_States.GetRenderState(state) != 0) return true;
    return (g_States.GetRenderState(eRS_ColorWriteEnable) & 15) != 15;
}

// (x, y, z) through the current transformation and viewport `vp` into GL window coordinates;
// false when it lands outside the depth range.
bool ToWindow(float x, float y, float z, const GLint (&vp)[4], double* wx, double* wy)
{
    const float* m = Graphics::m_CurrentMatrix[eMatrixWorldViewProjection].m;
    const double cx = double(x) * m[0] + double(y) * m[4] + double(z) * m[8] + m[12];
    const double cy = double(x) * m[1] + double(y) * m[5] + double(z) * m[9] + m[13];
    const double cz = double(x) * m[2] + double(y) * m[6] + double(z) * m[10] + m[14];
    *wx = vp[0] + (cx + 1) * vp[2] / 2;
    *wy = vp[1] + (cy + 1) * vp[3] / 2;
    return cz >= -1 && cz <= 1;
}

// The nearest integer to v, when v is that close to one (well inside the rasteriser's sub-pixel
// precision); else a value no rectangle test passes.
int64_t Whole(double v)
{
    const double rounded = std::round(v);
    return std::fabs(v - rounded) < 1e-3 ? int64_t(rounded) : INT64_MIN / 2;
}
} // namespace

namespace Graphics
{
bool CopyTexelsOneToOne(Texture* texture, int32_t w, int32_t h, float x, float y)
{
    if (!g_GraphicsInitialised || !GL_HasContext() || g_FramebufferEntryPoints != eFramebuffer_Core)
        return false;
    if (!texture || !texture->OnGPU() || texture->glFramebuffer <= 0) return false;
    if (texture->glFramebuffer == g_CurrentFrameBuffer || w <= 0 || h <= 0 || w > texture->width ||
        h > texture->height)
        return false;
    Flush();
    if (g_ActiveUserShaderM >= 0 || StatesAlterTheCopy()) return false;
    // Only a translation (and the projection's scale) in x and y, w kept at 1: no rotation, no
    // perspective.
    const float* m = m_CurrentMatrix[eMatrixWorldViewProjection].m;
    if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    // The corners (x, y) and (x + w, y + h) in window coordinates; all four inside the depth range.
    double wx[2] = {0, 0}, wy[2] = {0, 0};
    const float xs[2] = {x, x + float(w)}, ys[2] = {y, y + float(h)};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
        {
            double cx = 0, cy = 0;
            if (!ToWindow(xs[i], ys[j], GR_Depth, vp, &cx, &cy)) return false;
            if (i == j)
            {
                wx[i] = cx;
                wy[i] = cy;
            }
        }
    const int64_t x0 = Whole(wx[0]), y0 = Whole(wy[0]), x1 = Whole(wx[1]), y1 = Whole(wy[1]);
    // One texel a pixel, inside the viewport (the quad would be clipped to it; the copy is not).
    if (std::llabs(x1 - x0) != w || std::llabs(y1 - y0) != h) return false;
    if (std::min(x0, x1) < vp[0] || std::max(x0, x1) > int64_t(vp[0]) + vp[2] || std::min(y0, y1) < vp[1] ||
        std::max(y0, y1) > int64_t(vp[1]) + vp[3])
        return false;
    // A multisampled window cannot take a copy.
    if (g_CurrentFrameBuffer <= 0)
    {
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
        if (samples != 0) return false;
    }
    // Texel row 0 is the quad's top edge (texture coordinate 0), wherever that lands; the scissor
    // applies to both alike.
    GL::Note("glBlitFramebuffer");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(texture->glFramebuffer));
    glBlitFramebuffer(0, 0, w, h, GLint(x0), GLint(y0), GLint(x1), GLint(y1), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(std::max(g_CurrentFrameBuffer, 0)));
    return true;
}
} // namespace Graphics
