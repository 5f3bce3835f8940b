// The file built-ins in a running game: handles do not outlive their game.
#include <gtest/gtest.h>

#include "Files/Function/FileWorld.h"
#include "Files/Run/Run_Main.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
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
    EXPECT_EQ(Num("file_text_open_write", {Str("text.txt")}), 1);
    Do("file_text_write_string", {Real(1), Str("never")});
    EXPECT_EQ(Num("file_text_open_from_string", {Str("memory")}), 2);
    Do("file_open_write", {Str("legacy.txt")});
    Do("file_write_string", {Str("legacy")});
    Do("ini_open", {Str("kept.ini")});
    Do("ini_write_string", {Str("s"), Str("k"), Str("v")});
    EXPECT_EQ(runner.Frames(1), 1);
    EXPECT_EQ(LoadSave::CountOpenFiles(), 4) << "a step closes nothing";

    New_Room = ROOM_RESTART_GAME;
    EXPECT_EQ(runner.Frames(1), 1);
    ASSERT_TRUE(runner.Running());
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
    EXPECT_EQ(FileBytes(runner.save / "bin.dat"), "b");
    EXPECT_EQ(FileBytes(runner.save / "legacy.txt"), "legacy");
    EXPECT_EQ(FileBytes(runner.save / "text.txt"), kNoFile);
    EXPECT_EQ(Num("file_bin_open", {Str("bin.dat"), Real(0)}), 1);
    EXPECT_EQ(Num("file_text_open_read", {Str("bin.dat")}), 1);
    EXPECT_EQ(ErrorOfRow("file_write_string", {Str("x")}), "File not opened for writing.");
    // The INI document lives on to shut-down, where it is freed unwritten.
    EXPECT_EQ(Text("ini_read_string", {Str("s"), Str("k"), Str("")}), "v");
    runner.End();
    EXPECT_EQ(FileBytes(runner.save / "kept.ini"), kNoFile);
}
} // namespace
