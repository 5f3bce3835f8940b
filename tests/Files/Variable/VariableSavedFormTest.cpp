// The saved forms of variable lists and of the global variables.
#include <gtest/gtest.h>

#include <string>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Code/ValueSerialise.h"
#include "Files/Instance/Array.h"
#include "Files/Variable/Variable_Class.h"
#include "Files/Variable/Variable_Global.h"
#include "VariableWorld.h"
#include "support/CaptureConsole.h"

namespace
{
// Writes variable lists and global variables into growing buffers, moves back to the start, reads
// them in again and compares values, warnings and raised errors. The round-trip tests let the
// program write the form; other tests write it piece by piece or change its count, to reach names
// and counts that do not match. The debug console is replaced by a capturing one, so a warning can
// be compared as text. The number of globals and their declared flags are process-wide, so
// TearDown clears them.
class SavedForms : public VariableWorld
{
protected:
    void SetUp() override
    {
        VariableWorld::SetUp();
        m_savedConsole = dbg_csol;
        dbg_csol = &m_console;
    }
    void TearDown() override
    {
        // m_console is destroyed with the fixture, so the global pointer has to leave it here.
        dbg_csol = m_savedConsole;
        g_nGlobalVariables = 0;
        Variable_Global_FreeDeclared();
        VariableWorld::TearDown();
    }

    // Overwrites the value without releasing it, so it must hold nothing yet; a string already in
    // it would be lost. The fields are set first to give QXCreateString an empty value to fill.
    static void SetText(RValue* value, const char* text)
    {
        value->v64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNDEFINED;
        QXCreateString(value, text);
    }

    // Gives "(none)" for a value of another kind and for a null text, so a failed load shows as a
    // readable mismatch and no std::string is built from a null pointer.
    static std::string TextOf(const RValue& value)
    {
        const char* text = KIND_RValue(&value) == VALUE_STRING ? RValue_Text(&value) : nullptr;
        return text ? text : "(none)";
    }

    CaptureConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(SavedForms, VariableListRoundTripsByName)
{
    // Both ways of naming ids: the name lookup of sub-function data files, the flat list of others.
    for (bool subFunctions : {true, false})
    {
        SCOPED_TRACE(subFunctions);
        g_subFunctionsOption = subFunctions;
        auto idOf = [&](const char* name) { return subFunctions ? Id(name) : Variable_FindName(name); };
        const int32_t hp = idOf("saved_hp"), title = idOf("saved_title"), bag = idOf("saved_bag");

        CVariableList list;
        Value number(42);
        list.SetVar(hp, ARRAY_INDEX_NONE, &number.v);
        Value text;
        SetText(&text.v, "pine");
        list.SetVar(title, ARRAY_INDEX_NONE, &text.v);
        list.SetVar(bag, 2, &number.v); // an array [0, 0, 42]

        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        ASSERT_TRUE(list.Serialise(&buffer));
        buffer.Seek(eBuffer_Start, 0);
        CVariableList loaded;
        loaded.SetVar(idOf("saved_stale"), ARRAY_INDEX_NONE, &number.v);
        loaded.DeSerialise(&buffer);

        EXPECT_EQ(loaded.m_count, 3);
        EXPECT_FALSE(loaded.Exists(idOf("saved_stale"))) << "reading clears the list first";
        Value result;
        ASSERT_TRUE(loaded.GetVar(hp, ARRAY_INDEX_NONE, &result.v));
        EXPECT_EQ(result.Number(), 42);
        ASSERT_TRUE(loaded.GetVar(title, ARRAY_INDEX_NONE, &result.v));
        EXPECT_EQ(TextOf(result.v), "pine");
        ASSERT_TRUE(loaded.GetVar(bag, 2, &result.v));
        EXPECT_EQ(result.Number(), 42);
        EXPECT_EQ(m_console.text, "");
    }
}

TEST_F(SavedForms, VariableListSkipsUnknownNamesAndDamagedCounts)
{
    const int32_t hp = Id("saved_hp");
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    // The form by hand: the number of entries, then a name and a value for each. "ghost" never
    // gets an id in this test, so its value has to be read and dropped; otherwise the next name
    // would be looked for in the wrong place and saved_hp would not become 2.
    Serialise_Int32(&buffer, 2);
    Value one(1), two(2);
    buffer.Write("ghost");
    RValue_Serialise(&one.v, &buffer);
    buffer.Write("saved_hp");
    RValue_Serialise(&two.v, &buffer);
    buffer.Seek(eBuffer_Start, 0);

    CVariableList list;
    list.DeSerialise(&buffer);
    EXPECT_EQ(m_console.text, "WARNING: Load game failed to find variable \"ghost\"\n");
    EXPECT_EQ(list.m_count, 1);
    Value result;
    list.GetVar(hp, ARRAY_INDEX_NONE, &result.v);
    EXPECT_EQ(result.Number(), 2);

    // Counts the bytes cannot hold read nothing; a count larger than the entries present stops
    // where the buffer ends.
    for (int32_t count : {-5, 1000000000, 3})
    {
        SCOPED_TRACE(count);
        Value word(count);
        buffer.Poke(0, eBuffer_S32, &word.v);
        buffer.Seek(eBuffer_Start, 0);
        list.DeSerialise(&buffer);
        // With 3, ghost is skipped, saved_hp is stored and the third entry is missing, which
        // leaves 1. The list still holds saved_hp when -5 comes up, so the 0 also shows that a
        // refused count empties it.
        EXPECT_EQ(list.m_count, count == 3 ? 1 : 0);
    }
}

TEST_F(SavedForms, GlobalsRoundTripAtTheirIds)
{
    g_pGlobal->m_slotCount = 4;
    g_nGlobalVariables = 3;
    Variable_Global_Init();
    Variable_Global_Declare(100001);

    Value seven(7), text, later(8);
    SetText(&text.v, "pine");
    Variable_Global_SetVar(100000, ARRAY_INDEX_NONE, &seven.v);
    Variable_Global_SetVar(100001, ARRAY_INDEX_NONE, &text.v);
    Variable_Global_SetVar(100002, 1, &seven.v); // [0, 7]
    // Cells of built-in ids are not globals of the data file and are not part of the form.
    RValue* builtinCell = g_pGlobal->InternalGetQXVar(1);
    builtinCell->val = 55;
    builtinCell->kind = VALUE_REAL;

    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(Variable_Global_Serialise(&buffer));
    // 3 globals, real, string, array of two reals, 10000 flags.
    EXPECT_EQ(buffer.GetUsedSize(), 4 + 12 + 9 + (8 + 24) + 4 + 10000 * 4);

    // The current values must differ from the saved ones, or a load that did nothing would pass.
    // 100002 also changes from an array to a number, and has to come back as an array.
    Variable_Global_SetVar(100000, ARRAY_INDEX_NONE, &later.v);
    Variable_Global_SetVar(100001, ARRAY_INDEX_NONE, &later.v);
    Variable_Global_SetVar(100002, ARRAY_INDEX_NONE, &later.v);
    builtinCell->val = 66;
    Variable_Global_Init();

    buffer.Seek(eBuffer_Start, 0);
    Variable_Global_DeSerialise(&buffer);
    EXPECT_EQ(buffer.GetPosition(), buffer.GetUsedSize());
    Value result;
    Variable_Global_GetVar(100000, ARRAY_INDEX_NONE, &result.v, false, false);
    EXPECT_EQ(result.Number(), 7);
    Variable_Global_GetVar(100001, ARRAY_INDEX_NONE, &result.v, false, false);
    EXPECT_EQ(TextOf(result.v), "pine");
    EXPECT_EQ(g_pGlobal->InternalReadQXVar(100001)->flags, 7u) << "a loaded string keeps its property flags";
    Variable_Global_GetVar(100002, 1, &result.v, false, false);
    EXPECT_EQ(result.Number(), 7);
    // 66 was set after saving: 55 would mean the cell had been saved and restored, and another
    // value that loading had cleared it.
    EXPECT_EQ(builtinCell->val, 66);
    EXPECT_EQ(globdecl.length, 10000);
    EXPECT_TRUE(Variable_Global_Declared(100001));
    EXPECT_FALSE(Variable_Global_Declared(100000));
}

TEST_F(SavedForms, GlobalsFromAnotherDataFileAreRefused)
{
    g_pGlobal->m_slotCount = 4;
    g_nGlobalVariables = 2;
    Variable_Global_Init();
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(Variable_Global_Serialise(&buffer));

    // The form was written for 2 globals. The counts are compared before a value is stored, so
    // marker survives.
    g_nGlobalVariables = 3;
    Value marker(5);
    Variable_Global_SetVar(100000, ARRAY_INDEX_NONE, &marker.v);
    buffer.Seek(eBuffer_Start, 0);
    EXPECT_EQ(Raised([&] { Variable_Global_DeSerialise(&buffer); }), "Save game format has changed");
    Value result;
    Variable_Global_GetVar(100000, ARRAY_INDEX_NONE, &result.v, false, false);
    EXPECT_EQ(result.Number(), 5) << "nothing is read";

    // An empty buffer reads a count of -3.
    Buffer_Standard empty(0, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(Raised([&] { Variable_Global_DeSerialise(&empty); }), "Save game format has changed");
}

TEST_F(SavedForms, GlobalFlagCounts)
{
    g_pGlobal->m_slotCount = 4;
    g_nGlobalVariables = 1;
    struct Case
    {
        int32_t count;
        int32_t lengthAfter;
    };
    // 0 frees the flags; counts the buffer cannot hold leave them as they were.
    for (Case c : {Case{0, 0}, Case{-1, 10000}, Case{0x7FFFFFFF, 10000}, Case{2, 2}})
    {
        SCOPED_TRACE(c.count);
        // Gives each round 10000 flags again; the round before may have freed or shortened them.
        Variable_Global_Init();
        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        // A form with one global of value 3, the flag count under test, and two flag words, 0 and
        // 1. A count of 2 fits exactly; 0x7FFFFFFF asks for far more than the 8 bytes left.
        Serialise_Int32(&buffer, 1);
        Value value(3);
        RValue_Serialise(&value.v, &buffer);
        Serialise_Int32(&buffer, c.count);
        Serialise_Int32(&buffer, 0);
        Serialise_Int32(&buffer, 1);
        buffer.Seek(eBuffer_Start, 0);
        Variable_Global_DeSerialise(&buffer);
        EXPECT_EQ(globdecl.length, c.lengthAfter);
        if (c.lengthAfter == 2)
        {
            // Flag i belongs to id 100000 + i, so the words 0 and 1 mark just the second id.
            EXPECT_FALSE(Variable_Global_Declared(100000));
            EXPECT_TRUE(Variable_Global_Declared(100001));
        }
    }
}
} // namespace
