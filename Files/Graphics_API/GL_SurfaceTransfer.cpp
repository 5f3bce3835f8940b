// Moving pixels between the CPU and surface textures: reading a rectangle of a surface through
// its framebuffer, and writing a rectangle into a texture clipped to it.
#include <algorithm>
#include <cstring>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderTarget.h"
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
