// E at a snare and beside water: an empty snare takes the berry in hand as its bait; a leaf
// container in hand becomes a filled one beside water. Neither acts while paused or with the
// notebook open, and filling needs the selected column to hold the container the hand shows.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
class UseKey : public ItemsWorld
{
protected:
    // Writes the item both to the global for the hand and to inventory column 0, so the two agree.
    // A test that needs them to differ has to set them separately.
    void Hold(double item, double count)
    {
        world.SetGlobal("playerHold", Num(item));
        SetCell("inventory", 0, 0, item);
        SetCell("inventory", 0, 1, count);
    }
    void Play(double paused, double notes)
    {
        world.SetGlobal("gamePaused", Num(paused));
        world.SetGlobal("notesOpen", Num(notes));
    }
};

// Bait is accepted just when fruitHave is 0 and a berry is in hand. `set` starts at 0 in each
// case, so a 1 afterwards proves the baiting happened, while a snare that already held 3 or 6
// keeps its number and its 0.
TEST_F(UseKey, EAtAnEmptySnareBaitsItWithTheBerryInHand)
{
    const struct
    {
        const char* what;
        double held, fruitBefore, paused = 0, notes = 0;
        bool press = true;
        std::string fruit, set;
    } cases[] = {
        {"green", Item_BerryGrn, 0, 0, 0, true, "4", "1"},
        {"pink", Item_BerryPnk, 0, 0, 0, true, "2", "1"},
        {"blue", Item_BerryBle, 0, 0, 0, true, "5", "1"},
        {"purple", Item_BerryPurp, 0, 0, 0, true, "1", "1"},
        {"red", Item_BerryRd, 0, 0, 0, true, "3", "1"},
        {"a snare holding a berry", Item_BerryGrn, 3, 0, 0, true, "3", "0"},
        {"a snare holding a catch", Item_BerryGrn, 6, 0, 0, true, "6", "0"},
        {"a log in hand", Item_Log, 0, 0, 0, true, "0", "0"},
        {"an empty hand", 0, 0, 0, 0, true, "0", "0"},
        {"E not pressed", Item_BerryGrn, 0, 0, 0, false, "0", "0"},
        {"paused", Item_BerryGrn, 0, 1, 0, true, "0", "0"},
        {"notebook open", Item_BerryGrn, 0, 0, 1, true, "0", "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Play(c.paused, c.notes);
        Hold(c.held, 3);
        // Four pixels apart, so the player touches both with one press.
        std::vector<CInstance*> snares = {Make("oSnare", kPlayerX, kPlayerY),
                                          Make("oSnare", kPlayerX + 4, kPlayerY)};
        for (CInstance* snare : snares)
        {
            world.SetVar(snare, "fruitHave", Num(c.fruitBefore));
            world.SetVar(snare, "set", Num(0));
        }
        // Without the key the frames still run, so the snares are touched and just the missing
        // press can explain that nothing changes.
        if (c.press)
            PressE();
        else
            world.Frames(2);
        for (CInstance* snare : snares) // both touched snares take the same bait
        {
            EXPECT_EQ(TextOf(world.Var(snare, "fruitHave")), c.fruit);
            EXPECT_EQ(TextOf(world.Var(snare, "set")), c.set);
        }
        // Baiting does not use up the berry: the count of 3 stays in each case. With an empty hand
        // the column reads "0 3", as Hold wrote it.
        EXPECT_EQ(Column("inventory", 0), TextOf(Num(c.held)) + " 3") << "the hand keeps its berry";
        // Given the object instead of an instance id, this destroys both snares, so the next case
        // starts with its own two.
        GameProbe::CallBuiltin("instance_destroy", {Num(oSnare)});
    }
}

class Filling : public UseKey
{
protected:
    void SetUp() override
    {
        UseKey::SetUp();
        // Mid-cell, so that each probe point lies in a cell of its own, apart from (x + 10, y + 10).
        world.SetVar(player, "x", Num(kX));
        world.SetVar(player, "y", Num(kY));
        pond = Make("oBodyWater", 1000, 1000);
        ASSERT_NE(pond, nullptr);
    }
    // The pond moved so that its box starts `gap` pixels right of the player's box.
    void PondAt(double gap)
    {
        // Measured between the bounding boxes, not the positions, so the gap does not depend on
        // where a picture has its origin. With the player's right edge at 400, the pond's left
        // edge at 984 and a gap of 8, the shift is -576 and the pond's edge lands on 408. It
        // starts from where the pond is now, so repeated calls do not add up.
        const double shift = world.Var(player, "bbox_right").val + gap - world.Var(pond, "bbox_left").val;
        world.SetVar(pond, "x", Num(world.Var(pond, "x").val + shift));
        world.SetVar(pond, "y", Num(kY));
    }
    // Runs the player's key event for E (code 69) directly. No frame passes between setting up a
    // case and the event, so the pond and the player are where the test put them.
    void PressEvent()
    {
        EXPECT_EQ(Raised([&] { world.CallEvent(player, EVENT_KEYPRESS, 69); }), "");
    }
    static constexpr double kX = 392, kY = 392;
    CInstance* pond = nullptr;
};

// Each case offers one source of water at most: a gap of 2000 rules out the pond, an offset of 500
// the tile. The pond counts up to 8 pixels away, and a tile counts 10 pixels off along one axis
// but not at (10, 10). When the last container is used, column 0 empties and the filled one still
// goes to column 1.
TEST_F(Filling, BesideWaterAContainerInHandIsFilled)
{
    const struct
    {
        const char* what;
        double gap;            // from the player's box to the pond's (far: 2000)
        double tileDx, tileDy; // a "Coll" tile this far from the player (none: 500)
        double held = Item_LeafContainer, column = Item_LeafContainer, count = 3;
        double paused = 0, notes = 0;
        std::string selected, placed; // column 0 and column 1 afterwards
    } cases[] = {
        {"8 pixels from a pond", 8, 500, 500, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 2",
         "22 1"},
        {"9 pixels from a pond", 9, 500, 500, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 3", "0 0"},
        {"a tile below", 2000, 0, 10, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 2", "22 1"},
        {"a tile above", 2000, 0, -10, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 2", "22 1"},
        {"a tile right", 2000, 10, 0, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 2", "22 1"},
        {"a tile left", 2000, -10, 0, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 2", "22 1"},
        {"a tile off the probes", 2000, 10, 10, Item_LeafContainer, Item_LeafContainer, 3, 0, 0, "21 3",
         "0 0"},
        {"the last container", 0, 500, 500, Item_LeafContainer, Item_LeafContainer, 1, 0, 0, "0 0", "22 1"},
        {"a filled one in hand", 0, 500, 500, Item_LeafContainerFilled, Item_LeafContainerFilled, 3, 0, 0,
         "22 3", "0 0"},
        {"the hand lags the column", 0, 500, 500, Item_LeafContainer, Item_Log, 3, 0, 0, "7 3", "0 0"},
        {"paused", 0, 500, 500, Item_LeafContainer, Item_LeafContainer, 3, 1, 0, "21 3", "0 0"},
        {"notebook open", 0, 500, 500, Item_LeafContainer, Item_LeafContainer, 3, 0, 1, "21 3", "0 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fill("inventory", 7, 0, 0);
        Play(c.paused, c.notes);
        // Hand and column are written separately here, unlike in Hold, for the case where the hand
        // shows a container while the column holds logs.
        world.SetGlobal("playerHold", Num(c.held));
        SetCell("inventory", 0, 0, c.column);
        SetCell("inventory", 0, 1, c.count);
        PondAt(c.gap);
        // The case with a tile off the probes follows four with tiles on them, so it relies on the
        // earlier tiles being gone after this call.
        CollTileAt(kX + c.tileDx, kY + c.tileDy);
        PressEvent();
        EXPECT_EQ(Column("inventory", 0), c.selected);
        EXPECT_EQ(Column("inventory", 1), c.placed);
    }
}

TEST_F(Filling, TheBackpackTakesTheFilledOneFirstAndWithoutRoomNothingChanges)
{
    PondAt(0);
    Hold(Item_LeafContainer, 3);
    world.SetGlobal("backpackEquipped", Num(1));
    world.SetGlobal("backpackEquippedNum", Num(2));
    PressEvent();
    EXPECT_EQ(Column("inventory", 0), "21 2");
    EXPECT_EQ(Column("inventory", 1), "0 0");
    EXPECT_EQ(Column("backpackInventory", 0), "22 1");

    Fill("backpackInventory", 13, 40, 16);
    Fill("inventory", 6, 40, 16);
    // After the Fill, since column 0 has to hold the containers again. With both stores full, the
    // container must not be spent: it stays at 3.
    Hold(Item_LeafContainer, 3);
    PressEvent();
    EXPECT_EQ(Column("inventory", 0), "21 3");
    EXPECT_EQ(Column("inventory", 1), "40 16");
}
} // namespace
