// Bounding boxes, collision masks and the precise collision tests of a sprite.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Files/Debug/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"

// Decides which pixels of a sprite are solid and tests them against points, rectangles, ellipses,
// lines and other sprites. Masks hold one byte per pixel and are built from CPU-side bitmaps
// (CreateMask, ComputeMask) or unpacked from packed file bits when a test first needs them. A test
// walks room pixels inside the overlap of the boxes and maps each one back into the frame, so an
// enlarged sprite leaves no gaps between samples. The m_masksReady flag steers all of this: while
// it is false, a sprite has no mask and the tests treat it as solid. Boxes include their right and
// bottom edges throughout.
int32_t g_SpriteMasksUnpacked = 0;

namespace
{
// Minus pi / 180. The sign makes Mapping undo the instance's rotation: at angle 90, s is -1 and c
// is 0, so a point 10 pixels above the position (dy = -10) lands 10 columns right of the origin.
constexpr float kNegativeRadiansPerDegree = -0.017453294f;

// The intersection of two boxes; false when empty.
bool Intersect(const tagQXRECT& a, const tagQXRECT& b, tagQXRECT& out)
{
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Edges are inclusive, so boxes that share one column still meet: 0..5 and 5..9 give 5..5. A
    // strict comparison would lose one-pixel overlaps.
    return out.left <= out.right && out.top <= out.bottom;
}

// A world offset from the instance position mapped into the frame: u is the column, v the row
// (before flooring or truncation).
struct Mapping
{
    float s, c, xscale, yscale, xorigin, yorigin;

    Mapping(float angle, float xs, float ys, int32_t ox, int32_t oy)
        : xscale(xs), yscale(ys), xorigin(float(ox)), yorigin(float(oy))
    {
        const float theta = angle * kNegativeRadiansPerDegree;
        s = std::sin(theta);
        c = std::cos(theta);
    }

    void Map(double dx, double dy, float& u, float& v) const
    {
        // The room offset is rotated first and divided by the scale afterwards, the reverse of how
        // an instance is placed. A zero scale gives an infinity or not-a-number here, which
        // Floored then refuses.
        const float fx = float(dx), fy = float(dy);
        u = (fy * s + fx * c) / xscale + xorigin;
        v = (fy * c - fx * s) / yscale + yorigin;
    }
};

// A float made a pixel index: floored, or truncated towards zero. False when the value is not a
// number or too large to be any pixel (no conversion then).
bool Floored(float value, int64_t& out)
{
    // Written as a negated range so that not-a-number, which fails both comparisons, is refused
    // too. Converting such a value or an oversized one to an integer would be undefined.
    if (!(value > -1e15f && value < 1e15f)) return false;
    out = static_cast<int64_t>(std::floor(value));
    return true;
}

bool Truncated(double value, int64_t& out)
{
    if (!(value > -1e15 && value < 1e15)) return false;
    out = static_cast<int64_t>(value);
    return true;
}

// d / h with IEEE results for h = 0 (0 / 0 is not a number, d / 0 infinite).
double Ratio(int64_t d, int64_t h)
{
    // Serves the ellipse test, where a radius of 0 comes from a rectangle one or two pixels
    // across. On the centre line the result is not a number, and the caller's "> 1.0" is then
    // false, so the pixel is kept.
    if (h != 0) return double(d) / double(h);
    if (d == 0) return std::nan("");
    return d > 0 ? HUGE_VAL : -HUGE_VAL;
}
} // namespace

// The image wraps by the number of masks, not of frames, so a sprite with a single shared mask
// gets that mask for every image. The pointer refers into m_masks and is stale once the masks are
// freed or rebuilt; take it after unpacking.
const CMask* CSprite::MaskOf(int32_t image) const
{
    if (m_masks.empty()) return nullptr;
    return &m_masks[static_cast<size_t>(Sprite_WrapImage(image, static_cast<int32_t>(m_masks.size())))];
}

// Anything outside the frame, or a null mask, is simply not solid, so callers may pass unclipped
// coordinates. The byte index is checked against the mask's own size as well, since m_width and
// m_height are separate fields.
bool CSprite::Solid(const CMask* mask, int64_t column, int64_t row) const
{
    if (!mask || column < 0 || row < 0 || column >= m_width || row >= m_height) return false;
    const uint64_t at = uint64_t(row) * uint64_t(m_width) + uint64_t(column);
    return at < mask->bytes.size() && mask->bytes[at] != 0;
}

void CSprite::SetBoundingBox(const tagQXRECT& box)
{
    // Only mode 2 keeps a box given from outside; in modes 0 and 1 the box is computed and the
    // call is ignored.
    if (m_bboxMode == 2) m_bbox = box;
}

// An unknown or unchanged mode does nothing. Switching to mode 2 keeps the box of the previous
// mode until SetBoundingBox replaces it, because ComputeBoundingBox leaves mode 2 boxes alone.
void CSprite::SetBoundingBoxMode(int32_t mode)
{
    if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::ComputeBoundingBox()
{
    // Comes before the early returns so that it runs in every mode, including mode 2, where the
    // box itself is left as it is.
    ComputeCullRadius();
    if (m_bboxMode == 2) return;
    if (m_bboxMode == 1 || !m_transparent)
    {
        m_bbox = {0, 0, m_width - 1, m_height - 1};
        return;
    }
    if (m_numFrames <= 0)
    {
        m_bbox = {};
        return;
    }
    // A vector sprite's box comes from its vector data (BuildSWFData).
    if (m_kind == 1 || m_bboxMode != 0) return;
    // Mode 0 needs CPU-side pixels, so they are generated on demand. If there are still none, the
    // previous box stays.
    if (m_bitmaps.empty()) GenerateBitmapData();
    if (m_bitmaps.empty()) return;
    // Starts inside out so that the first frame's box replaces it: a 32 by 32 sprite starts at 31,
    // 31, 0, 0. The result is the union over the frames, so the box does not change as the image
    // animates.
    tagQXRECT box{m_width - 1, m_height - 1, 0, 0};
    for (const std::unique_ptr<CBitmap32>& bitmap : m_bitmaps)
    {
        if (!bitmap) continue;
        const tagQXRECT frame = bitmap->BoundingBox();
        box.left = std::min(box.left, frame.left);
        box.top = std::min(box.top, frame.top);
        box.right = std::max(box.right, frame.right);
        box.bottom = std::max(box.bottom, frame.bottom);
    }
    m_bbox = box;
}

void CSprite::SetCollisionChecking(bool precise)
{
    if (precise == m_precise) return;
    m_precise = precise;
    // Turning precision off also goes through CreateMask, which frees the old masks and then
    // returns without building new ones.
    if (m_kind == 0) CreateMask();
}

void CSprite::FreeMask()
{
    if (!m_masksReady) return;
    m_masks.clear();
    m_masksReady = false;
}

// Builds one mask per frame, solid wherever alpha is not zero. The old masks go first even when
// nothing is built, so an imprecise or opaque sprite ends with m_masksReady false. A sprite with
// file frames also stops there; if it has packed mask data, the next collision test unpacks it
// again.
void CSprite::CreateMask()
{
    FreeMask();
    if (!m_precise || !m_transparent || m_numFrames <= 0 || m_kind != 0 || HasFileFrames()) return;
    const size_t pixels = size_t(std::max(m_width, 0)) * size_t(std::max(m_height, 0));
    m_masks.assign(static_cast<size_t>(m_numFrames), CMask{});
    for (size_t i = 0; i < m_masks.size(); ++i)
    {
        CMask& mask = m_masks[i];
        mask.bytes.assign(pixels, 0);
        const CBitmap32* bitmap = i < m_bitmaps.size() ? m_bitmaps[i].get() : nullptr;
        // A frame without a bitmap keeps its all-zero mask and so collides with nothing.
        if (!bitmap) continue;
        // The bitmap may differ in size from the sprite: only the common part is read, and the
        // rest of the mask stays empty.
        const int32_t w = std::min(m_width, bitmap->GetWidth()), h = std::min(m_height, bitmap->GetHeight());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                mask.bytes[size_t(y) * size_t(m_width) + size_t(x)] = (bitmap->Pixel(x, y) >> 24) != 0;
    }
    m_masksReady = true;
}

// Sets the box first and the masks second, because the shapes of kinds 1 to 3 are drawn inside
// m_bbox. A bboxMode other than 0, 1 or 2 leaves the present box in use, and m_bboxMode itself is
// not changed.
void CSprite::ComputeMask(bool separate, int32_t bboxMode, const tagQXRECT& rect, int32_t kind,
                          uint32_t tolerance)
{
    if (m_kind != 0) return;
    FreeMask();
    if (HasFileFrames()) return;
    m_separateMasks = separate;
    const int32_t frames = std::max(m_numFrames, 0);
    auto frameBitmap = [this](int32_t i) -> const CBitmap32*
    { return static_cast<size_t>(i) < m_bitmaps.size() ? m_bitmaps[i].get() : nullptr; };
    // Alpha stays in the top byte for the comparison, so the tolerance is on that scale: with
    // 0x7F000000, alpha 128 passes and 127 does not. With 0, any visible pixel passes.
    auto passes = [tolerance](uint32_t pixel) { return ((pixel >> 24) << 24) > tolerance; };

    if (bboxMode == 1)
    {
        m_bbox = {0, 0, m_width - 1, m_height - 1};
    }
    else if (bboxMode == 2)
    {
        // Keeps both edges inside the frame: with a width of 40, a left of -3 becomes 0 and a
        // right of 50 becomes 39.
        auto clamp = [](int32_t value, int32_t last) { return value < 0 ? 0 : std::min(value, last); };
        m_bbox = {clamp(rect.left, m_width - 1), clamp(rect.top, m_height - 1),
                  clamp(rect.right, m_width - 1), clamp(rect.bottom, m_height - 1)};
    }
    else if (bboxMode == 0)
    {
        // Unlike ComputeBoundingBox, this scan applies the tolerance. If no pixel passes, left
        // stays greater than right and the box becomes all zeros below.
        tagQXRECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t i = 0; i < frames; ++i)
        {
            const CBitmap32* bitmap = frameBitmap(i);
            if (!bitmap) continue;
            for (int32_t y = 0; y < bitmap->GetHeight(); ++y)
            {
                for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
                {
                    if (!passes(bitmap->Pixel(x, y))) continue;
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                           std::max(box.bottom, y)};
                }
            }
        }
        m_bbox = box.left <= box.right ? box : tagQXRECT{};

        // Run-time frames: each page entry is trimmed to the frame's visible pixels (any alpha);
        // the frame's texture holds the whole frame at 0,0.
        for (int32_t i = 0; m_ownsPageEntries && i < frames && static_cast<size_t>(i) < m_pageEntries.size();
             ++i)
        {
            QXTPageEntry* entry = m_pageEntries[i];
            const CBitmap32* bitmap = frameBitmap(i);
            if (!entry || !bitmap) continue;
            const tagQXRECT trim = bitmap->BoundingBox();
            // A box with reversed edges means there is nothing to trim to. The entry then draws as
            // a single pixel, which avoids a zero or negative size.
            if (trim.left > trim.right || trim.top > trim.bottom)
            {
                entry->xOffset = entry->yOffset = 0;
                entry->targetWidth = entry->targetHeight = 1;
                continue;
            }
            // Offset and texture position are equal because the texture holds the untrimmed frame.
            // Visible columns 5 to 14 give x and xOffset 5 and a width of 10.
            entry->xOffset = entry->x = static_cast<int16_t>(trim.left);
            entry->yOffset = entry->y = static_cast<int16_t>(trim.top);
            entry->targetWidth = entry->width = static_cast<int16_t>(trim.right - trim.left + 1);
            entry->targetHeight = entry->height = static_cast<int16_t>(trim.bottom - trim.top + 1);
        }
    }

    m_masks.assign(static_cast<size_t>(frames), CMask{});
    for (int32_t i = 0; i < frames; ++i)
    {
        // Frame 0 has to be finished first: without separate masks, every later frame also takes
        // in the solid pixels of mask 0. The pointer stays valid because m_masks is already at its
        // full size.
        const CMask* combined = (separate || i == 0) ? nullptr : &m_masks[0];
        TMaskCreate(combined, m_masks[i], frameBitmap(i), kind, tolerance);
    }
    m_masksReady = true;
}

// Fills one mask: kind 0 from the pixels above the tolerance, 1 the whole box, 2 an ellipse and 3
// a diamond inside the box. Any other kind adds nothing of its own. The frame may be null, and
// only kind 0 reads it.
void CSprite::TMaskCreate(const CMask* combined, CMask& target, const CBitmap32* frame, int32_t kind,
                          uint32_t tolerance) const
{
    const int32_t w = std::max(m_width, 0), h = std::max(m_height, 0);
    target.bytes.assign(size_t(w) * size_t(h), 0);
    auto set = [&target, w](int32_t x, int32_t y) { target.bytes[size_t(y) * size_t(w) + size_t(x)] = 1; };

    if (kind == 0)
    {
        for (int32_t y = 0; frame && y < std::min(h, frame->GetHeight()); ++y)
            for (int32_t x = 0; x < std::min(w, frame->GetWidth()); ++x)
                if (((frame->Pixel(x, y) >> 24) << 24) > tolerance) set(x, y);
    }
    else if (kind >= 1 && kind <= 3)
    {
        const tagQXRECT& b = m_bbox;
        // A box set by a script may hold any 32-bit edges: the centre is taken in 64 bits.
        const int64_t cx = (int64_t(b.left) + b.right) / 2, cy = (int64_t(b.top) + b.bottom) / 2;
        // The half pixel puts the radius at the outer edge of the border pixels. In a box of 0..8
        // both ways the centre is 4 and the radius 4.5; pixel (0, 5) gives 0.79 + 0.05 for the
        // ellipse, inside, but 0.89 + 0.22 for the diamond, outside.
        const float rx = float(cx - b.left) + 0.5f, ry = float(cy - b.top) + 0.5f;
        // The loops are clipped to the frame because `set` does no bounds check and the box may
        // reach outside it.
        for (int32_t y = std::max(b.top, 0); y <= std::min(b.bottom, h - 1); ++y)
        {
            for (int32_t x = std::max(b.left, 0); x <= std::min(b.right, w - 1); ++x)
            {
                bool solid = kind == 1;
                if (kind != 1 && rx > 0.0f && ry > 0.0f)
                {
                    const float fx = float(x - cx) / rx, fy = float(y - cy) / ry;
                    solid = kind == 2 ? fx * fx + fy * fy < 1.0f : std::fabs(fx) + std::fabs(fy) < 1.0f;
                }
                if (solid) set(x, y);
            }
        }
    }
    if (combined)
    {
        for (size_t i = 0; i < target.bytes.size() && i < combined->bytes.size(); ++i)
            if (combined->bytes[i]) target.bytes[i] = 1;
    }
}

// Expands the packed masks, one bit per pixel with the leftmost pixel in the highest bit. Does
// nothing once masks are ready, so each test can call it first. m_maskData must hold
// m_numFileMasks masks back to back, each of height times row bytes.
void CSprite::UnpackWADMask()
{
    if (m_masksReady || m_numFileMasks == 0 || !m_maskData) return;
    ++g_SpriteMasksUnpacked;
    m_separateMasks = m_numFileMasks == m_numFrames;
    const size_t w = size_t(std::max(m_width, 0)), h = size_t(std::max(m_height, 0));
    // Each row starts on a fresh byte: a width of 10 takes 2 bytes, and column 9 is bit 6 of the
    // second one.
    const size_t rowBytes = (w + 7) / 8;
    const uint8_t* packed = m_maskData;
    m_masks.assign(static_cast<size_t>(std::max(m_numFileMasks, 0)), CMask{});
    for (CMask& mask : m_masks)
    {
        mask.bytes.assign(w * h, 0);
        for (size_t y = 0; y < h; ++y, packed += rowBytes)
            for (size_t x = 0; x < w; ++x)
                mask.bytes[y * w + x] = (packed[x / 8] >> (7 - x % 8)) & 1;
    }
    m_masksReady = true;
}

// The start shared by the single-sprite tests: unpack; masks that are not ready answer true; a
// sprite without frames answers false. Otherwise -1, with the image's mask in `mask`.
int CSprite::SingleTestStart(int32_t image, const CMask*& mask)
{
    UnpackWADMask();
    // Has to follow the unpacking; otherwise a sprite whose masks are still packed would count as
    // solid everywhere.
    if (!m_masksReady) return 1;
    if (m_numFrames <= 0) return 0;
    mask = MaskOf(image);
    return -1;
}

// The box is not looked at here, so with no mask ready the answer is true wherever the point lies;
// checking the box is up to the caller.
bool CSprite::PreciseCollisionPoint(int32_t image, const tagQXRECT&, int32_t x, int32_t y, float xscale,
                                    float yscale, float angle, int32_t px, int32_t py)
{
    const CMask* mask = nullptr;
    if (const int answer = SingleTestStart(image, mask); answer >= 0) return answer == 1;
    // Subtracting x - 0.5 samples the centre of the room pixel. With x = 10, scale 1 and origin 0,
    // px = 10 gives 0.5 and column 0, while px = 9 gives -0.5, which floors to -1 and misses.
    const double dx = double(px) - (double(x) - 0.5), dy = double(py) - (double(y) - 0.5);
    float u, v;
    if (std::fabs(angle) >= 0.0001f)
    {
        Mapping(angle, xscale, yscale, m_xOrigin, m_yOrigin).Map(dx, dy, u, v);
    }
    else
    {
        u = float(dx) / xscale + float(m_xOrigin);
        v = float(dy) / yscale + float(m_yOrigin);
    }
    int64_t column, row;
    return Floored(u, column) && Floored(v, row) && Solid(mask, column, row);
}

bool CSprite::PreciseCollisionRectangle(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y,
                                        float xscale, float yscale, float angle, const tagQXRECT& rect)
{
    const CMask* mask = nullptr;
    if (const int answer = SingleTestStart(image, mask); answer >= 0) return answer == 1;
    tagQXRECT area;
    if (!Intersect(bbox, rect, area)) return false;
    const double xc = double(x) - 0.5, yc = double(y) - 0.5;
    if (xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f)
    {
        // 64-bit counters let the loop end even when an edge is the largest 32-bit value, where a
        // 32-bit counter would overflow.
        for (int64_t i = area.left; i <= area.right; ++i)
        {
            // Converted towards zero: a column of -0.5 is column 0.
            int64_t column;
            if (!Truncated(double(i) - xc + m_xOrigin, column) || column < 0) continue;
            for (int64_t j = area.top; j <= area.bottom; ++j)
            {
                int64_t row;
                if (Truncated(double(j) - yc + m_yOrigin, row) && Solid(mask, column, row)) return true;
            }
        }
        return false;
    }
    // Scaled or rotated sprites floor the mapped value instead of truncating it, so -0.5 is
    // outside the frame here, unlike in the unscaled loop above.
    const Mapping mapping(angle, xscale, yscale, m_xOrigin, m_yOrigin);
    for (int64_t i = area.left; i <= area.right; ++i)
    {
        for (int64_t j = area.top; j <= area.bottom; ++j)
        {
            float u, v;
            mapping.Map(double(i) - xc, double(j) - yc, u, v);
            int64_t column, row;
            if (Floored(u, column) && Floored(v, row) && Solid(mask, column, row)) return true;
        }
    }
    return false;
}

bool CSprite::PreciseCollisionEllipse(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y,
                                      float xscale, float yscale, float angle, const tagQXRECT& rect)
{
    const CMask* mask = nullptr;
    if (const int answer = SingleTestStart(image, mask); answer >= 0) return answer == 1;
    tagQXRECT area;
    if (!Intersect(bbox, rect, area)) return false;
    // Centre and radii come from the full rectangle, not from the clipped area, so clipping cuts
    // the ellipse without reshaping it.
    const int64_t cx = (int64_t(rect.left) + rect.right) / 2, cy = (int64_t(rect.top) + rect.bottom) / 2;
    const int64_t hx = (int64_t(rect.right) - rect.left) / 2, hy = (int64_t(rect.bottom) - rect.top) / 2;
    const bool unscaled = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
    const Mapping mapping(angle, xscale, yscale, m_xOrigin, m_yOrigin);
    for (int64_t i = area.left; i <= area.right; ++i)
    {
        for (int64_t j = area.top; j <= area.bottom; ++j)
        {
            const double ex = Ratio(i - cx, hx), ey = Ratio(j - cy, hy);
            // For a rectangle of 0..10 both ways, centre and radius are 5: pixel (1, 1) gives 0.64
            // + 0.64 and is skipped, (2, 2) gives 0.36 + 0.36 and is tested.
            if (ex * ex + ey * ey > 1.0) continue;
            int64_t column, row;
            if (unscaled)
            {
                // Whole-pixel offsets need no half-pixel shift or rounding; the mapped branch adds
                // the 0.5 itself.
                column = i + m_xOrigin - x;
                row = j + m_yOrigin - y;
            }
            else
            {
                float u, v;
                mapping.Map(double(i) + 0.5 - x, double(j) + 0.5 - y, u, v);
                if (!Floored(u, column) || !Floored(v, row)) continue;
            }
            if (Solid(mask, column, row)) return true;
        }
    }
    return false;
}

bool CSprite::PreciseCollisionLine(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                                   float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Horizontal, vertical and single-point lines are rectangles one pixel thick. Sending them off
    // here also guarantees that neither divisor in the interpolations below is zero.
    if (x1 == x2 || y1 == y2)
    {
        const tagQXRECT rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return PreciseCollisionRectangle(image, bbox, x, y, xscale, yscale, angle, rect);
    }
    const CMask* mask = nullptr;
    if (const int answer = SingleTestStart(image, mask); answer >= 0) return answer == 1;
    const double xc = double(x) - 0.5, yc = double(y) - 0.5;
    const Mapping mapping(angle, xscale, yscale, m_xOrigin, m_yOrigin);
    auto hit = [&](double px, double py)
    {
        float u, v;
        mapping.Map(px - xc, py - yc, u, v);
        int64_t column, row;
        return Floored(u, column) && Floored(v, row) && Solid(mask, column, row);
    };
    // Stepping along the longer axis leaves no gaps in the line. Exact diagonals take the second
    // loop.
    if (std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1))
    {
        // Steep: one point per row, from the end with the smaller y.
        const bool firstIsTop = y1 < y2;
        const int64_t xa = firstIsTop ? x1 : x2, ya = firstIsTop ? y1 : y2;
        const int64_t xb = firstIsTop ? x2 : x1, yb = firstIsTop ? y2 : y1;
        for (int64_t row = std::max<int64_t>(ya, bbox.top); row <= std::min<int64_t>(yb, bbox.bottom); ++row)
        {
            // Interpolates from the true end point, not the clipped start, so clipping to the box
            // does not shift the line. Only the stepped axis is clipped; on the other, Solid
            // rejects what falls outside the frame.
            const double lineX = double(xa) + double(row - ya) * double(xb - xa) / double(yb - ya);
            if (hit(lineX, double(row))) return true;
        }
        return false;
    }
    const bool firstIsLeft = x1 < x2;
    const int64_t xa = firstIsLeft ? x1 : x2, ya = firstIsLeft ? y1 : y2;
    const int64_t xb = firstIsLeft ? x2 : x1, yb = firstIsLeft ? y2 : y1;
    for (int64_t column = std::max<int64_t>(xa, bbox.left); column <= std::min<int64_t>(xb, bbox.right);
         ++column)
    {
        // A line from (10, 0) to (0, 5) is swapped to start at (0, 5), so column 4 gives 5 + 4 *
        // -5 / 10 = 3.
        const double lineY = double(ya) + double(column - xa) * double(yb - ya) / double(xb - xa);
        if (hit(double(column), lineY)) return true;
    }
    return false;
}

namespace
{
// How the sprite-against-sprite test maps room pixels into frames.
enum class PairMapping
{
    Unscaled,    // all scales 1, both angles 0: integer offsets
    Scaled,      // both angles 0: divide and truncate
    Transformed, // rotate and scale
};

// Maps room pixel (i, j) into the frame of a sprite placed at (x, y); false outside the frame.
bool MapPixel(PairMapping how, const CSprite& sprite, const Mapping& mapping, int64_t i, int64_t j, int32_t x,
              int32_t y, float xs, float ys, int64_t& column, int64_t& row)
{
    if (how == PairMapping::Unscaled)
    {
        column = i - x + sprite.m_xOrigin;
        row = j - y + sprite.m_yOrigin;
    }
    else
    {
        // A mirrored axis samples the pixel's far edge.
        const double dx = double(i) + (xs < 0.0f ? 1.0 : 0.0) - x;
        // With scale -1, origin 0 and x = 10, room pixel 9 gives 9 + 1 - 10 = 0 and so column 0;
        // without the added 1 it would read column 1.
        const double dy = double(j) + (ys < 0.0f ? 1.0 : 0.0) - y;
        if (how == PairMapping::Scaled)
        {
            // Truncation turns values between -1 and 0 into pixel 0: at scale 2 and origin 0, an
            // offset of -1 gives -0.5 and column 0. The rotated branch rejects negative values
            // instead.
            if (!Truncated(sprite.m_xOrigin + dx / xs, column) || !Truncated(sprite.m_yOrigin + dy / ys, row))
                return false;
            if (column < 0 || row < 0) return false;
        }
        else
        {
            float u, v;
            mapping.Map(dx, dy, u, v);
            // The range is checked before the casts and in a form that not-a-number fails. As the
            // values are not negative, the casts below act as a floor.
            if (!(u >= 0.0f && v >= 0.0f && u < float(sprite.m_width) && v < float(sprite.m_height)))
                return false;
            column = static_cast<int64_t>(u);
            row = static_cast<int64_t>(v);
        }
    }
    return column >= 0 && row >= 0 && column < sprite.m_width && row < sprite.m_height;
}

bool ZeroOrNaN(float value)
{
    return value == 0.0f || std::isnan(value);
}
} // namespace

// Looks for one room pixel in the overlap of both boxes that is solid in both sprites, and stops
// at the first. A sprite without ready masks counts as solid over its whole frame, but unlike in
// the single-sprite tests the pixel must still map inside that frame.
bool CSprite::PreciseCollision(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                               float yscale, float angle, CSprite* other, int32_t otherImage,
                               const tagQXRECT& otherBbox, int32_t otherX, int32_t otherY, float otherXscale,
                               float otherYscale, float otherAngle)
{
    ProfileBlock profile(kProfileSection, kSectionPreciseCollision);
    if (!other || m_numFrames <= 0 || other->m_numFrames <= 0) return false;
    // The scales are divisors in the mapping, and a sprite scaled to nothing covers no pixels.
    if (ZeroOrNaN(xscale) || ZeroOrNaN(yscale) || ZeroOrNaN(otherXscale) || ZeroOrNaN(otherYscale))
        return false;
    UnpackWADMask();
    other->UnpackWADMask();
    // Fetched only after both sprites are unpacked, since unpacking refills the vectors these
    // pointers refer into.
    const CMask* mask = MaskOf(image);
    const CMask* otherMask = other->MaskOf(otherImage);

    tagQXRECT area;
    if (!Intersect(bbox, otherBbox, area)) return false;
    PairMapping how = PairMapping::Transformed;
    // One choice serves both sprites: if either is rotated, both go through the full mapping. The
    // angle must be exactly 0 here, where the single-sprite tests accept anything below 0.0001.
    if (angle == 0.0f && otherAngle == 0.0f)
    {
        const bool allOne = xscale == 1.0f && yscale == 1.0f && otherXscale == 1.0f && otherYscale == 1.0f;
        how = allOne ? PairMapping::Unscaled : PairMapping::Scaled;
    }
    const Mapping mine(angle, xscale, yscale, m_xOrigin, m_yOrigin);
    const Mapping theirs(otherAngle, otherXscale, otherYscale, other->m_xOrigin, other->m_yOrigin);
    for (int64_t i = area.left; i <= area.right; ++i)
    {
        for (int64_t j = area.top; j <= area.bottom; ++j)
        {
            int64_t column, row;
            if (!MapPixel(how, *this, mine, i, j, x, y, xscale, yscale, column, row)) continue;
            if (m_masksReady && !Solid(mask, column, row)) continue;
            // Reuses column and row, so this sprite's own mask has to be tested before this call
            // overwrites them.
            if (!MapPixel(how, *other, theirs, i, j, otherX, otherY, otherXscale, otherYscale, column, row))
                continue;
            if (!other->m_masksReady || other->Solid(otherMask, column, row)) return true;
        }
    }
    return false;
}
