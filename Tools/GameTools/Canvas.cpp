// The raster of the game's pictures.
#include "Tools/GameTools/Canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
// Rounds to the nearest whole number, halves away from zero, then holds the result to 0-255. The
// clamp has to come before the cast, which would otherwise wrap: 300 would become 44 instead of
// 255.
uint8_t Clamp(double value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}
} // namespace

// Each channel is held on its own, so brightening a strong colour can shift its hue: 200 and 100
// times 1.5 give 255 and 150.
Rgba Shade(Rgba colour, double factor)
{
    return {Clamp(colour.r * factor), Clamp(colour.g * factor), Clamp(colour.b * factor), colour.a};
}

Rgba Mix(Rgba a, Rgba b, double t)
{
    return {Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t), Clamp(a.b + (b.b - a.b) * t),
            Clamp(a.a + (b.a - a.a) * t)};
}

Rgba WithAlpha(Rgba colour, uint8_t alpha)
{
    colour.a = alpha;
    return colour;
}

// The same arguments give the same value in every run, as nothing but the arguments enters. The
// unsigned casts make negative coordinates and overflowing products wrap in a defined way.
double Noise(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h =
        seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    // Multiplying carries bits only upwards, so the shifts between the products bring the high
    // bits back down. Without them the low bits, which form the result, would depend only on the
    // low bits of the inputs.
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by 2^24, so the result can be 0 but stays below 1.
    return (h & 0xFFFFFF) / double(0x1000000);
}

// An unreadable file leaves `face` untouched. Once the file is read the font is replaced, even if
// rasterising then fails, so use `face` only after a true result.
bool TextFace_Load(const std::string& path, float size, TextFace& face, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot read";
        return false;
    }
    const std::vector<uint8_t> ttf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    face.font = PackFont{};
    face.font.size = size;
    if (!Pack_RasteriseFont(ttf, 32, 255, 1, face.font, error))
    {
        error = path + ": " + error;
        return false;
    }
    // One entry for each byte value, so any char cast to uint8_t can index the table without a
    // range check.
    face.glyphOf.assign(256, -1);
    face.lineHeight = 0;
    for (size_t i = 0; i < face.font.glyphs.size(); ++i)
    {
        const PackGlyph& glyph = face.font.glyphs[i];
        if (glyph.code < 256) face.glyphOf[glyph.code] = static_cast<int32_t>(i);
        // The line height is that of the tallest glyph, which TextCentred uses as the height of
        // the line box.
        face.lineHeight = std::max<int32_t>(face.lineHeight, glyph.height);
    }
    return true;
}

// Needs a loaded face, since glyphOf is indexed directly. Missing glyphs add nothing, just as Text
// skips them without moving its pen, so the measured width and the drawn advances agree.
int32_t TextFace_Width(const TextFace& face, std::string_view text)
{
    int32_t width = 0;
    for (char c : text)
    {
        const int32_t at = face.glyphOf[static_cast<uint8_t>(c)];
        if (at >= 0) width += face.font.glyphs[at].shift;
    }
    return width;
}

// Negative sizes become 0, giving an empty canvas. pixels_ is sized from the members already
// initialised, which relies on width_ and height_ being declared before it. The pixels start fully
// transparent.
Canvas::Canvas(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * size_t(height_))
{
}

// Outside the canvas this gives a transparent pixel, which lets DrawTurned sample beyond the
// source's edges.
Rgba Canvas::At(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[size_t(y) * width_ + x];
}

void Canvas::Put(int32_t x, int32_t y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * width_ + x] = colour;
}

// Source-over for colours not premultiplied by alpha. The shapes, Draw and Text rely on the bounds
// check here for clipping, so they may pass positions off the canvas.
void Canvas::Blend(int32_t x, int32_t y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || colour.a == 0) return;
    Rgba& under = pixels_[size_t(y) * width_ + x];
    // An opaque colour hides what is below and a transparent pixel adds nothing to the mix, so
    // both cases reduce to a copy.
    if (colour.a == 255 || under.a == 0)
    {
        under = colour;
        return;
    }
    const double top = colour.a / 255.0, bottom = under.a / 255.0;
    const double alpha = top + bottom * (1 - top);
    // Weights each colour by its share of the combined alpha, which is above 0 here because
    // colour.a is. Alpha 128 over alpha 128 gives about 0.752, stored as 192; red 200 at alpha 128
    // over opaque red 100 gives 150.
    auto channel = [&](uint8_t t, uint8_t b) { return Clamp((t * top + b * bottom * (1 - top)) / alpha); };
    under = {channel(colour.r, under.r), channel(colour.g, under.g), channel(colour.b, under.b),
             Clamp(alpha * 255)};
}

void Canvas::Rect(double x0, double y0, double x1, double y1, Rgba colour)
{
    // Turns each edge into the first pixel whose centre is at or past it. From 1.5 to 3.5 this
    // gives columns 1 and 2: centre 1.5 is in, centre 3.5 is out. Rectangles sharing an edge
    // therefore neither overlap nor leave a gap.
    const int32_t left = std::max(0, static_cast<int32_t>(std::ceil(x0 - 0.5)));
    const int32_t top = std::max(0, static_cast<int32_t>(std::ceil(y0 - 0.5)));
    const int32_t right = std::min(width_, static_cast<int32_t>(std::ceil(x1 - 0.5)));
    const int32_t bottom = std::min(height_, static_cast<int32_t>(std::ceil(y1 - 0.5)));
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            Blend(x, y, colour);
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, Rgba colour)
{
    if (rx <= 0 || ry <= 0) return;
    const int32_t top = std::max(0, static_cast<int32_t>(std::floor(cy - ry)));
    const int32_t bottom = std::min(height_ - 1, static_cast<int32_t>(std::ceil(cy + ry)));
    const int32_t left = std::max(0, static_cast<int32_t>(std::floor(cx - rx)));
    const int32_t right = std::min(width_ - 1, static_cast<int32_t>(std::ceil(cx + rx)));
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
        {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) Blend(x, y, colour);
        }
}

// Even-odd scanline fill: finds where the edges cross the row's centre line, sorts the crossings
// and fills between pairs. The last point joins the first, and parts enclosed twice stay unfilled.
void Canvas::Polygon(const std::vector<Point>& points, Rgba colour)
{
    if (points.size() < 3) return;
    for (int32_t y = 0; y < height_; ++y)
    {
        const double sy = y + 0.5;
        std::vector<double> crossings;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            // An edge counts only if its ends lie on different sides, with a point on the line
            // taken as above it. So a vertex on the line is not counted twice, the crossings come
            // in pairs, and horizontal edges never reach the division below.
            if ((a.y <= sy) == (b.y <= sy)) continue;
            crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int32_t x = std::max(0, static_cast<int32_t>(std::ceil(crossings[i] - 0.5)));
                 x < std::min(width_, static_cast<int32_t>(std::ceil(crossings[i + 1] - 0.5))); ++x)
                Blend(x, y, colour);
    }
}

// Fills pixels whose centre is within half the width of the segment. Each pixel is tested once, so
// a translucent stroke does not darken itself.
void Canvas::Line(double x0, double y0, double x1, double y1, double width, Rgba colour)
{
    const double r = width / 2;
    const int32_t top = std::max(0, static_cast<int32_t>(std::floor(std::min(y0, y1) - r)));
    const int32_t bottom = std::min(height_ - 1, static_cast<int32_t>(std::ceil(std::max(y0, y1) + r)));
    const int32_t left = std::max(0, static_cast<int32_t>(std::floor(std::min(x0, x1) - r)));
    const int32_t right = std::min(width_ - 1, static_cast<int32_t>(std::ceil(std::max(x0, x1) + r)));
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
        {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // The nearest point along the segment, 0 at the start and 1 at the end. Holding it to
            // that range makes the ends round; a segment of no length uses t = 0 and draws a disc.
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= r * r) Blend(x, y, colour);
        }
}

void Canvas::Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgba colour)
{
    for (int32_t x = x0; x <= x1; ++x)
    {
        Blend(x, y0, colour);
        // Skips the second row when both are the same, or a translucent colour would be blended
        // twice. The columns below leave out the corners for the same reason.
        if (y1 != y0) Blend(x, y1, colour);
    }
    for (int32_t y = y0 + 1; y < y1; ++y)
    {
        Blend(x0, y, colour);
        if (x1 != x0) Blend(x1, y, colour);
    }
}

void Canvas::Outline(Rgba colour)
{
    // Tests run against a copy, so outline pixels just written cannot start further outline and
    // the line stays one pixel wide.
    const std::vector<Rgba> before = pixels_;
    // Opaque here means alpha 128 or more. Fainter pixels neither cause an outline nor get covered
    // by one.
    auto opaque = [&](int32_t x, int32_t y)
    { return x >= 0 && y >= 0 && x < width_ && y < height_ && before[size_t(y) * width_ + x].a >= 128; };
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            if (before[size_t(y) * width_ + x].a == 0 &&
                (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
                Put(x, y, colour);
}

void Canvas::Tint(Rgba tint, double amount)
{
    // The tint borrows the pixel's own alpha so that Mix works between equal alphas.
    for (Rgba& p : pixels_)
        if (p.a != 0) p = WithAlpha(Mix(p, WithAlpha(tint, p.a), amount), p.a);
}

void Canvas::Fade(double factor)
{
    for (Rgba& p : pixels_)
        p.a = Clamp(p.a * factor);
}

// Source pixel sx covers `scale` columns from x + sx * scale: with x = 10 and scale 3, pixel 2
// fills columns 16 to 18. A scale below 1 draws nothing.
void Canvas::Draw(const Canvas& source, int32_t x, int32_t y, int32_t scale)
{
    for (int32_t sy = 0; sy < source.height_; ++sy)
        for (int32_t sx = 0; sx < source.width_; ++sx)
        {
            const Rgba p = source.pixels_[size_t(sy) * source.width_ + sx];
            if (p.a == 0) continue;
            for (int32_t dy = 0; dy < scale; ++dy)
                for (int32_t dx = 0; dx < scale; ++dx)
                    Blend(x + sx * scale + dx, y + sy * scale + dy, p);
        }
}

Canvas Canvas::Mirrored() const
{
    Canvas out(width_, height_);
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            out.pixels_[size_t(y) * width_ + x] = pixels_[size_t(y) * width_ + (width_ - 1 - x)];
    return out;
}

// Walks the destination and looks up one source pixel for each, so turning leaves no holes.
// Colours are taken from that pixel without smoothing.
void Canvas::DrawTurned(const Canvas& source, double cx, double cy, double degrees)
{
    const double angle = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
        {
            // The source pixel that lands here: turn back by the angle.
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // At 90 degrees, a pixel one to the right of the centre reads the source one above it,
            // which is clockwise as y runs down.
            const double sx = c * px + s * py + cx, sy = -s * px + c * py + cy;
            // floor, not a plain cast, since a cast would turn -0.5 into 0 and repeat the source's
            // edge pixels outside it.
            const Rgba p =
                source.At(static_cast<int32_t>(std::floor(sx)), static_cast<int32_t>(std::floor(sy)));
            if (p.a != 0) Blend(x, y, p);
        }
}

void Canvas::Text(const TextFace& face, std::string_view text, int32_t x, int32_t y, Rgba colour)
{
    const PackImage& sheet = face.font.image;
    int32_t pen = x;
    for (char c : text)
    {
        const int32_t at = face.glyphOf[static_cast<uint8_t>(c)];
        if (at < 0) continue;
        const PackGlyph& glyph = face.font.glyphs[at];
        for (int32_t gy = 0; gy < glyph.height; ++gy)
            for (int32_t gx = 0; gx < glyph.width; ++gx)
            {
                const uint32_t word = sheet.pixels[size_t(glyph.y + gy) * sheet.width + glyph.x + gx];
                // The glyph's coverage sits in the top byte of the sheet's word. It scales the
                // colour's alpha: 128 of 255 with alpha 128 blends at 64.
                const uint8_t coverage = static_cast<uint8_t>(word >> 24);
                if (coverage != 0)
                    Blend(pen + glyph.offset + gx, y + gy,
                          WithAlpha(colour, Clamp(coverage * colour.a / 255.0)));
            }
        pen += glyph.shift;
    }
}

void Canvas::TextCentred(const TextFace& face, std::string_view text, double x, double y, Rgba colour)
{
    // Rounds the start to a whole pixel: width 31 centred on 100 starts at 84.5, so at 85.
    Text(face, text, static_cast<int32_t>(std::lround(x - TextFace_Width(face, text) / 2.0)),
         static_cast<int32_t>(std::lround(y - face.lineHeight / 2.0)), colour);
}

PackImage Canvas::Image() const
{
    PackImage image;
    image.width = static_cast<uint32_t>(width_);
    image.height = static_cast<uint32_t>(height_);
    image.pixels.reserve(pixels_.size());
    // Packs red in the lowest byte and alpha in the highest, row by row. Transparent pixels become
    // 0, dropping any colour that Fade left behind in them.
    for (const Rgba& p : pixels_)
        image.pixels.push_back(
            p.a == 0 ? 0u : uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16 | uint32_t(p.a) << 24);
    return image;
}
