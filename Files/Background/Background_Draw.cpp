// Background drawing: each form hands the image to the page drawing of the texture table, with
// the page entry when the background has one, else with its texture index.
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Instance/Instance_Class.h"

namespace
{
// The drawing lambdas take auto, so this is compiled once with the page entry pointer and once
// with the integer texture index, and overloading picks the matching GR_Texture call for each. The
// caller's bool passes straight back.
template <typename Draw> bool DrawImage(const CBackground& background, Draw&& draw)
{
    // A run-time image has both a texture and a local page entry, and then the entry wins. With
    // neither, the index handed on is -1.
    if (background.m_pageEntry) return draw(background.m_pageEntry);
    return draw(background.m_texture);
}
} // namespace

bool CBackground::DrawSimple(float x, float y) const
{
    return DrawImage(*this, [&](auto image) { return GR_Texture_Draw_Simple(image, x, y); });
}

bool CBackground::Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                       float alpha) const
{
    // Angles arrive in degrees and the texture call takes radians, so 90 becomes about 1.571.
    const float radians = angle * kDegToRad;
    return DrawImage(
        *this, [&](auto image)
        { return GR_Texture_Draw(image, 0.0f, 0.0f, x, y, xscale, yscale, radians, colour, alpha); });
}

bool CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour,
                                float alpha) const
{
    // Written as !(width > 0) so that a NaN size is refused along with zero and negative ones. The
    // image size tests keep the divisions below from dividing by zero on an empty background.
    if (!(width > 0) || !(height > 0) || m_width <= 0 || m_height <= 0) return false;
    // The wanted size becomes a scale of the full image: a width of 320 on a 64 pixel wide
    // background gives an xscale of 5.
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    return DrawImage(*this,
                     [&](auto image) {
                         return GR_Texture_Draw(image, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
                     });
}

bool CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const
{
    // The part's rectangle is passed on unchanged, with no clipping to the image here.
    return DrawImage(*this,
                     [&](auto image) {
                         return GR_Texture_Draw_Part(image, left, top, width, height, x, y, xscale, yscale,
                                                     0.0f, colour, alpha);
                     });
}

bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, uint32_t colourTL, uint32_t colourTR,
                              uint32_t colourBR, uint32_t colourBL, float alpha) const
{
    const float radians = angle * kDegToRad;
    // The corner colours go clockwise from the top left, and the order must match the call's.
    return DrawImage(*this,
                     [&](auto image)
                     {
                         return GR_Texture_Draw_Part_Color(image, left, top, width, height, x, y, xscale,
                                                           yscale, radians, colourTL, colourTR, colourBR,
                                                           colourBL, alpha);
                     });
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                            float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                            float alpha) const
{
    return DrawImage(*this,
                     [&](auto image)
                     {
                         return GR_Texture_Draw_Tiled(image, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled,
                                                      areaLeft, areaTop, areaWidth, areaHeight, colour,
                                                      alpha);
                     });
}
