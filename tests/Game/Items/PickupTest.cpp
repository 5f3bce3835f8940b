// Pickup with E: every kind of item lying under the player goes into the worn backpack, else the
// inventory, as its ItemId with one unit (a tool with its uses); the pickup hint ends with the
// seventeen kinds that end it; one press takes everything touched, a held E nothing more; nothing
// is taken while paused or with the notebook open.
#include <set>

#include "tests/Game/Items/ItemsWorld.h"

namespace
{
// The kinds whose pickup ends the tutorial's pickup hint.
const std::set<int64_t> kEndsHint = {1, 2, 3, 4, 5, 12, 13, 16, 18, 20, 24, 25, 26, 27, 28, 34, 35};

std::string NameOf(int32_t object)
{
    const std::string quoted = TextOf(GameProbe::CallBuiltin("object_get_name", {Num(object)}));
    return quoted.substr(1, quoted.size() - 2);
}

class Pickup : public ItemsWorld
{
protected:
    // One `object` lying under the player; a tool carrying `uses`.
    CInstance* Lay(const std::string& object, double uses = -1)
    {
        CInstance* item = Make(object.c_str(), kPlayerX, kPlayerY);
        if (item && uses >= 0) world.SetVar(item, "durability", Num(uses));
        return item;
    }
    std::string Hint() { return TextOf(world.Global("tutorialPickup")); }
};

TEST_F(Pickup, EveryKindGoesIntoTheInventoryAsItsItem)
{
    for (const ItemObject& row : kItemObjects)
    {
        const std::string name = NameOf(row.object);
        SCOPED_TRACE(name);
        Fill("inventory", 7, 0, 0);
        // A tool of the same kind already held: the picked-up one takes a column of its own.
        if (row.tool)
        {
            SetCell("inventory", 0, 0, double(row.item));
            SetCell("inventory", 0, 1, 3);
        }
        ASSERT_NE(Lay(name, row.tool ? 7 : -1), nullptr);
        PressE();
        EXPECT_EQ(Count(name.c_str()), 0u);
        const std::string item = std::to_string(row.item);
        if (row.tool)
        {
            EXPECT_EQ(Column("inventory", 0), item + " 3");
            EXPECT_EQ(Column("inventory", 1), item + " 7");
        }
        else
        {
            EXPECT_EQ(Column("inventory", 0), item + " 1");
        }
    }
}

TEST_F(Pickup, TheHintEndsWithItsSeventeenKindsOnlyAlsoWhenThereIsNoRoom)
{
    Fill("inventory", 7, 40, 16);
    for (const ItemObject& row : kItemObjects)
    {
        const std::string name = NameOf(row.object);
        SCOPED_TRACE(name);
        world.SetGlobal("tutorialPickup", Num(1));
        CInstance* item = Lay(name, row.tool ? 7 : -1);
        ASSERT_NE(item, nullptr);
        PressE();
        EXPECT_EQ(Hint(), kEndsHint.count(row.item) ? "0" : "1");
        EXPECT_EQ(Count(name.c_str()), 1u) << "no room: the item stays";
        GameProbe::CallBuiltin("instance_destroy", {Num(item->m_ID)});
    }
    EXPECT_EQ(Column("inventory", 5), "40 16");
}

TEST_F(Pickup, WhereATwigGoes)
{
    const struct
    {
        const char* what;
        double paused, notes;
        double backpackColumns;                    // 0: none worn
        std::vector<std::pair<int, double>> twigs; // inventory columns already holding twigs
        bool backpackFull;
        std::string inventory[3], backpack; // columns 0-2 afterwards, backpack column 0
        bool taken;
    } cases[] = {
        {"paused", 1, 0, 0, {}, false, {"0 0", "0 0", "0 0"}, "0 0", false},
        {"notebook open", 0, 1, 0, {}, false, {"0 0", "0 0", "0 0"}, "0 0", false},
        {"no backpack: the first twig stack", 0, 0, 0, {{2, 5}}, false, {"0 0", "0 0", "1 6"}, "0 0", true},
        {"a backpack worn: into it first", 0, 0, 3, {{2, 5}}, false, {"0 0", "0 0", "1 5"}, "1 1", true},
        {"a backpack without room: the inventory", 0, 0, 3, {}, true, {"1 1", "0 0", "0 0"}, "40 16", true},
        {"a stack of 16 is passed over",
         0,
         0,
         0,
         {{0, 16}, {2, 3}},
         false,
         {"1 16", "0 0", "1 4"},
         "0 0",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fill("inventory", 7, 0, 0);
        Fill("backpackInventory", 13, c.backpackFull ? 40 : 0, c.backpackFull ? 16 : 0);
        for (auto [column, count] : c.twigs)
        {
            SetCell("inventory", column, 0, 1);
            SetCell("inventory", column, 1, count);
        }
        world.SetGlobal("gamePaused", Num(c.paused));
        world.SetGlobal("notesOpen", Num(c.notes));
        world.SetGlobal("backpackEquipped", Num(c.backpackColumns > 0));
        world.SetGlobal("backpackEquippedNum", Num(c.backpackColumns));
        world.SetGlobal("tutorialPickup", Num(1));
        CInstance* twig = Lay("oTwig");
        PressE();
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Column("inventory", column), c.inventory[column]) << column;
        EXPECT_EQ(Column("backpackInventory", 0), c.backpack);
        EXPECT_EQ(Count("oTwig"), c.taken ? 0u : 1u);
        EXPECT_EQ(Hint(), c.taken ? "0" : "1");
        if (!c.taken && twig) GameProbe::CallBuiltin("instance_destroy", {Num(twig->m_ID)});
    }
}

TEST_F(Pickup, OnePressTakesEverythingTouchedAndAHeldKeyNothingMore)
{
    // The collision phase decides the order: the columns are compared as a set.
    const auto firstTwo = [] {
        return std::set<std::string>{Column("inventory", 0), Column("inventory", 1)};
    };
    Lay("oTwig");
    Lay("oTwig");
    Lay("oLog");
    PressE(true);
    EXPECT_EQ(firstTwo(), (std::set<std::string>{"1 2", "7 1"}));
    EXPECT_EQ(Count("oTwig") + Count("oLog"), 0u);

    Lay("oTwig"); // walked over with E still down
    world.Frames(2);
    EXPECT_EQ(Count("oTwig"), 1u);
    QueuedInput::KeyUp(kKeyE);
    world.Frames(1);
    PressE(); // a standing player takes what lies under it with the next press
    EXPECT_EQ(firstTwo(), (std::set<std::string>{"1 3", "7 1"}));
    EXPECT_EQ(Count("oTwig"), 0u);
}
} // namespace
