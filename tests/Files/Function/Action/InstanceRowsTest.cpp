// The instance actions: creating (object test before the room test, motion before the events,
// the relative flag cleared inside the new instance's events), random creation, destroying once,
// sprites and their transform, rooms, alarms, timelines, the pause on the test clock, and
// replacing resources.
#include "Files/Base/Random.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Game/GameWorld.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Timing.h"

namespace
{
class InstanceActions : public GameWorld
{
protected:
    // The tests set the relative flag by hand, and a failed ASSERT can leave one before it is
    // cleared, so it is cleared here as well.
    void TearDown() override
    {
        Argument_Relative = 0;
        GameWorld::TearDown();
    }

    static int32_t Count(int32_t object) { return Command_InstanceNumber(object); }
};
} // namespace

TEST_F(InstanceActions, CreateRunsTheEventsWithTheFlagCleared)
{
    CInstance* self = Make(kThing, 100, 50);
    // Drops what making self left in the trace, so that Rows() below holds only the events of the
    // instance the action creates.
    g_trace.clear();
    // Start values that the expected results can't equal: if the Create body never ran, the
    // comparisons below fail.
    int32_t createFlag = -1;
    float speedAtCreate = -1, directionAtCreate = -1;
    g_traceBodies[kRowCreate] = [&](CInstance* created, CInstance* other)
    {
        EXPECT_EQ(created, other) << "the new instance is self and other";
        createFlag = Argument_Relative;
        speedAtCreate = created->m_speed;
        directionAtCreate = created->m_direction;
    };
    Argument_Relative = 1;
    // The arguments are object, x, y, speed and direction. With the flag set, (10, 20) is added to
    // self's (100, 50), which gives the (110, 70) checked below.
    CallRow("action_create_object_motion", {Real(kThing), Real(10), Real(20), Real(3), Real(90)}, self);
    EXPECT_EQ(Argument_Relative, 1) << "the caller's flag is back after the events";
    EXPECT_EQ(createFlag, 0);
    EXPECT_EQ(speedAtCreate, 3);
    EXPECT_EQ(directionAtCreate, 90) << "speed then direction, set before the events";
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowPreCreate, kRowCreate}));
    // The last entry is the new instance's Create, and its self is the id to look the instance up
    // by. Read it before another action runs, because new entries can move the vector's storage.
    const TraceEntry& created = g_trace.back();
    CInstance* made = CInstance::Find(created.self);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_x, 110) << "relative point";
    EXPECT_EQ(made->m_y, 70);
    EXPECT_TRUE(made->m_InstFlags & INSTANCE_CREATED);
    Argument_Relative = 0;

    // Called directly and with the flag cleared, so (5, 6) is an absolute point. This is the one
    // wall that both counts in this test expect.
    QXKSC_action_create_object(self, kWall, 5, 6);
    EXPECT_EQ(Count(kWall), 1);
    EXPECT_EQ(ErrorWith("action_create_object", {Real(99), Real(0), Real(0)}, self),
              "Creating instance for non-existing object: 99");
    // The object test comes first: without a room the missing object is still reported, while an
    // existing one is quietly not made.
    CRoom* room = Run_Room;
    // Run_Room is a global, so it is saved and put back before the final count. Both calls in
    // between must leave the number of walls at 1.
    Run_Room = nullptr;
    EXPECT_EQ(ErrorWith("action_create_object", {Real(99), Real(0), Real(0)}, self),
              "Creating instance for non-existing object: 99");
    EXPECT_EQ(ErrorWith("action_create_object", {Real(kWall), Real(0), Real(0)}, self), "");
    Run_Room = room;
    EXPECT_EQ(Count(kWall), 1);
}

TEST_F(InstanceActions, CreateRandomDrawsAmongExistingObjects)
{
    CInstance* self = Make(kGhost);
    // A fixed seed makes the 300 draws the same in each run, so the limits on the ratio below
    // can't fail by chance from one run to the next.
    InitRandom(3);
    for (int i = 0; i < 300; ++i)
        CallRow("action_create_object_random",
                {Real(kWall), Real(kWall), Real(kGhost), Real(-1), Real(0), Real(0)}, self);
    // self is a ghost too and was not drawn, so it is taken off the count.
    const int32_t walls = Count(kWall), ghosts = Count(kGhost) - 1;
    EXPECT_EQ(walls + ghosts, 300) << "the missing object is never drawn";
    // Two of the three existing choices are walls, so about 200 walls and 100 ghosts are expected.
    // With 100 ghosts the limits let through 151 to 299 walls.
    EXPECT_GT(walls, ghosts * 3 / 2) << "named twice, about twice as likely";
    EXPECT_LT(walls, ghosts * 3);
    // With no existing object among the four, the action makes nothing and reports no error.
    EXPECT_EQ(ErrorWith("action_create_object_random",
                        {Real(-1), Real(-1), Real(-1), Real(-1), Real(0), Real(0)}, self),
              "");
    // -3 counts the instances of all objects: the 300 drawn and self. It also shows that the call
    // with four missing objects added none.
    EXPECT_EQ(Count(-3), 301);
}

TEST_F(InstanceActions, KillChangeAndKillPosition)
{
    CInstance* self = Make(kThing, 0, 0);
    g_trace.clear();
    // Two kills in one event body run the Destroy event once.
    CallRow("action_kill_object", {}, self);
    // The second kill skips the row and calls the routine directly. It finds self already marked,
    // so neither Destroy nor CleanUp is run again.
    QXKSC_action_kill_object(self);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowDestroy, kRowCleanUp}));
    // A killed instance is only marked at this point, which is why self can still be read.
    EXPECT_TRUE(self->Marked());

    CInstance* a = Make(kThing, 40, 40);
    CInstance* b = Make(kGhost, 0, 0);
    Argument_Relative = 1;
    // The point is relative to the caller b. From (0, 0) it is (4, 4), which misses the thing at
    // (40, 40); once b has moved, the same arguments hit it.
    CallRow("action_kill_position", {Real(4), Real(4)}, b);
    EXPECT_FALSE(a->Marked());
    b->SetPosition(40, 40);
    CallRow("action_kill_position", {Real(4), Real(4)}, b);
    EXPECT_TRUE(a->Marked()) << "(44, 44) is inside the thing at (40, 40)";
    Argument_Relative = 0;

    // The change happens in place: b stays the same instance and only takes on another object
    // index.
    CallRow("action_change_object", {Real(kWall), Real(0)}, b);
    EXPECT_EQ(b->m_ObjectIndex, kWall);
    EXPECT_EQ(ErrorWith("action_change_object", {Real(77), Real(0)}, b),
              "Asking to change into non-existing object: 77");
}

TEST_F(InstanceActions, SpritesAndTheirTransform)
{
    CInstance* self = Make(kGhost);
    // Three frames, so that the image indexes 1 and 2 used below both exist.
    const int32_t sprite = AddRunTimeSprite({Square(4), Square(4), Square(4)});
    CallRow("action_set_sprite", {Real(sprite), Real(2)}, self);
    EXPECT_EQ(self->m_SpriteIndex, sprite);
    EXPECT_EQ(self->m_ImageScaleX, 2);
    CallRow("action_set_sprite", {Real(sprite), Real(0)}, self);
    EXPECT_EQ(self->m_ImageScaleY, 2) << "a scale of 0 keeps the scales";
    // rfind with position 0 can match only at the start, so this tests how the message begins and
    // leaves the rest of it open.
    EXPECT_EQ(ErrorWith("action_set_sprite", {Real(555), Real(1)}, self)
                  .rfind("Setting instance to non-existing sprite", 0),
              0u);

    // Gives the index a value other than 0, so that the next call can show that -1 keeps the
    // current frame while still setting the speed.
    self->SetImageIndexExt(2);
    CallRow("action_sprite_set", {Real(sprite), Real(-1), Real(0.5)}, self);
    EXPECT_EQ(self->m_ImageIndex, 2);
    EXPECT_EQ(self->m_ImageSpeed, 0.5f);
    CallRow("action_sprite_set", {Real(sprite), Real(1), Real(0)}, self);
    EXPECT_EQ(self->m_ImageIndex, 1);

    struct Case
    {
        int32_t mirror;
        float xscale, yscale;
    };
    // Mirror 1 negates the x scale, 2 the y scale and 3 both, so (2, 3) becomes (-2, -3) for 3.
    // The value 4 flips neither. Each call sets the scales afresh, so signs don't carry over
    // between cases.
    for (const Case& c : std::vector<Case>{{0, 2, 3}, {1, -2, 3}, {2, 2, -3}, {3, -2, -3}, {4, 2, 3}})
    {
        CallRow("action_sprite_transform", {Real(2), Real(3), Real(45), Real(c.mirror)}, self);
        EXPECT_EQ(self->m_ImageScaleX, c.xscale) << c.mirror;
        EXPECT_EQ(self->m_ImageScaleY, c.yscale) << c.mirror;
        EXPECT_EQ(self->m_ImageAngle, 45);
    }

    // The plain-draw flag follows blend and alpha; the box is left alone.
    CallRow("action_sprite_transform", {Real(1), Real(1), Real(0), Real(0)}, self);
    // Brings the box up to date first, so that a dirty flag seen after the colour call could only
    // come from that call.
    self->Compute_BoundingBox(true);
    const tagQXRECT box = self->m_bbox;
    CallRow("action_sprite_colour", {Real(0xFFFFFF), Real(1)}, self);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    // Blend and alpha are changed one at a time: a blend other than white, or an alpha below 1, is
    // enough by itself to clear the flag.
    CallRow("action_sprite_color", {Real(0xFF), Real(1)}, self);
    EXPECT_EQ(self->m_ImageBlend, 0xFFu);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    CallRow("action_sprite_color", {Real(0xFFFFFF), Real(0.5)}, self);
    EXPECT_EQ(self->m_ImageAlpha, 0.5f);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    EXPECT_EQ(self->m_bbox.right, box.right);
}

// Rooms in the order 0, 1, 2: requests only, the pending room for the end of the step.
TEST_F(InstanceActions, Rooms)
{
    struct Case
    {
        int32_t current;
        const char* row;
        double answer;
    };
    // Room 0 has no previous and room 2 no next. Room 7 is not in the order at all, and both
    // questions still answer 1 for it.
    for (const Case& c : std::vector<Case>{{0, "action_if_previous_room", 0},
                                           {1, "action_if_previous_room", 1},
                                           {2, "action_if_next_room", 0},
                                           {1, "action_if_next_room", 1},
                                           {7, "action_if_previous_room", 1},
                                           {7, "action_if_next_room", 1}})
    {
        // Only the global is set; no room is entered. The answers depend on this number and the
        // room order.
        Current_Room = c.current;
        EXPECT_EQ(Num(c.row), c.answer) << c.row << " in " << c.current;
    }
    Current_Room = 0;
    // Each request overwrites New_Room, so the checks follow one another without a reset.
    // Current_Room stays 0, which is why the current room gives 0 and the previous room is an
    // error.
    Do("action_next_room");
    EXPECT_EQ(New_Room, 1);
    Do("action_another_room", {Real(2)});
    EXPECT_EQ(New_Room, 2);
    Do("action_current_room");
    EXPECT_EQ(New_Room, 0);
    EXPECT_EQ(ErrorOfRow("action_previous_room"), "Moving to previous room before the first room.");
    EXPECT_EQ(ErrorOfRow("action_another_room", {Real(9)}), "Unexisting room number: 9");
    // Clears the pending request so that it doesn't outlive the test.
    New_Room = -1;
}

TEST_F(InstanceActions, AlarmsAddOnlyToARunningAlarm)
{
    CInstance* self = Make(kGhost);
    struct Case
    {
        int32_t current;
        bool relative;
        int32_t steps, index;
        int32_t expected;
    };
    // An alarm at -1 is not running, so a relative 30 sets 30 and not 29. Index 11 is the last
    // alarm; 12 and -1 lie outside the range, change nothing and read back as -1. INT32_MAX + 1
    // wraps to INT32_MIN.
    const std::vector<Case> cases = {
        {10, true, 30, 2, 40},  {-1, true, 30, 2, 30},  {10, false, 30, 2, 30},
        {10, true, 30, 12, -1}, {10, true, 30, -1, -1}, {INT32_MAX, true, 1, 2, INT32_MIN},
        {0, true, 5, 11, 5},
    };
    for (const Case& c : cases)
    {
        for (int32_t i = 0; i < 12; ++i)
            self->SetTimer(i, c.current);
        Argument_Relative = c.relative;
        CallRow("action_set_alarm", {Real(c.steps), Real(c.index)}, self);
        Argument_Relative = 0;
        EXPECT_EQ(self->GetTimer(c.index), c.expected) << c.current << " + " << c.steps << " at " << c.index;
    }
}

TEST_F(InstanceActions, Timelines)
{
    CInstance* self = Make(kGhost);
    Argument_Relative = 1;
    // Without a timeline record the old speed counts as -1, so adding 2 gives 1.
    CallRow("action_set_timeline_speed", {Real(2)}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_timelineSpeed, 1) << "no record reads -1";
    // A second instance is needed because self now has a record. Its position also starts from -1:
    // the first 5 gives 4, the next 9.
    CInstance* other = Make(kGhost);
    CallRow("action_set_timeline_position", {Real(5)}, other);
    EXPECT_EQ(other->PathAndTimeline()->m_timelinePosition, 4);
    CallRow("action_set_timeline_position", {Real(5)}, other);
    EXPECT_EQ(other->PathAndTimeline()->m_timelinePosition, 9);
    Argument_Relative = 0;

    CInstance* fresh = Make(kGhost);
    CallRow("action_timeline_start", {}, fresh);
    EXPECT_EQ(fresh->m_pPathAndTimeline, nullptr) << "start and pause make no record";
    EXPECT_TRUE(fresh->m_InstFlags & INSTANCE_TIMELINE_RUNNING);
    CallRow("action_timeline_pause", {}, fresh);
    EXPECT_FALSE(fresh->m_InstFlags & INSTANCE_TIMELINE_RUNNING);

    const auto flags = [&]
    { return self->m_InstFlags & (INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP); };
    // The third argument works backwards: 1 leaves the timeline stopped and 0 starts it. The
    // fourth turns looping on when it is 1.
    CallRow("action_timeline_set", {Real(4), Real(2), Real(1), Real(0)}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_timelineIndex, 4);
    EXPECT_EQ(self->PathAndTimeline()->m_timelinePosition, 2);
    EXPECT_EQ(flags(), 0u) << "neither started nor looping";
    CallRow("action_timeline_set", {Real(4), Real(0), Real(0), Real(1)}, self);
    EXPECT_EQ(flags(), INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP);
    // Stopping rewinds the position to 0 and clears the running flag but keeps the loop flag.
    CallRow("action_timeline_stop", {}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_timelinePosition, 0);
    EXPECT_EQ(flags(), INSTANCE_TIMELINE_LOOP);
    CallRow("action_set_timeline", {Real(6), Real(3)}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_timelineIndex, 6);
    EXPECT_EQ(self->PathAndTimeline()->m_timelinePosition, 3);
    EXPECT_TRUE(flags() & INSTANCE_TIMELINE_RUNNING);
}

// The wait is the milliseconds in microseconds, to the nearest whole number, at most 3 s; a wait
// that is not a number waits nothing.
TEST_F(InstanceActions, SleepOnTheTestClock)
{
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    struct Case
    {
        double ms;
        int64_t waited;
    };
    // 1.0004 ms is 1000.4 microseconds and rounds to 1000. 1e300 is far beyond any 64-bit integer
    // and must still end at the 3 s limit, and a negative time waits nothing.
    for (const Case& c :
         std::vector<Case>{{5000, 3000000}, {1.0004, 1000}, {0, 0}, {-5, 0}, {NaN(), 0}, {1e300, 3000000}})
    {
        const int64_t before = clock.now;
        Do("action_sleep", {Real(c.ms), Real(0)});
        EXPECT_EQ(clock.now - before, c.waited) << c.ms;
    }
    // The clock is a local of this test, so the pointer to it must be withdrawn before it goes out
    // of scope.
    Timing_SetTestClock(nullptr);
}

TEST_F(InstanceActions, ReplaceTestsTheResourceBeforeTheFile)
{
    const int32_t sprite = AddRunTimeSprite({Square(4)});
    for (const char* row : {"action_replace_sprite", "action_replace_background"})
    {
        // Both the resource and the file are missing, so the message shows which of the two is
        // tested first.
        EXPECT_EQ(ErrorOfRow(row, {Real(900), Str("none.png"), Real(1)}),
                  "Trying to replace non-existing resource.")
            << row;
    }
    EXPECT_EQ(ErrorOfRow("action_replace_sound", {Real(900), Str("none.ogg")}),
              "Trying to replace non-existing resource.");
    // The sprite exists here, so the call gets past the resource test and the missing file is what
    // it reports.
    EXPECT_EQ(ErrorOfRow("action_replace_sprite", {Real(sprite), Str("none.png"), Real(1)}),
              "File does not exist.");
}
