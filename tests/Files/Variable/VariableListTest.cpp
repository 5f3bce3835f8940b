// Variable lists: keyed variables in four chains with a shared free pool, and the text dump.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Instance/Array.h"
#include "Files/Variable/Variable_Class.h"
#include "VariableWorld.h"

namespace
{
// A console that keeps what it is given.
struct TextConsole final : tagIConsole
{
    // Grows with each Output call, so a line that is printed in several pieces can be compared as
    // one text.
    std::string text;
    bool Create(const wchar_t*, bool) override { return true; }
    // The format is argument 2 and the values start at 3 because the hidden this pointer counts as
    // argument 1.
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override
    {
        // One call keeps at most 511 characters; vsnprintf cuts the rest.
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

class VariableLists : public VariableWorld
{
};

TEST_F(VariableLists, SetGetInitAndUnknownIds)
{
    CVariableList list;
    Value stored(2.5);
    list.SetVar(100007, ARRAY_INDEX_NONE, &stored.v);
    Value result;
    EXPECT_TRUE(list.GetVar(100007, ARRAY_INDEX_NONE, &result.v));
    EXPECT_EQ(result.Number(), 2.5);

    // An id without a record reads as 0 and succeeds while option_variableerrors is off. With it
    // on, the same read returns false and leaves 12345678.9 in the result. The option is global,
    // so it is switched off again.
    EXPECT_TRUE(list.GetVar(42, ARRAY_INDEX_NONE, &result.v));
    EXPECT_EQ(result.Number(), 0);
    option_variableerrors = true;
    EXPECT_FALSE(list.GetVar(42, ARRAY_INDEX_NONE, &result.v));
    EXPECT_EQ(result.Number(), 12345678.9);
    option_variableerrors = false;

    // Init makes a record only if there is none, so the second call returns the same pointer. The
    // count of 2 covers ids 100007 and 6, which also shows that reading 42 added nothing.
    RVariable* first = list.Init(6);
    EXPECT_EQ(list.Init(6), first);
    EXPECT_EQ(list.m_count, 2);
    EXPECT_TRUE(list.Exists(6));

    // Elements: an indexed write makes the value an array.
    Value element(9);
    list.SetVar(6, 3, &element.v);
    EXPECT_TRUE(list.GetVar(6, 3, &result.v));
    EXPECT_EQ(result.Number(), 9);
    EXPECT_FALSE(list.GetVar(6, 8, &result.v));
    EXPECT_TRUE(g_fIndexOutOfRange);

    // Removed records go to the pool and are taken again first.
    list.Remove(first);
    // The record is not destroyed: it becomes the head of the free pool, so first still points to
    // valid memory and the next Alloc hands it out. Its value was an array and is a real again
    // after Alloc, so nothing of the old use shows through.
    EXPECT_EQ(list.m_count, 1);
    EXPECT_FALSE(list.Exists(6));
    EXPECT_EQ(CVariableList::ms_freeEntries, first);
    EXPECT_EQ(CVariableList::Alloc("reused"), first);
    EXPECT_EQ(KIND_RValue(&first->m_value), VALUE_REAL);
    // This record was never added to a list, so no list will give it back to the pool.
    CVariableList::Free(first);
}

TEST_F(VariableLists, KeysByNameAndValueAndAssign)
{
    CVariableList list;
    // One list can mix keys that are names, values and integer ids; each Find below uses the
    // matching kind.
    list.Add(CVariableList::Alloc("speed"));
    Value key(3.0);
    list.Add(CVariableList::Alloc(key.v));
    list.Add(CVariableList::Alloc(int32_t(100001)));
    EXPECT_NE(list.Find("speed"), nullptr);
    EXPECT_EQ(list.Find("sped"), nullptr);
    Value near(3.000001);
    EXPECT_NE(list.Find(near.v), nullptr) << "keys compare within the maths epsilon";
    Value far(3.1);
    EXPECT_EQ(list.Find(far.v), nullptr);

    CVariableList copy;
    // The entry with key 5 is there to be lost: a count of 3, not 4, shows that Assign replaces
    // the contents and does not merge them.
    copy.Add(CVariableList::Alloc(int32_t(5)));
    copy.Assign(list);
    EXPECT_EQ(copy.m_count, 3);
    EXPECT_EQ(copy.Find(5), nullptr);
    EXPECT_NE(copy.Find("speed"), nullptr);
    EXPECT_NE(copy.Find(100001), nullptr);
    // The records are copies, so each list can free its own without touching the other's.
    EXPECT_NE(copy.Find(100001), list.Find(100001));
}

TEST_F(VariableLists, DumpsValuesByKind)
{
    const int32_t hp = Id("hp");
    CVariableList list;
    Value whole(7), fraction(0.5);
    list.SetVar(hp, ARRAY_INDEX_NONE, &whole.v);
    RVariable* named = CVariableList::Alloc("label");
    QXCreateString(&named->m_value, "hi");
    list.Add(named);
    TextConsole console;
    list.Dump(&console);
    // A record keyed by id prints its name with the id in brackets, one keyed by name prints the
    // name alone. Searching for each line leaves their order open.
    EXPECT_NE(console.text.find("hp(" + std::to_string(hp) + ") = 7\n"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("label = \"hi\"\n"), std::string::npos) << console.text;

    struct Case
    {
        uint32_t kind;
        int64_t payload;
        const char* text;
    };
    // 1LL << 40 does not fit in 32 bits, so its full text proves that it is not cut. A kind with a
    // mark bit added, such as KIND_MARK_DS_MAP, no longer counts as an int32.
    const Case cases[] = {
        {VALUE_UNDEFINED, 0, "undefined"},         {VALUE_INT32, -4, "-4"},
        {VALUE_INT64, 1LL << 40, "1099511627776"}, {VALUE_UNSET, 0, "unset"},
        {VALUE_ITERATOR, 0, "iterator"},           {VALUE_INT32 | KIND_MARK_DS_MAP, 1, "UNKNOWN TYPE!!!"},
        {VALUE_NULL, 0, "UNKNOWN TYPE!!!"},
    };
    for (const Case& c : cases)
    {
        RValue value;
        value.v64 = c.payload;
        value.flags = 0;
        value.kind = c.kind;
        TextConsole out;
        OutputValue(&out, &value);
        EXPECT_EQ(out.text, c.text);
    }
    TextConsole half;
    OutputValue(&half, &fraction.v);
    // A fraction prints with six decimals, while the whole number 7 above printed without any.
    EXPECT_EQ(half.text, "0.500000");

    // An array of 31 elements shows its first 30.
    Value array;
    // Counting down makes the first write, at index 30, size the array to all 31 elements.
    for (int i = 30; i >= 0; --i)
    {
        Value element(i);
        SET_RValue(&array.v, &element.v, i);
    }
    TextConsole out;
    OutputValue(&out, &array.v);
    std::string expected = "{ 0";
    for (int i = 1; i < 30; ++i)
        expected += " ," + std::to_string(i);
    EXPECT_EQ(out.text, expected + " ...  }");
}
} // namespace
