// The controller's activation culling: the view grown by 150 pixels decides what stays active;
// the alarm culls every third step once the world is ready; kinds outside the list are never
// deactivated but are reactivated in the region.
#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
class Culling : public testing::Test
{
protected:
    void SetUp() override
    {
        StartGame(world);
        game = Only(world, "oGame");
        ASSERT_NE(game, nullptr);
        viewX = View("x");
        viewY = View("y");
    }
    // An instance of `object` whose box ends `gap` pixels left of the view, level with its top.
    CInstance* EndingLeftOfView(const char* object, double gap)
    {
        const int32_t id = GameProbe::Create(viewX - 1000, viewY + 10, "InstancesDeactivate",
                                             GameProbe::ObjectIndex(object));
        CInstance* made = nullptr;
        for (CInstance* instance : world.Instances(object))
            if (instance->m_ID == id) made = instance;
        EXPECT_NE(made, nullptr);
        const double right = world.Var(made, "bbox_right").val;
        world.SetVar(made, "x", Num(made->m_x + (viewX - gap) - right));
        EXPECT_EQ(world.Var(made, "bbox_right").val, viewX - gap);
        return made;
    }
    void FirstCulling()
    {
        world.SetGlobal("loadingProcess", Num(0));
        world.SetGlobal("spawnLoad", Num(0));
        world.CallEvent(game, EVENT_STEP, EVENT_STEP_NORMAL);
        EXPECT_EQ(TextOf(world.Global("spawnLoad")), "1");
    }

    GameWorld world;
    CInstance* game = nullptr;
    double viewX = 0, viewY = 0;
};
} // namespace

TEST_F(Culling, TheViewGrownBy150PixelsStaysActive)
{
    CInstance* near = EndingLeftOfView("oGrownTree", 149);
    CInstance* edge = EndingLeftOfView("oSmallRock", 150);
    CInstance* far = EndingLeftOfView("oBush", 151);
    FirstCulling();
    EXPECT_TRUE(Active(near));
    EXPECT_TRUE(Active(edge)) << "the region's edge counts";
    EXPECT_FALSE(Active(far));
    // The periodic culling agrees.
    world.CallEvent(game, EVENT_ALARM, 0);
    EXPECT_TRUE(Active(near));
    EXPECT_FALSE(Active(far));
}

TEST_F(Culling, KindsOutsideTheListStayButAreReactivatedInTheRegion)
{
    CInstance* roaming = EndingLeftOfView("oWolf", 1000);
    CInstance* returning = EndingLeftOfView("oWolf", 10);
    GameProbe::CallBuiltin("instance_deactivate_object", {Num(returning->m_ID)});
    ASSERT_FALSE(Active(returning));
    FirstCulling();
    EXPECT_TRUE(Active(roaming)) << "a wolf is never deactivated by the culling";
    EXPECT_TRUE(Active(returning)) << "the region reactivates any kind";
}

TEST_F(Culling, TheAlarmCullsEveryThirdStepOnceTheWorldIsReady)
{
    int culls = 0;
    GameWorld::StandIn spy(world.Row("ksc_Object_oGame_Alarm_0"),
                           [&](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                           {
                               ++culls;
                               return result;
                           });
    world.Frames(10);
    EXPECT_EQ(culls, 0) << "no culling while the world loads";
    EXPECT_EQ(TextOf(world.Var(game, "alarm")), "-1");

    world.SetGlobal("loadingProcess", Num(0));
    world.Frames(1);
    EXPECT_EQ(TextOf(world.Global("spawnLoad")), "1") << "the first culling, in the step";
    EXPECT_EQ(culls, 0);
    std::vector<int> firing;
    for (int frame = 1; frame <= 9; ++frame)
    {
        const int before = culls;
        world.Frames(1);
        if (culls > before) firing.push_back(frame);
    }
    // Armed to 3 in the next step (from -1), it fires three alarm phases later and is re-armed in
    // that same step.
    EXPECT_EQ(firing, (std::vector<int>{4, 7}));
}
