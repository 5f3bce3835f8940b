// Build tool: writes the C++ source of the embedded font from its text form.
//   MakeBuiltinFont <BuiltinFont.txt> <out.cpp>
// The 96 glyphs (codes 32-127) are laid out 16 to a row in cells of 8 x 13 pixels on a
// 128 x 80 image, white with the ink in alpha, encoded as PNG; each glyph record gives its
// cell's inner 6 x 11 rectangle, advance 7 and no kerning. Any fault in the source stops the
// build.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int kFirst = 32, kLast = 127;
constexpr int kGlyphWidth = 6, kGlyphHeight = 11, kAdvance = 7;
constexpr int kCellWidth = 8, kCellHeight = 13, kColumns = 16;
constexpr int kImageWidth = 128, kImageHeight = 80;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "MakeBuiltinFont: %s\n", what.c_str());
    std::exit(1);
}

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes EncodePng(Bytes& rgba)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) Fail("libpng set-up failed");
    if (setjmp(png_jmpbuf(png))) Fail("PNG encoding failed");
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, kImageWidth, kImageHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
        rows[y] = &rgba[static_cast<size_t>(y) * kImageWidth * 4];
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Glyph rows by code, read from the text form.
std::map<int, std::vector<std::string>> ReadGlyphs(const char* path)
{
    std::ifstream in(path);
    if (!in) Fail(std::string("cannot read ") + path);
    std::map<int, std::vector<std::string>> glyphs;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        std::istringstream words(line);
        int code = 0;
        if (!(words >> code) || code < kFirst || code > kLast) Fail("bad glyph line: " + line);
        if (glyphs.count(code)) Fail("glyph given twice: " + line);
        std::vector<std::string> rows;
        for (std::string row; words >> row;)
        {
            if (row.size() != kGlyphWidth || row.find_first_not_of("#.") != std::string::npos)
                Fail("bad row in glyph " + std::to_string(code) + ": " + row);
            rows.push_back(row);
        }
        if (rows.size() > kGlyphHeight) Fail("glyph " + std::to_string(code) + " is too tall");
        glyphs[code] = rows;
    }
    return glyphs;
}

void WriteFile(const char* path, const std::string& text)
{
    const std::string temporary = std::string(path) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) Fail("cannot write " + temporary);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) Fail("cannot write " + temporary);
    if (std::rename(temporary.c_str(), path) != 0) Fail(std::string("cannot rename to ") + path);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) Fail("usage: MakeBuiltinFont <BuiltinFont.txt> <out.cpp>");
    const auto glyphs = ReadGlyphs(argv[1]);
    Bytes rgba(static_cast<size_t>(kImageWidth) * kImageHeight * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;

    std::string table;
    for (int code = kFirst; code <= kLast; ++code)
    {
        const auto found = glyphs.find(code);
        if (found == glyphs.end()) Fail("missing glyph " + std::to_string(code));
        const int index = code - kFirst;
        const int x = (index % kColumns) * kCellWidth + 1, y = (index / kColumns) * kCellHeight + 1;
        for (size_t row = 0; row < found->second.size(); ++row)
            for (int column = 0; column < kGlyphWidth; ++column)
                if (found->second[row][column] == '#')
                    rgba[((static_cast<size_t>(y) + row) * kImageWidth + x + column) * 4 + 3] = 255;
        table += "    {{" + std::to_string(code) + ", " + std::to_string(x) + ", " + std::to_string(y) +
                 ", " + std::to_string(kGlyphWidth) + ", " + std::to_string(kGlyphHeight) + ", " +
                 std::to_string(kAdvance) + ", 0, 0}, nullptr},\n";
    }
    const Bytes png = EncodePng(rgba);
    std::string image;
    for (size_t i = 0; i < png.size(); ++i)
        image += std::to_string(png[i]) + ((i + 1) % 32 == 0 ? ",\n" : ",");

    std::string source =
        "// Generated by MakeBuiltinFont from Files/Font/Builtin/BuiltinFont.txt; do not edit.\n"
        "#include \"Files/Font/Font_Class.h\"\n\n"
        "namespace\n{\nconst uint8_t kImage[] = {\n" +
        image + "\n};\nconst QXEmbeddedGlyph kGlyphs[] = {\n" + table +
        "};\n} // namespace\n\n"
        "const QXEmbeddedFont Font_builtin = {\"builtin\", \"builtin\", 11, 1, 0, " +
        std::to_string(kFirst) + ", " + std::to_string(kLast) + ", 1.0f, 1.0f, " +
        std::to_string(kLast - kFirst + 1) + ", kGlyphs, 0, sizeof kImage, kImage};\n";
    WriteFile(argv[2], source);
    return 0;
}
