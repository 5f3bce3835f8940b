// The activation rows: flags flip at once and the room's lists follow at the next list update;
// by target, whole room, region (box or point, borders inclusive, inside or outside) and the
// special region's keep and deactivate sets; notme; the live snapshot taken afresh per call.
#include "Files/Instance/Array.h"
#include "Files/Run/Run_Room.h"
#include "GameWorld.h"

namespace
{
class ActivationRows : public GameWorld
{
protected:
    // An array value of the given numbers (one reference, released by the TestValue).
    static TestValue ArrayOf(const std::vector<double>& numbers)
    {
        RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
        Array_SetLength(array, int64_t(numbers.size()));
        for (size_t i = 0; i < numbers.size(); ++i)
        {
            const TestValue number = Real(numbers[i]);
            COPY_RValue(&array->m_Array[i], &number.v);
        }
        return Kind(VALUE_ARRAY, int64_t(reinterpret_cast<intptr_t>(array)));
    }
};
} // namespace

// Deactivating oneself hides oneself at once; the lists follow at the update; deactivating and
// activating an object in one step leaves its instances live, moved nowhere.
TEST_F(ActivationRows, ByTargetFlipsAtOnceAndTheListsFollow)
{
    CInstance* a = Make(kThing);
    CInstance* b = Make(kChild);
    CInstance* wall = Make(kWall);
    EXPECT_EQ(ErrorWith("instance_deactivate_object", {Real(-1)}, a), "");
    EXPECT_EQ(NumWith("instance_exists", {Real(-1)}, a), 0);
    EXPECT_EQ(Run_Room->m_Deactive.m_Count, 0) << "moved at the update";
    UpdateActiveLists();
    EXPECT_EQ(Run_Room->m_Deactive.m_pFirst, a);

    Do("instance_deactivate_object", {Real(kThing)});
    EXPECT_TRUE(b->Deactivated());
    EXPECT_EQ(Num("instance_find", {Real(kThing), Real(0)}), -4);
    EXPECT_FALSE(QXKSC_instance_waiting_for_activation(kThing)) << "none of its entries is live";
    Do("instance_activate_object", {Real(kThing)});
    EXPECT_FALSE(a->Deactivated() || b->Deactivated());
    EXPECT_TRUE(QXKSC_instance_waiting_for_activation(kThing));
    EXPECT_TRUE(QXKSC_instance_waiting_for_activation(kChild));
    EXPECT_FALSE(QXKSC_instance_waiting_for_activation(kWall));
    EXPECT_EQ(Num("instance_number", {Real(kThing)}), 2);
    UpdateActiveLists();
    EXPECT_TRUE(Run_Room->OnActiveList(a) && Run_Room->OnActiveList(b));
    EXPECT_EQ(Run_Room->m_Deactive.m_Count, 0);

    // noone, a type with nothing deactivated, -5: nothing happens.
    for (double target : {-4.0, double(kGhost), -5.0})
        Do("instance_activate_object", {Real(target)});
    EXPECT_EQ(g_InstanceActivateDeactive.m_Count, 0);

    Do("instance_deactivate_object", {Real(wall->m_ID)});
    EXPECT_TRUE(wall->Deactivated());
    QXKSC_instance_activate_object(nullptr, nullptr, wall->m_ID);
    EXPECT_FALSE(wall->Deactivated());
}

// notme keeps the caller; without it the caller goes too. An instance created since the last
// snapshot is deactivated as well; one destroyed (Clean Up only) and freed is not visited.
TEST_F(ActivationRows, DeactivateAllAndActivateAll)
{
    CInstance* caller = Make(kThing);
    CInstance* other = Make(kWall);
    EXPECT_EQ(ErrorWith("instance_deactivate_all", {Bool(1)}, caller), "");
    EXPECT_FALSE(caller->Deactivated());
    EXPECT_TRUE(other->Deactivated());
    Do("instance_activate_all");
    EXPECT_FALSE(other->Deactivated());
    UpdateActiveLists();

    CInstance* doomed = Make(kThing);
    DoDestroy(doomed, false);
    Run_Room->RemoveMarked();
    CInstance* fresh = Make(kGhost);
    EXPECT_EQ(ErrorWith("instance_deactivate_all", {Bool(0)}, caller), "");
    EXPECT_TRUE(caller->Deactivated());
    EXPECT_TRUE(fresh->Deactivated());
    EXPECT_EQ(g_InstanceActivateDeactive.m_Count, 3);
    Do("instance_activate_object", {Real(-3)});
    EXPECT_FALSE(caller->Deactivated() || fresh->Deactivated() || other->Deactivated());
}

// Boxes touching the region's border count as inside; an instance without sprite or mask is
// tested by its position for activation; right and bottom are left + width and top + height.
TEST_F(ActivationRows, Regions)
{
    CInstance* inside = Make(kThing, 10, 10);    // box 10..17
    CInstance* touching = Make(kThing, 100, 40); // left edge on the region's right
    CInstance* away = Make(kThing, 300, 300);
    CInstance* ghost = Make(kGhost, 100, 50); // exactly at (left + width, top + height)
    CInstance* caller = Make(kWall, 20, 20);
    const std::vector<TestValue> region = {Real(0), Real(0), Real(100), Real(50)};

    auto with = [&](std::vector<TestValue> args, std::vector<TestValue> more)
    {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    EXPECT_EQ(ErrorWith("instance_deactivate_region", with(region, {Bool(1), Bool(1)}), caller), "");
    EXPECT_TRUE(inside->Deactivated() && touching->Deactivated() && ghost->Deactivated());
    EXPECT_FALSE(away->Deactivated());
    EXPECT_FALSE(caller->Deactivated()) << "notme";
    UpdateActiveLists();

    Do("instance_activate_region", with(region, {Bool(0)}));
    EXPECT_TRUE(inside->Deactivated() && touching->Deactivated() && ghost->Deactivated()) << "inside false";
    Do("instance_activate_region", with(region, {Bool(1)}));
    EXPECT_FALSE(inside->Deactivated() || touching->Deactivated() || ghost->Deactivated());

    // Outside: only what does not meet the region.
    EXPECT_EQ(ErrorWith("instance_deactivate_region", with(region, {Bool(0), Bool(0)}), caller), "");
    EXPECT_TRUE(away->Deactivated());
    EXPECT_FALSE(inside->Deactivated() || caller->Deactivated());
    // The inside flag is read first.
    EXPECT_NE(ErrorOfRow("instance_activate_region", {Str("l"), Real(0), Real(1), Real(1), Str("in")})
                  .find("argument 5"),
              std::string::npos);
}

// The deactivate set wins over the keep set, which wins over the region; elements match an
// object, a parent object or an id; fewer than eight arguments give empty sets and notme false.
TEST_F(ActivationRows, SpecialRegion)
{
    CInstance* caller = Make(kThing, 10, 10);
    CInstance* child = Make(kChild, 20, 10);
    CInstance* wall = Make(kWall, 500, 400); // outside the region
    CInstance* ghost = Make(kGhost, 30, 10);
    const std::vector<TestValue> args = {
        Real(0), Real(0), Real(100),         Real(100),
        Bool(1), Bool(0), ArrayOf({kThing}), ArrayOf({double(wall->m_ID), double(kGhost)})};
    EXPECT_EQ(ErrorWith("instance_deactivate_region_special", args, caller), "");
    EXPECT_FALSE(caller->Deactivated() || child->Deactivated()) << "kept by their parent object";
    EXPECT_TRUE(wall->Deactivated()) << "in the deactivate set, wherever it is";
    EXPECT_TRUE(ghost->Deactivated());
    Do("instance_activate_all");

    EXPECT_EQ(ErrorWith("instance_deactivate_region_special",
                        {Real(0), Real(0), Real(100), Real(100), Bool(1)}, caller),
              "");
    EXPECT_TRUE(caller->Deactivated() && child->Deactivated() && ghost->Deactivated());
    EXPECT_FALSE(wall->Deactivated());
}
