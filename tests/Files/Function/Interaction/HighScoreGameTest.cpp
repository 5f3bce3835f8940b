// The high-score and dialog rows in a running game: the first step adds scores and asks for an
// asynchronous message, the dialog event reads the message's map through async_load, and the
// table the game changed is in "hiscore.dat" in the save area after the run, best first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/Function/FileWorld.h"
#include "support/RowCall.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Run/Run_Score.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"
#include "support/OneObjectGame.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace highscore_game
{
// "name score" of each entry of a "hiscore.dat" image, in file order; empty when the header is
// not "HISC" with the file's own length.
std::vector<std::string> HiscoreEntries(const std::string& bytes)
{
    auto word = [&](size_t at)
    {
        uint32_t value = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    std::vector<std::string> entries;
    if (bytes.compare(0, 4, "HISC") != 0 || word(4) != bytes.size()) return entries;
    size_t at = 8;
    for (int i = 0; i < 10 && at < bytes.size(); ++i)
    {
        const uint32_t length = word(at);
        const std::string name = bytes.substr(at + 4, length);
        at += 4 + (length + 3) / 4 * 4;
        entries.push_back(name + " " + std::to_string(int32_t(word(at))));
        at += 4;
    }
    return entries;
}

double Number(const QXRValue& value)
{
    return value.val;
}

TEST(HighScoreGame, AGameKeepsItsScoresAndHearsItsMessage)
{
    TraceCodeTable code;
    OneObjectGame game;
    game.object = Obj("oScorer", -1, {Ev(3, 0, 0), Ev(EVENT_OTHER, EVENT_OTHER_DIALOG, 1)});
    game.room.name = "rm_scores";

    int steps = 0;
    double message = -1;
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        if (++steps > 1) return;
        Gate(self, "highscore_add", {Str("ann"), Real(30)});
        Gate(self, "highscore_add", {Str("bob"), Real(50)});
        Gate(self, "highscore_add", {Str("cy"), Real(30)});
        message = Number(Gate(self, "show_message_async", {Str("Well done")}));
    };
    std::vector<std::string> heard;
    g_traceBodies[1] = [&](CInstance* self, CInstance*)
    {
        const double map = g_HTTP_AsyncLoad;
        heard.push_back(std::to_string(int(Number(Gate(self, "ds_map_find_value", {Real(map), Str("id")})))));
        heard.push_back(
            std::to_string(int(Number(Gate(self, "ds_map_find_value", {Real(map), Str("status")})))));
        heard.push_back(std::to_string(int(Number(Gate(self, "ds_map_size", {Real(map)})))));
    };

    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    EXPECT_EQ(runner.Frames(3), 3);
    EXPECT_EQ(heard, (std::vector<std::string>{std::to_string(int(message)), "1", "2"}));
    runner.End();

    std::vector<std::string> expected = {"bob 50", "ann 30", "cy 30"};
    expected.resize(10, "<nobody> 0");
    EXPECT_EQ(HiscoreEntries(FileBytes(runner.save / "hiscore.dat")), expected);
    INITIALIZE_Score();
}
} // namespace highscore_game
