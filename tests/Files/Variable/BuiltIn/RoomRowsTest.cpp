// The room rows on a running game: the room, its instances, backgrounds and views, its caption and
// speed in both data-file layouts, and what each row does while no room runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BuiltInWorld.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Timing.h"

namespace
{
// Has no SetUp of its own: the tests need different data-file layouts, so each calls Start itself
// before it touches a row.
class RoomRows : public BuiltInGame
{
};

TEST_F(RoomRows, TheRunningRoomItsInstancesBackgroundsAndViews)
{
    Start(StandardGame());
    EXPECT_EQ(GetReal(nullptr, "room"), 0);
    // With one room in the order, the first and the last room are both room 0.
    EXPECT_EQ(GetReal(nullptr, "room_first"), 0);
    EXPECT_EQ(GetReal(nullptr, "room_last"), 0);
    EXPECT_EQ(GetReal(nullptr, "room_width"), 640);
    EXPECT_EQ(GetText("room_caption"), "Test room");
    EXPECT_EQ(GetReal(nullptr, "instance_count"), 1);
    EXPECT_EQ(GetReal(nullptr, "instance_id", 0), kPlacedId);
    // An index past the last instance reads -4, and so does a read without an index, which is not
    // taken as index 0.
    EXPECT_EQ(GetReal(nullptr, "instance_id", 1), -4);
    EXPECT_EQ(GetReal(nullptr, "instance_id"), -4);

    // room := n asks for a room change at the end of the step; a room that does not exist stops.
    Set(nullptr, "room", 0.4);
    // The number is rounded: 0.4 asks for room 0, while 0.6 asks for room 1, which this game does
    // not have.
    EXPECT_EQ(New_Room, 0);
    EXPECT_EQ(ErrorOf([] { Set(nullptr, "room", 0.6); }), "Unexisting room number: 1");
    EXPECT_EQ(New_Room, ROOM_STOP);
    // Withdraws the stop request left by the failed write, so it is not still pending for the rest
    // of the test.
    New_Room = -1;

    // The write index and the read index are separate to show where a write landed.
    // background_visible[8] is read back without an index and view_xview[9] from slot 0, as an
    // index past the slots falls back to the first. A negative number is false for these flags, so
    // -1 reads 0.
    const struct
    {
        const char* name;
        int32_t index; // ARRAY_INDEX_NONE: no index
        double value;
        int32_t readIndex;
        double reads;
    } cases[] = {
        {"room_width", ARRAY_INDEX_NONE, 800.5, ARRAY_INDEX_NONE, 800},
        {"room_persistent", ARRAY_INDEX_NONE, 0.6, ARRAY_INDEX_NONE, 1},
        {"room_persistent", ARRAY_INDEX_NONE, -1, ARRAY_INDEX_NONE, 0},
        {"background_color", ARRAY_INDEX_NONE, -1, ARRAY_INDEX_NONE, 4294967295.0},
        {"background_colour", ARRAY_INDEX_NONE, 255, ARRAY_INDEX_NONE, 255},
        {"background_showcolour", ARRAY_INDEX_NONE, 0.4, ARRAY_INDEX_NONE, 0},
        {"background_visible", 8, 1, ARRAY_INDEX_NONE, 1},
        {"background_visible", 3, 1, 3, 1},
        {"background_x", 2, 0.1, 2, double(0.1f)},
        {"background_blend", 1, 3.5, 1, 4},
        {"background_index", 0, 5, 0, 5},
        {"view_visible", 0, -1, 0, 0},
        {"view_visible", 0, 0.6, 0, 1},
        {"view_xview", 9, 5, 0, 5},
        {"view_wport", 7, 100.5, 7, 100},
        {"view_object", 1, 100001, 1, 100001},
        {"view_surface_id", 2, 4, 2, 4},
        {"view_camera", 3, 6, 3, 6},
        {"view_enabled", ARRAY_INDEX_NONE, 1, ARRAY_INDEX_NONE, 1},
    };
    for (const auto& c : cases)
    {
        // Writes pile up on one running room, so a later case for the same row and slot replaces
        // the value of an earlier one.
        Set(nullptr, c.name, c.value, c.index);
        EXPECT_EQ(GetReal(nullptr, c.name, c.readIndex), c.reads)
            << c.name << "[" << c.index << "] := " << c.value;
    }
    // A background naming no background asset has no size.
    EXPECT_EQ(GetReal(nullptr, "background_width", 0), 0);

    // The view rectangle marks the room extents dirty.
    g_transRoomExtentsDirty = false;
    Set(nullptr, "view_angle", 30, 0);
    EXPECT_TRUE(g_transRoomExtentsDirty);
    g_transRoomExtentsDirty = false;
    // The border is not part of the rectangle, so the flag cleared just before has to stay clear.
    Set(nullptr, "view_hborder", 30, 0);
    EXPECT_FALSE(g_transRoomExtentsDirty);

    // Transitions stay off.
    Set(nullptr, "transition_kind", 3);
    EXPECT_EQ(GetReal(nullptr, "transition_kind"), 0);
    EXPECT_NE(m_runner->debug.text.find("BUG: Room transitions don't function well - setting to 0 - look at "
                                        "Variable_BuiltIn SV_TransitionKind() .\n"),
              std::string::npos);
    Set(nullptr, "transition_steps", 12);
    EXPECT_EQ(GetReal(nullptr, "transition_steps"), 0);

    // The caption holds a copy of a string's text; anything else leaves no caption.
    Set(nullptr, "room_caption", Str("Level 2"));
    EXPECT_EQ(GetText("room_caption"), "Level 2");
    Set(nullptr, "room_caption", 5);
    EXPECT_EQ(GetText("room_caption"), "");
    // The pointer is null and not an empty copy, and the getter reads null as "".
    EXPECT_EQ(Run_Room->m_pCaption, nullptr);
}

TEST_F(RoomRows, RoomSpeedNeverBecomesZero)
{
    const char* const kRefused = "Trying to set the room speed to a value <= 0.";
    const char* const kTooFast = "Trying to set the room speed to a value > 1000000.";
    // Both layouts must refuse the same speeds, although they keep the speed in different places.
    for (bool newer : {false, true})
    {
        SCOPED_TRACE(newer ? "newer layout" : "older layout");
        TestGame game = StandardGame();
        game.newerLayout = newer;
        game.rooms[0].speed = 30;
        Start(game);
        // Read back once per layout, so each refusal below can be shown to leave the speed as it
        // was.
        const double before = GetReal(nullptr, "room_speed");
        // The low limit looks at the rounded speed: 0.4 is refused in the newer layout too,
        // although that layout keeps 0.6 unrounded. NaN falls under the low message and positive
        // infinity under the high one.
        const struct
        {
            double speed;
            const char* error;
        } refusals[] = {
            {0.4, kRefused},
            {0.0, kRefused},
            {-3.0, kRefused},
            {std::nan(""), kRefused},
            {-std::numeric_limits<double>::infinity(), kRefused},
            // Above the timer's largest speed a frame step would be 0 µs.
            {1000000.5, kTooFast},
            {3.56e21, kTooFast},
            {std::numeric_limits<double>::infinity(), kTooFast},
        };
        for (const auto& refused : refusals)
        {
            EXPECT_EQ(ErrorOf([&] { Set(nullptr, "room_speed", refused.speed); }), refused.error)
                << refused.speed;
            EXPECT_EQ(GetReal(nullptr, "room_speed"), before);
        }
        // The limit itself is allowed, as it still leaves a frame step of 1 µs.
        Set(nullptr, "room_speed", 1000000.0);
        EXPECT_EQ(GetReal(nullptr, "room_speed"), 1000000.0);
        Set(nullptr, "room_speed", 0.6);
        // The older layout stores the rounded speed; the newer one sets the game timer unrounded.
        EXPECT_EQ(GetReal(nullptr, "room_speed"), newer ? 0.6 : 1.0);
        Set(nullptr, "room_speed", 45.5);
        // The older layout rounds 45.5 to 46, while the newer one keeps the fraction.
        EXPECT_EQ(GetReal(nullptr, "room_speed"), newer ? 45.5 : 46.0);
        if (newer)
        {
            // Confirms that the newer layout's speed lives in the game timer, so the getter and
            // the timer cannot disagree.
            EXPECT_EQ(g_GameTimer.m_FrameRate, 45.5);
        }
        m_runner.reset();
    }
}

TEST_F(RoomRows, WithoutARoomGettersReadMinusOneAndSettersDoNothing)
{
    TestGame game = StandardGame();
    // In the older layout the speed is part of the room, so room_speed has a missing room to react
    // to. The newer layout takes it from the game timer.
    game.newerLayout = false;
    Start(game);
    // The game still runs and owns this room. The pointer is only hidden and must be put back
    // before the last checks and the runner's clean-up.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    // Not all rows answer -1: instance_id keeps its -4 for no instance, and the background sizes
    // read 0.
    const struct
    {
        const char* name;
        int32_t index;
        double reads;
    } reads[] = {
        {"room_width", ARRAY_INDEX_NONE, -1},
        {"room_speed", ARRAY_INDEX_NONE, -1},
        {"room_persistent", ARRAY_INDEX_NONE, -1},
        {"instance_count", ARRAY_INDEX_NONE, -1},
        {"instance_id", 0, -4},
        {"background_color", ARRAY_INDEX_NONE, -1},
        {"background_x", 0, -1},
        {"background_visible", 0, -1},
        {"background_width", 0, 0},
        {"background_height", 0, 0},
        {"view_current", ARRAY_INDEX_NONE, -1},
        {"view_enabled", ARRAY_INDEX_NONE, -1},
        {"view_xview", 0, -1},
        {"view_surface_id", 0, -1},
        {"view_camera", 0, -1},
    };
    for (const auto& r : reads)
        EXPECT_EQ(GetReal(nullptr, r.name, r.index), r.reads) << r.name;
    EXPECT_EQ(GetText("room_caption"), "");

    // Setters change nothing (the view rectangle still marks the extents dirty).
    g_transRoomExtentsDirty = false;
    // The value 5 differs from each value checked after the room returns, so a write that got
    // through would show. For room_caption a number would have removed the text.
    for (const char* name : {"room_width", "room_speed", "room_caption", "background_x", "view_xview",
                             "view_surface_id", "view_camera"})
        Set(nullptr, name, 5, 0);
    // Comes from the view_xview write, which sets the flag even with no room to change.
    EXPECT_TRUE(g_transRoomExtentsDirty);
    Run_Room = room;
    // These values are those from before the room was hidden, so the setters did not reach it
    // through some other pointer.
    EXPECT_EQ(GetReal(nullptr, "room_width"), 640);
    EXPECT_EQ(GetReal(nullptr, "room_speed"), 30);
    EXPECT_EQ(GetReal(nullptr, "background_x", 0), 0);
    EXPECT_EQ(GetReal(nullptr, "view_surface_id", 0), -1);
    EXPECT_EQ(GetText("room_caption"), "Test room");
}
} // namespace
