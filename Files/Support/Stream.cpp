/*
 * Keeps a byte buffer with a single position shared by reads and writes, and builds on it file
 * loading, little-endian numbers, length-prefixed strings and sub-streams, hexadecimal text and
 * zlib compression. Writes go through Reserve, which grows the storage, and reads are bounded by
 * BytesLeft. A stream either owns its MemoryManager block or is a view into another stream's
 * block, which it must not free or outlive. Number reads that do not fit give zero and leave the
 * position where it was.
 */
#include "Files/Support/Stream.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

// ZDecompressStream reads this limit once as it starts, so a change affects later calls, not one
// under way.
std::atomic<int64_t> g_MaxDecompressedSize{int64_t(256) * 1024 * 1024};

namespace
{
// Stored lengths are signed 32-bit integers, so no stream may grow beyond what one can express.
constexpr int64_t kMaxStreamSize = INT32_MAX;
constexpr int kChunk = 16384;
} // namespace

CStream::CStream(int capacity)
{
    if (capacity <= 0) return;
    m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(capacity), __FILE__, __LINE__, true));
    // The capacity counts as size at once: a new CStream(100) has 100 bytes left to read, before
    // anything is written.
    if (m_pData) m_Size = capacity;
}

CStream::~CStream()
{
    ReleaseStorage();
}

// Frees the block only when it is owned. The borrowed flag is left for the caller to settle: Clear
// resets it and CopyFrom sets it.
void CStream::ReleaseStorage()
{
    if (!m_Borrowed && m_pData) MemoryManager::Free(m_pData);
    m_pData = nullptr;
    m_Size = 0;
}

void CStream::Clear()
{
    ReleaseStorage();
    // Nothing is viewed any more, so the stream may own what it grows next.
    m_Borrowed = false;
}

void CStream::Free()
{
    // The stream must have been created with new, and must not be touched after this call.
    delete this;
}

// A view becomes an owned copy before the stream may grow or own its storage.
bool CStream::MakeOwned()
{
    if (!m_Borrowed) return true;
    uint8_t* copy = nullptr;
    if (m_pData && m_Size > 0)
    {
        copy = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(m_Size), __FILE__, __LINE__));
        // The view is still intact here, so a failed allocation changes nothing.
        if (!copy) return false;
        std::memcpy(copy, m_pData, size_t(m_Size));
    }
    m_pData = copy;
    if (!copy) m_Size = 0;
    m_Borrowed = false;
    return true;
}

// Origins 0, 1 and 2 count from the start, the position and the end. The result is not clamped: a
// negative or too large position is kept, reads there give nothing, and Reserve refuses a negative
// one.
int CStream::Seek(int offset, short origin)
{
    switch (origin)
    {
    case 0:
        m_Position = offset;
        break;
    case 1:
        m_Position += offset;
        break;
    case 2:
        m_Position = m_Size + offset;
        break;
    default:
        break;
    }
    return GetPosition();
}

int64_t CStream::BytesLeft() const
{
    if (!m_pData || m_Position < 0 || m_Position >= m_Size) return 0;
    return m_Size - m_Position;
}

// Growth: to max(2 x size, position + count), never past the stream limit; a view never grows.
bool CStream::Reserve(int64_t count)
{
    if (m_Position < 0 || count < 0) return false;
    const int64_t need = m_Position + count;
    // This test comes before the borrowed one, so a view may be overwritten within its size, which
    // changes the source's bytes.
    if (need <= m_Size) return true;
    if (need > kMaxStreamSize || m_Borrowed) return false;
    // With size 100, position 90 and count 20, 110 bytes are needed and the size becomes 200. The
    // size thus includes unused room, and the position tells how much was written.
    const int64_t grown = std::min(std::max(2 * m_Size, need), kMaxStreamSize);
    void* block = MemoryManager::ReAlloc(m_pData, uint64_t(grown), __FILE__, __LINE__, true);
    if (!block) return false;
    m_pData = static_cast<uint8_t*>(block);
    m_Size = grown;
    return true;
}

void CStream::LoadFromMemory(void* memory, long long size)
{
    // The stream takes over `memory` without copying it. Passing the block it already holds must
    // not free it, and then only sets the size and rewinds.
    if (memory != m_pData) ReleaseStorage();
    m_pData = static_cast<uint8_t*>(memory);
    m_Size = memory ? std::clamp<long long>(size, 0, kMaxStreamSize) : 0;
    m_Position = 0;
}

bool CStream::LoadFromFile(const char* name, int skip)
{
    Clear();
    char* block = nullptr;
    // A save file takes precedence over a bundled file of the same name.
    if (LoadSave::SaveFileExists(name))
        block = LoadSave::ReadSaveFile(name, &g_LastFileSize);
    else if (LoadSave::BundleFileExists(name))
        block = LoadSave::ReadBundleFile(name, &g_LastFileSize);
    if (!block) return false;

    const int64_t length = g_LastFileSize;
    // A skip beyond the end is cut to the length: skipping 5 bytes of a 3-byte file gives an empty
    // stream and still returns true.
    const int64_t start = std::clamp<int64_t>(skip, 0, length);
    if (start == 0)
    {
        // Without a skip the loaded block itself becomes the storage. With one, the rest is copied
        // to a new block and the loaded one freed.
        m_pData = reinterpret_cast<uint8_t*>(block);
        m_Size = length;
        if (length == 0) ReleaseStorage();
        return true;
    }
    if (length > start)
    {
        m_pData =
            static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(length - start), __FILE__, __LINE__, true));
        if (m_pData)
        {
            std::memcpy(m_pData, block + start, size_t(length - start));
            m_Size = length - start;
        }
    }
    MemoryManager::Free(block);
    return true;
}

bool CStream::SaveToFile(const char* name)
{
    if (!m_pData) return false;
    // Only the bytes before the position are saved, because the storage may be larger than what
    // was written.
    const int64_t count = std::clamp<int64_t>(m_Position, 0, m_Size);
    return LoadSave::WriteFile(name, m_pData, int(count), nullptr);
}

int CStream::Write(const void* source, int count)
{
    // All or nothing: when the room cannot be had, nothing is written and the position stays.
    if (!source || count <= 0 || !Reserve(count)) return 0;
    std::memcpy(m_pData + m_Position, source, size_t(count));
    m_Position += count;
    return count;
}

int CStream::Read(void* destination, int count)
{
    if (!destination) return 0;
    // A read may be short: asking for 10 bytes with 4 left gives 4. A negative count gives 0.
    const int64_t n = std::min<int64_t>(count, BytesLeft());
    if (n <= 0) return 0;
    std::memcpy(destination, m_pData + m_Position, size_t(n));
    m_Position += n;
    return int(n);
}

int CStream::_AllocExtraSpace(int count)
{
    // Makes room for `count` bytes after the position without moving it.
    if (count <= 0 || !Reserve(count)) return 0;
    return count;
}

long long CStream::CopyFrom(CStream* source, long long count, bool borrow)
{
    if (!source || source == this || count < 0) return 0;
    // A count of 0 means the whole source from its start, whatever its position, and leaves the
    // source at its end. Callers with a computed count must handle 0 themselves, as ReadStream
    // does.
    if (count == 0)
    {
        // The whole source, as an owned copy.
        if (!MakeOwned()) return 0;
        source->m_Position = 0;
        if (!source->m_pData || source->m_Size <= 0) return 0;
        if (!Reserve(source->m_Size)) return 0;
        std::memcpy(m_pData + m_Position, source->m_pData, size_t(source->m_Size));
        m_Position += source->m_Size;
        source->m_Position = source->m_Size;
        return source->m_Size;
    }

    count = std::min<long long>(count, source->BytesLeft());
    if (borrow)
    {
        // The view points straight into the source's block, so it is valid only until the source
        // frees that block or grows, which may move it.
        ReleaseStorage();
        m_Borrowed = true;
        if (count > 0)
        {
            m_pData = source->m_pData + source->m_Position;
            m_Size = count;
            source->m_Position += count;
        }
        // The position ends after the viewed bytes, as after a write, so the view must be rewound
        // before it is read.
        m_Position = count;
        return count;
    }

    // A view is turned into an owned copy first, since Reserve refuses to grow one.
    if (!MakeOwned() || count <= 0 || !Reserve(count)) return 0;
    std::memcpy(m_pData + m_Position, source->m_pData + source->m_Position, size_t(count));
    m_Position += count;
    source->m_Position += count;
    return count;
}

bool CStream::ReadFixed(uint8_t* out, int width)
{
    if (BytesLeft() < width) return false;
    std::memcpy(out, m_pData + m_Position, size_t(width));
    m_Position += width;
    return true;
}

void CStream::WriteFixed(const uint8_t* bytes, int width)
{
    if (!Reserve(width)) return;
    std::memcpy(m_pData + m_Position, bytes, size_t(width));
    m_Position += width;
}

namespace
{
uint64_t FromLittleEndian(const uint8_t* bytes, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void ToLittleEndian(uint64_t value, uint8_t* bytes, int width)
{
    for (int i = 0; i < width; ++i, value >>= 8)
        bytes[i] = uint8_t(value);
}
} // namespace

int CStream::ReadInteger()
{
    uint8_t bytes[4];
    return ReadFixed(bytes, 4) ? int(uint32_t(FromLittleEndian(bytes, 4))) : 0;
}

long long CStream::ReadInteger64()
{
    uint8_t bytes[8];
    return ReadFixed(bytes, 8) ? (long long)FromLittleEndian(bytes, 8) : 0;
}

double CStream::ReadReal()
{
    uint8_t bytes[8];
    return ReadFixed(bytes, 8) ? std::bit_cast<double>(FromLittleEndian(bytes, 8)) : 0.0;
}

bool CStream::ReadBoolean()
{
    return ReadInteger() != 0;
}

void CStream::WriteInteger(int value)
{
    uint8_t bytes[4];
    ToLittleEndian(uint32_t(value), bytes, 4);
    WriteFixed(bytes, 4);
}

void CStream::WriteInteger64(long long value)
{
    uint8_t bytes[8];
    ToLittleEndian(uint64_t(value), bytes, 8);
    WriteFixed(bytes, 8);
}

void CStream::WriteReal(double value)
{
    uint8_t bytes[8];
    ToLittleEndian(std::bit_cast<uint64_t>(value), bytes, 8);
    WriteFixed(bytes, 8);
}

void CStream::WriteBoolean(bool value)
{
    WriteInteger(value ? 1 : 0);
}

// A stored count, cut to [0, bytes left] so that no count from outside sizes an allocation
// beyond what the stream holds; 0 when the count itself does not fit.
int64_t CStream::ReadCount()
{
    uint8_t bytes[4];
    if (!ReadFixed(bytes, 4)) return 0;
    // Going through int32_t turns a stored length with its top bit set into a negative number,
    // which is cut to 0. A stored 1000 with 12 bytes left after the prefix becomes 12.
    const int64_t count = int32_t(uint32_t(FromLittleEndian(bytes, 4)));
    return std::clamp<int64_t>(count, 0, BytesLeft());
}

char* CStream::ReadString()
{
    const int64_t count = ReadCount();
    // An empty string reads back as null, so null and "" written by WriteString cannot be told
    // apart.
    if (count <= 0) return nullptr;
    char* text = static_cast<char*>(MemoryManager::Alloc(uint64_t(count) + 1, __FILE__, __LINE__, true));
    if (!text) return nullptr;
    std::memcpy(text, m_pData + m_Position, size_t(count));
    m_Position += count;
    return text;
}

void CStream::WriteString(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    // Prefix and text are reserved together, so a string is never stored as a bare length.
    if (length > size_t(kMaxStreamSize) - 4 || !Reserve(4 + int64_t(length))) return;
    WriteInteger(int(length));
    if (length) Write(text, int(length));
}

CStream* CStream::ReadStream()
{
    const int64_t count = ReadCount();
    CStream* stream = new CStream(0);
    // A count of 0 would copy the whole parent; a stored empty sub-stream is empty.
    if (count > 0) stream->CopyFrom(this, count, false);
    stream->m_Position = 0;
    return stream;
}

CStream* CStream::ReadCompressedStream()
{
    const int64_t count = ReadCount();
    CStream view(0);
    // A view spares a copy of the compressed bytes. It also moves this stream past them, so the
    // position is the same whether or not decompression succeeds.
    if (count > 0) view.CopyFrom(this, count, true);
    view.m_Position = 0;
    dbg_csol->Output("ZDecompressStream %d\n", int(count));

    CStream* result = new CStream(0);
    if (ZDecompressStream(view, *result) != Z_OK)
    {
        delete result;
        return nullptr;
    }
    dbg_csol->Output("Done ZDecompressStream\n");
    result->m_Position = 0;
    return result;
}

void CStream::WriteCompressedStream(CStream* source)
{
    if (!source || source == this) return;
    // The source is compressed from its start, and its position is put back whatever the outcome.
    const int64_t kept = source->m_Position;
    source->m_Position = 0;
    CStream compressed(0);
    if (ZCompressStream(*source, compressed, Z_DEFAULT_COMPRESSION) == Z_OK &&
        Reserve(4 + compressed.m_Position))
    {
        // The length is the compressed stream's position, not its size, which growth by doubling
        // can leave larger.
        WriteInteger(int(compressed.m_Position));
        Write(compressed.m_pData, int(compressed.m_Position));
    }
    source->m_Position = kept;
}

int CStream::SkipCompressedStream()
{
    // With fewer than 4 bytes left the position stays. Otherwise ReadCount has cut the length, so
    // the skip cannot pass the end.
    if (BytesLeft() >= 4)
    {
        const int64_t count = ReadCount();
        m_Position += count;
    }
    return GetPosition();
}

void CStream::ConvertToString(const char*& text)
{
    text = nullptr;
    // Converts the bytes before the position, two digits each; the caller receives the new text.
    // The byte 0xA7 becomes "A7", and IntToHex masks off the high half for the second digit.
    const int64_t count = std::min(m_Position, m_Size);
    if (count <= 0 || !m_pData) return;
    char* out = static_cast<char*>(MemoryManager::Alloc(uint64_t(count) * 2 + 1, __FILE__, __LINE__));
    if (!out) return;
    for (int64_t i = 0; i < count; ++i)
    {
        out[2 * i] = IntToHex(m_pData[i] >> 4);
        out[2 * i + 1] = IntToHex(m_pData[i]);
    }
    out[2 * count] = '\0';
    text = out;
}

void CStream::ConvertFromString(const char* text)
{
    if (!text || !text[0]) return;
    const size_t length = std::strlen(text);
    size_t pairs = 0;
    // Decoding stops at the first pair that is not two hexadecimal digits, and an odd last digit
    // is dropped: "0A1Bz" gives 2 bytes and "ABC" gives 1.
    while (2 * pairs + 1 < length && isHexdigit(text[2 * pairs]) && isHexdigit(text[2 * pairs + 1]))
        ++pairs;
    if (int64_t(pairs) > kMaxStreamSize) return;

    uint8_t* bytes = nullptr;
    if (pairs > 0)
    {
        bytes = static_cast<uint8_t*>(MemoryManager::Alloc(pairs, __FILE__, __LINE__));
        if (!bytes) return;
        for (size_t i = 0; i < pairs; ++i)
            bytes[i] = uint8_t(16 * Hex2Int(text[2 * i]) + Hex2Int(text[2 * i + 1]));
    }
    // Decoded first: the text may lie in the storage being replaced.
    Clear();
    m_pData = bytes;
    m_Size = int64_t(pairs);
    m_Position = 0;
}

char CStream::IntToHex(int value)
{
    return "0123456789ABCDEF"[value & 15];
}

int CStream::Hex2Int(char digit)
{
    // '7' is 0x37 and gives 7. Letters have bit 0x40 set: 'B' (0x42) and 'b' (0x62) both give 2 +
    // 9 = 11. Other characters give meaningless values, so isHexdigit must be asked first.
    return (digit & 15) + ((digit & 0x40) ? 9 : 0);
}

bool CStream::isHexdigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void* MyZAlloc(void*, unsigned int items, unsigned int size)
{
    // Widened before multiplying, so the product of two 32-bit numbers cannot wrap.
    const uint64_t bytes = uint64_t(items) * size;
    return MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
}

void MyZFree(void*, void* block)
{
    MemoryManager::Free(block);
}

namespace
{
// The unread part of `source` as zlib input, at most one chunk; the source advances past it.
unsigned TakeChunk(CStream& source, const uint8_t*& chunk)
{
    const int64_t position = source.GetPosition();
    const int64_t size = source.GetSize();
    if (!source.GetMemory() || position < 0 || position >= size)
    {
        chunk = nullptr;
        return 0;
    }
    const int64_t count = std::min<int64_t>(size - position, kChunk);
    chunk = source.GetMemory() + position;
    source.SetPosition(int(position + count));
    return unsigned(count);
}
} // namespace

int ZCompressStream(CStream& source, CStream& dest, int level)
{
    z_stream zs{};
    int result = deflateInit(&zs, level);
    if (result != Z_OK) return result;

    uint8_t out[kChunk];
    int flush = Z_NO_FLUSH;
    do
    {
        const uint8_t* chunk = nullptr;
        zs.avail_in = TakeChunk(source, chunk);
        zs.next_in = const_cast<Bytef*>(chunk);
        // The chunk that reaches the size finishes the stream.
        const int64_t position = source.GetPosition();
        // An empty source also gets here on the first pass, so it still produces a complete zlib
        // stream.
        if (position < 0 || position >= source.GetSize() || !source.GetMemory()) flush = Z_FINISH;
        do
        {
            zs.next_out = out;
            zs.avail_out = kChunk;
            // A full output buffer means deflate may hold more, so the loop repeats. Room left
            // over means the chunk is consumed and, with Z_FINISH, that the stream is complete.
            deflate(&zs, flush);
            const int produced = kChunk - int(zs.avail_out);
            if (produced > 0 && dest.Write(out, produced) != produced)
            {
                deflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return Z_OK;
}

int ZDecompressStream(CStream& source, CStream& dest)
{
    z_stream zs{};
    zs.zalloc = MyZAlloc;
    zs.zfree = MyZFree;
    int result = inflateInit(&zs);
    if (result != Z_OK) return result;

    const int64_t limit = g_MaxDecompressedSize.load(std::memory_order_relaxed);
    int64_t total = 0;
    uint8_t out[kChunk];
    bool ended = false;
    result = Z_OK;
    while (result == Z_OK && !ended)
    {
        const uint8_t* chunk = nullptr;
        zs.avail_in = TakeChunk(source, chunk);
        zs.next_in = const_cast<Bytef*>(chunk);
        // Input used up before the end of the zlib stream: the data is cut short.
        if (zs.avail_in == 0)
        {
            result = Z_DATA_ERROR;
            break;
        }
        do
        {
            zs.next_out = out;
            zs.avail_out = kChunk;
            const int status = inflate(&zs, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
                status == Z_STREAM_ERROR)
            {
                result = status == Z_NEED_DICT ? Z_DATA_ERROR : status;
                break;
            }
            // Z_BUF_ERROR here only means no progress without more input.
            const int produced = kChunk - int(zs.avail_out);
            total += produced;
            // Checked before the write, so `dest` never receives output beyond the limit, and a
            // small input that expands enormously is stopped early.
            if (total > limit)
            {
                result = Z_BUF_ERROR;
                break;
            }
            if (produced > 0 && dest.Write(out, produced) != produced)
            {
                result = -1;
                break;
            }
            // The end marker stops both loops with Z_OK. The source has already advanced by whole
            // chunks, so its position may lie beyond the end of the zlib data.
            ended = status == Z_STREAM_END;
        } while (zs.avail_out == 0 && !ended);
    }
    inflateEnd(&zs);
    return result;
}
