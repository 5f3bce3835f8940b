// The collision and proximity rows: place and position tests and their argument order, the
// shape queries with notme, the list forms (list checked first, appended after what the list
// held, ordered by distance from the form's reference point, stable with NaN last), and the
// distances.
#include <cmath>
#include <limits>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/DS_List.h"
#include "GameWorld.h"

namespace
{
class CollisionRows : public GameWorld
{
protected:
    void TearDown() override
    {
        FINALIZE_Function_Data_Structures();
        GameWorld::TearDown();
    }

    static std::vector<double> ListNumbers(int32_t list)
    {
        std::vector<double> out;
        CDS_List* found = F_DsListGetCDS(list);
        for (int32_t i = 0; i < found->Size(); ++i)
            out.push_back(found->GetValue(i)->val);
        return out;
    }
};
} // namespace

// place_meeting reads the object first: noone answers 0 without reading the point; self never
// meets itself; other is tested alone. position_meeting answers a bool; both place and position
// forms find the same as the commands for fractional and negative points.
TEST_F(CollisionRows, PlaceAndPosition)
{
    CInstance* self = Make(kThing, 0, 0);
    CInstance* wall = Make(kWall, 10, 0);
    CInstance* other = Make(kThing, 40, 0);
    EXPECT_EQ(NumWith("place_meeting", {Str("x"), Str("y"), Real(-4)}, self), 0);
    EXPECT_EQ(NumWith("place_meeting", {Real(0), Real(0), Real(-1)}, self), 0);
    EXPECT_EQ(NumWith("place_meeting", {Real(36), Real(0), Real(-2)}, self, other), 1);
    EXPECT_EQ(NumWith("place_meeting", {Real(36), Real(0), Real(kWall)}, self, other), 0);
    EXPECT_EQ(NumWith("place_meeting", {Real(5), Real(0), Real(kWall)}, self), 1);
    EXPECT_EQ(NumWith("place_free", {Real(5), Real(0)}, self), 0);
    EXPECT_EQ(NumWith("place_free", {Real(-20), Real(0)}, self), 1);
    EXPECT_EQ(NumWith("place_empty", {Real(36), Real(0)}, self), 0);
    EXPECT_EQ(NumWith("place_empty", {Real(36), Real(0), Real(kWall)}, self), 1);
    EXPECT_EQ(self->m_x, 0) << "put back";
    EXPECT_TRUE(QXKSC_place_free(self, -20, 0));

    const RowCalled meeting = CallRow("position_meeting", {Real(12.5), Real(3.75), Real(kWall)}, self);
    EXPECT_EQ(KIND_RValue(&meeting.value.v), VALUE_BOOL);
    EXPECT_EQ(NumberOf(meeting), 1);
    const RowCalled noone = CallRow("position_meeting", {Str("x"), Real(0), Real(-4)});
    EXPECT_EQ(KIND_RValue(&noone.value.v), VALUE_BOOL) << "false, the point unread";
    EXPECT_EQ(NumberOf(noone), 0);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{9.5f, 0}, {-0.5f, -0.5f}, {25.9f, 15.9f}})
    {
        for (int32_t object : {int32_t(kWall), -3, wall->m_ID})
        {
            const bool expected = Command_ObjectAt(x, y, object);
            EXPECT_EQ(NumWith("position_meeting", {Real(x), Real(y), Real(object)}, self), expected ? 1 : 0);
            EXPECT_EQ(QXKSC_position_meeting(self, nullptr, x, y, object), expected);
        }
        EXPECT_EQ(Num("position_empty", {Real(x), Real(y)}), Command_ObjectAt(x, y, -3) ? 0 : 1);
    }
    EXPECT_TRUE(QXKSC_position_meeting(self, nullptr, 0, 0, -1)) << "self as its own id";
}

TEST_F(CollisionRows, ShapeQueries)
{
    CInstance* self = Make(kThing, 0, 0);
    CInstance* wall = Make(kWall, 20, 0);
    const double none = -4;
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        double expected;
    };
    const std::vector<Case> cases = {
        {"collision_point", {Real(2), Real(2), Real(kThing), Bool(0), Bool(1)}, none},
        {"collision_point", {Real(2), Real(2), Real(kThing), Bool(0), Bool(0)}, double(self->m_ID)},
        {"collision_rectangle",
         {Real(30), Real(10), Real(19), Real(19), Real(-3), Bool(1), Bool(1)},
         double(wall->m_ID)},
        {"collision_circle", {Real(20), Real(40), Real(3), Real(-3), Bool(1), Bool(0)}, none},
        {"collision_circle", {Real(20), Real(40), Real(30), Real(-3), Bool(1), Bool(1)}, double(wall->m_ID)},
        {"collision_ellipse",
         {Real(15), Real(-5), Real(25), Real(5), Real(kWall), Bool(1), Bool(0)},
         double(wall->m_ID)},
        {"collision_line",
         {Real(-10), Real(4), Real(50), Real(4), Real(kWall), Bool(1), Bool(0)},
         double(wall->m_ID)},
        {"collision_line", {Real(-10), Real(40), Real(50), Real(40), Real(-3), Bool(1), Bool(0)}, none},
        {"instance_position", {Real(25), Real(5), Real(-3)}, double(wall->m_ID)},
        {"instance_nearest", {Real(100), Real(0), Real(-3)}, double(wall->m_ID)},
        {"instance_furthest", {Real(100), Real(0), Real(-3)}, double(self->m_ID)},
        {"instance_place", {Real(15), Real(0), Real(-3)}, double(wall->m_ID)},
        {"instance_place", {Real(-15), Real(0), Real(-3)}, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumWith(c.row, c.args, self), c.expected) << c.row << " at " << c.args[0].v.val;
}

// A list that already holds values gets the found ids after them and the count found; an
// ordered form sorts by the distance from its reference point (the rectangle's centre); a bad
// list raises before anything is read; instance_position_list with four arguments is unordered.
TEST_F(CollisionRows, ListForms)
{
    CInstance* near = Make(kWall, 40, 40); // position 40,40
    CInstance* far = Make(kWall, 0, 0);    // position 0,0
    const int32_t list = int32_t(Num("ds_list_create"));
    for (int i = 0; i < 3; ++i)
        Do("ds_list_add", {Real(list), Real(7)});
    EXPECT_EQ(Num("collision_rectangle_list", {Real(0), Real(0), Real(100), Real(100), Real(kWall), Bool(0),
                                               Bool(0), Real(list), Bool(1)}),
              2);
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{7, 7, 7, double(near->m_ID), double(far->m_ID)}));

    Do("ds_list_clear", {Real(list)});
    EXPECT_EQ(Num("collision_line_list",
                  {Real(0), Real(0), Real(50), Real(50), Real(-3), Bool(0), Bool(0), Real(list), Bool(1)}),
              2);
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{double(far->m_ID), double(near->m_ID)}));

    Do("ds_list_clear", {Real(list)});
    CInstance* self = Make(kThing, 600, 400);
    EXPECT_EQ(Num("instance_position_list", {Real(45), Real(45), Real(-3), Real(list)}), 1);
    EXPECT_EQ(NumWith("instance_place_list", {Real(10), Real(10), Real(kWall), Real(list), Bool(1)}, self),
              1);
    EXPECT_EQ(Num("collision_circle_list",
                  {Real(0), Real(0), Real(2), Real(-3), Bool(0), Bool(0), Real(list), Bool(0)}),
              1);
    EXPECT_EQ(
        Num("collision_point_list", {Real(1), Real(1), Real(-3), Bool(0), Bool(0), Real(list), Bool(0)}), 1);
    EXPECT_EQ(Num("collision_ellipse_list", {Real(-100), Real(-100), Real(200), Real(200), Real(-3), Bool(0),
                                             Bool(0), Real(list), Bool(0)}),
              2);
    EXPECT_EQ(ListNumbers(list).size(), 6u);

    EXPECT_EQ(ErrorOfRow("collision_point_list",
                         {Str("x"), Real(1), Real(-3), Bool(0), Bool(0), Real(99), Bool(0)}),
              "Data structure with index does not exist.");
}

// The ordered sort is stable, and distances that are not numbers go last.
TEST_F(CollisionRows, OrderedResultsAreStableWithNaNLast)
{
    CInstance* a = Make(kGhost, 5, 0);
    CInstance* b = Make(kGhost, 2, 0);
    b->m_x = std::numeric_limits<float>::quiet_NaN();
    CInstance* c = Make(kGhost, 0, 5);
    CInstance* d = Make(kGhost, 1, 0);
    CDS_List destination;
    AppendCollisionResults({a, b, c, d}, &destination, 0, 0, true);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < destination.Size(); ++i)
        ids.push_back(int32_t(destination.GetValue(i)->val));
    EXPECT_EQ(ids, (std::vector<int32_t>{d->m_ID, a->m_ID, c->m_ID, b->m_ID}));
    b->m_x = 2;
}

// Box gaps: 0 inside or overlapping, Euclidean outside; noone or only the caller give 1000000.
TEST_F(CollisionRows, Distances)
{
    CInstance* self = Make(kThing, 0, 0); // box 0..7
    Make(kWall, 10, 11);                  // box 10..25 x 11..26
    EXPECT_EQ(NumWith("distance_to_point", {Real(3), Real(3)}, self), 0);
    EXPECT_EQ(NumWith("distance_to_point", {Real(10), Real(11)}, self), 5);
    EXPECT_DOUBLE_EQ(NumWith("distance_to_point", {Real(7.5), Real(0)}, self), 0.5);
    EXPECT_NEAR(NumWith("distance_to_object", {Real(kWall)}, self), 5, 1e-6) << "single precision";
    EXPECT_EQ(NumWith("distance_to_object", {Real(-4)}, self), 1000000);
    EXPECT_EQ(NumWith("distance_to_object", {Real(-1)}, self), 1000000);
    EXPECT_EQ(NumWith("distance_to_object", {Real(kThing)}, self), 1000000);
    Make(kThing, 4, 4);
    EXPECT_EQ(NumWith("distance_to_object", {Real(kThing)}, self), 0);
}
