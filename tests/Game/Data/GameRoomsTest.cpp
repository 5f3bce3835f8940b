// The rooms of the packed game as the game's code meets them: the cursor object oMouse is placed
// in the title room and persists, so the start room and the world hold exactly one (the GUI-end
// event of the game controller reads its sprite width in every room; without one the game ends
// with "Unable to find any instance for object index '1' name 'oMouse'").
#include <gtest/gtest.h>

#include "Files/Room/Room_Main.h"
#include "Game/Generated/CodeTable.h"
#include "GameData.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"

namespace
{
double Count(int32_t object)
{
    return CallRow("instance_number", {Real(object)}).value.v.val;
}
} // namespace

TEST(GameRooms, EveryRoomOfPlayHoldsOneCursorObject)
{
    RunnerHarness runner(GameCode());
    ASSERT_TRUE(runner.Start(ReadBytes(kLeanGamePath))) << runner.debug.text;
    ASSERT_EQ(runner.Frames(2), 2);
    EXPECT_EQ(Current_Room, rmTitle);
    EXPECT_EQ(Count(oMouse), 1);
    // The start room's spawner starts a game in its first step, which goes on to the world room:
    // the grids and stats read there are preset as the panels and the player will make them.
    for (auto [grid, width] :
         {std::pair{"inventory", 7.0}, {"backpackInventory", 13.0}, {"trunkInventory", 16.0}})
        CallRow("variable_global_set", {Str(grid), CallRow("ds_grid_create", {Real(width), Real(2)}).value});
    for (const char* stat : {"hungerValue", "thirstValue", "mute"})
        CallRow("variable_global_set", {Str(stat), Real(stat[0] == 'm' ? 0 : 200)});
    CallRow("room_goto", {Real(rmStart)});
    for (const int32_t room : {rmStart, rmWorld})
    {
        ASSERT_EQ(runner.Frames(1), 1);
        ASSERT_EQ(Current_Room, room);
        EXPECT_EQ(Count(oMouse), 1) << "room " << room;
    }
    EXPECT_EQ(Count(oGameSpawn), 0); // the start room's spawner stays behind
}
