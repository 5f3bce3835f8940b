// The checked reader over the game data file.
#include "Files/Support/WadReader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

uint8_t* g_pWADBaseAddress = nullptr;
uint8_t* g_pWADEndAddress = nullptr;

namespace
{
// Copying with memcpy allows a field at an unaligned file offset. `out` keeps its old value when
// the range check fails.
template <typename T> bool ReadField(WadReader& wad, uint64_t offset, T& out)
{
    if (!wad.Range(offset, sizeof(T))) return false;
    std::memcpy(&out, wad.base + offset, sizeof(T));
    return true;
}

template <typename T> bool ReadPayloadField(WadReader& wad, const WadChunk& chunk, uint64_t at, T& out)
{
    if (wad.failed) return false;
    // Comparing the bytes left, not at + sizeof(T), cannot wrap, and the first test keeps the
    // subtraction from going below zero. With a 10-byte payload and `at` 8, 2 bytes are left and a
    // 4-byte field is refused.
    if (at > chunk.length || chunk.length - at < sizeof(T))
        return wad.Fail("field past the end of the chunk", chunk.payload + at);
    return ReadField(wad, chunk.payload + at, out);
}
} // namespace

void Wad_PrintableTag(const char* tag, char* out)
{
    for (int i = 0; i < 4; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(tag[i]);
        out[i] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    out[4] = '\0';
}

// Resets the record, so that a number left from the previous chunk does not show up in the faults
// of this one.
void WadReader::Enter(const WadChunk& chunk)
{
    Wad_PrintableTag(chunk.tag, tag);
    record = -1;
}

// The constant result lets a check report and leave in one return statement. A line too long for
// `error` is cut.
bool WadReader::Fail(const char* fault, uint64_t offset)
{
    if (!failed)
    {
        if (record >= 0)
            std::snprintf(error, sizeof error, "chunk %s: record %" PRId64 ": %s at offset %" PRIu64, tag,
                          record, fault, offset);
        else
            std::snprintf(error, sizeof error, "chunk %s: %s at offset %" PRIu64, tag, fault, offset);
        failed = true;
    }
    return false;
}

bool WadReader::FailText(const char* text)
{
    if (!failed)
    {
        // Passed through "%s" so that a percent sign in `text` is not taken as a format.
        std::snprintf(error, sizeof error, "%s", text);
        failed = true;
    }
    return false;
}

bool WadReader::Range(uint64_t offset, uint64_t size)
{
    if (failed) return false;
    // An empty range right at the end of the file passes. In a file of 100 bytes, offset 98 with
    // size 4 is refused, as 2 bytes are left.
    if (offset > length || length - offset < size) return Fail("offset past the end", offset);
    return true;
}

bool WadReader::U32(uint64_t offset, uint32_t& out)
{
    return ReadField(*this, offset, out);
}

bool WadReader::I32(uint64_t offset, int32_t& out)
{
    return ReadField(*this, offset, out);
}

bool WadReader::U64(uint64_t offset, uint64_t& out)
{
    return ReadField(*this, offset, out);
}

bool WadReader::F32(uint64_t offset, float& out)
{
    return ReadField(*this, offset, out);
}

bool WadReader::U32(const WadChunk& chunk, uint64_t at, uint32_t& out)
{
    return ReadPayloadField(*this, chunk, at, out);
}

bool WadReader::I32(const WadChunk& chunk, uint64_t at, int32_t& out)
{
    return ReadPayloadField(*this, chunk, at, out);
}

bool WadReader::U64(const WadChunk& chunk, uint64_t at, uint64_t& out)
{
    return ReadPayloadField(*this, chunk, at, out);
}

bool WadReader::F32(const WadChunk& chunk, uint64_t at, float& out)
{
    return ReadPayloadField(*this, chunk, at, out);
}

bool WadReader::Text(uint64_t offset, const char*& out)
{
    out = nullptr;
    if (failed) return false;
    if (offset == 0) return Fail("missing text", offset);
    if (!Range(offset, 1)) return false;
    // The search runs to the end of the file, not of a chunk, as the offset counts from the file's
    // start. Range has made sure that at least one byte is there.
    if (!std::memchr(base + offset, 0, length - offset)) return Fail("text without NUL", offset);
    out = reinterpret_cast<const char*>(base + offset);
    return true;
}

bool WadReader::OptionalText(uint64_t offset, const char*& out)
{
    // Cleared before the tests, so the caller holds null after a fault as well as for offset 0.
    out = nullptr;
    if (failed) return false;
    if (offset == 0) return true;
    return Text(offset, out);
}

bool WadReader::CountFits(uint64_t count, uint64_t entrySize, uint64_t from, uint64_t end)
{
    if (failed) return false;
    // Clamped before `from` is compared, so a start past the file is a fault even when the
    // caller's `end` lies further out.
    if (end > length) end = length;
    if (from > end) return Fail("offset past the end", from);
    // Entries of no size take no bytes, and the division below needs a divisor other than 0.
    if (entrySize == 0) return true;
    // Dividing avoids the overflow that count * entrySize could have. With 10 bytes left and
    // 4-byte entries, 10 / 4 = 2 entries fit and a count of 3 is refused.
    if (count > (end - from) / entrySize) return Fail("count beyond the bytes", from);
    return true;
}

bool WadReader::CountFits(const WadChunk& chunk, uint64_t count, uint64_t entrySize, uint64_t at)
{
    if (failed) return false;
    if (at > chunk.length) return Fail("field past the end of the chunk", chunk.payload + at);
    return CountFits(count, entrySize, chunk.payload + at, chunk.payload + chunk.length);
}

bool Wad_CheckContainerHead(WadReader& wad, const uint8_t* head, uint64_t fileLength, bool requireFormTag)
{
    if (wad.failed) return false;
    std::memcpy(wad.tag, "FORM", 5);
    char text[160];
    // The length is judged before `head` is touched: below 8 bytes the size field is incomplete
    // and is not read.
    if (fileLength < 9)
    {
        if (fileLength < 8)
        {
            std::snprintf(text, sizeof text, "chunk FORM: file of %" PRIu64 " bytes, under 9 (no body size)",
                          fileLength);
        }
        else
        {
            uint32_t bodySize = 0;
            std::memcpy(&bodySize, head + 4, 4);
            std::snprintf(text, sizeof text, "chunk FORM: file of %" PRIu64 " bytes, under 9 (body size %u)",
                          fileLength, bodySize);
        }
        return wad.FailText(text);
    }
    if (requireFormTag && std::memcmp(head, "FORM", 4) != 0 && std::memcmp(head, "MROF", 4) != 0)
        return wad.Fail("no \"FORM\" tag", 0);

    uint32_t bodySize = 0;
    std::memcpy(&bodySize, head + 4, 4);
    // At least 9 bytes are known here, so the subtraction cannot wrap. A file of 100 bytes must
    // state a body of 92.
    if (bodySize != fileLength - 8)
    {
        std::snprintf(text, sizeof text,
                      "chunk FORM: body size %u does not match file length %" PRIu64 " - 8 = %" PRIu64
                      " at offset 4",
                      bodySize, fileLength, fileLength - 8);
        return wad.FailText(text);
    }
    if (fileLength > kMaxDataFileLength)
    {
        std::snprintf(text, sizeof text, "chunk FORM: file of %" PRIu64 " bytes, over the limit of %" PRIu64,
                      fileLength, kMaxDataFileLength);
        return wad.FailText(text);
    }
    return true;
}

bool Wad_CheckContainer(WadReader& wad, bool requireFormTag)
{
    // A reader with a null base passes through without a read, because its length is 0 and that is
    // refused first.
    return Wad_CheckContainerHead(wad, wad.base, wad.length, requireFormTag);
}

// False means either the end or a fault, so a loop over the chunks has to look at `failed`
// afterwards.
bool Wad_NextChunk(WadReader& wad, uint64_t& position, WadChunk& chunk)
{
    if (wad.failed || position >= wad.length) return false;
    // Until the header is read there is no chunk to name, so a fault in it names FORM. Enter
    // switches the name before the payload length is judged.
    std::memcpy(wad.tag, "FORM", 5);
    if (wad.length - position < 8) return wad.Fail("chunk header cut short", position);

    std::memcpy(chunk.tag, wad.base + position, 4);
    chunk.tag[4] = '\0';
    std::memcpy(&chunk.tagValue, wad.base + position, 4);
    std::memcpy(&chunk.length, wad.base + position + 4, 4);
    chunk.offset = position;
    chunk.payload = position + 8;
    chunk.data = wad.base + chunk.payload;
    wad.Enter(chunk);
    // The 8 header bytes were present, so the payload starts at or before the file's end and the
    // difference cannot wrap.
    if (chunk.length > wad.length - chunk.payload) return wad.Fail("chunk past the end", position);

    // Moved after the checks, so a fault leaves `position` at the failing chunk. A header at 8
    // with length 20 has its payload at 16 and the next chunk at 36. An empty payload still moves
    // it 8 bytes, so the walk comes to an end.
    position = chunk.payload + chunk.length;
    return true;
}
