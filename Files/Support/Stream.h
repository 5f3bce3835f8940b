#pragma once
// CStream: the engine's growable in-memory byte stream. It carries the container text form,
// the stream-based loaders and compressed sub-streams. Items are stored least significant byte
// first: 32-bit and 64-bit integers, doubles, booleans (a 32-bit 0 or 1), strings and sub-streams
// (a 32-bit byte count, then the bytes), compressed sub-streams (the count, then one zlib stream).
//
// A stream owns its storage (engine heap) unless it is a borrowed view of memory it must never
// free or resize. Streams hold at most 2^31 - 1 bytes. Reads never pass the size: a fixed-size
// value that does not fit reads as at the end (the value shown below, position unchanged), and
// every count read from the stream is cut to the bytes left before anything is allocated.
// A stream is used by one thread at a time.
#include <atomic>
#include <cstdint>

class IBitmap;

// Largest output in bytes that one ZDecompressStream may produce; more fails with -5 (zlib's
// Z_BUF_ERROR). 256 MiB by default; engine code and tests may set it.
extern std::atomic<int64_t> g_MaxDecompressedSize;

class CStream
{
public:
    // A stream of `capacity` zero bytes of owned storage at position 0 (no storage for 0 or less).
    explicit CStream(int capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees owned storage (not a borrowed view's); data null, size 0, no longer borrowed. The
    // position does not change.
    void Clear();
    // Frees the storage and deletes the stream, which must have been made with new. Callers test
    // for null first.
    void Free();

    // The storage (owned or viewed), null when there is none. Valid until the stream grows,
    // is cleared, loads or is destroyed.
    uint8_t* GetMemory() const { return m_pData; }
    int GetPosition() const { return int(m_Position); }
    int GetSize() const { return int(m_Size); }
    // Sets the position without a check: reads and writes refuse a position outside the storage.
    void SetPosition(int position) { m_Position = position; }
    // Origin 0: position = offset; 1: position += offset; 2: position = size + offset; any
    // other origin leaves it. Returns the new position.
    int Seek(int offset, short origin);
    // A borrowed stream never frees or grows its storage; a caller that views memory it keeps
    // sets this after LoadFromMemory.
    void SetBorrowed(bool borrowed) { m_Borrowed = borrowed; }
    bool IsBorrowed() const { return m_Borrowed; }

    // Makes the stream use `size` bytes at `memory`, position 0. Owned storage held before is
    // freed; the borrowed flag is not changed, so without it the stream takes ownership of an
    // engine-heap block.
    void LoadFromMemory(void* memory, long long size);
    // Replaces the storage with the whole file `name` (save area when it exists there, else the
    // bundle) without its first `skip` bytes, owned; position unchanged; g_LastFileSize receives
    // the file's length. A refused, missing or unreadable file leaves the stream empty (false).
    bool LoadFromFile(const char* name, int skip = 0);
    // Writes the bytes before the position as the whole file `name` of the save area (written
    // to a temporary name and renamed into place). False when there is no storage or the write
    // fails.
    bool SaveToFile(const char* name);

    // Copies `count` bytes from `source` at the position, growing the storage; returns `count`,
    // or 0 for a null source, a count of 0 or less, or when the storage cannot grow.
    int Write(const void* source, int count);
    int WriteBuffer(const void* source, int count) { return Write(source, count); }
    // Copies up to `count` bytes at the position into `destination` (the count is cut to the
    // bytes left) and advances; returns the bytes copied.
    int Read(void* destination, int count);
    int ReadBuffer(void* destination, int count) { return Read(destination, count); }
    // Makes room for `count` bytes behind the position; returns `count`, or 0.
    int _AllocExtraSpace(int count);
    // Count 0: appends all of `source` (owning the copy) and leaves source at its end. Count > 0
    // and `borrow`: becomes a view of the next `count` bytes of source (cut to its bytes left),
    // position at the view's end. Count > 0 without: appends the next `count` bytes of source
    // (cut). Source advances past what was taken; returns the bytes taken.
    long long CopyFrom(CStream* source, long long count, bool borrow = false);

    // Typed items. Readers at the end return 0, 0.0, false or null and leave the position.
    int ReadInteger();
    long long ReadInteger64();
    double ReadReal();
    bool ReadBoolean();
    // A new engine-heap text holding the stored bytes and a NUL (free with MemoryManager::Free);
    // null for a count of 0 or less or at the end. A count past the end gives the bytes left.
    char* ReadString();
    void ReadString(const char*& text) { text = ReadString(); }
    void WriteInteger(int value);
    void WriteInteger64(long long value);
    void WriteReal(double value);
    void WriteBoolean(bool value);
    // The byte count (0 for null) and the bytes, no terminator.
    void WriteString(const char* text);

    // A new owned stream at position 0 holding the next stored sub-stream (a count of 0 or less,
    // or the end, gives an empty stream). The caller deletes it.
    CStream* ReadStream();
    // Inflates the next compressed sub-stream into a new owned stream at position 0 that the
    // caller deletes; null when the data is not one complete zlib stream or inflates past
    // g_MaxDecompressedSize. The position moves past the stored bytes either way.
    CStream* ReadCompressedStream();
    // Writes all `source`'s size bytes deflated at the default level, with their count first;
    // the source position is kept.
    void WriteCompressedStream(CStream* source);
    // Moves past a compressed sub-stream; returns the new position.
    int SkipCompressedStream();

    // `text` receives a new engine-heap text of upper-case hexadecimal pairs for the bytes before
    // the position, and a NUL; null when the position is 0 or less. The caller frees it.
    void ConvertToString(const char*& text);
    // Replaces the content with the bytes that the leading hexadecimal pairs of `text` encode
    // (either case); size = that count, position 0. An empty or null text changes nothing.
    void ConvertFromString(const char* text);
    static char IntToHex(int value);
    static int Hex2Int(char digit);
    static bool isHexdigit(char c);

    // Kept for the stream loaders' interface; they do nothing.
    void WriteStream(CStream*) {}
    void WriteBitmap(IBitmap*) {}
    void Encrypt(int, int, int) {}
    void Encrypt2(int, int, int) {}
    int CheckSum() { return 0; }

private:
    int64_t BytesLeft() const;
    bool Reserve(int64_t count);
    bool ReadFixed(uint8_t* out, int width);
    void WriteFixed(const uint8_t* bytes, int width);
    int64_t ReadCount();
    void ReleaseStorage();
    bool MakeOwned();

    bool m_Borrowed = false;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
    uint8_t* m_pData = nullptr;
};

// Deflates `source` from its position to its size into `dest` (appended at dest's position) at
// zlib `level` (-1 default, 0-9). Returns 0, a negative zlib code, or -1 when dest cannot grow.
int ZCompressStream(CStream& source, CStream& dest, int level);
// Inflates one zlib stream from `source`'s position into `dest`. Returns 0 at the stream's end
// (later bytes ignored); -3 for bad data or input that ends first; -4 for no memory; -5 when the
// output would pass g_MaxDecompressedSize; -1 when dest cannot grow.
int ZDecompressStream(CStream& source, CStream& dest);
// zlib allocation on the engine heap: `items` x `size` zero bytes, null on overflow or failure.
void* MyZAlloc(void* opaque, unsigned int items, unsigned int size);
void MyZFree(void* opaque, void* block);
