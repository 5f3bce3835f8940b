// The game-state rows on a running game: lives and health with their events, the display
// settings and captions, input, the clock and the date, errors, identity and directories, and
// the platform rows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "BuiltInWorld.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Runner.h"
#include "Files/Support/Date.h"
#include "support/ScopedOverride.h"

namespace
{
// Rows of the test object's events.
constexpr int32_t kNoMoreLivesRow = 0, kNoMoreHealthRow = 1;

// Starts the standard game with two traced events on its one instance, so a test can write a row
// by name and then look in g_trace for the code that write ran. Everything under test is
// process-wide state, which is why tests that change globals directly put them back, in the test
// itself or in TearDown.
class GameRows : public BuiltInGame
{
protected:
    void SetUp() override
    {
        // The last argument is the code row traced when the event runs, and it is how Ran tells
        // the two events apart.
        TestGame game = StandardGame({Ev(7, 6, kNoMoreLivesRow), Ev(7, 9, kNoMoreHealthRow)});
        // The factor turns seconds into the microseconds that timeOfDay holds. The value must be
        // set before Start, which copies it to the runner's clock.
        game.timeOfDay = 1614834367ll * 1000000; // 2021-03-04 05:06:07 UTC, a Thursday
        Start(game);
    }
    void TearDown() override
    {
        // TheClockAndTheDate sets this global to 1, and it would otherwise stay set for the tests
        // that follow.
        g_DateTimezone = 0;
        BuiltInGame::TearDown();
    }

    // How often each event ran since the last call.
    static int Ran(int32_t row)
    {
        // Counts over the whole of g_trace and does not clear it, so a caller clears the trace
        // just before the write it wants to measure.
        int count = 0;
        for (const TraceEntry& entry : g_trace)
            if (entry.row == row) ++count;
        return count;
    }
};

TEST_F(GameRows, LivesAndHealthRaiseTheirEventsOnlyWhenTheyFallToZero)
{
    // The event needs a fall from above zero to zero or below, so 0 to -1 raises nothing. Lives
    // are compared after rounding: 3 to 0.4 becomes 0 and raises the event. Health keeps its
    // fraction: 10 to 0.4 is still above zero, and only the next step to 0 raises it.
    const struct
    {
        const char* name;
        double from, to;
        int events;
    } cases[] = {
        {"lives", 3, 0, 1},    {"lives", 0, 0, 0},    {"lives", 0, -1, 0},
        {"lives", 3, 0.4, 1},  {"lives", 3, 2, 0},    {"health", 10, 0.4, 0},
        {"health", 0.4, 0, 1}, {"health", 10, -5, 1}, {"health", -1, -2, 0},
    };
    for (const auto& c : cases)
    {
        Set(nullptr, c.name, c.from);
        // The starting value goes through the same setter and could raise an event of its own.
        // Clearing after it leaves only what the second write caused.
        g_trace.clear();
        Set(nullptr, c.name, c.to);
        const int32_t row = c.name[0] == 'l' ? kNoMoreLivesRow : kNoMoreHealthRow;
        EXPECT_EQ(Ran(row), c.events) << c.name << " " << c.from << " -> " << c.to;
        // The trace holds nothing besides the expected row, so the other event did not run, nor
        // did any other traced code.
        EXPECT_EQ(Ran(row), int(g_trace.size()));
        for (const TraceEntry& entry : g_trace)
            EXPECT_EQ(entry.self, kPlacedId);
    }
    // Lives round, health does not.
    Set(nullptr, "lives", 2.5);
    // A half does not go up here: 2.5 reads 2, not 3.
    EXPECT_EQ(GetReal(nullptr, "lives"), 2);
    Set(nullptr, "health", 2.5);
    EXPECT_EQ(GetReal(nullptr, "health"), 2.5);
}

TEST_F(GameRows, DisplaySettingsAndCaptions)
{
    // The flag is put to a known false first. Writing show_lives leaves it alone, while writing
    // show_score raises it even though 0.4 turns the score display off.
    Score_ShowCaptionSet = false;
    Set(nullptr, "show_lives", 1);
    EXPECT_FALSE(Score_ShowCaptionSet);
    Set(nullptr, "show_score", 0.4);
    EXPECT_TRUE(Score_ShowCaptionSet);
    EXPECT_EQ(GetReal(nullptr, "show_score"), 0);
    EXPECT_EQ(GetReal(nullptr, "show_lives"), 1);

    // Nothing held reads "", a string is shared, anything else holds nothing.
    EXPECT_EQ(GetText("caption_score"), "");
    EXPECT_EQ(GetText("error_last"), "");
    TestValue caption = Str("Lives: ");
    Set(nullptr, "caption_lives", caption);
    EXPECT_EQ(GetText("caption_lives"), "Lives: ");
    // Compares pointers, not text: the row holds the very string object the test passed in, with
    // no copy made. Set works on a copy of the value, so caption still refers to the string here.
    EXPECT_EQ(Lives_Caption, caption.v.pRefString);
    Set(nullptr, "caption_lives", 5);
    EXPECT_EQ(GetText("caption_lives"), "");
    // A number drops the held string and leaves a null pointer, which the getter turns into the
    // empty text read above.
    EXPECT_EQ(Lives_Caption, nullptr);
    Set(nullptr, "error_last", Str("bad"));
    EXPECT_EQ(GetText("error_last"), "bad");

    // The limit is 0.5 itself: 0.5 reads 1 and 0.49 reads 0. NaN reads 1 as well, so the rule
    // behaves as "not below 0.5" rather than "at least 0.5".
    const struct
    {
        double value;
        double reads;
    } errors[] = {{0.5, 1}, {0.49, 0}, {std::nan(""), 1}, {-1, 0}};
    for (const auto& e : errors)
    {
        Set(nullptr, "error_occurred", e.value);
        EXPECT_EQ(GetReal(nullptr, "error_occurred"), e.reads) << e.value;
    }

    Set(nullptr, "font_texture_page_size", 512);
    EXPECT_EQ(GetReal(nullptr, "font_texture_page_size"), 512);
    // Only the presence of an error is checked, not its wording. The read-only row below has its
    // full message checked, with the line break at its end.
    EXPECT_NE(ErrorOf([] { Set(nullptr, "font_texture_page_size", Str("big")); }), "");
    EXPECT_EQ(ErrorOf([] { Set(nullptr, "fps", 1); }), "unable to set built in variable fps\n");
}

TEST_F(GameRows, MouseAndKeyboard)
{
    // The cases build on each other, because a refused value leaves the last accepted one. Buttons
    // 4 and 0 still read 2, and keys 300 and -1 still read 65. keyboard_lastkey has no such range
    // and keeps 300.
    const struct
    {
        const char* name;
        double value;
        double reads;
    } cases[] = {
        {"mouse_button", 2, 2},     {"mouse_button", 4, 2},         {"mouse_button", 0, 2},
        {"mouse_lastbutton", 3, 3}, {"keyboard_key", 65, 65},       {"keyboard_key", 300, 65},
        {"keyboard_key", -1, 65},   {"keyboard_lastkey", 300, 300},
    };
    for (const auto& c : cases)
    {
        Set(nullptr, c.name, c.value);
        EXPECT_EQ(GetReal(nullptr, c.name), c.reads) << c.name << " := " << c.value;
    }

    Set(nullptr, "keyboard_lastchar", Str("abc"));
    EXPECT_EQ(GetText("keyboard_lastchar"), "a");
    // Neither a number nor an empty string has a first character to take, so both writes leave the
    // "a" from before.
    Set(nullptr, "keyboard_lastchar", 66);
    EXPECT_EQ(GetText("keyboard_lastchar"), "a");
    Set(nullptr, "keyboard_lastchar", Str(""));
    EXPECT_EQ(GetText("keyboard_lastchar"), "a");
    Set(nullptr, "keyboard_lastchar", Str("\xC3\xA9"));
    // The byte 0xC3 is 195, or -61 as a signed char, and widening that to uint32_t gives
    // 4294967235. The raw getter is used because half of a two-byte character is not valid text.
    EXPECT_EQ(IO_Char_Last_Get(), uint32_t(-61)); // the first byte, signed

    // Characters of two and four UTF-8 bytes must come back whole, unlike in keyboard_lastchar,
    // which keeps one byte.
    Set(nullptr, "keyboard_string", Str("h\xC3\xA9llo \xF0\x9F\x99\x82"));
    EXPECT_EQ(GetText("keyboard_string"), "h\xC3\xA9llo \xF0\x9F\x99\x82");
    Set(nullptr, "keyboard_string", 5);
    EXPECT_EQ(GetText("keyboard_string"), "");
    // Longer text is cut, not refused: 2000 characters go in and the first 1024 are kept.
    Set(nullptr, "keyboard_string", Str(std::string(2000, 'k').c_str()));
    EXPECT_EQ(GetText("keyboard_string"), std::string(1024, 'k'));

    // Without views the window is the whole room: at twice the room's size the room position is
    // half the window position.
    const int32_t clientWidth = g_ClientWidth, clientHeight = g_ClientHeight;
    // With the client area twice the room, window position (12, 34) maps to (6, 17) in the room.
    // The old sizes were saved above and are put back at the end.
    g_ClientWidth = 2 * Run_Room->m_width;
    g_ClientHeight = 2 * Run_Room->m_height;
    g_MousePosX[0] = 12;
    g_MousePosY[0] = 34;
    EXPECT_EQ(GetReal(nullptr, "mouse_x"), 6);
    EXPECT_EQ(GetReal(nullptr, "mouse_y"), 17);
    g_MousePosX[0] = g_MousePosY[0] = 0;
    g_ClientWidth = clientWidth;
    g_ClientHeight = clientHeight;
}

// A second game run in the same process takes its own folder and starts without the first
// game's input.
TEST_F(GameRows, ASecondGameStartsWithItsOwnFolderAndNoInput)
{
    // Has to be read before the second Start, which destroys the first runner along with its
    // folder.
    const std::string first = GetText("working_directory");
    // These three writes leave input behind on purpose. If start-up did not reset it, the checks
    // at the end would read 65, "typed" and 1.
    Set(nullptr, "keyboard_key", 65);
    Set(nullptr, "keyboard_string", Str("typed"));
    Set(nullptr, "mouse_button", 1);
    Start(StandardGame({}));
    EXPECT_EQ(GetText("working_directory"), m_runner->bundle.Path() + "/");
    EXPECT_NE(GetText("working_directory"), first);
    EXPECT_EQ(GetReal(nullptr, "keyboard_key"), 0);
    EXPECT_EQ(GetText("keyboard_string"), "");
    EXPECT_EQ(GetReal(nullptr, "mouse_button"), 0);
}

TEST_F(GameRows, TheClockAndTheDate)
{
    // The collector thread paces itself by sleeping, which moves the test clock on.
    EndGCThread();
    // The clock counts microseconds and current_time whole milliseconds: 1234567 / 1000 is
    // 1234.567 and reads 1234.
    m_runner->clock.now = 1234567;
    EXPECT_EQ(GetReal(nullptr, "current_time"), 1234);
    // With this setting the hour is expected as 5, the UTC hour of the start time. The second is
    // expected as 8 and not 7, because the clock's 1.23 seconds come on top of 05:06:07.
    g_DateTimezone = 1;
    const struct
    {
        const char* name;
        double reads;
    } parts[] = {{"current_year", 2021}, {"current_month", 3},  {"current_day", 4},   {"current_weekday", 4},
                 {"current_hour", 5},    {"current_minute", 6}, {"current_second", 8}};
    for (const auto& p : parts)
        EXPECT_EQ(GetReal(nullptr, p.name), p.reads) << p.name;
}

TEST_F(GameRows, IdentityDirectoriesAndPlatform)
{
    // This is the name Start puts in the packed header, so the row must come from the game file.
    EXPECT_EQ(GetText("game_project_name"), "BuiltIns");
    EXPECT_EQ(GetText("game_display_name"), "Game");
    EXPECT_EQ(GetText("game_guid"), "");
    EXPECT_EQ(GetReal(nullptr, "game_id"), 0);
    EXPECT_EQ(GetText("game_save_id"), m_runner->save.Path() + "/");
    EXPECT_EQ(GetText("temp_directory"), "");
    // On Linux this link points at the running test binary, which gives the expected folder
    // without asking the runner for it.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetText("program_directory"), exe + "/");

    // The working directory is the game file's folder, announced at start-up.
    const std::string folder = m_runner->bundle.Path() + "/";
    EXPECT_EQ(GetText("working_directory"), folder);
    // Start points init_csol at the runner's debug console before starting the game, and that is
    // why the announcement can be found in this text.
    EXPECT_NE(m_runner->debug.text.find(
                  "#########################################################################\n"
                  "####!!!!$$$$$$ pwd - " +
                  folder + "\n#########################################################################\n"),
              std::string::npos);
    // A game file without a folder gives the empty directory, read as "/"; it is set only once.
    ScopedOverride gameFile(g_pGameFileName, const_cast<char*>("game.ios"));
    // A directory is already set, so this call changes nothing even though the file name is now
    // different. FreeWorkingDirectory has to come first for a new name to take effect.
    SetWorkingDirectory();
    EXPECT_EQ(GetText("working_directory"), folder);
    FreeWorkingDirectory();
    SetWorkingDirectory();
    EXPECT_EQ(GetText("working_directory"), "/");
    g_pGameFileName = const_cast<char*>("C:\\Games\\Demo\\game.ios");
    FreeWorkingDirectory();
    SetWorkingDirectory();
    // The path is cut after its last backslash, so the separator stays and no slash is added.
    EXPECT_EQ(GetText("working_directory"), "C:\\Games\\Demo\\");

    // Instance rows (async_load ...) read global state on any instance.
    const struct
    {
        const char* name;
        double reads;
    } fixed[] = {{"os_type", 1},     {"os_device", -1},    {"os_browser", -1},
                 {"secure_mode", 0}, {"webgl_enabled", 1}, {"async_load", -1},
                 {"event_data", -1}, {"iap_data", -1},     {"display_aa", 0}};
    for (const auto& f : fixed)
        EXPECT_EQ(GetReal(Placed(), f.name), f.reads) << f.name;
    EXPECT_EQ(ErrorOf([] { Set(nullptr, "os_type", 6); }), "unable to set built in variable os_type\n");
}
} // namespace
