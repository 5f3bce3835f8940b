// The array rows of the maths family and the array entries of compiled code: every error text,
// references, two-level access, equality of nested and self-holding arrays, copies, creation and
// resizing at the limits.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Instance/Array.h"
#include "Files/Variable/Variable_Class.h"
#include "Platform/MemoryManager.h"
#include "support/ObjectWorld.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
class MathArrays : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        g_CurrentArrayOwner = 0;
        g_KSCMathEpsilon = 1e-5;
    }
    void TearDown() override
    {
        m_holders.clear();
        g_CurrentArrayOwner = 0;
        ObjectWorld::TearDown();
    }

    // An array reference as the interpreter makes one: to element 0 of an array the fixture keeps,
    // which shares the array `value` holds.
    TestValue ReferenceTo(const TestValue& value)
    {
        m_holders.push_back(ArrayOf({value}));
        TestValue reference;
        GET_RValue(&reference.v, &m_holders.back().v, 0, true, false);
        return reference;
    }

    std::deque<TestValue> m_holders;
};

// The elements as text: numbers as the text form writes them, nested arrays in brackets.
std::string Elements(const RValue& value)
{
    if (KIND_RValue(&value) != VALUE_ARRAY) return "<not an array>";
    std::string out = "[";
    const RefDynamicArrayOfRValue* array = value.pArray;
    for (int32_t i = 0; array && i < array->length; ++i)
    {
        const RValue& element = array->m_Array[i];
        if (i) out += ",";
        if (KIND_RValue(&element) == VALUE_ARRAY)
            out += Elements(element);
        else if (KIND_RValue(&element) == VALUE_REAL)
            out += std::to_string(int(element.val));
        else
            out += KindName(&element);
    }
    return out + "]";
}

std::string Elements(const TestValue& value)
{
    return Elements(value.v);
}
} // namespace

TEST_F(MathArrays, LengthsAndReads)
{
    TestValue grid = ArrayOf({ArrayOf({Real(1), Real(2)}), Real(7), ArrayOf({})});
    EXPECT_EQ(Num("array_length", {grid}), 3);
    EXPECT_EQ(Num("array_length_1d", {grid}), 3);
    EXPECT_EQ(Num("array_length", {Real(3)}), 0);
    EXPECT_EQ(Num("array_length", {ArrayOf({})}), 0); // no element storage
    EXPECT_EQ(Num("array_length_2d", {grid, Real(0)}), 2);
    EXPECT_EQ(Num("array_length_2d", {grid, Real(1)}), 0);
    EXPECT_EQ(Num("array_length_2d", {grid, Real(-1)}), 0);
    EXPECT_EQ(Num("array_length_2d", {grid, Real(3)}), 0);
    EXPECT_EQ(Num("array_height_2d", {grid}), 3);
    EXPECT_EQ(Num("array_height_2d", {grid, Real(0)}), 0);

    EXPECT_EQ(Num("array_get", {grid, Real(1)}), 7);
    EXPECT_EQ(Num("array_get_2D", {grid, Real(0), Real(1)}), 2);
    // Through an array reference.
    EXPECT_EQ(Num("array_get", {ReferenceTo(grid), Real(1)}), 7);
    EXPECT_EQ(Num("array_get_2D", {ReferenceTo(grid), Real(0), Real(0)}), 1);

    // The reference form makes a non-array element an empty array and hands out a reference to it.
    const RowCalled reference = CallRow("array_get", {grid, Real(1), Bool(1)});
    ASSERT_EQ(reference.value.v.kind, VALUE_PTR);
    EXPECT_EQ(Array_ReferencedElement(reference.value.v), &grid.v.pArray->m_Array[1]);
    EXPECT_EQ(Elements(grid), "[[1,2],[],[]]");
    EXPECT_EQ(CallRow("array_get", {grid, Real(0), Bool(0)}).value.v.kind, VALUE_ARRAY);

    QXRValue out;
    EXPECT_EQ(QXKSC_array_get(out, ReferenceTo(grid).v, 0, false).kind, VALUE_ARRAY);
    EXPECT_EQ(Elements(out), "[1,2]");
    out = 5.0;
    EXPECT_EQ(QXKSC_array_get(out, Real(1).v, 0, false).kind, VALUE_UNDEFINED);
}

TEST_F(MathArrays, EveryErrorText)
{
    TestValue list = ArrayOf({Real(1), Real(2)});
    TestValue nested = ArrayOf({ArrayOf({Real(1)}), Real(5)});
    const TestValue noArray = Kind(VALUE_ARRAY);
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } cases[] = {
        {"array_get", {Real(1), Real(0)}, "array_get :: argument 0 is not an array 0(00000000)"},
        {"array_get",
         {Marked(1, KIND_MARK_DS_MAP), Real(0)},
         "array_get :: argument 0 is not an array -2147483648(80000000)"},
        {"array_get", {noArray, Real(0)}, "array_get :: takes 2 arguments"},
        {"array_get", {list, Real(2)}, "array_get :: Index [2] out of range [2]"},
        {"array_get", {list, Real(-1)}, "array_get :: Index [-1] out of range [2]"},
        {"array_set", {list, Real(0)}, "array_set :: takes 3 arguments"},
        {"array_set", {noArray, Real(0), Real(1)}, "array_set :: takes 3 arguments"},
        {"array_set", {Str("a"), Real(0), Real(1)}, "array_set :: argument 0 is not an array"},
        {"array_set", {list, Real(-3), Real(1)}, "array_set :: variable Index [-3] out of range [2]"},
        {"array_set_pre", {list, Real(0)}, "array_set_pre :: takes 3 arguments"},
        {"array_set_pre", {Real(1), Real(0), Real(1)}, "array_set_pre :: argument 0 is not an array"},
        {"array_set_pre", {list, Real(-1), Real(1)}, "array_set_pre :: variable Index [-1] out of range [2]"},
        {"array_set_post", {list, Real(2), Real(1)}, "array_set_post :: variable Index [2] out of range [2]"},
        {"array_get_2D", {nested, Real(0)}, "array_get_2D :: takes 3 arguments"},
        {"array_get_2D", {Real(1), Real(0), Real(0)}, "array_get_2D :: argument 0 is not an array"},
        {"array_get_2D",
         {nested, Real(1), Real(0)},
         "array_get_2D :: first referenced entry is not an array"},
        {"array_get_2D", {nested, Real(2), Real(0)}, "array_get_2d :: variable Index [2] out of range [2]"},
        {"array_get_2D", {nested, Real(0), Real(4)}, "array_get_2d :: variable Index [4] out of range [1]"},
        {"array_set_2D", {nested, Real(0), Real(0)}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D", {Real(1), Real(0), Real(0), Real(1)}, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D",
         {nested, Real(-1), Real(0), Real(1)},
         "array_set_2d :: variable Index [-1] out of range [2]"},
        {"array_set_2D",
         {nested, Real(0), Real(-2), Real(1)},
         "array_set_2d :: variable Index [-2] out of range [1]"},
        {"array_set_2D_pre", {nested}, "array_set_2d_pre :: takes 4 arguments"},
        {"array_set_2D_pre",
         {Str("x"), Real(0), Real(0), Real(1)},
         "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_pre",
         {nested, Real(0), Real(-1), Real(1)},
         "array_set_2d_pre :: variable Index [-1] out of range [1]"},
        {"array_set_2D_post", {nested, Real(0), Real(0)}, "array_set_2d_post :: takes 4 arguments"},
        {"array_set_2D_post",
         {Real(2), Real(0), Real(0), Real(1)},
         "array_set_2d_post :: argument 0 is not an array"},
        {"array_set_2D_post",
         {nested, Real(-4), Real(0), Real(1)},
         "array_set_2d_post :: variable Index [-4] out of range [2]"},
        {"array_equals", {list}, "array_equals :: takes 2 arguments"},
        {"array_equals", {Real(1), list}, "array_equals :: argument 0 is not an array"},
        {"array_equals", {list, Str("a")}, "array_equals :: argument 1 is not an array"},
        {"array_copy", {list, Real(0), list, Real(0)}, "array_copy :: takes 5 arguments"},
        {"array_copy",
         {Real(0), Real(0), list, Real(0), Real(1)},
         "array_copy :: argument 0 is not an array"},
        {"array_copy",
         {list, Real(0), Str("a"), Real(0), Real(1)},
         "array_copy :: argument 2 is not an array"},
        {"array_resize", {Real(1), Real(3)}, "array_resize :: argument 0 is not an array"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOfRow(c.row, c.args), c.error) << c.row;

    list.v.pArray->m_arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(ErrorOfRow("array_resize", {list, Real(1)}), "Unable to resize an immutable array");
    EXPECT_EQ(ErrorOfRow("array_set", {list, Real(0), Real(1)}), "Unable to write to immutable array");
    list.v.pArray->m_arrayFlags = 0;

    EXPECT_EQ(ErrorOf([] { QXKSC_array_set(Real(1).v, 0, Real(1).v); }),
              "array_set :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([] { QXKSC_array_set(Kind(VALUE_ARRAY).v, 0, Real(1).v); }),
              "array_set :: takes 3 arguments");
    EXPECT_EQ(ErrorOf([&] { QXKSC_array_set(list.v, -1, Real(1).v); }),
              "array_set :: variable Index [-1] out of range [2]");
    EXPECT_EQ(ErrorOf([] { QXKSC_array_set_2D(Str("a").v, 0, 0, Real(1).v); }),
              "array_set_2d :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([] { QXKSC_array_set_2D(Kind(VALUE_ARRAY).v, 0, 0, Real(1).v); }), "");
    EXPECT_EQ(ErrorOf([&] { QXKSC_array_set_2D(nested.v, 0, -1, Real(1).v); }),
              "array_set_2d :: variable Index [-1] out of range [1]");
    QXRValue out;
    EXPECT_EQ(ErrorOf([&] { QXKSC_array_get(out, list.v, 5, false); }),
              "array_get :: Index [5] out of range [2]");
}

// A pointer the runtime did not make by array access (a number, the address of a value that
// holds an array, a reference with no slot) and a reference whose storage was freed are not
// arrays to the rows or to the direct entries.
TEST_F(MathArrays, OnlyALiveElementReferenceIsFollowed)
{
    TestValue grid = ArrayOf({ArrayOf({Real(1)})});
    const TestValue freed = ReferenceTo(grid);
    Do("array_resize", {m_holders.back(), Real(0)});
    const TestValue pointers[] = {Ptr(4096), Ptr(reinterpret_cast<uint64_t>(&grid.v)), freed,
                                  Ptr(uint64_t(1) << 63)};
    for (const TestValue& pointer : pointers)
    {
        EXPECT_EQ(ErrorOfRow("array_get", {pointer, Real(0)}),
                  "array_get :: argument 0 is not an array 3(00000003)");
        EXPECT_EQ(ErrorOf([&] { QXKSC_array_set(pointer.v, 0, Real(2).v); }),
                  "array_set :: argument 0 is not an array");
        EXPECT_EQ(ErrorOf([&] { QXKSC_array_set_2D(pointer.v, 0, 0, Real(2).v); }),
                  "array_set_2d :: argument 0 is not an array");
        QXRValue out;
        out = 5.0;
        EXPECT_EQ(QXKSC_array_get(out, pointer.v, 0, false).kind, VALUE_UNDEFINED);
    }
    EXPECT_EQ(Elements(grid), "[[1]]");
}

TEST_F(MathArrays, WritesGoInPlace)
{
    TestValue list = ArrayOf({Real(1), Real(2)});
    list.v.pArray->m_Owner = 77;
    g_CurrentArrayOwner = 99;
    const TestValue sharer = list; // a second holder: a variable write would copy first
    ASSERT_EQ(Array_GetRef(list.v.pArray), 2);

    Do("array_set", {list, Real(3), Real(9)});
    EXPECT_EQ(Elements(sharer), "[1,2,0,9]");
    EXPECT_EQ(Num("array_set_pre", {list, Real(0), Real(5)}), 5);
    EXPECT_EQ(Num("array_set_post", {list, Real(0), Real(6)}), 5);
    EXPECT_EQ(Elements(sharer), "[6,2,0,9]");
    TestValue reference = ReferenceTo(list);
    Do("array_set", {reference, Real(1), Real(8)});
    QXKSC_array_set(reference.v, 2, Real(4).v);
    EXPECT_EQ(Elements(sharer), "[6,8,4,9]");
    EXPECT_EQ(sharer.v.pArray, list.v.pArray);
    EXPECT_EQ(list.v.pArray->m_Owner, 77);

    Do("@@array_set_owner@@", {Int64(1234567890123)});
    EXPECT_EQ(g_CurrentArrayOwner, 1234567890123);
}

TEST_F(MathArrays, TwoLevelWrites)
{
    TestValue grid = ArrayOf({Real(3)});
    // A number element becomes a new array holding the value; the outer array grows.
    Do("array_set_2D", {grid, Real(0), Real(1), Real(5)});
    EXPECT_EQ(Elements(grid), "[[0,5]]");
    Do("array_set_2D", {grid, Real(2), Real(0), Real(6)});
    EXPECT_EQ(Elements(grid), "[[0,5],0,[6]]");
    // Reading gives no such creation.
    EXPECT_EQ(ErrorOfRow("array_get_2D", {grid, Real(1), Real(0)}),
              "array_get_2D :: first referenced entry is not an array");
    EXPECT_EQ(Num("array_set_2D_pre", {grid, Real(1), Real(0), Real(7)}), 7);
    EXPECT_EQ(Num("array_set_2D_post", {grid, Real(1), Real(0), Real(8)}), 7);
    // Past the inner end the value is stored before the error is raised.
    EXPECT_EQ(ErrorOfRow("array_set_2D_post", {grid, Real(1), Real(2), Real(9)}),
              "array_set_2d_post :: variable Index [2] out of range [1]");
    EXPECT_EQ(Elements(grid), "[[0,5],[8,0,9],[6]]");
    QXKSC_array_set_2D(ReferenceTo(grid).v, 3, 1, Real(4).v);
    EXPECT_EQ(Elements(grid), "[[0,5],[8,0,9],[6],[0,4]]");

    // The outer array is read as its own owner: a shared outer array is written, not copied.
    TestValue outer = ArrayOf({ArrayOf({Real(1)})});
    outer.v.pArray->m_Owner = 5;
    g_CurrentArrayOwner = 6;
    const TestValue sharer = outer;
    Do("array_set_2D", {outer, Real(0), Real(0), Real(2)});
    EXPECT_EQ(Elements(sharer), "[[2]]");
    EXPECT_EQ(g_CurrentArrayOwner, 6);
}

TEST_F(MathArrays, EqualsComparesNestedArraysAndEndsOnCycles)
{
    const struct
    {
        TestValue a, b;
        bool equal;
    } cases[] = {
        {ArrayOf({Real(1), ArrayOf({Real(2), Real(3)})}), ArrayOf({Real(1), ArrayOf({Real(2), Real(3)})}),
         true},
        {ArrayOf({Real(1)}), ArrayOf({Real(1), Real(2)}), false},
        {ArrayOf({Real(1.000001)}), ArrayOf({Real(1)}), true}, // within the maths epsilon
        {ArrayOf({Real(1.1)}), ArrayOf({Real(1)}), false},
        {ArrayOf({Str("a")}), ArrayOf({Str("a")}), true},
        {ArrayOf({Str("a")}), ArrayOf({Real(1)}), false},
        {ArrayOf({ArrayOf({})}), ArrayOf({Real(0)}), false},
        {ArrayOf({}), ArrayOf({}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Num("array_equals", {c.a, c.b}), c.equal ? 1 : 0) << Elements(c.a) << " " << Elements(c.b);
    EXPECT_EQ(CallRow("array_equals", {ArrayOf({}), ArrayOf({})}).value.v.kind, VALUE_BOOL);

    // An array holding itself is equal to itself; two such arrays end at the nesting limit.
    TestValue self = ArrayOf({Real(1)});
    SET_RValue_Array(&self.v, &self.v, 1);
    TestValue other = ArrayOf({Real(1)});
    SET_RValue_Array(&other.v, &other.v, 1);
    EXPECT_EQ(Num("array_equals", {self, self}), 1);
    EXPECT_EQ(Num("array_equals", {self, other}), 0);
    // Nesting deeper than 256 levels compares unequal; 256 levels compare.
    auto deep = [](int levels)
    {
        TestValue value = ArrayOf({Real(1)});
        for (int i = 0; i < levels; ++i)
            value = ArrayOf({value});
        return value;
    };
    EXPECT_EQ(Num("array_equals", {deep(255), deep(255)}), 1);
    EXPECT_EQ(Num("array_equals", {deep(256), deep(256)}), 0);
}

TEST_F(MathArrays, CreateCopyAndResize)
{
    EXPECT_EQ(Elements(CallRow("array_create", {Real(3)}).value), "[0,0,0]");
    EXPECT_EQ(Elements(CallRow("array_create", {Real(2), Str("v")}).value), "[string,string]");
    EXPECT_EQ(Elements(CallRow("array_create", {Real(0), Real(5)}).value), "[]");
    EXPECT_EQ(Elements(CallRow("array_create", {Real(-2)}).value), "[]");

    // Past the element limit the heap's failure handler is told; nothing is grown or returned.
    std::string failure;
    const int64_t before = MemoryManager::m_Total;
    {
        MemoryHooks raising = g_MemoryHooks;
        raising.allocFailed = [](const char* text, bool) { QXError("%s", text); };
        raising.report = [](const char*) {};
        ScopedOverride<MemoryHooks> hooks(g_MemoryHooks, raising);
        failure = ErrorOfRow("array_create", {Real(1 << 28), Real(1)});
    }
    EXPECT_NE(failure.find("Memory allocation failed"), std::string::npos) << failure;
    EXPECT_LT(MemoryManager::m_Total, before + (1 << 20));

    // A copy towards higher indices within one array reads each element before it is overwritten.
    TestValue list = ArrayOf({Real(1), Real(2), Real(3), Real(4)});
    Do("array_copy", {list, Real(1), list, Real(0), Real(3)});
    EXPECT_EQ(Elements(list), "[1,1,2,3]");
    // Past the source's end only existing elements are copied; the destination grows to fit.
    TestValue dest = ArrayOf({Real(9), Real(9)});
    Do("array_copy", {dest, Real(1), ArrayOf({Real(5), Real(6)}), Real(1), Real(10)});
    EXPECT_EQ(Elements(dest), "[9,6]");
    Do("array_copy", {dest, Real(3), ArrayOf({Real(5), Real(6)}), Real(-1), Real(3)});
    EXPECT_EQ(Elements(dest), "[9,6,0,0,5,6]");
    // A length near the 32-bit limit walks only the source: it returns at once.
    Do("array_copy", {dest, Real(0), ArrayOf({Real(7)}), Real(0), Real(2147483647.0)});
    EXPECT_EQ(Elements(dest), "[7,6,0,0,5,6]");
    // Destination indices past the 32-bit range are out of range and skipped.
    Do("array_copy", {dest, Real(2147483647.0), ArrayOf({Real(1), Real(2)}), Real(-1), Real(2)});
    EXPECT_EQ(Elements(dest), "[7,6,0,0,5,6]");
    // A copy of an array into itself, growing it, reads elements that moved.
    TestValue grows = ArrayOf({Str("a"), Str("b")});
    Do("array_copy", {grows, Real(2), grows, Real(0), Real(2)});
    EXPECT_EQ(Elements(grows), "[string,string,string,string]");
    EXPECT_EQ(RValue_Text(&grows.v.pArray->m_Array[3]), std::string("b"));

    TestValue resized = ArrayOf({Real(1), Str("x"), Real(3)});
    Do("array_resize", {resized, Real(1)});
    EXPECT_EQ(Elements(resized), "[1]");
    Do("array_resize", {resized, Real(3)});
    EXPECT_EQ(Elements(resized), "[1,0,0]");
    Do("array_resize", {resized, Real(-4)});
    EXPECT_EQ(Elements(resized), "[]");
    EXPECT_EQ(Num("array_length", {resized}), 0);
    Do("array_resize", {resized, Real(2)});
    EXPECT_EQ(Elements(resized), "[0,0]");
}
