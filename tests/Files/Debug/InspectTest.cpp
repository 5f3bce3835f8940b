// The debugger's inspection writers: byte layouts of values, the variable lists, the instance
// block, runtime state and call stack without a running context, container pages and pokes, and
// the record of addresses the debugger may ask about again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/VMFrame.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_Inspect.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// Expected bytes, written out field by field.
struct Bytes
{
    // Filled in host byte order by copying memory, the same way WordAt reads it back.
    std::vector<uint8_t> b;
    Bytes& U32(uint32_t v) { return Put(&v, 4); }
    Bytes& S32(int32_t v) { return Put(&v, 4); }
    Bytes& U64(uint64_t v) { return Put(&v, 8); }
    Bytes& F64(double v) { return Put(&v, 8); }
    // The length word counts the terminator: "ab" gives 3, then a, b and a zero byte, 7 bytes in
    // all.
    Bytes& Text(const char* text)
    {
        return U32(uint32_t(std::strlen(text) + 1)).Put(text, std::strlen(text) + 1);
    }
    Bytes& Put(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

// Writing also has a side effect: an array written here is entered in the record that
// Debug_ReportedObject searches.
std::vector<uint8_t> Written(const TestValue& value)
{
    DebugWriter out;
    VM::WriteRValueToBuffer(&value.v, out);
    return out.bytes;
}

// Copies instead of casting because an offset behind a text need not be aligned. There is no range
// check, so the caller has to make sure that at + 4 bytes exist.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

TEST(DebugInspect, ValuesByKind)
{
    TestValue array = ArrayOf({Real(1)});
    // The table row holds a copy of the value, and the expected address matches only because the
    // copy refers to the same array.
    const uint64_t arrayAddress = reinterpret_cast<uintptr_t>(array.v.pArray);
    const struct
    {
        const char* what;
        TestValue value;
        // Each value is a kind word followed by a payload that depends on the kind. A bool is sent
        // as a double, so it takes 12 bytes like a real; a null object sends a zero address and
        // one more zero word, 16 bytes. Undefined ends after its kind.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"real", Real(1.5), Bytes().U32(VALUE_REAL).F64(1.5).b},
        {"bool", Bool(1), Bytes().U32(VALUE_BOOL).F64(1).b},
        {"string", Str("ab"), Bytes().U32(VALUE_STRING).Text("ab").b},
        {"string without a record", NoRecordString(), Bytes().U32(VALUE_STRING).Text("<null>").b},
        {"undefined: the kind alone", Kind(VALUE_UNDEFINED), Bytes().U32(VALUE_UNDEFINED).b},
        {"int64: 12 bytes", Int64(-2), Bytes().U32(VALUE_INT64).U64(uint64_t(-2)).b},
        {"int32", Int32(-7), Bytes().U32(VALUE_INT32).S32(-7).b},
        {"pointer", Ptr(0x1234), Bytes().U32(VALUE_PTR).U64(0x1234).b},
        {"array: its address", array, Bytes().U32(VALUE_ARRAY).U64(arrayAddress).b},
        {"null object", Kind(VALUE_OBJECT), Bytes().U32(VALUE_OBJECT).U64(0).S32(0).b},
        {"map mark kept in the kind word", Marked(3, KIND_MARK_DS_MAP),
         Bytes().U32(VALUE_REAL | KIND_MARK_DS_MAP).F64(3).b},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.value), c.bytes) << c.what;
}

TEST(DebugInspect, OnlyReportedLiveObjectsAreFoundAgain)
{
    // The record is global and earlier tests write arrays too; a leftover entry could match if
    // this array got a reused address.
    Debug_ForgetReportedObjects();
    TestValue array = ArrayOf({Real(1), Real(2)});
    const uint64_t address = reinterpret_cast<uintptr_t>(array.v.pArray);
    EXPECT_EQ(Debug_ReportedObject(address), nullptr); // never sent
    // The bytes are ignored; this call is made only to have the address recorded.
    Written(array);
    EXPECT_EQ(Debug_ReportedObject(address), array.v.pArray);
    // Only the exact start address counts, not one inside the object.
    EXPECT_EQ(Debug_ReportedObject(address + 8), nullptr);
    // The array is freed (as the collector frees it): its address is not found again.
    RefDynamicArrayOfRValue* freed = array.v.pArray;
    // Cleared before the free so that the test value no longer refers to the array when it goes
    // out of scope.
    array.v.kind = VALUE_UNDEFINED;
    QXObjectBase::Free(freed, false);
    EXPECT_EQ(Debug_ReportedObject(address), nullptr);
    Debug_ForgetReportedObjects();
}

TEST(DebugInspect, VariableLists)
{
    QXObjectBase* object = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue five;
    SetReal(&five, 5);
    object->Add("alpha", five, VALUE_FLAG_WRITABLE);
    DebugWriter out;
    VM::GetObjectBaseVariables(out, object, true);
    // Stops the test here on short output, since the range starting at begin() + 4 needs those
    // bytes.
    ASSERT_GE(out.bytes.size(), 4u);
    EXPECT_EQ(WordAt(out.bytes, 0), 1u);
    // After the count, each variable is its name as text and then its value: 10 bytes for "alpha"
    // and 12 for the real, 26 with the count.
    EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin() + 4, out.bytes.end()),
              Bytes().Text("alpha").U32(VALUE_REAL).F64(5).b);

    // Not wanted, or no object: the count 0 alone.
    for (const bool wanted : {false, true})
    {
        DebugWriter none;
        VM::GetObjectBaseVariables(none, wanted ? nullptr : object, wanted);
        EXPECT_EQ(none.bytes, Bytes().U32(0).b);
    }
}

TEST(DebugInspect, InstanceBlockWithoutPathTimelineOrBody)
{
    for (const bool tarn : {false, true})
    {
        // The flag decides whether the block has 80 or 79 fields. It is restored at the end of
        // each pass, and the checked fields sit at the same offsets in both layouts.
        ScopedOverride<bool> layout(g_isTarn, tarn);
        auto* instance = new CInstance(12, 34, 100777, 0, false);
        DebugWriter out;
        VM::WriteInstanceBuiltInVariables(out, instance);
        // With the count of the empty variable list this gives 324 or 320 bytes.
        const size_t fields = tarn ? 80 : 79;
        ASSERT_EQ(out.bytes.size(), fields * 4 + 4) << tarn; // the fields and an empty variable list
        EXPECT_EQ(WordAt(out.bytes, 0), 100777u);
        float x;
        // Positions are sent as floats, so the word is copied into a float rather than compared as
        // an integer.
        std::memcpy(&x, out.bytes.data() + 8, 4);
        EXPECT_EQ(x, 12.0f);
        // Field numbers count from 1 while offsets count from 0, so field n starts at byte (n - 1)
        // * 4; field 35 is at 136.
        EXPECT_EQ(WordAt(out.bytes, 34 * 4), 0xFFFFFFFFu); // field 35: no path
        EXPECT_EQ(WordAt(out.bytes, 35 * 4), 0u);
        EXPECT_EQ(WordAt(out.bytes, 74 * 4), 0xFFFFFFFFu); // field 75: no timeline
        float speed, position;
        std::memcpy(&speed, out.bytes.data() + 76 * 4, 4);
        std::memcpy(&position, out.bytes.data() + 77 * 4, 4);
        // Speed and position follow the timeline index and read -1 as floats, not as an all-ones
        // word.
        EXPECT_EQ(speed, -1.0f);
        EXPECT_EQ(position, -1.0f);
        // All 18 physics fields are still written as zeros without a body, so the fields behind
        // them keep their offsets.
        for (size_t field = 57; field <= 74; ++field)
            EXPECT_EQ(WordAt(out.bytes, (field - 1) * 4), 0u) << "physics field " << field;
        delete instance;
    }
}

TEST(DebugInspect, RuntimeStateAndCallStackWithoutAContext)
{
    // The expected bytes hold only without a running context, so one left behind by another test
    // must stop this one.
    ASSERT_EQ(g_pCurrentExec, nullptr);
    DebugWriter out;
    VM::GetRuntimeState(out, 0);
    ASSERT_GE(out.bytes.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(WordAt(out.bytes, 8), 0u); // globals not wanted

    DebugWriter stack;
    // Without a context the two forms differ: with false, one all-ones word is the entire output;
    // with true, the output ends in a frame count of 0.
    VM::WriteCallStack(stack, nullptr, false);
    EXPECT_EQ(stack.bytes, Bytes().U32(0xFFFFFFFF).b);
    DebugWriter frames;
    VM::WriteCallStack(frames, nullptr, true);
    EXPECT_EQ(WordAt(frames.bytes, frames.bytes.size() - 4), 0u); // no frames
}

// Containers made through their built-in rows.
class DebugContainers : public ::testing::Test
{
protected:
    int32_t Make(const char* row, const std::vector<TestValue>& args = {})
    {
        return int32_t(CallRow(row, args).value.v.val);
    }
    // Reads doubles out of written entries, starting at byte offset from. An entry of 12 bytes is
    // a 4-byte kind and an 8-byte number, hence the + 4; this fits only values sent as doubles.
    std::vector<double> Numbers(const std::vector<uint8_t>& bytes, size_t from, size_t count,
                                size_t stride = 12)
    {
        std::vector<double> numbers;
        for (size_t i = 0; i < count; ++i)
        {
            double value;
            std::memcpy(&value, bytes.data() + from + i * stride + 4, 8);
            numbers.push_back(value);
        }
        return numbers;
    }
};

TEST_F(DebugContainers, ListPages)
{
    const struct
    {
        int32_t size, start;
        uint32_t page;
        double first;
    } cases[] = {
        {50, -1, 50, 0}, {51, -1, 0, 0}, {120, 100, 20, 100}, {120, 30, 50, 30}, {3, 5, uint32_t(-2), 0}};
    for (const auto& c : cases)
    {
        const int32_t list = Make("ds_list_create");
        for (int32_t i = 0; i < c.size; ++i)
            CallRow("ds_list_add", {Real(list), Real(i)});
        DebugWriter out;
        VM::GetDSList(out, list, c.start);
        EXPECT_EQ(WordAt(out.bytes, 0), uint32_t(c.size));
        EXPECT_EQ(WordAt(out.bytes, 4), c.page) << c.size << " from " << c.start;
        // The page word has to be read as signed, or -2 would look like a huge count.
        const size_t values = int32_t(c.page) > 0 ? c.page : 0;
        // Size and page take 8 bytes, so a page of 20 reals gives 8 + 240 = 248.
        ASSERT_EQ(out.bytes.size(), 8 + values * 12);
        if (values > 0)
        {
            EXPECT_EQ(Numbers(out.bytes, 8, 1)[0], c.first);
        }
        CallRow("ds_list_destroy", {Real(list)});
        DebugWriter gone;
        // A destroyed list is answered by -1 alone, which a reader can tell from an empty list's
        // size of 0.
        VM::GetDSList(gone, list, 0);
        EXPECT_EQ(gone.bytes, Bytes().U32(0xFFFFFFFF).b);
    }
}

TEST_F(DebugContainers, StackFromTheTopAndItsPoke)
{
    const int32_t stack = Make("ds_stack_create");
    for (double v : {1.0, 2.0, 3.0})
        CallRow("ds_stack_push", {Real(stack), Real(v)});
    DebugWriter out;
    VM::GetDSStack(out, stack, 0);
    EXPECT_EQ(Numbers(out.bytes, 8, 3), (std::vector<double>{3, 2, 1}));
    TestValue nine = Real(9);
    // Index 0 is the top, in the same order as the page, so ds_stack_top sees the new value.
    EXPECT_TRUE(VM::PokeDSStack(stack, 0, &nine.v));
    EXPECT_EQ(CallRow("ds_stack_top", {Real(stack)}).value.v.val, 9);
    // Three entries allow indices 0 to 2; the size itself and negative indices are refused.
    EXPECT_FALSE(VM::PokeDSStack(stack, 3, &nine.v));
    EXPECT_FALSE(VM::PokeDSStack(stack, -1, &nine.v));
    CallRow("ds_stack_destroy", {Real(stack)});
}

TEST_F(DebugContainers, GridColumns)
{
    const struct
    {
        int32_t width, height, start;
        uint32_t columns;
    } cases[] = {{20, 20, -1, 20}, {21, 20, -1, 0}, {20, 20, 5, 1}, {20, 20, 20, 0}, {4, 0, -1, 4}};
    for (const auto& c : cases)
    {
        const int32_t grid = Make("ds_grid_create", {Real(c.width), Real(c.height)});
        CallRow("ds_grid_set", {Real(grid), Real(5), Real(1), Real(51)});
        DebugWriter out;
        VM::GetDSGrid(out, grid, c.start);
        EXPECT_EQ(WordAt(out.bytes, 8), c.columns) << c.width << "x" << c.height << " from " << c.start;
        const size_t cells = c.height > 0 ? c.columns * uint32_t(c.height) : 0;
        // The header is three words, the third being the column count. One column of 20 reals
        // gives 12 + 240 = 252 bytes.
        ASSERT_EQ(out.bytes.size(), 12 + cells * 12);
        if (c.start == 5)
        {
            // Cells are sent column by column, so the second entry of the page is row 1 of column
            // 5.
            EXPECT_EQ(Numbers(out.bytes, 12, 2)[1], 51); // column 5, row 1
        }
        CallRow("ds_grid_destroy", {Real(grid)});
    }
}

TEST_F(DebugContainers, PokesChangeValuesOnly)
{
    const int32_t queue = Make("ds_priority_create");
    CallRow("ds_priority_add", {Real(queue), Str("low"), Real(1)});
    CallRow("ds_priority_add", {Real(queue), Str("high"), Real(8)});
    TestValue text = Str("changed");
    // Only the stored value is replaced. Its priority stays 1, so it is still the minimum and can
    // be looked up under the new text.
    EXPECT_TRUE(VM::PokeDSPriority(queue, 0, &text.v));
    const RowCalled lowest = CallRow("ds_priority_find_min", {Real(queue)});
    EXPECT_STREQ(RValue_Text(&lowest.value.v), "changed");
    EXPECT_EQ(CallRow("ds_priority_find_priority", {Real(queue), Str("changed")}).value.v.val, 1);
    CallRow("ds_priority_destroy", {Real(queue)});

    const int32_t map = Make("ds_map_create");
    CallRow("ds_map_add", {Real(map), Str("k"), Real(1)});
    EXPECT_FALSE(VM::PokeDSMap(map, 1, &text.v)); // index equal to the size
    // The key is left alone, so the lookup by "k" returns the new text.
    EXPECT_TRUE(VM::PokeDSMap(map, 0, &text.v));
    const RowCalled found = CallRow("ds_map_find_value", {Real(map), Str("k")});
    EXPECT_STREQ(RValue_Text(&found.value.v), "changed");
    DebugWriter out;
    VM::GetDSMap(out, map, -1);
    // A map page has the size and the number of entries, then each key and value written as full
    // values with their kind words.
    EXPECT_EQ(out.bytes,
              Bytes().U32(1).U32(1).U32(VALUE_STRING).Text("k").U32(VALUE_STRING).Text("changed").b);
    CallRow("ds_map_destroy", {Real(map)});
    // The old id no longer names a map, so even index 0 is refused.
    EXPECT_FALSE(VM::PokeDSMap(map, 0, &text.v));
}
} // namespace
