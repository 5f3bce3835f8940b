// The binary form of values: every kind through a buffer and back, nested arrays, marked
// numbers, cycles, and damaged or hostile input that must stay bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Code/ValueSerialise.h"
#include "Files/Instance/Array.h"
#include "Platform/MemoryManager.h"
#include "ValueTestSupport.h"
#include "support/ObjectWorld.h"

namespace
{
using ValueBinaryForm = ObjectWorld;

// Runs to the used size, not the position, so a seek before the call does not change the result.
std::vector<uint8_t> Used(const IBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetUsedSize());
}

// Little-endian bytes of s32 items, for hand-made input.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    // The cast to unsigned comes before the shift, so negative words give their two's complement
    // bytes: -5 becomes FB FF FF FF.
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(uint32_t(word) >> shift));
    return bytes;
}

// A fixed buffer over a copy of `bytes`, at position 0.
struct InputBuffer
{
    Buffer_Standard buffer;
    explicit InputBuffer(const std::vector<uint8_t>& bytes, eBuffer_Format kind = eBuffer_Format_Fixed)
        : buffer(int(bytes.size()), kind, 1)
    {
        // The bytes go straight into the storage, which leaves the position at 0. The guard keeps
        // memcpy from being handed the null pointer an empty vector may return.
        if (!bytes.empty()) std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
    }
};

// The read side: a value that starts empty and is released at the end.
struct ReadValue
{
    // The kind must be set before the read: zeroed bits alone would leave whatever kind 0 is, and
    // the destructor frees by kind.
    RValue v{};
    ReadValue() { v.kind = VALUE_UNDEFINED; }
    ~ReadValue() { FREE_RValue(&v); }
};

// Elements are copied with COPY_RValue, so the array holds its own share of strings and inner
// arrays and the caller's values stay theirs to release. An empty list gives an array of length 0.
RefDynamicArrayOfRValue* NewArray(std::initializer_list<const RValue*> elements)
{
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, int64_t(elements.size()));
    int32_t i = 0;
    for (const RValue* element : elements)
        COPY_RValue(&array->m_Array[i++], element);
    return array;
}

// Stores the pointer as payload bits and takes no reference itself; a test that puts the same
// array in more places has to count those itself.
TestValue ArrayValue(RefDynamicArrayOfRValue* array)
{
    return Kind(VALUE_ARRAY, int64_t(reinterpret_cast<intptr_t>(array)));
}

// A null text becomes "(none)", because building a std::string from null is undefined.
std::string TextOf(const RValue& value)
{
    const char* text = RValue_Text(&value);
    return text ? text : "(none)";
}

// The sizes are the 4-byte kind word plus the payload: 8 bytes for a real, bool, int64 or pointer,
// 4 for an int32 or an array count, and the text with its terminator for a string ("abc": 4 + 3 +
// 1 = 8). Kinds of 4 bytes carry no payload, so their numbers come back as 0.
TEST_F(ValueBinaryForm, EveryKindRoundTrips)
{
    struct Case
    {
        const char* name;
        TestValue value;
        size_t bytes;      // written with alignment 1
        uint32_t kindWord; // read back whole
        int64_t payload;   // the 64 bits read back (strings, arrays: unused)
        const char* text;  // strings: the text read back
    };
    const double real = 1.5, one = 1.0;
    // Payloads are compared as raw bits, so the doubles are turned into their bit patterns first.
    // The bool expects the bits of 1.0, since it travels as a double. The int32 -7 expects
    // 0xFFFFFFF9: the high half is cleared, not sign-extended.
    int64_t realBits, oneBits;
    std::memcpy(&realBits, &real, 8);
    std::memcpy(&oneBits, &one, 8);
    const Case cases[] = {
        {"real", Real(1.5), 12, VALUE_REAL, realBits, nullptr},
        {"bool", Bool(1), 12, VALUE_BOOL, oneBits, nullptr},
        {"int32 (high half ignored)", Int32(-7, 0xABCD), 8, VALUE_INT32, 0xFFFFFFF9LL, nullptr},
        {"int64 2^40", Int64(int64_t(1) << 40), 12, VALUE_INT64, int64_t(1) << 40, nullptr},
        {"int64 -1", Int64(-1), 12, VALUE_INT64, -1, nullptr},
        {"string", Str("abc"), 8, VALUE_STRING, 0, "abc"},
        {"empty string", Str(""), 5, VALUE_STRING, 0, ""},
        {"string without record", NoRecordString(), 6, VALUE_STRING, 0, "\x04"},
        {"pointer reads as null", Ptr(0xDEADBEEF), 12, VALUE_PTR, 0, nullptr},
        {"undefined", Kind(VALUE_UNDEFINED, 99), 4, VALUE_UNDEFINED, 0, nullptr},
        {"null", Kind(VALUE_NULL), 4, VALUE_NULL, 0, nullptr},
        {"unset", Kind(VALUE_UNSET), 4, VALUE_UNSET, 0, nullptr},
        {"vec3", Kind(VALUE_VEC3, 5), 4, VALUE_VEC3, 0, nullptr},
        {"iterator", Kind(VALUE_ITERATOR, 5), 4, VALUE_ITERATOR, 0, nullptr},
        {"accessor", Kind(VALUE_ACCESSOR), 4, VALUE_ACCESSOR, 0, nullptr},
        {"object", Kind(VALUE_OBJECT), 4, VALUE_OBJECT, 0, nullptr},
        {"ds_map-marked number", Kind(VALUE_REAL | KIND_MARK_DS_MAP, realBits), 4,
         VALUE_REAL | KIND_MARK_DS_MAP, 0, nullptr},
        {"ds_list-marked number", Kind(VALUE_REAL | KIND_MARK_DS_LIST, realBits), 4,
         VALUE_REAL | KIND_MARK_DS_LIST, 0, nullptr},
        {"null array pointer", Kind(VALUE_ARRAY), 8, VALUE_ARRAY, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at one byte, less than any case needs, so each write also has to grow the buffer.
        Buffer_Standard buffer(1, eBuffer_Format_Grow, 1);
        ASSERT_TRUE(RValue_Serialise(&c.value.v, &buffer));
        EXPECT_EQ(size_t(buffer.GetPosition()), c.bytes);
        // The whole kind word leads, marks included.
        uint32_t word;
        std::memcpy(&word, buffer.GetData(), 4);
        EXPECT_EQ(word, c.value.v.kind);

        buffer.Seek(eBuffer_Start, 0);
        ReadValue out;
        // A nonzero mark, so that flags reset by the reader can be told from flags it left alone.
        out.v.flags = 3;
        RValue_DeSerialise(&out.v, &buffer);
        // The reader must consume exactly what the writer produced, or the next value in a shared
        // buffer would start at the wrong byte.
        EXPECT_EQ(buffer.GetPosition(), int64_t(c.bytes));
        EXPECT_EQ(out.v.kind, c.kindWord);
        if (c.text)
        {
            EXPECT_EQ(TextOf(out.v), c.text);
            EXPECT_EQ(out.v.flags, 0u) << "a string's flags become 0";
        }
        else if (c.kindWord == VALUE_ARRAY)
        {
            // A null array pointer is written as a count of 0, so it returns as a real, empty
            // array.
            ASSERT_NE(out.v.pArray, nullptr);
            EXPECT_EQ(out.v.pArray->length, 0);
        }
        else
        {
            EXPECT_EQ(out.v.v64, c.payload);
            EXPECT_EQ(out.v.flags, 3u) << "other kinds keep the flags";
        }
    }
}

TEST_F(ValueBinaryForm, NestedArraysComeBackAsNewArraysOfTheSameShape)
{
    // Written size: outer header 8, real 12, "a" 6, inner array 8 + 12, int64 12, object 4, so 62
    // bytes. A slip in one element would shift those after it.
    TestValue two = Real(2), oneReal = Real(1), a = Str("a"), big = Int64(int64_t(1) << 40);
    RefDynamicArrayOfRValue* innerIn = NewArray({&two.v});
    TestValue inner = ArrayValue(innerIn);
    TestValue object = Kind(VALUE_OBJECT, int64_t(reinterpret_cast<intptr_t>(NewStruct())));
    TestValue outer = ArrayValue(NewArray({&oneReal.v, &a.v, &inner.v, &big.v, &object.v}));

    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(RValue_Serialise(&outer.v, &buffer));
    buffer.Seek(eBuffer_Start, 0);
    ReadValue out;
    RValue_DeSerialise(&out.v, &buffer);
    EXPECT_EQ(buffer.GetPosition(), buffer.GetUsedSize());

    ASSERT_EQ(out.v.kind, uint32_t(VALUE_ARRAY));
    RefDynamicArrayOfRValue* array = out.v.pArray;
    ASSERT_EQ(array->length, 5);
    // One reference and no owner: the new array belongs to `out` alone, and its release frees it.
    EXPECT_EQ(Array_GetRef(array), 1);
    EXPECT_EQ(Array_GetOwner(array), 0);
    EXPECT_EQ(array->m_Array[0].kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(array->m_Array[0].val, 1);
    EXPECT_EQ(TextOf(array->m_Array[1]), "a");
    ASSERT_EQ(array->m_Array[2].kind, uint32_t(VALUE_ARRAY));
    RefDynamicArrayOfRValue* innerOut = array->m_Array[2].pArray;
    // A different address shows that the contents were stored, not the pointer.
    EXPECT_NE(innerOut, innerIn);
    EXPECT_EQ(Array_GetRef(innerOut), 1);
    ASSERT_EQ(innerOut->length, 1);
    EXPECT_EQ(innerOut->m_Array[0].val, 2);
    EXPECT_EQ(array->m_Array[3].kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(array->m_Array[3].v64, int64_t(1) << 40);
    EXPECT_EQ(array->m_Array[4].kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(array->m_Array[4].pObj, nullptr) << "objects do not survive the form";
}

TEST_F(ValueBinaryForm, CyclesAndFullBuffersEndTheWrite)
{
    // An array that holds itself twice: each inner reference is cut to an empty array.
    RefDynamicArrayOfRValue* self = NewArray({});
    TestValue cyclic = ArrayValue(self);
    Array_SetLength(self, 2);
    // The plain struct assignment copies the pointer without counting it, so each slot adds its
    // reference by hand.
    for (int i = 0; i < 2; ++i)
    {
        self->m_Array[i] = cyclic.v;
        Array_IncRef(self);
    }
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(RValue_Serialise(&cyclic.v, &buffer));
    EXPECT_EQ(Used(buffer), (Words({VALUE_ARRAY, 2, VALUE_ARRAY, 0, VALUE_ARRAY, 0})));
    // The cycle has to be undone by hand, or the array would keep itself alive. Each slot gives
    // back its reference while `cyclic` still holds the array, and is then marked undefined so
    // that freeing the array does not release itself again.
    for (int i = 0; i < 2; ++i)
    {
        Array_DecRef(self);
        self->m_Array[i].kind = VALUE_UNDEFINED;
    }

    // A fixed buffer that runs out stops the write at the first refused item.
    TestValue text = Str("hello world");
    TestValue holder = ArrayValue(NewArray({&text.v, &text.v}));
    // The array header takes 8 bytes and the string's kind word 4, which leaves 8 of the 20;
    // "hello world" needs 12 with its terminator. The position stays at 12, so no part of the text
    // counts as written.
    Buffer_Standard small(20, eBuffer_Format_Fixed, 1);
    EXPECT_FALSE(RValue_Serialise(&holder.v, &small));
    EXPECT_EQ(small.GetPosition(), 12) << "kind, count and the string's kind word; the text did not fit";
}

TEST_F(ValueBinaryForm, DamagedInputReadsSafely)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        eBuffer_Format kind;
        uint32_t kindWord;
        int32_t arrayLength; // -1: not an array
    };
    // The length-like word is simply read as text: its bytes FF FF FF 7F hold no zero, so nothing
    // ends the string before the buffer does.
    std::vector<uint8_t> unterminated = Words({VALUE_STRING, 0x7FFFFFFF});
    // After these 8 bytes a wrap buffer starts over, so each element finds the same header again.
    // The input never runs out, and the reader has to stop by a limit of its own.
    std::vector<uint8_t> wrapLoop = Words({VALUE_ARRAY, 2});
    // An element takes at least its 4-byte kind word, so a count is believed only if the bytes
    // left could hold that many. With one word left, a count of 1 stands and a count of 2 reads as
    // an empty array. The empty buffer yields -3, the out-of-range value, as its kind.
    const Case cases[] = {
        {"array count -5", Words({VALUE_ARRAY, -5, 5, 5}), eBuffer_Format_Fixed, VALUE_ARRAY, 0},
        {"array count 10^9", Words({VALUE_ARRAY, 1000000000, 5}), eBuffer_Format_Fixed, VALUE_ARRAY, 0},
        {"array count 2^20 in 12 bytes", Words({VALUE_ARRAY, 1 << 20, 5}), eBuffer_Format_Fixed, VALUE_ARRAY,
         0},
        {"array count past the bytes left", Words({VALUE_ARRAY, 2, 5}), eBuffer_Format_Fixed, VALUE_ARRAY, 0},
        {"array count that fits", Words({VALUE_ARRAY, 1, 5}), eBuffer_Format_Fixed, VALUE_ARRAY, 1},
        {"array count missing", Words({VALUE_ARRAY}), eBuffer_Format_Fixed, VALUE_ARRAY, 0},
        {"wrap buffer whose arrays hold themselves", wrapLoop, eBuffer_Format_Wrap, VALUE_ARRAY, 2},
        {"empty buffer", {}, eBuffer_Format_Fixed, uint32_t(-3), -1},
        {"string claiming 2^31 - 1 bytes, no terminator", unterminated, eBuffer_Format_Fixed, VALUE_STRING,
         -1},
        {"pointer", Words({VALUE_PTR, 0x12345678, 0x7F}), eBuffer_Format_Fixed, VALUE_PTR, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InputBuffer input(c.bytes, c.kind);
        // Taken after the input is built, so the difference covers just what the reader allocates.
        const int64_t heapBefore = MemoryManager::m_Total;
        ReadValue out;
        RValue_DeSerialise(&out.v, &input.buffer);
        EXPECT_LT(MemoryManager::m_Total - heapBefore, 4096) << "no allocation beyond the input's size";
        EXPECT_EQ(out.v.kind, c.kindWord);
        if (c.arrayLength >= 0)
        {
            ASSERT_NE(out.v.pArray, nullptr);
            EXPECT_EQ(out.v.pArray->length, c.arrayLength);
        }
        else if (c.kindWord == VALUE_PTR)
        {
            EXPECT_EQ(out.v.ptr, nullptr) << "a pointer is never restored";
        }
        else if (c.kindWord == VALUE_STRING)
        {
            EXPECT_EQ(TextOf(out.v), "\xFF\xFF\xFF\x7F") << "the text runs to the end of the buffer";
        }
    }

    // A truncated real reads the buffer's out-of-range value.
    InputBuffer truncated(Words({VALUE_REAL}));
    ReadValue real;
    RValue_DeSerialise(&real.v, &truncated.buffer);
    EXPECT_EQ(real.v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(real.v.val, -3);
}

// Depth of nested single-element arrays below `value`, stopping at the first empty one.
int NonEmptyDepth(const RValue& value)
{
    // Follows element 0 alone, which is enough for chains of single-element arrays. A chain that
    // ends in something other than an array gives -1, so a wrong leaf cannot pass for a depth.
    int depth = 0;
    const RValue* at = &value;
    while (at->kind == VALUE_ARRAY && at->pArray && at->pArray->length > 0)
    {
        ++depth;
        at = &at->pArray->m_Array[0];
    }
    return at->kind == VALUE_ARRAY ? depth : -1;
}

TEST_F(ValueBinaryForm, DeepNestingIsCutAt256)
{
    // 256 levels is the deepest input that survives uncut, 257 the first that loses a level, and
    // 100000 would nest that many reads without the limit.
    for (int levels : {256, 257, 100000})
    {
        SCOPED_TRACE(levels);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < levels; ++i)
        {
            std::vector<uint8_t> header = Words({VALUE_ARRAY, 1});
            bytes.insert(bytes.end(), header.begin(), header.end());
        }
        // The innermost array is empty and so not counted: 256 headers above it give a depth of
        // exactly 256.
        std::vector<uint8_t> leaf = Words({VALUE_ARRAY, 0});
        bytes.insert(bytes.end(), leaf.begin(), leaf.end());
        InputBuffer input(bytes);
        ReadValue out;
        RValue_DeSerialise(&out.v, &input.buffer);
        EXPECT_EQ(NonEmptyDepth(out.v), 256);
    }

    // The writer cuts at the same depth, so what it writes reads back whole.
    TestValue leaf = ArrayValue(NewArray({}));
    TestValue chain = leaf;
    // NewArray takes its own reference to the old chain, so `chain` can be overwritten with the
    // array that wraps it.
    for (int i = 0; i < 300; ++i)
    {
        TestValue next = ArrayValue(NewArray({&chain.v}));
        chain = next;
    }
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(RValue_Serialise(&chain.v, &buffer));
    // 256 headers of 8 bytes, then one more for the array at the cut, written with a count of 0:
    // 2056 bytes for a chain 300 deep.
    EXPECT_EQ(buffer.GetPosition(), 256 * 8 + 8);
    buffer.Seek(eBuffer_Start, 0);
    ReadValue out;
    RValue_DeSerialise(&out.v, &buffer);
    EXPECT_EQ(NonEmptyDepth(out.v), 256);
    EXPECT_EQ(buffer.GetPosition(), buffer.GetUsedSize());
}

TEST_F(ValueBinaryForm, NestedCountsShareOneBudget)
{
    // 256 nested arrays, each claiming every element the rest of the buffer could hold, over
    // 4096 undefined values: counted level by level that would be 256 item blocks of ~64 KiB.
    constexpr int kLevels = 256, kFiller = 4096;
    std::vector<uint8_t> bytes;
    const int64_t total = int64_t(kLevels) * 8 + int64_t(kFiller) * 4;
    for (int i = 0; i < kLevels; ++i)
    {
        // What remains after this level's own header. With a total of 2048 + 16384 = 18432 bytes,
        // the outermost array claims 18424 / 4 = 4606 elements and the innermost 4096. Each claim
        // fits the bytes left when taken alone, so a check made level by level would accept them
        // all.
        const int64_t left = total - int64_t(i) * 8 - 8;
        std::vector<uint8_t> header = Words({VALUE_ARRAY, int32_t(left / 4)});
        bytes.insert(bytes.end(), header.begin(), header.end());
    }
    for (int i = 0; i < kFiller; ++i)
    {
        std::vector<uint8_t> filler = Words({VALUE_UNDEFINED});
        bytes.insert(bytes.end(), filler.begin(), filler.end());
    }
    InputBuffer input(bytes);
    const int64_t heapBefore = MemoryManager::m_Total;
    ReadValue out;
    RValue_DeSerialise(&out.v, &input.buffer);
    // The limit is 294912 bytes, against about 16 MiB if each level got its block. One 16-byte
    // item per four input bytes comes to 73728, which leaves room for array headers and rounding.
    EXPECT_LT(MemoryManager::m_Total - heapBefore, 16 * total) << "at most one item per four input bytes";
    ASSERT_EQ(out.v.kind, uint32_t(VALUE_ARRAY));
    // The outermost array keeps its full claim of 4606, so the shared budget cuts the arrays
    // inside it.
    EXPECT_EQ(out.v.pArray->length, int32_t((total - 8) / 4));
}
} // namespace
