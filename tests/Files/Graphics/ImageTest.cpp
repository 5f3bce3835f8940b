// Image decoding and encoding: PNG (expansions, the texture scale, the shared image), JPEG, GIF,
// the box filter, BMP and PNG files; damaged, cut and huge images give null with their line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"
#include "Tools/Packer/Png.h"
#include "support/CaptureConsole.h"
#include "support/TempFolder.h"
#include "support/ImageFixtures.h"
#include "support/ImageFuzz.h"

namespace fs = std::filesystem;

namespace
{
// Points the global console at a capturing one for the length of a test, so that the line printed
// by a failing decoder can be compared, and starts and ends each test with a texture scale of 1.
class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = dbg_csol;
        dbg_csol = &console;
        g_TextureScale = 1;
    }
    void TearDown() override
    {
        // The PNG reader keeps its decoded image in shared state. Releasing it here stops a test
        // that left one held from handing its pixels to the next test.
        FreePNGFile();
        g_TextureScale = 1;
        // The capturing console is a member and is destroyed with the fixture, so the global
        // pointer must be put back before that.
        dbg_csol = m_saved;
    }

    // A decoded PNG as 0xAABBGGRR words, with its size; empty on failure.
    std::vector<uint32_t> DecodePng(const std::vector<uint8_t>& png, int32_t& w, int32_t& h,
                                    bool scale = false)
    {
        // The pixels belong to the reader, so they are copied out before FreePNGFile releases
        // them. The copy uses the width and height the reader reports, which are the reduced ones
        // when scaling took place.
        const uint8_t* pixels = ReadPNGFile(png.data(), int32_t(png.size()), &w, &h, scale);
        std::vector<uint32_t> out;
        if (pixels)
            out.assign(reinterpret_cast<const uint32_t*>(pixels),
                       reinterpret_cast<const uint32_t*>(pixels) + size_t(w) * size_t(h));
        FreePNGFile();
        return out;
    }

    CaptureConsole console;
    tagIConsole* m_saved = nullptr;
};

using Decoder = std::function<bool(const std::vector<uint8_t>&)>;

// Every cut of `file` short of its whole length, and seeded byte flips, fail with a line or
// decode; cuts never decode.
void CutsAndFlips(const std::vector<uint8_t>& file, CaptureConsole& console, const Decoder& decode,
                  const char* line)
{
    // Starts with the empty input and stops one byte short of the whole file, so a decoder that
    // accepts a file missing just its last byte fails here too.
    for (size_t length = 0; length < file.size(); ++length)
    {
        console.text.clear();
        // Each cut gets its own copy, so a read past its end leaves the vector instead of quietly
        // finding the rest of the file.
        const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(decode(cut)) << "cut at " << length;
        EXPECT_NE(console.text.find(line), std::string::npos) << "cut at " << length << ": " << console.text;
    }
    // The fixed seed repeats the same flips on each run, so the round number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> flipped = file;
        // Rounds take one, two or three flips in turn. The XOR value is 1 to 255 and never 0, so a
        // single flip always changes its byte.
        for (int flips = 0; flips < 1 + round % 3; ++flips)
            flipped[random() % flipped.size()] ^= uint8_t(1 + random() % 255);
        console.text.clear();
        // A flipped file may still decode, for example when only pixel data changed, so success is
        // accepted. A failure must print something, but which line depends on the byte that was
        // hit.
        if (!decode(flipped))
        {
            EXPECT_FALSE(console.text.empty()) << "round " << round;
        }
    }
}

// Opaque grey as the decoders return it: Grey(10) is 0xFF0A0A0A.
uint32_t Grey(uint8_t g)
{
    return 0xFF000000u | uint32_t(g) << 16 | uint32_t(g) << 8 | g;
}
} // namespace

// Grey, palette, 16-bit, interlaced and alpha-less PNGs all come out as 8-bit RGBA.
TEST_F(ImageTest, PngExpandsEveryKindToRGBA)
{
    using fixture::PngOptions;
    // The rows are raw PNG samples and the expected values are 0xAABBGGRR words. The 1-bit byte
    // 0x80 holds the samples 1 and 0, which widen to 255 and 0. The first palette case gives alpha
    // for entry 0 only, so entry 1 stays opaque. The 16-bit samples are stored high byte first, so
    // 0x12, 0x56, 0x9A and 0xDE survive.
    const struct
    {
        const char* name;
        int width, height;
        std::vector<uint8_t> rows;
        PngOptions options;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"grey 8-bit", 2, 1, {10, 200}, {PNG_COLOR_TYPE_GRAY, 8, false, {}, {}}, {Grey(10), Grey(200)}},
        {"grey 1-bit", 2, 1, {0x80}, {PNG_COLOR_TYPE_GRAY, 1, false, {}, {}}, {Grey(255), Grey(0)}},
        {"grey with alpha", 1, 1, {50, 7}, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}}, {0x07323232u}},
        {"palette keeps the transparency chunk's alpha",
         2,
         1,
         {0, 1},
         {PNG_COLOR_TYPE_PALETTE, 8, false, {{255, 0, 0}, {0, 0, 255}}, {128}},
         {0x800000FFu, 0xFFFF0000u}},
        {"palette without transparency is opaque",
         2,
         1,
         {1, 0},
         {PNG_COLOR_TYPE_PALETTE, 8, false, {{255, 0, 0}, {0, 0, 255}}, {}},
         {0xFFFF0000u, 0xFF0000FFu}},
        {"RGB gets alpha 255", 1, 1, {1, 2, 3}, {PNG_COLOR_TYPE_RGB, 8, false, {}, {}}, {0xFF030201u}},
        {"16-bit keeps the high bytes",
         1,
         1,
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
         {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {}, {}},
         {0xDE9A5612u}},
        {"interlaced",
         3,
         3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
         {PNG_COLOR_TYPE_RGB, 8, true, {}, {}},
         {0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFF0C0B0Au, 0xFF0F0E0Du, 0xFF121110u, 0xFF151413u,
          0xFF181716u, 0xFF1B1A19u}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> png = fixture::Png(c.width, c.height, c.rows, c.options);
        ASSERT_FALSE(png.empty());
        int32_t w = 0, h = 0;
        EXPECT_EQ(DecodePng(png, w, h), c.expected);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// The texture scale halves at most floor(log2 s) times while the width is above 1 and the height
// at least 2, and only when scaling is allowed.
TEST_F(ImageTest, TextureScaleHalvesAllowedImages)
{
    // Scale 4 allows two halvings, 256 x 128 to 64 x 32, while 3 allows only one. A width of 1
    // stops any halving, whatever the height. With scale 8, 64 x 2 becomes 32 x 1 and then stops,
    // because the height has dropped below 2.
    const struct
    {
        int scale, width, height;
        bool allow;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {4, 256, 128, true, 64, 32}, {4, 256, 128, false, 256, 128}, {4, 1, 64, true, 1, 64},
        {3, 8, 8, true, 4, 4},       {8, 64, 64, true, 8, 8},        {8, 64, 2, true, 32, 1},
        {1, 8, 8, true, 8, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        g_TextureScale = c.scale;
        // With one colour throughout, averaging cannot change a pixel, so the colour check below
        // holds at any scale and the sizes carry the rest of the test.
        const std::vector<uint8_t> png = fixture::PngRGBA(
            c.width, c.height, std::vector<uint32_t>(size_t(c.width) * size_t(c.height), 0xFF204080u));
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = DecodePng(png, w, h, c.allow);
        EXPECT_EQ(w, c.expectedWidth);
        EXPECT_EQ(h, c.expectedHeight);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels.front(), 0xFF204080u);
    }
}

// One image is held at a time: a second read before FreePNGFile returns the first image; the
// header read reports the held image's size and releases it.
TEST_F(ImageTest, HeldImageIsReturnedWhateverIsPassed)
{
    const std::vector<uint8_t> first = fixture::PngRGBA(2, 1, {0xFF0000FFu, 0xFF00FF00u});
    const std::vector<uint8_t> second = fixture::PngRGBA(1, 1, {0xFFFF0000u});
    int32_t w = 0, h = 0;
    const uint8_t* a = ReadPNGFile(first.data(), int32_t(first.size()), &w, &h, false);
    const uint8_t* b = ReadPNGFile(second.data(), int32_t(second.size()), &w, &h, false);
    // The second read does not look at its data: it returns the same pointer and reports the width
    // of the first image, 2 and not 1.
    EXPECT_EQ(a, b);
    EXPECT_EQ(w, 2);
    // This call releases the held image, so a and b must not be read from here on.
    EXPECT_TRUE(ReadPNGFileHeader(second.data(), int32_t(second.size()), &w, &h));
    EXPECT_EQ(w, 2); // the held image's
    EXPECT_TRUE(ReadPNGFileHeader(second.data(), int32_t(second.size()), &w, &h));
    EXPECT_EQ(w, 1); // released: now the data's own

    // Two RGBA pixels need exactly 8 bytes. The preallocated read decodes into the caller's buffer
    // and returns that same pointer on success.
    std::vector<uint8_t> buffer(8, 0);
    EXPECT_EQ(ReadPNGFilePreallocated(first.data(), int32_t(first.size()), &w, &h, buffer.data(), false),
              buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()),
              (std::vector<uint8_t>{0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF}));
}

TEST_F(ImageTest, PngFailuresGiveNullWithTheirLine)
{
    const std::vector<uint8_t> png = fixture::PngRGBA(3, 2, std::vector<uint32_t>(6, 0xFF336699u));
    // Seven bytes are one short of the PNG signature. The cut at 33 keeps the 8-byte signature and
    // the whole 25-byte IHDR chunk, so the file passes as a PNG and fails only when decoding finds
    // no image data.
    const struct
    {
        const char* name;
        std::vector<uint8_t> data;
        const char* line;
    } cases[] = {
        {"seven bytes of the signature", std::vector<uint8_t>(png.begin(), png.begin() + 7), "Not a PNG"},
        {"no signature", std::vector<uint8_t>(40, 'x'), "Not a PNG"},
        {"header only", std::vector<uint8_t>(png.begin(), png.begin() + 33),
         "ReadPNG :: a PNG error occured"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        console.text.clear();
        int32_t w = 0, h = 0;
        EXPECT_EQ(ReadPNGFile(c.data.data(), int32_t(c.data.size()), &w, &h, false), nullptr);
        // A failed read overwrites the size with -1, so a caller can tell it from the 0 it passed
        // in.
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_EQ(console.text, c.line);
    }
    // The expected text is just "PNG" because cuts within the signature report "Not a PNG" while
    // later ones report a ReadPNG error.
    CutsAndFlips(
        png, console,
        [](const std::vector<uint8_t>& data)
        {
            int32_t w, h;
            const bool decoded = ReadPNGFile(data.data(), int32_t(data.size()), &w, &h, false) != nullptr;
            // Without this release, one successful decode would stay held and be returned for each
            // later input, so damaged files would seem to decode.
            FreePNGFile();
            return decoded;
        },
        "PNG");

    // A 60000 × 60000 header is refused before anything is allocated for it.
    std::vector<uint8_t> huge = png;
    // At 4 bytes a pixel this size needs 14,400,000,000 bytes, more than 32 bits can count.
    fixture::PngSetSize(huge, 60000, 60000);
    console.text.clear();
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadPNGFile(huge.data(), int32_t(huge.size()), &w, &h, false), nullptr);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // captured text begins with the line.
    EXPECT_EQ(console.text.rfind("ReadPNG: image of 60000 x 60000 refused", 0), 0u) << console.text;
    // The header reader refuses the size as well, answering 0, but still reports the width it
    // found.
    EXPECT_EQ(PNG_HeaderSize(huge.data(), int32_t(huge.size()), &w, &h), 0);
    EXPECT_EQ(w, 60000);
}

TEST_F(ImageTest, HalfTextureAveragesTwoByTwoBlocksInPlace)
{
    // 4 × 2 to 2 × 1: each output pixel is the truncated average of a 2 × 2 block.
    std::vector<uint8_t> image = {0, 0, 0, 0, 4, 4, 4, 4, 100, 0, 0, 255, 101, 0, 0, 255,
                                  1, 1, 1, 1, 2, 2, 2, 2, 102, 0, 0, 255, 103, 0, 0, 254};
    // Source and destination are the same buffer, so a block must be read before its result
    // overwrites it. Red of the first block is (0 + 4 + 1 + 2) / 4 = 1, of the second (100 + 101 +
    // 102 + 103) / 4 = 101, and the second alpha is 1019 / 4 = 254.
    HalfTextureRGBA(2, 1, image.data(), 4, 2, image.data());
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 8),
              (std::vector<uint8_t>{1, 1, 1, 1, 101, 0, 0, 254}));
    // A same-size reduction keeps the far column and row inside the source.
    std::vector<uint8_t> one = {10, 20, 30, 40};
    std::vector<uint8_t> out(4);
    // A 1 x 1 source has no second column or row to average with, so the one pixel stands in for
    // the whole block and comes out unchanged.
    HalfTextureRGBA(1, 1, out.data(), 1, 1, one.data());
    EXPECT_EQ(out, one);
    HalfTextureRGBA(0, 1, out.data(), 1, 1, one.data()); // nothing
}

// The BMP of a 3 × 2 image: rows of 12 bytes (9 pixel bytes, 3 zeros), bottom row first, from the
// first three bytes of each source pixel.
TEST_F(ImageTest, CreateBmpPadsRowsAndStoresThemBottomUp)
{
    std::vector<uint8_t> pixels(3 * 2 * 4);
    // Each byte holds its own offset, so the expected rows below show directly which source bytes
    // were copied.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    int32_t length = 0;
    uint8_t* bmp = CreateBMP(pixels.data(), 3, 2, &length, 4);
    ASSERT_NE(bmp, nullptr);
    // The headers take 14 + 40 = 54 bytes and the two padded rows 2 x 12 = 24.
    ASSERT_EQ(length, 78);
    auto u32 = [bmp](int at)
    {
        uint32_t v;
        // Some header fields sit at offsets that are not multiples of 4, such as 2 and 10, so the
        // value is copied out and not read through a cast pointer.
        std::memcpy(&v, bmp + at, 4);
        return v;
    };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // These are the standard BMP fields: file size, offset of the pixels, size of the info header,
    // width, height, bits per pixel and size of the pixel data.
    EXPECT_EQ(u32(2), 78u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(u32(34), 24u);
    // First stored row: source row 1 (pixels 3-5), bytes 12..14, 16..18, 20..22, then 3 zeros.
    EXPECT_EQ(std::vector<uint8_t>(bmp + 54, bmp + 66),
              (std::vector<uint8_t>{12, 13, 14, 16, 17, 18, 20, 21, 22, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bmp + 66, bmp + 78),
              (std::vector<uint8_t>{0, 1, 2, 4, 5, 6, 8, 9, 10, 0, 0, 0}));
    MemoryManager::Free(bmp);
}

// PNG files are written into the save area whole or not at all: a write that fails leaves the
// file that was there, and the answer says so.
TEST_F(ImageTest, WritePng32WritesTheSaveAreaAtomically)
{
    TempFolder save;
    LoadSave::SetSaveFolder(save.Path().c_str());
    // The third pixel has alpha 0 but a blue of 255. The file must keep that colour, so the
    // comparison below also rules out premultiplied alpha.
    const std::vector<uint32_t> pixels = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u, 0xFFFFFFFFu};
    ASSERT_TRUE(WritePNG32("shots/shot.png", reinterpret_cast<const uint8_t*>(pixels.data()), 2, 2));
    PackImage image;
    std::string error;
    // The file is read back with the packer's PNG reader, so a mistake shared by the writer and
    // ReadPNGFile would not hide here.
    ASSERT_TRUE(Pack_ReadPng(save / "shots/shot.png", image, error)) << error;
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, pixels);

    save.WriteFile("old.png", "kept");
    EXPECT_FALSE(WritePNG32("old.png", nullptr, 2, 2)); // the encoder refuses: nothing written
    EXPECT_EQ(console.text, "[write_png_file] png_create_write_struct failed\n");
    // Two more refusals: a path that climbs out of the save folder, and a name already taken by a
    // directory, which must still be a directory afterwards.
    EXPECT_FALSE(WritePNG32("../outside.png", reinterpret_cast<const uint8_t*>(pixels.data()), 2, 2));
    fs::create_directory(save / "folder.png");
    EXPECT_FALSE(WritePNG32("folder.png", reinterpret_cast<const uint8_t*>(pixels.data()), 2, 2));
    std::ifstream in(save / "old.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_TRUE(fs::is_directory(save / "folder.png"));
    // The temporary folder goes away with this test, so the save area must not keep pointing at
    // it.
    LoadSave::SetSaveFolder(nullptr);
}

// JPEG: grey gives g, g, g, 255; RGB gives R, G, B, 255; four components are copied.
TEST_F(ImageTest, JpegComponentsBecomeRGBA)
{
    const struct
    {
        const char* name;
        int components;
        std::vector<uint8_t> sample; // one pixel's samples, repeated over an 8 × 8 image
        std::vector<uint8_t> expected;
    } cases[] = {
        {"grey", 1, {90}, {90, 90, 90, 255}},
        {"RGB", 3, {200, 100, 50}, {200, 100, 50, 255}},
        {"CMYK", 4, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A flat colour survives JPEG's lossy coding almost unchanged, which is why a tolerance of
        // 2 per byte is enough below.
        std::vector<uint8_t> samples;
        for (int i = 0; i < 64; ++i)
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        const std::vector<uint8_t> jpeg = fixture::Jpeg(8, 8, c.components, samples);
        int32_t w = 0, h = 0;
        uint8_t* pixels = ReadJPEGFile(jpeg.data(), int32_t(jpeg.size()), &w, &h, false);
        ASSERT_NE(pixels, nullptr) << console.text;
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 8);
        for (int i = 0; i < 64; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(pixels[i * 4 + k], c.expected[size_t(k)], 2) << "pixel " << i << " byte " << k;
        // Unlike the PNG reader, this one keeps nothing held: the caller owns the pixels and frees
        // them.
        MemoryManager::Free(pixels);
    }
}

TEST_F(ImageTest, JpegFailuresGiveNullWithTheirLine)
{
    std::vector<uint8_t> samples(16 * 8 * 3);
    // The samples vary from byte to byte, so the file carries real coded data for the cuts and
    // flips to land in, unlike a flat image.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7);
    const std::vector<uint8_t> jpeg = fixture::Jpeg(16, 8, 3, samples, 90);
    const Decoder decode = [](const std::vector<uint8_t>& data)
    {
        int32_t w, h;
        uint8_t* pixels = ReadJPEGFile(data.data(), int32_t(data.size()), &w, &h, false);
        // This also runs with null after a failed decode. The pointer is only compared with null
        // afterwards, never read.
        MemoryManager::Free(pixels);
        return pixels != nullptr;
    };
    CutsAndFlips(jpeg, console, decode, "ReadJPEG: ");
    std::vector<uint8_t> huge = jpeg;
    fixture::JpegSetSize(huge, 60000, 60000);
    console.text.clear();
    EXPECT_FALSE(decode(huge));
    EXPECT_EQ(console.text.rfind("ReadJPEG: image of 60000 x 60000 refused", 0), 0u) << console.text;
}

// GIF: the map's colours, alpha 0 exactly at the transparent index, rows in display order
// whether interlaced or not, and nothing past the first image or the map.
TEST_F(ImageTest, GifPixelsComeFromTheFirstImageThroughTheMap)
{
    // Four columns by five rows. With five rows, interlacing stores them in the order 0, 4, 2, 1,
    // 3, so a reader that ignores the interlace flag gives a different picture.
    const std::vector<uint8_t> raster = {0, 3, 1, 3, 2, 0, 3, 1, 1, 2, 3, 0, 0, 0, 3, 2, 1, 2, 3, 0};
    // Map entry i has red i, green 2i and blue 3i, so index 3 becomes 0xFF090603. When 3 is the
    // transparent index it becomes 0x00090603: only the alpha is cleared and the colour stays.
    // Passing -1 matches no index, so each pixel is opaque.
    auto expected = [&](int transparent)
    {
        std::vector<uint32_t> out;
        for (uint8_t i : raster)
            out.push_back((i == transparent ? 0u : 0xFF000000u) | uint32_t(3 * i) << 16 |
                          uint32_t(2 * i) << 8 | i);
        return out;
    };
    auto decode = [](const std::vector<uint8_t>& gif, int32_t& w, int32_t& h)
    {
        uint8_t* pixels = ReadGIFFile(gif.data(), int32_t(gif.size()), &w, &h, false);
        std::vector<uint32_t> out;
        if (pixels)
            out.assign(reinterpret_cast<uint32_t*>(pixels), reinterpret_cast<uint32_t*>(pixels) + w * h);
        MemoryManager::Free(pixels);
        return out;
    };
    int32_t w = 0, h = 0;
    EXPECT_EQ(decode(fixture::Gif(4, 5, raster, 4, {0, 0, 3, false}), w, h), expected(3));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(decode(fixture::Gif(4, 5, raster, 4), w, h), expected(-1));
    EXPECT_EQ(decode(fixture::Gif(4, 5, raster, 4, {0, 0, 3, true}), w, h), expected(3));

    // A screen larger than the first image: pixels past its raster stay 0.
    const std::vector<uint32_t> small = decode(fixture::Gif(2, 1, {1, 2}, 4, {3, 2, -1, false}), w, h);
    EXPECT_EQ(small, (std::vector<uint32_t>{0xFF030201u, 0xFF060402u, 0, 0, 0, 0}));
    // Indices past a two-entry map give 0.
    const std::vector<uint8_t> indices = {0, 1, 2, 255};
    // Only indices 0 and 1 have a colour in the shortened map. For 2 and 255 the reader must not
    // look past the map's end, and it leaves even their alpha at 0.
    const std::vector<uint32_t> shrunk =
        decode(fixture::GifWithTwoColourMap(fixture::Gif(4, 1, indices, 256)), w, h);
    EXPECT_EQ(shrunk, (std::vector<uint32_t>{0xFF000000u, 0xFF030201u, 0, 0}));
}

TEST_F(ImageTest, GifFailuresGiveNullWithTheirLine)
{
    std::vector<uint8_t> raster(12 * 6);
    for (size_t i = 0; i < raster.size(); ++i)
        raster[i] = uint8_t(i % 16);
    const std::vector<uint8_t> gif = fixture::Gif(12, 6, raster, 16, {0, 0, 5, false});
    const Decoder decode = [](const std::vector<uint8_t>& data)
    {
        int32_t w, h;
        uint8_t* pixels = ReadGIFFile(data.data(), int32_t(data.size()), &w, &h, false);
        MemoryManager::Free(pixels);
        return pixels != nullptr;
    };
    CutsAndFlips(gif, console, decode, "ReadGIF: ");
    std::vector<uint8_t> huge = gif;
    // Only the screen size is changed. The reader sizes its result by the screen, so that is the
    // size it has to refuse.
    fixture::GifSetScreen(huge, 60000, 60000);
    console.text.clear();
    EXPECT_FALSE(decode(huge));
    EXPECT_EQ(console.text.rfind("ReadGIF: image of 60000 x 60000 refused", 0), 0u) << console.text;
}

// Every reader over mutated seeds: the sanitizers watch for reads past the input and for
// allocations past the image limit.
TEST(ImageFuzz, SeededMutationsOfEveryReader)
{
    const std::vector<std::vector<uint8_t>> seeds = ImageFuzz_Seeds();
    // There must be at least as many seeds as readers; with fewer, some reader would go without a
    // seed of its own.
    ASSERT_GE(seeds.size(), size_t(kImageFuzzReaders));
    std::mt19937 random(77);
    for (const std::vector<uint8_t>& seed : seeds)
    {
        // The unchanged seed runs first, so the path through an intact input is covered before any
        // edits.
        ImageFuzz_One(seed.data(), seed.size());
        for (int round = 0; round < 150; ++round)
        {
            std::vector<uint8_t> input = seed;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e)
            {
                // Position 0 is never picked, so the first byte of a seed reaches ImageFuzz_One
                // unchanged. The modulus needs an input of at least two bytes, and the cut below
                // keeps that true by leaving at least at + 1 of them.
                const size_t at = 1 + random() % (input.size() - 1);
                switch (random() % 3)
                {
                case 0:
                    // XOR with 1 to 255 always changes the byte.
                    input[at] ^= uint8_t(1 + random() % 255);
                    break;
                case 1:
                    // Cuts the input just after the chosen byte; later edits of the same round
                    // then pick from what is left.
                    input.resize(at + 1);
                    break;
                default:
                    // Sets the byte to one of its extremes, which pushes sizes and counts to their
                    // limits more often than random values do.
                    input[at] = uint8_t(random() % 2 ? 0xFF : 0x00);
                    break;
                }
            }
            ImageFuzz_One(input.data(), input.size());
        }
    }
}
