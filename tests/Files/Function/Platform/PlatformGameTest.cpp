// The platform-service rows in a running game: a packer-built game whose compiled Create event
// adds and shows a virtual key, opens a web link, posts an achievement, saves to the cloud and
// calls another platform's service and a phone tile; the save area's achievement cache is read at
// the start and written back unchanged at the end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Achievement.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Room/RoomWorld.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/TraceCodeTable.h"
#include "support/OneObjectGame.h"

namespace
{
// Reads the whole file in binary, so zero bytes and line ends come back unchanged. A file that
// cannot be opened gives an empty string, which makes the comparison at the end of the test fail.
std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}
} // namespace

TEST(PlatformGame, ServiceRowsInAGameKeepTheAchievementCache)
{
    TraceCodeTable code;
    OneObjectGame game;
    game.object = Obj("oServices", -1, {Ev(EVENT_CREATE, 0, 0)});
    game.room.name = "rm_services";

    std::vector<std::string> results;
    // The body holds results by reference, so the list is declared before the runner that runs the
    // game.
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        // Notes the row's name and its result cut to an int, such as "virtual_key_add 1".
        // virtual_key_show is called without it because that row returns no number.
        auto number = [&](const char* row, const std::vector<TestValue>& args)
        { results.push_back(std::string(row) + " " + std::to_string(int(Gate(self, row, args).val))); };
        number("virtual_key_add", {Real(10), Real(10), Real(20), Real(20), Real(65)});
        Gate(self, "virtual_key_show", {Real(1)});
        number("url_open", {Str("https://example.invalid/")});
        number("achievement_post", {Str("a"), Real(50)});
        number("cloud_string_save", {Str("a"), Str("b")});
        number("xboxone_get_user_count", {});
        number("winphone_tile_title", {Str("t")});
    };

    NullHost_Reset();
    ScopedOverride<PlatformServiceHooks> hooks{g_PlatformServiceHooks};
    // Sends url_open to the null host, whose openedURLs list is read back below.
    g_PlatformServiceHooks.openURL = Host_OpenURL;
    RunnerHarness runner(code.Record());
    const std::string cache = runner.save.Path() + "/playerachievementcache.dat";
    // The lengths 11 and 12 are given because the records hold zero bytes, which would otherwise
    // end the text. The second literal is split before "ach", since 'a' and 'c' are hex digits and
    // would be read as part of the \x00 escape.
    const std::string records =
        std::string("\x01\x00\x00\x00hs\x00\x64\x00\x00\x00", 11) + std::string("\x02\x00\x00\x00"
                                                                                "ach\x00\x00\x00\x48\x42",
                                                                                12);
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // game starts and reads them.
    std::ofstream(cache, std::ios::binary) << records;
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    runner.Frames(2);
    // Still the two records of the prepared file: the achievement_post in the Create event added
    // none.
    EXPECT_EQ(g_CacheCount, 2);
    EXPECT_EQ(g_pVirtualKeys[0].flags, kVirtualKeyInUse | kVirtualKeyShown);
    runner.End();

    // Six, not seven, as the virtual_key_show call is not noted. It is an ASSERT because the lines
    // below index the list.
    ASSERT_EQ(results.size(), 6u) << runner.debug.text;
    EXPECT_EQ(results[0], "virtual_key_add 1");
    EXPECT_EQ(results[1], "url_open 0");
    EXPECT_EQ(results[2], "achievement_post 0");
    // Only a negative answer fails here; the number is parsed from the text after the space.
    EXPECT_GE(std::stoi(results[3].substr(results[3].find(' ') + 1)), 0) << results[3];
    EXPECT_EQ(results[4], "xboxone_get_user_count -1");
    EXPECT_EQ(results[5], "winphone_tile_title 0");
    EXPECT_EQ(NullHost_Window().openedURLs, std::vector<std::string>{"https://example.invalid/"});
    EXPECT_NE(runner.debug.text.find("Windows Phone functionality not supported on this platform\n"),
              std::string::npos);
    // Compared only after End, since the cache is written back when the game ends.
    EXPECT_EQ(FileBytes(cache), records);
    EXPECT_EQ(g_pAchievementCache_First, nullptr);
    NullHost_Reset();
}
