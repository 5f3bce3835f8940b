// The GL-free part of GPU textures: recognising texture blobs, CPU-side pixels, one mip level,
// and the texture debug lines.
#include "Files/Graphics/Texture.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Platform/RomDisk.h"

// Blobs are recognised and measured from their headers, and a "RAW " or PVR blob too short for its
// stated size is reported as unknown. TextureBlob_Read does this, with PVRTC_DataSize giving the
// compressed size, and _GetCPUSideTextureData builds on the result to hand out pixels.
// Texture_HalveLevel works on bare RGBA arrays and needs neither. The debug lines look a texture
// up by its table index, so they find the right group only once the group lists hold table indices
// instead of file page numbers.
int32_t g_TextureDebugMessages = 0;

namespace
{
// The tags are compared with words loaded in the machine's own byte order, so they match on a
// little-endian machine: the bytes 'R' 'A' 'W' ' ' load as 0x20574152.
constexpr uint32_t kPNGTag = 0x474E5089; // 0x89 'P' 'N' 'G'
constexpr uint32_t kRAWTag = 0x20574152; // "RAW "
constexpr uint32_t kPVRTag = 0x21525650; // "PVR!"
constexpr uint32_t kRAWHeader = 16;
constexpr uint32_t kPVRTagOffset = 44;
constexpr uint32_t kPVRHeaderMinimum = 52; // the version-2 header

// Copies the bytes because a blob may start at any address, where a direct 32-bit read could be
// misaligned. There is no bounds check: the caller must already know that at + 4 bytes exist.
uint32_t Word(const uint8_t* bytes, uint32_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes + at, 4);
    return value;
}

// Rounds a block count up to a power of two (at least 2): PVRTC addresses blocks in Morton order.
uint64_t BlockCount(int64_t pixels, int32_t blockSide)
{
    // Partial blocks count as whole ones: 20 pixels with a side of 4 give 5 blocks, which the loop
    // raises to 8.
    uint64_t blocks = uint64_t((pixels + blockSide - 1) / blockSide);
    uint64_t count = 2;
    while (count < blocks)
        count <<= 1;
    return count;
}

void DebugLine(const Texture* texture, const char* what)
{
    if (!texture || texture->tableIndex < 0) return;
    const TextureGroupInfo* group = TextureGroupInfo_FindTex(texture->tableIndex);
    if (group)
        rel_csol->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                         group->name ? group->name : "", texture->tableIndex, texture->width,
                         texture->height);
    else if (g_TextureDebugMessages > 1)
        rel_csol->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                         texture->tableIndex, texture->width, texture->height);
}
} // namespace

uint64_t PVRTC_DataSize(int32_t width, int32_t height, bool twoBit)
{
    if (width <= 0 || height <= 0) return 0;
    // A block takes 8 bytes in both modes, covering 4 × 4 pixels, or 8 × 4 at two bits. At four
    // bits, 20 × 8 pixels need 8 × 2 blocks, so 128 bytes.
    return BlockCount(width, twoBit ? 8 : 4) * BlockCount(height, 4) * 8;
}

TextureBlobInfo TextureBlob_Read(const void* blob, uint32_t size)
{
    TextureBlobInfo info;
    const auto* bytes = static_cast<const uint8_t*>(blob);
    if (!bytes || size < 4) return info;
    // Set before the checks below, so a blob refused later still reports its first word beside the
    // unknown kind.
    info.firstWord = Word(bytes, 0);
    if (info.firstWord == kPNGTag)
    {
        int32_t w = 0, h = 0;
        // The header reader takes a signed length; a larger size is capped so that it can't turn
        // negative.
        const int32_t length = size > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(size);
        if (PNG_HeaderSize(bytes, length, &w, &h) != 0 || !Image_SizeAllowed("PNG texture", w, h))
            return info;
        info.kind = eTextureBlob_PNG;
        info.width = w;
        info.height = h;
        return info;
    }
    if (info.firstWord == kRAWTag)
    {
        if (size < kRAWHeader) return info;
        const int64_t w = int32_t(Word(bytes, 4)), h = int32_t(Word(bytes, 8));
        const bool fourBit = Word(bytes, 12) == 1;
        if (!Image_SizeAllowed("RAW texture", w, h)) return info;
        // Multiplied in 64 bits so that large sides can't wrap. An 8 × 8 image at 4 bytes a pixel
        // needs 256 bytes, so its blob must have at least 272.
        if (uint64_t(w) * uint64_t(h) * (fourBit ? 2 : 4) > size - kRAWHeader) return info;
        info.kind = eTextureBlob_RAW;
        info.width = int32_t(w);
        info.height = int32_t(h);
        info.fourBit = fourBit;
        info.dataOffset = kRAWHeader;
        return info;
    }
    // A PVR blob starts with its header length, not a tag, hence the look at offset 44. The size
    // test comes first and covers the header reads below as well.
    if (size >= kPVRHeaderMinimum && Word(bytes, kPVRTagOffset) == kPVRTag)
    {
        const uint32_t header = Word(bytes, 0);
        // Height comes before width here, the reverse of the "RAW " header.
        const int64_t h = int32_t(Word(bytes, 4)), w = int32_t(Word(bytes, 8));
        const bool twoBit = Word(bytes, 24) == 2;
        // Must come before the data check: with header above size, size - header would wrap to a
        // huge value and a short blob would pass.
        if (header < kPVRHeaderMinimum || header > size) return info;
        if (!Image_SizeAllowed("PVR texture", w, h)) return info;
        if (PVRTC_DataSize(int32_t(w), int32_t(h), twoBit) > size - header) return info;
        info.kind = eTextureBlob_PVR;
        info.width = int32_t(w);
        info.height = int32_t(h);
        info.twoBitPVR = twoBit;
        info.dataOffset = header;
    }
    return info;
}

const uint8_t* _GetCPUSideTextureData(const Texture* texture, bool* decoded, int32_t* width, int32_t* height)
{
    if (decoded) *decoded = false;
    int32_t w = 0, h = 0;
    const uint8_t* pixels = nullptr;
    if (texture && !texture->blob)
    {
        w = texture->width;
        h = texture->height;
        pixels = texture->cpuPixels;
    }
    else if (texture)
    {
        // The size comes from the blob, not from texture->width and height, which hold the GPU
        // image size and can differ from it.
        const TextureBlobInfo blob = TextureBlob_Read(texture->blob, texture->blobSize);
        const int32_t length =
            texture->blobSize > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(texture->blobSize);
        switch (blob.kind)
        {
        case eTextureBlob_PNG:
            pixels = ReadPNGFile(texture->blob, length, &w, &h, false);
            if (pixels && decoded) *decoded = true;
            break;
        case eTextureBlob_RAW:
            w = blob.width;
            h = blob.height;
            // Points into the blob itself, so the caller must not free it. Two-byte pixels leave
            // the pointer null, and the size set above is cleared again below.
            if (!blob.fourBit) pixels = texture->blob + blob.dataOffset;
            break;
        case eTextureBlob_PVR:
            break;
        default:
            dbg_csol->Output("FAILED\n");
            break;
        }
    }
    if (!pixels) w = h = 0;
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

void Texture_HalveLevel(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination)
{
    // An odd side loses its last column or row: a width of 5 gives 2, read from columns 0 to 3.
    const int32_t w = width > 1 ? width / 2 : 1;
    const int32_t h = height > 1 ? height / 2 : 1;
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            uint8_t* out = destination + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (width > 1 && height > 1)
            {
                const uint8_t* a = source + (size_t(2 * y) * size_t(width) + size_t(2 * x)) * 4;
                const uint8_t* b = a + size_t(width) * 4;
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
            }
            else
            {
                // One side is 1: average two neighbours along the other side.
                const size_t step = width > 1 ? 4 : size_t(width) * 4;
                const size_t index = width > 1 ? size_t(2 * x) : size_t(2 * y) * size_t(width);
                const uint8_t* a = source + index * 4;
                // For a 1 × 1 source both pointers name the same pixel, so the level is a plain
                // copy.
                const uint8_t* b = (width > 1 || height > 1) ? a + step : a;
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t((a[c] + b[c]) >> 1);
            }
        }
    }
}

void TextureDebugReady(const Texture* texture)
{
    DebugLine(texture, "unpacked");
}

void TextureDebugFlushed(const Texture* texture)
{
    DebugLine(texture, "flushed");
}

Texture* RomDisk::LoadTexture(int n)
{
    ImageInfo info;
    const int size = Size(n);
    // A size of zero or less is passed as 0 instead of wrapping to a huge unsigned value. The
    // loaded bytes are not owned by the texture, so they must outlive it.
    return Graphics::CreateTextureFromFile(Load(n), size > 0 ? uint32_t(size) : 0, info,
                                           eTextureFormat_A8R8G8B8, false);
}
