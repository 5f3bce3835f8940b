#pragma once
// IBuffer: the engine's binary buffer, a block of bytes with a read/write position into which
// scripts and engine code put typed values, least significant byte first. Script code reaches
// buffers by index (BufferTable.h); engine code uses the objects directly.
//
// Results of the typed operations: 0 done, -1 bad type or nothing to read, -2 no room, -4 a type
// a fast buffer refuses. Sizes are at most 2^31 - 1 bytes; position arithmetic is 64-bit, so a
// position near that limit never wraps around.
#include <atomic>
#include <cstdint>

#include "Files/Code/RValue.h"

enum eBuffer_Format : int32_t
{
    eBuffer_Format_Fixed = 0,  // a value that does not fit is refused
    eBuffer_Format_Grow = 1,   // the storage doubles until the value fits
    eBuffer_Format_Wrap = 2,   // the position wraps to 0; values crossing the end are split
    eBuffer_Format_Fast = 3,   // Buffer_Fast: u8 only, no alignment; otherwise as fixed
    eBuffer_Format_VBuffer = 4 // as fixed in every buffer operation
};

enum eBuffer_Type : int32_t
{
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11, // the text and its NUL
    eBuffer_U64 = 12,
    eBuffer_Text = 13 // the text without NUL
};

enum eBuffer_Seek : int32_t
{
    eBuffer_Start = 0,
    eBuffer_Relative = 1,
    eBuffer_End = 2
};

// Half-precision conversions: float bits to binary16 bits (rounding half away from zero,
// overflow to infinity, quiet NaN to 0x7E00) and the exact binary16 to float widening.
uint16_t half_from_float(uint32_t floatBits);
uint32_t half_to_float(uint16_t halfBits);

class IBuffer
{
public:
    // An empty buffer: no storage, size 0, alignment 1, kind grow.
    IBuffer();
    // `size` zero bytes (a negative size counts as 0) with the alignment made from `alignment`'s
    // low 9 bits (AlignmentOf). If the engine heap refuses the storage the buffer is left empty
    // (size 0); callers that need the bytes check GetSize.
    IBuffer(int size, eBuffer_Format kind, int alignment);
    // A buffer over `size` bytes at `memory`, not re-aligned. With `owns` the buffer frees the
    // memory (an engine-heap block) when it is destroyed or resized; without, the memory must
    // outlive the buffer and is never freed or written past `size`.
    IBuffer(void* memory, int size, eBuffer_Format kind, int alignment, bool owns);
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;
    virtual ~IBuffer();

    // Typed access. Write and Read align the position first; Peek, Poke and WriteArray never do.
    virtual int Write(eBuffer_Type type, const RValue* value);
    // Copies `count` bytes at the position; the type must be u8 (else -4). A grow buffer grows
    // to max(2 x size, position + count); other kinds give -2 when the bytes do not fit.
    virtual int WriteArray(eBuffer_Type type, const unsigned char* bytes, int count);
    // `out` is released and set to the value read (real 0 first). -1 with real -3 when the
    // value lies outside the buffer, -1 with real 0 for a bad type.
    virtual int Read(eBuffer_Type type, RValue* out);
    // Returns the new position.
    virtual int64_t Seek(eBuffer_Seek origin, int64_t offset);
    // Reads at `offset` without moving the position; `out` is left as it was when nothing fits.
    virtual void Peek(int64_t offset, eBuffer_Type type, RValue* out);
    // Writes at `offset` without moving the position or growing the buffer.
    virtual void Poke(int64_t offset, eBuffer_Type type, const RValue* value);
    // Region operations (BufferTransfer.cpp). Regions: an offset and a size, a negative size
    // meaning "to the end"; see the individual rules there.
    virtual bool Save(const char* name, int offset, int size);
    virtual int Load(const char* name, int sourceOffset, int size, int destOffset);
    virtual void Base64encode(RValue* out, int offset, int size);
    virtual int Base64decode(const char* text, int destOffset, int size);
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    virtual void CRC32(RValue* out, int offset, int size);
    // New size (a negative size is refused and changes nothing); returns the size.
    virtual int Resize(int size);
    virtual void Copy(int sourceOffset, int size, IBuffer* dest, int destOffset);
    virtual void Fill(int offset, int size, eBuffer_Type type, const RValue* value, int stride,
                      bool zeroGaps);
    // New engine-heap blocks the caller frees (or hands to a buffer); null on failure.
    virtual uint8_t* Compress(int offset, int size, unsigned int& outLength);
    virtual uint8_t* Decompress(unsigned int& outLength);
    // Appends a surface's pixels (RGBA, top row first) at the position, row by row; a row that
    // does not fit a buffer that cannot grow is dropped. Nothing for an id without a surface.
    // The other arguments are not used.
    virtual void GetSurface(int surface, int, int, int);
    // Fills the whole surface from width x height x 4 bytes at `offset`; nothing for an id
    // without a surface, a negative offset or a buffer too short. The last argument is not used.
    virtual void SetSurface(int surface, int offset, int);

    // Raw bytes at the position, no alignment: size x count bytes. Returns the bytes moved.
    int64_t Write(const void* source, uint64_t size, uint64_t count);
    int64_t Read(void* dest, uint64_t size, uint64_t count);
    // The text as a string value (null writes the one-character text "\x04").
    int Write(const char* text);
    // A string value read at the position, as a new engine-heap text the caller frees with
    // QXFree; null when nothing was read.
    char* ReadString();

    // Byte widths of the types; 0 for string, text and codes outside 1-12.
    static int SizeOf(eBuffer_Type type);
    // The alignment made from a request: its low 9 bits rounded up to a power of two (0 gives 1).
    static int AlignmentOf(int request);

    // Copies a region of `source` into `dest`, growing, wrapping or cutting as asked. Returns the
    // destination offset after the last byte written (modulo the destination size when it
    // wraps), or -1 when nothing could be copied.
    static int CopyMemoryToBuffer(IBuffer* dest, const unsigned char* source, int sourceLength,
                                  int sourceOffset, int size, int destOffset, bool mayGrow, bool destWraps,
                                  bool sourceWraps);
    static int CopyMemoryToMemory(unsigned char* dest, int destLength, const unsigned char* source,
                                  int sourceLength, int sourceOffset, int size, int destOffset,
                                  bool destWraps, bool sourceWraps);

    uint8_t* GetData() const { return m_pData; }
    int GetSize() const { return m_Size; }
    int GetAlignment() const { return m_Alignment; }
    eBuffer_Format GetKind() const { return m_Kind; }
    int64_t GetPosition() const { return m_Position; }
    int GetUsedSize() const { return m_UsedSize; }
    int GetWrapPhase() const { return m_WrapPhase; }
    void SetUsedSize(int used) { m_UsedSize = used < 0 ? 0 : (used > m_Size ? m_Size : used); }
    // The region of the used-size rule (saving, compressing, Base64 encoding): the offset is
    // kept inside 0..used-1, a negative size means "to the used end", and the size is cut at the
    // used size. Empty (0, 0) when nothing is used.
    void UsedRegion(int offset, int size, int64_t& regionOffset, int64_t& regionSize) const;

    // Pending users (asynchronous loads, buffer sounds) that forbid deleting the buffer.
    std::atomic<int32_t> m_OtherUsers{0};
    // Buffer sounds the mixer reads in place: while above 0 the storage may not move or go, so a
    // resize or a growing write fails as a refused allocation does (one debug line). Writes in
    // place are allowed.
    std::atomic<int32_t> m_AudioUsers{0};

protected:
    // A wrap buffer of size 0 behaves as a fixed one.
    bool Wraps() const { return m_Kind == eBuffer_Format_Wrap && m_Size > 0; }
    // Rounds the position up for a positioned Write or Read, wrapping a wrap buffer.
    void AlignPosition();
    // Brings `position` into 0..size-1 of a wrap buffer, advancing the wrap phase.
    int64_t WrapPosition(int64_t position);
    // Replaces the storage with `size` bytes (contents kept up to the smaller size, the rest
    // zero). False, with nothing changed, when the size is past 2^31 - 1, the heap refuses or
    // buffer sounds read the storage.
    bool SetStorage(int64_t size);
    // Stores or loads `count` bytes at `offset` byte by byte around the end of a wrap buffer.
    void PutWrapped(int64_t offset, const uint8_t* bytes, int64_t count);
    void GetWrapped(int64_t offset, uint8_t* bytes, int64_t count) const;
    void ExtendUsed(int64_t end);
    // The region of the full-size rule (digests): a wrap buffer's region starts inside the buffer
    // and may run around its end any number of times; other kinds clamp and cut at the size.
    void FullRegion(int offset, int size, int64_t& regionOffset, int64_t& regionSize) const;
    // Calls `feed` with each contiguous run of a full-size region, in order.
    template <typename Feed> void ForEachRun(int64_t offset, int64_t size, Feed feed) const;

    uint8_t* m_pStorage = nullptr;
    uint32_t m_StorageSize = 0;
    uint8_t* m_pData = nullptr;
    int32_t m_Size = 0;
    int32_t m_Alignment = 1;
    eBuffer_Format m_Kind = eBuffer_Format_Grow;
    int64_t m_Position = 0;
    int32_t m_UsedSize = 0;
    int32_t m_WrapPhase = 0;
    RValue m_Scratch{};
    bool m_OwnsStorage = true;
};

// Kinds fixed, grow, wrap and vbuffer.
class Buffer_Standard : public IBuffer
{
public:
    using IBuffer::IBuffer;
};

// Kind fast: byte-at-a-time access without alignment, growth or conversion of other types.
class Buffer_Fast : public IBuffer
{
public:
    using IBuffer::IBuffer;
    using IBuffer::Read;
    using IBuffer::Write;
    int Write(eBuffer_Type type, const RValue* value) override;
    int Read(eBuffer_Type type, RValue* out) override;
    void Peek(int64_t offset, eBuffer_Type type, RValue* out) override;
    void Poke(int64_t offset, eBuffer_Type type, const RValue* value) override;
};
