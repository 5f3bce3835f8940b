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
    StartGameTowardsTheWorld();
    for (const int32_t room : {rmStart, rmWorld})
    {
        ASSERT_EQ(runner.Frames(1), 1);
        ASSERT_EQ(Current_Room, room);
        EXPECT_EQ(Count(oMouse), 1) << "room " << room;
    }
    EXPECT_EQ(Count(oGameSpawn), 0); // the start room's spawner stays behind
}
