// Instance collision tests through CInstance's entry points on run-time sprites: the box stage
// ([left, right + 1) for shapes, inclusive boxes for pairs), rotated-rectangle masks by separating
// axes, and the precise stage with its rounding.
#include <functional>

#include "InstanceWorld.h"
#include "support/SpritePictures.h"

namespace
{
const std::vector<std::string> kSolid10(10, std::string(10, '#'));

class InstanceCollisionTest : public InstanceWorld
{
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        AddType(0, "thing");
    }
    void TearDown() override
    {
        GR_Texture_Init();
        InstanceWorld::TearDown();
    }

    CInstance* Place(int32_t sprite, float x, float y, float angle = 0)
    {
        CInstance* instance = Spawn(0, m_nextId++, x, y);
        instance->SetSpriteIndex(sprite);
        instance->SetImageAngle(angle);
        instance->Compute_BoundingBox(false);
        return instance;
    }

    int32_t m_nextId = 100001;
};

struct ShapeCase
{
    const char* what;
    std::function<bool(CInstance*)> test;
    bool hits;
};

void Check(CInstance* instance, const std::vector<ShapeCase>& cases)
{
    for (const ShapeCase& c : cases)
        EXPECT_EQ(c.test(instance), c.hits) << c.what;
}
} // namespace

// A solid 10 x 10 sprite at (10, 10): box (10, 10, 19, 19), taken as [10, 20) x [10, 20).
TEST_F(InstanceCollisionTest, ShapesAgainstTheBox)
{
    CInstance* box = Place(AddRunTimeSprite({kSolid10}), 10, 10);
    ASSERT_EQ(box->m_bbox, (tagQXRECT{10, 10, 19, 19}));
    using I = CInstance*;
    Check(
        box,
        {
            {"point at the top-left", [](I i) { return i->Collision_Point(10, 10, false); }, true},
            {"point just inside bottom-right", [](I i) { return i->Collision_Point(19.99f, 19.99f, false); },
             true},
            {"point at right + 1", [](I i) { return i->Collision_Point(20, 15, false); }, false},
            {"point left of the box", [](I i) { return i->Collision_Point(9.99f, 15, false); }, false},
            {"rectangle", [](I i) { return i->Collision_Rectangle(5, 5, 12, 12, false); }, true},
            {"rectangle, corners swapped", [](I i) { return i->Collision_Rectangle(12, 12, 5, 5, false); },
             true},
            {"rectangle, other diagonal", [](I i) { return i->Collision_Rectangle(12, 5, 5, 12, false); },
             true},
            {"rectangle starting at right + 1",
             [](I i) { return i->Collision_Rectangle(25, 25, 20, 5, false); }, false},
            {"line through", [](I i) { return i->Collision_Line(0, 15, 100, 15, false); }, true},
            {"line through, right to left", [](I i) { return i->Collision_Line(100, 15, 0, 15, false); },
             true},
            {"vertical line at right + 1", [](I i) { return i->Collision_Line(20, 0, 20, 40, false); },
             false},
            {"line passing above", [](I i) { return i->Collision_Line(0, 5, 100, 8, false); }, false},
            // Clipped with the slope (ey + 1 - sy) / (ex + 1 - sx): the end at column 20 lands at
            // row 9.86, above the box, though the line itself reaches row 10.1 there.
            {"line grazing the top-right corner, clipped with +1 terms",
             [](I i) { return i->Collision_Line(0, 0, 40, 20.2f, false); }, false},
            {"steeper line into the top-right corner",
             [](I i) { return i->Collision_Line(0, 0, 40, 20.5f, false); }, true},
            {"ellipse one pixel wide after rounding is its rectangle",
             [](I i) { return i->Collision_Ellipse(19.6f, 19.6f, 20.4f, 40, false); }, true},
            {"ellipse over the corner region, no box corner inside",
             [](I i) { return i->Collision_Ellipse(19, 19, 40, 40, false); }, false},
            {"ellipse over the corner region holding the corner",
             [](I i) { return i->Collision_Ellipse(17, 17, 29, 29, false); }, true},
            {"ellipse beside the box", [](I i) { return i->Collision_Ellipse(12, 18, 16, 40, false); }, true},
        });

    box->m_InstFlags |= INSTANCE_MARKED;
    EXPECT_FALSE(box->Collision_Point(15, 15, false)) << "a marked instance";
    box->m_InstFlags &= ~INSTANCE_MARKED;
    box->SetSpriteIndex(-1);
    EXPECT_FALSE(box->Collision_Point(box->m_x, box->m_y, false)) << "no sprite";
}

// Rotated-rectangle masks decide by separating axes: a point inside the box but outside the turned
// rectangle misses, and a point on the rectangle's edge is outside (strict test). The rectangle is
// centred half a pixel up and left of the position.
TEST_F(InstanceCollisionTest, RotatedRectangleMask)
{
    const int32_t sprite = AddRunTimeSprite({kSolid10}, 5, 5);
    Sprite_Data(sprite)->m_rotatedRect = true;
    Sprite_Data(sprite)->m_precise = false;
    CInstance* diamond = Place(sprite, 50, 50, 45);
    using I = CInstance*;
    Check(diamond,
          {
              {"centre", [](I i) { return i->Collision_Point(49.5f, 49.5f, false); }, true},
              {"inside the box, outside the diamond", [](I i) { return i->Collision_Point(43, 43, false); },
               false},
              {"inside the diamond", [](I i) { return i->Collision_Point(44, 49.5f, false); }, true},
              {"rectangle in the box's corner only",
               [](I i) { return i->Collision_Rectangle(42, 42, 44, 44, false); }, false},
              {"line across the box's corner only",
               [](I i) { return i->Collision_Line(40, 45, 45, 40, false); }, false},
              {"line through the middle", [](I i) { return i->Collision_Line(40, 50, 60, 50, false); }, true},
              {"ellipse in the box's corner only",
               [](I i) { return i->Collision_Ellipse(41, 41, 45, 45, false); }, false},
          });

    // Unturned at x = 10.5: the rectangle spans x 10 to 20, the box 10 to 19.
    CInstance* upright = Place(sprite, 15.5f, 15);
    ASSERT_EQ(upright->m_bbox.left, 10);
    EXPECT_FALSE(upright->Collision_Point(10, 15, false)) << "on the edge";
    EXPECT_TRUE(upright->Collision_Point(10.25f, 15, false));

    // Pairs: boxes that overlap only at the turned rectangle's empty corner do not meet.
    CInstance* corner = Place(AddRunTimeSprite({{"##", "##"}}), 42, 42);
    EXPECT_FALSE(diamond->Collision_Instance(corner, false, true));
    corner->SetPosition(48, 48);
    EXPECT_TRUE(diamond->Collision_Instance(corner, false, true));
}

// Pairs compare inclusive boxes: boxes sharing one column meet. An instance never meets itself,
// and a marked one meets nothing.
TEST_F(InstanceCollisionTest, InstancePairsByBox)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    CInstance* a = Place(square, 10, 10);
    CInstance* sharing = Place(square, 19, 10);
    CInstance* next = Place(square, 20, 10);
    EXPECT_TRUE(a->Collision_Instance(sharing, false, true));
    EXPECT_TRUE(sharing->Collision_Instance(a, true, true));
    EXPECT_FALSE(a->Collision_Instance(next, false, true));
    EXPECT_FALSE(a->Collision_Instance(a, false, true));
    sharing->m_InstFlags |= INSTANCE_MARKED;
    EXPECT_FALSE(a->Collision_Instance(sharing, false, true));

    // Out-of-date boxes are brought up to date only when asked.
    next->SetPosition(15, 10);
    EXPECT_FALSE(a->Collision_Instance(next, false, false));
    EXPECT_TRUE(a->Collision_Instance(next, false, true));
}

// The precise stage: pixels decide between overlapping boxes; without precise, or when neither
// mask is precise, the boxes alone decide.
TEST_F(InstanceCollisionTest, PrecisePairs)
{
    const int32_t diagonal = AddRunTimeSprite({{"#.", ".#"}});
    CInstance* a = Place(diagonal, 10, 10);
    CInstance* beside = Place(diagonal, 11, 10); // pixels (11, 10) and (12, 11)
    CInstance* below = Place(diagonal, 11, 11);  // pixels (11, 11) and (12, 12)
    EXPECT_FALSE(a->Collision_Instance(beside, true, true));
    EXPECT_TRUE(a->Collision_Instance(beside, false, true));
    EXPECT_TRUE(a->Collision_Instance(below, true, true));

    Sprite_Data(diagonal)->m_precise = false;
    EXPECT_TRUE(a->Collision_Instance(beside, true, true)) << "neither mask precise: no pixel test";
}

// Positions reach the pixel tests rounded to the nearest integer with halves to even, and the
// point test goes precise on the sprite's setting while the other shapes go on the instance's
// precise-box flag (set when the box was computed).
TEST_F(InstanceCollisionTest, PreciseStageRoundingAndSwitches)
{
    const int32_t right = AddRunTimeSprite({{".#"}});
    Sprite_Data(right)->SetBoundingBoxMode(1);
    CInstance* half = Place(right, 10.5f, 0); // box (10, 0, 11, 0); the sprite sits at x 10
    ASSERT_EQ(half->m_bbox, (tagQXRECT{10, 0, 11, 0}));
    EXPECT_TRUE(half->Collision_Point(11, 0, true));
    EXPECT_FALSE(half->Collision_Point(10, 0, true));
    EXPECT_TRUE(half->Collision_Point(10, 0, false));

    const int32_t left = AddRunTimeSprite({{"#.", ".."}});
    Sprite_Data(left)->SetBoundingBoxMode(1);
    CInstance* i = Place(left, 10, 10);
    ASSERT_TRUE(i->m_InstFlags & INSTANCE_PRECISE_BBOX);
    EXPECT_FALSE(i->Collision_Point(11, 10, true));
    EXPECT_FALSE(i->Collision_Rectangle(11, 10, 11.4f, 11, true));
    EXPECT_FALSE(i->Collision_Ellipse(10.6f, 10, 11.4f, 11, true));
    EXPECT_FALSE(i->Collision_Line(11, 10, 11, 11, true));
    EXPECT_TRUE(i->Collision_Line(9, 9, 12, 12, true));
    Sprite_Data(left)->m_precise = false;
    EXPECT_TRUE(i->Collision_Point(11, 10, true)) << "point: the sprite's setting";
    EXPECT_FALSE(i->Collision_Rectangle(11, 10, 11.4f, 11, true)) << "rectangle: the instance's flag";
}
