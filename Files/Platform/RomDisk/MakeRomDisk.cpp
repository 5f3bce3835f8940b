// Build tool: writes the built-in image disk and a C++ source that embeds it.
//   MakeRomDisk <DebugFont.txt> <Cursor.txt> <out.bin> <out.cpp>
// Entries: 0 a blank 64 x 64 "RAW " image; 1-14 the 64 x 64 particle shapes (pixel, disk,
// square, line, star, circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow),
// white with the shape in alpha so particles can tint them; 15 the 256 x 128 debug font;
// 16 the 32 x 32 mouse cursor as PNG. Any fault in the sources stops the build.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Platform/RomDisk/DebugFontTable.h"

namespace
{

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "MakeRomDisk: %s\n", what.c_str());
    std::exit(1);
}

struct Image
{
    int width = 0;
    int height = 0;
    Bytes rgba; // width x height pixels, top row first

    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

void PutU32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes RawImage(const Image& image)
{
    Bytes out = {'R', 'A', 'W', ' '};
    PutU32(out, image.width);
    PutU32(out, image.height);
    PutU32(out, 0);
    out.insert(out.end(), image.rgba.begin(), image.rgba.end());
    return out;
}

// Lines of a source file without comment ("//") and blank lines.
std::vector<std::string> SourceLines(const char* path)
{
    std::ifstream in(path);
    if (!in) Fail(std::string("cannot read ") + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

// ---- Particle shapes: coverage functions over u, v in [-1, 1], centre (0, 0) ----

constexpr int kShapeSize = 64;
using Shape = std::function<double(double u, double v)>;

double Clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// Integer hash noise: deterministic on every host, no library random generator involved.
double Lattice(int x, int y, uint32_t seed)
{
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0;
}

double ValueNoise(double x, double y, uint32_t seed)
{
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double top = Lattice(x0, y0, seed) + (Lattice(x0 + 1, y0, seed) - Lattice(x0, y0, seed)) * sx;
    double bottom =
        Lattice(x0, y0 + 1, seed) + (Lattice(x0 + 1, y0 + 1, seed) - Lattice(x0, y0 + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

// Four octaves of value noise, in [0, 1].
double Turbulence(double u, double v, uint32_t seed)
{
    double sum = 0, amplitude = 0.5, frequency = 3;
    for (int octave = 0; octave < 4; ++octave)
    {
        sum += amplitude * ValueNoise(u * frequency + 11, v * frequency + 7, seed + octave);
        amplitude *= 0.5;
        frequency *= 2;
    }
    return sum / 0.9375;
}

double SegmentDistance(double u, double v, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double t = Clamp01(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(u - (ax + t * dx), v - (ay + t * dy));
}

bool InsideStar(double u, double v)
{
    // Five points, one straight up: fold the angle into one half-sector and test against the
    // edge from the outer point (radius 0.95) to the inner corner (radius 0.4).
    double r = std::hypot(u, v);
    double sector = 2 * std::numbers::pi / 5;
    double angle = std::fmod(std::atan2(u, -v) + 2 * std::numbers::pi, sector);
    angle = std::min(angle, sector - angle);
    double px = r * std::cos(angle), py = r * std::sin(angle);
    double ox = 0.95, oy = 0;
    double ix = 0.4 * std::cos(sector / 2), iy = 0.4 * std::sin(sector / 2);
    double cross = (ix - ox) * (py - oy) - (iy - oy) * (px - ox);
    return cross >= 0;
}

bool OnSnowflake(double u, double v)
{
    for (int arm = 0; arm < 6; ++arm)
    {
        double a = arm * std::numbers::pi / 3;
        double cx = std::cos(a), cy = std::sin(a);
        if (SegmentDistance(u, v, 0, 0, 0.9 * cx, 0.9 * cy) < 0.05) return true;
        for (double along : {0.45, 0.7})
        {
            double bx = along * cx, by = along * cy;
            for (double side : {-1.0, 1.0})
            {
                double b = a + side * std::numbers::pi / 4;
                double length = along < 0.5 ? 0.25 : 0.17;
                if (SegmentDistance(u, v, bx, by, bx + length * std::cos(b), by + length * std::sin(b)) <
                    0.04)
                    return true;
            }
        }
    }
    return false;
}

// Supersampled coverage of a hard-edged shape, for smooth edges.
Shape Covered(std::function<bool(double, double)> inside)
{
    return [inside](double u, double v)
    {
        constexpr int kSamples = 4;
        constexpr double kPixel = 2.0 / kShapeSize;
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx)
                hits += inside(u + kPixel * ((sx + 0.5) / kSamples - 0.5),
                               v + kPixel * ((sy + 0.5) / kSamples - 0.5));
        return hits / double(kSamples * kSamples);
    };
}

double Radius(double u, double v)
{
    return std::hypot(u, v);
}

std::vector<Shape> ParticleShapes()
{
    return {
        // pixel: a small solid dot
        Covered([](double u, double v) { return std::abs(u) < 0.07 && std::abs(v) < 0.07; }),
        // disk
        Covered([](double u, double v) { return Radius(u, v) < 0.97; }),
        // square
        Covered([](double u, double v) { return std::abs(u) < 0.96 && std::abs(v) < 0.96; }),
        // line: a horizontal bar fading at its ends
        [](double u, double v)
        { return Clamp01(1 - std::abs(v) / 0.12) * Clamp01((1 - std::abs(u)) / 0.15); },
        // star
        Covered(InsideStar),
        // circle: a thin outline
        Covered([](double u, double v) { return std::abs(Radius(u, v) - 0.9) < 0.06; }),
        // ring: a soft band
        [](double u, double v)
        {
            double d = (Radius(u, v) - 0.65) / 0.16;
            return std::exp(-d * d);
        },
        // sphere: a soft ball, densest at the centre
        [](double u, double v) { return std::pow(Clamp01(1 - Radius(u, v)), 1.5); },
        // flare: a glow with long horizontal and vertical streaks
        [](double u, double v)
        {
            double r = Radius(u, v);
            double glow = std::exp(-r * 5);
            double streaks = std::exp(-std::abs(v) * 40) * Clamp01(1 - std::abs(u)) +
                             std::exp(-std::abs(u) * 40) * Clamp01(1 - std::abs(v));
            return Clamp01(glow + streaks * 0.8);
        },
        // spark: eight thin rays
        [](double u, double v)
        {
            double r = Radius(u, v);
            double angle = std::atan2(v, u);
            double ray = std::pow(std::abs(std::cos(4 * angle)), 40);
            return Clamp01(std::exp(-r * 12) + ray * Clamp01(1 - r) * Clamp01(1 - r));
        },
        // explosion: a dense ragged blob
        [](double u, double v)
        {
            double edge = 0.55 + 0.45 * Turbulence(u, v, 101);
            return Clamp01((edge - Radius(u, v)) * 4) * (0.7 + 0.3 * Turbulence(v, u, 202));
        },
        // cloud: a soft lumpy puff
        [](double u, double v)
        {
            double falloff = Clamp01(1 - Radius(u, v));
            return Clamp01(falloff * 1.5 * Turbulence(u, v, 303) * 1.4);
        },
        // smoke: thinner and wispier than the cloud
        [](double u, double v)
        {
            double falloff = Clamp01(1 - Radius(u, v));
            double wisps = Turbulence(u * 1.5, v * 1.5, 404);
            return Clamp01(falloff * falloff * wisps * 1.6);
        },
        // snow: a six-armed flake
        Covered(OnSnowflake),
    };
}

Image ShapeImage(const Shape& shape)
{
    Image image(kShapeSize, kShapeSize);
    for (int y = 0; y < kShapeSize; ++y)
        for (int x = 0; x < kShapeSize; ++x)
        {
            double u = (x + 0.5) * 2 / kShapeSize - 1;
            double v = (y + 0.5) * 2 / kShapeSize - 1;
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(Clamp01(shape(u, v)) * 255));
        }
    return image;
}

// ---- Debug font ----

constexpr int kGlyphTop = 2; // rows between a rectangle's top and a glyph's first row

Image DebugFontImage(const char* path)
{
    Image image(kDebugFontWidth, kDebugFontHeight);
    for (uint8_t* p = image.rgba.data(); p < image.rgba.data() + image.rgba.size(); p += 4)
        p[0] = p[1] = p[2] = 255;

    std::map<int, std::vector<std::string>> glyphs;
    for (const std::string& line : SourceLines(path))
    {
        std::istringstream words(line);
        int code = 0;
        if (!(words >> code)) Fail("font line without a character code: " + line);
        if (code < kDebugFontFirstChar || code > kDebugFontLastChar) Fail("font code out of range: " + line);
        if (glyphs.count(code)) Fail("font code given twice: " + line);
        std::vector<std::string> rows;
        for (std::string row; words >> row;)
        {
            if (row.find_first_not_of("#.") != std::string::npos)
                Fail("font row holds other than '#' and '.': " + line);
            if (!rows.empty() && row.size() != rows[0].size()) Fail("font rows differ in width: " + line);
            rows.push_back(row);
        }
        glyphs[code] = rows;
    }

    for (int code = kDebugFontFirstChar; code <= kDebugFontLastChar; ++code)
    {
        auto found = glyphs.find(code);
        if (found == glyphs.end()) Fail("font misses code " + std::to_string(code));
        const std::vector<std::string>& rows = found->second;
        if (rows.empty()) continue;
        const DebugFontGlyph& box = GeneralFontTable[code - kDebugFontFirstChar];
        int width = static_cast<int>(rows[0].size());
        int height = static_cast<int>(rows.size());
        if (width > box.width || kGlyphTop + height > box.height)
            Fail("glyph " + std::to_string(code) + " does not fit its rectangle");
        int left = box.x + (box.width - width) / 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                if (rows[y][x] != '#') continue;
                int px = left + x, py = box.y + kGlyphTop + y;
                if (px >= kDebugFontWidth || py >= kDebugFontHeight)
                    Fail("glyph " + std::to_string(code) + " leaves the image");
                image.At(px, py)[3] = 255;
            }
    }
    return image;
}

// ---- Cursor ----

constexpr int kCursorSize = 32;

Image CursorImage(const char* path)
{
    std::vector<std::string> rows = SourceLines(path);
    if (rows.size() != kCursorSize) Fail("cursor needs 32 rows");
    Image image(kCursorSize, kCursorSize);
    for (int y = 0; y < kCursorSize; ++y)
    {
        if (rows[y].size() != kCursorSize) Fail("cursor row " + std::to_string(y) + " is not 32 wide");
        for (int x = 0; x < kCursorSize; ++x)
        {
            uint8_t* p = image.At(x, y);
            switch (rows[y][x])
            {
            case '#':
                p[0] = p[1] = p[2] = 0, p[3] = 255;
                break;
            case 'o':
                p[0] = p[1] = p[2] = 255, p[3] = 255;
                break;
            case '.':
                break;
            default:
                Fail("cursor holds other than '#', 'o' and '.'");
            }
        }
    }
    return image;
}

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes PngImage(Image& image)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) Fail("libpng set-up failed");
    if (setjmp(png_jmpbuf(png))) Fail("PNG encoding failed");
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.At(0, y);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- The disk and its outputs ----

Bytes Disk(const std::vector<Bytes>& entries)
{
    Bytes disk;
    PutU32(disk, static_cast<uint32_t>(entries.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
    for (const Bytes& entry : entries)
    {
        PutU32(disk, static_cast<uint32_t>(entry.size()));
        PutU32(disk, offset);
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const Bytes& entry : entries)
        disk.insert(disk.end(), entry.begin(), entry.end());
    return disk;
}

std::string Source(const Bytes& disk)
{
    std::string text = "// Generated by MakeRomDisk from Files/Platform/RomDisk/; do not edit.\n"
                       "#include \"Files/Platform/RomDisk.h\"\n\n"
                       "alignas(8) const uint8_t g_RomDisk[" +
                       std::to_string(disk.size()) + "] = {\n";
    for (size_t i = 0; i < disk.size(); ++i)
    {
        text += std::to_string(disk[i]);
        text += (i + 1) % 32 == 0 ? ",\n" : ",";
    }
    text += "\n};\nconst uint32_t g_RomDiskSize = " + std::to_string(disk.size()) + ";\n";
    return text;
}

// Writes beside the target and renames, so a failed run never leaves a half-written output.
void WriteFile(const char* path, const void* data, size_t size)
{
    std::string temporary = std::string(path) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) Fail("cannot write " + temporary);
    bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) Fail("cannot write " + temporary);
    if (std::rename(temporary.c_str(), path) != 0) Fail(std::string("cannot rename to ") + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) Fail("usage: MakeRomDisk <DebugFont.txt> <Cursor.txt> <out.bin> <out.cpp>");

    std::vector<Bytes> entries;
    entries.push_back(RawImage(Image(kShapeSize, kShapeSize)));
    for (const Shape& shape : ParticleShapes())
        entries.push_back(RawImage(ShapeImage(shape)));
    entries.push_back(RawImage(DebugFontImage(argv[1])));
    Image cursor = CursorImage(argv[2]);
    entries.push_back(PngImage(cursor));

    Bytes disk = Disk(entries);
    WriteFile(argv[3], disk.data(), disk.size());
    std::string source = Source(disk);
    WriteFile(argv[4], source.data(), source.size());
    return 0;
}
