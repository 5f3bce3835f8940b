// Drawing one line of text with a font: one textured quad per glyph for bitmap and TrueType
// fonts (straight into the vertex batch), one sprite frame per glyph for sprite fonts, and the
// two colour forms through the texture-part drawing with a gradient across the line.
#include <algorithm>
#include <cmath>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Colour.h"

namespace
{
// Below this angle (degrees) a transformed line is not rotated.
constexpr float kAngleThreshold = 0.001f;
// Degrees to radians in single precision.
constexpr float kDegToRad = 0.017453294f;

struct Point
{
    float x, y;
};

// Where a font's glyph images are: the page texture of its page entry, else its own texture.
struct GlyphSource
{
    const QXTPageEntry* entry = nullptr;
    Texture* texture = nullptr;
    float invWidth = 0, invHeight = 0;
};

bool SourceOf(const CFontVT& font, GlyphSource& source)
{
    const TextureSlot* slot = nullptr;
    if (font.m_pTPE && TPageEntry_IsValid(font.m_pTPE))
    {
        slot = GR_Texture_Get(font.m_pTPE->texturePage);
        source.entry = font.m_pTPE;
    }
    else if (font.m_texture >= 0)
        slot = GR_Texture_Get(font.m_texture);
    if (!slot || !slot->texture) return false;
    source.texture = slot->texture;
    source.invWidth = slot->invTexWidth;
    source.invHeight = slot->invTexHeight;
    return true;
}

// Four corner colours of one glyph: the same colour, marked per corner when asked.
void FlatCorners(uint32_t colour, float alpha, uint32_t (&corners)[4])
{
    const uint32_t word = (Font_AlphaByte(alpha) << 24) | (colour & 0xFFFFFF);
    for (uint32_t& corner : corners)
        corner = word;
    if (!g_MarkVerts) return;
    corners[0] &= ~0x10001u;
    corners[1] = corners[0] + 1;
    corners[2] = corners[0] + 0x10000;
    corners[3] = corners[0] | 0x10001u;
}

// The glyph's image enlarged by one pixel on every side, plus the margin, on the texture.
void GlyphUV(const GlyphSource& source, const QXGlyph2& glyph, float margin, float (&uv)[4])
{
    float left = float(glyph.x) - 1, top = float(glyph.y) - 1;
    float right = float(glyph.x) + float(glyph.w) + 1, bottom = float(glyph.y) + float(glyph.h) + 1;
    if (source.entry)
    {
        left += float(source.entry->x) - margin;
        right += float(source.entry->x) + margin;
        top += float(source.entry->y) - margin;
        bottom += float(source.entry->y) + margin;
    }
    uv[0] = left * source.invWidth;
    uv[1] = top * source.invHeight;
    uv[2] = right * source.invWidth;
    uv[3] = bottom * source.invHeight;
}

// Six vertices: TL, TR, BR, BR, BL, TL.
void EmitGlyph(const GlyphSource& source, const Point (&corner)[4], const uint32_t (&colours)[4],
               const float (&uv)[4])
{
    auto* v = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, source.texture, kVertexFormatTextured, 6));
    if (!v) return;
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
    {
        const int k = kOrder[i];
        v[i] = SVertex{corner[k].x, corner[k].y, GR_Depth, colours[k], us[k], vs[k]};
    }
}

// The gradient across a line: the text width as TextWidth measures it with the font's x scale
// (0 gives fraction 0 everywhere rather than a division by zero).
struct Gradient
{
    uint32_t c1, c2, c3, c4;
    float width;

    void Corners(float start, float advance, uint32_t (&corners)[4]) const
    {
        const double from = width != 0 ? double(start) / width : 0.0;
        const double to = width != 0 ? double(start + advance) / width : 0.0;
        corners[0] = Color_Merge(c1, c2, from);
        corners[1] = Color_Merge(c1, c2, to);
        corners[2] = Color_Merge(c4, c3, to);
        corners[3] = Color_Merge(c4, c3, from);
    }
};

// Sprite-font glyphs: the frame of the glyph (its width field) through sprite drawing.
void DrawSpriteFrame(CSprite& sprite, int32_t frame, float x, float y, float xscale, float yscale,
                     float angleDegrees, uint32_t colour, float alpha)
{
    sprite.Draw(float(frame), x, y, xscale, yscale, angleDegrees, colour, alpha);
}

void DrawSpriteFrameColours(CSprite& sprite, int32_t frame, float x, float y, float xscale, float yscale,
                            float angleDegrees, const uint32_t (&corners)[4], float alpha)
{
    sprite.DrawGeneral(frame, 0, 0, float(sprite.m_width), float(sprite.m_height), x, y, xscale, yscale,
                       angleDegrees, corners[0], corners[1], corners[2], corners[3], alpha);
}

// The sprite of a sprite font, or null (a deleted sprite draws nothing).
CSprite* SpriteOf(const CFontVT& font)
{
    return font.m_sprite >= 0 ? Sprite_Data(font.m_sprite) : nullptr;
}

bool IsSpace(const QXGlyph2& glyph)
{
    return glyph.ch == ' ';
}

// Where the plain four-colour form puts a glyph: along the line at the font's scale; a texture
// part is offset by the unscaled bearing, and one from the font's own texture is drawn unscaled.
struct LevelPen
{
    float x, y, sx, sy;
    Point SpriteAt(const QXGlyph2& glyph) const { return {x + float(glyph.offset) * sx, y}; }
    Point PartAt(const QXGlyph2& glyph) const { return {x - 1 + float(glyph.offset), y - 1}; }
    Point OwnTextureScale() const { return {1, 1}; }
    float SpriteAngle() const { return 0; }
    float PartAngle() const { return 0; }
    void Advance(const QXGlyph2& glyph) { x += float(glyph.shift) * sx; }
};

// Where the transformed four-colour form puts a glyph: along the direction (c, s) at the given
// scale; sprite frames turn by the angle in degrees, texture parts by the same angle in radians.
struct TurnedPen
{
    float x, y, sx, sy, c, s, degrees, radians;
    Point SpriteAt(const QXGlyph2& glyph) const
    {
        return {x + float(glyph.offset) * sx * c, y - float(glyph.offset) * sx * s};
    }
    Point PartAt(const QXGlyph2& glyph) const
    {
        return {x + float(glyph.offset - 1) * sx * c, y - float(glyph.offset - 1) * sx * s};
    }
    Point OwnTextureScale() const { return {sx, sy}; }
    float SpriteAngle() const { return degrees; }
    float PartAngle() const { return radians; }
    void Advance(const QXGlyph2& glyph)
    {
        x += float(glyph.shift) * sx * c;
        y -= float(glyph.shift) * sx * s;
    }
};

// One line in four colours, the walk both forms share: each glyph's corners come from the
// gradient at the running advance (at the font's x scale), and the glyph is drawn as a sprite
// frame (a space only advances) or as the part of the texture around its image, where the pen
// puts it.
template <typename Pen>
void DrawColourLine(CFontVT& font, Pen pen, const uint32_t* text, const Gradient& gradient, float alpha)
{
    CSprite* sprite = font.m_sprite >= 0 ? SpriteOf(font) : nullptr;
    GlyphSource source;
    if (font.m_sprite >= 0 ? !sprite : !SourceOf(font, source)) return;
    float run = 0;
    for (; *text; ++text)
    {
        const QXGlyph2* glyph = font.GetGlyph(*text);
        if (!glyph) continue;
        const float advance = float(glyph->shift) * font.m_xScale;
        uint32_t corners[4];
        gradient.Corners(run, advance, corners);
        if (sprite)
        {
            if (!IsSpace(*glyph))
            {
                const Point at = pen.SpriteAt(*glyph);
                DrawSpriteFrameColours(*sprite, glyph->w, at.x, at.y, pen.sx, pen.sy, pen.SpriteAngle(),
                                       corners, alpha);
            }
        }
        else
        {
            const Point at = pen.PartAt(*glyph);
            const float left = float(glyph->x - 1), top = float(glyph->y - 1);
            const float width = float(glyph->w + 2), height = float(glyph->h + 2);
            if (source.entry)
                GR_Texture_Draw_Part_Color(const_cast<QXTPageEntry*>(source.entry), left, top, width, height,
                                           at.x, at.y, pen.sx, pen.sy, pen.PartAngle(), corners[0],
                                           corners[1], corners[2], corners[3], alpha);
            else
            {
                const Point scale = pen.OwnTextureScale();
                GR_Texture_Draw_Part_Color(font.m_texture, left, top, width, height, at.x, at.y, scale.x,
                                           scale.y, pen.PartAngle(), corners[0], corners[1], corners[2],
                                           corners[3], alpha);
            }
        }
        pen.Advance(*glyph);
        run += advance;
    }
}
} // namespace

uint32_t Font_AlphaByte(float alpha)
{
    const float value = alpha * 255.0f;
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255u : uint32_t(value);
}

void CFontVT::Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha)
{
    if (!text) return;
    const float sx = m_xScale, sy = m_yScale, m = m_margin;
    y -= float(m_yOffset) * sy;
    if (m_sprite >= 0)
    {
        CSprite* sprite = SpriteOf(*this);
        if (!sprite) return;
        for (; *text; ++text)
        {
            const QXGlyph2* glyph = GetGlyph(*text);
            if (!glyph) continue;
            if (!IsSpace(*glyph))
                DrawSpriteFrame(*sprite, glyph->w, x + float(glyph->offset) * sx, y, sx, sy, 0, colour,
                                alpha);
            x += float(glyph->shift) * sx;
        }
        return;
    }
    GlyphSource source;
    if (!SourceOf(*this, source)) return;
    uint32_t colours[4];
    FlatCorners(colour, alpha, colours);
    for (; *text; ++text)
    {
        // The lookup may render into the cache (and flush) before the quad is queued.
        const QXGlyph2* glyph = GetGlyph(*text);
        if (!glyph) continue;
        const float left = x - 1 + float(glyph->offset) * sx;
        const Point corner[4] = {{left - m, y - 1 - m},
                                 {left + float(glyph->w + 2) * sx + m, y - 1 - m},
                                 {left + float(glyph->w + 2) * sx + m, y - 1 + float(glyph->h + 2) * sy + m},
                                 {left - m, y - 1 + float(glyph->h + 2) * sy + m}};
        float uv[4];
        GlyphUV(source, *glyph, m, uv);
        EmitGlyph(source, corner, colours, uv);
        x += float(glyph->shift) * sx;
    }
}

void CFontVT::Draw_String_Transformed(float x, float y, const uint32_t* text, float sx, float sy, float angle,
                                      uint32_t colour, float alpha)
{
    if (!text) return;
    const float m = m_margin;
    const bool rotated = std::fabs(angle) >= kAngleThreshold;
    const float a = angle * kDegToRad;
    const float s = rotated ? std::sin(a) : 0.0f, c = rotated ? std::cos(a) : 1.0f;
    if (rotated)
    {
        x -= float(m_yOffset) * sy * s;
        y -= float(m_yOffset) * sy * c;
    }
    else
        y -= float(m_yOffset) * sy;

    if (m_sprite >= 0)
    {
        CSprite* sprite = SpriteOf(*this);
        if (!sprite) return;
        for (; *text; ++text)
        {
            const QXGlyph2* glyph = GetGlyph(*text);
            if (!glyph) continue;
            if (!IsSpace(*glyph))
                DrawSpriteFrame(*sprite, glyph->w, x + float(glyph->offset) * sx * c,
                                y - float(glyph->offset) * sx * s, sx, sy, rotated ? angle : 0.0f, colour,
                                alpha);
            x += float(glyph->shift) * sx * c;
            y -= float(glyph->shift) * sx * s;
        }
        return;
    }
    GlyphSource source;
    if (!SourceOf(*this, source)) return;
    uint32_t colours[4];
    FlatCorners(colour, alpha, colours);
    for (; *text; ++text)
    {
        const QXGlyph2* glyph = GetGlyph(*text);
        if (!glyph) continue;
        const float gw = float(glyph->w + 2), gh = float(glyph->h + 2);
        Point corner[4];
        if (!rotated)
        {
            const float left = x + float(glyph->offset - 1) * sx - m, top = y - sy - m;
            const float right = left + gw * sx + 2 * m, bottom = top + gh * sy + 2 * m;
            corner[0] = {left, top};
            corner[1] = {right, top};
            corner[2] = {right, bottom};
            corner[3] = {left, bottom};
            x += float(glyph->shift) * sx;
        }
        else
        {
            const float e = x - 1 + float(glyph->offset) * sx * c, f = y + 1 - float(glyph->offset) * sx * s;
            corner[0] = {e - m, f - m};
            corner[1] = {e + gw * sx * c - m, f - gw * sx * s - m};
            corner[2] = {e + gw * sx * c + gh * sy * s + m, f - gw * sx * s + gh * sy * c + m};
            corner[3] = {e + gh * sy * s + m, f + gh * sy * c + m};
            x += float(glyph->shift) * sx * c;
            y -= float(glyph->shift) * sx * s;
        }
        float uv[4];
        GlyphUV(source, *glyph, m, uv);
        EmitGlyph(source, corner, colours, uv);
    }
}

void CFontVT::Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha)
{
    if (!text) return;
    y -= float(m_yOffset) * m_yScale;
    const Gradient gradient{c1, c2, c3, c4, float(TextWidth(text))};
    DrawColourLine(*this, LevelPen{x, y, m_xScale, m_yScale}, text, gradient, alpha);
}

void CFontVT::Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float sx, float sy,
                                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                            float alpha)
{
    if (!text) return;
    const float a = angle * kDegToRad, s = std::sin(a), c = std::cos(a);
    x -= float(m_yOffset) * sy * s;
    y -= float(m_yOffset) * sy * c;
    const Gradient gradient{c1, c2, c3, c4, float(TextWidth(text))};
    DrawColourLine(*this, TurnedPen{x, y, sx, sy, c, s, angle, a}, text, gradient, alpha);
}
