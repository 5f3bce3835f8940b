// The platform bitmap and its loader: BMP files from streams (rows put top-down, 8-bit images
// through their colour table, damaged headers refused), locking, copies and frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Files/Support/Bitmap.h"
#include "Files/Support/Stream.h"

namespace
{
// A BMP file: the 54-byte header (pixel offset 54 + table), an optional colour table, the rows.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& table,
                         const std::vector<uint8_t>& rows)
{
    // Fields that are not set below stay zero.
    std::vector<uint8_t> file(54, 0);
    // The values are copied bytewise because offsets such as 2 and 10 are not aligned for 32-bit
    // writes. They go in the host's byte order, which matches the format's little-endian fields on
    // a little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(file.data() + at, &v, 2); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(54 + table.size() + rows.size()));
    // The pixels start after the table: with 201 entries of 4 bytes the offset is 54 + 804 = 858.
    put32(10, uint32_t(54 + table.size()));
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, bits);
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// Returns a bitmap even when the file was refused; the caller tells by its size, which is then
// zero.
std::unique_ptr<TBitmap> Load(const std::vector<uint8_t>& file)
{
    CStream stream;
    stream.Write(file.data(), int(file.size()));
    // Loading has to begin at the header, so the position goes back to the start after the write.
    stream.SetPosition(0);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(&stream);
    return bitmap;
}

std::vector<uint8_t> Row(TBitmap& bitmap, int32_t row, size_t bytes)
{
    void* at = nullptr;
    // The second argument receives the address of the requested row. The bytes are copied from
    // there without a check, so the count must not reach past the bitmap's pixels.
    bitmap.LockBits(row, &at, nullptr);
    return std::vector<uint8_t>(static_cast<uint8_t*>(at), static_cast<uint8_t*>(at) + bytes);
}
} // namespace

TEST(Bitmap, ThirtyTwoBitRowsArePutTopDown)
{
    const std::vector<uint8_t> rows = {1, 2,  3,  4,  5,  6,  7,  8, /* stored first: the bottom row */
                                       9, 10, 11, 12, 13, 14, 15, 16};
    auto bitmap = Load(Bmp(2, 2, 32, {}, rows));
    ASSERT_EQ(bitmap->GetWidth(), 2);
    EXPECT_EQ(bitmap->GetPixelFormat(), ePF_32bit);
    // Row 0 must be the row stored last in the file, bytes 9 to 16.
    EXPECT_EQ(Row(*bitmap, 0, 8), std::vector<uint8_t>(rows.begin() + 8, rows.end()));
    EXPECT_EQ(Row(*bitmap, 1, 8), std::vector<uint8_t>(rows.begin(), rows.begin() + 8));
}

// An 8-bit image becomes 32-bit through its colour table (blue, green, red, then 255); an index
// past the table gives 0.
TEST(Bitmap, EightBitThroughTheColourTable)
{
    // With 201 entries, index 200 is the last one in the table and 250 lies past its end.
    std::vector<uint8_t> table(201 * 4, 0);
    table[200 * 4 + 0] = 10;
    table[200 * 4 + 1] = 20;
    table[200 * 4 + 2] = 30;
    auto bitmap = Load(Bmp(2, 1, 8, table, {200, 250}));
    ASSERT_EQ(bitmap->GetPixelFormat(), ePF_32bit);
    // Index 200 gives 10, 20, 30 and the added 255. Index 250 gives four zeros, so its fourth byte
    // is not raised to 255.
    EXPECT_EQ(Row(*bitmap, 0, 8), (std::vector<uint8_t>{10, 20, 30, 255, 0, 0, 0, 0}));
}

TEST(Bitmap, StreamsThatAreNotWholeBitmapsLeaveItEmpty)
{
    const std::vector<uint8_t> good = Bmp(2, 2, 32, {}, std::vector<uint8_t>(16, 7));
    std::vector<uint8_t> shortRows = good;
    // A single missing byte in the last row is enough for the whole file to be refused.
    shortRows.resize(good.size() - 1);
    std::vector<uint8_t> notBm = good;
    notBm[0] = 'X';
    std::vector<uint8_t> negative = good;
    const int32_t minusTwo = -2;
    // Offset 22 holds the height, which becomes -2 here.
    std::memcpy(negative.data() + 22, &minusTwo, 4);
    std::vector<uint8_t> farOffset = good;
    const uint32_t offset = 1u << 30;
    // Offset 10 holds the start of the pixels, now far beyond the 70 bytes (54 + 16) of the file.
    std::memcpy(farOffset.data() + 10, &offset, 4);
    for (const std::vector<uint8_t>* file : {&shortRows, &notBm, &negative, &farOffset})
    {
        auto bitmap = Load(*file);
        // Starts at -1 so that the 0 expected below must have been written by LockBits.
        int32_t stride = -1;
        // No block: locking makes a fresh zeroed one of the (empty) size.
        EXPECT_EQ(bitmap->GetWidth() * bitmap->GetHeight(), 0);
        bitmap->LockBits(0, nullptr, &stride);
        EXPECT_EQ(stride, 0);
    }
    CStream empty;
    TBitmap bitmap;
    bitmap.LoadFromStream(&empty);
    EXPECT_EQ(bitmap.GetWidth(), 0);
}

TEST(Bitmap, LockBitsAllocatesTheHeaderAndRows)
{
    TBitmap bitmap;
    EXPECT_EQ(bitmap.GetChangeCount(), -1);
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    void* row = nullptr;
    int32_t stride = 0;
    auto* pixels = static_cast<uint8_t*>(bitmap.LockBits(1, &row, &stride));
    // Three pixels of 4 bytes make 12, so a bitmap with only its size set is 32-bit.
    EXPECT_EQ(stride, 12);
    // LockBits returns the start of the pixels whichever row is asked for; the row's own address
    // comes through the second argument, here 12 bytes further on.
    EXPECT_EQ(static_cast<uint8_t*>(row), pixels + 12);
    EXPECT_EQ(bitmap.GetChangeCount(), 1);

    // A copy is the same bitmap, pixels where the source has them.
    pixels[13] = 42;
    TBitmap copy;
    copy.FromBitmap(&bitmap);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(Row(copy, 1, 12)[1], 42);

    EXPECT_EQ(GetTPixelFormat(24), ePF_24bit);
    EXPECT_EQ(GetTPixelFormat(32), ePF_32bit);
    // 12 bits has no format of its own here and falls back to 32.
    EXPECT_EQ(GetTPixelFormat(12), ePF_32bit);
    EXPECT_EQ(TPixelFormat_Stride(ePF_4bit, 5), 2);
}

TEST(Bitmap, LoaderMakesFramesOfItsPixels)
{
    const uint32_t pixels[2] = {0x01020304u, 0x05060708u};
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(pixels, 2, 1));
    EXPECT_FALSE(loader->Animated());
    ASSERT_EQ(loader->GetFrameCount(), 1);
    // The caller owns the frame it is given, hence the unique_ptr.
    std::unique_ptr<IBitmap> frame(loader->Create(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2);
    EXPECT_EQ(frame->GetPixelFormat(), ePF_32bit);
    const auto* bytes = static_cast<const uint8_t*>(frame->LockBits(0, nullptr, nullptr));
    EXPECT_EQ(std::memcmp(bytes, pixels, 8), 0);
    // The only frame is 0; an index past it gives null instead of a bitmap.
    EXPECT_EQ(loader->Create(1), nullptr);
    // A loader made from a file name is still a valid object to ask, but it holds no frames.
    EXPECT_EQ(std::unique_ptr<IBitmapLoader>(IBitmapLoader::Create("file.png"))->GetFrameCount(), 0);
}
