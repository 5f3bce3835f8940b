#pragma once
// Clearing the target and reading it back: the clear, a copy of a rectangle of the frame buffer,
// one pixel and a quad for the batch. Without a GL context a grab gives no pixels. Main thread only.
#include <cstdint>

class IBitmap;
struct Texture;

// Set by "-intel": clears draw a quad instead of clearing through GL.
extern bool g_bManualClear;

namespace Graphics
{
// Flags 1 clears colour (0xAABBGGRR), 2 depth (to 1.0) and stencil together; only the viewport
// is cleared unless it covers the whole frame buffer. Flushes the batch first. Nothing for flags 0
// or while graphics is not initialised.
void Clear(uint32_t colour, float depth, int32_t stencil, int32_t flags);
// Fills the viewport with `colour` (0xAABBGGRR) by a clear of the colour alone, when that writes
// exactly what a quad of the colour covering the viewport (the default shaders, the current
// states) would: an opaque colour; no game shader; no alpha test, depth or stencil test, fog or
// lighting; all four channels written; no blending or one that keeps an opaque source; the scissor
// on and equal to the viewport. Flushes the batch first. False, with nothing drawn, otherwise.
bool FillViewportByClear(uint32_t colour);
// A new RGBA copy (engine heap, freed by the caller with MemoryManager::Free), top row first,
// of the *outWidth × *outHeight rectangle at (x, y) of the frame buffer being drawn, in runner
// coordinates; the first two arguments are not used. Flushes the batch first. Null, with the
// sizes 0, when there is nothing to read.
uint8_t* GrabScreenRect(int32_t width, int32_t height, int32_t x, int32_t y, int32_t* outWidth,
                        int32_t* outHeight);
// Appends two triangles (24-byte vertices, z 0) from (x1, y1) to (x2, y2) with texture
// coordinates (tu1, tv1)-(tu2, tv2) and `colour` on every vertex.
void DrawQuad(::Texture* texture, float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2,
              float tv2, uint32_t colour);
// A new w × h RGBA block (engine heap, the caller frees it) read through the render target's
// framebuffer, rows in GL's order (a surface's top row first). Flushes the batch first; a target
// that lost its GPU objects is made again (cleared). Null without a framebuffer, for an empty
// rectangle or one past the image limit.
uint8_t* Surface_GrabRect(::Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Writes w × h RGBA pixels into the texture at (x, y), clipped to the texture (rows of the
// source stay w pixels long). Flushes the batch first; nothing when nothing is left.
void Surface_SetRect(const void* pixels, ::Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Draws the rectangle (sx, sy, w, h) of `src` at (dx, dy) into render target `dst` in white;
// the matrices, viewport and bound framebuffer are as before afterwards.
void SurfaceCopy(::Texture* dst, int32_t dx, int32_t dy, ::Texture* src, int32_t sx, int32_t sy, int32_t w,
                 int32_t h);
// Writes texels (0, 0)-(w, h) of render target `texture` into the target being drawn as a white,
// opaque textured quad with its top-left corner at (x, y) would, one texel a pixel, by a copy
// between framebuffers (which the software rasteriser does without shading a fragment). Flushes
// the batch first. False, with nothing drawn, unless the copy writes exactly the quad's pixels:
// no game shader; no blending, alpha test, depth or stencil test, fog, lighting or culling; all
// four channels written; a transformation that only moves and scales x and y, placing the corners
// on whole pixels one texel apart, inside the viewport and the depth range; a target that is not
// the texture itself nor a multisampled window.
bool CopyTexelsOneToOne(::Texture* texture, int32_t w, int32_t h, float x, float y);
} // namespace Graphics

// The RGBA bytes of one frame-buffer pixel, red in the low byte; 0 when it cannot be read.
uint32_t GR_D3D_GetPixel(int32_t x, int32_t y);

// A new 32-bit platform bitmap (the caller deletes it) of the frame buffer's rectangle (x, y, w, h)
// in runner coordinates: negative x and y become 0 and the rectangle is cut to the size of the
// current view's culling rectangle. Null when nothing is left; without pixels when the grab gave
// none.
IBitmap* GR_D3D_Screenshot_Part(int32_t x, int32_t y, int32_t w, int32_t h);
// The whole window region.
IBitmap* GR_D3D_Screenshot_Full();
