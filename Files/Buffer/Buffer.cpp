// The buffer object: kinds, typed and raw access, alignment, seeking and resizing.
#include "Files/Buffer/Buffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferValue.h"
#include "Files/Code/Hold.h"
#include "Files/Code/QXAlloc.h"
#include "Platform/MemoryManager.h"

static_assert(std::endian::native == std::endian::little, "buffers store values in host order");

namespace
{
// Sizes are kept in 32-bit signed fields, so no storage may be larger; Seek also uses this as the
// highest position.
constexpr int64_t kMaxBufferSize = INT32_MAX;

// Remainder that is never negative for a positive modulus: Mod(-3, 8) is 5, where % alone gives
// -3. The wrapping code relies on this to turn any offset into an index.
int64_t Mod(int64_t value, int64_t modulus)
{
    const int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}
} // namespace

// Narrows the bits of a single to a half: the exponent is rebased from 127 to 15 and the mantissa
// cut from 23 to 10 bits. Values too small become a signed zero and values too large a signed
// infinity.
uint16_t half_from_float(uint32_t floatBits)
{
    const uint32_t sign = (floatBits >> 16) & 0x8000u;
    const uint32_t e = (floatBits >> 23) & 0xFFu;
    const uint32_t m = floatBits & 0x7FFFFFu;
    if (e == 0xFFu && (m & 0x400000u)) return uint16_t(sign | 0x7E00u);
    // Bit 12 is the highest bit to be dropped. When it is set the kept part goes up by one, so
    // ties round away from zero: 1 + 2^-11 gives 0x3C01, not 0x3C00.
    const uint32_t rounded = (m & 0x1000u) ? m + 0x2000u : m;
    if (e < 113)
    {
        // Below 2^-14 the result is subnormal: the implicit leading 1 is made explicit and shifted
        // into the mantissa. For 2^-24, e is 103 and the shift 10, so 0x800000 becomes 0x2000 and
        // then 1, the smallest half. From a shift of 24 on nothing would be left.
        const uint32_t shift = 113 - e;
        if (shift >= 24) return uint16_t(sign);
        return uint16_t(sign | (((rounded | 0x800000u) >> shift) >> 13));
    }
    if (e <= 142)
    {
        // Rounding carried out of the mantissa, so the exponent goes up by one and the mantissa is
        // zero. At e = 142 this yields infinity: 65520 has mantissa 0x7FF000, rounds to 0x801000
        // and returns 0x7C00.
        if (rounded & 0x800000u) return uint16_t(sign | ((e - 111) << 10));
        return uint16_t(sign | ((e - 112) << 10) | (rounded >> 13));
    }
    return uint16_t(sign | 0x7C00u);
}

// Widens a half to the bits of a single without loss, since every half value, subnormals included,
// is exactly representable there.
uint32_t half_to_float(uint16_t halfBits)
{
    const uint32_t sign = uint32_t(halfBits & 0x8000u) << 16;
    uint32_t e = (halfBits >> 10) & 0x1Fu;
    uint32_t m = halfBits & 0x3FFu;
    if (e == 0)
    {
        if (m == 0) return sign;
        // A subnormal half is a normal single: shift the mantissa up to its leading 1.
        e = 113;
        // Each shift halves the scale, so the exponent drops with it. For the half 0x0001, ten
        // shifts reach 0x400 and e ends at 103, which is 2^-24.
        while (!(m & 0x400u))
        {
            m <<= 1;
            --e;
        }
        return sign | (e << 23) | ((m & 0x3FFu) << 13);
    }
    // An all-ones exponent stays all ones: a zero mantissa remains infinity, and a NaN keeps its
    // payload in the upper mantissa bits.
    if (e == 31) return sign | 0x7F800000u | (m << 13);
    return sign | ((e + 112) << 23) | (m << 13);
}

// ---------------------------------------------------------------------------------------------
// Value conversion shared by the typed operations and Fill.

namespace
{
// The readers' results for a real, inline: the common case of script values written into buffers.
int64_t RealToInt64(double value)
{
    // Both bounds are powers of two and exact as doubles; 2^63 itself no longer fits, hence the
    // strict comparison. NaN fails both tests and gives INT64_MIN like any value out of range.
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return static_cast<int64_t>(value);
    return INT64_MIN;
}

uint32_t RealToUint32(double value)
{
    // Negatives go through a signed 32-bit value, so -1 becomes 0xFFFFFFFF, and everything from
    // -2147483649 down ends at 0x80000000. Values from zero up keep the low 32 bits of their
    // 64-bit form: 4294967297 gives 1.
    if (value < 0) return value > -2147483649.0 ? uint32_t(int32_t(value)) : uint32_t(INT32_MIN);
    return uint32_t(RealToInt64(value)); // NaN included
}

// Converts a real straight into out.local and leaves bytes and length to the caller. It returns
// false for the 64-bit integer and text types, which BufferValueBytes then handles through the
// general readers.
bool RealBytes(eBuffer_Type type, double value, bool fillRule, BufferValueBytesOut& out)
{
    switch (type)
    {
    case eBuffer_U8:
    case eBuffer_S8:
        // Only the low byte is kept, so values wrap instead of saturating: 300 stores 44 and -1
        // stores 255.
        out.local[0] = uint8_t(RealToInt64(value));
        return true;
    case eBuffer_U16:
    case eBuffer_S16:
    {
        // The two readers differ only for large negative numbers. For -4294967297 the signed path
        // keeps the low bits and stores 0xFFFF, while RealToUint32 stops at 0x80000000, whose low
        // half stores 0.
        const bool signedRead = fillRule || type == eBuffer_S16;
        const uint16_t v = uint16_t(signedRead ? uint32_t(RealToInt64(value)) : RealToUint32(value));
        std::memcpy(out.local, &v, 2);
        return true;
    }
    case eBuffer_U32:
    case eBuffer_S32:
    {
        const bool signedRead = fillRule || type == eBuffer_S32;
        const uint32_t v = signedRead ? uint32_t(RealToInt64(value)) : RealToUint32(value);
        std::memcpy(out.local, &v, 4);
        return true;
    }
    case eBuffer_F16:
    {
        // The double is narrowed to a single first and to a half second, so the value can be
        // rounded twice.
        const uint16_t v = half_from_float(std::bit_cast<uint32_t>(float(value)));
        std::memcpy(out.local, &v, 2);
        return true;
    }
    case eBuffer_F32:
    {
        const float v = float(value);
        std::memcpy(out.local, &v, 4);
        return true;
    }
    case eBuffer_F64:
        std::memcpy(out.local, &value, 8);
        return true;
    case eBuffer_Bool:
        out.local[0] = !(value <= 0.5) ? 1 : 0; // a NaN counts as true
        return true;
    default:
        return false;
    }
}
} // namespace

// Turns a script value into the bytes to store and is the shared first step of the typed writes. A
// false result means there is nothing to store: the type is unknown or no text could be had.
bool BufferValueBytes(eBuffer_Type type, const RValue* value, bool fillRule, BufferValueBytesOut& out)
{
    out.bytes = out.local;
    // For text types this is 0 and is replaced below once the text's length is known.
    out.length = IBuffer::SizeOf(type);
    if (KIND_RValue(value) == VALUE_REAL && RealBytes(type, value->val, fillRule, out)) return true;
    switch (type)
    {
    case eBuffer_U8:
    case eBuffer_S8:
        out.local[0] = uint8_t(QXGetInt32(value, 0));
        return true;
    case eBuffer_U16:
    {
        const uint16_t v = uint16_t(fillRule ? uint32_t(QXGetInt32(value, 0)) : QXGetUint32(value, 0));
        std::memcpy(out.local, &v, 2);
        return true;
    }
    case eBuffer_S16:
    {
        const uint16_t v = uint16_t(QXGetInt32(value, 0));
        std::memcpy(out.local, &v, 2);
        return true;
    }
    case eBuffer_U32:
    {
        const uint32_t v = fillRule ? uint32_t(QXGetInt32(value, 0)) : QXGetUint32(value, 0);
        std::memcpy(out.local, &v, 4);
        return true;
    }
    case eBuffer_S32:
    {
        const int32_t v = QXGetInt32(value, 0);
        std::memcpy(out.local, &v, 4);
        return true;
    }
    case eBuffer_F16:
    {
        const uint16_t v = half_from_float(std::bit_cast<uint32_t>(float(QXGetReal(value, 0))));
        std::memcpy(out.local, &v, 2);
        return true;
    }
    case eBuffer_F32:
    {
        const float v = QXGetFloat(value, 0);
        std::memcpy(out.local, &v, 4);
        return true;
    }
    case eBuffer_F64:
    {
        const double v = QXGetReal(value, 0);
        std::memcpy(out.local, &v, 8);
        return true;
    }
    case eBuffer_Bool:
        out.local[0] = QXGetBool(value, 0) ? 1 : 0;
        return true;
    case eBuffer_U64:
    {
        const int64_t v = INT64_RValue(value);
        std::memcpy(out.local, &v, 8);
        return true;
    }
    case eBuffer_String:
    case eBuffer_Text:
    {
        const char* text = QXGetString(value, 0);
        if (!text) return false;
        // Text is not copied into local: bytes points at the string the reader returned, so it
        // must be used while that string still exists.
        out.bytes = reinterpret_cast<const uint8_t*>(text);
        // The string type stores its terminator and the text type does not: "abc" takes 4 bytes or
        // 3.
        out.length = int64_t(std::strlen(text)) + (type == eBuffer_String ? 1 : 0);
        return true;
    }
    }
    return false;
}

namespace
{
// The value of a fixed-width type from its little-endian bytes.
void ValueFromBytes(eBuffer_Type type, const uint8_t* bytes, RValue* out)
{
    switch (type)
    {
    case eBuffer_U8:
    case eBuffer_Bool:
        // The stored byte is returned as it is, so a bool slot holding 7 reads as 7, not 1.
        ReplaceInt32(out, bytes[0]);
        return;
    case eBuffer_S8:
        ReplaceInt32(out, int8_t(bytes[0]));
        return;
    case eBuffer_U16:
    case eBuffer_S16:
    {
        uint16_t v;
        std::memcpy(&v, bytes, 2);
        ReplaceInt32(out, type == eBuffer_U16 ? int32_t(v) : int32_t(int16_t(v)));
        return;
    }
    case eBuffer_U32:
    {
        uint32_t v;
        std::memcpy(&v, bytes, 4);
        // Values above 2147483647 do not fit a signed 32-bit number, so this type comes back as a
        // 64-bit integer.
        ReplaceInt64(out, int64_t(v));
        return;
    }
    case eBuffer_S32:
    {
        int32_t v;
        std::memcpy(&v, bytes, 4);
        ReplaceInt32(out, v);
        return;
    }
    case eBuffer_F16:
    {
        uint16_t v;
        std::memcpy(&v, bytes, 2);
        ReplaceReal(out, double(std::bit_cast<float>(half_to_float(v))));
        return;
    }
    case eBuffer_F32:
    {
        float v;
        std::memcpy(&v, bytes, 4);
        ReplaceReal(out, double(v));
        return;
    }
    case eBuffer_F64:
    {
        double v;
        std::memcpy(&v, bytes, 8);
        ReplaceReal(out, v);
        return;
    }
    case eBuffer_U64:
    {
        // The value is read as signed, so a stored number with its top bit set comes back
        // negative.
        int64_t v;
        std::memcpy(&v, bytes, 8);
        ReplaceInt64(out, v);
        return;
    }
    default:
        ReplaceReal(out, 0.0);
        return;
    }
}

bool IsText(eBuffer_Type type)
{
    return type == eBuffer_String || type == eBuffer_Text;
}

// The text from `start` to its NUL or to `end` as a string value; returns its length.
int64_t TextValue(const uint8_t* start, int64_t available, RValue* out)
{
    // The search stops at the end of the buffer, because stored text need not have a terminator.
    const void* nul = available > 0 ? std::memchr(start, 0, size_t(available)) : nullptr;
    if (nul)
    {
        QXCreateString(out, reinterpret_cast<const char*>(start));
        // The terminator is not counted; Read adds one to step over it, while Peek ignores the
        // result.
        return static_cast<const uint8_t*>(nul) - start;
    }
    // No terminator inside the buffer: the text runs to its end.
    const std::string text(reinterpret_cast<const char*>(start), size_t(std::max<int64_t>(available, 0)));
    QXCreateString(out, text.c_str());
    return available;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction.

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int size, eBuffer_Format kind, int alignment)
    : m_Alignment(AlignmentOf(alignment)), m_Kind(kind)
{
    // SetStorage uses m_Alignment to pad the block, so the alignment has to be set before this
    // call. A negative size counts as 0, and a failed allocation is not reported here.
    SetStorage(std::max(size, 0));
}

// Works directly in the given memory, with no copy and no shift to an aligned start. Null memory
// forces the size to 0 whatever was asked for. With `owns` set the block is later passed to
// MemoryManager::Free, so it must come from that allocator.
IBuffer::IBuffer(void* memory, int size, eBuffer_Format kind, int alignment, bool owns)
    : m_pStorage(static_cast<uint8_t*>(memory)), m_StorageSize(uint32_t(std::max(size, 0))),
      m_pData(static_cast<uint8_t*>(memory)), m_Size(memory ? std::max(size, 0) : 0),
      m_Alignment(AlignmentOf(alignment)), m_Kind(kind), m_OwnsStorage(owns)
{
}

IBuffer::~IBuffer()
{
    // m_pStorage is the address that was allocated; m_pData may lie a few bytes further on and
    // must not be freed.
    if (m_OwnsStorage) MemoryManager::Free(m_pStorage);
    FREE_RValue(&m_Scratch);
}

int IBuffer::SizeOf(eBuffer_Type type)
{
    // Indexed by type - 1, as the types count from 1. A width of 0 marks types whose length
    // depends on their content, and unknown types give 0 as well.
    static constexpr int kWidths[13] = {1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    if (type < eBuffer_U8 || type > eBuffer_Text) return 0;
    return kWidths[type - 1];
}

// Keeps the low nine bits of the request and rounds them up to a power of two, which the masking
// in SetStorage needs: 0 gives 1, 3 gives 4, 300 gives 512, and 512 itself masks to 0 and gives 1.
int IBuffer::AlignmentOf(int request)
{
    const int bits = request & 511;
    int alignment = 1;
    while (alignment < bits)
        alignment <<= 1;
    return alignment;
}

// Moves the contents to a new aligned block of `size` bytes. All refusals and the allocation come
// before the first member changes, so after a false result the old storage is still intact. Any
// pointer taken from m_pData earlier is stale after success.
bool IBuffer::SetStorage(int64_t size)
{
    if (size < 0 || size > kMaxBufferSize) return false;
    if (Hold_Refuses(this, "the buffer")) return false;
    // Playing sounds read this memory directly, and replacing the block would free it under them.
    if (const int32_t sounds = m_AudioUsers.load(); sounds > 0)
    {
        dbg_csol->Output("Buffer storage read by %d sounds: it cannot be moved\n", sounds);
        return false;
    }
    // The extra bytes leave room to move the start forward. With alignment 16 and a block starting
    // 8 past a boundary, data begins 8 bytes in and `size` bytes still fit behind it.
    const uint64_t bytes = uint64_t(size) + uint64_t(m_Alignment);
    auto* storage = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    if (!storage) return false;
    const uintptr_t misalignment = reinterpret_cast<uintptr_t>(storage) & uintptr_t(m_Alignment - 1);
    uint8_t* data = storage + (misalignment ? uintptr_t(m_Alignment) - misalignment : 0);
    // Shrinking keeps only the front of the contents. The copy has to happen before the old block
    // is released below.
    const int64_t kept = std::min<int64_t>(m_Size, size);
    if (m_pData && kept > 0) std::memcpy(data, m_pData, size_t(kept));
    // Memory handed in without ownership stays with its owner; from here on the buffer owns.
    if (m_OwnsStorage) MemoryManager::Free(m_pStorage);
    m_pStorage = storage;
    m_StorageSize = uint32_t(bytes);
    m_pData = data;
    m_Size = int32_t(size);
    m_OwnsStorage = true;
    // m_Position is not corrected here and may lie beyond a smaller size; Resize takes care of
    // that.
    if (m_UsedSize > m_Size) m_UsedSize = m_Size;
    return true;
}

void IBuffer::ExtendUsed(int64_t end)
{
    // The used size only grows here, so writing near the start keeps a higher mark, and it never
    // passes the real size.
    if (end > m_UsedSize) m_UsedSize = int32_t(std::min<int64_t>(end, m_Size));
}

// Brings a position into 0 to size - 1. m_WrapPhase records, modulo the alignment, how many bytes
// the completed passes covered, so AlignPosition can align as if the data ran on without a break.
// The size must not be 0. For size 10, alignment 4 and position 10, the position becomes 0 and the
// phase 2.
int64_t IBuffer::WrapPosition(int64_t position)
{
    const int64_t size = m_Size;
    const int64_t a = m_Alignment;
    if (position >= size)
    {
        const int64_t passes = position / size;
        position -= passes * size;
        m_WrapPhase = int32_t(Mod(m_WrapPhase + Mod(passes, a) * Mod(size, a), a));
    }
    else if (position < 0)
    {
        // Rounded up, so that even a single byte before the start takes one whole pass back: -3 in
        // a size of 10 becomes 7, and -10 becomes 0.
        const int64_t passes = (-position + size - 1) / size;
        position += passes * size;
        m_WrapPhase = int32_t(Mod(m_WrapPhase - Mod(passes, a) * Mod(size, a), a));
    }
    return position;
}

// Rounds the position up to the next multiple of the alignment before a typed access, whatever the
// width of the type.
void IBuffer::AlignPosition()
{
    const bool wraps = Wraps();
    if (m_Alignment > 1)
    {
        const int64_t a = m_Alignment;
        const int64_t phase = wraps ? m_WrapPhase : 0;
        // The phase is added for the rounding and taken off again. With alignment 4, position 5
        // and phase 0 give 8; position 0 with phase 2 gives 2, since byte 12 of the continuous
        // stream is the next multiple.
        m_Position = (m_Position + phase + a - 1) / a * a - phase;
    }
    // Rounding can pass the end, and an earlier byte write may have left the position exactly on
    // it.
    if (wraps && m_Position >= m_Size) m_Position = WrapPosition(m_Position);
}

// Copies up to the end and continues at the start, without touching the position or the phase. In
// a size of 10, four bytes at offset 8 go to 8, 9, 0 and 1.
void IBuffer::PutWrapped(int64_t offset, const uint8_t* bytes, int64_t count)
{
    int64_t at = Mod(offset, m_Size);
    while (count > 0)
    {
        const int64_t chunk = std::min(count, m_Size - at);
        std::memcpy(m_pData + at, bytes, size_t(chunk));
        bytes += chunk;
        count -= chunk;
        at = 0;
    }
}

// The reading counterpart of PutWrapped, which likewise leaves the position alone so that Peek has
// no side effect.
void IBuffer::GetWrapped(int64_t offset, uint8_t* bytes, int64_t count) const
{
    int64_t at = Mod(offset, m_Size);
    while (count > 0)
    {
        const int64_t chunk = std::min(count, m_Size - at);
        std::memcpy(bytes, m_pData + at, size_t(chunk));
        bytes += chunk;
        count -= chunk;
        at = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Typed access.

int IBuffer::Write(eBuffer_Type type, const RValue* value)
{
    // The position stays aligned even when the write then fails.
    AlignPosition();
    if (m_Position >= m_Size && m_Kind != eBuffer_Format_Grow) return -2;
    if (type < eBuffer_U8 || type > eBuffer_Text || !value) return -1;
    // RealBytes fills only v.local, so bytes and length must be set before it is called directly.
    BufferValueBytesOut v;
    v.bytes = v.local;
    v.length = SizeOf(type);
    // Numbers are the common case; the conversion of a real is inlined here.
    const bool number = KIND_RValue(value) == VALUE_REAL && RealBytes(type, value->val, false, v);
    if (!number && !BufferValueBytes(type, value, false, v)) return -1;

    const int64_t end = m_Position + v.length;
    const bool wraps = Wraps();
    if (end > m_Size)
    {
        if (m_Kind == eBuffer_Format_Grow)
        {
            // Doubles until the value fits: 64 bytes with an end at 70 become 128. An empty buffer
            // starts at exactly the size needed, as doubling 0 would never finish. A result over
            // the limit is refused by SetStorage.
            int64_t size = m_Size == 0 ? end : m_Size;
            while (size < end)
                size *= 2;
            if (!SetStorage(size)) return -2;
        }
        else if (!wraps)
        {
            // A value that does not fit completely is not stored at all.
            return -2;
        }
    }

    if (!wraps)
    {
        // Taken only now, because growing above may have moved m_pData.
        uint8_t* at = m_pData + m_Position;
        // Fixed widths as fixed-size copies, so they become plain stores.
        switch (v.length)
        {
        case 1:
            *at = v.bytes[0];
            break;
        case 2:
            std::memcpy(at, v.bytes, 2);
            break;
        case 4:
            std::memcpy(at, v.bytes, 4);
            break;
        case 8:
            std::memcpy(at, v.bytes, 8);
            break;
        default:
            if (v.length > 0) std::memcpy(at, v.bytes, size_t(v.length));
        }
        m_Position = end;
    }
    else if (type == eBuffer_U8 || type == eBuffer_S8)
    {
        // A byte leaves the position at the size; the next access wraps it.
        m_pData[m_Position++] = v.bytes[0];
    }
    else
    {
        // Byte by byte, since a value may straddle the end; going through WrapPosition also keeps
        // the phase right for the next alignment.
        for (int64_t i = 0; i < v.length; ++i)
        {
            m_pData[m_Position++] = v.bytes[i];
            if (m_Position == m_Size) m_Position = WrapPosition(m_Position);
        }
    }
    ExtendUsed(m_Position);
    return 0;
}

int IBuffer::Read(eBuffer_Type type, RValue* out)
{
    ReplaceReal(out, 0.0);
    AlignPosition();
    if (m_Position >= m_Size)
    {
        // Running off the end is signalled twice: -3.0 in the value and -1 as the result. An
        // unknown type, by contrast, leaves 0.0.
        ReplaceReal(out, -3.0);
        return -1;
    }
    if (IsText(type))
    {
        // Text ends at the end of the buffer even in the wrapping kind; it does not continue at
        // the start.
        const int64_t length = TextValue(m_pData + m_Position, m_Size - m_Position, out);
        // Past the terminator, or one byte past the end when the text ran to it.
        m_Position += length + 1;
        return 0;
    }
    const int width = SizeOf(type);
    if (width == 0) return -1;

    // Eight bytes hold the widest fixed type.
    uint8_t bytes[8];
    if (Wraps())
    {
        for (int i = 0; i < width; ++i)
        {
            bytes[i] = m_pData[m_Position++];
            if (m_Position == m_Size) m_Position = WrapPosition(m_Position);
        }
    }
    else
    {
        if (m_Position + width > m_Size)
        {
            ReplaceReal(out, -3.0);
            return -1;
        }
        std::memcpy(bytes, m_pData + m_Position, size_t(width));
        m_Position += width;
    }
    ValueFromBytes(type, bytes, out);
    return 0;
}

// Reads at an offset without aligning or moving the position. Outside the buffer it returns with
// `out` unchanged, so the caller should set a default first.
void IBuffer::Peek(int64_t offset, eBuffer_Type type, RValue* out)
{
    if (offset < 0) return;
    const bool wraps = Wraps();
    if (wraps) offset = Mod(offset, m_Size);
    if (IsText(type))
    {
        // An offset equal to the size is allowed and gives the empty text.
        if (offset > m_Size) return;
        TextValue(m_pData ? m_pData + offset : nullptr, m_Size - offset, out);
        return;
    }
    const int width = SizeOf(type);
    if (width == 0)
    {
        ReplaceReal(out, 0.0);
        return;
    }
    uint8_t bytes[8];
    if (wraps)
    {
        GetWrapped(offset, bytes, width);
    }
    else
    {
        // Subtracting the width from the size, instead of adding it to the offset, avoids overflow
        // for very large offsets.
        if (offset > int64_t(m_Size) - width) return;
        std::memcpy(bytes, m_pData + offset, size_t(width));
    }
    ValueFromBytes(type, bytes, out);
}

// Stores at an offset without aligning or moving the position. It never enlarges the buffer, not
// even the growing kind: a value that would cross the end is silently dropped.
void IBuffer::Poke(int64_t offset, eBuffer_Type type, const RValue* value)
{
    if (offset < 0 || type < eBuffer_U8 || type > eBuffer_Text || !value) return;
    BufferValueBytesOut v;
    if (!BufferValueBytes(type, value, false, v)) return;
    if (Wraps())
    {
        offset = Mod(offset, m_Size);
        PutWrapped(offset, v.bytes, v.length);
    }
    else
    {
        if (offset > int64_t(m_Size) - v.length) return;
        if (v.length > 0) std::memcpy(m_pData + offset, v.bytes, size_t(v.length));
    }
    // When a value wrapped, the sum lies beyond the size and ExtendUsed cuts it back: offset 8
    // plus 4 bytes in a size of 10 marks all 10 as used.
    ExtendUsed(offset + v.length);
}

int IBuffer::WriteArray(eBuffer_Type type, const unsigned char* bytes, int count)
{
    // Bytes are the only element type taken here; anything else returns -4. They go to the current
    // position unaligned, and the wrapping kind gets no special treatment.
    if (type != eBuffer_U8) return -4;
    if (count < 0 || (!bytes && count > 0)) return -1;
    const int64_t end = m_Position + count;
    if (end > m_Size)
    {
        if (m_Kind != eBuffer_Format_Grow) return -2;
        // Grows to twice the size or to the end, whichever is larger: from 100 bytes, an end at
        // 120 gives 200 and an end at 290 gives 290.
        if (!SetStorage(std::max<int64_t>(2 * int64_t(m_Size), end))) return -2;
    }
    if (count > 0) std::memcpy(m_pData + m_Position, bytes, size_t(count));
    m_Position = end;
    ExtendUsed(m_Position);
    return 0;
}

// Moves the position and returns it. The two absolute origins clear the wrap phase, while a
// relative move in a wrapping buffer carries it along so that alignment continues across the end.
int64_t IBuffer::Seek(eBuffer_Seek origin, int64_t offset)
{
    switch (origin)
    {
    case eBuffer_Start:
        // The limit is the largest possible size, not the current one, so the position may lie
        // past the end. A growing buffer then extends on the next write, and a wrapping one folds
        // it back on the next access.
        m_Position = std::clamp<int64_t>(offset, 0, kMaxBufferSize);
        m_WrapPhase = 0;
        break;
    case eBuffer_Relative:
    {
        // Clamped so the sum cannot overflow; any such offset lands far outside the buffer anyway.
        const int64_t position =
            m_Position + std::clamp<int64_t>(offset, -(int64_t(1) << 62), int64_t(1) << 62);
        if (Wraps())
            m_Position = position >= 0 && position < m_Size ? position : WrapPosition(position);
        else
            m_Position = std::clamp<int64_t>(position, 0, kMaxBufferSize);
        break;
    }
    case eBuffer_End:
        // The offset counts backwards from the end: 3 in a size of 10 gives position 7. Negative
        // offsets count as 0 and larger ones stop at the start.
        m_Position = m_Size - std::min<int64_t>(std::max<int64_t>(offset, 0), m_Size);
        m_WrapPhase = 0;
        break;
    default:
        break;
    }
    return m_Position;
}

int IBuffer::Resize(int size)
{
    // A refused resize returns the old size, so callers detect failure by comparing the result
    // with their request.
    if (size < 0 || !SetStorage(size)) return m_Size;
    // A position that no longer lies inside goes back to the start, not to the new end.
    if (m_Position >= size)
    {
        m_Position = 0;
        m_WrapPhase = 0;
    }
    // Everything before the position counts as used, up to the new size.
    m_UsedSize = int32_t(std::min<int64_t>(size, std::max<int64_t>(m_UsedSize, m_Position)));
    return m_Size;
}

// ---------------------------------------------------------------------------------------------
// Raw and text access.

int64_t IBuffer::Write(const void* source, uint64_t size, uint64_t count)
{
    uint64_t total = 0;
    // A byte count that overflows 64 bits is treated like an empty request, and nothing is
    // written.
    if (!source || __builtin_mul_overflow(size, count, &total) || total == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    // Raw access starts at the position as it stands, without aligning it.
    int64_t position = std::max<int64_t>(m_Position, 0);

    if (m_Kind == eBuffer_Format_Grow)
    {
        // The growing kind takes all the bytes or none. Storage is enlarged to exactly the end
        // needed, not doubled as in the typed write.
        if (total > uint64_t(kMaxBufferSize - position)) return 0;
        const int64_t end = position + int64_t(total);
        if (end > m_Size && !SetStorage(end)) return 0;
        std::memcpy(m_pData + position, bytes, size_t(total));
        m_Position = end;
        ExtendUsed(end);
        return int64_t(total);
    }
    // WrapPosition divides by the size, so an empty buffer has to leave before it.
    if (m_Size == 0) return 0;
    if (Wraps())
    {
        position = WrapPosition(position);
        const int64_t start = position;
        // All the bytes are accepted even if they exceed the buffer; later ones then overwrite
        // earlier ones.
        uint64_t left = total;
        while (left > 0)
        {
            const int64_t chunk = int64_t(std::min<uint64_t>(left, uint64_t(m_Size - position)));
            std::memcpy(m_pData + position, bytes, size_t(chunk));
            bytes += chunk;
            left -= uint64_t(chunk);
            position += chunk;
            if (position == m_Size) position = WrapPosition(position);
        }
        m_Position = position;
        // The wrapped position no longer shows how far the data reached, so the mark is worked out
        // from the start. In a size of 10, 4 bytes from 8 give 12, cut to 10, while the position
        // is 2.
        ExtendUsed(total >= uint64_t(m_Size) ? m_Size : start + int64_t(total));
        return int64_t(std::min<uint64_t>(total, INT64_MAX));
    }
    if (position >= m_Size) return 0;
    // Unlike the typed write, this stores as much as fits and returns the shorter count.
    const int64_t written = int64_t(std::min<uint64_t>(total, uint64_t(m_Size - position)));
    std::memcpy(m_pData + position, bytes, size_t(written));
    m_Position = position + written;
    ExtendUsed(m_Position);
    return written;
}

int64_t IBuffer::Read(void* dest, uint64_t size, uint64_t count)
{
    uint64_t total = 0;
    if (!dest || __builtin_mul_overflow(size, count, &total) || total == 0 || m_Size == 0) return 0;
    auto* bytes = static_cast<uint8_t*>(dest);
    int64_t position = std::max<int64_t>(m_Position, 0);
    if (Wraps())
    {
        position = WrapPosition(position);
        // A request longer than the buffer goes round again and delivers the same bytes
        // repeatedly.
        uint64_t left = total;
        while (left > 0)
        {
            const int64_t chunk = int64_t(std::min<uint64_t>(left, uint64_t(m_Size - position)));
            std::memcpy(bytes, m_pData + position, size_t(chunk));
            bytes += chunk;
            left -= uint64_t(chunk);
            position += chunk;
            if (position == m_Size) position = WrapPosition(position);
        }
        m_Position = position;
        return int64_t(std::min<uint64_t>(total, INT64_MAX));
    }
    if (position >= m_Size) return 0;
    // The limit is the full size, not the used size, so bytes never written can be returned too.
    const int64_t read = int64_t(std::min<uint64_t>(total, uint64_t(m_Size - position)));
    std::memcpy(bytes, m_pData + position, size_t(read));
    m_Position = position + read;
    return read;
}

int IBuffer::Write(const char* text)
{
    // A null text is stored as a string of the single byte 4, which ReadString returns as that
    // text, not as null. Going through the typed write brings its alignment and growth along.
    QXCreateString(&m_Scratch, text ? text : "\x04");
    const int result = Write(eBuffer_String, &m_Scratch);
    // Released only after the write, which may take its bytes straight from this string.
    FREE_RValue(&m_Scratch);
    return result;
}

char* IBuffer::ReadString()
{
    // Stays null when the read fails, whereas an empty stored string gives an empty copy. The copy
    // belongs to the caller and is made before the scratch value is released.
    char* copy = nullptr;
    if (Read(eBuffer_String, &m_Scratch) == 0)
    {
        const char* text = RValue_Text(&m_Scratch);
        copy = QXStrDup(text ? text : "");
    }
    FREE_RValue(&m_Scratch);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// The fast kind.

int Buffer_Fast::Write(eBuffer_Type type, const RValue* value)
{
    // The fast kind handles single bytes only and skips alignment, wrapping and growth: another
    // type returns -4 and a position at the end -2.
    if (type != eBuffer_U8) return -4;
    if (m_Position >= m_Size) return -2;
    if (!value) return -1;
    const uint8_t byte = uint8_t(QXGetInt32(value, 0));
    // Called with the position after this byte, before the store advances it.
    ExtendUsed(m_Position + 1);
    m_pData[m_Position++] = byte;
    return 0;
}

int Buffer_Fast::Read(eBuffer_Type type, RValue* out)
{
    ReplaceReal(out, 0.0);
    if (type != eBuffer_U8) return -4;
    // At the end `out` keeps 0.0 and the result is -2, where the general Read gives -3.0 and -1.
    // The value read is a real here, not an integer.
    if (m_Position >= m_Size) return -2;
    ReplaceReal(out, double(m_pData[m_Position++]));
    return 0;
}

void Buffer_Fast::Peek(int64_t offset, eBuffer_Type type, RValue* out)
{
    // Set first, so an offset outside the buffer or another type reads as 0.0, while the general
    // Peek may leave `out` untouched.
    ReplaceReal(out, 0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size) ReplaceReal(out, double(m_pData[offset]));
}

void Buffer_Fast::Poke(int64_t offset, eBuffer_Type type, const RValue* value)
{
    if (type != eBuffer_U8 || offset < 0 || offset >= m_Size || !value) return;
    // Only the low byte of the integer is stored, so 256 becomes 0.
    const uint8_t byte = uint8_t(QXGetInt32(value, 0));
    ExtendUsed(offset + 1);
    m_pData[offset] = byte;
}
