// The minimal 32-bit CPU-side image.
#include "Files/Graphics/Bitmap32.h"

CBitmap32::CBitmap32(int32_t width, int32_t height, const uint32_t* pixels)
{
    if (width < 1 || height < 1) return;
    m_valid = true;
    m_width = width;
    m_height = height;
    const size_t count = size_t(width) * size_t(height);
    if (pixels)
        m_pixels.assign(pixels, pixels + count);
    else
        m_pixels.assign(count, 0);
}

tagQXRECT CBitmap32::BoundingBox() const
{
    if (!m_valid) return {};
    tagQXRECT box{m_width - 1, m_height - 1, 0, 0};
    for (int32_t y = 0; y < m_height; ++y)
    {
        for (int32_t x = 0; x < m_width; ++x)
        {
            if (Pixel(x, y) <= 0x00FFFFFFu) continue;
            if (x < box.left) box.left = x;
            if (x > box.right) box.right = x;
            if (y < box.top) box.top = y;
            if (y > box.bottom) box.bottom = y;
        }
    }
    return box;
}
