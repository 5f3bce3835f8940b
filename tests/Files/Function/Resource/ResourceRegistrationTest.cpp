// Registration of the resource built-ins: the rows in a fixed order for both data layouts, each
// layout's own rows at their places, right after the file family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/Header.h"
#include "Files/Run/InitFunctions.h"
#include "support/GoldenRows.h"

namespace
{
// Each layout with the file version its data files have (the older layout's generation below
// 800, the newer one's 800).
std::vector<std::string> Registered(bool newerLayout)
{
    FINALIZE_Code_Function();
    const int32_t version = g_fileVersion;
    g_isTarn = newerLayout;
    g_fileVersion = newerLayout ? 800 : 700;
    InitResourceFunctions();
    g_isTarn = false;
    g_fileVersion = version;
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
    EXPECT_EQ(older.size(), 131u);
    EXPECT_EQ(newer.size(), 140u);

    // In the whole table the family follows the file family, and names sharing a routine stand
    // side by side.
    g_KSCFunctionsRegistered = false;
    const int32_t version = g_fileVersion;
    g_fileVersion = 700;
    InitKSCFunctions();
    g_fileVersion = version;
    const int first = Function_Find("asset_get_index");
    EXPECT_EQ(first, Function_Find("load_csv") + 1);
    EXPECT_EQ(Function_Find("asset_clear_tags"), first + int(older.size()) - 1);
    for (const char* pair : {"sound_delete", "object_name", "room_set_background_color", "background_name",
                             "background_create_color", "font_name"})
    {
        const int id = Function_Find(pair);
        EXPECT_EQ(the_functions[id].routine, the_functions[id + 1].routine) << pair;
    }
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
