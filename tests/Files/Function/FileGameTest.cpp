// The file built-ins in a running game: handles do not outlive their game.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Types.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Function/FileWorld.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Run/Run_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Linux_Runner/Host/Host.h"
#include "support/HttpTestServer.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"
#include "support/OneObjectGame.h"

namespace
{
// The smallest pack these tests start: the header's room order holds the single index 0, which
// refers to the one room packed after it. It packs no objects, so no event code opens or closes
// files behind the test's back.
PackFile OneRoomGame()
{
    PackFile pack;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(pack, header);
    PackRoom room;
    room.name = "rm_start";
    Pack_Rooms(pack, {room});
    return pack;
}

double Number(const QXRValue& value)
{
    return value.val;
}

// A null text pointer becomes an empty string, because building a std::string from null is
// undefined. A comparison with "" therefore cannot tell a missing text from an empty one.
std::string TextOfValue(const QXRValue& value)
{
    const char* text = RValue_Text(&value);
    return text ? text : "";
}

// A game's save and settings: the Create event writes a list of maps as JSON into a one-line
// text file and two keys into an INI file; the first step reads both back.
TEST(FileGame, ACreateEventSavesAndTheNextStepLoads)
{
    TraceCodeTable code;
    OneObjectGame game;
    // The last number of each event picks the entry of g_traceBodies that runs for it: body 0 for
    // Create, body 1 for the step.
    game.object = Obj("oSaver", -1, {Ev(0, 0, 0), Ev(3, 0, 1)});
    game.room.name = "rm_save";

    std::string written;
    // The bodies capture locals by reference and run only once the game is going, so what they
    // write to has to be declared before the runner and outlive it.
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        const double map = Number(Gate(self, "ds_map_create"));
        const double list = Number(Gate(self, "ds_list_create"));
        for (int i = 0; i < 3; ++i)
        {
            const double entry = Number(Gate(self, "ds_map_create"));
            Gate(self, "ds_map_add", {Real(entry), Str("x"), Real(16 * i)});
            Gate(self, "ds_list_add", {Real(list), Real(entry)});
            // The list itself holds just the entry's number. The mark makes json_encode write that
            // position as a nested object. Each pass adds one entry, so i is the position just
            // filled.
            Gate(self, "ds_list_mark_as_map", {Real(list), Real(i)});
        }
        Gate(self, "ds_map_add_list", {Real(map), Str("ROOT"), Real(list)});
        written = TextOfValue(Gate(self, "json_encode", {Real(map)}));
        const double out = Number(Gate(self, "file_text_open_write", {Str("slot1/save.json")}));
        Gate(self, "file_text_write_string", {Real(out), Str(written.c_str())});
        // The close is what puts the text on disk, so the step can open the file for reading
        // afterwards.
        Gate(self, "file_text_close", {Real(out)});
        Gate(self, "ds_map_destroy", {Real(map)});
        Gate(self, "ini_open", {Str("settings.ini")});
        Gate(self, "ini_write_real", {Str("audio"), Str("mute"), Real(1)});
        Gate(self, "ini_write_string", {Str("video"), Str("mode"), Str("full")});
        // The keys reach settings.ini through this close; a document still open at shut-down is
        // dropped, as the restart test below shows.
        Gate(self, "ini_close");
    };
    std::vector<std::string> loaded;
    g_traceBodies[1] = [&](CInstance* self, CInstance*)
    {
        // The step event comes round in each of the two frames. The first pass fills loaded, and
        // later ones return here so that the four results are not added twice.
        if (!loaded.empty()) return;
        const double in = Number(Gate(self, "file_text_open_read", {Str("slot1/save.json")}));
        const std::string text = TextOfValue(Gate(self, "file_text_read_string", {Real(in)}));
        Gate(self, "file_text_close", {Real(in)});
        const double map = Number(Gate(self, "json_decode", {Str(text.c_str())}));
        const double list = Number(Gate(self, "ds_map_find_value", {Real(map), Str("ROOT")}));
        loaded.push_back(std::to_string(int(Number(Gate(self, "ds_list_size", {Real(list)})))));
        // Position 1 is the second entry, whose x was stored as 16 * 1, so 16 is expected back.
        const double second = Number(Gate(self, "ds_list_find_value", {Real(list), Real(1)}));
        loaded.push_back(
            std::to_string(int(Number(Gate(self, "ds_map_find_value", {Real(second), Str("x")})))));
        Gate(self, "ini_open", {Str("settings.ini")});
        // The default 0 differs from the stored 1, so a key that was not found would show up in
        // the result. The empty default for the string below serves the same end.
        loaded.push_back(
            std::to_string(int(Number(Gate(self, "ini_read_real", {Str("audio"), Str("mute"), Real(0)})))));
        loaded.push_back(TextOfValue(Gate(self, "ini_read_string", {Str("video"), Str("mode"), Str("")})));
        Gate(self, "ini_close");
        Gate(self, "ds_map_destroy", {Real(map)});
    };

    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    EXPECT_EQ(runner.Frames(2), 2);
    // Numbers are encoded with six decimals, and the spaces are part of the expected form, since
    // the comparison is byte for byte.
    EXPECT_EQ(written, "{ \"ROOT\": [ { \"x\": 0.000000 }, { \"x\": 16.000000 }, { \"x\": 32.000000 } ] }");
    EXPECT_EQ(FileBytes(runner.save / "slot1/save.json"), written);
    // The section written second stands first in the file, and the real 1 is stored as quoted text
    // with six decimals.
    EXPECT_EQ(FileBytes(runner.save / "settings.ini"),
              "[video]\r\nmode=\"full\"\r\n[audio]\r\nmute=\"1.000000\"\r\n");
    EXPECT_EQ(loaded, (std::vector<std::string>{"3", "16", "1", "full"}));
    // The whole listing is compared, so a stray file left in the save area fails the test too.
    EXPECT_EQ(std::vector<std::string>(FilesBelow(runner.save.Path())),
              (std::vector<std::string>{"settings.ini", "slot1/save.json"}));
}

// A Create event starts a GET; the shell's client is polled between frames as the shell polls it,
// and the event-62 handler reads the reply through async_load.
TEST(FileGame, AnHttpReplyReachesTheAsynchronousEvent)
{
    // The reply repeats the request's target, so the final comparison also shows that the path
    // arrived intact.
    HttpTestServer server(
        [](const TestHttpRequest& request)
        {
            TestHttpReply reply;
            reply.body = "hello " + request.target;
            return reply;
        });
    TraceCodeTable code;
    OneObjectGame game;
    game.object = Obj("oAsker", -1, {Ev(0, 0, 0), Ev(EVENT_OTHER, EVENT_OTHER_ASYNC_HTTP, 1)});
    game.room.name = "rm_ask";

    // The start value -1 fails the check for a valid id below if the Create event never ran.
    double asked = -1;
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    { asked = Number(Gate(self, "http_get", {Str(server.Url("/greeting").c_str())})); };
    std::vector<std::string> seen;
    g_traceBodies[1] = [&](CInstance* self, CInstance*)
    {
        const double asyncLoad = g_HTTP_AsyncLoad; // what the built-in variable async_load reads
        seen.push_back(
            std::to_string(int(Number(Gate(self, "ds_map_find_value", {Real(asyncLoad), Str("id")})))));
        seen.push_back(TextOfValue(Gate(self, "ds_map_find_value", {Real(asyncLoad), Str("result")})));
        seen.push_back(
            std::to_string(int(Number(Gate(self, "ds_map_find_value", {Real(asyncLoad), Str("status")})))));
    };

    RunnerHarness runner(code.Record());
    // The hooks have to be in place before Start, because the Create event already makes the
    // request.
    g_HttpClientHooks = {Host_HttpStart, Host_HttpCancel};
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    // The reply comes over a real socket, so the frame that delivers it is not known ahead. The
    // loop stops at the first event or after ten seconds, and a lost reply then fails the
    // comparison instead of hanging the run. The short sleep keeps the loop from spinning.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.empty() && std::chrono::steady_clock::now() < end)
    {
        Host_HttpPoll();
        runner.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_HttpClientHooks = HttpClientHooks::Default();
    EXPECT_GE(asked, 0);
    // One event adds three texts: the id that http_get returned, the body and the status. A second
    // event would make the list longer and fail here.
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(int(asked)), "hello /greeting", "0"}));
}

// A restart writes binary files and the legacy file back, drops text files unwritten and frees
// every slot (asan reports any handle or name left behind).
TEST(FileGame, ARestartClosesEverySlotByItsRule)
{
    TraceCodeTable code;
    PackFile pack = OneRoomGame();
    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(pack.Build())) << runner.debug.text;

    EXPECT_EQ(Num("file_bin_open", {Str("bin.dat"), Real(1)}), 1);
    Do("file_bin_write_byte", {Real(1), Real('b')});
    // Text files have their own numbering, so this is slot 1 although binary slot 1 is taken. The
    // reader made from a string takes text slot 2.
    EXPECT_EQ(Num("file_text_open_write", {Str("text.txt")}), 1);
    Do("file_text_write_string", {Real(1), Str("never")});
    EXPECT_EQ(Num("file_text_open_from_string", {Str("memory")}), 2);
    Do("file_open_write", {Str("legacy.txt")});
    Do("file_write_string", {Str("legacy")});
    Do("ini_open", {Str("kept.ini")});
    Do("ini_write_string", {Str("s"), Str("k"), Str("v")});
    EXPECT_EQ(runner.Frames(1), 1);
    // The four are the binary file, the two text slots and the legacy file. The INI document is
    // not among them: the count drops to 0 below while that document still answers.
    EXPECT_EQ(LoadSave::CountOpenFiles(), 4) << "a step closes nothing";

    // Setting the room only asks for the restart; the next frame carries it out.
    New_Room = ROOM_RESTART_GAME;
    EXPECT_EQ(runner.Frames(1), 1);
    ASSERT_TRUE(runner.Running());
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
    EXPECT_EQ(FileBytes(runner.save / "bin.dat"), "b");
    EXPECT_EQ(FileBytes(runner.save / "legacy.txt"), "legacy");
    EXPECT_EQ(FileBytes(runner.save / "text.txt"), kNoFile);
    // Both kinds hand out slot 1 again, which shows that the old slots were really freed.
    EXPECT_EQ(Num("file_bin_open", {Str("bin.dat"), Real(0)}), 1);
    EXPECT_EQ(Num("file_text_open_read", {Str("bin.dat")}), 1);
    EXPECT_EQ(ErrorOfRow("file_write_string", {Str("x")}), "File not opened for writing.");
    // The INI document lives on to shut-down, where it is freed unwritten.
    EXPECT_EQ(RowText("ini_read_string", {Str("s"), Str("k"), Str("")}), "v");
    // Shut-down is run by hand, so that its effect on the INI file can be checked while the save
    // folder is still there.
    runner.End();
    EXPECT_EQ(FileBytes(runner.save / "kept.ini"), kNoFile);
}
} // namespace
