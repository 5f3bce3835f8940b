/*
 * Checks buffers at the level of bytes as well as values: typed, raw and text access, seeks,
 * peeks, pokes and resizing under the fixed, grow, wrap, vbuffer and fast kinds. Tests with a
 * table build a fresh buffer for each row, so no position, used size or wrap phase carries over.
 * Sequential reads and writes share the position, which is why a test seeks back before it reads
 * what it wrote, while Peek and Poke name their own offset. The expected bytes are little-endian.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/ValueTestSupport.h"

namespace
{
// Copies GetSize() bytes, not just the used ones, so comparisons also cover storage that was never
// written, such as the zeros after a growth.
std::vector<uint8_t> Bytes(const IBuffer& b)
{
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize());
}

// Fills every byte with 0xAA through the raw writer and rewinds, so skipped bytes show.
void Prefill(IBuffer& b)
{
    const std::vector<uint8_t> marks(size_t(b.GetSize()), 0xAA);
    b.Write(marks.data(), 1, marks.size());
    // The rewind matters because the raw write leaves the position at the end, where the next
    // typed write would start.
    b.Seek(eBuffer_Start, 0);
}

// The placeholder turns a value of the wrong kind into a readable mismatch; a null pointer would
// make the std::string constructor fail.
std::string Text(const RValue& v)
{
    const char* text = KIND_RValue(&v) == VALUE_STRING ? RValue_Text(&v) : nullptr;
    return text ? text : "<not a text>";
}
} // namespace

TEST(Buffer, AlignmentUsesTheLowNineBits)
{
    const struct
    {
        // The request is masked with 511, 0 becomes 1, and the rest rounds up to a power of two.
        // So 17 gives 32 and 300 gives 512, while 512 masks to 0 and gives 1, and 516 masks to 4.
        int request, alignment;
    } cases[] = {{0, 1},     {1, 1},     {2, 2},   {3, 4},    {5, 8},    {16, 16}, {17, 32},
                 {300, 512}, {511, 512}, {512, 1}, {1024, 1}, {1025, 1}, {513, 1}, {516, 4}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IBuffer::AlignmentOf(c.request), c.alignment) << c.request;
        Buffer_Standard b(8, eBuffer_Format_Fixed, c.request);
        EXPECT_EQ(b.GetAlignment(), c.alignment);
        // Tests the real address, not just the reported number. With 8 bytes of storage and
        // alignments up to 512, the size alone cannot make this hold.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % uintptr_t(c.alignment), 0u) << c.request;
    }
}

TEST(Buffer, TypedValuesRoundTrip)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        // Integers keep their low bits: 300 as U8 is 300 - 256 = 44, and 200 as S8 is 200 - 256 =
        // -56.
        eBuffer_Type type;
        TestValue in;
        // The kind read back depends on the buffer type, not on what was written. U32 comes back
        // as Int64 because 4294967295 does not fit a signed 32-bit value, and Bool comes back as
        // Int32.
        TestValue out;
        // For halves, 65504 is the largest finite value and 65520, midway to 65536, already
        // becomes infinity. A normal half rounds to nearest, but a subnormal one drops its
        // fraction: 1e-5 * 2^24 is about 167.8 and is stored as 167, or 0xA7.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {eBuffer_U8, Real(300), Int32(44), {0x2C}},
        {eBuffer_S8, Real(200), Int32(-56), {0xC8}},
        {eBuffer_U16, Real(65535), Int32(65535), {0xFF, 0xFF}},
        {eBuffer_S16, Real(-2), Int32(-2), {0xFE, 0xFF}},
        {eBuffer_U32, Real(4294967295.0), Int64(4294967295LL), {0xFF, 0xFF, 0xFF, 0xFF}},
        {eBuffer_S32, Real(-1), Int32(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
        {eBuffer_F16, Real(65504), Real(65504), {0xFF, 0x7B}},
        {eBuffer_F16, Real(65520), Real(inf), {0x00, 0x7C}},
        {eBuffer_F16, Real(70000), Real(inf), {0x00, 0x7C}},
        {eBuffer_F16, Real(-70000), Real(-inf), {0x00, 0xFC}},
        {eBuffer_F16, Real(1e-10), Real(0), {0x00, 0x00}},
        {eBuffer_F16, Real(NaN()), Real(NaN()), {0x00, 0x7E}},
        {eBuffer_F16, Real(-2.5), Real(-2.5), {0x00, 0xC1}},
        {eBuffer_F16, Real(0.0001), Real(0.000100016593933105469), {0x8E, 0x06}}, // rounded up
        {eBuffer_F16, Real(1e-5), Real(167.0 / 16777216.0), {0xA7, 0x00}},        // subnormal half
        {eBuffer_F32, Real(0.1), Real(double(0.1f)), {0xCD, 0xCC, 0xCC, 0x3D}},
        {eBuffer_F64, Real(-1.5), Real(-1.5), {0, 0, 0, 0, 0, 0, 0xF8, 0xBF}},
        {eBuffer_Bool, Real(0.7), Int32(1), {0x01}},
        {eBuffer_U64, Int64(-2), Int64(-2), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {eBuffer_String, Str("hi"), Str("hi"), {'h', 'i', 0}},
        {eBuffer_String, Real(5), Str("5"), {'5', 0}},
        {eBuffer_Text, Str("hi"), Str("hi"), {'h', 'i'}},
    };
    for (Case& c : cases)
    {
        // The rows share the same assertion lines, so a failure needs this trace to tell which row
        // it came from.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bytes " << c.bytes.size());
        // Growing from 0 with alignment 1 makes the storage exactly as large as the value, so the
        // whole buffer can be compared with the row's bytes.
        Buffer_Standard b(0, eBuffer_Format_Grow, 1);
        ASSERT_EQ(b.Write(c.type, &c.in.v), 0);
        EXPECT_EQ(Bytes(b), c.bytes);
        EXPECT_EQ(b.GetUsedSize(), int(c.bytes.size()));
        b.Seek(eBuffer_Start, 0);
        TestValue got;
        ASSERT_EQ(b.Read(c.type, &got.v), 0);
        // Must stop the test on a mismatch, since the switch below picks the member to compare by
        // this kind.
        ASSERT_EQ(KIND_RValue(&got.v), KIND_RValue(&c.out.v));
        switch (KIND_RValue(&got.v))
        {
        case VALUE_REAL:
            // NaN is unequal to itself, so EXPECT_EQ would fail even on a correct result.
            if (std::isnan(c.out.v.val))
                EXPECT_TRUE(std::isnan(got.v.val));
            else
                EXPECT_EQ(got.v.val, c.out.v.val);
            break;
        case VALUE_INT32:
            EXPECT_EQ(got.v.v32, c.out.v.v32);
            break;
        case VALUE_INT64:
            EXPECT_EQ(got.v.v64, c.out.v.v64);
            break;
        default:
            EXPECT_EQ(Text(got.v), Text(c.out.v));
        }
        // A text without its NUL runs to the end: the position ends one past the size.
        EXPECT_EQ(b.GetPosition(),
                  c.type == eBuffer_Text ? int64_t(c.bytes.size()) + 1 : int64_t(c.bytes.size()));
    }
}

TEST(Buffer, U32AndS32ReadTheSameBytesDifferently)
{
    Buffer_Standard b(4, eBuffer_Format_Fixed, 1);
    TestValue all = Real(4294967295.0);
    // Poke and both Peeks use offset 0 and leave the position alone, so no seek is needed between
    // them.
    b.Poke(0, eBuffer_U32, &all.v);
    TestValue u, s;
    b.Peek(0, eBuffer_U32, &u.v);
    b.Peek(0, eBuffer_S32, &s.v);
    EXPECT_EQ(KIND_RValue(&u.v), VALUE_INT64);
    EXPECT_EQ(u.v.v64, 4294967295LL);
    EXPECT_EQ(KIND_RValue(&s.v), VALUE_INT32);
    EXPECT_EQ(s.v.v32, -1);
}

TEST(Buffer, WritesAtTheEdges)
{
    struct Case
    {
        const char* name;
        int size;
        eBuffer_Format kind;
        int alignment;
        int64_t seek;
        eBuffer_Type type;
        // 0 means written, -2 means no room and -1 means an unknown type.
        int result;
        // Checked after refused writes too. Alignment is applied before the room check: from 1
        // with alignment 4 the position moves to 4, the U32 finds no room, and the position stays
        // at 4.
        int64_t position;
        std::vector<uint8_t> bytes; // the whole buffer after the write; it starts as 0xAA bytes
    };
    // A byte still holding this mark was not touched. Storage added by growth is zero instead: 9 +
    // 4 = 13 bytes are needed, the size doubles from 10 to 20, and bytes 13 to 19 read 0.
    const uint8_t A = 0xAA;
    const Case cases[] = {
        {"alignment 4 skips 5-7 without clearing them",
         10,
         eBuffer_Format_Fixed,
         4,
         5,
         eBuffer_U8,
         0,
         9,
         {A, A, A, A, A, A, A, A, 1, A}},
        {"grow 10 at 9 doubles to 20", 10, eBuffer_Format_Grow, 1, 9, eBuffer_U32, 0, 13, {A, A, A, A, A,
                                                                                           A, A, A, A, 1,
                                                                                           2, 3, 4, 0, 0,
                                                                                           0, 0, 0, 0, 0}},
        {"grow 0 takes exactly the value", 0, eBuffer_Format_Grow, 1, 0, eBuffer_U16, 0, 2, {1, 2}},
        {"wrap splits a value over the end",
         6,
         eBuffer_Format_Wrap,
         1,
         4,
         eBuffer_U32,
         0,
         2,
         {3, 4, A, A, 1, 2}},
        {"wrap byte stays at the size", 4, eBuffer_Format_Wrap, 1, 3, eBuffer_U8, 0, 4, {A, A, A, 1}},
        {"fixed refuses, alignment 1 keeps the position",
         4,
         eBuffer_Format_Fixed,
         1,
         1,
         eBuffer_U32,
         -2,
         1,
         {A, A, A, A}},
        {"fixed refuses, alignment 4 has moved it",
         4,
         eBuffer_Format_Fixed,
         4,
         1,
         eBuffer_U32,
         -2,
         4,
         {A, A, A, A}},
        {"fixed full", 4, eBuffer_Format_Fixed, 1, 4, eBuffer_U8, -2, 4, {A, A, A, A}},
        {"vbuffer acts as fixed", 4, eBuffer_Format_VBuffer, 1, 2, eBuffer_U32, -2, 2, {A, A, A, A}},
        {"bad type", 4, eBuffer_Format_Fixed, 1, 0, eBuffer_Type(14), -1, 0, {A, A, A, A}},
        {"wrap of size 0 acts as fixed", 0, eBuffer_Format_Wrap, 1, 0, eBuffer_U8, -2, 0, {}},
        {"grow past 2^31 - 1 is refused", 16, eBuffer_Format_Grow, 1, (int64_t(1) << 31) - 10, eBuffer_U64,
         -2, (int64_t(1) << 31) - 10, std::vector<uint8_t>(16, A)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer_Standard b(c.size, c.kind, c.alignment);
        Prefill(b);
        // Has to follow Prefill, which rewinds to 0. A start seek on a grow buffer may go far past
        // the size; storage is not touched until a write.
        b.Seek(eBuffer_Start, c.seek);
        // Each width gets its bytes 1, 2, 3, ... in order.
        TestValue value = c.type == eBuffer_U64 ? Int64(0x0807060504030201)
                                                : Real(c.type == eBuffer_U16  ? 0x0201
                                                       : c.type == eBuffer_U8 ? 1
                                                                              : 0x04030201);
        EXPECT_EQ(b.Write(c.type, &value.v), c.result);
        EXPECT_EQ(b.GetPosition(), c.position);
        EXPECT_EQ(Bytes(b), c.bytes);
    }
}

TEST(Buffer, WrapPhaseKeepsAlignmentAcrossTheEnd)
{
    // The size is deliberately no multiple of the alignment. Position 0 on the second pass is then
    // byte 6 of the stream, so aligning by position alone would give the wrong place.
    Buffer_Standard b(6, eBuffer_Format_Wrap, 4);
    Prefill(b);
    TestValue word = Real(0x04030201), half = Real(0x0605), next = Real(0x0807);
    ASSERT_EQ(b.Write(eBuffer_U32, &word.v), 0);
    ASSERT_EQ(b.Write(eBuffer_U16, &half.v), 0); // bytes 4-5, then the position wraps
    EXPECT_EQ(b.GetPosition(), 0);
    // The phase is the number of bytes passed by wrapping, modulo the alignment: 6 mod 4 = 2.
    EXPECT_EQ(b.GetWrapPhase(), 2);
    ASSERT_EQ(b.Write(eBuffer_U16, &next.v), 0); // 6 bytes passed: the next multiple of 4 is at 2
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 7, 8, 5, 6}));
    EXPECT_EQ(b.GetPosition(), 4);

    // Reads wrap the same way, also right after the last byte.
    b.Seek(eBuffer_Start, 4);
    TestValue got;
    ASSERT_EQ(b.Read(eBuffer_U32, &got.v), 0);
    // Bytes 5, 6 come from offsets 4-5 and 1, 2 from offsets 0-1. This also needs the start seek
    // to have cleared the phase: with 2 left over, offset 4 would count as 6 and be skipped.
    EXPECT_EQ(got.v.v64, 0x02010605);
    EXPECT_EQ(b.GetPosition(), 2);
}

TEST(Buffer, ReadsOutsideAndTexts)
{
    // Five bytes fit "ab" with its NUL (3) plus "ab" without one (2), so the second text ends
    // exactly at the end of the storage.
    Buffer_Standard b(5, eBuffer_Format_Fixed, 1);
    TestValue text = Str("ab");
    b.Write(eBuffer_String, &text.v);
    b.Write(eBuffer_Text, &text.v);

    TestValue got = Str("stale");
    b.Seek(eBuffer_Start, 0);
    ASSERT_EQ(b.Read(eBuffer_Text, &got.v), 0); // a string reads back as text up to its NUL
    EXPECT_EQ(Text(got.v), "ab");
    EXPECT_EQ(b.GetPosition(), 3);
    ASSERT_EQ(b.Read(eBuffer_String, &got.v), 0); // and a text without NUL runs to the end
    EXPECT_EQ(Text(got.v), "ab");
    EXPECT_EQ(b.GetPosition(), 6);

    // The unterminated text left the position at 6, one past the size, so even a single byte lies
    // outside. A failed read still replaces the value, here with the real -3.
    EXPECT_EQ(b.Read(eBuffer_U8, &got.v), -1);
    EXPECT_EQ(KIND_RValue(&got.v), VALUE_REAL);
    EXPECT_EQ(got.v.val, -3);
    b.Seek(eBuffer_Start, 4);
    EXPECT_EQ(b.Read(eBuffer_U32, &got.v), -1); // does not fit
    EXPECT_EQ(got.v.val, -3);
    // An unknown type returns the same -1 but stores 0, so the value tells the two failures apart.
    EXPECT_EQ(b.Read(eBuffer_Type(0), &got.v), -1);
    EXPECT_EQ(got.v.val, 0);
}

TEST(Buffer, Seeks)
{
    struct Case
    {
        eBuffer_Format kind;
        int alignment;
        int64_t from;
        eBuffer_Seek origin;
        // From the end, a positive offset counts backwards: 10 - 4 = 6, and -3 is held at 10.
        // Offsets must stay 64-bit: cut to 32 bits, -2^40 would be 0 and leave the position at 3
        // instead of 7.
        int64_t offset;
        int64_t position;
        // Changes only when a wrap buffer passes its end or start. From 3, adding 21 gives 24,
        // which is position 4 after two passes, and 20 mod 4 = 0.
        int phase;
    } cases[] = {
        {eBuffer_Format_Fixed, 1, 0, eBuffer_End, 4, 6, 0},
        {eBuffer_Format_Fixed, 1, 0, eBuffer_End, -3, 10, 0},
        {eBuffer_Format_Fixed, 1, 0, eBuffer_End, 20, 0, 0},
        {eBuffer_Format_Fixed, 1, 0, eBuffer_Start, -5, 0, 0},
        {eBuffer_Format_Fixed, 1, 0, eBuffer_Start, 12, 12, 0},
        {eBuffer_Format_Fixed, 1, 5, eBuffer_Relative, -20, 0, 0},
        {eBuffer_Format_Fixed, 1, 5, eBuffer_Relative, INT32_MAX, INT32_MAX, 0},
        {eBuffer_Format_Fixed, 1, 5, eBuffer_Seek(7), 3, 5, 0},
        {eBuffer_Format_Wrap, 4, 0, eBuffer_Relative, -1, 9, 2}, // one pass back: phase - 10 mod 4
        {eBuffer_Format_Wrap, 4, 3, eBuffer_Relative, 21, 4, 0}, // two passes: phase + 20 mod 4
        {eBuffer_Format_Wrap, 4, 3, eBuffer_Relative, 10, 3, 2}, // one pass
        {eBuffer_Format_Wrap, 4, 3, eBuffer_Relative, -(int64_t(1) << 40), 7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " offset " << c.offset);
        Buffer_Standard b(10, c.kind, c.alignment);
        // Sets the starting point for relative seeks; an unknown origin must leave the position
        // here.
        b.Seek(eBuffer_Start, c.from);
        EXPECT_EQ(b.Seek(c.origin, c.offset), c.position);
        EXPECT_EQ(b.GetPosition(), c.position);
        EXPECT_EQ(b.GetWrapPhase(), c.phase);
    }
}

TEST(Buffer, PeekAndPokeKeepThePosition)
{
    Buffer_Standard b(8, eBuffer_Format_Grow, 4);
    b.Seek(eBuffer_Start, 3);
    TestValue v = Real(0x0201), s = Str("xyz");
    // Offset 6 is used as given although the alignment is 4; Poke does not round offsets up.
    b.Poke(6, eBuffer_U16, &v.v);
    // A Poke raises the used size to its own end, 6 + 2 = 8, without moving the position.
    EXPECT_EQ(b.GetUsedSize(), 8);
    b.Poke(7, eBuffer_U16, &v.v); // past the end of a grow buffer: nothing, no growth
    b.Poke(-1, eBuffer_U8, &v.v);
    b.Poke(4, eBuffer_String, &s.v); // needs 4 bytes and has 4
    b.Poke(5, eBuffer_String, &s.v); // needs 4 bytes and has 3
    EXPECT_EQ(b.GetSize(), 8);
    EXPECT_EQ(b.GetPosition(), 3);
    // "xyz" and its NUL replaced the 1, 2 poked at 6 and 7. The refused string at 5 left no
    // partial copy, or 'x' would stand there.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0, 0, 0, 0, 'x', 'y', 'z', 0}));

    TestValue out = Str("kept");
    b.Peek(7, eBuffer_U16, &out.v);
    b.Peek(-1, eBuffer_U8, &out.v);
    // A Peek outside the buffer leaves the value as it was, unlike Read, which overwrites it with
    // -3.
    EXPECT_EQ(Text(out.v), "kept");
    b.Peek(4, eBuffer_String, &out.v);
    EXPECT_EQ(Text(out.v), "xyz");
    b.Peek(8, eBuffer_Text, &out.v); // the end itself reads an empty text
    EXPECT_EQ(Text(out.v), "");
    b.Peek(2, eBuffer_Type(20), &out.v);
    // An unknown type does overwrite the value, even at a valid offset.
    EXPECT_EQ(KIND_RValue(&out.v), VALUE_REAL);
    EXPECT_EQ(b.GetPosition(), 3);

    // A wrap buffer takes offsets modulo its size and runs around the end.
    Buffer_Standard w(4, eBuffer_Format_Wrap, 1);
    w.Poke(7, eBuffer_U16, &v.v);
    // Offset 7 is 7 mod 4 = 3, so the low byte 1 lands on the last byte and the high byte 2 on the
    // first. Offset 11 below maps to the same place.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{2, 0, 0, 1}));
    w.Peek(11, eBuffer_U16, &out.v);
    EXPECT_EQ(out.v.v32, 0x0201);
    // Running around the end counts the whole buffer as used.
    EXPECT_EQ(w.GetUsedSize(), 4);
}

TEST(Buffer, FastBufferIsBytesOnly)
{
    // The requested 64 does not space the bytes out: two writes fit into 2 bytes, where aligning
    // the second would leave no room.
    Buffer_Fast f(2, eBuffer_Format_Fast, 64);
    TestValue v = Real(258);
    // Types other than U8 are refused with -4, and nothing is stored: the next write still finds
    // the buffer empty.
    EXPECT_EQ(f.Write(eBuffer_S8, &v.v), -4);
    EXPECT_EQ(f.Write(eBuffer_U8, &v.v), 0);
    EXPECT_EQ(f.GetUsedSize(), 1);
    EXPECT_EQ(f.Write(eBuffer_U8, &v.v), 0);
    EXPECT_EQ(f.Write(eBuffer_U8, &v.v), -2);
    f.Seek(eBuffer_Start, 0);
    TestValue got;
    EXPECT_EQ(f.Read(eBuffer_U8, &got.v), 0);
    EXPECT_EQ(KIND_RValue(&got.v), VALUE_REAL);
    // 258 keeps its low byte, 258 - 256 = 2, and comes back as a real, where the standard buffer
    // gives an Int32.
    EXPECT_EQ(got.v.val, 2);
    EXPECT_EQ(f.Read(eBuffer_U16, &got.v), -4);
    f.Seek(eBuffer_Start, 2);
    EXPECT_EQ(f.Read(eBuffer_U8, &got.v), -2);
    // A failed read or peek on the fast buffer gives 0, not the -3 or the untouched value of the
    // standard one.
    EXPECT_EQ(got.v.val, 0);
    f.Peek(1, eBuffer_U8, &got.v);
    EXPECT_EQ(got.v.val, 2);
    f.Peek(2, eBuffer_U8, &got.v);
    EXPECT_EQ(got.v.val, 0);
}

TEST(Buffer, Resize)
{
    Buffer_Standard b(10, eBuffer_Format_Fixed, 8);
    Prefill(b);
    b.Seek(eBuffer_Start, 8);
    EXPECT_EQ(b.Resize(-4), 10); // refused, nothing changes
    EXPECT_EQ(b.GetPosition(), 8);
    EXPECT_EQ(b.Resize(6), 6);
    // Position 8 no longer exists in 6 bytes, so it returns to 0 rather than being held at the new
    // end.
    EXPECT_EQ(b.GetPosition(), 0);
    EXPECT_EQ(b.GetUsedSize(), 6);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(6, 0xAA));
    EXPECT_EQ(b.Resize(8), 8);
    // Growing back does not bring the old 0xAA bytes back; the added bytes are zero.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 8, 0u);

    // Memory the buffer does not own is copied into owned storage, never freed or grown.
    std::vector<uint8_t> outside(4, 0x11);
    {
        // The last argument says the buffer does not own the memory. The inner scope runs the
        // destructor before outside is checked below.
        Buffer_Standard over(outside.data(), 4, eBuffer_Format_Fixed, 1, false);
        EXPECT_EQ(over.Resize(6), 6);
        EXPECT_NE(over.GetData(), outside.data());
        EXPECT_EQ(Bytes(over), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11, 0, 0}));
    }
    EXPECT_EQ(outside, std::vector<uint8_t>(4, 0x11));
}

TEST(Buffer, RawWritesAndReads)
{
    const uint32_t words[3] = {0x04030201, 0x08070605, 0x0C0B0A09};
    // Three 4-byte items into a grow buffer of 4: the storage takes position + 12 bytes.
    Buffer_Standard grow(4, eBuffer_Format_Grow, 1);
    // The result counts bytes, not items. A raw write grows to exactly what it needs, 0 + 12,
    // where a typed write doubles the size.
    EXPECT_EQ(grow.Write(words, 4, 3), 12);
    EXPECT_EQ(grow.GetSize(), 12);
    EXPECT_EQ(grow.GetUsedSize(), 12);
    EXPECT_EQ(grow.GetPosition(), 12);
    EXPECT_EQ(Bytes(grow), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(grow.Write(words, 4, 0), 0);
    EXPECT_EQ(grow.Write(nullptr, 4, 1), 0);
    // The product is 2^70, more than 64 bits hold. The call has to give 0 without reading words,
    // which has only 12 bytes.
    EXPECT_EQ(grow.Write(words, uint64_t(1) << 40, uint64_t(1) << 30), 0); // past 2^31 - 1

    Buffer_Standard fixed(8, eBuffer_Format_Fixed, 1);
    fixed.Seek(eBuffer_Start, 6);
    EXPECT_EQ(fixed.Write(words, 1, 4), 2); // cut to the room left
    EXPECT_EQ(fixed.Write(words, 1, 4), 0); // at the end
    fixed.Seek(eBuffer_Start, 5);
    uint8_t out[8] = {};
    // Asks for 8 bytes with 3 left and gets one and a half items: reads are cut to bytes, not to
    // whole items.
    EXPECT_EQ(fixed.Read(out, 2, 4), 3);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 3)), (std::vector<uint8_t>{0, 1, 2}));

    Buffer_Standard wrap(6, eBuffer_Format_Wrap, 1);
    wrap.Seek(eBuffer_Start, 4);
    EXPECT_EQ(wrap.Write(words, 4, 1), 4);
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{3, 4, 0, 0, 1, 2}));
    EXPECT_EQ(wrap.GetPosition(), 2);
    // Eight bytes from a buffer of 6 pass the end and return to the start, so the two zeros at
    // offsets 2 and 3 are read twice.
    EXPECT_EQ(wrap.Read(out, 1, 8), 8);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 8)), (std::vector<uint8_t>{0, 0, 1, 2, 3, 4, 0, 0}));
}

TEST(Buffer, TextWriterAndReader)
{
    Buffer_Standard b(0, eBuffer_Format_Grow, 1);
    EXPECT_EQ(b.Write("saved"), 0);
    // A null text is still written, as byte 4 and a NUL, which brings the used size from 6 to 8.
    EXPECT_EQ(b.Write(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(b.GetSize(), 12); // 6, doubled once
    EXPECT_EQ(b.GetUsedSize(), 8);
    EXPECT_EQ(std::vector<uint8_t>(b.GetData(), b.GetData() + 8),
              (std::vector<uint8_t>{'s', 'a', 'v', 'e', 'd', 0, 4, 0}));
    b.Seek(eBuffer_Start, 0);
    char* text = b.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "saved");
    // The returned text is a separate allocation that the caller must release with QXFree.
    QXFree(text);
    // The end is the storage size, 12, not the used size of 8. ReadString finds nothing there,
    // returns null and leaves the position alone.
    b.Seek(eBuffer_End, 0);
    EXPECT_EQ(b.ReadString(), nullptr);
    EXPECT_EQ(b.GetPosition(), 12);
}
