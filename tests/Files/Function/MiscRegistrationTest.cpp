// Registration of the miscellaneous family: its rows in a fixed order, and the rows the run's
// conditions leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Misc.h"
#include "support/GoldenRows.h"
#include "support/ScopedOverride.h"

namespace
{
std::vector<std::string> MiscRows(bool workshop, bool tarn)
{
    ScopedOverride<bool> steam(g_SteamWorkshop, workshop);
    ScopedOverride<bool> newLayout(g_isTarn, tarn);
    FINALIZE_Code_Function();
    InitMiscFunctions();
    std::vector<std::string> rows = RegisteredRows(0, false);
    FINALIZE_Code_Function();
    return rows;
}

std::vector<std::string> Without(std::vector<std::string> rows, const std::string& prefix)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const std::string& row) { return row.rfind(prefix, 0) == 0; }),
               rows.end());
    return rows;
}
} // namespace

TEST(MiscRegistration, MatchesTheGoldenTable)
{
    std::vector<std::string> expected;
    for (const std::string& line : GoldenLines("tests/Files/Function/MiscRows.golden"))
        expected.push_back(line.substr(line.find(' ') + 1)); // the offset column
    const std::vector<std::string> rows = MiscRows(false, true);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows.size(), 111u);

    // The workshop-safe mode drops exactly the 21 native-call rows; the older data layout drops
    // exactly the collector and GIF rows.
    EXPECT_EQ(MiscRows(true, true), Without(expected, "external_"));
    EXPECT_EQ(Without(expected, "external_").size(), 90u);
    EXPECT_EQ(MiscRows(false, false), Without(Without(expected, "gc_"), "gif_"));
    EXPECT_EQ(Without(Without(expected, "gc_"), "gif_").size(), 103u);

    // In the whole table the family sits between the file and the data-structure families.
    ScopedOverride<bool> newLayout(g_isTarn, true);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("event_inherited");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Function_Find("extension_get_string"), first + 110);
    EXPECT_LT(Function_Find("file_bin_open"), first);
    EXPECT_GT(Function_Find("ds_list_create"), first + 110);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
