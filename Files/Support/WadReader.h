#pragma once
// The checked reader over the game data file in memory, and the walk over the chunks of its
// "FORM" container. The file is outside input: every field, text, count and offset a loader takes
// from it goes through here, bounds computed in 64 bits. The first fault is kept as one line
// naming the chunk, the fault and the file offset ("chunk SCPT: text without NUL at offset 1234"),
// and every later read fails as well, so a loader can read a run of fields and test the outcome
// once.
#include <cstdint>
#include <cstring>

// One chunk of the container: a 4-byte tag, a 32-bit payload length, the payload.
struct WadChunk
{
    char tag[5];       // the tag's four bytes, NUL-terminated (may hold any byte)
    uint32_t tagValue; // the tag as a little-endian 32-bit value
    uint64_t offset;   // file offset of the tag
    uint64_t payload;  // file offset of the payload (offset + 8)
    uint32_t length;   // payload bytes
    uint8_t* data;     // the payload in the file buffer (writable: loaders patch in place)
};

struct WadReader
{
    uint8_t* base = nullptr; // the whole file; not owned, outlives the reader
    uint64_t length = 0;     // file bytes
    char tag[5] = "FORM";    // the chunk named by faults: the one being read
    int64_t record = -1;     // the record named by faults (a loader's own numbering); -1 none
    bool failed = false;
    char error[256] = ""; // the first fault, empty while there is none

    // A reader over `length` bytes at `file` (null gives an empty file).
    WadReader(uint8_t* file, uint64_t fileLength) : base(file), length(file ? fileLength : 0) {}

    // Names `chunk` (its tag) in later faults, and no record.
    void Enter(const WadChunk& chunk);

    // Records "chunk <tag>: <fault> at offset <offset>" unless a fault is already recorded;
    // returns false. While `record` is 0 or more the line reads "chunk <tag>: record <n>: ...".
    // `fault` is a program constant.
    bool Fail(const char* fault, uint64_t offset);
    // Records `text` as the fault as it is (a program-made line), unless one is recorded; false.
    bool FailText(const char* text);

    // True when `size` bytes at `offset` lie inside the file; otherwise a fault "offset past the
    // end" at `offset`.
    bool Range(uint64_t offset, uint64_t size);
    // Fields at a file offset, little-endian; false (fault recorded) outside the file.
    bool U32(uint64_t offset, uint32_t& out);
    bool I32(uint64_t offset, int32_t& out);
    bool U64(uint64_t offset, uint64_t& out);
    bool F32(uint64_t offset, float& out);
    // The same, at `at` bytes into the chunk's payload; the field must lie inside the payload
    // (a fault "field past the end of the chunk" otherwise).
    bool U32(const WadChunk& chunk, uint64_t at, uint32_t& out);
    bool I32(const WadChunk& chunk, uint64_t at, int32_t& out);
    bool U64(const WadChunk& chunk, uint64_t at, uint64_t& out);
    bool F32(const WadChunk& chunk, uint64_t at, float& out);

    // The NUL-terminated text at file offset `offset`, in place in the file (lives as long as the
    // file buffer). Offset 0, an offset outside the file or a text whose NUL is missing before
    // the end of the file is a fault.
    bool Text(uint64_t offset, const char*& out);
    // As Text, but offset 0 means no text and gives null.
    bool OptionalText(uint64_t offset, const char*& out);

    // True when `count` entries of `entrySize` bytes fit between `from` and `end` (file offsets,
    // from <= end): count <= (end - from) / entrySize; else a fault "count beyond the bytes" at
    // `from`. `end` beyond the file is clamped to the file.
    bool CountFits(uint64_t count, uint64_t entrySize, uint64_t from, uint64_t end);
    // The same against the chunk's payload from `at` bytes in.
    bool CountFits(const WadChunk& chunk, uint64_t count, uint64_t entrySize, uint64_t at);

    // The byte at file offset `offset`; the caller has checked the range.
    uint8_t* At(uint64_t offset) const { return base + offset; }
};

// Words of a record already checked to lie in the file, or of a copy of one: 32-bit
// little-endian words, word n at byte 4n, read and written in place.
template <typename T> T Wad_RecordWord(const uint8_t* record, int word)
{
    static_assert(sizeof(T) == 4);
    T value;
    std::memcpy(&value, record + 4 * word, 4);
    return value;
}
inline uint32_t Wad_Word(const uint8_t* record, int word)
{
    return Wad_RecordWord<uint32_t>(record, word);
}
inline int32_t Wad_IntWord(const uint8_t* record, int word)
{
    return Wad_RecordWord<int32_t>(record, word);
}
inline float Wad_FloatWord(const uint8_t* record, int word)
{
    return Wad_RecordWord<float>(record, word);
}
template <typename T> void Wad_SetWord(uint8_t* record, int word, T value)
{
    static_assert(sizeof(T) == 4);
    std::memcpy(record + 4 * word, &value, 4);
}

// Writes the four tag bytes into `out` (5 bytes) for messages: bytes outside the printable ASCII
// range become '?'.
void Wad_PrintableTag(const char* tag, char* out);

// The file in memory and one past its end, set by each walk; the buffer belongs to the start-up
// code and stays for the whole run (loaders keep pointers into it and patch it in place).
extern uint8_t* g_pWADBaseAddress;
extern uint8_t* g_pWADEndAddress;

// The longest data file the runner reads: its length is kept in 32 bits.
constexpr uint64_t kMaxDataFileLength = 2147483646;

// Checks the container of the reader's file: at least 9 bytes, "FORM" in either byte order
// (only when `requireFormTag`; the debug side file has no such check), a body size equal to
// the file length - 8 and a length of at most kMaxDataFileLength. Faults name FORM and both sizes.
bool Wad_CheckContainer(WadReader& wad, bool requireFormTag);
// The same checks from the file's first bytes and its length alone, before the body is read:
// `head` holds the first min(8, fileLength) bytes. The fault goes to `wad` (which may be empty).
bool Wad_CheckContainerHead(WadReader& wad, const uint8_t* head, uint64_t fileLength, bool requireFormTag);
// Reads the chunk at file offset `position` into `chunk` and moves `position` past it. False at
// the end of the file (no fault) and on a fault: a chunk header cut short or a payload running
// past the end of the file. The reader then names the chunk.
bool Wad_NextChunk(WadReader& wad, uint64_t& position, WadChunk& chunk);
