// The instance rows on the placed instance of a running one-room game: position and motion,
// alarms, flags, depth, layer and identity; sprite, image, mask, bounding box, path and timeline.
#include <gtest/gtest.h>

#include <cmath>

#include "BuiltInWorld.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "support/ScopedOverride.h"

namespace
{
// Counts the collision-tracking marks of the instance setters.
int g_marks = 0;

// Gives each test the placed instance as self and puts counting stubs in the collision hooks, so a
// test can see both the value a setter stored and whether the setter reported a change to
// collision tracking. The tests read some fields and flags of the instance directly, where the row
// alone would not show the effect.
class InstanceRows : public BuiltInGame
{
protected:
    void SetUp() override
    {
        TestGame game = StandardGame();
        // This sprite gets index 1 and has as many frames as sprite 0, so a switch between the two
        // keeps or resets image_index by its value alone.
        game.sprites.push_back(TestSprite("sOther", 4));
        Start(game);
        self = Placed();
        ASSERT_NE(self, nullptr);
        // Installed after Start, so marks made while the room loads are not counted. The lambda
        // captures nothing and therefore counts into a variable outside the fixture, which the
        // next line resets for each test.
        g_CollisionHooks.markDirty = [](CInstance*) { ++g_marks; };
        g_marks = 0;
    }
    void TearDown() override
    {
        m_hooks.Restore(); // the world's clean-up runs with the hooks it started with
        BuiltInGame::TearDown();
    }

    // Belongs to the running game and is valid only until the base TearDown destroys the runner.
    CInstance* self = nullptr;

private:
    // Built with the fixture, before SetUp runs, so it remembers the hooks as they were before the
    // test's stubs.
    ScopedOverride<CollisionHooks> m_hooks{g_CollisionHooks};
};

TEST_F(InstanceRows, MotionKeepsSpeedDirectionAndComponentsInStep)
{
    struct Step
    {
        const char* name;
        double value;
    };
    // The y axis points down, so direction 90 at speed 4 gives vspeed -4, and hspeed 3 with vspeed
    // 4 gives speed 5 at 360 - 53.13 = 306.87 degrees. Directions are brought into one turn: -90
    // becomes 270 and 720 becomes 0.
    const struct
    {
        std::vector<Step> steps;
        double hspeed, vspeed, speed, direction;
    } cases[] = {
        {{{"direction", 90}, {"speed", 4}}, 0, -4, 4, 90},
        {{{"hspeed", 3}, {"vspeed", 4}}, 3, 4, 5, 306.86989593505859},
        {{{"speed", 2}, {"direction", -90}}, 0, 2, 2, 270},
        {{{"speed", 2}, {"direction", 720}}, 2, 0, 2, 0},
        {{{"hspeed", -2}}, -2, 0, 2, 180},
    };
    for (const auto& c : cases)
    {
        // Each case starts at rest facing 0. Otherwise a direction left by the case before would
        // steer a case that sets only its speed.
        Set(self, "speed", 0);
        Set(self, "direction", 0);
        for (const Step& step : c.steps)
            Set(self, step.name, step.value);
        SCOPED_TRACE(c.steps.front().name);
        EXPECT_EQ(GetReal(self, "hspeed"), c.hspeed);
        EXPECT_EQ(GetReal(self, "vspeed"), c.vspeed);
        EXPECT_EQ(GetReal(self, "speed"), c.speed);
        // This one is compared with float tolerance because the angle comes from single-precision
        // arithmetic, while the expected components are exact.
        EXPECT_FLOAT_EQ(GetReal(self, "direction"), c.direction);
    }

    // An unchanged speed or position changes nothing; an unchanged direction still recomputes.
    Set(self, "direction", 90);
    Set(self, "speed", 4);
    // Clears the marks of the two writes that set up the motion, so only the repeated writes below
    // can count.
    g_marks = 0;
    Set(self, "speed", 4);
    Set(self, "x", GetReal(self, "x"));
    EXPECT_EQ(g_marks, 0);
    // Writing the field directly goes round the setters and leaves hspeed at odds with speed 4 at
    // 90 degrees. Writing the same direction again brings it back to 0 and marks the instance
    // once.
    self->m_hspeed = 1; // stale
    Set(self, "direction", 90);
    EXPECT_EQ(GetReal(self, "hspeed"), 0);
    EXPECT_EQ(g_marks, 1);

    // Float fields read back in single precision; the plain fields store only.
    Set(self, "x", 0.1);
    // 0.1 has no exact float form, so the expected value is narrowed the same way. The values
    // 0.25, 180 and 7 are exact in a float and need no such step.
    EXPECT_EQ(GetReal(self, "x"), double(0.1f));
    Set(self, "friction", 0.25);
    Set(self, "gravity_direction", 180);
    Set(self, "xstart", 7);
    EXPECT_EQ(GetReal(self, "friction"), 0.25);
    EXPECT_EQ(GetReal(self, "gravity_direction"), 180);
    EXPECT_EQ(GetReal(self, "xstart"), 7);
}

TEST_F(InstanceRows, AlarmsTakeSlotsZeroToElevenAndTheFloorOfTheNumber)
{
    // An index outside 0 to 11, or none, lands in slot 0. Values are floored, so 2.9 stores 2 and
    // -0.5 stores -1. A number that does not fit an int32_t, such as 1e12, is stored as INT32_MIN,
    // and so is NaN.
    const struct
    {
        int32_t index;
        double value;
        int32_t slot;
        int32_t stored;
    } cases[] = {
        {3, 7, 3, 7},   {12, 5, 0, 5},    {ARRAY_INDEX_NONE, 6, 0, 6}, {-1, 8, 0, 8},
        {0, 2.9, 0, 2}, {0, -0.5, 0, -1}, {11, 1e12, 11, INT32_MIN},   {11, std::nan(""), 11, INT32_MIN},
    };
    for (const auto& c : cases)
    {
        Set(self, "alarm", c.value, c.index);
        // Looks at the field first to show which slot was written, since the getter also sends a
        // bad index to slot 0.
        EXPECT_EQ(self->m_Timer[c.slot], c.stored) << c.value;
        EXPECT_EQ(GetReal(self, "alarm", c.slot), c.stored);
    }
    EXPECT_EQ(GetReal(self, "alarm"), self->m_Timer[0]);
    EXPECT_EQ(GetReal(self, "alarm", 40), self->m_Timer[0]);
}

TEST_F(InstanceRows, FlagsRoundInSinglePrecision)
{
    // The value is rounded with halves going to even, and anything but zero is true: 0.5 rounds to
    // 0 and reads 0, while -0.6 rounds to -1 and reads 1.
    const struct
    {
        const char* name;
        double value;
        double reads;
    } cases[] = {
        {"solid", 0.4, 0},   {"solid", -1, 1},     {"solid", 0.6, 1},     {"visible", 0.5, 0},
        {"visible", 1.5, 1}, {"visible", -0.6, 1}, {"persistent", -1, 1}, {"persistent", 0.5, 0},
    };
    for (const auto& c : cases)
    {
        Set(self, c.name, c.value);
        EXPECT_EQ(GetReal(self, c.name), c.reads) << c.name << " := " << c.value;
    }
    // Setting solid marks the box and the tracking; clearing it takes the instance out.
    int removed = 0;
    // The hook captures nothing, so it reaches the local counter through this static pointer.
    // TearDown restores the hooks before the game is cleaned up, so the stub is not called once
    // the counter is gone.
    static int* s_removed = nullptr;
    s_removed = &removed;
    g_CollisionHooks.remove = [](CInstance*) { ++*s_removed; };
    g_marks = 0;
    // The cases above left solid on, so this write marks the instance even though the flag does
    // not change.
    Set(self, "solid", 1);
    EXPECT_EQ(g_marks, 1);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_BBOX_DIRTY);
    Set(self, "solid", 0);
    EXPECT_EQ(removed, 1);
}

TEST_F(InstanceRows, DepthIsListedOnceAndLayerFollowsExistingLayers)
{
    g_InstanceChangeDepth.Clear();
    Set(self, "depth", 10);
    Set(self, "depth", 10);
    // The second write of the same depth must not list the instance again. The list was cleared
    // first so that older entries do not count.
    EXPECT_EQ(g_InstanceChangeDepth.m_Count, 1);
    EXPECT_EQ(GetReal(self, "depth"), 10);
    // NaN is ignored and the depth stays 10.
    Set(self, "depth", std::nan(""));
    EXPECT_EQ(GetReal(self, "depth"), 10);
    g_InstanceChangeDepth.Clear();

    EXPECT_EQ(GetReal(self, "layer"), kInstanceLayerId);
    Set(self, "layer", 99);
    EXPECT_EQ(GetReal(self, "layer"), -1);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_ON_LAYER);
    // The number is kept although no such layer exists. The getter reads -1 because the instance
    // is on no layer, not because the field says so.
    EXPECT_EQ(self->m_LayerID, 99);
    Set(self, "layer", kInstanceLayerId + 0.9); // truncated
    EXPECT_EQ(GetReal(self, "layer"), kInstanceLayerId);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_ON_LAYER);

    EXPECT_EQ(GetReal(self, "id"), kPlacedId);
    EXPECT_EQ(GetReal(self, "object_index"), 0);
    EXPECT_EQ(GetReal(self, "in_sequence"), 0);
    EXPECT_EQ(KindOf(self, "sequence_instance"), VALUE_UNDEFINED);
}

TEST_F(InstanceRows, SpriteAndMaskIndicesAndTheImage)
{
    // sprite_index truncates, mask_index rounds halves to even.
    Set(self, "sprite_index", 2.9);
    // The game has only sprites 0 and 1, so the setter accepts an index that names no sprite.
    EXPECT_EQ(GetReal(self, "sprite_index"), 2);
    const struct
    {
        double value;
        double reads;
    } masks[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {1.6, 2}};
    for (const auto& m : masks)
    {
        Set(self, "mask_index", m.value);
        EXPECT_EQ(GetReal(self, "mask_index"), m.reads) << m.value;
    }

    // A new sprite resets an image index past its frames.
    Set(self, "sprite_index", 0);
    // Both sprites have 4 frames: 5.7 is past the end and the switch resets it to 0, while 2.5 is
    // within range and survives the switch back with its fraction.
    Set(self, "image_index", 5.7);
    Set(self, "sprite_index", 1);
    EXPECT_EQ(GetReal(self, "image_index"), 0);
    Set(self, "image_index", 2.5);
    Set(self, "sprite_index", 0);
    EXPECT_EQ(GetReal(self, "image_index"), 2.5);
    EXPECT_EQ(GetReal(self, "image_number"), 4);

    // A frame number stops the animation on that frame, and image_single then reads it back.
    // Writing -1 sets the speed to 1 again but leaves image_index at 3.
    Set(self, "image_single", 3);
    EXPECT_EQ(GetReal(self, "image_index"), 3);
    EXPECT_EQ(GetReal(self, "image_speed"), 0);
    EXPECT_EQ(GetReal(self, "image_single"), 3);
    Set(self, "image_single", -1);
    EXPECT_EQ(GetReal(self, "image_speed"), 1);
    EXPECT_EQ(GetReal(self, "image_single"), -1);
    EXPECT_EQ(GetReal(self, "image_index"), 3);
    Set(self, "image_single", std::nan(""));
    EXPECT_EQ(GetReal(self, "image_speed"), 1);

    // The plain-drawing flag follows alpha and blend.
    Set(self, "image_alpha", 1);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    Set(self, "image_alpha", 0.5);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    // Alpha goes back to 1 so that the blend alone decides the flag in the checks below.
    Set(self, "image_alpha", 1);
    Set(self, "image_blend", -1);
    // The colour reads back unsigned, so -1 becomes 0xFFFFFFFF. That differs from the white
    // 0xFFFFFF, so the flag goes off.
    EXPECT_EQ(GetReal(self, "image_blend"), 4294967295.0);
    EXPECT_FALSE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    Set(self, "image_blend", 0xFFFFFF);
    EXPECT_TRUE(self->m_InstFlags & INSTANCE_PLAIN_DRAW);
    EXPECT_NE(ErrorOf([&] { Set(self, "image_blend", Str("white")); }), "");
}

TEST_F(InstanceRows, SpriteMeasuresScaleAndTheBoxFollowsAMove)
{
    EXPECT_EQ(GetReal(self, "sprite_width"), kSpriteWidth);
    EXPECT_EQ(GetReal(self, "sprite_xoffset"), 4);
    Set(self, "image_xscale", -2);
    // Measures keep the sign of the scale: 32 * -2 is -64, and the origin offset 4 * -2 is -8.
    EXPECT_EQ(GetReal(self, "sprite_width"), -64);
    EXPECT_EQ(GetReal(self, "sprite_xoffset"), -8);
    Set(self, "image_yscale", 0.5);
    EXPECT_EQ(GetReal(self, "sprite_height"), 8);
    Set(self, "image_xscale", 1);

    // With the scale at 1 again and x at 10, the left edge is 10 - 4 = 6. After the move it is 16,
    // and the right edge is 16 + 32 - 1 = 47, the last pixel inside the box.
    const double left = GetReal(self, "bbox_left");
    EXPECT_EQ(left, GetReal(self, "x") - 4);
    Set(self, "x", GetReal(self, "x") + 10);
    EXPECT_EQ(GetReal(self, "bbox_left"), left + 10);
    EXPECT_EQ(GetReal(self, "bbox_right"), left + 10 + kSpriteWidth - 1);

    // Without a sprite the measures read 0 and raise no error.
    Set(self, "sprite_index", -1);
    EXPECT_EQ(GetReal(self, "sprite_width"), 0);
    EXPECT_EQ(GetReal(self, "image_number"), 0);
}

TEST_F(InstanceRows, PathAndTimelineReadDefaultsUntilTheirRecordIsMade)
{
    // The defaults below hold only while this pointer is null, so an earlier write to a path or
    // timeline row would spoil them.
    ASSERT_EQ(self->m_pPathAndTimeline, nullptr);
    const struct
    {
        const char* name;
        double reads;
    } defaults[] = {{"path_index", -1},     {"path_position", 0},    {"path_speed", 0},
                    {"path_endaction", 0},  {"timeline_index", -1},  {"timeline_position", -1},
                    {"timeline_speed", -1}, {"timeline_running", 0}, {"timeline_loop", 0}};
    for (const auto& d : defaults)
        EXPECT_EQ(GetReal(self, d.name), d.reads) << d.name;

    Set(self, "path_speed", 2);
    ASSERT_NE(self->m_pPathAndTimeline, nullptr);
    EXPECT_EQ(GetReal(self, "path_speed"), 2);
    // Only path_speed was written, yet this row goes from -1 to 1 and timeline_position from -1 to
    // 0: the new record brings its own starting values.
    EXPECT_EQ(GetReal(self, "timeline_speed"), 1);
    EXPECT_EQ(GetReal(self, "timeline_position"), 0);
    EXPECT_EQ(GetReal(self, "path_index"), -1);

    // The position is held within 0 to 1. Whole-number rows round halves to even, so 2.5 gives 2
    // and 3.5 gives 4. A negative timeline_loop reads 0, unlike solid, where -1 counts as true.
    const struct
    {
        const char* name;
        double value;
        double reads;
    } writes[] = {
        {"path_position", 1.5, 1},  {"path_position", -0.2, 0},  {"path_positionprevious", 0.25, 0.25},
        {"path_endaction", 2.5, 2}, {"timeline_index", 3.5, 4},  {"timeline_running", 0.6, 1},
        {"timeline_loop", -1, 0},   {"path_orientation", 45, 45}};
    for (const auto& w : writes)
    {
        Set(self, w.name, w.value);
        EXPECT_EQ(GetReal(self, w.name), w.reads) << w.name << " := " << w.value;
    }
}
} // namespace
