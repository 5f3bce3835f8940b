// The image limit every decoder checks, and the in-memory BMP writer.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

// Both sides are checked before the product, so width * height * 4 is at most 2^30 when it is
// computed and cannot overflow.
bool Image_SizeAllowed(const char* decoder, int64_t width, int64_t height)
{
    // Read once, so the test and the refusal line use the same limit.
    const int64_t limit = g_MaxDecompressedSize.load();
    if (width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
        width * height * 4 <= limit)
        return true;
    dbg_csol->Output("%s: image of %lld x %lld refused (sides 1 to %d, at most %lld bytes)\n",
                     decoder ? decoder : "image", static_cast<long long>(width),
                     static_cast<long long>(height), kImageMaxSide, static_cast<long long>(limit));
    return false;
}

uint8_t* CreateBMP(const uint8_t* pixels, int32_t w, int32_t h, int32_t* length, int32_t bytesPerPixel)
{
    // Cleared first, so every null return leaves the length 0.
    if (length) *length = 0;
    // Each pixel copy reads three bytes, hence the minimum of 3.
    if (!pixels || bytesPerPixel < 3 || !Image_SizeAllowed("CreateBMP", w, h)) return nullptr;
    // Rounds up to a multiple of 4: w = 5 gives 15 bytes, stored as 16.
    const uint32_t rowSize = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t imageSize = rowSize * uint32_t(h);
    const uint32_t fileSize = 54 + imageSize;
    // Row padding and the header fields not set below are never written, so they rely on the block
    // starting zeroed.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(fileSize, __FILE__, __LINE__, true));
    if (!block) return nullptr;
    // memcpy because offsets such as 2 and 10 are not 4-byte aligned.
    auto put16 = [block](uint32_t at, uint16_t value) { std::memcpy(block + at, &value, 2); };
    auto put32 = [block](uint32_t at, uint32_t value) { std::memcpy(block + at, &value, 4); };
    block[0] = 'B';
    block[1] = 'M';
    put32(2, fileSize);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h)); // positive: rows bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    // Compression, resolutions and colour counts stay 0.
    const size_t sourceRow = size_t(w) * size_t(bytesPerPixel);
    for (int32_t row = 0; row < h; ++row)
    {
        // With h = 3, output row 0 takes source row 2.
        const uint8_t* source = pixels + size_t(h - 1 - row) * sourceRow;
        uint8_t* out = block + 54 + size_t(row) * rowSize;
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(out + size_t(x) * 3, source + size_t(x) * size_t(bytesPerPixel), 3);
    }
    if (length) *length = int32_t(fileSize);
    return block;
}
