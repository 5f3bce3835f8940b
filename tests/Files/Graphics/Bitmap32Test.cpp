// CBitmap32: the colour and gradient forms, background removal, edge smoothing, stretching, the
// bounding box, platform bitmaps, the stream forms and PNG files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Support/Bitmap.h"
#include "Files/Support/Stream.h"
#include "Tools/Packer/Png.h"
#include "support/CaptureConsole.h"
#include "support/TempFolder.h"

namespace
{
// Builds small bitmaps whose pixels can be worked out by hand, runs one operation and compares the
// packed words. A word holds alpha in bits 24-31 and red in bits 16-23, so Red and Alpha shift and
// keep one byte. Picture supplies the shapes for the background, edge and bounding box cases. The
// tests share no bitmap, but the two that expect console output point the global dbg_csol at a
// local capture and must put it back before that capture goes.
uint8_t Red(uint32_t word)
{
    return uint8_t(word >> 16); // a script colour's red lands in bits 16-23
}

uint8_t Alpha(uint32_t word)
{
    return uint8_t(word >> 24);
}

// A bitmap of opaque grey pixels with the transparent ones ('.') given as text rows.
CBitmap32 Picture(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so there must be at least one row and all must be
    // equally long. A '.' is a word of 0, 'm' is opaque magenta and every other character is
    // opaque grey.
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '.' ? 0x00000000u : c == 'm' ? 0xFFFF00FFu : 0xFF808080u);
    return CBitmap32(pixels.data(), int32_t(rows[0].size()), int32_t(rows.size()));
}
} // namespace

TEST(Bitmap32, OneColourIsOpaqueAndAtLeastOnePixel)
{
    const int32_t zero = 0;
    // Width 0 and height -5 are both raised to 1, so the data is one word of 4 bytes.
    const CBitmap32 tiny(zero, -5, 0x0000C8);
    ASSERT_TRUE(tiny.IsValid());
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(tiny.Pixel(0, 0), 0xFFC80000u); // red 200 in bits 16-23
    EXPECT_EQ(tiny.GetDataLength(), 4u);
}

// Gradients from black to red 200: each channel lrint(c2 t + c1 (1 - t)) of the pixel's t.
TEST(Bitmap32, GradientsFollowTheirKind)
{
    const CBitmap32 horizontal(6, 5, 0, 200, CBitmap32::kGradientHorizontal);
    const CBitmap32 vertical(6, 5, 0, 200, CBitmap32::kGradientVertical);
    const CBitmap32 rectangle(6, 5, 0, 200, CBitmap32::kGradientRectangle);
    // t is x / width, or y / height, so it never reaches 1: column 1 gives 200 / 6 = 33.3, stored
    // as 33, and column 5 gives 166.7, stored as 167.
    const uint8_t columns[6] = {0, 33, 67, 100, 133, 167};
    const uint8_t rows[5] = {0, 40, 80, 120, 160};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            EXPECT_EQ(Red(horizontal.Pixel(x, y)), columns[x]);
            EXPECT_EQ(Red(vertical.Pixel(x, y)), rows[y]);
            EXPECT_EQ(Alpha(horizontal.Pixel(x, y)), 255);
        }
    // Each ring in from the border adds 0.4 to t, so the rings hold 0, 80 and 160. With an even
    // width the innermost ring is two pixels wide.
    const uint8_t expected[5][6] = {{0, 0, 0, 0, 0, 0},
                                    {0, 80, 80, 80, 80, 0},
                                    {0, 80, 160, 160, 80, 0},
                                    {0, 80, 80, 80, 80, 0},
                                    {0, 0, 0, 0, 0, 0}};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(Red(rectangle.Pixel(x, y)), expected[y][x]) << x << "," << y;

    const CBitmap32 doubled(5, 1, 0, 200, CBitmap32::kGradientDoubleHorizontal);
    EXPECT_EQ(Red(doubled.Pixel(0, 0)), 0);
    // t is 0.8 at column 2, twice the 2 / 5 of the plain horizontal form.
    EXPECT_EQ(Red(doubled.Pixel(2, 0)), 160);
    const CBitmap32 ellipse(5, 5, 0, 200, CBitmap32::kGradientEllipse);
    EXPECT_EQ(Red(ellipse.Pixel(0, 0)), 0);  // outside every ring but the first: t 0
    EXPECT_EQ(Red(ellipse.Pixel(2, 2)), 80); // ring 1 (ring 2's ellipse misses every pixel centre)
    // Kind 9 matches no gradient, and the pixels come out opaque black although both colours are
    // white.
    const CBitmap32 unknown(2, 2, 0xFFFFFF, 0xFFFFFF, 9);
    EXPECT_EQ(unknown.Pixel(1, 1), 0xFF000000u);
}

// The bottom-left colour becomes transparent; each transparent pixel next to a visible one takes
// that neighbour's colour (left, right, above, below first), never a pixel changed before it.
TEST(Bitmap32, RemoveBackgroundImprovesTheBoundary)
{
    CBitmap32 bitmap = Picture({"m#m", "mmm", "m#m"});
    bitmap.RemoveBackground();
    // The expected words have alpha 0: only the colour is taken from the neighbour, and the pixel
    // stays transparent.
    const uint32_t grey = 0x00808080u, magenta = 0x00FF00FFu;
    EXPECT_EQ(bitmap.Pixel(0, 0), grey);    // right is visible
    EXPECT_EQ(bitmap.Pixel(1, 1), grey);    // above is visible
    EXPECT_EQ(bitmap.Pixel(0, 1), magenta); // its neighbours were changed or are transparent
    EXPECT_EQ(bitmap.Pixel(1, 0), 0xFF808080u);
}

TEST(Bitmap32, SmoothEdgesTakesAlphaAtOnce)
{
    CBitmap32 bitmap = Picture({"#####", "#..##", "#####", "#####"});
    bitmap.SmoothEdges();
    // Each transparent pixel among the eight neighbours takes 0x20 off the alpha: one gives 0xFF -
    // 0x20 = 0xDF, two give 0xBF. Diagonals count, as (0, 0) touches (1, 1) only by its corner.
    EXPECT_EQ(Alpha(bitmap.Pixel(0, 0)), 0xDF); // next to one
    EXPECT_EQ(Alpha(bitmap.Pixel(1, 0)), 0xBF); // next to both
    EXPECT_EQ(Alpha(bitmap.Pixel(2, 0)), 0xBF);
    EXPECT_EQ(Alpha(bitmap.Pixel(3, 0)), 0xDF);
    EXPECT_EQ(Alpha(bitmap.Pixel(4, 0)), 0xFF);
    EXPECT_EQ(Alpha(bitmap.Pixel(1, 2)), 0xBF);
    // Two rows away from the gap, so nothing is taken off; pixels that were merely lowered do not
    // count as transparent.
    EXPECT_EQ(Alpha(bitmap.Pixel(0, 3)), 0xFF);
}

TEST(Bitmap32, StretchBoxAndAlpha)
{
    const uint32_t pixels[4] = {1 | 0xFF000000u, 2 | 0xFF000000u, 3 | 0xFF000000u, 4 | 0xFF000000u};
    CBitmap32 bitmap(pixels, 2, 2);
    bitmap.Stretch(3, 3);
    // Each target pixel copies source column x × 2 / 3 rounded down, so columns 0, 1, 2 read 0, 0,
    // 1, and rows do the same. Nothing is blended.
    const uint32_t expected[9] = {pixels[0], pixels[0], pixels[1], pixels[0], pixels[0],
                                  pixels[1], pixels[2], pixels[2], pixels[3]};
    EXPECT_EQ(std::vector<uint32_t>(bitmap.GetData(), bitmap.GetData() + 9),
              std::vector<uint32_t>(expected, expected + 9));
    bitmap.Stretch(0, 3); // refused
    EXPECT_EQ(bitmap.GetWidth(), 3);

    // With no visible pixel the box stays inverted, left and top at the last index and right and
    // bottom at 0, so callers can tell it from a real box.
    EXPECT_EQ(CBitmap32(nullptr, 10, 10).BoundingBox(), (tagQXRECT{9, 9, 0, 0}));
    // The edges are inclusive: the visible pixels (2, 1) and (1, 2) give 1, 1, 2, 2.
    EXPECT_EQ(Picture({"....", "..#.", ".#.."}).BoundingBox(), (tagQXRECT{1, 1, 2, 2}));
    EXPECT_EQ(CBitmap32().BoundingBox(), (tagQXRECT{}));

    CBitmap32 alpha(2, 1, 0xFFFFFF);
    // The new alpha is the average of the three colour bytes, (48 + 0 + 0) / 3 = 16 for the
    // second; the source's own alpha of 255 plays no part.
    const uint32_t levels[2] = {0xFF0C0C0Cu, 0xFF300000u}; // averages 12 and 16
    const CBitmap32 source(levels, 2, 1);
    alpha.SetAlphaFromBitmap(&source);
    EXPECT_EQ(Alpha(alpha.Pixel(0, 0)), 12);
    EXPECT_EQ(Alpha(alpha.Pixel(1, 0)), 16);
    alpha.SetAlpha(7);
    EXPECT_EQ(alpha.Pixel(1, 0), 0x07FFFFFFu);

    const CBitmap32 part(&bitmap, 1, 1, 2, 2);
    ASSERT_TRUE(part.IsValid());
    // The part starts at (1, 1), so its pixel (1, 1) is (2, 2) of the 3 × 3 bitmap.
    EXPECT_EQ(part.Pixel(1, 1), pixels[3]);
    // Two columns from column 2 would reach column 3, past the edge, and the copy is refused
    // rather than clipped.
    EXPECT_FALSE(CBitmap32(&bitmap, 2, 2, 2, 2).IsValid());
}

// Platform bitmaps: 24 and 32 bits convert (opaque, or with alpha kept), other formats do not;
// the conversions back write each word's bytes from the lowest.
TEST(Bitmap32, PlatformBitmapsBothWays)
{
    std::unique_ptr<IBitmap> platform(IBitmap::Create());
    platform->SetWidth(2);
    platform->SetHeight(1);
    platform->SetPixelFormat(ePF_32bit);
    auto* row = static_cast<uint8_t*>(platform->LockBits(0, nullptr, nullptr));
    // Eight different bytes show the order: the second pixel is 5, 6, 7, 8, lowest byte first,
    // making 0x08070605. Without the last argument the 8 is replaced by 0xFF.
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(row, bytes, 8);
    EXPECT_EQ(CBitmap32(platform.get(), false, false).Pixel(1, 0), 0xFF070605u);
    EXPECT_EQ(CBitmap32(platform.get(), false, false, true).Pixel(1, 0), 0x08070605u);

    const CBitmap32 converted(platform.get(), false, false, true);
    std::unique_ptr<IBitmap> back(converted.CreateBitmap24());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixelFormat(), ePF_24bit);
    auto* out = static_cast<uint8_t*>(back->LockBits(0, nullptr, nullptr));
    // The fourth byte of each word is dropped, so 4 and 8 are missing.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(CBitmap32().CreateBitmap32(), nullptr);

    platform->SetPixelFormat(ePF_16bit);
    EXPECT_FALSE(CBitmap32(platform.get(), false, false).IsValid());
    EXPECT_FALSE(CBitmap32(nullptr, false, false).IsValid());
}

TEST(Bitmap32, StreamFormsReadBackAndRefuseBadSizes)
{
    const CBitmap32 original(3, 2, 0x123456);
    CStream saved;
    ASSERT_TRUE(original.SaveToStream(&saved));
    // Writing leaves the position at the end, so it must be rewound before reading.
    saved.SetPosition(0);
    const CBitmap32 read(&saved);
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetWidth(), 3);
    EXPECT_EQ(std::vector<uint32_t>(read.GetData(), read.GetData() + 6),
              std::vector<uint32_t>(6, original.Pixel(0, 0)));

    // Version 800: width, height, then a sub-stream of the pixels.
    auto form800 = [](int32_t width, int32_t height, int bytes)
    {
        // The byte count is given apart from the width and height, so a test can make the two
        // disagree.
        auto stream = std::make_unique<CStream>();
        stream->WriteInteger(800);
        stream->WriteInteger(width);
        stream->WriteInteger(height);
        stream->WriteInteger(bytes);
        std::vector<uint8_t> pixels(size_t(bytes), 0xAB);
        stream->Write(pixels.data(), bytes);
        stream->SetPosition(0);
        return stream;
    };
    CaptureConsole console;
    tagIConsole* saved800 = dbg_csol;
    dbg_csol = &console;
    // 2 × 2 pixels of 4 bytes need 16; the next case holds only 12.
    EXPECT_TRUE(CBitmap32(form800(2, 2, 16).get()).IsValid());
    EXPECT_FALSE(CBitmap32(form800(2, 2, 12).get()).IsValid()); // pixels past the sub-stream
    EXPECT_FALSE(CBitmap32(form800(-2, 2, 16).get()).IsValid());
    // 60000 × 60000 is 3,600,000,000 pixels, more than a signed 32-bit count can hold, so the size
    // has to be refused before it is used.
    EXPECT_FALSE(CBitmap32(form800(60000, 60000, 16).get()).IsValid());
    EXPECT_NE(console.text.find("refused"), std::string::npos);
    dbg_csol = saved800;
    CStream other;
    // 7 is not a version the stream form accepts, so the bitmap stays invalid.
    other.WriteInteger(7);
    other.SetPosition(0);
    EXPECT_FALSE(CBitmap32(&other).IsValid());
}

TEST(Bitmap32, SaveToFileWritesAPngOrKeepsTheOldFile)
{
    TempFolder folder;
    // Opaque blue and half-transparent red: a swapped channel or a colour multiplied by its alpha
    // would not read back the same.
    const uint32_t pixels[2] = {0xFF0000FFu, 0x80FF0000u};
    const CBitmap32 bitmap(pixels, 2, 1);
    ASSERT_TRUE(bitmap.SaveToFile((folder / "b.png").c_str()));
    PackImage image;
    std::string error;
    ASSERT_TRUE(Pack_ReadPng(folder / "b.png", image, error)) << error;
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(pixels, pixels + 2));

    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    // The folder "missing" was never created, so the file cannot be opened; the call returns false
    // and names the full path on the console.
    EXPECT_FALSE(bitmap.SaveToFile((folder / "missing/b.png").c_str()));
    EXPECT_NE(console.text.find("[write_png_file] File " + (folder / "missing/b.png") +
                                " could not be opened for writing\n"),
              std::string::npos);
    dbg_csol = saved;
}
