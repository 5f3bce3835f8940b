// Registration of the resource built-ins: the rows in a fixed order for both data layouts, each
// layout's own rows at their places, right after the file family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/InitFunctions.h"
#include "support/GoldenRows.h"

namespace
{
std::vector<std::string> Registered(bool newerLayout)
{
    FINALIZE_Code_Function();
    g_isTarn = newerLayout;
    InitResourceFunctions();
    g_isTarn = false;
    std::vector<std::string> rows = RegisteredRows();
    FINALIZE_Code_Function();
    return rows;
}
} // namespace

TEST(ResourceRegistration, MatchesTheGoldenTableInBothLayouts)
{
    const std::vector<std::string> golden = GoldenLines("tests/Files/Function/Resource/ResourceRows.golden");
    const std::vector<std::string> older = GoldenSection(golden, "older"),
                                   newer = GoldenSection(golden, "newer");
    EXPECT_EQ(Registered(false), older);
    EXPECT_EQ(Registered(true), newer);
    EXPECT_EQ(older.size(), 81u);
    EXPECT_EQ(newer.size(), 82u);

    // In the whole table the family follows the file family, and names sharing a routine stand
    // side by side.
    g_KSCFunctionsRegistered = false;
    InitKSCFunctions();
    const int first = Function_Find("asset_get_index");
    EXPECT_EQ(first, Function_Find("load_csv") + 1);
    EXPECT_EQ(Function_Find("asset_clear_tags"), first + 80);
    for (const char* pair : {"sound_delete", "object_name", "room_set_background_color"})
    {
        const int id = Function_Find(pair);
        EXPECT_EQ(the_functions[id].routine, the_functions[id + 1].routine) << pair;
    }
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
