// The step's sections about the hand, the canoe and the shadow: the sprite sets, a wolf's touch
// (once per contact), the axe sound (once per swing), the placement previews, taking, putting down
// and repairing the canoe (with E only outside the pause menu and the notebook, Sap only from the
// selected column), and the shadow that follows the player and vanishes on water.
#include <memory>
#include "tests/Game/Player/PlayerWorld.h"

namespace
{
class HeldItems : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        Place(8000, 8000);
        SetG("playerHold", 0);
        SetG("canoeHold", 0);
        SetG("selectItem", 0);
        // No regeneration.
        SetG("hungerValue", 150);
    }
    std::string Sprites()
    {
        return Text("spriteIdle") + " " + Text("spriteWalk") + " " + Text("spriteSprint");
    }
    std::string LayerName(CInstance* instance)
    {
        const QXRValue name = GameProbe::CallBuiltin("layer_get_name", {world.Var(instance, "layer")});
        return TextOf(name);
    }
};
} // namespace

TEST_F(HeldItems, TheItemInHandPicksTheSpriteSet)
{
    Tiles("tilesWater", 1000, 1000, {{500, 500}});
    const struct
    {
        double held, canoe, x;
        const char* sprites;
    } cases[] = {
        {8, 0, 8000, "0 8 11"},     {11, 0, 8000, "2 9 12"}, {36, 0, 8000, "149 131 155"},
        {7, 0, 8000, "1 7 10"},     {0, 0, 8000, "1 7 10"},  {39, 1, 8008, "150 62 10"},
        {39, 1, 7900, "79 163 10"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        SetG("playerHold", c.held);
        SetG("canoeHold", c.canoe);
        Place(c.x, 8008);
        Set("spriteSprint", 10);
        Step();
        EXPECT_EQ(Sprites(), c.sprites);
    }
}

TEST_F(HeldItems, AWolfHurtsOncePerContactAndShowsTheHurtSprites)
{
    SetG("playerHold", 11);
    SetG("healthValue", 30);
    GameProbe::CallBuiltin("random_set_seed", {Num(7)});
    const double draw = GameProbe::CallBuiltin("random_range", {Num(20), Num(28)}).val;
    GameProbe::CallBuiltin("random_set_seed", {Num(7)});
    const int32_t wolf = Make("oWolf", 8000, 8000);
    Step();
    EXPECT_DOUBLE_EQ(G("healthValue").val, 30 - draw);
    EXPECT_EQ(Sprites(), "5 5 5");
    EXPECT_EQ(Text("hitThisAttack"), "1");
    Step();
    Step();
    EXPECT_DOUBLE_EQ(G("healthValue").val, 30 - draw) << "once per contact";
    EXPECT_EQ(Sprites(), "5 5 5");
    // Apart: the bow's set again; touching again costs again, down to 0 at most.
    GameProbe::CallBuiltin("instance_destroy", {Num(wolf)});
    Step();
    EXPECT_EQ(Sprites(), "2 9 12");
    EXPECT_EQ(Text("hitThisAttack"), "0");
    SetG("healthValue", 15);
    SetG("playerHold", 0);
    Make("oWolf", 8000, 8000);
    Step();
    EXPECT_EQ(GText("healthValue"), "0");
    EXPECT_EQ(Sprites(), "4 4 4");
    BeginStep();
    EXPECT_EQ(StateName("state"), "PlayerStateDie");
}

TEST_F(HeldItems, TheAxeSoundsOncePerSwingThatMeetsATree)
{
    int sounds = 0;
    GameWorld::StandIn spy(world.Row("ksc_Script_sAxeSound"),
                           [&](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                           {
                               ++sounds;
                               return result;
                           });
    Make("oGrownTree", 8000, 8000);
    Set("sprite_index", 19);
    Set("hitFrame", 0);
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(sounds, 1);
    Set("sprite_index", 16);
    Step();
    EXPECT_EQ(Text("hitFrame"), "0");
    Set("sprite_index", 19);
    Step();
    EXPECT_EQ(sounds, 2);
}

TEST_F(HeldItems, ThePreviewOfTheHeldItemFollowsTheHand)
{
    // The previews' own events set their depth (which takes them off their layer) and follow the
    // player: quieted here, so the creation's spot and layer show.
    std::vector<std::unique_ptr<GameWorld::StandIn>> quiet;
    for (const char* preview : {"oDigPhantom", "oSnarePhantom", "oTreePlantPhantom", "oBerryBushGrowPhantom",
                                "oCampfirePhantom", "oFencePhantom"})
        for (const char* event : {"_Create_0", "_Step_0"})
            quiet.push_back(std::make_unique<GameWorld::StandIn>(
                world.Row(std::string("ksc_Object_") + preview + event),
                [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                { return result; }));
    const auto at = [&](const char* object)
    {
        const std::vector<CInstance*> found = world.Instances(object);
        if (found.size() != 1) return std::to_string(found.size()) + " instances";
        return TextOf(world.Var(found[0], "x")) + " " + TextOf(world.Var(found[0], "y")) + " " +
               LayerName(found[0]);
    };
    // Standing, facing right (frame 0 of the idle strips): 20 to the right.
    SetG("playerHold", 9);
    Set("lastPit", 9);
    Run(1);
    EXPECT_EQ(at("oTreePlantPhantom"), "8020 8000 \"InstancesActivate\"");
    // Acorn to snare: the snare's made and the acorn's removed in the same step.
    SetG("playerHold", 34);
    Run(1);
    EXPECT_EQ(Count("oTreePlantPhantom"), 0u);
    EXPECT_EQ(at("oSnarePhantom"), "8020 8000 \"InstancesActivate\"");
    // A berry pit after another item: made and removed in one step, made again in the next with
    // its colour.
    SetG("playerHold", 32);
    Run(1);
    EXPECT_EQ(Count("oBerryBushGrowPhantom"), 0u);
    EXPECT_EQ(Count("oSnarePhantom"), 0u);
    Run(1);
    ASSERT_EQ(Count("oBerryBushGrowPhantom"), 1u);
    EXPECT_EQ(TextOf(world.Var(world.Instances("oBerryBushGrowPhantom")[0], "evolveBsh")), "4");
    // In the canoe: removed, and none made.
    SetG("canoeHold", 1);
    Run(1);
    EXPECT_EQ(Count("oBerryBushGrowPhantom"), 0u);
    SetG("canoeHold", 0);

    // The spot: the move first (right before down), then the standing frame.
    const struct
    {
        std::initializer_list<int32_t> keys;
        double direction;
        const char* spot;
    } spots[] = {
        {{kKeyD, kKeyS}, 0, "8020.70703125 8000.70703125"}, // diagonal: x + 20 from the moved x
        {{kKeyA}, 0, "7979 8000"},
        {{kKeyS}, 0, "8000 8011"},
        {{kKeyW}, 0, "8000 7977"},
        {{}, 180, "7980 8000"},
        {{}, 270, "8000 8010"},
        {{}, 90, "8000 7978"},
        {{}, 315, "0 instances"}, // a strip past the end: no frame 0 to 3
    };
    SetG("playerHold", 17);
    for (const auto& s : spots)
    {
        SCOPED_TRACE(s.spot);
        for (CInstance* preview : world.Instances("oCampfirePhantom"))
            GameProbe::CallBuiltin("instance_destroy", {Num(preview->m_ID)});
        Place(8000, 8000);
        Set("direction", s.direction);
        Set("localFrame", 0);
        Run(1, s.keys);
        const std::string spot = at("oCampfirePhantom");
        EXPECT_EQ(spot.substr(0, spot.find(" \"")), s.spot);
        Release();
    }
}

TEST_F(HeldItems, ECanoeActions)
{
    // The canoe's own create sets its depth, which takes it off its layer: quieted here, so the
    // put-down's layer shows.
    GameWorld::StandIn quietCreate(world.Row("ksc_Object_oCanoe_Create_0"),
                                   [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                                   { return result; });
    const auto canoeDurability = [&]
    {
        const std::vector<CInstance*> canoes = world.Instances("oCanoe");
        return canoes.size() == 1 ? TextOf(world.Var(canoes[0], "durability"))
                                  : std::to_string(canoes.size());
    };
    // A broken canoe a few pixels below the player's mask, Sap in the selected column.
    const int32_t canoe = Make("oCanoe", 8000, 8012);
    world.SetVar(world.Instances("oCanoe")[0], "durability", Num(0));
    SetCell("inventory", 0, 0, Num(12));
    SetCell("inventory", 0, 1, Num(1));
    SetG("playerHold", 12);
    // Paused or in the notebook, E does nothing.
    for (const char* flag : {"gamePaused", "notesOpen"})
    {
        SetG(flag, 1);
        Run(1, {kKeyE});
        Release();
        SetG(flag, 0);
        EXPECT_EQ(canoeDurability(), "0") << flag;
    }
    // The hand lags the column: Sap in hand, a log in the column: no repair.
    SetCell("inventory", 0, 0, Num(7));
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(canoeDurability(), "0");
    EXPECT_EQ(TextOf(CellOf("inventory", 0, 1)), "1");
    // The repair: the last Sap empties the column.
    SetCell("inventory", 0, 0, Num(12));
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(canoeDurability(), "1");
    EXPECT_EQ(TextOf(CellOf("inventory", 0, 0)), "0");
    EXPECT_EQ(TextOf(CellOf("inventory", 0, 1)), "0");
    Run(1);
    EXPECT_EQ(GText("canPickUp"), "1");
    // Sap in hand next to a canoe with durability: nothing; a few pixels is too far to take it.
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(canoeDurability(), "1");
    SetG("playerHold", 0);
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(GText("canoeHold"), "0");
    // Within 4 pixels: taken (the nearest one only).
    const int32_t far = Make("oCanoe", 8300, 8000);
    Place(8000, 8010);
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(GText("canoeHold"), "1");
    EXPECT_EQ(GText("canoeDurabHold"), "1");
    EXPECT_EQ(Count("oCanoe"), 1u);
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("instance_exists", {Num(canoe)})), "0");
    GameProbe::CallBuiltin("instance_destroy", {Num(far)});
    // Put down on land: 3 pixels below, one durability less (broken), on "InstancesDeactivate".
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(GText("canoeHold"), "0");
    EXPECT_EQ(GText("canoeDurabHold"), "0");
    ASSERT_EQ(Count("oCanoe"), 1u);
    CInstance* down = world.Instances("oCanoe")[0];
    EXPECT_EQ(canoeDurability(), "0");
    EXPECT_EQ(TextOf(world.Var(down, "y")), "8013");
    EXPECT_EQ(LayerName(down), "\"InstancesDeactivate\"");
    Run(1);
    EXPECT_EQ(GText("canPickUp"), "0");
    // On water with the canoe, E does nothing.
    GameProbe::CallBuiltin("instance_destroy", {Num(down->m_ID)});
    Tiles("tilesWater", 1000, 1000, {{500, 500}});
    SetG("canoeHold", 1);
    SetG("canoeDurabHold", 3);
    Place(8008, 8008);
    Run(1, {kKeyE});
    Release();
    EXPECT_EQ(GText("canoeHold"), "1");
    EXPECT_EQ(Count("oCanoe"), 0u);
}

TEST_F(HeldItems, TheShadowFollowsAndVanishesOnWater)
{
    ASSERT_EQ(Count("oShadow"), 1u);
    CInstance* first = world.Instances("oShadow")[0];
    EXPECT_EQ(TextOf(world.Var(first, "image_index")), "3");
    EXPECT_EQ(TextOf(world.Var(first, "image_speed")), "0");
    EXPECT_EQ(LayerName(first), "\"InstancesActivate\"");
    Run(2, {kKeyD});
    Release();
    EXPECT_EQ(TextOf(world.Var(first, "x")), Text("x"));
    EXPECT_EQ(TextOf(world.Var(first, "y")), Text("y"));
    EXPECT_EQ(TextOf(world.Var(first, "image_index")), "3");

    Tiles("tilesWater", 1000, 1000, {{500, 500}});
    Place(8008, 8008);
    Run(1);
    EXPECT_EQ(Count("oShadow"), 0u);
    Run(1);
    EXPECT_EQ(Count("oShadow"), 0u);
    Place(7900, 8008);
    Run(2);
    ASSERT_EQ(Count("oShadow"), 1u);
    CInstance* second = world.Instances("oShadow")[0];
    EXPECT_EQ(LayerName(second), "\"InstancesDeactivate\"");
    EXPECT_EQ(TextOf(world.Var(second, "x")), "7900");

    // Without a player the shadow stays where it is.
    GameProbe::CallBuiltin("instance_destroy", {Num(player->m_ID)});
    world.Frames(1);
    EXPECT_EQ(TextOf(world.Var(second, "x")), "7900");
}
