/*
 * Builds textured quads for the batch and turns a rectangle of the frame buffer into a bitmap. A
 * screenshot is first cut to the room extents, then grabbed as packed RGBA and copied row by row,
 * since the bitmap has its own stride.
 */
#include "Files/Graphics/Graphics_Grab.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Support/Bitmap.h"
#include "Platform/MemoryManager.h"

void Graphics::DrawQuad(Texture* texture, float x1, float y1, float x2, float y2, float tu1, float tv1,
                        float tu2, float tv2, uint32_t colour)
{
    // The triangles share the diagonal from (x1, y1) to (x2, y2), so those two corners are written
    // twice.
    auto* v = static_cast<SVertex*>(AllocVerts(ePrim_TriangleList, texture, kVertexFormatTextured, 6));
    if (!v) return;
    v[0] = SVertex{x1, y1, 0, colour, tu1, tv1};
    v[1] = SVertex{x2, y1, 0, colour, tu2, tv1};
    v[2] = SVertex{x2, y2, 0, colour, tu2, tv2};
    v[3] = SVertex{x2, y2, 0, colour, tu2, tv2};
    v[4] = SVertex{x1, y2, 0, colour, tu1, tv2};
    v[5] = SVertex{x1, y1, 0, colour, tu1, tv1};
}

IBitmap* GR_D3D_Screenshot_Part(int32_t x, int32_t y, int32_t w, int32_t h)
{
    x = std::max(0, x);
    y = std::max(0, y);
    const int64_t width = int64_t(g_roomExtents.right) - g_roomExtents.left;
    const int64_t height = int64_t(g_roomExtents.bottom) - g_roomExtents.top;
    // The sums are 64-bit so that x + w cannot overflow. With a width of 640, x 600 and w 100
    // leave w 40, while x 700 leaves -60 and gives null below. Raising a negative x to 0 does not
    // shorten w.
    if (int64_t(x) + w > width) w = int32_t(std::max<int64_t>(width - x, INT32_MIN));
    if (int64_t(y) + h > height) h = int32_t(std::max<int64_t>(height - y, INT32_MIN));
    if (w < 1 || h < 1) return nullptr;
    IBitmap* bitmap = IBitmap::Create();
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    bitmap->SetPixelFormat(ePF_32bit);
    int32_t grabbedWidth = w, grabbedHeight = h;
    uint8_t* pixels = Graphics::GrabScreenRect(w, h, x, y, &grabbedWidth, &grabbedHeight);
    if (pixels)
    {
        int32_t stride = 0;
        auto* rows = static_cast<uint8_t*>(bitmap->LockBits(0, nullptr, &stride));
        for (int32_t row = 0; rows && row < h; ++row)
            std::memcpy(rows + int64_t(stride) * row, pixels + int64_t(row) * w * 4, size_t(w) * 4);
        bitmap->UnlockBits(nullptr);
        MemoryManager::Free(pixels);
    }
    return bitmap;
}

IBitmap* GR_D3D_Screenshot_Full()
{
    return GR_D3D_Screenshot_Part(0, 0, region_width, region_height);
}
