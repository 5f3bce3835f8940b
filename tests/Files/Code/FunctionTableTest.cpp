#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/Function.h"
#include "support/ScopedOverride.h"

namespace
{
// The bodies are empty because these routines are never called; the tests only compare their
// addresses to see which one a row holds.
void RoutineA(RValue&, CInstance*, CInstance*, int, RValue*) {}
void RoutineB(RValue&, CInstance*, CInstance*, int, RValue*) {}
void RoutineC(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Answers with script index 3, which the lookup turns into id 100003, or -1 for a name it does not
// know.
int ScriptFoo(const char* name)
{
    return std::strcmp(name, "shared") == 0 || std::strcmp(name, "scripted") == 0 ? 3 : -1;
}

int ExtensionShared(const char* name)
{
    return std::strcmp(name, "shared") == 0 || std::strcmp(name, "external") == 0 ? 7 : -1;
}

// Receives the id with the 500000 offset removed: 500002 arrives here as 2.
int ExtensionArguments(int id)
{
    return id == 2 ? 4 : -100;
}

// Each test starts from an empty table with the lookups as installed, and leaves them so.
class FunctionTable : public ::testing::Test
{
protected:
    void SetUp() override { FINALIZE_Code_Function(); }
    void TearDown() override { FINALIZE_Code_Function(); }

    ScopedOverride<FunctionLookupHooks> m_lookups{g_FunctionLookupHooks};
};
} // namespace

TEST_F(FunctionTable, RowsGrowBy500AndKeepTheirIds)
{
    EXPECT_EQ(g_CurrentMaxLength, 0);
    for (int i = 0; i < 500; ++i)
        Function_Add(("f" + std::to_string(i)).c_str(), i % 2 ? RoutineA : RoutineB, i % 7, true);
    EXPECT_EQ(g_CurrentMaxLength, 500);
    // The 501st row no longer fits, so the table grows to 1000. The loop below then checks that
    // the first 500 rows kept their contents.
    Function_Add("f500", RoutineC, -1, false);
    EXPECT_EQ(the_numb, 501);
    EXPECT_EQ(g_CurrentMaxLength, 1000);
    for (int i = 0; i <= 500; ++i)
    {
        ASSERT_STREQ(the_functions[i].name, ("f" + std::to_string(i)).c_str());
        EXPECT_EQ(the_functions[i].argc, i == 500 ? -1 : i % 7);
        EXPECT_EQ(the_functions[i].extra, -1);
    }
    EXPECT_EQ(the_functions[500].routine, RoutineC);

    FINALIZE_Code_Function();
    EXPECT_EQ(the_functions, nullptr);
    EXPECT_EQ(the_numb, 0);
    EXPECT_EQ(g_CurrentMaxLength, 0);
}

TEST_F(FunctionTable, LongestNameIsStoredWhole)
{
    // The longest registered name has 64 characters; the row holds up to 79.
    const std::string name(79, 'n');
    Function_Add(name.c_str(), RoutineA, 0, true);
    Function_Add("switch_irsensor_moment_config_set_preprocess_intensity_threshold", RoutineB, 2, true);
    EXPECT_EQ(std::string(the_functions[0].name), name);
    EXPECT_EQ(Function_Find(name.c_str()), 0);
    EXPECT_EQ(Function_Find("switch_irsensor_moment_config_set_preprocess_intensity_threshold"), 1);
    EXPECT_EQ(the_functions[1].routine, RoutineB);
}

TEST_F(FunctionTable, ResolutionOrderScriptThenExtensionThenBuiltin)
{
    // Registered in the table and known to both hooks as well, so only the search order decides
    // which id wins.
    Function_Add("shared", RoutineA, 1, true);
    Function_Add("builtin", RoutineB, 2, true);
    g_FunctionLookupHooks.scriptFind = ScriptFoo;
    g_FunctionLookupHooks.extensionGetId = ExtensionShared;

    struct Case
    {
        const char* name;
        bool found;
        int id;
    } cases[] = {
        {"shared", true, 100003}, // a script hides the extension function and the built-in
        {"scripted", true, 100003}, {"external", true, 500007}, // an extension function hides a built-in
        {"builtin", true, 1},       {"missing", false, -1},     {"", false, -1}, {nullptr, false, -1},
    };
    for (const Case& c : cases)
    {
        // Starts at a value no lookup gives, so the misses prove that -1 is written and not just
        // left over.
        int id = 12345;
        EXPECT_EQ(Code_Function_Find(c.name, &id), c.found) << (c.name ? c.name : "(null)");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
    }
}

TEST_F(FunctionTable, ArgumentCountsByIdSpace)
{
    Function_Add("a", RoutineA, 3, true);
    Function_Add("b", RoutineB, -1, true);
    g_FunctionLookupHooks.extensionGetArguments = ExtensionArguments;

    // Ids below the_numb read their row, ids from 100000 to 499999 give -1, and from 500000 the
    // extension hook answers. -100 marks an id with no function: 2 is one past the last row, and
    // 500003 is unknown to the hook.
    struct Case
    {
        int id;
        int argc;
    } cases[] = {
        {0, 3},         {1, -1},       {2, -100} /* the_numb */,
        {-5, -100},     {99999, -100}, {100000, -1},
        {100003, -1},   {499999, -1},  {500002, 4},
        {500003, -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Function_GetArguments(c.id), c.argc) << c.id;
}

TEST_F(FunctionTable, GetTheFunctionLeavesOutputsOutsideTheTable)
{
    Function_Add("a", RoutineA, 3, true);
    const char* name = "untouched";
    BuiltinRoutine routine = RoutineC;
    int argc = 99;
    // Just past the only row, negative, and in the script range: none has a row, so the three
    // outputs must keep their earlier values.
    for (int id : {1, -1, 100000})
    {
        Code_Function_GET_the_function(id, &name, &routine, &argc);
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(routine, RoutineC);
        EXPECT_EQ(argc, 99);
    }
    Code_Function_GET_the_function(0, &name, &routine, &argc);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(routine, RoutineA);
    EXPECT_EQ(argc, 3);
}

TEST_F(FunctionTable, DuplicateNamesResolveToTheLowerRow)
{
    Function_Add("other", RoutineC, 0, true);
    Function_Add("twice", RoutineA, 1, true);
    Function_Add("twice", RoutineB, 2, true);
    int id = -1;
    EXPECT_TRUE(Code_Function_Find("twice", &id));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Function_Find("twice"), 1);
    EXPECT_EQ(Function_Find("Twice"), -1); // names are case-sensitive

    // Replaces the routine in the row that a search by name finds, the lower one. Its argument
    // count stays 1, and the second "twice" keeps RoutineB.
    Function_Replace("twice", RoutineC);
    EXPECT_EQ(the_functions[1].routine, RoutineC);
    EXPECT_EQ(the_functions[1].argc, 1);
    EXPECT_EQ(the_functions[2].routine, RoutineB);

    Function_Replace("absent", RoutineA); // changes nothing
    EXPECT_EQ(the_functions[0].routine, RoutineC);
    EXPECT_EQ(the_numb, 3);
}
