// Registration of the action family: its rows in a fixed order between the graphics and the file
// families, the colour pairs bound to one routine, and the legacy names that do nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Families.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"

TEST(ActionRegistration, MatchesTheGoldenTable)
{
    FINALIZE_Code_Function();
    InitActionFunctions();
    const std::vector<std::string> rows = RegisteredRows();
    FINALIZE_Code_Function();
    EXPECT_EQ(rows, GoldenLines("tests/Files/Function/Action/ActionRows.golden"));

    // In the whole table the family follows the graphics rows and precedes the file rows.
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("action_path_old");
    const int last = Function_Find("action_effect");
    ASSERT_GT(first, 0);
    EXPECT_EQ(last - first + 1, int(rows.size()));
    EXPECT_LT(Function_Find("draw_primitive_end"), first) << "the graphics family comes before";
    EXPECT_EQ(Function_Find("file_bin_open"), last + 1) << "the file family's first row comes right after";
    for (const auto& [one, two] : std::vector<std::pair<const char*, const char*>>{
             {"action_sprite_color", "action_sprite_colour"}, {"action_color", "action_colour"}})
        EXPECT_EQ(the_functions[Function_Find(one)].routine, the_functions[Function_Find(two)].routine)
            << one;
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}

// The eight legacy names read nothing (any argument goes) and set no result.
TEST(ActionRegistration, LegacyNamesDoNothing)
{
    for (const char* name :
         {"action_path_old", "action_draw_font", "action_draw_font_old", "action_fill_color",
          "action_fill_colour", "action_line_color", "action_line_colour", "action_highscore"})
    {
        EXPECT_TRUE(IsUndefined(CallRow(name))) << name;
        EXPECT_TRUE(IsUndefined(CallRow(name, {Str("x"), Real(1), Kind(VALUE_UNDEFINED)}))) << name;
    }
}
