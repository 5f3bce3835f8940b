// Collision queries and movement on run-time sprites: what the tree finds equals what testing
// every candidate finds, selectors and skipped instances, place tests that put self back, and
// the movement commands against solid instances.
#include <cmath>
#include <functional>
#include <random>

#include "CommandWorld.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"

namespace
{
// These numbers are slots in the list SetUp hands to StartWith, so the two orders must match: the
// wall comes first and is type 0, the blank comes last and is type 4.
constexpr int32_t kWall = 0, kBall = 1, kGhost = 2, kKid = 3, kBlank = 4;

class CollisionQueryTest : public CommandWorld
{
protected:
    void SetUp() override
    {
        // This call runs Sprite_Init, so the two sprites below must be added after it.
        CommandWorld::SetUp();
        const int32_t big = AddRunTimeSprite({Square(10)});
        const int32_t small = AddRunTimeSprite({Square(4)});
        PackObject wall = Obj("wall");
        wall.sprite = big;
        wall.solid = true;
        // The kid names type 1, the ball, as its parent, so a query for balls has to find kids
        // too.
        PackObject ball = Obj("ball"), ghost = Obj("ghost"), kid = Obj("kid", kBall);
        ball.sprite = ghost.sprite = kid.sprite = small;
        // The blank type keeps no sprite, which lets a test check that it stays out of the tree.
        StartWith({wall, ball, ghost, kid, Obj("blank")});
    }

    // Goes through the real create command, so instances get ids above 100000 and need a running
    // room.
    static CInstance* Make(int32_t object, float x, float y) { return Command_Create(object, x, y); }

    // What testing every usable candidate of `obj` with `test` finds, as ids.
    static std::set<int32_t> BruteForce(int32_t obj, const std::function<bool(CInstance*)>& test)
    {
        // A set, like the one Ids returns, so the order in which a query lists its hits does not
        // matter.
        std::set<int32_t> ids;
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        {
            if (instance->Marked() || instance->Deactivated()) continue;
            // The selector has three readings: -3 takes every instance, 100000 and up is an
            // instance id, and a smaller number is a type index that also takes descendants. A
            // kid, type 3, is therefore selected by obj 1.
            const bool selected = obj == -3 || (obj >= 100000 ? instance->m_ID == obj
                                                              : instance->m_ObjectIndex == obj ||
                                                                    instance->m_pObject->IsDecendentOf(obj));
            if (selected && test(instance)) ids.insert(instance->m_ID);
        }
        return ids;
    }
};
} // namespace

// Balls on a grid and one kid (a ball's child type): the rectangle, line and place queries
// search the tree for balls, while the kid's single instance is fewer than the tree's root level
// and is scanned. Either way a query finds exactly what testing every candidate finds, and the
// single-answer form answers one of them.
TEST_F(CollisionQueryTest, TreeAndScanFindWhatEveryCandidateTestFinds)
{
    // Twenty columns by ten rows, 9 pixels apart: ball 25 lands at column 5, row 1, which is (45,
    // 9). Each ball is 4 pixels wide, so 5 free pixels separate neighbours and small shapes can
    // miss.
    for (int32_t i = 0; i < 200; ++i)
        Make(kBall, float(i % 20 * 9), float(i / 20 * 9));
    CInstance* kid = Make(kKid, 33, 33);
    CInstance* self = Make(kGhost, 0, 0);
    // An answer of 1 means the tree is searched, 2 means the object's own instances are scanned.
    EXPECT_EQ(ShouldUseFastCollision(kBall, nullptr), 1);
    EXPECT_TRUE(Object_GetType(kBall)->m_Flags & OBJECT_TYPE_QUERIED);
    // The kid has one instance, so the scan expected below depends on a root level above 1. The
    // test stops here if the grid was too small to build that.
    ASSERT_GT(CollisionTree_RootLevel(), 1);
    EXPECT_EQ(ShouldUseFastCollision(kKid, nullptr), 2);

    // A fixed seed repeats the same rounds on every run, so a failure named by its round number
    // can be reproduced.
    std::mt19937 random(12);
    // The range reaches a little past the grid, which spans 0 to 174 across and 0 to 84 down, so
    // some shapes touch nothing.
    std::uniform_real_distribution<float> coordinate(-10, 190);
    InstanceList list;
    int32_t nonEmpty = 0;
    for (int32_t round = 0; round < 150; ++round)
    {
        const float x1 = coordinate(random), y1 = coordinate(random);
        // The second corner lies between 2.5 left and 47.5 right of the first, and between 22
        // above and 18 below it. Corners thus often come in swapped order, which the queries must
        // accept.
        const float x2 = x1 + coordinate(random) / 4, y2 = y1 + coordinate(random) / 5 - 20;
        // One selector of each kind: a type with a child type, a type that is scanned, every
        // instance, and a single id.
        for (const int32_t obj : {kBall, kKid, -3, kid->m_ID})
        {
            const std::string what = "round " + std::to_string(round) + " obj " + std::to_string(obj);
            std::set<int32_t> expected =
                BruteForce(obj, [&](CInstance* i) { return i->Collision_Rectangle(x1, y1, x2, y2, true); });
            // Counts the rectangle answers that are not empty; the check after the loop uses it to
            // show that the comparisons were not just empty against empty.
            nonEmpty += !expected.empty();
            // When a list is given, the hits go into it and the return value is null.
            EXPECT_EQ(Command_CollisionRectangle(nullptr, x1, y1, x2, y2, obj, true, false, &list), nullptr);
            // Ids also clears the list. Queries append, so without that the next comparison would
            // still hold these hits.
            EXPECT_EQ(Ids(list), expected) << "rectangle " << what;
            // Without a list one hit is returned. The corners are exchanged here, which must not
            // change what is found.
            CInstance* one = Command_CollisionRectangle(nullptr, x2, y2, x1, y1, obj, true, false, nullptr);
            // Both branches give 1 when the answer is right: a returned instance must be in the
            // expected set, and null is right just when that set is empty.
            EXPECT_EQ(one ? expected.count(one->m_ID) : expected.empty(), 1u) << "rectangle " << what;

            expected = BruteForce(obj, [&](CInstance* i) { return i->Collision_Line(x1, y1, x2, y2, true); });
            Command_CollisionLine(nullptr, x1, y1, x2, y2, obj, true, false, &list);
            EXPECT_EQ(Ids(list), expected) << "line " << what;
            Command_CollisionLine(nullptr, x2, y2, x1, y1, obj, true, false, &list);
            EXPECT_EQ(Ids(list), expected) << "line reversed " << what;

            expected =
                BruteForce(obj, [&](CInstance* i) { return i->Collision_Ellipse(x1, y1, x2, y2, true); });
            Command_CollisionEllipse(nullptr, x1, y1, x2, y2, obj, true, false, &list);
            EXPECT_EQ(Ids(list), expected) << "ellipse " << what;

            // The expected set is taken with self really standing at (x1, y1). Self then goes back
            // to the origin, so the commands below have to try the place themselves and restore
            // it.
            self->SetPosition(x1, y1);
            expected = BruteForce(obj, [&](CInstance* i) { return i->Collision_Instance(self, true, true); });
            self->SetPosition(0, 0);
            Command_InstancePlace(self, x1, y1, obj, &list);
            EXPECT_EQ(Ids(list), expected) << "place " << what;
            // Meeting and empty are opposite answers to the same question, so one expected set
            // serves both.
            EXPECT_EQ(Command_IsMeeting(self, obj, x1, y1), !expected.empty()) << what;
            EXPECT_EQ(Command_IsEmpty(self, obj, x1, y1), expected.empty()) << what;
            // Compared exactly: self must return to the very position it had, with no rounding
            // left over from the trial move.
            EXPECT_EQ(self->m_x, 0);
            EXPECT_EQ(self->m_y, 0);

            expected = BruteForce(obj, [&](CInstance* i) { return i->Collision_Point(x1, y1, true); });
            Command_CollisionPoint(nullptr, x1, y1, obj, true, false, &list);
            EXPECT_EQ(Ids(list), expected) << "point " << what;
        }
    }
    EXPECT_GT(nonEmpty, 100) << "the shapes should mostly find something";
    // The queries for every instance in the loop must not have changed how the kid is looked up.
    EXPECT_EQ(ShouldUseFastCollision(kKid, nullptr), 2);
}

// Asking for every instance (-3) enters every collidable instance with a sprite into the tree,
// once; an instance without a sprite stays out.
TEST_F(CollisionQueryTest, PlaceMeetingWithEveryInstanceTracksEveryInstance)
{
    CInstance* ghost = Make(kGhost, 100, 100);
    CInstance* blank = Make(kBlank, 100, 100);
    CInstance* self = Make(kBall, 0, 0);
    // Nothing has asked for ghosts yet, so the ghost is not tracked. The query on the next line is
    // what enters it.
    EXPECT_FALSE(ghost->m_InstFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(Command_IsMeeting(self, -3, 100, 100));
    EXPECT_TRUE(g_fast_collision_add_all_objects);
    EXPECT_TRUE(ghost->m_InstFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(Object_GetType(kGhost)->m_Flags & OBJECT_TYPE_QUERIED);
    EXPECT_FALSE(blank->m_InstFlags & INSTANCE_IN_COLLISION_TREE);
    // The blank stands on the same spot but has no sprite, so the ghost is the one possible
    // answer.
    EXPECT_EQ(Command_InstancePlace(self, 100, 100, -3, nullptr), ghost);
    EXPECT_EQ(Command_InstancePlace(self, 100, 100, ghost->m_ID, nullptr), ghost);
    EXPECT_EQ(Command_InstancePlace(self, 0, 0, -3, nullptr), nullptr) << "never itself";

    // Once tracked, an instance moved by a setter is found where it went.
    ghost->SetPosition(300, 300);
    // The old place must be empty now; a stale box left in the tree would still answer here.
    EXPECT_FALSE(Command_IsMeeting(self, -3, 100, 100));
    EXPECT_TRUE(Command_IsMeeting(self, kGhost, 301, 301));
}

TEST_F(CollisionQueryTest, NearestAndFurthestKeepTheFirstOnATie)
{
    // This ball and the next are both 10 away from the origin, so creation order decides between
    // them.
    CInstance* right = Make(kBall, 10, 0);
    Make(kBall, 0, 10);
    CInstance* far = Make(kBall, 20, 0);
    // Much further off than any ball, so the search over every instance must pick the wall while
    // the search over balls does not.
    Make(kWall, 500, 500);
    EXPECT_EQ(Command_InstanceNearest(0, 0, kBall), right);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, kBall), far);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3)->m_ObjectIndex, kWall);
    // Unlike the place and shape queries, this one takes no instance id, even for an instance that
    // exists.
    EXPECT_EQ(Command_InstanceNearest(0, 0, right->m_ID), nullptr) << "an instance id";
    EXPECT_EQ(Command_InstanceNearest(0, 0, 99), nullptr) << "no such type";
    Command_Destroy(right);
    EXPECT_NE(Command_InstanceNearest(0, 0, kBall), right) << "marked";
}

// Types count their descendants' instances, instances changed into them and instances of theirs
// waiting for activation; marked and deactivated instances do not count.
TEST_F(CollisionQueryTest, InstanceNumberCountsLiveActiveInstances)
{
    CInstance* a = Make(kBall, 0, 0);
    CInstance* b = Make(kBall, 0, 0);
    CInstance* c = Make(kBall, 0, 0);
    Make(kKid, 0, 0);
    // Three balls plus the kid, which counts through its parent type.
    EXPECT_EQ(Command_InstanceNumber(kBall), 4);
    EXPECT_EQ(Command_InstanceNumber(kKid), 1);
    EXPECT_EQ(Command_InstanceNumber(-3), 4);
    Command_Destroy(a);
    b->SetDeactivated(true);
    // One ball is marked and one deactivated, which leaves the third ball and the kid.
    EXPECT_EQ(Command_InstanceNumber(kBall), 2);
    EXPECT_EQ(Command_InstanceNumber(-3), 2);
    EXPECT_EQ(Command_InstanceNumber(a->m_ID), 0);
    EXPECT_EQ(Command_InstanceNumber(b->m_ID), 0);
    EXPECT_EQ(Command_InstanceNumber(c->m_ID), 1);
    Command_Change(c, kWall, false);
    // The third ball is a wall now, so the kid alone still counts as a ball.
    EXPECT_EQ(Command_InstanceNumber(kBall), 1);
    EXPECT_EQ(Command_InstanceNumber(kWall), 1);
    EXPECT_EQ(Command_InstanceNumber(99), 0);
}

// place_free sees solid instances only; place_empty every instance the selector names. A short
// object list is scanned and skips deactivated instances as the tree does.
TEST_F(CollisionQueryTest, EmptyAndFree)
{
    // Grows the tree with walls from x 1000 on, far from the places tried below, so they cannot
    // affect the answers.
    for (int32_t i = 0; i < 40; ++i)
        Make(kWall, 1000 + 20 * float(i), 1000);
    ASSERT_GT(CollisionTree_RootLevel(), 0);
    Make(kWall, 50, 50);
    CInstance* ghost = Make(kGhost, 80, 50);
    CInstance* self = Make(kBall, 0, 0);
    // Each case wraps its command in a function, so free and empty, which take different
    // arguments, share one table.
    struct Case
    {
        const char* what;
        std::function<bool()> query;
        bool answer;
    };
    // The near wall covers 50 to 59 both ways and the ghost 80 to 83 by 50 to 53. At x 46 self
    // covers 46 to 49, which borders the wall without sharing a pixel, so that place is free.
    const std::vector<Case> cases = {
        {"free, onto a wall", [&] { return Command_IsFree(self, 52, 52); }, false},
        {"free, onto the ghost", [&] { return Command_IsFree(self, 80, 50); }, true},
        {"free, beside the wall", [&] { return Command_IsFree(self, 46, 50); }, true},
        {"empty of ghosts, onto the ghost", [&] { return Command_IsEmpty(self, kGhost, 80, 50); }, false},
        {"empty of everything, onto the ghost", [&] { return Command_IsEmpty(self, -3, 80, 50); }, false},
        {"empty of that ghost", [&] { return Command_IsEmpty(self, ghost->m_ID, 81, 51); }, false},
        {"empty of walls, onto the ghost", [&] { return Command_IsEmpty(self, kWall, 80, 50); }, true},
        {"empty of a type without instances", [&] { return Command_IsEmpty(self, kKid, 80, 50); }, true},
        {"empty of a missing type", [&] { return Command_IsEmpty(self, 99, 80, 50); }, true},
        {"empty of a missing id", [&] { return Command_IsEmpty(self, 999999, 80, 50); }, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.query(), c.answer) << c.what;
        // The place is only tried: self must stand at its old x again whatever the answer was.
        EXPECT_EQ(self->m_x, 0) << c.what;
    }

    EXPECT_EQ(ShouldUseFastCollision(kGhost, nullptr), 2) << "one ghost: scanned";
    ghost->SetDeactivated(true);
    // The same deactivated ghost is asked for by type, by id and through -3, so each way of
    // looking up candidates has to skip it.
    EXPECT_TRUE(Command_IsEmpty(self, kGhost, 80, 50)) << "scan";
    EXPECT_TRUE(Command_IsEmpty(self, ghost->m_ID, 80, 50)) << "id";
    EXPECT_TRUE(Command_IsEmpty(self, -3, 80, 50)) << "tree";
}

TEST_F(CollisionQueryTest, QueriesWithoutARoomFindNothing)
{
    // Made while the room still runs, because creating without a room returns null.
    CInstance* self = Make(kBall, 0, 0);
    CRoom* running = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Command_CollisionPoint(nullptr, 0, 0, -3, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 0, 0, 9, 9, -3, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_InstanceNumber(-3), 0);
    EXPECT_EQ(Command_InstanceNearest(0, 0, -3), nullptr);
    // Finding nothing reads as false for meeting, but as true for empty and free below.
    EXPECT_FALSE(Command_IsMeeting(self, -3, 0, 0));
    EXPECT_TRUE(Command_IsEmpty(self, -3, 0, 0));
    EXPECT_TRUE(Command_IsFree(self, 0, 0));
    // The room must be back before the next checks, which expect to find self.
    Run_Room = running;

    // Self covers (1, 1), so leaving it out is what makes this answer null. The last call, with
    // that flag off, finds it.
    EXPECT_EQ(Command_CollisionPoint(self, 1, 1, self->m_ID, false, true, nullptr), nullptr)
        << "notme on self";
    EXPECT_EQ(Command_CollisionPoint(self, 1, 1, kBall, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionPoint(self, 1, 1, kBall, false, false, nullptr), self);
}

struct MoveCase
{
    const char* what;
    float startX;
    bool contact; // move_contact_solid, else move_outside_solid
    // Directions are in degrees, 0 to the right and 180 to the left. A distance of -1 allows 1000
    // steps, and 0 does not stop a move of 46.
    float direction, maxDistance;
    float endX;
};

// A wall covers x 50 to 59; self is 4 pixels wide.
TEST_F(CollisionQueryTest, ContactAndOutsideMoves)
{
    Make(kWall, 50, 0);
    CInstance* self = Make(kBall, 0, 0);
    // At x 46 self covers 46 to 49 and one more step would enter the wall, so contact ends there.
    // Moving out leftwards from 52 takes 6 steps to the same x; a limit of 3 stops at 49, still
    // inside.
    const std::vector<MoveCase> cases = {
        {"contact from the left", 0, true, 0, 0, 46},
        {"contact, at most 10 steps", 0, true, 0, 10, 10},
        {"contact, nothing in the way: 1000 steps", 0, true, 180, -1, -1000},
        {"contact starting inside does not move", 52, true, 0, 0, 52},
        {"outside, leftwards", 52, false, 180, 0, 46},
        {"outside, at most 3 steps", 52, false, 180, 3, 49},
        {"outside when already free", 20, false, 0, 0, 20},
    };
    for (const MoveCase& c : cases)
    {
        // Each case starts from its own x, as the previous one left self elsewhere.
        self->SetPosition(c.startX, 0);
        if (c.contact)
            Command_MoveContact(self, false, c.direction, c.maxDistance);
        else
            Command_MoveOutside(self, false, c.direction, c.maxDistance);
        EXPECT_NEAR(self->m_x, c.endX, 1e-3) << c.what;
        EXPECT_NEAR(self->m_y, 0, 1e-3) << c.what;
    }
    self->SetPosition(40, 0);
    // The second argument widens the test from solid instances to any instance. The wall is the
    // one thing in the way, so the end is again 46.
    Command_MoveContact(self, true, 0, 0);
    EXPECT_NEAR(self->m_x, 46, 1e-3) << "contact with any instance";
}

struct BounceCase
{
    const char* what;
    std::vector<std::pair<float, float>> walls;
    float hspeed, vspeed;
};

// Self is 4 x 4 at the origin moving by (5, 5); walls are 10 x 10.
TEST_F(CollisionQueryTest, BounceAgainstSidesAndCorners)
{
    // Each axis is tried alone, then both together. A wall at (6, 6) misses self at (5, 0) and at
    // (0, 5) but is hit at (5, 5), so both speeds flip. The walls at (6, -6) and (-6, 6) each
    // block one axis while (5, 5) itself is free, and both speeds flip again.
    const std::vector<BounceCase> cases = {
        {"only the diagonal is blocked", {{6, 6}}, -5, -5},
        {"blocked ahead", {{6, 0}}, -5, 5},
        {"blocked below", {{0, 6}}, 5, -5},
        {"blocked ahead and below", {{6, -6}, {-6, 6}}, -5, -5},
        {"nothing in the way", {{60, 60}}, 5, 5},
    };
    for (const BounceCase& c : cases)
    {
        std::vector<CInstance*> walls;
        for (auto [x, y] : c.walls)
            walls.push_back(Make(kWall, x, y));
        CInstance* self = Make(kBall, 0, 0);
        self->SetHspeed(5);
        self->SetVspeed(5);
        Command_Bounce(self, false, false);
        EXPECT_NEAR(self->m_hspeed, c.hspeed, 1e-4) << c.what;
        EXPECT_NEAR(self->m_vspeed, c.vspeed, 1e-4) << c.what;
        // Walls and self are parked far apart instead of destroyed, so nothing from this case
        // stands in the way of the next.
        for (CInstance* wall : walls)
            wall->SetPosition(5000, 5000);
        self->SetPosition(-5000, -5000);
    }
}

TEST_F(CollisionQueryTest, PreciseBounceProbesBothSides)
{
    CInstance* self = Make(kBall, 0, 0);
    self->SetDirection(0);
    self->SetSpeed(5);
    Command_Bounce(self, true, false);
    // With no wall in the room yet, there is nothing to turn away from.
    EXPECT_EQ(self->m_direction, 0) << "free on both sides";

    // Head on into a tall wall: the probes turn equally far each way.
    CInstance* wall = Make(kWall, 46, -50);
    // Ten times the height makes the wall reach from y -50 to 49, so its ends do not favour one
    // side. At x 40 with speed 5, self would cover 45 to 48 and run into the wall's left side at
    // 46.
    wall->SetImageScaleY(10);
    self->SetPosition(40, 0);
    // Set by hand to match the new x, so the bounce starts with no difference between the two.
    self->m_xprevious = 40;
    Command_Bounce(self, true, false);
    EXPECT_NEAR(self->m_direction, 180, 1e-3);

    // Inside a wall on every side: both probes give up after 35 tests; the direction turns
    // round (180 + 30).
    wall->SetImageScaleX(40);
    wall->SetImageScaleY(40);
    wall->SetPosition(-200, -200);
    self->SetPosition(0, 0);
    self->m_xprevious = self->m_yprevious = 0;
    // A start of 32 shows the rounding: turning exactly round would give 212, not 210.
    self->SetDirection(32);
    self->SetSpeed(2);
    Command_Bounce(self, true, false);
    EXPECT_NEAR(self->m_direction, 210, 1e-3);
}

TEST_F(CollisionQueryTest, SnapWrapAndMoveTowards)
{
    CInstance* self = Make(kBall, 13, 27);
    // The nearest grid line wins: 13 / 10 is 1.3 and gives 10, 27 / 10 is 2.7 and gives 30. In the
    // second row 1.5 and 2.5 both round to 2, hence 20 and 20. A negative grid also leaves the
    // value alone: 13 stays 13 where a grid of 4 would give 12.
    const struct
    {
        float x, y, h, v, endX, endY;
    } snaps[] = {
        {13, 27, 10, 10, 10, 30},
        {15, 25, 10, 10, 20, 20}, // halves to even
        {13, 27, 0, 10, 13, 30},  // a grid of 0 leaves x alone
        {13, 27, -4, 0, 13, 27},
    };
    for (const auto& s : snaps)
    {
        self->SetPosition(s.x, s.y);
        Command_Snap(self, s.h, s.v);
        EXPECT_EQ(self->m_x, s.endX);
        EXPECT_EQ(self->m_y, s.endY);
    }

    // The room is 640 x 480; the sprite is 4 wide and high.
    self->SetPosition(-3, 500);
    self->SetHspeed(-2);
    self->SetVspeed(1);
    Command_Wrap(self, true, false);
    // Leaving on the left adds the room's width and the sprite's: -3 + 640 + 4 = 641. The y of 500
    // is outside too but stays, since vertical wrapping is off in this call.
    EXPECT_EQ(self->m_x, 641);
    EXPECT_EQ(self->m_y, 500);
    Command_Wrap(self, false, true);
    // Leaving at the bottom takes off height and sprite: 500 - 480 - 4 = 16.
    EXPECT_EQ(self->m_y, 16);
    // Self now stands beyond the right edge, so it is given a speed to the right before wrapping
    // back. That undoes the first wrap: 641 - 644 = -3.
    self->SetHspeed(2);
    Command_Wrap(self, true, true);
    EXPECT_EQ(self->m_x, -3);
    EXPECT_EQ(self->m_y, 16);

    self->SetPosition(0, 0);
    // The target is 5 away (3, 4, 5), so speed 10 doubles both parts to 6 and 8.
    Command_MoveTowards(self, 3, 4, 10);
    EXPECT_NEAR(self->m_hspeed, 6, 1e-4);
    EXPECT_NEAR(self->m_vspeed, 8, 1e-4);
    EXPECT_NEAR(self->m_speed, 10, 1e-4);
}
