/*
 * Tests the embedded RomDisk image through its index-based lookups, then decodes the entries to
 * check the pictures themselves. Entry hands out raw bytes, RawEntry and DecodePng turn them into
 * an Image of RGBA bytes, and the tests assert on those pixels. RomDisk keeps its base and size in
 * static state, so the fixture binds it to g_RomDisk before each test and again afterwards. The
 * decoders return nullopt on malformed input, which the tests turn into a failed ASSERT_TRUE.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Files/Platform/RomDisk.h"
#include "Files/Platform/RomDisk/DebugFontTable.h"

namespace
{

// Entry 0 is the blank picture, 1 to 14 are the particle shapes, 15 is the font and 16 the cursor,
// so the last index is kEntries - 1.
constexpr int kEntries = 17;
constexpr int kFontEntry = 15;
constexpr int kCursorEntry = 16;

// Reads in the host's byte order. The memcpy allows any alignment, which matters because entries
// start wherever the previous one ends.
uint32_t LoadU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// PNG stores its integers most significant byte first, so the value is assembled byte by byte and
// comes out the same on any host.
uint32_t LoadBigU32(const uint8_t* at)
{
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

const uint8_t* Entry(int n)
{
    return static_cast<const uint8_t*>(RomDisk::Load(n));
}

struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    // Rows are packed without padding, four bytes to a pixel: in a 64-wide image (2, 1) is byte (1
    // * 64 + 2) * 4 = 264. There is no bounds check, so callers must stay inside width and height.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A "RAW " entry: header checked, pixels copied out.
std::optional<Image> RawEntry(int n)
{
    const uint8_t* bytes = Entry(n);
    // The size test has to come before the header reads, since a shorter entry would be read past
    // its end.
    if (!bytes || RomDisk::Size(n) < 16 || std::memcmp(bytes, "RAW ", 4) != 0 || LoadU32(bytes + 12) != 0)
        return std::nullopt;
    Image image{LoadU32(bytes + 4), LoadU32(bytes + 8), {}};
    // Widened to 64 bits so that large dimensions do not wrap at 32: 65536 x 65536 would otherwise
    // multiply to 0. The size must match exactly, so both truncated and trailing pixel data are
    // rejected.
    if (uint64_t{16} + uint64_t{image.width} * image.height * 4 != static_cast<uint64_t>(RomDisk::Size(n)))
        return std::nullopt;
    image.rgba.assign(bytes + 16, bytes + RomDisk::Size(n));
    return image;
}

uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to a, then b, then c, and this order must match the encoder's. With a = 10, b = 20,
    // c = 15, p is 15 and the distances are 5, 5 and 0, so c is chosen.
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A small independent PNG reader for 8-bit RGBA, non-interlaced images: checks the signature
// and every chunk's CRC, inflates the image data and undoes the five row filters.
std::optional<Image> DecodePng(const uint8_t* bytes, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return std::nullopt;
    Image image;
    std::vector<uint8_t> compressed;
    bool ended = false;
    for (size_t at = 8; at < size && !ended;)
    {
        // Every chunk carries 12 bytes besides its data: length, type and CRC. Checking this first
        // also keeps the subtraction in the length test below from wrapping.
        if (size - at < 12) return std::nullopt;
        uint32_t length = LoadBigU32(bytes + at);
        if (length > size - at - 12) return std::nullopt;
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = type + 4;
        // The CRC covers the type and the data but not the length field, hence length + 4 starting
        // at type.
        if (crc32(0, type, length + 4) != LoadBigU32(data + length)) return std::nullopt;
        if (std::memcmp(type, "IHDR", 4) == 0)
        {
            if (length != 13 || data[8] != 8 || data[9] != 6 || data[12] != 0) return std::nullopt;
            image.width = LoadBigU32(data);
            image.height = LoadBigU32(data + 4);
        }
        else if (std::memcmp(type, "IDAT", 4) == 0)
            compressed.insert(compressed.end(), data, data + length);
        else if (std::memcmp(type, "IEND", 4) == 0)
            ended = true;
        at += 12 + length;
    }
    // A zero dimension also catches a file without an IHDR chunk. The upper limit bounds the
    // buffers allocated below.
    if (!ended || image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096)
        return std::nullopt;

    size_t stride = size_t{image.width} * 4;
    // Each row is preceded by its filter byte: a 32-pixel row takes 129 bytes, so 32 rows inflate
    // to 4128.
    std::vector<uint8_t> filtered((stride + 1) * image.height);
    uLongf inflated = filtered.size();
    if (uncompress(filtered.data(), &inflated, compressed.data(), compressed.size()) != Z_OK ||
        inflated != filtered.size())
        return std::nullopt;

    image.rgba.resize(stride * image.height);
    for (size_t y = 0; y < image.height; ++y)
    {
        uint8_t filter = filtered[y * (stride + 1)];
        const uint8_t* in = &filtered[y * (stride + 1) + 1];
        uint8_t* row = &image.rgba[y * stride];
        const uint8_t* above = y ? row - stride : nullptr;
        for (size_t x = 0; x < stride; ++x)
        {
            // a, b and c are the same channel of the left, upper and upper-left pixels, taken from
            // rows already reconstructed, not from the filtered input. Neighbours outside the
            // image count as 0.
            int a = x >= 4 ? row[x - 4] : 0, b = above ? above[x] : 0, c = above && x >= 4 ? above[x - 4] : 0;
            int predictor = 0;
            switch (filter)
            {
            case 0:
                break;
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4:
                predictor = Paeth(a, b, c);
                break;
            default:
                return std::nullopt;
            }
            // The sum is meant to wrap modulo 256: 200 + 100 gives 44.
            row[x] = static_cast<uint8_t>(in[x] + predictor);
        }
    }
    return image;
}

class RomDiskTest : public ::testing::Test
{
protected:
    void SetUp() override { RomDisk::Init(g_RomDisk); }
    // A test may leave RomDisk pointing at a local buffer that no longer exists, so the real image
    // is bound again here.
    void TearDown() override { RomDisk::Init(g_RomDisk); }
};

} // namespace

TEST_F(RomDiskTest, DirectoryListsSeventeenEntriesBackToBack)
{
    ASSERT_EQ(static_cast<int32_t>(LoadU32(g_RomDisk)), kEntries);
    // The data begins after the 4-byte count and 8 directory bytes per entry, at offset 140.
    // Advancing by each size proves there are no gaps or overlaps, and the final comparison that
    // nothing trails the last entry.
    const uint8_t* expected = g_RomDisk + 4 + 8 * kEntries;
    for (int n = 0; n < kEntries; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(Entry(n), expected);
        ASSERT_GT(RomDisk::Size(n), 0);
        expected += RomDisk::Size(n);
    }
    EXPECT_EQ(expected, g_RomDisk + g_RomDiskSize);
    EXPECT_EQ(RomDisk::ms_pRomDiskBase, g_RomDisk);
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, int64_t{g_RomDiskSize});

    // 16 header bytes plus 64 * 64 * 4 pixel bytes make 16400.
    for (int n = 0; n < kFontEntry; ++n)
        EXPECT_EQ(RomDisk::Size(n), 16400) << n;
    EXPECT_EQ(RomDisk::Size(kFontEntry), 131088);
}

TEST_F(RomDiskTest, IndicesOutsideTheDirectoryGiveNothing)
{
    // kEntries is the first index past the end. The extreme values would overflow if they were
    // scaled to a byte offset before being range-checked.
    for (int n : {kEntries, kEntries + 1, INT_MAX, -1, INT_MIN})
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(RomDisk::Load(n), nullptr);
        EXPECT_EQ(RomDisk::Size(n), 0);
    }
}

TEST_F(RomDiskTest, MemoryInRomDiskCoversDirectoryAndEveryEntryByte)
{
    // Goes through integers because forming a pointer before the start of an array is undefined,
    // and one case needs the byte just below the image.
    auto offset = [](intptr_t delta)
    { return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(g_RomDisk) + delta); };
    const uint8_t* last = Entry(kCursorEntry) + RomDisk::Size(kCursorEntry) - 1;
    int outside = 0;
    struct Case
    {
        const void* address;
        bool inside;
    } cases[] = {
        {g_RomDisk, true}, {g_RomDisk + 4, true}, // the directory
        {last, true},      {offset(g_RomDiskSize), false}, {offset(-1), false}, {&outside, false},
        {nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(c.address) - reinterpret_cast<uintptr_t>(g_RomDisk));
        EXPECT_EQ(RomDisk::MemoryInRomDisk(c.address), c.inside);
    }
    EXPECT_EQ(last, g_RomDisk + g_RomDiskSize - 1);
}

TEST_F(RomDiskTest, EmptyOrNegativeCountHoldsNothing)
{
    for (int32_t count : {0, -1, INT32_MIN})
    {
        SCOPED_TRACE(count);
        // Room for the count and one directory row, so only the count decides that there are no
        // entries. Even the buffer's own first byte must then lie outside the disk.
        uint8_t disk[12] = {};
        std::memcpy(disk, &count, 4);
        RomDisk::Init(disk);
        EXPECT_EQ(RomDisk::ms_nRomDiskSize, 0);
        EXPECT_EQ(RomDisk::Load(0), nullptr);
        EXPECT_EQ(RomDisk::Size(0), 0);
        EXPECT_FALSE(RomDisk::MemoryInRomDisk(disk));
    }
}

TEST_F(RomDiskTest, BlankAndParticleShapesAreWhiteWithTheShapeInAlpha)
{
    std::optional<Image> blank = RawEntry(0);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->width, 64u);
    EXPECT_EQ(blank->height, 64u);
    // Collapsing the bytes to a set shows that all of them are zero, colour as well as alpha.
    EXPECT_EQ(std::set<uint8_t>(blank->rgba.begin(), blank->rgba.end()), std::set<uint8_t>{0});

    // Holds whole pixel arrays, so two identical shapes would merge and the final count would fall
    // below 14.
    std::set<std::vector<uint8_t>> distinct;
    for (int n = 1; n <= 14; ++n)
    {
        SCOPED_TRACE(n);
        std::optional<Image> shape = RawEntry(n);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->width, 64u);
        EXPECT_EQ(shape->height, 64u);
        int strongest = 0, non_white = 0;
        for (size_t i = 0; i < shape->rgba.size(); i += 4)
        {
            non_white += shape->rgba[i] != 255 || shape->rgba[i + 1] != 255 || shape->rgba[i + 2] != 255;
            strongest = std::max<int>(strongest, shape->rgba[i + 3]);
        }
        EXPECT_EQ(non_white, 0);
        EXPECT_GT(strongest, 128);
        EXPECT_EQ(shape->At(0, 0)[3], 0); // shapes stay clear of the corners
        distinct.insert(shape->rgba);
    }
    EXPECT_EQ(distinct.size(), 14u);
}

TEST_F(RomDiskTest, DebugFontInksEveryGlyphInsideItsRectangleOnly)
{
    std::optional<Image> font = RawEntry(kFontEntry);
    ASSERT_TRUE(font);
    ASSERT_EQ(font->width, uint32_t{kDebugFontWidth});
    ASSERT_EQ(font->height, uint32_t{kDebugFontHeight});

    // Marks each pixel covered by some glyph's rectangle; the second pass uses it to find ink that
    // belongs to no glyph.
    std::vector<bool> inside_glyph(kDebugFontWidth * kDebugFontHeight, false);
    for (int code = kDebugFontFirstChar; code <= kDebugFontLastChar; ++code)
    {
        const DebugFontGlyph& box = GeneralFontTable[code - kDebugFontFirstChar];
        int ink = 0;
        // Clamped to the sheet, because a rectangle reaching past the edge would index outside the
        // pixels and the mask.
        for (int y = box.y; y < std::min(box.y + box.height, kDebugFontHeight); ++y)
            for (int x = box.x; x < std::min(box.x + box.width, kDebugFontWidth); ++x)
            {
                // Only fully opaque pixels count as ink here, while the stray check below objects
                // to any non-zero alpha.
                ink += font->At(x, y)[3] == 255;
                inside_glyph[y * kDebugFontWidth + x] = true;
            }
        if (code == ' ')
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 0) << "code " << code;
    }

    int stray = 0, non_white = 0;
    for (int y = 0; y < kDebugFontHeight; ++y)
        for (int x = 0; x < kDebugFontWidth; ++x)
        {
            const uint8_t* p = font->At(x, y);
            stray += p[3] != 0 && !inside_glyph[y * kDebugFontWidth + x];
            non_white += p[0] != 255 || p[1] != 255 || p[2] != 255;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(non_white, 0);
}

TEST_F(RomDiskTest, CursorIsA32By32PngArrow)
{
    std::optional<Image> cursor = DecodePng(Entry(kCursorEntry), RomDisk::Size(kCursorEntry));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->width, 32u);
    EXPECT_EQ(cursor->height, 32u);
    // Copies the four channels into a vector so that one comparison covers the pixel and a failure
    // prints its values.
    auto pixel = [&](int x, int y) { return std::vector<uint8_t>(cursor->At(x, y), cursor->At(x, y) + 4); };
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));       // the tip, outlined
    EXPECT_EQ(pixel(1, 5), (std::vector<uint8_t>{255, 255, 255, 255})); // the body
    EXPECT_EQ(pixel(31, 31)[3], 0);                                     // clear around the arrow
}
