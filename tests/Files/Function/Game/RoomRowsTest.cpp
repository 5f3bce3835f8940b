// The room and game rows: requests recorded for after the step, the room order's ends, game end
// with and without a code (and from inside the game-end scripts), the stubs, and sleep capped at
// three seconds without overflowing its microseconds.
#include <climits>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Timing.h"
#include "GameWorld.h"

namespace
{
// Checks room and game requests by their effect on globals: the rows and the compiled-code entries
// write New_Room and g_ReturnCode, and the tests read these back without running a step.
// Current_Room therefore stays put unless a test assigns it, and next, previous and restart count
// from it. Sleep is measured on a substituted clock instead.
class RoomRows : public GameWorld
{
protected:
    void TearDown() override
    {
        // Both globals outlive the fixture, and GameEndAndRestart leaves them at 7 and true. With
        // the flag still set, a later game_end would store its code but request no room.
        g_ReturnCode = 0;
        g_InEndGame = false;
        GameWorld::TearDown();
    }
};
} // namespace

TEST_F(RoomRows, RoomRequestsAndTheOrder)
{
    Do("room_goto", {Real(2)});
    Do("room_goto", {Real(1)});
    EXPECT_EQ(New_Room, 1) << "the later request wins";
    EXPECT_EQ(ErrorOfRow("room_goto", {Real(9)}), "Unexisting room number: 9");
    Do("room_goto_next");
    EXPECT_EQ(New_Room, 1);
    Do("room_restart");
    EXPECT_EQ(New_Room, 0);
    // New_Room is 1 from the requests above, but the move counts from Current_Room, still 0, so
    // there is no previous room.
    EXPECT_EQ(ErrorOfRow("room_goto_previous"), "Moving to previous room before the first room.");
    QXKSC_room_goto_next();
    EXPECT_EQ(New_Room, 1);
    QXKSC_room_restart();
    EXPECT_EQ(New_Room, 0);
    // Set by hand, since no step runs to carry out a request.
    Current_Room = 2;
    EXPECT_EQ(ErrorOfRow("room_goto_next"), "Moving to next room after the last room.");
    QXKSC_room_goto_previous();
    EXPECT_EQ(New_Room, 1);
    Current_Room = 0;

    struct Case
    {
        const char* row;
        double room, expected;
    };
    // Rooms outside the order give -1 even where plain arithmetic would land inside it: previous
    // of 3 is not 2, next of -1 is not 0.
    for (const Case& c : std::vector<Case>{{"room_next", 0, 1},
                                           {"room_next", 1, 2},
                                           {"room_next", 2, -1},
                                           {"room_next", 9, -1},
                                           {"room_next", -1, -1},
                                           {"room_previous", 2, 1},
                                           {"room_previous", 0, -1},
                                           {"room_previous", 3, -1}})
        EXPECT_EQ(Num(c.row, {Real(c.room)}), c.expected) << c.row << " " << c.room;
    EXPECT_EQ(Num("transition_exists", {Real(0)}), -1);
    EXPECT_EQ(Num("transition_define", {Real(0), Real(1)}), -1);
}

TEST_F(RoomRows, GameEndAndRestart)
{
    Do("game_restart");
    EXPECT_EQ(New_Room, ROOM_RESTART_GAME);
    // Cleared so that the second form must write the request itself.
    New_Room = -1;
    QXKSC_game_restart();
    EXPECT_EQ(New_Room, ROOM_RESTART_GAME);

    Do("game_end", {Real(3)});
    EXPECT_EQ(g_ReturnCode, 3);
    EXPECT_EQ(New_Room, ROOM_END_GAME);
    Do("game_end");
    EXPECT_EQ(g_ReturnCode, 3) << "no code keeps the earlier one";
    QXRValue five(5.0);
    QXRValue* args[] = {&five};
    QXKSC_game_end(1, args);
    EXPECT_EQ(g_ReturnCode, 5);

    // From a game-end script: only the code is stored.
    New_Room = -1;
    g_InEndGame = true;
    Do("game_end", {Real(7)});
    EXPECT_EQ(g_ReturnCode, 7);
    EXPECT_EQ(New_Room, -1);
}

TEST_F(RoomRows, SleepIsCappedAndDoesNotOverflow)
{
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    Timing_Init();
    struct Case
    {
        double ms;
        int64_t waited;
    };
    // Milliseconds in, microseconds out: 12 gives 12000. INT_MAX * 1000 would not fit 32 bits, yet
    // it must still end at the cap.
    for (const Case& c :
         std::vector<Case>{{0, 0}, {-5, 0}, {12, 12000}, {10000, 3000000}, {INT_MAX, 3000000}})
    {
        const int64_t before = clock.now;
        Do("sleep", {Real(c.ms)});
        EXPECT_EQ(clock.now - before, c.waited) << c.ms;
    }
    // The clock is a local, so it has to be uninstalled before it goes out of scope.
    Timing_SetTestClock(nullptr);
}
