// The device and operating-system rows: fixed answers, the kernel version word, the locale read
// once, the network probe, analytics pairs and the information map with and without a GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/Function_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/Device.h"
#include "Files/Run/Header.h"
#include "Files/Support/Timing.h"
#include "support/GLContext.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// Device hooks of the test's own, the defaults back afterwards; the locale is read afresh.
class DeviceRows : public ::testing::Test
{
protected:
    // The locale is kept after its first read, so it is forgotten before each test as well as
    // after, or an answer from another test would show up here.
    void SetUp() override { Device_ForgetLocale(); }
    void TearDown() override
    {
        g_DeviceHooks = DeviceHooks::Default();
        Device_ForgetLocale();
    }
};

// At namespace scope so that a hook without captures can return it; tests change it between reads.
DeviceLocale g_locale;

double MapSize(double map)
{
    return Num("ds_map_size", {Real(map)});
}

std::string MapText(double map, const char* key)
{
    return RowText("ds_map_find_value", {Real(map), Str(key)});
}
} // namespace

TEST_F(DeviceRows, FixedAnswers)
{
    // Each row is called with the arguments listed, and its name is printed on a mismatch since
    // the cases share one check.
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        double expected;
    } cases[] = {
        {"Quixal_GetPlatform", {}, 1},
        {"Quixal_GetDevice", {}, -1},
        {"Quixal_GetCPUDetails", {}, 0},
        {"device_get_tilt_x", {}, 0},
        {"Quixal_GetTiltY", {}, 0},
        {"device_get_tilt_z", {}, 0},
        {"device_is_keypad_open", {}, 0},
        {"os_lock_orientation", {Real(1)}, 0},
        {"os_lock_orientation", {Real(0)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Num(c.row, c.args), c.expected) << c.row;
    EXPECT_EQ(Quixal_GetPlatform_DoWork(), 1.0);
    // This one answers undefined, not 0, so it cannot sit in the table above.
    EXPECT_TRUE(IsUndefined(CallRow("os_powersave_enable", {Real(1)})));
    EXPECT_NE(ErrorOfRow("os_lock_orientation", {Str("x")}), "");
    EXPECT_NE(ErrorOfRow("os_lock_orientation"), "") << "a missing argument is undefined";
}

TEST_F(DeviceRows, TimerAndConfiguration)
{
    TimingTestClock clock;
    clock.now = 1234567;
    // The clock is a local, so it has to be taken out again before the test returns, or the timer
    // would read a dead object.
    Timing_SetTestClock(&clock);
    EXPECT_EQ(Num("get_timer"), 1234567);
    clock.now = 2234567;
    // Both row names give the clock's value unscaled: 2234567 in, 2234567 out.
    EXPECT_EQ(Num("Quixal_GetTimer"), 2234567);
    Timing_SetTestClock(nullptr);

    // A writable array, as g_pGameConfigName is a plain char pointer.
    char defaultName[] = "Default";
    ScopedOverride<char*> config(g_pGameConfigName, defaultName);
    EXPECT_EQ(RowText("os_get_config"), "Default");
    // Overwriting the global directly is fine here: the override restores the saved pointer
    // whatever it holds by then. A null name reads as an empty text.
    g_pGameConfigName = nullptr;
    EXPECT_EQ(RowText("Quixal_GetConfig"), "");
}

TEST(DeviceVersion, WordFromTheKernelRelease)
{
    // The word packs major, minor and patch into 8, 12 and 12 bits. For "6.1.0-18-amd64" that is 6
    // * 16777216 + 1 * 4096 + 0 = 100667392; the text after the patch number is not used. Missing
    // parts count as 0, and in "4.x.3" the 3 is lost because reading stops at the x. Parts too
    // large for their field become 255 or 4095 and do not spill into the neighbour.
    const struct
    {
        const char* release;
        double word;
    } cases[] = {
        {"6.1.0-18-amd64", (6 << 24) | (1 << 12) | 0},
        {"5.15", (5 << 24) | (15 << 12)},
        {"6", 6 << 24},
        {"abc", 0},
        {"", 0},
        {"10.15.7", (10 << 24) | (15 << 12) | 7},
        {"999.99999.99999", double((255u << 24) | (0xFFFu << 12) | 0xFFFu)}, // each saturates
        {"4.x.3", 4 << 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionWordFromRelease(c.release), c.word) << c.release;
    EXPECT_EQ(VersionWordFromRelease(nullptr), 0);
    EXPECT_GT(GetVersionM(), 0) << "this machine's kernel has a version";
}

TEST_F(DeviceRows, LanguageAndRegionAreReadOnce)
{
    // The hook copies g_locale when it is called, so what counts is the value at the first read,
    // not at this assignment.
    g_DeviceHooks.locale = [] { return g_locale; };
    g_locale = {"fr-CA", "CA"};
    EXPECT_EQ(RowText("os_get_language"), "fr");
    EXPECT_EQ(RowText("os_get_region"), "CA");
    g_locale = {"de", "DE"};
    EXPECT_EQ(RowText("os_get_language"), "fr") << "a later change is not seen";
    // The region is held just like the language, although both changed in between.
    EXPECT_EQ(RowText("os_get_region"), "CA");

    // The language is the first two characters if both are ASCII letters, so "en_GB" gives "en",
    // while "C" is too short and "1a" starts with a digit. The region is passed on by itself: "X"
    // is reported even though its language is refused.
    const struct
    {
        DeviceLocale locale;
        const char* language;
        const char* region;
    } cases[] = {
        {{"C", ""}, "", ""},    {{"", ""}, "", ""},          {{"en_GB", "GB"}, "en", "GB"},
        {{"1a", "X"}, "", "X"}, {{"\xC3\xA9t", ""}, "", ""}, // not two ASCII letters
    };
    for (const auto& c : cases)
    {
        // Without this each case would get the answer of the one before it.
        Device_ForgetLocale();
        g_locale = c.locale;
        EXPECT_EQ(RowText("os_get_language"), c.language) << c.locale.language;
        EXPECT_EQ(RowText("os_get_region"), c.region) << c.locale.language;
    }
}

TEST_F(DeviceRows, NetworkIsAskedEachTimeAndTheFlagHasNoEffect)
{
    // Static, so that the hook can read it without a capture.
    static bool reachable = false;
    g_DeviceHooks.reachable = [] { return reachable; };
    EXPECT_EQ(Num("os_is_network_connected"), 0);
    reachable = true;
    EXPECT_EQ(Num("os_is_network_connected"), 1);
    EXPECT_EQ(Num("os_is_network_connected", {Real(0)}), 1);
    // The flag changes nothing in the answer, but its type is still checked.
    EXPECT_EQ(ErrorOfRow("os_is_network_connected", {Str("maybe")}),
              "os_is_network_connected argument 1 incorrect type (string) expecting a Boolean (QXGB)");
}

TEST_F(DeviceRows, AnalyticsPairsAreStringThenReal)
{
    const std::string malformed = "malformed analytics parameter must be string, number pair";
    // The last "b" has no value to go with it. An unpaired argument at the end is passed over
    // without an error.
    EXPECT_TRUE(IsUndefined(CallRow("analytics_event_ext", {Str("e"), Str("a"), Real(1), Str("b")})));
    EXPECT_TRUE(IsUndefined(CallRow("analytics_event_ext", {Str("e")})));
    EXPECT_TRUE(IsUndefined(CallRow("analytics_event", {Str("e")})));
    // Here the pair is the wrong way round: a number where the name belongs.
    EXPECT_EQ(ErrorOfRow("analytics_event_ext", {Str("e"), Real(1), Str("a")}), malformed);
    // A good pair after a bad one does not mend the call; an integer is no real.
    EXPECT_EQ(ErrorOfRow("analytics_event_ext", {Str("e"), Real(1), Real(2), Str("a"), Real(3)}), malformed);
    EXPECT_EQ(ErrorOfRow("analytics_event_ext", {Str("e"), Str("a"), Int32(3)}), malformed);
}

TEST_F(DeviceRows, InformationMapWithoutAContext)
{
    // Another case of the program may have made the rendering tests' GL context current.
    struct NoContext
    {
        // The member initialiser runs before the constructor's body, so this holds the state from
        // before the context is switched off. The destructor puts that state back however the test
        // ends.
        bool had = GL_HasContext();
        NoContext() { GL_SetContextCurrent(false); }
        ~NoContext() { GL_SetContextCurrent(had); }
    } noContext;
    g_DeviceHooks.identifier = [] { return std::string("abc123"); };
    const double first = Num("os_get_info");
    const double second = Num("os_get_info");
    EXPECT_NE(first, second) << "a new map per call";
    // Four keys: the three GL strings, present but empty without a context, and udid.
    EXPECT_EQ(MapSize(first), 4);
    for (const char* key : {"gl_vendor_string", "gl_renderer_string", "gl_version_string"})
        EXPECT_EQ(MapText(first, key), "") << key;
    EXPECT_EQ(MapText(first, "udid"), "abc123");

    // This exact text from the hook means there is no identifier, and the key is then left out,
    // not set to an empty text.
    g_DeviceHooks.identifier = [] { return std::string("NOT YET SUPPORTED"); };
    const double without = Num("os_get_info");
    EXPECT_EQ(MapSize(without), 3) << "no udid key";
    g_DeviceHooks.identifier = [] { return std::string(3000, 'x'); };
    const double cut = Num("os_get_info");
    // An identifier of 3000 characters is cut to 2047.
    EXPECT_EQ(MapText(cut, "udid").size(), 2047u);
    // Each call made a map of its own, so all four have to be destroyed.
    for (double map : {first, second, without, cut})
        Do("ds_map_destroy", {Real(map)});
}

TEST_F(DeviceRows, InformationMapOnAContext)
{
    std::string error;
    // An assertion, because without a context the strings below would be empty, as in the test
    // before.
    ASSERT_TRUE(GLContext_MakeCurrent(&error)) << error;
    const double map = Num("os_get_info");
    EXPECT_NE(MapText(map, "gl_vendor_string"), "");
    // llvmpipe is Mesa's software renderer, so this check also requires the tests to run on it and
    // fails on a hardware driver.
    EXPECT_NE(MapText(map, "gl_renderer_string").find("llvmpipe"), std::string::npos);
    EXPECT_NE(MapText(map, "gl_version_string"), "");
    Do("ds_map_destroy", {Real(map)});
}
