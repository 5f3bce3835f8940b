/*
 * Feeds one byte string to one of six image readers and builds valid starting inputs for them. The
 * first byte modulo the reader count selects the case, and the bytes after it go to that reader as
 * a file. Seeds carry the same leading byte, so each lands on the reader it was made for. Console
 * pointers and the decompression limit are globals, swapped for the length of a run and put back
 * at its end.
 */
#include "support/ImageFuzz.h"

#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/Texture.h"
#include "Files/Support/Bitmap.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"

namespace
{
void Blob(const uint8_t* data, size_t size)
{
    ImageInfo info;
    Texture* texture =
        Graphics::CreateTextureFromFile(data, uint32_t(size), info, eTextureFormat_A8R8G8B8, true);
    bool decoded = false;
    int32_t w = 0, h = 0;
    const uint8_t* pixels = _GetCPUSideTextureData(texture, &decoded, &w, &h);
    // Touch every pixel: the answer promises w × h of them.
    uint32_t sum = 0;
    // The 64-bit index and product keep w × h × 4 from overflowing int32; a null `pixels` skips
    // the loop.
    for (int64_t i = 0; pixels && i < int64_t(w) * h * 4; ++i)
        sum += pixels[i];
    // Must follow the sum, because `pixels` may point into what this call releases.
    if (decoded) FreePNGFile();
    const TextureBlobInfo blob = TextureBlob_Read(data, uint32_t(size));
    if (blob.kind == eTextureBlob_PVR)
    {
        std::vector<uint8_t> rgba(size_t(blob.width) * size_t(blob.height) * 4);
        PVRTDecompressPVRTC(data + blob.dataOffset, blob.twoBitPVR, blob.width, blob.height, rgba.data());
    }
    Graphics::FreeTexture(texture);
    (void)sum;
}

void Stream(const uint8_t* data, size_t size, bool bmp)
{
    CStream stream;
    stream.Write(data, int(size));
    // Writing leaves the position after the last byte, so loading has to start from a rewind.
    stream.SetPosition(0);
    if (bmp)
    {
        TBitmap bitmap;
        bitmap.LoadFromStream(&stream);
        const CBitmap32 converted(&bitmap, true, true);
        (void)converted.BoundingBox();
        return;
    }
    CBitmap32 bitmap(&stream);
    bitmap.RemoveBackground();
    bitmap.SmoothEdges();
}

std::vector<uint8_t> Picked(int reader, std::vector<uint8_t> file)
{
    // Readers 0 to 5 survive the modulo unchanged: 5 % 6 is 5.
    file.insert(file.begin(), uint8_t(reader));
    return file;
}
} // namespace

void ImageFuzz_One(const uint8_t* data, size_t size)
{
    // At least the selector byte is needed, and the 16 MiB cap lets the size casts below fit in
    // int32. A size of 1 gives the reader an empty file.
    if (size < 1 || size > (1u << 24)) return;
    DummyConsole quiet;
    tagIConsole* saved[2] = {dbg_csol, rel_csol};
    dbg_csol = rel_csol = &quiet;
    const int64_t limit = g_MaxDecompressedSize.exchange(16 << 20);
    const uint8_t* file = data + 1;
    const int32_t length = int32_t(size - 1);
    int32_t w = 0, h = 0;
    switch (data[0] % kImageFuzzReaders)
    {
    case 0:
        ReadPNGFile(file, length, &w, &h, true);
        FreePNGFile();
        break;
    case 1:
        MemoryManager::Free(ReadJPEGFile(file, length, &w, &h, false));
        break;
    case 2:
        MemoryManager::Free(ReadGIFFile(file, length, &w, &h, false));
        break;
    case 3:
        Blob(file, size_t(length));
        break;
    case 4:
        Stream(file, size_t(length), false);
        break;
    default:
        Stream(file, size_t(length), true);
        break;
    }
    // Each case breaks to here, so the restore runs before `quiet`, a local, goes out of scope.
    g_MaxDecompressedSize = limit;
    dbg_csol = saved[0];
    rel_csol = saved[1];
}

std::vector<std::vector<uint8_t>> ImageFuzz_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint32_t> pixels(6 * 5);
    // Every third pixel keeps the low alpha of the product (pixel 3 is 0x03090F15, alpha 3); the
    // others are forced opaque.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i * 0x01030507u) | (i % 3 ? 0xFF000000u : 0u);
    seeds.push_back(Picked(0, fixture::PngRGBA(6, 5, pixels)));
    // The single transparency entry gives index 0 alpha 9; index 1 has none and stays opaque.
    fixture::PngOptions palette{PNG_COLOR_TYPE_PALETTE, 8, true, {{1, 2, 3}, {200, 100, 50}}, {9}};
    seeds.push_back(Picked(0, fixture::Png(3, 3, {0, 1, 0, 1, 0, 1, 0, 1, 0}, palette)));
    std::vector<uint8_t> samples(16 * 8 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 13);
    seeds.push_back(Picked(1, fixture::Jpeg(16, 8, 3, samples, 80)));
    seeds.push_back(Picked(1, fixture::Jpeg(8, 8, 1, std::vector<uint8_t>(64, 77), 50)));
    std::vector<uint8_t> raster(9 * 7);
    for (size_t i = 0; i < raster.size(); ++i)
        raster[i] = uint8_t(i % 8);
    // The 9 × 7 image sits on a larger 12 × 8 screen, interlaced, with index 3 transparent.
    seeds.push_back(Picked(2, fixture::Gif(9, 7, raster, 8, {12, 8, 3, true})));
    // Texture blobs: "RAW " of both pixel formats and a PVR of each bit count.
    std::vector<uint8_t> raw(16 + 4 * 3 * 4, 0x40);
    const uint32_t rawHeader[4] = {0x20574152u, 4, 3, 0};
    std::memcpy(raw.data(), rawHeader, 16);
    seeds.push_back(Picked(3, raw));
    const uint32_t raw4Header[4] = {0x20574152u, 4, 3, 1};
    // Picked took a copy, so the buffer can be reused with just its header replaced.
    std::memcpy(raw.data(), raw4Header, 16);
    seeds.push_back(Picked(3, raw));
    for (uint32_t bits : {2u, 4u})
    {
        // The 52-byte header is filled in an array of its own, then the data appended.
        uint8_t header[52];
        std::memset(header, 0x5A, sizeof header);
        // Height comes before width here: 8 rows of 16 pixels, matching the PVRTC_DataSize call.
        const uint32_t fields[3] = {52, 8, 16};
        std::memcpy(header, fields, 12);
        std::memcpy(header + 24, &bits, 4);
        std::memcpy(header + 44, "PVR!", 4);
        std::vector<uint8_t> pvr(header, header + sizeof header);
        pvr.resize(pvr.size() + size_t(PVRTC_DataSize(16, 8, bits == 2)), 0x5A);
        seeds.push_back(Picked(3, pvr));
    }
    // Bitmap streams: the 540 form our writer makes, and a BMP file.
    CStream stream;
    CBitmap32(3, 2, 0x102030).SaveToStream(&stream);
    // The position after saving serves as the byte count, so the stream is not rewound first.
    seeds.push_back(
        Picked(4, std::vector<uint8_t>(stream.GetMemory(), stream.GetMemory() + stream.GetPosition())));
    int32_t length = 0;
    std::vector<uint8_t> bgr(4 * 3 * 3, 0x33);
    uint8_t* bmp = CreateBMP(bgr.data(), 4, 3, &length, 3);
    seeds.push_back(Picked(5, std::vector<uint8_t>(bmp, bmp + length)));
    MemoryManager::Free(bmp);
    return seeds;
}
