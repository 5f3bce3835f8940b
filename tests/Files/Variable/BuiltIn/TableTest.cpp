// The built-in variable table as start-up fills it: the rows in id order with their read-only
// marks (pinned by a golden name file), the name index, the registration limit, and how the
// access path treats rows on instances, structs and read-only rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BuiltInWorld.h"
#include "Files/Base/TextUtils.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
class BuiltInTable : public BuiltInTableWorld
{
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> g_messages;
void KeepMessage(const char* text)
{
    g_messages.push_back(text);
}

TEST_F(BuiltInTable, StartUpRegistersEveryRowInIdOrderWithItsReadOnlyMark)
{
    EXPECT_EQ(builtin_numb, 215);
    EXPECT_EQ(g_nStartGlobalVariables, 89);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 89);
    EXPECT_EQ(Variable_BuiltIn_Find("os_type"), 209);
    EXPECT_EQ(Variable_BuiltIn_Find("no_such_variable"), -1);
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(-1), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(215), "<unknown built-in variable>");

    // The name file, written in the current directory, pins names, order and read-only marks.
    TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    CreateNameFile();
    std::filesystem::current_path(previous);
    const std::string written = ReadFile(folder / "vnames.txt");
    EXPECT_EQ(written, ReadFile(std::string(QX_SOURCE_DIR) + "/tests/Files/Variable/BuiltIn/vnames.golden"));
    std::istringstream lines(written);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    ASSERT_EQ(names.size(), 215u);
    EXPECT_EQ(names[0], "x");
    EXPECT_EQ(names[13], "in_collision_tree*");
}

TEST_F(BuiltInTable, EveryFamilyRowIsRegisteredOnceWithItsAccessors)
{
    int32_t rows = 0;
    for (const BuiltinVariableFamily* family : {&g_ArgumentVariables, &g_InstanceVariables, &g_RoomVariables,
                                                &g_SpriteVariables, &g_PhysicsVariables, &g_GameVariables})
    {
        rows += family->count;
        for (int32_t i = 0; i < family->count; ++i)
        {
            const BuiltinVariableRow& row = family->rows[i];
            const BuiltinVariableEntry* entry = Variable_BuiltIn_Row(Variable_BuiltIn_Find(row.name));
            ASSERT_NE(entry, nullptr) << row.name;
            EXPECT_STREQ(entry->name, row.name);
            EXPECT_EQ(entry->getter, row.getter) << row.name;
            EXPECT_EQ(entry->setter, row.setter) << row.name;
            EXPECT_EQ(entry->settable, row.setter != nullptr) << row.name;
        }
    }
    EXPECT_EQ(rows, 209);
    // The British spellings share their twins' accessors.
    for (auto [twin, british] : {std::pair{"background_color", "background_colour"},
                                 std::pair{"background_showcolor", "background_showcolour"}})
    {
        const BuiltinVariableEntry* a = Variable_BuiltIn_Row(Variable_BuiltIn_Find(twin));
        const BuiltinVariableEntry* b = Variable_BuiltIn_Row(Variable_BuiltIn_Find(british));
        EXPECT_EQ(a->getter, b->getter);
        EXPECT_EQ(a->setter, b->setter);
    }
}

TEST_F(BuiltInTable, RegistrationStopsAt500AndANewerRowOfANameIsFoundFirst)
{
    // "x" again: the name finds the newer row; the older keeps working by its id.
    Variable_BuiltIn_Add("x", builtin_variables[1].getter, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 215);
    CInstance* instance = CInstance::Alloc(3, 4, 100500, -1, false);
    TestValue byOldId;
    Variable_GetValue_Direct(instance, 0, ARRAY_INDEX_NONE, &byOldId.v, false, false);
    EXPECT_EQ(byOldId.v.val, 3);
    TestValue byName = Get(instance, "x");
    EXPECT_EQ(byName.v.val, 4); // the newer row reads y

    // Fill the table; the 501st registration is refused with one message per attempt.
    static std::vector<std::string> names;
    names.clear();
    names.reserve(300);
    while (builtin_numb < kMaxBuiltinVariables)
    {
        names.push_back("filler_" + std::to_string(builtin_numb));
        Variable_BuiltIn_Add(names.back().c_str(), builtin_variables[0].getter, nullptr);
    }
    g_messages.clear();
    {
        ScopedOverride<MessageHooks> messages(g_MessageHooks);
        g_MessageHooks.showMessage = KeepMessage;
        Variable_BuiltIn_Add("one_too_many", builtin_variables[0].getter, nullptr);
        Variable_BuiltIn_Add("two_too_many", builtin_variables[0].getter, nullptr);
    }
    EXPECT_EQ(builtin_numb, 500);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"INTERNAL ERROR: Adding too many variables",
                                                    "INTERNAL ERROR: Adding too many variables"}));
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    delete instance;
}

TEST_F(BuiltInTable, ANameSharingAnotherNamesHashIsNotTakenForIt)
{
    using Index = CHashMap<const char*, int, 7>;
    ASSERT_EQ(Index::StoredHash("var_120"), Index::StoredHash("var_22307"));
    Variable_BuiltIn_Add("var_120", builtin_variables[0].getter, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Find("var_120"), 215);
    EXPECT_EQ(Variable_BuiltIn_Find("var_22307"), -1);
}

TEST_F(BuiltInTable, InstanceRowsOnAStructAreItsOwnVariablesAndReadOnlyRowsRaise)
{
    QXObjectBase* record = NewStruct();
    // "x" on a struct is an ordinary variable of the struct.
    Set(record, "x", 12);
    EXPECT_EQ(GetReal(record, "x"), 12);
    // "room" is a global row: the struct's write goes to its setter, a room-change request.
    EXPECT_EQ(ErrorOf([&] { Set(record, "room", 3); }), "Unexisting room number: 3");
    EXPECT_EQ(New_Room, ROOM_STOP);
    New_Room = -1;
    // A read-only row raises and stays as it was.
    EXPECT_EQ(ErrorOf([&] { Set(record, "argument_count", 5); }),
              "unable to set built in variable argument_count\n");
    CInstance* instance = CInstance::Alloc(0, 0, 100501, -1, false);
    EXPECT_EQ(ErrorOf([&] { Set(instance, "id", 5); }), "unable to set built in variable id\n");
    EXPECT_EQ(GetReal(instance, "id"), 100501);
    delete instance;
}
} // namespace
