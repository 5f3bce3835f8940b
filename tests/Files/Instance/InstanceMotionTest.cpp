// Instance motion (the polar and Cartesian views of one velocity, friction and gravity), the
// bounding box on real sprites, and path following with every end action.
#include "InstanceWorld.h"

namespace
{
// Puts one mover at (100, 50) with a 16 by 16 sprite whose origin is (8, 8). Its plain box
// therefore runs from 92 to 107 across and from 42 to 57 down, the values that the box tests start
// from.
class InstanceMotionTest : public InstanceWorld
{
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_sprite = AddSprite({0, 0, 15, 15}, 8, 8);
        AddType(0, "oMover", m_sprite);
        m_mover = Spawn(0, 100001, 100, 50);
    }
    int32_t m_sprite = -1;
    CInstance* m_mover = nullptr;
};

TEST_F(InstanceMotionTest, CartesianSpeedGivesDirectionAndSpeed)
{
    // Directions turn anticlockwise on screen while y grows downwards. So (3, 4) points right and
    // down: atan2(4, 3) is 53.13°, and 360 - 53.13 = 306.87. No movement at all gives direction 0.
    struct Case
    {
        float h, v;
        float direction, speed;
    } cases[] = {
        {3, 4, 306.869898f, 5}, {0, -2, 90, 2}, {0, 2, 270, 2},
        {-1, 0, 180, 1},        {0, 0, 0, 0},   {2, -2, 45, 2.828427f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
        // SetHspeed runs while the vertical part still has its old value. Zeroing both fields
        // directly lets each case start from rest.
        m_mover->m_hspeed = 0;
        m_mover->m_vspeed = 0;
        m_mover->SetHspeed(c.h);
        m_mover->SetVspeed(c.v);
        m_mover->Compute_Speed1();
        EXPECT_NEAR(m_mover->m_direction, c.direction, 0.0001);
        EXPECT_NEAR(m_mover->m_speed, c.speed, 0.00001);
    }
}

TEST_F(InstanceMotionTest, DirectionAndSpeedSnapTheComponents)
{
    m_mover->SetSpeed(3);
    m_mover->SetDirection(90);
    // cos(90°) in single precision is not 0; the snap makes it exactly +0.
    EXPECT_EQ(m_mover->m_hspeed, 0.0f);
    // Negative zero compares equal to 0, so the check above would let it through; the sign bit has
    // to be tested separately.
    EXPECT_FALSE(std::signbit(m_mover->m_hspeed));
    // Direction 90 is up on screen, which is negative y.
    EXPECT_EQ(m_mover->m_vspeed, -3.0f);

    // Directions are stored from 0 up to but not including 360: -90 + 360 = 270, 725 - 720 = 5,
    // and whole turns such as 360 and -720 become 0.
    struct Case
    {
        float set, stored;
    } cases[] = {{-90, 270}, {725, 5}, {360, 0}, {-720, 0}, {180, 180}};
    for (const Case& c : cases)
    {
        m_mover->SetDirection(c.set);
        EXPECT_EQ(m_mover->m_direction, c.stored) << c.set;
    }

    // No equality short-cut: the same direction again recomputes the components.
    m_mover->SetDirection(180);
    m_mover->m_hspeed = 7;
    m_mover->SetDirection(180);
    EXPECT_EQ(m_mover->m_hspeed, -3.0f);
}

TEST_F(InstanceMotionTest, MotionAddSumsTheVectors)
{
    // Adds 3 to the right, then 4 downwards, giving components (3, 4). Their length is 5 and their
    // direction the same 306.87 as in the Cartesian test.
    m_mover->AddTo_Speed(0, 3);
    m_mover->AddTo_Speed(270, 4);
    EXPECT_EQ(m_mover->m_speed, 5.0f);
    EXPECT_NEAR(m_mover->m_direction, 306.869898f, 0.0001);
}

TEST_F(InstanceMotionTest, FrictionComesBeforeGravity)
{
    // Friction takes its amount off the speed but stops at 0 instead of reversing the motion, so
    // 0.5 less 1 gives 0. The standing case proves the order: friction finds nothing to slow, then
    // gravity adds 1 downwards. The other way round, friction would take that 1 away again and the
    // result would be 0.
    struct Case
    {
        const char* name;
        float speed, direction, friction, gravity, gravityDirection;
        float wantSpeed, wantH, wantV, wantDirection;
    } cases[] = {
        {"friction stops a slow mover", 0.5f, 0, 1, 0, 270, 0, 0, 0, 0},
        {"friction stops a slow backward mover", -0.5f, 0, 1, 0, 270, 0, 0, 0, 0},
        {"friction slows", 2, 0, 0.5f, 0, 270, 1.5f, 1.5f, 0, 0},
        {"negative friction speeds up", 2, 180, -1, 0, 270, 3, -3, 0, 180},
        {"standing: friction first, then gravity pulls", 0, 0, 1, 1, 270, 1, 0, 1, 270},
        {"gravity to the right", 0, 0, 0, 2, 0, 2, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_mover->m_speed = c.speed;
        m_mover->m_direction = c.direction;
        // The speed and direction were written straight into the fields, so the components are
        // stale until this derives them. It is the reverse of Compute_Speed1 and has to run before
        // Adapt_Speed.
        m_mover->Compute_Speed2();
        m_mover->m_friction = c.friction;
        m_mover->m_gravity = c.gravity;
        m_mover->m_gravitydir = c.gravityDirection;
        m_mover->Adapt_Speed();
        EXPECT_NEAR(m_mover->m_speed, c.wantSpeed, 0.00001);
        EXPECT_NEAR(m_mover->m_hspeed, c.wantH, 0.00001);
        EXPECT_NEAR(m_mover->m_vspeed, c.wantV, 0.00001);
        EXPECT_NEAR(m_mover->m_direction, c.wantDirection, 0.0001);
    }
}

TEST_F(InstanceMotionTest, PositionSettersMarkTheBoxOnlyOnChange)
{
    // The flag and the recorded collision calls are cleared first, so that what is seen afterwards
    // comes from the setters below.
    m_mover->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    g_collisionCalls.clear();
    // These are the values the mover already has, so the setters must neither mark the box nor
    // report to the collision code.
    m_mover->SetPosition(100, 50);
    m_mover->SetImageScaleX(1);
    m_mover->SetImageAngle(0);
    EXPECT_EQ(m_mover->m_InstFlags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_TRUE(g_collisionCalls.empty());

    // One pixel of difference is enough to mark the box, and it is reported once.
    m_mover->SetPosition(101, 50);
    EXPECT_TRUE(m_mover->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_EQ(CountCalls('d', m_mover), 1);
}

// The flag is on only while scale, angle and alpha all have their neutral values; a setter works
// it out again from the whole state, not just from the value it sets.
TEST_F(InstanceMotionTest, PlainDrawingFollowsScaleAndAngle)
{
    m_mover->SetImageScaleX(2);
    EXPECT_EQ(m_mover->m_InstFlags & INSTANCE_PLAIN_DRAW, 0u);
    m_mover->SetImageScaleX(1);
    EXPECT_TRUE(m_mover->m_InstFlags & INSTANCE_PLAIN_DRAW);
    m_mover->SetImageAngle(45);
    EXPECT_EQ(m_mover->m_InstFlags & INSTANCE_PLAIN_DRAW, 0u);
    // Writing the field does not update the flag. The SetImageAngle call that follows does, and
    // with scale 1 and angle 0 restored, the alpha alone keeps plain drawing off.
    m_mover->m_ImageAlpha = 0.5f;
    m_mover->SetImageAngle(0);
    EXPECT_EQ(m_mover->m_InstFlags & INSTANCE_PLAIN_DRAW, 0u);
}

TEST_F(InstanceMotionTest, BoxesFollowScaleAngleAndRounding)
{
    // An edge is the position plus the scaled distance from the origin, rounded, with 1 taken off
    // right and bottom. At height 2 that gives 50 - 16 = 34 and 50 + 16 - 1 = 65. Mirrored, the
    // edges come out as 108 and 92, are swapped, and end as 92 and 107. At x 100.5 the left edge
    // 92.5 rounds to 92; at 101.5, 93.5 rounds to 94.
    struct Case
    {
        const char* name;
        float x, y, xscale, yscale, angle;
        tagQXRECT box;
    } cases[] = {
        {"plain", 100, 50, 1, 1, 0, {92, 42, 107, 57}},
        {"mirrored: swapped, then minus 1", 100, 50, -1, 1, 0, {92, 42, 107, 57}},
        {"flipped", 100, 50, 1, -1, 0, {92, 42, 107, 57}},
        {"quarter turn keeps 16 by 16", 100, 50, 1, 1, 90, {92, 42, 107, 57}},
        {"double height", 100, 50, 1, 2, 0, {92, 34, 107, 65}},
        {"half to even below", 100.5f, 50, 1, 1, 0, {92, 42, 107, 57}},
        {"half to even above", 101.5f, 50, 1, 1, 0, {94, 42, 109, 57}},
        {"not a number counts as no angle", 100, 50, 1, 1, NAN, {92, 42, 107, 57}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_mover->SetPosition(c.x, c.y);
        // Scales and angle go straight into the fields, past their setters, so the box is computed
        // by an explicit call, which also clears the dirty flag.
        m_mover->m_ImageScaleX = c.xscale;
        m_mover->m_ImageScaleY = c.yscale;
        m_mover->m_ImageAngle = c.angle;
        m_mover->Compute_BoundingBox(false);
        EXPECT_EQ(m_mover->m_bbox, c.box) << m_mover->m_bbox.left << "," << m_mover->m_bbox.top << ","
                                          << m_mover->m_bbox.right << "," << m_mover->m_bbox.bottom;
        EXPECT_EQ(m_mover->m_InstFlags & INSTANCE_BBOX_DIRTY, 0u);
    }
}

// Sprite boxes and origins a script may set anywhere in 32 bits, and scales and positions at the
// ends of single precision: the edges saturate, never overflow (the sanitizer would stop here).
TEST_F(InstanceMotionTest, ExtremeSpritesScalesAndPositionsSaturateTheBox)
{
    // Edges are limited to plus or minus INT32_MAX, so kLow is the lowest value before the final 1
    // comes off right and bottom. After it, the limits become kMax - 1 and INT32_MIN, still
    // without wrapping. An edge pair stuck at one limit therefore ends up inverted, as with left
    // kMax and right kMax - 1.
    constexpr int32_t kMax = INT32_MAX, kLow = INT32_MIN + 1;
    struct Case
    {
        const char* name;
        tagQXRECT spriteBox;
        int32_t xOrigin, yOrigin;
        float x, y, scale, angle;
        tagQXRECT box;
    } cases[] = {
        {"box at the top of the range, origin at the bottom",
         {kMax, kMax, kMax, kMax},
         INT32_MIN,
         INT32_MIN,
         100,
         50,
         1,
         0,
         {kMax, kMax, kMax - 1, kMax - 1}},
        {"huge scale covers the plane",
         {0, 0, 15, 15},
         8,
         8,
         100,
         50,
         1e30f,
         0,
         {kLow, kLow, kMax - 1, kMax - 1}},
        {"turned, at the ends of the float range",
         {0, 0, 15, 15},
         8,
         8,
         3e38f,
         -3e38f,
         1e30f,
         45,
         {kMax, kLow, kMax - 1, INT32_MIN}},
        // A quarter turn lays the 2^32-pixel-wide box downwards, where it saturates; across, single
        // precision's cos(90°), about -1.6e-7, times 2^32 leaves 700 pixels.
        {"turned, with a box spanning the range",
         {INT32_MIN, 0, kMax, 0},
         kMax,
         0,
         100,
         50,
         1,
         90,
         {100, 49, 800, kMax - 1}},
    };
    CSprite* sprite = Sprite_Data(m_sprite);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases rewrite the mover's sprite in place. The box calculation reads these fields
        // when it is called, so no new sprite is needed.
        sprite->m_bbox = c.spriteBox;
        sprite->m_xOrigin = c.xOrigin;
        sprite->m_yOrigin = c.yOrigin;
        m_mover->SetPosition(c.x, c.y);
        m_mover->m_ImageScaleX = m_mover->m_ImageScaleY = c.scale;
        m_mover->m_ImageAngle = c.angle;
        m_mover->Compute_BoundingBox(false);
        EXPECT_EQ(m_mover->m_bbox, c.box) << m_mover->m_bbox.left << "," << m_mover->m_bbox.top << ","
                                          << m_mover->m_bbox.right << "," << m_mover->m_bbox.bottom;
    }
}

TEST_F(InstanceMotionTest, TheMaskSpriteAndItsPreciseSettingMakeTheBox)
{
    // The mask's origin is (0, 0), so at (100, 50) its box is 102 to 105 across and 52 to 55 down.
    // The mover's own sprite would give 92 to 107.
    const int32_t mask = AddSprite({2, 2, 5, 5}, 0, 0, 1, true);
    m_mover->Set_MaskIndex(mask);
    g_collisionCalls.clear();
    // Taken before the call, since the collision record has to carry the box being replaced.
    const tagQXRECT old = m_mover->m_bbox;
    m_mover->Compute_BoundingBox(true);
    EXPECT_EQ(m_mover->m_bbox, (tagQXRECT{102, 52, 105, 55}));
    EXPECT_TRUE(m_mover->m_InstFlags & INSTANCE_PRECISE_BBOX);
    ASSERT_EQ(CountCalls('u', m_mover), 1);
    EXPECT_EQ(g_collisionCalls.back().oldBox, old);

    // Without a mask the mover's own sprite counts again. It is not precise, so the flag must go
    // off.
    m_mover->Set_MaskIndex(-1);
    m_mover->Compute_BoundingBox(false);
    EXPECT_EQ(m_mover->m_InstFlags & INSTANCE_PRECISE_BBOX, 0u);
}

TEST_F(InstanceMotionTest, WithoutASpriteTheBoxIsThePointAtTheTruncatedPosition)
{
    m_mover->SetSpriteIndex(-1);
    // Set by hand to show that the path without a sprite clears it too.
    m_mover->m_InstFlags |= INSTANCE_PRECISE_BBOX;
    m_mover->SetPosition(-3.7f, 12.9f);
    g_collisionCalls.clear();
    m_mover->Compute_BoundingBox(true);
    // Truncation goes towards zero: -3.7 becomes -3, where rounding down would give -4, and 12.9
    // becomes 12, not 13.
    EXPECT_EQ(m_mover->m_bbox, (tagQXRECT{-3, 12, -3, 12}));
    EXPECT_EQ(m_mover->m_InstFlags & (INSTANCE_PRECISE_BBOX | INSTANCE_BBOX_DIRTY), 0u);
    // Even with true passed, a mover without a sprite leaves no update record.
    EXPECT_EQ(CountCalls('u', m_mover), 0);
}

TEST_F(InstanceMotionTest, PathStartIsRefusedForMissingEmptyOrNegativelyScaledPaths)
{
    const int32_t line = AddPath(0, 0, 100, 0);
    // Start and end coincide, so the length is 0 and a speed cannot be turned into a share of the
    // path.
    const int32_t point = AddPath(5, 5, 5, 5);
    struct Case
    {
        const char* name;
        int32_t path;
        float scale;
    } cases[] = {
        {"no such path", 9, 1},
        {"empty slot", 2, 1},
        {"zero length", point, 1},
        {"negative scale", line, -1},
    };
    // Must follow the two AddPath calls, which take slots 0 and 1; the table above relies on this
    // slot being 2.
    Path_Delete(Path_Add()); // slot 2, empty
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_mover->Assign_Path(c.path, 4, c.scale, 0, false, PATH_END_STOP);
        // The path record exists even after a refused start, and its index of -1 means no path.
        // The mover stays at x 100 and is not taken to the start of the path, and a step reports
        // no end.
        EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathIndex, -1);
        EXPECT_EQ(m_mover->m_x, 100.0f);
        EXPECT_FALSE(m_mover->Adapt_Path());
    }
}

TEST_F(InstanceMotionTest, AbsoluteAndRelativePathStarts)
{
    const int32_t line = AddPath(10, 20, 110, 20);
    m_mover->Assign_Path(line, -5, 1, 0, false, PATH_END_STOP);
    // Backwards: starts at the end, at the path's own point; the origin is the path's start.
    EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathPosition, 1.0f);
    EXPECT_EQ(m_mover->m_x, 110.0f);
    EXPECT_EQ(m_mover->m_y, 20.0f);
    EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathXStart, 10.0f);

    // The mover still stands at (110, 20) from the first start. A relative start makes that place
    // the path origin, so the mover does not move.
    m_mover->Assign_Path(line, 5, 1, 0, true, PATH_END_STOP);
    EXPECT_EQ(m_mover->m_x, 110.0f);
    EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathXStart, 110.0f);
    EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathYStart, 20.0f);
}

TEST_F(InstanceMotionTest, PathEndActions)
{
    const int32_t line = AddPath(0, 0, 100, 0);
    struct Step
    {
        // What Adapt_Path returns: true just for the step that reaches the end, and false again
        // once the path has stopped.
        bool ended;
        float x;
        int32_t pathIndex;
        float position, speed;
    };
    // A speed of 50 on a path of 100 pixels moves the position by 0.5 per step, so the second step
    // reaches the end. Restart goes back to x 0. Continue moves the origin on by 100, so the third
    // step is at 150. Reverse stays at position 1 with speed -50 and returns to 50. Stop drops the
    // path but keeps position 1.
    struct Case
    {
        const char* name;
        int32_t action;
        Step steps[3];
    } cases[] = {
        {"stop",
         PATH_END_STOP,
         {{false, 50, line, 0.5f, 50}, {true, 100, -1, 1, 50}, {false, 100, -1, 1, 50}}},
        {"restart",
         PATH_END_RESTART,
         {{false, 50, line, 0.5f, 50}, {true, 0, line, 0, 50}, {false, 50, line, 0.5f, 50}}},
        {"continue",
         PATH_END_CONTINUE,
         {{false, 50, line, 0.5f, 50}, {true, 100, line, 0, 50}, {false, 150, line, 0.5f, 50}}},
        {"reverse",
         PATH_END_REVERSE,
         {{false, 50, line, 0.5f, 50}, {true, 100, line, 1, -50}, {false, 50, line, 0.5f, -50}}},
        {"unknown action stops at the end",
         7,
         {{false, 50, line, 0.5f, 50}, {true, 100, -1, 1, 50}, {false, 100, -1, 1, 50}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_mover->SetPosition(0, 0);
        // Starting the path again resets the position and the speed, which the reverse case leaves
        // negative.
        m_mover->Assign_Path(line, 50, 1, 0, false, c.action);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const Step& want = c.steps[i];
            // The steps build on each other: a pass goes on from the position, speed and origin
            // left by the one before.
            EXPECT_EQ(m_mover->Adapt_Path(), want.ended);
            EXPECT_EQ(m_mover->m_x, want.x);
            EXPECT_EQ(m_mover->m_y, 0.0f);
            EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathIndex, want.pathIndex);
            EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathPosition, want.position);
            EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathSpeed, want.speed);
            // On a path the instance keeps a direction but no speed.
            EXPECT_EQ(m_mover->m_speed, 0.0f);
        }
    }
}

TEST_F(InstanceMotionTest, BackwardPathsReachTheStart)
{
    const int32_t line = AddPath(0, 0, 100, 0);
    // A negative speed starts at position 1, x 100, and the first step takes it to 0.5.
    m_mover->Assign_Path(line, -50, 1, 0, false, PATH_END_CONTINUE);
    EXPECT_FALSE(m_mover->Adapt_Path());
    EXPECT_EQ(m_mover->m_x, 50.0f);
    EXPECT_EQ(m_mover->m_direction, 180.0f);
    EXPECT_TRUE(m_mover->Adapt_Path());
    // Continuing backwards moves the origin by the path's extent the other way, from 0 to -100,
    // and sets the position to 1 again. The mover is then at -100 + 100 = 0, so it does not jump.
    EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathXStart, -100.0f);
    EXPECT_EQ(m_mover->m_pPathAndTimeline->m_pathPosition, 1.0f);
    EXPECT_EQ(m_mover->m_x, 0.0f);
}

TEST_F(InstanceMotionTest, OrientationAndScaleTurnThePath)
{
    const int32_t line = AddPath(0, 0, 100, 0);
    // The relative start keeps the mover at (100, 50). The scaled length is 200, so a speed of 100
    // gives position 0.5.
    m_mover->Assign_Path(line, 100, 2, 90, true, PATH_END_STOP);
    EXPECT_FALSE(m_mover->Adapt_Path());
    // A quarter turn anticlockwise on screen points the path up; scale 2 doubles it, and half
    // the scaled length is covered per step.
    EXPECT_NEAR(m_mover->m_x, 100, 0.001);
    // 100 pixels up from y 50 is -50. Turning the path uses sines and cosines, hence the
    // tolerance.
    EXPECT_NEAR(m_mover->m_y, -50, 0.001);
    EXPECT_EQ(m_mover->m_direction, 90.0f);
}
} // namespace
