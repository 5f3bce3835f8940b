// The constant table: the built-in list (pinned by a golden file), what start-up registers of it,
// lookups with and without case and with assets first, and the game's own constants.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/Constant.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Variable/BuiltIn/BuiltInWorld.h"
#include "support/GoldenRows.h"
#include "support/ScopedOverride.h"

namespace
{
// Checks the constant table on two levels: the raw built-in rows, and the registered entries in
// const_names and const_values that start-up fills and later additions extend. Most value checks
// go through Found, which turns a lookup into an optional. The table, its flags and g_messages are
// globals, so the Constants fixture rebuilds the table with both flags off before each test and
// finalizes it afterwards, while the last fixture starts a whole game instead. The strings here
// are indexed by a row's condition, so their order must follow those values.
const char* const kWhen[] = {"", "new", "old", "noworkshop"};

std::string Number(double value)
{
    // std::to_chars gives the shortest text that reads back as the same double and ignores the
    // locale, which keeps the golden file stable. It writes no terminator, so the string is built
    // from the returned end pointer; 32 characters hold any double in this form.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// "name value[ condition]" per row, as the golden file holds them.
std::string Listing(const BuiltinConstantRow* rows, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
    {
        text += std::string(rows[i].name) + " " + Number(rows[i].value);
        if (rows[i].when != kConstantAlways) text += std::string(" ") + kWhen[rows[i].when];
        text += "\n";
    }
    return text;
}

// The value found for `name`, or nothing.
std::optional<double> Found(const char* name)
{
    TestValue value;
    const bool found = Code_Constant_Find(name, &value.v);
    // The kind is checked before the result because a miss must also leave a real, -1, in the
    // value. This makes the helper unfit for string constants, which would fail here even when
    // found.
    EXPECT_EQ(KIND_RValue(&value.v), VALUE_REAL);
    if (!found)
    {
        EXPECT_EQ(value.v.val, -1);
        return std::nullopt;
    }
    return value.v.val;
}

std::vector<std::string> g_messages;

class Constants : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_isTarn = false;
        g_SteamWorkshop = false;
        INITIALIZE_Code_Constant();
        g_messages.clear();
        g_MessageHooks.showMessage = [](const char* text) { g_messages.push_back(text); };
    }
    void TearDown() override
    {
        g_SteamWorkshop = false;
        FINALIZE_Code_Constant();
    }

private:
    ScopedOverride<MessageHooks> m_messages{g_MessageHooks};
};

TEST_F(Constants, TheBuiltInListMatchesItsGoldenFile)
{
    EXPECT_EQ(g_BuiltinConstantCount, 547);
    EXPECT_EQ(Listing(g_BuiltinConstants, g_BuiltinConstantCount),
              GoldenText("tests/Files/Code/BuiltinConstants.golden"));
}

TEST_F(Constants, StartUpRegistersTheRowsOfTheOlderLayoutThenThePlatformConstants)
{
    // Start-up runs before the data file's header: the newer-layout rows are left out.
    int32_t at = 0;
    // Two indexes run side by side: i over the built-in rows and at over the registered entries. A
    // skipped row advances only i, so at falls behind by one for each newer-layout row. The
    // ASSERT_LT keeps the reads below inside the registered range.
    for (int32_t i = 0; i < g_BuiltinConstantCount; ++i)
    {
        const BuiltinConstantRow& row = g_BuiltinConstants[i];
        if (row.when == kConstantNewLayout) continue;
        ASSERT_LT(at, const_numb);
        EXPECT_STREQ(const_names[at], row.name);
        EXPECT_EQ(const_values[at].val, row.value);
        ++at;
    }
    // Of the 547 rows 35 are left out, so 512 are registered at indexes 0 to 511, and index 512
    // must hold the first platform constant.
    EXPECT_EQ(at, 547 - 35);
    EXPECT_STREQ(const_names[at], "os_unknown");

    // Values are compared exactly, which is why pi is written as its single-precision value
    // widened to double. The empty optionals cover a name in the wrong case, names that start-up
    // leaves out and the empty name.
    const struct
    {
        const char* name;
        std::optional<double> value;
    } cases[] = {
        {"vk_f11", 128},
        {"vk_f12", 129},
        {"pi", 3.1415927410125732},
        {"c_orange", 4235519},
        {"noone", -4},
        {"os_psp", 2},
        {"audio_3d", 2},
        {"ev_social", 70},
        {"asset_object", 0},
        {"dll_cdecl", 0},
        {"c_red", 255},
        {"C_RED", std::nullopt},
        {"ev_gesture", std::nullopt},
        {"tf_linear", std::nullopt},
        {"ev_global_gesture_tap", std::nullopt},
        {"kbv_type_default", std::nullopt},
        {"bm_inv_dest_color", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(c.name), c.value) << c.name;
    // This lookup returns a pointer to the value, null on a miss, so it is asserted before being
    // read.
    const RValue* ignoringCase = Code_Constant_Find_IgnoreCase("C_Red");
    ASSERT_NE(ignoringCase, nullptr);
    EXPECT_EQ(ignoringCase->val, 255);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("no_such_constant"), nullptr);

    // A name registered again is found as the later entry.
    int twice = 0;
    // The names are counted directly because a lookup yields one entry and would not reveal the
    // duplicate.
    for (int32_t i = 0; i < const_numb; ++i)
        if (std::string(const_names[i]) == "audio_3d") ++twice;
    EXPECT_EQ(twice, 2);
    AddRealConstant("c_red", 1);
    EXPECT_EQ(Found("c_red"), 1);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("C_RED")->val, 1);
}

TEST_F(Constants, TheWorkshopFlagLeavesOutTheCallingConventions)
{
    g_SteamWorkshop = true;
    // SetUp has already filled the table with the flag off, and the flag takes effect during
    // registration, so the table has to be built again.
    INITIALIZE_Code_Constant();
    EXPECT_EQ(Found("dll_cdecl"), std::nullopt);
    EXPECT_EQ(Found("dll_stdcall"), std::nullopt);
    EXPECT_EQ(Found("ty_string"), 1);
}

TEST_F(Constants, GameConstantsAreTrimmedCheckedAndTakeTheirValueText)
{
    // A rejected row has no registered name and an accepted one no message. The second name is an
    // x between two non-ASCII characters, which are trimmed like blanks. The all-blank name is
    // trimmed to nothing before it is reported, so its message has three spaces in a row: one
    // before the name and two after it.
    const struct
    {
        const char* name;
        const char* value;
        bool added;
        const char* registered;
        const char* message;
    } cases[] = {
        {"  padded\t", "7", true, "padded", nullptr},
        {"\xC3\xA9x\xC3\xA9", "1", true, "x", nullptr},
        {"_under9", "0", true, "_under9", nullptr},
        {"9lives", "1", false, nullptr, "Constant name 9lives  is not valid."},
        {"a-b", "1", false, nullptr, "Constant name a-b  is not valid."},
        {"   ", "1", false, nullptr, "Constant name   is not valid."},
    };
    for (const auto& c : cases)
    {
        g_messages.clear();
        // The count before the call is also the index at which an accepted name is appended.
        const int32_t before = const_numb;
        EXPECT_EQ(Code_Constant_Add(c.name, c.value), c.added) << c.name;
        EXPECT_EQ(const_numb, before + (c.added ? 1 : 0));
        if (c.added)
        {
            EXPECT_STREQ(const_names[before], c.registered);
        }
        EXPECT_EQ(g_messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }

    // The whole trimmed value text as a number gives that real, anything else a string of it.
    const struct
    {
        const char* value;
        std::optional<double> real;
    } values[] = {
        {"12", 12},        {" 3.5 ", 3.5}, {"-2", -2}, {"abc", std::nullopt}, {"12abc", std::nullopt},
        {"", std::nullopt}};
    // Every pass adds another entry under the same name, and the lookup reads the newest one.
    // "12abc" must become a string: a leading number is not enough here, unlike in the conversion
    // of a string value to a number.
    for (const auto& v : values)
    {
        ASSERT_TRUE(Code_Constant_Add("valued", v.value));
        TestValue found;
        ASSERT_TRUE(Code_Constant_Find("valued", &found.v));
        if (v.real)
        {
            EXPECT_EQ(KIND_RValue(&found.v), VALUE_REAL) << v.value;
            EXPECT_EQ(found.v.val, *v.real);
        }
        else
        {
            ASSERT_EQ(KIND_RValue(&found.v), VALUE_STRING) << v.value;
            EXPECT_STREQ(RValue_Text(&found.v), v.value);
        }
    }
}

TEST_F(Constants, PreparationStopsAtTheFirstInvalidName)
{
    char first[] = "first", bad[] = "bad name", third[] = "third";
    char one[] = "1", two[] = "2", three[] = "3";
    char* names[] = {first, bad, third};
    char* values[] = {one, two, three};
    EXPECT_FALSE(Code_Constant_Prepare(3, names, values));
    // Entries added before the invalid name stay registered; nothing is rolled back.
    EXPECT_EQ(Found("first"), 1);
    EXPECT_EQ(Found("third"), std::nullopt);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Constant name bad name  is not valid."});
}

// In a running game: an asset hides a constant of its name, and the options chunk's constants
// are registered by the preparation.
class ConstantsInAGame : public BuiltInGame
{
};

TEST_F(ConstantsInAGame, AssetsComeFirstAndTheGamesConstantsAreThere)
{
    TestGame game = StandardGame();
    // The standard game already has oThing at index 0, so the appended object gets index 1.
    game.objects.push_back(Obj("c_blue"));
    game.constants = {{"LEVELS", "12"}, {"GREETING", "abc"}};
    Start(game);
    EXPECT_EQ(Found("c_blue"), 1); // the object's index, not the colour
    EXPECT_EQ(Found("oThing"), 0);
    EXPECT_EQ(Found("sThing"), 0);
    EXPECT_EQ(Found("rm_test"), 0);
    EXPECT_EQ(Found("c_green"), 32768);
    EXPECT_EQ(Found("LEVELS"), 12);
    TestValue greeting;
    // Looked up directly, since Found accepts nothing but reals.
    ASSERT_TRUE(Code_Constant_Find("GREETING", &greeting.v));
    EXPECT_STREQ(RValue_Text(&greeting.v), "abc");
}
} // namespace
