// Shared strings, the string gates and the copy and release rules of values.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Files/Code/QXAlloc.h"
#include "ValueTestSupport.h"

// The records are plain heap objects: this executable's allocator tells when a watched one
// is deleted.
namespace
{
std::atomic<const void*> g_watched{nullptr};
std::atomic<int> g_watchedDeletes{0};
} // namespace

// Not inlined: an optimizer that sees the malloc inside takes every later delete for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

namespace
{
// Both forms of delete free here: a sized delete that called the unsized one handed the
// optimiser a malloc'd block passed to `operator delete`, which it reports as a mismatch.
void Release(void* block) noexcept
{
    if (block && block == g_watched.load()) ++g_watchedDeletes;
    std::free(block);
}
} // namespace

void operator delete(void* block) noexcept
{
    Release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}

namespace
{
void Watch(const void* record)
{
    g_watched = record;
    g_watchedDeletes = 0;
}
} // namespace

TEST(SharedString, RecordIsFreedExactlyAtTheLastDrop)
{
    RValue first{};
    QXCreateString(&first, "shared text");
    RefString* record = first.pRefString;
    Watch(record);

    RValue holders[3];
    for (RValue& holder : holders)
        COPY_RValue(&holder, &first);
    EXPECT_EQ(record->m_refCount.load(), 4);

    FREE_RValue(&first); // the maker drops its reference: the text lives on
    EXPECT_EQ(first.kind, VALUE_UNDEFINED);
    EXPECT_EQ(first.pRefString, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        FREE_RValue(&holders[i]);
        EXPECT_EQ(g_watchedDeletes.load(), 0);
        EXPECT_STREQ(RValue_Text(&holders[2]), "shared text");
    }
    EXPECT_EQ(record->m_refCount.load(), 1);
    FREE_RValue(&holders[2]);
    EXPECT_EQ(g_watchedDeletes.load(), 1);
    Watch(nullptr);
}

TEST(SharedString, NullTextGivesARecordWithoutText)
{
    TestValue value = Str(nullptr);
    EXPECT_EQ(KIND_RValue(&value.v), VALUE_STRING);
    ASSERT_NE(value.v.pRefString, nullptr);
    EXPECT_EQ(value.v.pRefString->m_thing, nullptr);
    EXPECT_EQ(value.v.pRefString->m_size, 0);
    EXPECT_EQ(value.v.pRefString->m_refCount.load(), 1);
}

TEST(SharedString, CreateReleasesTheOldContentAndClearsFlagsAndMarks)
{
    TestValue value = Str("old");
    value.v.flags = VALUE_FLAG_WRITABLE;
    value.v.kind |= KIND_MARK_DS_LIST;
    RefString* old = value.v.pRefString;
    TestValue keeper = value; // keeps the old record alive to look at its count
    EXPECT_EQ(old->m_refCount.load(), 2);

    QXCreateString(&value.v, "new");
    EXPECT_EQ(old->m_refCount.load(), 1);
    EXPECT_EQ(value.v.kind, VALUE_STRING);
    EXPECT_EQ(value.v.flags, 0u);
    EXPECT_STREQ(RValue_Text(&value.v), "new");
    EXPECT_EQ(value.v.pRefString->m_size, 3);
}

// A value remade from its own text or its own record must not lose it on the way.
TEST(SharedString, CreateFromTheValuesOwnTextOrRecord)
{
    TestValue value = Str("self");
    QXCreateString(&value.v, RValue_Text(&value.v));
    EXPECT_STREQ(RValue_Text(&value.v), "self");

    QXCreateString(&value.v, value.v.pRefString);
    EXPECT_STREQ(RValue_Text(&value.v), "self");
    EXPECT_EQ(value.v.pRefString->m_refCount.load(), 1);
}

TEST(SharedString, CreateAndSetShareARecord)
{
    TestValue maker = Str("abc");
    RefString* record = maker.v.pRefString;

    TestValue sharer = Int32(3);
    QXCreateString(&sharer.v, record);
    EXPECT_EQ(sharer.v.pRefString, record);
    EXPECT_EQ(record->m_refCount.load(), 2);

    TestValue fresh = Kind(VALUE_UNSET);
    fresh.v.flags = VALUE_FLAG_ENUMERABLE;
    QXSetString(&fresh.v, record);
    EXPECT_EQ(fresh.v.kind, VALUE_STRING);
    EXPECT_EQ(fresh.v.flags, static_cast<uint32_t>(VALUE_FLAG_ENUMERABLE)); // flags untouched
    EXPECT_EQ(record->m_refCount.load(), 3);

    TestValue empty = Int32(1);
    QXCreateString(&empty.v, static_cast<RefString*>(nullptr));
    EXPECT_EQ(KIND_RValue(&empty.v), VALUE_STRING);
    EXPECT_EQ(empty.v.pRefString, nullptr);
}

TEST(SharedString, TextHelpers)
{
    struct AddRow
    {
        const char* first;
        const char* second;
        const char* result; // null for no result
    };
    const AddRow adds[] = {
        {"ab", "cd", "abcd"}, {nullptr, "b", "b"},         {"a", nullptr, "a"},
        {"", "", ""},         {nullptr, nullptr, nullptr},
    };
    for (const AddRow& row : adds)
    {
        char* sum = QXKSC_AddString(row.first, row.second);
        if (row.result)
            EXPECT_STREQ(sum, row.result);
        else
            EXPECT_EQ(sum, nullptr);
        EXPECT_TRUE(!sum || (sum != row.first && sum != row.second)); // always a fresh copy
        QXFree(sum);
    }

    char* copy = QXStrDup("dup");
    EXPECT_STREQ(copy, "dup");
    QXStrFree(copy);
    EXPECT_EQ(QXStrDup(nullptr), nullptr);

    const char bytes[4] = {'a', 'b', 'c', 'd'}; // no zero byte
    EXPECT_EQ(QXstrnlen(bytes, 4), 4u);
    EXPECT_EQ(QXstrnlen("ab\0cd", 5), 2u);

    struct ItoaRow
    {
        int32_t value;
        int radix;
        const char* text;
    };
    const ItoaRow itoas[] = {
        {255, 16, "ff"},
        {-255, 16, "-ff"},
        {0, 10, "0"},
        {5, 1, ""},
        {5, 37, ""},
        {35, 36, "z"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MIN, 2, "-10000000000000000000000000000000"},
    };
    for (const ItoaRow& row : itoas)
    {
        char buffer[34];
        EXPECT_STREQ(qxitoa(row.value, buffer, row.radix), row.text) << row.value << " " << row.radix;
    }
}

TEST(ValueRules, CopyTakesTheWholeKindWordAndTheFlags)
{
    TestValue source = Real(2.5);
    source.v.kind |= KIND_MARK_DS_MAP;
    source.v.flags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    RValue copy{};
    COPY_RValue(&copy, &source.v);
    EXPECT_EQ(copy.kind, VALUE_REAL | KIND_MARK_DS_MAP);
    EXPECT_EQ(copy.flags, static_cast<uint32_t>(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
    EXPECT_EQ(copy.val, 2.5);
}

TEST(ValueRules, CopyOfAnInt32TakesOnlyTheLowHalf)
{
    TestValue source = Int32(5, 0x11111111);
    RValue copy;
    copy.v64 = static_cast<int64_t>(0xAAAAAAAA00000000ull);
    COPY_RValue(&copy, &source.v);
    EXPECT_EQ(static_cast<uint64_t>(copy.v64), 0xAAAAAAAA00000005ull);
}

TEST(ValueRules, KindsWithoutPayloadCopyNone)
{
    for (uint32_t kind : {VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_NULL, VALUE_UNSET})
    {
        TestValue source = Kind(kind, 0x1234);
        RValue copy{};
        COPY_RValue(&copy, &source.v);
        EXPECT_EQ(copy.kind, kind);
        EXPECT_EQ(copy.v64, 0) << kind;
    }
    for (uint32_t kind : {VALUE_PTR, VALUE_UNDEFINED, VALUE_INT64, VALUE_BOOL, VALUE_ITERATOR})
    {
        TestValue source = Kind(kind, 0x123456789);
        RValue copy{};
        COPY_RValue(&copy, &source.v);
        EXPECT_EQ(copy.v64, 0x123456789) << kind;
    }
}

namespace
{
struct CountedPointee : QXOwnedObject
{
    explicit CountedPointee(int* deaths) : m_deaths(deaths) {}
    ~CountedPointee() override { ++*m_deaths; }
    int* m_deaths;
};
} // namespace

// Scripts copy, store and forge pointer values, so releasing one deletes nothing, whatever its
// flags say (the bit that once marked an owned pointee included).
TEST(ValueRules, ReleaseDeletesNoPointee)
{
    int deaths = 0;
    CountedPointee pointee(&deaths);
    for (uint32_t flags : {0u, 8u, 15u})
    {
        RValue pointer{};
        pointer.kind = VALUE_PTR;
        pointer.flags = flags;
        pointer.ptr = &pointee;
        FREE_RValue(&pointer);
        EXPECT_EQ(deaths, 0) << flags;
        EXPECT_EQ(pointer.kind, VALUE_UNDEFINED);
        EXPECT_EQ(pointer.flags, 0u);
        EXPECT_EQ(pointer.ptr, nullptr);
    }
}

TEST(ValueRules, ReleaseKeepsTheKindAndFreeMakesUndefined)
{
    TestValue text = Str("x");
    RValue held;
    COPY_RValue(&held, &text.v);
    RELEASE_RValue(&held);
    EXPECT_EQ(held.kind, VALUE_STRING);
    EXPECT_EQ(held.pRefString, nullptr);
    EXPECT_EQ(text.v.pRefString->m_refCount.load(), 1);

    RValue number = Int64(9).v;
    number.flags = VALUE_FLAG_ENUMERABLE;
    FREE_RValue(&number);
    EXPECT_EQ(number.kind, VALUE_UNDEFINED);
    EXPECT_EQ(number.flags, 0u);
    EXPECT_EQ(number.v64, 0);
}

TEST(ValueRules, Assignment)
{
    TestValue a = Str("a");
    RefString* recordA = a.v.pRefString;
    ASSIGN_RValue(&a.v, &a.v); // the same value: nothing happens
    EXPECT_EQ(recordA->m_refCount.load(), 1);

    TestValue b = Str("b");
    TestValue keepA = a;
    ASSIGN_RValue(&a.v, &b.v);
    EXPECT_EQ(recordA->m_refCount.load(), 1); // only keepA holds it now
    EXPECT_EQ(a.v.pRefString, b.v.pRefString);
    EXPECT_EQ(b.v.pRefString->m_refCount.load(), 2);

    TestValue n = Int32(4);
    ASSIGN_RValue(&a.v, &n.v);
    EXPECT_EQ(b.v.pRefString->m_refCount.load(), 1);
    EXPECT_EQ(KIND_RValue(&a.v), VALUE_INT32);
    EXPECT_EQ(a.v.v32, 4);
}
