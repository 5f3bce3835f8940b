// Attacks and death: the swing's sprites and masks, the arrow search on K with the bow, the shot's
// one arrow at the middle of its strip and its use at the end, the death sprites; the begin
// step's death test and frames.
#include "tests/Game/Player/PlayerWorld.h"

namespace
{
class Attack : public PlayerTest
{
protected:
    // Each test starts with an empty hand, column 0 selected and no backpack worn. The fixed
    // position gives the numbers that the arrow's place is checked against.
    void SetUp() override
    {
        PlayerTest::SetUp();
        Place(8000, 8000);
        SetG("playerHold", 0);
        SetG("selectItem", 0);
        SetG("backpackEquipped", 0);
    }
    // A column holds the item number in row 0 and its count in row 1; both are needed to make a
    // stack.
    void Fill(const char* grid, int column, double item, double count)
    {
        SetCell(grid, column, 0, Num(item));
        SetCell(grid, column, 1, Num(count));
    }
    // Enters the attack state directly, without a key press, so the next call of the state is the
    // attack's first. Sprite and mask start at 1, which makes the switch to the attack's own
    // visible, and direction 0 selects the first strip.
    void Attacking(int32_t attack)
    {
        Set("state", kScript_PlayerStateAttack);
        Set("stateHit", attack);
        Set("sprite_index", 1);
        Set("mask_index", 1);
        Set("direction", 0);
    }
    // Runs the attack state until it hands back to the free state (at most `limit` calls); the
    // number of calls.
    int RunAttack(int limit = 100)
    {
        for (int calls = 1; calls <= limit; ++calls)
        {
            Call("PlayerStateAttack");
            if (StateName("state") == "PlayerStateFree") return calls;
        }
        // An attack that does not finish within the limit gives -1, which fails the comparison
        // instead of looping forever.
        return -1;
    }
};
} // namespace

TEST_F(Attack, ASwingShowsItsSpriteAndMaskThenMask1)
{
    // Item 8 has a swing of its own, while the bow, 11, swings just like the empty hand.
    const struct
    {
        double held, sprite, mask;
    } cases[] = {{8, 19, 20}, {0, 16, 17}, {11, 16, 17}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        SetG("playerHold", c.held);
        Attacking(kScript_PlayerHit);
        Call("PlayerStateAttack");
        EXPECT_DOUBLE_EQ(Real("sprite_index"), c.sprite);
        EXPECT_DOUBLE_EQ(Real("mask_index"), c.mask);
        EXPECT_DOUBLE_EQ(Real("image_index"), 0) << "the first step shows frame 0";
        // The item changing mid-swing changes nothing; 24 frames in strips of 6 at 15 a second.
        SetG("playerHold", c.held == 8 ? 0 : 8);
        // At 60 steps a second the swing advances 15 / 60 = 0.25 frames a call, so a strip of 6
        // lasts 24 calls. One was made above, which leaves 23.
        EXPECT_EQ(RunAttack(), 23);
        EXPECT_DOUBLE_EQ(Real("sprite_index"), c.sprite) << "the last step still shows the swing";
        // The mask goes back to 1 in the very call that ends the swing, although the sprite stays.
        EXPECT_DOUBLE_EQ(Real("mask_index"), 1);
        EXPECT_EQ(StateName("stateHit"), "PlayerHit");
    }
}

TEST_F(Attack, KWithTheBowTakesOneArrowFromTheFirstColumnHoldingOne)
{
    // The last four fields are the cell to look at and what it holds afterwards, as text. In the
    // first case column 2 goes from 3 arrows to 2; in the last there is nothing to take, so column
    // 1 stays empty.
    const struct
    {
        const char* name;
        std::vector<std::tuple<const char*, int, double>> arrows; // grid, column, count
        const char* grid;
        int column;
        const char *count, *item, *stateHit;
    } cases[] = {
        {"columns 2 and 4 and the backpack: column 2",
         {{"inventory", 2, 3}, {"inventory", 4, 5}, {"backpackInventory", 0, 2}},
         "inventory",
         2,
         "2",
         "15",
         "PlayerShoot"},
        {"the crafting slot", {{"inventory", 6, 2}}, "inventory", 6, "1", "15", "PlayerShoot"},
        {"the backpack, not worn",
         {{"backpackInventory", 12, 2}},
         "backpackInventory",
         12,
         "1",
         "15",
         "PlayerShoot"},
        {"the last arrow empties its column", {{"inventory", 3, 1}}, "inventory", 3, "0", "0", "PlayerShoot"},
        {"none: a swing", {}, "inventory", 1, "0", "0", "PlayerHit"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both grids are emptied so that arrows left by the case before cannot be found by this
        // one's search.
        for (const char* grid : {"inventory", "backpackInventory"})
            GameProbe::CallBuiltin("ds_grid_clear", {G(grid), Num(0)});
        for (const auto& [grid, column, count] : c.arrows)
            Fill(grid, column, 15, count);
        Fill("inventory", 0, 11, 10);
        SetG("playerHold", 11);
        // Set back to the swing, so a shot chosen in the case before cannot pass for this one's.
        Set("stateHit", kScript_PlayerHit);
        Set("state", kScript_PlayerStateFree);
        Run(1, {kKeyK});
        Release();
        EXPECT_EQ(StateName("state"), "PlayerStateAttack");
        EXPECT_EQ(StateName("stateHit"), c.stateHit);
        EXPECT_EQ(TextOf(CellOf(c.grid, c.column, 1)), c.count);
        EXPECT_EQ(TextOf(CellOf(c.grid, c.column, 0)), c.item);
        // Only the first case has three stacks; the two that were not chosen must keep their
        // counts.
        if (c.arrows.size() == 3)
        {
            EXPECT_EQ(TextOf(CellOf("inventory", 4, 1)), "5");
            EXPECT_EQ(TextOf(CellOf("backpackInventory", 0, 1)), "2");
        }
    }
    // The attack starts the step after: a swing for the bow without arrows.
    Run(1);
    EXPECT_EQ(Text("sprite_index"), "16");
}

TEST_F(Attack, AShotReleasesOneArrowMidStripAndSpendsTheBowsUseAtTheEnd)
{
    std::vector<std::vector<std::string>> uses;
    GameWorld::StandIn spend(
        world.Row("ksc_Script_InventoryIncreaseDecrease"),
        [&](CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
        {
            std::vector<std::string> call;
            for (int i = 0; i < argc; ++i)
                call.push_back(TextOf(*args[i]));
            uses.push_back(call);
            return result;
        });
    // A bowColumn of -1 means no bow in the inventory, though playerHold still says 11. The next
    // two fields are the selection and the item put there just before the last call.
    const struct
    {
        const char* name;
        double bowColumn, selectedAtTheEnd, itemThere;
        const char* column; // of the use spent; "" for none
    } cases[] = {
        {"the selected bow", 2, 2, 11, "2"},
        {"switched to a log mid-shot: still the bow's column", 2, 4, 7, "2"},
        {"the bow gone: nothing spent", -1, 4, 7, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        uses.clear();
        GameProbe::CallBuiltin("ds_grid_clear", {G("inventory"), Num(0)});
        if (c.bowColumn >= 0) Fill("inventory", int(c.bowColumn), 11, 5);
        SetG("selectItem", c.bowColumn >= 0 ? c.bowColumn : 0);
        SetG("playerHold", 11);
        Attacking(kScript_PlayerShoot);
        Set("direction", 90);
        const size_t before = Count("oArrow");
        int released = -1;
        // At 30 / 60 = 0.5 frames a call, a strip of 20 takes 40 calls, so call 40 is the one that
        // ends the shot.
        for (int call = 1; call <= 40; ++call)
        {
            if (call == 40)
            {
                // The switch comes right before the ending call, so a shot that spent from the
                // current selection would report column 4 instead of 2.
                SetG("selectItem", c.selectedAtTheEnd);
                Fill("inventory", int(c.selectedAtTheEnd), c.itemThere, c.itemThere == 11 ? 5 : 3);
            }
            Call("PlayerStateAttack");
            if (call == 1)
            {
                EXPECT_EQ(Text("sprite_index"), "21");
                EXPECT_EQ(Text("mask_index"), "7");
            }
            // Keeps the number of the first call after which there is one more arrow; later calls
            // do not overwrite it.
            if (Count("oArrow") > before && released < 0) released = call;
        }
        // Strips of 20 at 30 frames a second: localFrame reaches 10 in the 20th call.
        EXPECT_EQ(released, 20);
        ASSERT_EQ(Count("oArrow"), before + 1);
        CInstance* arrow = world.Instances("oArrow").back();
        EXPECT_DOUBLE_EQ(world.Var(arrow, "x").val, 8000);
        // Direction 90 points up and y grows downwards, so the arrow starts 24 above the player
        // with x unchanged.
        EXPECT_DOUBLE_EQ(world.Var(arrow, "y").val, 8000 - 24);
        EXPECT_EQ(TextOf(world.Var(arrow, "layer")),
                  TextOf(GameProbe::CallBuiltin("layer_get_id", {Str("InstancesDeactivate")})));
        EXPECT_EQ(StateName("state"), "PlayerStateFree");
        EXPECT_EQ(StateName("stateHit"), "PlayerHit");
        EXPECT_EQ(Text("mask_index"), "1");
        if (*c.column)
        {
            ASSERT_EQ(uses.size(), 1u);
            EXPECT_EQ(uses[0], (std::vector<std::string>{c.column, "-1", "0"}));
        }
        else
            EXPECT_TRUE(uses.empty());
        // Removes the arrow so that none from this case is still about in the next.
        GameProbe::CallBuiltin("instance_destroy", {Num(arrow->m_ID)});
    }
}

TEST_F(Attack, DeathShowsTheSpriteForTheItemInHandAndClearsTheAttack)
{
    // Only items 8 and 11 have a death sprite of their own; the empty hand and another item, 36,
    // share 13.
    const struct
    {
        double held, sprite;
    } cases[] = {{8, 15}, {11, 14}, {0, 13}, {36, 13}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        // Cleared for each case, so the 1 found afterwards was set by this call and not by the one
        // before.
        SetG("playerDie", 0);
        SetG("playerHold", c.held);
        // Mid-shot: mask 7, the shot as the attack, half-way through the strip.
        Set("sprite_index", 21);
        Set("mask_index", 7);
        Set("stateHit", kScript_PlayerShoot);
        Set("localFrame", 5);
        Call("PlayerStateDie");
        EXPECT_DOUBLE_EQ(Real("sprite_index"), c.sprite);
        EXPECT_EQ(GText("playerDie"), "1");
        EXPECT_EQ(Text("mask_index"), "1");
        EXPECT_EQ(StateName("stateHit"), "PlayerHit");
        EXPECT_EQ(Text("localFrame"), "0");
    }
}

TEST_F(Attack, TheBeginStepSwitchesToDeathAtZeroWithinTheEpsilonAlsoWhilePaused)
{
    // GameMaker compares numbers with a tolerance of 0.00001 by default. So 0.000005 counts as
    // zero and kills, 0.00002 does not, and -3 shows that values below zero kill as well.
    const struct
    {
        const char* stat;
        double value;
        const char* state;
    } cases[] = {
        {"thirstValue", 0, "PlayerStateDie"},        {"hungerValue", 0, "PlayerStateDie"},
        {"healthValue", 0, "PlayerStateDie"},        {"healthValue", 0.000005, "PlayerStateDie"},
        {"thirstValue", -3, "PlayerStateDie"},       {"healthValue", 0.00002, "PlayerStateFree"},
        {"hungerValue", 0.00002, "PlayerStateFree"},
    };
    SetG("gamePaused", 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.stat) + " " + std::to_string(c.value));
        // All three are filled again before one is lowered, so only the stat under test can cause
        // the death.
        SetG("healthValue", 150);
        SetG("hungerValue", 200);
        SetG("thirstValue", 200);
        SetG(c.stat, c.value);
        // A death in the case before would otherwise leave the state at PlayerStateDie and hide a
        // missing switch.
        Set("state", kScript_PlayerStateFree);
        BeginStep();
        EXPECT_EQ(StateName("state"), c.state);
    }
}

TEST_F(Attack, TheDeathFramesRunOneAStepAndStopAt23)
{
    SetG("playerDie", 1);
    Set("image_index", 22);
    // The first step goes from 22 to 23 and the second has to stay there, as 23 is the last frame.
    for (const char* frame : {"23", "23"})
    {
        BeginStep();
        EXPECT_EQ(Text("image_index"), frame);
    }
    // A frame already past the end is brought back to 23, not just left without an advance.
    Set("image_index", 40);
    BeginStep();
    EXPECT_EQ(Text("image_index"), "23");
    // With playerDie at 0 the begin step leaves the frame alone: 5 stays 5.
    SetG("playerDie", 0);
    Set("image_index", 5);
    BeginStep();
    EXPECT_EQ(Text("image_index"), "5");
}
