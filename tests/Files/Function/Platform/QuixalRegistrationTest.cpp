// Registration of the push, store, platform-service and Windows-store families: their rows in a
// fixed order, the language hooks after the platform-service rows, shared routines, and the
// longest name found whole.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Metro.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Quixal.h"
#include "Files/Javascript/JS_Hooks.h"
#include "support/FileAreaTest.h"
#include "support/GoldenRows.h"

namespace
{
class QuixalRegistration : public FileAreaTest
{
protected:
    // The table is emptied first, so that it holds only what these three calls register, in this
    // order. The golden rows and the id comparisons below both depend on it.
    void SetUp() override
    {
        FileAreaTest::SetUp();
        FINALIZE_Code_Function();
        InitPushFunctions();
        InitQuixalFunctions();
        InitMetroFunctions();
    }
    void TearDown() override
    {
        QuitQuixalFunctions();
        FINALIZE_Code_Function();
        FileAreaTest::TearDown();
    }

    // The name must be a registered one, because Function_Find answers -1 for an unknown name and
    // that is no index into the table.
    BuiltinRoutine RoutineOf(const char* name) { return the_functions[Function_Find(name)].routine; }
};

TEST_F(QuixalRegistration, MatchesTheGoldenTable)
{
    // The hooks are keyed as name, space and argument count, the same text as a registered row. A
    // hook registered with another count is therefore not filtered out and shows up as a
    // difference from the golden file. The hook array ends at a null name.
    std::set<std::string> hooks;
    for (const BuiltinFunctionRow* row = g_JavaScriptFunctionRows; row->name; ++row)
        hooks.insert(std::string(row->name) + " " + std::to_string(row->argc));
    std::vector<std::string> rows;
    for (const std::string& row : RegisteredRows(0, false))
        if (!hooks.count(row)) rows.push_back(row);
    const std::vector<std::string> golden = GoldenLines("tests/Files/Function/Platform/QuixalRows.golden");
    EXPECT_EQ(rows.size(), golden.size());
    // Bounded by both sizes, so a wrong count still leads to the first row that differs. ASSERT
    // stops there, because one row missing or added shifts all that follow.
    for (size_t i = 0; i < rows.size() && i < golden.size(); ++i)
        ASSERT_EQ(rows[i], golden[i]) << "row " << i;
}

// Ids follow the order of registration, so comparing ids compares places in the table.
TEST_F(QuixalRegistration, LanguageHooksFollowThePlatformRowsBeforeTheWindowsStore)
{
    const int hook = Function_Find("@@NewArray@@");
    ASSERT_GE(hook, 0);
    EXPECT_GT(hook, Function_Find("switch_show_store_product_details"));
    EXPECT_LT(hook, Function_Find("win8_livetile_tile_notification"));
}

// Compares the routine pointers: two names of a pair must run the same function, not just give
// equal results.
TEST_F(QuixalRegistration, NamesOfOneBuiltinShareItsRoutine)
{
    const char* pairs[][2] = {
        {"achievement_login", "Quixal_LoginAchievements"},
        {"achievement_login_status", "Quixal_OF_IsOnline"},
        {"virtual_key_add", "Quixal_AddVirtualKey"},
        {"url_open", "Quixal_OpenURL"},
        {"ads_disable", "Quixal_DisableAds"},
        {"winphone_tile_background_color", "winphone_tile_background_colour"},
        {"display_set_gui_maximise", "display_set_gui_maximize"},
        {"xboxone_get_user_count", "switch_show_store"},
        {"iap_acquire", "iap_status"},
        {"win8_share_text", "win8_appbar_enable"},
    };
    for (const auto& pair : pairs)
        EXPECT_EQ(RoutineOf(pair[0]), RoutineOf(pair[1])) << pair[0];
    // These two stay apart although both enable or share on a Windows store: each prints a line of
    // its own.
    EXPECT_NE(RoutineOf("win8_share_text"), RoutineOf("uwp_appbar_enable"));
}

TEST_F(QuixalRegistration, LongestNameIsFoundWhole)
{
    // 64 characters long, so a 64-byte buffer with its closing zero could not hold it.
    const char* name = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    const int id = Function_Find(name);
    ASSERT_GE(id, 0);
    EXPECT_EQ(std::string(the_functions[id].name), name);
    EXPECT_EQ(the_functions[id].argc, 2);
    // The same name without its last letter must not match. It would if the stored name were cut
    // to 63 characters or if the lookup accepted a beginning.
    EXPECT_EQ(Function_Find("switch_irsensor_moment_config_set_preprocess_intensity_threshol"), -1);
}
} // namespace
