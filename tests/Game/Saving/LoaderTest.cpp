// The save-slot loader through the code table: the walk's edge cases and the repairs of what a
// reload used to lose, one table; and a round trip, a world saved, emptied, loaded and saved again
// in the same step.
#include <gtest/gtest.h>

#include <functional>

#include "tests/Game/Saving/SavingWorld.h"

namespace
{
// A player record at (x, y) with `hunger`, every other stat 1, inventory column 0 holding item
// 5 (two of them) and every other cell 0; `mouse` adds the cursor's stack (item 3, one).
std::string PlayerRecord(double x, double y, double hunger, bool mouse = false)
{
    // The stream keeps its default six significant digits, so coordinates and hunger such as 2000
    // or 55 come out exactly, while a longer number would be rounded in the text.
    std::ostringstream out;
    out << "{ \"obj\": \"oPlayer\", \"x\": " << x << ", \"y\": " << y << ", \"hunger\": " << hunger
        << ", \"thirst\": 1, \"health\": 1, \"stamina\": 1, \"backpackEquip\": 0, \"backpackEquippedNum\": "
           "0, "
           "\"slectItem\": 0, \"playerHold\": 5";
    // Width doubles as the test for which grid is filled: 7 is the inventory's alone, so "InvItem
    // 0" is 5 and "InvAmount 0" is 2 while "TrunkInvItem 0" and "BackpackInvItem 0" stay 0. Giving
    // another grid width 7 would fill its first column too.
    for (auto [item, amount, width] : {std::tuple{"InvItem ", "InvAmount ", 7},
                                       {"TrunkInvItem ", "TrunkInvAmount ", 16},
                                       {"BackpackInvItem ", "BackpackInvAmount ", 13}})
        for (int c = 0; c < width; ++c)
            out << ", \"" << item << c << "\": " << (c == 0 && width == 7 ? 5 : 0) << ", \"" << amount << c
                << "\": " << (c == 0 && width == 7 ? 2 : 0);
    // Without `mouse` the two keys are left out altogether, not written as 0, because one case
    // needs a file that says nothing of the cursor.
    if (mouse) out << ", \"MouseItem 0\": 3, \"MouseAmount 0\": 1";
    return out.str() + " }";
}

// Joins records into the document the loader reads. Each record goes in as it is, so it must
// already be a valid JSON object; an empty list gives "{ "ROOT": [ ] }".
std::string Json(std::initializer_list<std::string> records)
{
    std::string text = "{ \"ROOT\": [";
    // The separator turns into a comma only after the first record, which leaves no comma at
    // either end of the list.
    const char* separator = " ";
    for (const std::string& record : records)
    {
        text += separator + record;
        separator = ", ";
    }
    return text + " ] }";
}

// Placed after another record, the twig shows how far the walk got: one live twig means it was
// reached, none means the walk had ended.
const std::string kTwig = "{ \"obj\": \"oTwig\", \"x\": 3600, \"y\": 3700 }";
} // namespace

// The helpers are public because the cases are plain lambdas that reach the fixture through a
// reference.
class SaveLoader : public SavingWorld
{
public:
    // The NUL is appended as a character; a "\0" literal would append nothing, since it would be
    // taken as an empty C string.
    void WriteSlot(const std::string& text) { world.runner.save.WriteFile("savedGameOne.sav", text + '\0'); }
    // Reads the numeric field without looking at the value's kind, so a check that must tell a
    // number from text goes through `Shown`, which puts quotes around text.
    double Number(CInstance* instance, const char* name) { return world.Var(instance, name).val; }
    std::string Shown(const QXRValue& value) { return TextOf(value); }
    // Any count but one is recorded as a failure without stopping the test. With none live the
    // result is null, so a caller that reads the instance's members checks it first; with several
    // it is the first.
    CInstance* Only(const char* object)
    {
        const std::vector<CInstance*> live = Live(object);
        EXPECT_EQ(live.size(), 1u) << object;
        return live.empty() ? nullptr : live[0];
    }
    QXRValue LayerId(const char* name) { return GameProbe::CallBuiltin("layer_get_id", {Str(name)}); }
};

TEST_F(SaveLoader, EdgeCasesOfTheWalkAndTheRepairedKinds)
{
    // One row of the table: `arrange` runs after the world is reset and may change it further
    // before returning the file's text, and `check` runs once the load is done.
    struct Case
    {
        const char* name;
        std::function<std::string(SaveLoader&)> arrange; // the file's text; "-" for no file
        std::function<void(SaveLoader&)> check;
    };
    const std::vector<Case> cases = {
        {"no file: nothing changes", [](SaveLoader&) { return std::string("-"); },
         [](SaveLoader& t)
         {
             // 200 is what the loop sets before each load, so finding it again shows that no
             // player record was applied.
             EXPECT_EQ(t.world.Global("hungerValue").val, 200);
             EXPECT_EQ(t.Live("oTwig").size(), 0u);
         }},
        {"empty list: nothing made or set", [](SaveLoader&) { return Json({}); },
         [](SaveLoader& t) { EXPECT_EQ(t.world.Global("hungerValue").val, 200); }},
        {"player not last: what follows is not applied",
         [](SaveLoader&) {
             return Json({PlayerRecord(2000, 2100, 55), kTwig});
         },
         [](SaveLoader& t)
         {
             // `player` is the instance made before the load, so this shows that the loader moves
             // the live player and doesn't replace it.
             EXPECT_EQ(t.player->m_x, 2000);
             EXPECT_EQ(t.player->m_y, 2100);
             EXPECT_EQ(t.world.Global("hungerValue").val, 55);
             // In a grid's column, row 0 holds the item and row 1 the amount: item 5, two of them,
             // as `PlayerRecord` wrote them.
             EXPECT_EQ(t.Shown(t.CellOf("inventory", 0, 0)), "5");
             EXPECT_EQ(t.Shown(t.CellOf("inventory", 0, 1)), "2");
             EXPECT_EQ(t.Live("oTwig").size(), 0u);
         }},
        {"two player records: the first one only",
         [](SaveLoader&) {
             // The two hungers differ so that the result names the record used: 55 for the first,
             // 66 had the second been applied over it.
             return Json({PlayerRecord(2000, 2100, 55), PlayerRecord(2500, 2600, 66)});
         },
         [](SaveLoader& t) { EXPECT_EQ(t.world.Global("hungerValue").val, 55); }},
        {"no live player: nothing of the record, and the walk ends there",
         [](SaveLoader&)
         {
             // Takes away the player the loop has just made; the 0 keeps its destroy event from
             // running. The loop makes a new one for the next case.
             GameProbe::CallBuiltin("instance_destroy", {Num(oPlayer), Num(0)});
             return Json({PlayerRecord(2000, 2100, 55), kTwig});
         },
         [](SaveLoader& t)
         {
             EXPECT_EQ(t.world.Global("hungerValue").val, 200);
             EXPECT_EQ(t.Live("oTwig").size(), 0u);
         }},
        {"two live players: both moved",
         [](SaveLoader& t)
         {
             // Joins the player made by the loop, so two are live when the single record is
             // applied.
             t.Make("oPlayer", 900, 900, "Instances");
             return Json({PlayerRecord(2000, 2100, 55)});
         },
         [](SaveLoader& t)
         {
             for (CInstance* p : t.Live("oPlayer"))
                 EXPECT_EQ(p->m_x, 2000);
         }},
        {"a bird: made where it was saved, so its create keeps it; then its state and health",
         [](SaveLoader& t)
         {
             // The bird's create as the wildlife's rules have it: one made inside the view (room 4's
             // view lies at (0, 0) while the spawner runs) destroys itself.
             t.Replace("ksc_Object_oBird_Create_0",
                       [&t](CInstance* self, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                       {
                           // These defaults differ from the record's "Fly" and 20, so the check
                           // fails if the record's values are set before the create event runs or
                           // not at all.
                           t.world.SetVar(self, "state", Str("Idle"));
                           t.world.SetVar(self, "healthPercent", Num(50));
                           // A bird made at (0, 0) and moved afterwards would be destroyed here,
                           // as 0 is within both 640 and 360; one made at (3000, 3000.5) passes.
                           if (self->m_x <= 640 && self->m_y <= 360)
                               GameProbe::CallBuiltin("instance_destroy", {}, self);
                           return result;
                       });
             return Json({"{ \"obj\": \"oBird\", \"x\": 3000, \"y\": 3000.5, \"state\": \"Fly\", "
                          "\"healthPercent\": 20 }"});
         },
         [](SaveLoader& t)
         {
             CInstance* bird = t.Only("oBird");
             // Inside a lambda a failed ASSERT returns from the lambda alone, so the loop still
             // goes on to the next case.
             ASSERT_NE(bird, nullptr);
             EXPECT_EQ(bird->m_x, 3000);
             EXPECT_EQ(bird->m_y, 3000.5);
             EXPECT_EQ(t.Shown(t.world.Var(bird, "state")), "\"Fly\"");
             EXPECT_EQ(t.Number(bird, "healthPercent"), 20);
             EXPECT_EQ(t.Shown(t.world.Var(bird, "layer")), t.Shown(t.LayerId("InstancesActivate")));
         }},
        {"deer and wolf health as text: the number it spells",
         [](SaveLoader&)
         {
             // The deer's health is quoted and the wolf's is not, so both forms go through one
             // load.
             return Json({"{ \"obj\": \"oDeer\", \"x\": 3000, \"y\": 3000, \"state\": \"Idle\", "
                          "\"healthPercent\": \"120\" }",
                          "{ \"obj\": \"oWolf\", \"x\": 3400, \"y\": 3000, \"state\": \"Wandering\", "
                          "\"healthPercent\": 150 }"});
         },
         [](SaveLoader& t)
         {
             // Text would be shown with its quotes, so a bare 120 proves that the health became a
             // number.
             EXPECT_EQ(t.Shown(t.world.Var(t.Only("oDeer"), "healthPercent")), "120");
             EXPECT_EQ(t.Shown(t.world.Var(t.Only("oWolf"), "state")), "\"Wandering\"");
         }},
        {"unknown kinds skipped, the walk goes on; a sprite's name acts as the kind of its index",
         [](SaveLoader&)
         {
             // Takes the sprite whose index equals the log's object index. `TextOf` has already
             // put quotes around the name, so it goes into the record below without more.
             const std::string sprite = TextOf(GameProbe::CallBuiltin("sprite_get_name", {Num(oLog)}));
             return Json({"{ \"obj\": \"oArrow\", \"x\": 3000, \"y\": 3000 }",
                          "{ \"obj\": \"no such thing\", \"x\": 3000, \"y\": 3000 }", kTwig,
                          "{ \"obj\": " + sprite + ", \"x\": 3800, \"y\": 3800 }"});
         },
         [](SaveLoader& t)
         {
             EXPECT_EQ(t.Live("oArrow").size(), 0u);
             EXPECT_EQ(t.Live("oTwig").size(), 1u);
             EXPECT_EQ(t.Live("oLog").size(), 1u);
         }},
        {"a notebook left in the world: made at its place, culled layer",
         [](SaveLoader&) { return Json({"{ \"obj\": \"oNoteBookItem\", \"x\": 3300, \"y\": 3400 }"}); },
         [](SaveLoader& t)
         {
             CInstance* book = t.Only("oNoteBookItem");
             ASSERT_NE(book, nullptr);
             EXPECT_EQ(book->m_x, 3300);
             EXPECT_EQ(t.Shown(t.world.Var(book, "layer")), t.Shown(t.LayerId("InstancesDeactivate")));
         }},
        {"the editor's record while none is open: the texts stay",
         [](SaveLoader& t)
         {
             // The loop has destroyed any open editor, so this record finds none; "lost" in the
             // global would mean it was applied all the same.
             t.world.SetGlobal("noteStore", Str("kept"));
             return Json({"{ \"obj\": \"Notes\", \"x\": 1, \"y\": 2, \"noteStore\": \"lost\" }"});
         },
         [](SaveLoader& t) { EXPECT_EQ(t.Shown(t.world.Global("noteStore")), "\"kept\""); }},
        {"the editor's record while one is open: both texts and its place",
         [](SaveLoader& t)
         {
             t.Make("Notes", 0, 0, "InstancesActivate");
             // The doubled backslash puts the JSON escape \n in the file, which decodes to the
             // real line break the check expects. The record holds `noteStore` alone, yet both
             // globals must receive it.
             return Json({"{ \"obj\": \"Notes\", \"x\": 10, \"y\": 20, \"noteStore\": \"a\\nb\" }"});
         },
         [](SaveLoader& t)
         {
             EXPECT_EQ(t.Shown(t.world.Global("noteStore")), "\"a\nb\"");
             EXPECT_EQ(t.Shown(t.world.Global("noteGenSt")), "\"a\nb\"");
             EXPECT_EQ(t.Only("Notes")->m_y, 20);
         }},
        {"the controller's record carries the notebook's texts",
         [](SaveLoader& t)
         {
             t.Make("oGame", 0, 0, "Instances");
             // The two texts differ, so a loader that copied one into both globals, as the
             // editor's record does, would fail here.
             return Json({"{ \"obj\": \"oGame\", \"tutorialCrafting\": 0, \"tutorialGoodLuck\": 0, "
                          "\"tutorialHandleCraft\": 0, \"tutorialShardCraft\": 0, \"tutorialHit\": 0, "
                          "\"tutorialNotes\": 0, \"tutorialPickup\": 0, \"desertFind\": 0, \"canoeHold\": 1, "
                          "\"canoeDurabHold\": 7, \"noteStore\": \"now\", \"noteGenSt\": \"before\" }"});
         },
         [](SaveLoader& t)
         {
             EXPECT_EQ(t.Shown(t.world.Global("noteStore")), "\"now\"");
             EXPECT_EQ(t.Shown(t.world.Global("noteGenSt")), "\"before\"");
             EXPECT_EQ(t.world.Global("canoeDurabHold").val, 7);
         }},
        {"a file without the notebook's texts leaves them",
         [](SaveLoader& t)
         {
             t.Make("oGame", 0, 0, "Instances");
             // Set beforehand because the loop doesn't reset this global, and an earlier case may
             // have left another text in it.
             t.world.SetGlobal("noteStore", Str("kept"));
             return Json({"{ \"obj\": \"oGame\", \"tutorialCrafting\": 0, \"tutorialGoodLuck\": 0, "
                          "\"tutorialHandleCraft\": 0, \"tutorialShardCraft\": 0, \"tutorialHit\": 0, "
                          "\"tutorialNotes\": 0, \"tutorialPickup\": 0, \"desertFind\": 0, \"canoeHold\": 0, "
                          "\"canoeDurabHold\": 0 }"});
         },
         [](SaveLoader& t) { EXPECT_EQ(t.Shown(t.world.Global("noteStore")), "\"kept\""); }},
        {"a berry sapling keeps its colour",
         [](SaveLoader&)
         {
             return Json({"{ \"obj\": \"oBerryBushGrow\", \"x\": 3000, \"y\": 3000, \"dayCreated\": 0, "
                          "\"daysOld\": 1, \"evolveBsh\": 4 }"});
         },
         [](SaveLoader& t) { EXPECT_EQ(t.Number(t.Only("oBerryBushGrow"), "evolveBsh"), 4); }},
        {"lying backpack, plank, paddles come back as items",
         [](SaveLoader&)
         {
             return Json({"{ \"obj\": \"oBackpack\", \"x\": 3000, \"y\": 3000 }",
                          "{ \"obj\": \"oPlank\", \"x\": 3200, \"y\": 3000 }",
                          "{ \"obj\": \"oPaddle\", \"x\": 3400, \"y\": 3000 }",
                          "{ \"obj\": \"oPaddleRefined\", \"x\": 3600, \"y\": 3000 }"});
         },
         [](SaveLoader& t)
         {
             for (const char* object : {"oBackpack", "oPlank", "oPaddle", "oPaddleRefined"})
                 EXPECT_EQ(t.Live(object).size(), 1u) << object;
         }},
        {"the cursor's stack comes back; a file without it leaves the cursor",
         [](SaveLoader& t)
         {
             // 9 is neither the record's item nor its amount, so the 3 and 1 found afterwards must
             // come from the file.
             t.Cell("mouse_slot", 0, 0, Num(9));
             return Json({PlayerRecord(2000, 2100, 55, true)});
         },
         [](SaveLoader& t)
         {
             EXPECT_EQ(t.Shown(t.CellOf("mouse_slot", 0, 0)), "3");
             EXPECT_EQ(t.Shown(t.CellOf("mouse_slot", 0, 1)), "1");
         }},
        {"a file without the cursor's stack leaves it",
         [](SaveLoader& t)
         {
             t.Cell("mouse_slot", 0, 0, Num(9));
             return Json({PlayerRecord(2000, 2100, 55)});
         },
         [](SaveLoader& t) { EXPECT_EQ(t.Shown(t.CellOf("mouse_slot", 0, 0)), "9"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one world, so what earlier ones made is cleared first. A new case that
        // leaves another kind live must add it to this list. Apart from the hunger below, globals
        // and grids carry over, and a case that depends on their old value sets it itself.
        for (const char* kind :
             {"oGame", "oTwig", "oLog", "oBird", "oDeer", "oWolf", "oNoteBookItem", "Notes", "oBerryBushGrow",
              "oBackpack", "oPlank", "oPaddle", "oPaddleRefined", "oPlayer"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind)), Num(0)});
        // Made only after the old players are gone, and `player` is pointed at the new one; the
        // old pointer must not be used past this point.
        player = Make("oPlayer", kPlayerX, kPlayerY, "Instances");
        world.SetGlobal("hungerValue", Num(200));
        // Removes the previous case's file, so "-" really loads with none; removing a file that
        // isn't there is no error.
        std::filesystem::remove(world.runner.save / "savedGameOne.sav");
        const std::string text = c.arrange(*this);
        if (text != "-") WriteSlot(text);
        // Emptied after `arrange`, so the search below sees only what this load printed.
        world.runner.debug.text.clear();
        // A failure here leaves the whole test, and the remaining cases don't run.
        ASSERT_EQ(Run("LoadingScript"), "");
        // Even with no file or with unknown kinds, the loader must print no line that names it;
        // other output is let through.
        EXPECT_EQ(world.runner.debug.text.find("LoadingScript"), std::string::npos)
            << world.runner.debug.text;
        c.check(*this);
    }
}

// A world saved, emptied of what the loader makes, given other values for what it sets, loaded
// and saved again in the same step writes the same document, but for the numbers written as digits
// (64-bit integers), which the decode makes reals.
TEST_F(SaveLoader, ASavedWorldLoadedAndSavedAgainGivesTheSameDocument)
{
    MakeEveryKind();
    ASSERT_EQ(Run("SavingScript"), "");
    // Kept now, because the second save replaces the document.
    const std::string first = Document();

    // Deactivated instances can't be found by object, so without this the culled ones would
    // survive the destroying below and appear again beside their loaded copies.
    GameProbe::CallBuiltin("instance_activate_all");
    // Kinds with a layer name are the ones removed for the loader to make again. Those with an
    // empty name stay live, and the loader only sets their values.
    for (const WrittenKind& kind : WrittenKinds())
        if (*kind.layer)
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind.object)), Num(0)});
    // From here to the grids, saved values are overwritten, so anything the loader fails to
    // restore shows up as a difference between the two documents.
    for (const char* name : {"seconds", "day", "generation"})
        world.SetVar(clock, name, Num(1));
    for (const char* name : {"tutorialHit", "noteStore", "hungerValue", "logRepair", "playerHold"})
        world.SetGlobal(name, Num(0));
    for (const char* object : {"oHouse", "oHouseFloor", "oHouseShadow", "oPlayer"})
        world.SetVar(Only(object), "x", Num(100));
    // Fills each cell with 1, empty ones included, so the loader must write back the empty cells
    // as well as the full ones.
    for (const char* grid : {"inventory", "trunkInventory", "backpackInventory", "mouse_slot"})
        GameProbe::CallBuiltin("ds_grid_clear", {world.Global(grid), Num(1)});

    world.runner.debug.text.clear();
    ASSERT_EQ(Run("LoadingScript"), "");
    // Stricter than the table's check: loading a file the game itself saved must print nothing at
    // all.
    EXPECT_EQ(world.runner.debug.text, "");
    ASSERT_EQ(Run("SavingScript"), "");
    // Only the first document is converted, since the second was written from values that had
    // already been through the decode.
    EXPECT_EQ(Document(), DigitsAsReals(first));
}
