// Drawing page entries and table entries: each image is two textured triangles in the batch.
#include <algorithm>
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"

// Draws images by appending textured vertices to the shared batch, six per image. A page-entry
// draw finds its page's slot through PageOf, a table draw through GR_Texture_Get, and both answer
// false when nothing live is found. The draw then works out four corners, a texture rectangle in
// shares of the GPU texture and four colours, and passes them to EmitQuad or writes the vertices
// itself in a different order. Vertices take GR_Depth as it stands when they are written, so depth
// must be set before the draw. Colours from Graphics::GetColourArray sit in shared static arrays
// and must be used before its next call.
bool g_MarkVerts = false;

namespace
{
// Below these angles (radians) a draw is not rotated.
constexpr float kAngleThreshold = 0.001f;
// Ten times finer than the other threshold: an angle of 0.0005 turns a part drawn with corner
// colours but leaves every other draw upright.
constexpr float kPartColourAngleThreshold = 0.0001f;

struct Point
{
    // Y grows downwards: the top corners have the smaller y.
    float x, y;
};

// The texture rectangle of a draw.
struct UV
{
    // Shares of the GPU texture rather than pixels, so pixel positions are multiplied by the
    // slot's reciprocals first.
    float left, top, right, bottom;
};

// The page index is looked up again for each draw, so an entry whose page has been freed stops
// drawing instead of using a dead texture.
TextureSlot* PageOf(const QXTPageEntry* entry)
{
    return entry ? GR_Texture_Get(entry->texturePage) : nullptr;
}

uint8_t AlphaByteTruncated(float alpha)
{
    // The negated test also sends NaN to 0, and the upper test comes before the cast because
    // converting an out-of-range float is undefined. An alpha of 0.5 gives 127.5 and so 127.
    const float value = alpha * 255.0f;
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255 : uint8_t(value);
}

uint8_t AlphaByteRounded(float alpha)
{
    // std::clamp lets NaN through, hence the separate test before lrint. An alpha of 0.5 gives
    // 127.5, which the default rounding mode takes to 128, one more than the truncating form.
    const float value = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return std::isnan(value) ? 0 : uint8_t(std::lrint(value));
}

// Corner marks: bits 0 and 16 read (0,0), (1,0), (0,1), (1,1) for TL, TR, BR, BL.
void Mark(uint32_t (&colours)[4])
{
    // The marks replace the lowest bit of two colour channels, so a marked colour shifts by at
    // most one level in each. Opaque white 0xFFFFFFFF becomes 0xFFFEFFFE at the first corner and
    // stays unchanged at the last.
    static const uint32_t kMarks[4] = {0x00000, 0x00001, 0x10000, 0x10001};
    for (int i = 0; i < 4; ++i)
        colours[i] = (colours[i] & ~0x10001u) | kMarks[i];
}

void Put(SVertex& v, Point p, uint32_t colour, float u, float t)
{
    // The current GR_Depth is copied into the vertex, so changing it later does not move what is
    // already in the batch.
    v = SVertex{p.x, p.y, GR_Depth, colour, u, t};
}

// A quad in the order TL, TR, BR, BR, BL, TL with corner colours 0, 1, 2, 2, 3, 0.
void EmitQuad(Texture* texture, const Point (&corner)[4], const uint32_t* colours, const UV& uv)
{
    // A triangle list shares no vertices, so the two corners on the diagonal from top-left to
    // bottom-right are written twice, making six vertices out of four corners.
    auto* v =
        static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, texture, kVertexFormatTextured, 6));
    // With no room given the quad is dropped silently; callers still answer true, because their
    // result speaks of the page and not of what was emitted.
    if (!v) return;
    Put(v[0], corner[0], colours[0], uv.left, uv.top);
    Put(v[1], corner[1], colours[1], uv.right, uv.top);
    Put(v[2], corner[2], colours[2], uv.right, uv.bottom);
    Put(v[3], corner[2], colours[2], uv.right, uv.bottom);
    Put(v[4], corner[3], colours[3], uv.left, uv.bottom);
    Put(v[5], corner[0], colours[0], uv.left, uv.top);
}

// The whole image of a page entry on its page.
UV EntryUV(const QXTPageEntry* entry, const TextureSlot* slot)
{
    // Uses the size stored on the page, not the target size, since a page may hold the image
    // scaled. With x 64, width 32 and a reciprocal of 1/256 the image runs from 0.25 to 0.375.
    return UV{float(entry->x) * slot->invTexWidth, float(entry->y) * slot->invTexHeight,
              float(entry->x + entry->width) * slot->invTexWidth,
              float(entry->y + entry->height) * slot->invTexHeight};
}

void EnsureTargetSize(QXTPageEntry* entry)
{
    // The 1 is written into the entry itself and stays for later draws. It gives the image at
    // least one pixel and keeps GR_Texture_Draw_Part from dividing by zero.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
}

// Corners of a box (-l, -t)..(r, b) about (x, y), rotated by `angle` unless below the threshold.
void BoxCorners(float x, float y, float l, float t, float r, float b, float angle, Point (&corner)[4])
{
    // l and t are distances from the pivot towards the left and top, so they are subtracted;
    // either may be negative when the pivot lies outside the box or the scale mirrors it.
    if (std::fabs(angle) < kAngleThreshold)
    {
        corner[0] = {x - l, y - t};
        corner[1] = {x + r, y - t};
        corner[2] = {x + r, y + b};
        corner[3] = {x - l, y + b};
        return;
    }
    // With y growing downwards a positive angle turns counter-clockwise on screen: at a quarter
    // turn s is 1 and c is 0, so a point r to the right of the pivot lands r above it.
    const float s = std::sin(angle), c = std::cos(angle);
    const Point local[4] = {{-l, -t}, {r, -t}, {r, b}, {-l, b}};
    for (int i = 0; i < 4; ++i)
        corner[i] = {x + local[i].x * c + local[i].y * s, y - local[i].x * s + local[i].y * c};
}

// Corners of a part rectangle W × H from (x, y): TL, TR, BR, BL.
void PartCorners(float x, float y, float W, float H, float s, float c, bool rotated, Point (&corner)[4])
{
    // The pivot is the top-left corner, which stays at (x, y) for any angle.
    if (!rotated)
    {
        corner[0] = {x, y};
        corner[1] = {x + W, y};
        corner[2] = {x + W, y + H};
        corner[3] = {x, y + H};
        return;
    }
    corner[0] = {x, y};
    // The width runs along (c, -s) and the height along (s, c). For 10 × 4 at a quarter turn,
    // top-right is (x, y - 10), bottom-left (x + 4, y) and bottom-right (x + 4, y - 10).
    corner[1] = {x + W * c, y - W * s};
    corner[3] = {x + H * s, y + H * c};
    corner[2] = {corner[1].x + H * s, corner[1].y + H * c};
}

// The trim clip of both part forms: a rectangle starting inside the trimmed-away border moves
// the draw by the cut part (truncated to whole units) and starts at the trimmed image.
void ClipToTrim(const QXTPageEntry* entry, float s, float c, float xscale, float yscale, float& left,
                float& top, float& width, float& height, float& x, float& y)
{
    // On return left and top count from the trimmed image, not the untrimmed one. With xOffset 5,
    // left 2, width 10, xscale 2 and no rotation, d is 3, so width becomes 7, x moves by 6 and
    // left becomes 0; a left of 8 would simply become 3.
    if (left < entry->xOffset)
    {
        const float d = float(entry->xOffset) - left;
        width -= d;
        x += std::trunc(c * xscale * d);
        y -= std::trunc(s * yscale * d);
        left = 0;
    }
    else
        left -= float(entry->xOffset);
    // The same cut for the top edge, moved along the rotated vertical axis. A rectangle wholly
    // inside the border leaves a width or height of 0 or less, which callers must test for before
    // drawing.
    if (top < entry->yOffset)
    {
        const float d = float(entry->yOffset) - top;
        height -= d;
        x += std::trunc(s * xscale * d);
        y += std::trunc(c * yscale * d);
        top = 0;
    }
    else
        top -= float(entry->yOffset);
}

// Colours of the table forms: every vertex the colour under the truncated alpha byte.
void FlatColours(uint32_t colour, uint8_t alpha, uint32_t (&colours)[4])
{
    // The top byte of the colour is discarded so that only the alpha argument decides opacity.
    // g_MarkVerts has no effect on colours made here.
    const uint32_t value = (uint32_t(alpha) << 24) | (colour & 0xFFFFFF);
    std::fill(std::begin(colours), std::end(colours), value);
}

// A count of tiles: the truncated quotient, 0 for NaN, at most INT32_MAX.
int64_t TileCount(double quotient)
{
    // The negated test catches NaN, and the limit is applied before the cast so the conversion
    // stays in range; 2.9 gives 2.
    if (!(quotient >= 1)) return 0;
    return quotient >= double(INT32_MAX) ? INT32_MAX : int64_t(quotient);
}

// Whether `rows` × `columns` tiles (each above 0) stay within kMaxTiledQuads. A draw over it prints
// one line, and no more while the draws skipped are of the same size (a background drawn each
// frame).
bool TilesWithinBound(int64_t rows, int64_t columns)
{
    // Dividing the bound instead of multiplying the counts cannot overflow, but needs columns to
    // be nonzero. With 1024 columns, 1024 rows pass and 1025 do not.
    if (rows <= kMaxTiledQuads / columns) return true;
    // Both counts start at 0, which no caller passes, so the first skipped draw always prints.
    static int64_t s_lastRows = 0, s_lastColumns = 0;
    if (rows != s_lastRows || columns != s_lastColumns)
        dbg_csol->Output("Tiled draw of %lld x %lld tiles skipped (more than %lld).\n", (long long)columns,
                         (long long)rows, (long long)kMaxTiledQuads);
    s_lastRows = rows;
    s_lastColumns = columns;
    return false;
}

bool ActiveCameraIs3D()
{
    // Having no active camera counts as not 3-D.
    const CCamera* camera = g_CM.GetActiveCamera();
    return camera && !camera->Is2D();
}
} // namespace

namespace Graphics
{
// Returns a pointer into static storage: callers read it at once and neither keep nor free it. A
// later call for another non-white colour, or for white with a new alpha, overwrites the values.
const uint32_t* GetColourArray(uint32_t colour, float alpha)
{
    static uint32_t s_white[4];
    // Starts outside the 0..1 range so that an ordinary alpha does not match before the white
    // array has been filled.
    static float s_whiteAlpha = -1.0f;
    static bool s_whiteMarked = false;
    static uint32_t s_colours[4];
    const bool white = (colour & 0xFFFFFF) == 0xFFFFFF;
    // The tolerance is about 0.026 of one alpha step. A hit leaves s_whiteAlpha alone, so a slow
    // fade cannot drift away from the cached value unnoticed. The mark state is part of the key,
    // otherwise switching g_MarkVerts would return stale corners.
    if (white && std::fabs(alpha - s_whiteAlpha) <= 0.0001f && s_whiteMarked == g_MarkVerts) return s_white;
    uint32_t* out = white ? s_white : s_colours;
    const uint32_t value = (uint32_t(AlphaByteTruncated(alpha)) << 24) | (colour & 0xFFFFFF);
    uint32_t colours[4] = {value, value, value, value};
    if (g_MarkVerts) Mark(colours);
    std::copy(std::begin(colours), std::end(colours), out);
    if (white)
    {
        s_whiteAlpha = alpha;
        s_whiteMarked = g_MarkVerts;
    }
    return out;
}
} // namespace Graphics

bool GR_Texture_Draw_Simple(QXTPageEntry* entry, float x, float y)
{
    TextureSlot* slot = PageOf(entry);
    if (!slot) return false;
    EnsureTargetSize(entry);
    // The trim offset puts the trimmed image back where it sat within the untrimmed one, so (x, y)
    // is the untrimmed top-left corner.
    const float left = x + float(entry->xOffset), top = y + float(entry->yOffset);
    const float right = left + float(entry->targetWidth), bottom = top + float(entry->targetHeight);
    const Point corner[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    EmitQuad(slot->texture, corner, Graphics::GetColourArray(0xFFFFFF, float(Draw_Alpha) / 255.0f),
             EntryUV(entry, slot));
    return true;
}

bool GR_Texture_Draw(QXTPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha)
{
    TextureSlot* slot = PageOf(entry);
    if (!slot) return false;
    EnsureTargetSize(entry);
    // The origin is given on the untrimmed image, so taking off the trim offset gives its distance
    // from the trimmed edge. With origin 16, offset 4, target width 20 and scale 2, l is 24 and r
    // is 40 - 24 = 16. A negative scale swaps the sides and so mirrors the image.
    const float l = (xorigin - float(entry->xOffset)) * xscale;
    const float t = (yorigin - float(entry->yOffset)) * yscale;
    const float r = float(entry->targetWidth) * xscale - l;
    const float b = float(entry->targetHeight) * yscale - t;
    Point corner[4];
    BoxCorners(x, y, l, t, r, b, angle, corner);
    EmitQuad(slot->texture, corner, Graphics::GetColourArray(colour, alpha), EntryUV(entry, slot));
    return true;
}

bool GR_Texture_Draw_Pos(QXTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha)
{
    TextureSlot* slot = PageOf(entry);
    if (!slot) return false;
    // The corners are the caller's and the target size plays no part, so the entry need not have
    // its size filled in first.
    const Point corner[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    EmitQuad(slot->texture, corner, Graphics::GetColourArray(colour, alpha), EntryUV(entry, slot));
    return true;
}

bool GR_Texture_Draw_Part(QXTPageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    TextureSlot* slot = PageOf(entry);
    if (!slot) return false;
    EnsureTargetSize(entry);
    const float s = std::sin(angle), c = std::cos(angle);
    // Must run before the limits below, which compare left and top with the size of the trimmed
    // image. It changes only this call's copies of the arguments.
    ClipToTrim(entry, s, c, xscale, yscale, left, top, width, height, x, y);
    // Cuts the part at the far edge of the image: with target width 20, left 15 and width 10, 5
    // remain.
    const float w = float(entry->targetWidth) < left + width ? float(entry->targetWidth) - left : width;
    const float h = float(entry->targetHeight) < top + height ? float(entry->targetHeight) - top : height;
    // Nothing of the part is visible, or a size is NaN; the page is live, so the answer is still
    // true.
    if (!(w > 0) || !(h > 0)) return true;
    Point corner[4];
    PartCorners(x, y, w * xscale, h * yscale, s, c, std::fabs(angle) >= kAngleThreshold, corner);
    // Page pixels per drawn pixel of a scaled page.
    const float kx = float(entry->width) / float(entry->targetWidth);
    const float ky = float(entry->height) / float(entry->targetHeight);
    // left and w are in drawn pixels and become page pixels here. An image 100 wide stored at 50
    // has kx 0.5, so left 20 and w 40 read page pixels 10 to 30 from the entry's x.
    const float u0 = float(entry->x) + left * kx, v0 = float(entry->y) + top * ky;
    const UV uv{u0 * slot->invTexWidth, v0 * slot->invTexHeight, (u0 + w * kx) * slot->invTexWidth,
                (v0 + h * ky) * slot->invTexHeight};
    const uint32_t* colours = Graphics::GetColourArray(colour, alpha);
    auto* v = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, slot->texture, kVertexFormatTextured, 6));
    if (!v) return true;
    // TL, TR, BL, TR, BR, BL; the colours go 0, 1, 2, 2, 3, 0 by vertex.
    Put(v[0], corner[0], colours[0], uv.left, uv.top);
    // The four colours differ only in their corner marks, so their order matters only while
    // g_MarkVerts is on.
    Put(v[1], corner[1], colours[1], uv.right, uv.top);
    Put(v[2], corner[3], colours[2], uv.left, uv.bottom);
    Put(v[3], corner[1], colours[2], uv.right, uv.top);
    Put(v[4], corner[2], colours[3], uv.right, uv.bottom);
    Put(v[5], corner[3], colours[0], uv.left, uv.bottom);
    return true;
}

bool GR_Texture_Draw_Part_Color(QXTPageEntry* entry, float left, float top, float width, float height,
                                float x, float y, float xscale, float yscale, float angle, uint32_t colourTL,
                                uint32_t colourTR, uint32_t colourBR, uint32_t colourBL, float alpha)
{
    TextureSlot* slot = PageOf(entry);
    if (!slot) return false;
    // Alpha is rounded here, unlike in GetColourArray: 0.5 gives 128 instead of 127.
    const uint32_t a = uint32_t(AlphaByteRounded(alpha)) << 24;
    uint32_t colours[4] = {a | (colourTL & 0xFFFFFF), a | (colourTR & 0xFFFFFF), a | (colourBR & 0xFFFFFF),
                           a | (colourBL & 0xFFFFFF)};
    // Marking comes after the colours are combined, as it replaces bits that the corner colours
    // would otherwise fill.
    if (g_MarkVerts) Mark(colours);
    const float s = std::sin(angle), c = std::cos(angle);
    ClipToTrim(entry, s, c, xscale, yscale, left, top, width, height, x, y);
    const float w = float(entry->targetWidth) < left + width ? float(entry->targetWidth) - left : width;
    const float h = float(entry->targetHeight) < top + height ? float(entry->targetHeight) - top : height;
    if (!(w > 0) || !(h > 0)) return true;
    Point corner[4];
    PartCorners(x, y, w * xscale, h * yscale, s, c, std::fabs(angle) >= kPartColourAngleThreshold, corner);
    const float u0 = float(entry->x) + left, v0 = float(entry->y) + top;
    const UV uv{u0 * slot->invTexWidth, v0 * slot->invTexHeight, (u0 + w) * slot->invTexWidth,
                (v0 + h) * slot->invTexHeight};
    EmitQuad(slot->texture, corner, colours, uv);
    return true;
}

bool GR_Texture_Draw_Tiled(QXTPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                           float yscale, bool htiled, bool vtiled, float, float, float, float,
                           uint32_t colour, float alpha)
{
    // Scales below the limit include negative ones, so this form does not mirror. The null test
    // comes first because the entry is read directly further down.
    if (!entry || xscale < 0.0001f || yscale < 0.0001f) return false;
    TextureSlot* slot = PageOf(entry);
    if (!slot) return false;
    // Under g_isTarn a 3-D camera turns tiling off on both axes, leaving a single image drawn by
    // the branch below.
    if (g_isTarn && ActiveCameraIs3D()) htiled = vtiled = false;
    if (!htiled && !vtiled)
        return GR_Texture_Draw(entry, xorigin, yorigin, x, y, xscale, yscale, 0, colour, alpha);

    // The step between tiles is the untrimmed size, so trimmed-away borders remain as gaps and the
    // pattern keeps its spacing.
    const float sw = float(entry->untrimmedWidth) * xscale, sh = float(entry->untrimmedHeight) * yscale;
    // A damaged entry with no untrimmed size has no tile step.
    if (!(sw > 0) || !(sh > 0)) return false;
    const float left = float(g_roomExtents.left), top = float(g_roomExtents.top);
    const float right = float(g_roomExtents.right), bottom = float(g_roomExtents.bottom);
    // The starting values describe one tile at (x, y), which is what an axis that is not tiled
    // keeps.
    float hspan = sw, vspan = sh, x0 = x, y0 = y;
    if (htiled)
    {
        // Two steps beyond the rounded-up extent make up for the early start below. With sw 64 and
        // an extent of 320, (63 + 320) / 64 + 2 is about 7.98, hence 7 columns or 448 units.
        hspan = ((sw - 1 + (right - left)) / sw + 2) * sw;
        // fmod keeps the sign of its first argument, so the start lies less than two steps before
        // the left edge and never after it. With left 0 and sw 64, x of 10 starts at -54 and x of
        // -10 at -74; from there 7 columns still reach 320.
        x0 = left - sw + std::fmod(x - left, sw);
    }
    if (vtiled)
    {
        vspan = ((sh - 1 + (bottom - top)) / sh + 2) * sh;
        y0 = top - sh + std::fmod(y - top, sh);
    }
    const int64_t rows = TileCount(double(vspan) / sh), columns = TileCount(double(hspan) / sw);
    // Skipping counts as success because the page is live. It also guarantees nonzero counts and a
    // bounded vertex total for the loop.
    if (rows <= 0 || columns <= 0 || !TilesWithinBound(rows, columns)) return true;

    const UV uv = EntryUV(entry, slot);
    const uint32_t* colours = Graphics::GetColourArray(colour, alpha);
    const float offsetX = float(entry->xOffset) * xscale, offsetY = float(entry->yOffset) * yscale;
    const float tileW = float(entry->targetWidth) * xscale, tileH = float(entry->targetHeight) * yscale;
    const int64_t total = rows * columns * 6;
    int64_t emitted = 0, room = 0;
    SVertex* v = nullptr;
    for (int64_t row = 0; row < rows; ++row)
    {
        const float ty = y0 + float(row) * sh;
        for (int64_t column = 0; column < columns; ++column)
        {
            if (room == 0)
            {
                // Vertices are requested in large blocks, limited by what is left and by the
                // batch's maximum. Cutting to a multiple of 6 keeps a quad within one block and
                // lets room reach exactly 0: a maximum of 1000 becomes 996, or 166 tiles.
                int64_t chunk = std::min<int64_t>(total - emitted, Graphics::GetMaxDynamicVertexCount());
                if (chunk >= 7) chunk -= chunk % 6;
                v = static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, slot->texture,
                                                               kVertexFormatTextured, int32_t(chunk)));
                // Tiles written from earlier blocks stay in the batch; only the remainder is lost.
                if (!v) return true;
                room = chunk;
            }
            // Positions are computed from the column number rather than by repeated addition, so
            // rounding errors do not build up across a wide row.
            const float tl = x0 + float(column) * sw + offsetX, tt = ty + offsetY;
            const Point bl{tl, tt + tileH}, tlp{tl, tt}, tr{tl + tileW, tt}, br{tl + tileW, tt + tileH};
            // BL, TL, TR, TR, BR, BL.
            Put(v[0], bl, colours[0], uv.left, uv.bottom);
            Put(v[1], tlp, colours[1], uv.left, uv.top);
            Put(v[2], tr, colours[2], uv.right, uv.top);
            Put(v[3], tr, colours[2], uv.right, uv.top);
            Put(v[4], br, colours[3], uv.right, uv.bottom);
            Put(v[5], bl, colours[0], uv.left, uv.bottom);
            // Pointer, room and emitted advance together by one quad; the next block's size
            // depends on emitted being exact.
            v += 6;
            room -= 6;
            emitted += 6;
        }
    }
    return true;
}

bool GR_Texture_Draw_Simple(int32_t index, float x, float y)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot) return false;
    const float w = float(slot->width), h = float(slot->height);
    const Point corner[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // The image may fill only part of its GPU texture, so the far coordinates are shares: 100
    // pixels in a texture of 128 end at 0.78125.
    EmitQuad(slot->texture, corner, Graphics::GetColourArray(0xFFFFFF, float(Draw_Alpha) / 255.0f),
             UV{0, 0, w * slot->invTexWidth, h * slot->invTexHeight});
    return true;
}

bool GR_Texture_Draw_Stretched(int32_t index, float x, float y, float w, float h, uint32_t colour,
                               float alpha)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot) return false;
    uint32_t colours[4];
    FlatColours(colour, AlphaByteTruncated(alpha), colours);
    // w and h are the final size and replace the image's own, while the coordinates still cover
    // the whole image.
    const Point corner[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    EmitQuad(slot->texture, corner, colours,
             UV{0, 0, float(slot->width) * slot->invTexWidth, float(slot->height) * slot->invTexHeight});
    return true;
}

bool GR_Texture_Draw(int32_t index, float xorigin, float yorigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot) return false;
    // A slot without a size is given 8 × 8 and reciprocals of 1/8, so its coordinates run from 0
    // to 1 over the whole texture. The values are stored in the slot and affect later draws too.
    if (slot->width == 0 || slot->height == 0)
    {
        slot->width = slot->height = 8;
        slot->invTexWidth = slot->invTexHeight = 0.125f;
    }
    // Table images have no trim, so the origin is simply scaled.
    const float l = xorigin * xscale, t = yorigin * yscale;
    const float r = float(slot->width) * xscale - l, b = float(slot->height) * yscale - t;
    Point corner[4];
    BoxCorners(x, y, l, t, r, b, angle, corner);
    uint32_t colours[4];
    FlatColours(colour, AlphaByteTruncated(alpha), colours);
    EmitQuad(slot->texture, corner, colours,
             UV{0, 0, float(slot->width) * slot->invTexWidth, float(slot->height) * slot->invTexHeight});
    return true;
}

bool GR_Texture_Draw_Part(int32_t index, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot) return false;
    const float s = std::sin(angle), c = std::cos(angle);
    Point corner[4];
    // Nothing limits the rectangle to the image here: a left + width beyond the slot's width gives
    // coordinates beyond the image's share of the texture, so the caller chooses the range.
    PartCorners(x, y, width * xscale, height * yscale, s, c, std::fabs(angle) >= kAngleThreshold, corner);
    uint32_t colours[4];
    FlatColours(colour, AlphaByteTruncated(alpha), colours);
    EmitQuad(slot->texture, corner, colours,
             UV{left * slot->invTexWidth, top * slot->invTexHeight, (left + width) * slot->invTexWidth,
                (top + height) * slot->invTexHeight});
    return true;
}

bool GR_Texture_Draw_Part_Color(int32_t index, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t colourTL,
                                uint32_t colourTR, uint32_t colourBR, uint32_t colourBL, float alpha)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot) return false;
    // Truncated, where the page-entry form rounds: an alpha of 0.5 gives 127 here and 128 there.
    const uint32_t a = uint32_t(AlphaByteTruncated(alpha)) << 24;
    const uint32_t colours[4] = {a | (colourTL & 0xFFFFFF), a | (colourTR & 0xFFFFFF),
                                 a | (colourBR & 0xFFFFFF), a | (colourBL & 0xFFFFFF)};
    const float s = std::sin(angle), c = std::cos(angle);
    Point corner[4];
    PartCorners(x, y, width * xscale, height * yscale, s, c, std::fabs(angle) >= kPartColourAngleThreshold,
                corner);
    EmitQuad(slot->texture, corner, colours,
             UV{left * slot->invTexWidth, top * slot->invTexHeight, (left + width) * slot->invTexWidth,
                (top + height) * slot->invTexHeight});
    return true;
}

bool GR_Texture_Draw_Tiled(int32_t index, float xorigin, float yorigin, float x, float y, float xscale,
                           float yscale, bool htiled, bool vtiled, float regionLeft, float regionTop,
                           float regionWidth, float regionHeight, uint32_t colour, float alpha)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot) return false;
    // The step is a whole number of pixels: a width of 33 at scale 1.5 is 49.5 and steps by 49.
    const double tileW = std::trunc(double(slot->width) * xscale),
                 tileH = std::trunc(double(slot->height) * yscale);
    // Rejects steps of zero, which would divide by zero below, along with negative and NaN ones.
    // The upper limit keeps the integer conversions in range.
    if (!(tileW > 0) || !(tileH > 0) || tileW > INT32_MAX || tileH > INT32_MAX) return true;
    const int64_t tw = int64_t(tileW), th = int64_t(tileH);
    uint32_t colours[4];
    FlatColours(colour, AlphaByteRounded(alpha), colours);
    const auto nearest = [](float value)
    {
        // Infinite and NaN positions become 0, since neither converts to an integer; finite ones
        // are clamped before the conversion for the same reason.
        return std::isfinite(value) ? int64_t(std::clamp<double>(std::nearbyint(value), INT32_MIN, INT32_MAX))
                                    : 0;
    };
    // The first position along an axis and how many tiles start from it below the far edge.
    const auto axis = [](int64_t start, int64_t step, bool tiled, double regionStart, double far,
                         int64_t& first) -> int64_t
    {
        if (!tiled)
        {
            // A single tile needs only to start before the far edge; the region's start is not
            // considered.
            first = start;
            return double(start) < far ? 1 : 0;
        }
        // C++ remainders take the sign of the start, so positive ones move back one step, leaving
        // r above -step and at most 0. With step 32, a start of 70 gives 6 and then -26.
        int64_t r = start % step;
        if (r > 0) r -= step;
        // The first of r, r + step, ... whose tile ends at or beyond the region's start, found
        // without stepping there (a far region start would take billions of steps).
        const double skip =
            double(r + step) < regionStart ? std::ceil((regionStart - double(r)) / double(step)) - 1 : 0;
        const double from = double(r) + skip * double(step);
        // Within 2 to the power 52 a double holds whole numbers exactly, so the conversion loses
        // nothing. The comparisons also fail for NaN, giving no tiles.
        if (!(from > -0x1p52 && from < 0x1p52 && far > from)) return 0;
        first = int64_t(from);
        const double count = std::ceil((far - double(first)) / double(step));
        // Continuing from 70 to a far edge of 200, ceil(130 / 32) is 5 tiles, the last at 198. A
        // huge or infinite count becomes one above the bound, which is enough for TilesWithinBound
        // to refuse it without an out-of-range conversion.
        return count > double(kMaxTiledQuads) ? kMaxTiledQuads + 1 : std::max<int64_t>(int64_t(count), 0);
    };
    const double farX = double(regionLeft) + regionWidth, farY = double(regionTop) + regionHeight;
    int64_t firstX = 0, firstY = 0;
    const int64_t columns = axis(nearest(x), tw, htiled, regionLeft, farX, firstX);
    const int64_t rows = axis(nearest(y), th, vtiled, regionTop, farY, firstY);
    if (rows <= 0 || columns <= 0 || !TilesWithinBound(rows, columns)) return true;
    const float uR = float(slot->width) * slot->invTexWidth, vB = float(slot->height) * slot->invTexHeight;
    const float ox = xorigin * xscale, oy = yorigin * yscale;
    // The drawn size keeps the fraction that the step drops, so tiles 49.5 wide placed every 49
    // overlap by half a unit instead of leaving a seam.
    const float w = float(slot->width) * xscale, h = float(slot->height) * yscale;
    // Positions advance as integers and counters decide the end, so the loop runs exactly the
    // number of tiles that passed the bound.
    for (int64_t row = firstY, r = 0; r < rows; row += th, ++r)
    {
        for (int64_t column = firstX, c = 0; c < columns; column += tw, ++c)
        {
            const float left = float(column) - ox, top = float(row) - oy;
            const Point corner[4] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
            // The fan TL, TR, BR, BL as two triangles of the batch.
            auto* v = static_cast<SVertex*>(
                Graphics::AllocVerts(ePrim_TriangleList, slot->texture, kVertexFormatTextured, 6));
            // Stops the whole draw at the first refusal; tiles already emitted remain.
            if (!v) return true;
            Put(v[0], corner[0], colours[0], 0, 0);
            Put(v[1], corner[1], colours[1], uR, 0);
            Put(v[2], corner[2], colours[2], uR, vB);
            Put(v[3], corner[0], colours[0], 0, 0);
            Put(v[4], corner[2], colours[2], uR, vB);
            Put(v[5], corner[3], colours[3], 0, vB);
        }
    }
    return true;
}

void DrawIt_Color(Texture* texture, const uint32_t colours[4], const float points[4][2], float uL, float vT,
                  float uR, float vB)
{
    // The texture is taken as given with no table lookup, and the colours are used unchanged,
    // alpha byte included, so the caller prepares both.
    const Point corner[4] = {{points[0][0], points[0][1]},
                             {points[1][0], points[1][1]},
                             {points[2][0], points[2][1]},
                             {points[3][0], points[3][1]}};
    EmitQuad(texture, corner, colours, UV{uL, vT, uR, vB});
}
