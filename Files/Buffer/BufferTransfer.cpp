// Region operations of buffers: copies, fills, files, zlib, Base64 and digests.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferValue.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Base64.h"
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"
#include "Files/Support/Stream.h"
#include "Platform/CRC.h"
#include "Platform/MemoryManager.h"

namespace
{
// The remainder in C++ takes the sign of the dividend, so a negative one is lifted by the modulus:
// -3 over 10 gives -3, then 7. The modulus must be above 0.
int64_t Mod(int64_t value, int64_t modulus)
{
    const int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// The shared part of the two region copies once the destination offset and size are settled.
// Copies in one block unless a wrap-around is crossed; `used` (may be null) is told every end.
template <typename Used>
int64_t CopyRegion(uint8_t* dest, int64_t destLength, int64_t destOffset, bool destWraps,
                   const uint8_t* source, int64_t sourceLength, int64_t sourceOffset, bool sourceWraps,
                   int64_t size, bool crossing, Used used)
{
    // Without a crossing both regions are contiguous, and memmove allows them to overlap. The
    // offsets and the size must already be settled, since nothing is checked here.
    if (!crossing)
    {
        if (size > 0) std::memmove(dest + destOffset, source + sourceOffset, size_t(size));
        used(destOffset + size);
        return destOffset + size;
    }
    while (size > 0)
    {
        // Each block stops at whichever wrapping end comes first. With a wrapping destination of
        // 10 bytes, offset 8 and size 5, the first pass writes 2 bytes at 8 and resets the offset
        // to 0, the second writes 3 bytes at 0, and the result is 3.
        int64_t chunk = size;
        if (destWraps) chunk = std::min(chunk, destLength - destOffset);
        if (sourceWraps) chunk = std::min(chunk, sourceLength - sourceOffset);
        std::memmove(dest + destOffset, source + sourceOffset, size_t(chunk));
        used(destOffset + chunk);
        size -= chunk;
        destOffset += chunk;
        sourceOffset += chunk;
        if (destWraps && destOffset == destLength) destOffset = 0;
        if (sourceWraps && sourceOffset == sourceLength) sourceOffset = 0;
    }
    return destOffset;
}

// Settles the source side: a wrapping source starts inside it and may cross its end; any other
// is clamped and cut. Returns the crossing flag.
bool SettleSource(int64_t sourceLength, int64_t& sourceOffset, int64_t& size, bool sourceWraps)
{
    if (sourceWraps)
    {
        // The size is not cut here, so a wrapping source shorter than the request is repeated: 10
        // bytes from a source of 4 read it two and a half times.
        sourceOffset = Mod(sourceOffset, sourceLength);
        return sourceOffset + size > sourceLength;
    }
    // Needs a source length of at least 1, which both callers check first; with 0 the upper clamp
    // limit would fall below the lower one. For a source of 10 bytes, offset 8 and size 5 become 8
    // and 2.
    sourceOffset = std::clamp<int64_t>(sourceOffset, 0, sourceLength - 1);
    size = std::min(size, sourceLength - sourceOffset);
    return false;
}

// Settles a destination that does not grow; false when nothing can be copied.
bool SettleDest(int64_t destLength, int64_t& destOffset, int64_t& size, bool destWraps, bool& crossing)
{
    if (destLength <= 0) return false;
    if (destWraps)
    {
        destOffset = Mod(destOffset, destLength);
        // The flag may already be set by the source side and must survive: either side crossing
        // its end is enough to require the copy in blocks.
        crossing = crossing || destOffset + size > destLength;
        return true;
    }
    // A negative offset moves to 0 without shortening the size, while an offset at or past the end
    // makes the whole copy fail. With 10 bytes, offset 7 and size 5 keep only 3.
    destOffset = std::max<int64_t>(destOffset, 0);
    if (destOffset >= destLength) return false;
    size = std::min(size, destLength - destOffset);
    return true;
}

// Each step writes two digits and a NUL that the next step overwrites, so the output needs 2 *
// count + 1 characters. The bytes 0x0A and 0xFF give "0aff".
void Hex(const uint8_t* bytes, int count, char* out)
{
    for (int i = 0; i < count; ++i)
        std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
}
} // namespace

int IBuffer::CopyMemoryToBuffer(IBuffer* dest, const unsigned char* source, int sourceLength,
                                int sourceOffset, int size, int destOffset, bool mayGrow, bool destWraps,
                                bool sourceWraps)
{
    if (!dest || !source || sourceLength <= 0) return -1;
    // A negative size asks for the full source length; SettleSource then cuts it at the source end
    // unless the source wraps.
    int64_t count = size < 0 ? sourceLength : size;
    int64_t from = sourceOffset;
    bool crossing = SettleSource(sourceLength, from, count, sourceWraps);

    int64_t to = destOffset;
    if (mayGrow && dest->m_Kind == eBuffer_Format_Grow)
    {
        to = std::max<int64_t>(to, 0);
        // Growth here is to the exact end of the copy, not by doubling: size 16 with offset 12 and
        // 10 bytes becomes 22. SetStorage can refuse, and then nothing has been written.
        if (to + count > dest->m_Size && !dest->SetStorage(to + count)) return -1;
        // After growth the region fits in one piece on the destination side. The crossing flag can
        // still be set by a wrapping source, whose blocks then land one after another.
        destWraps = false;
    }
    else if (!SettleDest(dest->m_Size, to, count, destWraps, crossing))
    {
        return -1;
    }
    // The data pointer and the size are read only now because SetStorage may have replaced both.
    // The callback reports each block's end, so the used size also covers bytes written before a
    // wrap.
    return int(CopyRegion(dest->m_pData, dest->m_Size, to, destWraps, source, sourceLength, from, sourceWraps,
                          count, crossing, [dest](int64_t end) { dest->ExtendUsed(end); }));
}

int IBuffer::CopyMemoryToMemory(unsigned char* dest, int destLength, const unsigned char* source,
                                int sourceLength, int sourceOffset, int size, int destOffset, bool destWraps,
                                bool sourceWraps)
{
    if (!dest || !source || sourceLength <= 0) return -1;
    int64_t count = size < 0 ? sourceLength : size;
    int64_t from = sourceOffset;
    bool crossing = SettleSource(sourceLength, from, count, sourceWraps);
    int64_t to = destOffset;
    // The destination is plain memory with a fixed length, so there is no growth branch and no
    // used size to keep; the callback passed below does nothing.
    if (!SettleDest(destLength, to, count, destWraps, crossing)) return -1;
    return int(CopyRegion(dest, destLength, to, destWraps, source, sourceLength, from, sourceWraps, count,
                          crossing, [](int64_t) {}));
}

void IBuffer::Copy(int sourceOffset, int size, IBuffer* dest, int destOffset)
{
    if (!dest) return;
    const bool mayGrow = dest->m_Kind == eBuffer_Format_Grow || dest->m_Size == 0;
    const bool destWraps = dest->m_Kind == eBuffer_Format_Wrap;
    const bool sourceWraps = m_Kind == eBuffer_Format_Wrap;
    if (dest != this)
    {
        CopyMemoryToBuffer(dest, m_pData, m_Size, sourceOffset, size, destOffset, mayGrow, destWraps,
                           sourceWraps);
        return;
    }
    // Within one buffer the source bytes may move when the buffer grows: copy them out first.
    if (m_Size <= 0) return;
    // The copy also protects a wrapped copy within one buffer, where an earlier block could
    // overwrite bytes that a later block has yet to read.
    std::vector<uint8_t> copy(m_pData, m_pData + m_Size);
    CopyMemoryToBuffer(this, copy.data(), m_Size, sourceOffset, size, destOffset, mayGrow, destWraps,
                       sourceWraps);
}

void IBuffer::UsedRegion(int offset, int size, int64_t& regionOffset, int64_t& regionSize) const
{
    const int64_t used = m_UsedSize;
    regionOffset = 0;
    regionSize = 0;
    if (used <= 0) return;
    regionOffset = std::max(offset, 0);
    // An offset past the used bytes falls back to the last one instead of giving an empty region.
    // With 10 bytes used, offset 15 and size -1 select the single byte 9, and offset 4 with size
    // -1 selects the 6 bytes from 4 on.
    if (regionOffset >= used) regionOffset = used - 1;
    regionSize = size < 0 ? used : size;
    if (regionOffset + regionSize > used) regionSize = used - regionOffset;
}

void IBuffer::FullRegion(int offset, int size, int64_t& regionOffset, int64_t& regionSize) const
{
    const int64_t total = m_Size;
    regionOffset = 0;
    regionSize = 0;
    if (total <= 0) return;
    regionSize = size < 0 ? total : size;
    if (m_Kind == eBuffer_Format_Wrap)
    {
        // The size stays uncut for a wrap buffer. With 8 bytes, offset 6 and size -1 the region is
        // bytes 6 and 7 followed by 0 to 5, so the whole buffer is covered once from a shifted
        // start.
        regionOffset = Mod(offset, total);
        return;
    }
    regionOffset = std::clamp<int64_t>(offset, 0, total - 1);
    regionSize = std::min(regionSize, total - regionOffset);
}

template <typename Feed> void IBuffer::ForEachRun(int64_t offset, int64_t size, Feed feed) const
{
    while (size > 0)
    {
        // Relies on FullRegion having put the offset below the size, which makes each run at least
        // one byte long and the loop finite. Later runs start at 0, which happens only for wrap
        // buffers, since other regions end inside the buffer.
        const int64_t chunk = std::min(size, int64_t(m_Size) - offset);
        feed(m_pData + offset, uint32_t(chunk));
        size -= chunk;
        offset = 0;
    }
}

void IBuffer::Fill(int offset, int size, eBuffer_Type type, const RValue* value, int stride, bool zeroGaps)
{
    if (m_Size == 0 || type < eBuffer_U8 || type > eBuffer_Text || !value) return;
    BufferValueBytesOut element;
    // The value is turned into bytes once, before the walk, so a value that cannot be converted
    // leaves the buffer unchanged.
    if (!BufferValueBytes(type, value, true, element)) return;

    int64_t start = offset;
    int64_t count = size < 0 ? m_Size : size;
    if (Wraps())
    {
        start = Mod(start, m_Size);
    }
    else
    {
        if (start < 0 || start >= m_Size) return;
        // Only a buffer that does not wrap has its count cut at the end. A wrap buffer keeps the
        // full count, and its places may run past the size.
        count = std::min<int64_t>(count, m_Size - start);
    }
    // A stride shorter than the element cuts the element: an f32 with stride 2 writes only its
    // first two bytes at each place.
    const int64_t width = stride > 0 ? std::min<int64_t>(element.length, stride) : element.length;
    // An element of width 0 (the empty text) never advances the walk.
    if (count <= 0 || width <= 0) return;

    // Places are taken modulo the size, so elements and gaps of a wrap buffer run around its end.
    static const uint8_t kZeros[64] = {};
    auto put = [this](int64_t place, const uint8_t* bytes, int64_t length)
    {
        PutWrapped(place, bytes, length);
        ExtendUsed(place + length);
    };
    auto gap = [&](int64_t from, int64_t to)
    {
        // Gaps are covered in pieces of at most 64 bytes, the length of the zero block. When gaps
        // are not zeroed their old bytes stay, but they are still reported to ExtendUsed just as
        // written bytes are.
        for (int64_t at = from; at < to;)
        {
            const int64_t chunk = std::min<int64_t>(to - at, sizeof(kZeros));
            if (zeroGaps)
                put(at, kZeros, chunk);
            else
                ExtendUsed(at + chunk);
            at += chunk;
        }
    };

    const int64_t end = start + count;
    int64_t place = start;
    int64_t covered = 0;
    if (stride > 0)
    {
        // An element is written only if it fits whole. For a u16 with stride 4 and count 10,
        // elements go to 0, 4 and 8 from the start, with gaps at 2-3 and 6-7; the last step is cut
        // at the end, so no gap follows the element at 8.
        while (covered < count && covered + width <= count)
        {
            put(place, element.bytes, width);
            const int64_t next = std::min(place + stride, end);
            gap(place + width, next);
            covered += next - place;
            place = next;
        }
        return;
    }
    const int64_t alignment = m_Alignment;
    bool first = true;
    while (covered < count && count - covered >= width)
    {
        // The first element needs an aligned start; later places are aligned by the walk.
        if (!first || start % alignment == 0)
        {
            put(place, element.bytes, width);
            place += width;
            covered += width;
        }
        first = false;
        // Rounds the place up to the next multiple of the alignment, held at the end of the
        // region: with alignment 4, place 5 goes to 8 and place 8 stays. With alignment 1 elements
        // follow each other without gaps.
        const int64_t next = std::min((place + alignment - 1) / alignment * alignment, end);
        gap(place, next);
        covered += next - place;
        place = next;
    }
}

bool IBuffer::Save(const char* name, int offset, int size)
{
    int64_t from = 0, count = 0;
    UsedRegion(offset, size, from, count);
    // An empty region still reaches WriteFile, as a null pointer with length 0, so its result
    // decides what the caller gets.
    return LoadSave::WriteFile(name, count > 0 ? m_pData + from : nullptr, int(count));
}

int IBuffer::Load(const char* name, int sourceOffset, int size, int destOffset)
{
    // Names that begin with either web prefix are turned down before any file access; the
    // comparison is case-sensitive.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return 0;
    int length = 0;
    char* block = LoadSave::ReadSaveOrBundleFile(name, &length);
    if (!block) return 0;
    CopyMemoryToBuffer(this, reinterpret_cast<const unsigned char*>(block), length, sourceOffset, size,
                       destOffset, m_Kind == eBuffer_Format_Grow || m_Size == 0,
                       m_Kind == eBuffer_Format_Wrap, false);
    MemoryManager::Free(block);
    // The 1 says that the file was read; the copy may have been cut to the room in the buffer.
    return 1;
}

uint8_t* IBuffer::Compress(int offset, int size, unsigned int& outLength)
{
    int64_t from = 0, count = 0;
    UsedRegion(offset, size, from, count);
    if (count <= 0) return nullptr;
    // zlib's own bound: the classic length + 1% + 12 is too small for inputs of a few bytes.
    uLongf capacity = std::max<uLongf>(uLongf(count + count / 100 + 12), compressBound(uLong(count)));
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__));
    if (!block) return nullptr;
    // On entry the capacity is the room in the block, and compress replaces it with the length
    // produced. The output length is set only on success, so callers must test the pointer first.
    if (compress(block, &capacity, m_pData + from, uLong(count)) != Z_OK)
    {
        MemoryManager::Free(block);
        return nullptr;
    }
    outLength = unsigned(capacity);
    return block;
}

uint8_t* IBuffer::Decompress(unsigned int& outLength)
{
    if (!m_pData || m_UsedSize <= 0) return nullptr;
    z_stream zs{};
    zs.zalloc = MyZAlloc;
    zs.zfree = MyZFree;
    const int init = inflateInit(&zs);
    if (init != Z_OK)
    {
        dbg_csol->Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    // Output past the limit fails like a full output buffer; one byte of room past it tells a
    // stream that ends exactly at the limit from one that goes on.
    const int64_t limit =
        std::clamp<int64_t>(g_MaxDecompressedSize.load(std::memory_order_relaxed), 0, INT32_MAX);
    const int64_t room = limit + 1;
    // The first guess is twice the input but at least 8192: 1000 used bytes start with 8192 and
    // 10000 with 20000. The room caps it, which also keeps the value within zlib's 32-bit
    // counters.
    int64_t capacity = std::min<int64_t>(std::max<int64_t>(2 * int64_t(m_UsedSize), 8192), room);
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(capacity), __FILE__, __LINE__));
    // A refused allocation skips the loop and leaves through the common failure exit, which still
    // ends the inflate state set up above.
    int status = out ? Z_OK : Z_MEM_ERROR;
    zs.next_in = m_pData;
    zs.avail_in = uInt(m_UsedSize);
    zs.next_out = out;
    zs.avail_out = uInt(capacity);
    while (status == Z_OK)
    {
        status = inflate(&zs, Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
        // Z_BUF_ERROR is let through because zlib also reports it when it can make no progress for
        // lack of output room; the test on the remaining room tells that case from exhausted
        // input.
        if (status != Z_OK && status != Z_BUF_ERROR) break;
        if (zs.avail_out > 0)
        {
            // Room left but no end: the input ran out before the stream did.
            status = Z_BUF_ERROR;
            break;
        }
        // Reached only with a full output block. Once the capacity equals the room, the total is
        // past the limit and the loop ends here, so the growth below always adds at least one
        // byte.
        if (int64_t(zs.total_out) > limit)
        {
            status = Z_BUF_ERROR;
            break;
        }
        // Doubling keeps the copies linear in the output (the heap moves on every growth).
        const int64_t grown = std::min(capacity * 2, room);
        auto* moved = static_cast<uint8_t*>(MemoryManager::ReAlloc(out, uint64_t(grown), __FILE__, __LINE__));
        // The old block stays in the variable when it cannot be grown, so the failure exit can
        // release it.
        if (!moved)
        {
            status = Z_MEM_ERROR;
            break;
        }
        out = moved;
        // The old capacity is completely filled at this point, so output goes on right behind it.
        // The pointer must be set again because the block may have moved.
        zs.next_out = out + capacity;
        zs.avail_out = uInt(grown - capacity);
        capacity = grown;
        status = Z_OK;
    }
    // A stream can end on the very byte past the limit: with a limit of 100 the room is 101, and a
    // stream of 101 bytes ends normally in zlib's eyes but is refused here.
    if (status == Z_STREAM_END && int64_t(zs.total_out) > limit) status = Z_BUF_ERROR;
    if (status != Z_STREAM_END)
    {
        dbg_csol->Output("inflate failed with error:%d %s\n", status, zs.msg ? zs.msg : "");
        inflateEnd(&zs);
        MemoryManager::Free(out);
        return nullptr;
    }
    outLength = unsigned(zs.total_out);
    inflateEnd(&zs);
    return out;
}

void IBuffer::Base64encode(RValue* out, int offset, int size)
{
    if (!out) return;
    int64_t from = 0, count = 0;
    UsedRegion(offset, size, from, count);
    // Each group of up to three bytes becomes four characters, plus one for the NUL: 5 bytes need
    // 9 characters. An empty region needs 1 and gives an empty text.
    const uint64_t length = uint64_t(count + 2) / 3 * 4 + 1;
    auto* text = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__));
    if (!text) return;
    base64_encode(count > 0 ? m_pData + from : nullptr, uint32_t(count), text);
    QXCreateString(out, text);
    MemoryManager::Free(text);
}

int IBuffer::Base64decode(const char* text, int destOffset, int size)
{
    if (!text) return 0;
    const int32_t length = base64_decoded_length(text);
    if (length <= 0) return 0;
    auto* bytes =
        static_cast<unsigned char*>(MemoryManager::Alloc(uint64_t(length), __FILE__, __LINE__, true));
    if (!bytes) return 0;
    base64_decode(text, uint64_t(length), bytes, false);
    // The size and the destination offset apply to the decoded bytes, not to the text. They follow
    // the same growing, wrapping and cutting rules as a loaded file.
    CopyMemoryToBuffer(this, bytes, length, 0, size, destOffset, m_Kind == eBuffer_Format_Grow || m_Size == 0,
                       m_Kind == eBuffer_Format_Wrap, false);
    MemoryManager::Free(bytes);
    return 1;
}

void IBuffer::MD5(RValue* out, int offset, int size)
{
    // An empty buffer leaves the result untouched here, whereas SHA1 and CRC32 go on and store the
    // value for zero bytes.
    if (!out || m_Size == 0) return;
    int64_t from = 0, count = 0;
    FullRegion(offset, size, from, count);
    MD5_CTX context;
    MD5Init(&context);
    ForEachRun(from, count,
               [&](const uint8_t* bytes, uint32_t length) { MD5Update(&context, bytes, length); });
    MD5Final(&context);
    char text[33];
    Hex(context.digest, 16, text);
    QXCreateString(out, text);
}

void IBuffer::SHA1(RValue* out, int offset, int size)
{
    if (!out) return;
    int64_t from = 0, count = 0;
    FullRegion(offset, size, from, count);
    SHA1Context context;
    SHA1Reset(&context);
    ForEachRun(from, count,
               [&](const uint8_t* bytes, uint32_t length) { SHA1Input(&context, bytes, length); });
    SHA1Result(&context);
    // Five 32-bit words of eight digits each and a NUL make 41 characters. Padding to eight digits
    // keeps the leading zeros of each word.
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", context.Message_Digest[i]);
    QXCreateString(out, text);
}

void IBuffer::CRC32(RValue* out, int offset, int size)
{
    if (!out) return;
    int64_t from = 0, count = 0;
    FullRegion(offset, size, from, count);
    // The value returned for one run is the start value of the next, so a region that wraps gives
    // the same result as its bytes in one block.
    uint32_t crc = 0xFFFFFFFFu;
    ForEachRun(from, count,
               [&](const uint8_t* bytes, uint32_t length) { crc = CalcCRC(bytes, int(length), crc); });
    ReplaceReal(out, double(crc));
}

void IBuffer::GetSurface(int surface, int, int, int)
{
    if (!GR_Surface_Exists(surface)) return;
    const int32_t width = GR_Surface_Get_Width(surface), height = GR_Surface_Get_Height(surface);
    uint8_t* pixels = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface)), 0,
                                                 0, width, height);
    if (!pixels) return;
    // One pixel takes 4 bytes, so a width of 64 gives rows of 256. Writing row by row means that a
    // buffer without enough room can keep the rows that fit; the row offset is computed in size_t
    // to avoid int overflow.
    const int rowBytes = width * 4;
    for (int32_t row = 0; row < height; ++row)
        WriteArray(eBuffer_U8, pixels + size_t(row) * size_t(rowBytes), rowBytes);
    MemoryManager::Free(pixels);
}

void IBuffer::SetSurface(int surface, int offset, int)
{
    if (!GR_Surface_Exists(surface) || offset < 0) return;
    const int64_t width = GR_Surface_Get_Width(surface), height = GR_Surface_Get_Height(surface);
    // The byte count is worked out in 64 bits before any access: a 10 x 4 surface at offset 100
    // needs a buffer of at least 260 bytes. The check uses the full size, not the used size.
    if (width <= 0 || height <= 0 || int64_t(m_Size) < int64_t(offset) + width * height * 4) return;
    Graphics::Surface_SetRect(m_pData + offset, GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface)), 0, 0,
                              int32_t(width), int32_t(height));
}
