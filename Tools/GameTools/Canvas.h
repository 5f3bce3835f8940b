#pragma once
// A small raster for the game's pictures: shapes filled by pixel centre (no smoothing, so every
// pixel is opaque or as transparent as its colour says), source-over blending, an outline pass,
// hashed noise for textures and text set in a TrueType face. Every operation is deterministic.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/Packer/Fonts.h"
#include "Tools/Packer/Png.h"

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// 0xRRGGBB with an alpha.
constexpr Rgba Hex(uint32_t rgb, uint8_t alpha = 255)
{
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha};
}
// The colour with its red, green and blue times `factor` (held to 0-255).
Rgba Shade(Rgba colour, double factor);
// From `a` (t = 0) to `b` (t = 1), alpha included.
Rgba Mix(Rgba a, Rgba b, double t);
Rgba WithAlpha(Rgba colour, uint8_t alpha);

// A hash of a position and a seed, spread over 0..1.
double Noise(int32_t x, int32_t y, uint32_t seed);

struct Point
{
    double x = 0, y = 0;
};

// A face at one size, rasterised once (Latin-1 codes 32-255).
struct TextFace
{
    PackFont font;
    std::vector<int32_t> glyphOf; // code -> position in font.glyphs, -1 when missing
    int32_t lineHeight = 0;
};
// False with `error` set when the file cannot be read or the face not rasterised.
bool TextFace_Load(const std::string& path, float size, TextFace& face, std::string& error);
// The width of a Latin-1 text in pixels (the advances).
int32_t TextFace_Width(const TextFace& face, std::string_view text);

class Canvas
{
public:
    Canvas(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    Rgba At(int32_t x, int32_t y) const;
    // Replaces a pixel (outside: nothing).
    void Put(int32_t x, int32_t y, Rgba colour);
    // Draws a pixel over what is there.
    void Blend(int32_t x, int32_t y, Rgba colour);

    // Filled shapes: every pixel whose centre lies inside.
    void Rect(double x0, double y0, double x1, double y1, Rgba colour);
    void Ellipse(double cx, double cy, double rx, double ry, Rgba colour);
    void Polygon(const std::vector<Point>& points, Rgba colour);
    // A stroke of `width` with round ends.
    void Line(double x0, double y0, double x1, double y1, double width, Rgba colour);
    // The outline of a rectangle, one pixel wide, inside the bounds given (inclusive).
    void Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgba colour);

    // Every transparent pixel beside (4-neighbourhood) an opaque one takes `colour`.
    void Outline(Rgba colour);
    // Every pixel's red, green and blue mixed towards `tint` by `amount`, alpha kept.
    void Tint(Rgba tint, double amount);
    // Multiplies every alpha by `factor`.
    void Fade(double factor);
    // Draws `source` over this with its top-left at (x, y), each pixel `scale` × `scale`.
    void Draw(const Canvas& source, int32_t x, int32_t y, int32_t scale = 1);
    // This picture mirrored left to right.
    Canvas Mirrored() const;
    // `source` turned by `degrees` (clockwise on screen) about (cx, cy) of both pictures.
    void DrawTurned(const Canvas& source, double cx, double cy, double degrees);
    // A text whose top-left is at (x, y), glyph coverage as alpha.
    void Text(const TextFace& face, std::string_view text, int32_t x, int32_t y, Rgba colour);
    // A text centred on x, its line box centred on y.
    void TextCentred(const TextFace& face, std::string_view text, double x, double y, Rgba colour);

    PackImage Image() const;

private:
    int32_t width_, height_;
    std::vector<Rgba> pixels_;
};
