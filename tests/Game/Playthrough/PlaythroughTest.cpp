// The whole game played end to end from the title with recorded input only (keys, and the pointer
// in window pixels), one world generation: a new game in the first slot; a swing at a grown tree
// and at a bush until twigs, leaves, sap and fibre fall; E takes them and what the control file
// places at the player (the generated world offers them nowhere known); I and clicks on the hotbar
// and the crafting slot make a handle, six shards, a hatchet, a campfire item, eight twine and two
// fence items; E places the campfire and two joined fence pieces; a bow's shot kills a deer in its
// line and E takes the meat; E cooks the meat on the campfire, waits out the cooking and takes it
// back cooked, and eating it raises hunger; a note typed with every game key in it moves nothing
// in the world; Escape, Save and Quit, and the title shows the first slot saved. A second run
// resumes that slot, walks to a dropped shard and takes it with E. Each run is made twice, once
// under "-noaudio", for the same probes, world hashes and save files byte for byte.
//
// The control file only places items and the deer (positions relative to the player); the bow is
// placed with the uses a crafted bow has. No grid, stat, flag or clock is set.
//
// The tutorial from the title, recorded input only, probes alone in the control file: Play and
// then Tutorial each answer a click whose press and release fall in one step; on the tutorial's
// ground the player follows each hint in turn (a swing at the tree beside it, E on the piles, N,
// I, E on the recipe, a handle and shards crafted, the last hint waited out) and each flag clears
// by that action alone, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Game/Generated/GameIds.h"
#include "support/GameScenario.h"
#include "tests/Game/Saving/SaveRuns.h"

namespace
{
// A point of the title's 640 x 360 view in the twin's window.
struct WindowPoint
{
    int32_t x, y;
};
WindowPoint OnScreen(double x, double y)
{
    return {int32_t(x * kTwinWindowWidth / 640.0), int32_t(y * kTwinWindowHeight / 360.0)};
}
// The title's slot-screen button, the first slot, and the pause menu's Save and Quit.
const WindowPoint kSavesButton = OnScreen(320, 188), kFirstSlot = OnScreen(160, 184),
                  kSaveAndQuit = OnScreen(560, 120), kAway = {20, 20};

constexpr int32_t kEscape = 27;
// Frames of both runs: the slot screen, the slot pressed, and a generous wait for the world.
constexpr int kSlotScreen = 8, kSlotPressed = 12, kGenerated = 400, kResumed = 60;

// The playthrough's clock: input and control lines at the frame it has reached; named frames for
// the checks.
struct Timeline
{
    GameScenario& scenario;
    int at = 0;
    std::map<std::string, int> marks = {};

    void Wait(int frames) { at += frames; }
    // `key` down for `frames` frames; the next action comes a frame after its release.
    void Key(int32_t key, int frames = 1)
    {
        scenario.input.Hold(at, key, frames);
        at += frames + 1;
    }
    void Click(WindowPoint point)
    {
        scenario.input.Click(at, point.x, point.y);
        at += 2;
        scenario.input.Move(at, kAway.x, kAway.y);
    }
    // A left (1) or right (2) press on hotbar column `column` (6: the crafting slot, drawn one
    // column further right), one every third frame. The hotbar lies 251.5 below the view's top.
    void Slot(int column, int button = 1)
    {
        const double scale = kTwinWindowWidth / 640.0;
        const int32_t x = int32_t((39.5 + 24 * (column == 6 ? 7 : column)) * scale);
        scenario.input.Click(at, x, int32_t(251.5 * scale), button);
        at += 3;
    }
    void Slots(std::initializer_list<int> columns)
    {
        for (int column : columns)
            Slot(column);
    }
    void Line(const std::string& verb, const std::string& rest)
    {
        scenario.Control(verb + " " + std::to_string(at) + " " + rest);
    }
    void Probe(const std::string& what) { Line("probe", what); }
    void Hash() { scenario.Control("hash " + std::to_string(at)); }
    // `count` of `object` laid at the player.
    void Place(const std::string& object, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Line("create", object + " p+0 p+0 InstancesDeactivate");
    }
    void Mark(const std::string& name) { marks[name] = at; }
    int operator[](const std::string& name) const { return marks.at(name); }
    // The inventory's seven columns and the cursor, probed now.
    void Inventory()
    {
        for (int c = 0; c < 7; ++c)
            for (int r = 0; r < 2; ++r)
                Probe("cell inventory " + std::to_string(c) + " " + std::to_string(r));
        Probe("cell mouse_slot 0 0");
        Probe("cell mouse_slot 0 1");
    }
    void End() { scenario.Control("end " + std::to_string(at + 1)); }
};

// The inventory probed at `frame`: item and count per column, and the cursor's last.
std::string InventoryAt(const ScenarioOutcome& run, int frame)
{
    std::string text;
    for (int c = 0; c < 7; ++c)
        text += run.Probe(frame, "cell inventory " + std::to_string(c) + " 0") + "x" +
                run.Probe(frame, "cell inventory " + std::to_string(c) + " 1") + " ";
    return text + "/ " + run.Probe(frame, "cell mouse_slot 0 0") + "x" +
           run.Probe(frame, "cell mouse_slot 0 1");
}

double Number(const std::string& text)
{
    return text.empty() || text[0] == '<' || text[0] == '"' ? -1e300 : std::strtod(text.c_str(), nullptr);
}

// From the title, Saves and the first slot; the world ready `ready` steps in.
void FirstSlotFromTheTitle(Timeline& play, int ready)
{
    play.scenario.input.Move(0, kAway.x, kAway.y);
    play.at = kSlotScreen;
    play.Click(kSavesButton);
    play.at = kSlotPressed;
    play.Click(kFirstSlot);
    play.at = ready;
    play.Probe("global loadingProcess");
    play.Probe("global room");
}

// From the title to a new game, the first part of the playthrough, Save and Quit, and the title
// showing the saved slot.
void NewGameScenario(Timeline& play)
{
    GameScenario& scenario = play.scenario;
    FirstSlotFromTheTitle(play, kGenerated);
    play.Hash();

    // A grown tree above the player and a bush below it, clear of it (a plant made on the player
    // moves elsewhere): W into the tree and a swing; E; S onto the bush and a swing; E.
    play.Line("create", "oGrownTree p+0 p-15 InstancesDeactivate");
    play.Line("create", "oBush p+0 p+20 InstancesDeactivate");
    play.Wait(1);
    play.Key('W', 4);
    play.Key('K');
    play.Wait(34);
    play.Mark("tree");
    for (const char* kind : {"oTwig", "oLeaf", "oSap"})
        play.Probe(std::string("count ") + kind);
    play.Key('E');
    play.Key('S', 22);
    play.Key('K');
    play.Wait(34);
    play.Mark("bush");
    play.Probe("count oFibre");
    play.Key('E');
    play.Mark("gathered");
    play.Inventory();

    // The handle: three twigs and three fibres more, then fibre into the crafting slot and the
    // twigs onto it; the handle back into the twigs' column. The player first walks left, out of
    // the plants' way.
    play.Place("oTwig", 3);
    play.Key('E');
    play.Place("oFibre", 3);
    play.Key('E');
    play.Key('A', 60);
    play.Key('I');
    play.Wait(3);
    play.Slots({4, 6, 2, 6});
    play.Mark("handle");
    play.Inventory();
    play.Slots({6, 2});
    // Twelve small rocks and three logs; three rocks lifted one by one into the slot and three
    // onto them: six shards; the handle onto them: a hatchet of ten uses, a shard given back; the
    // logs into the slot and the seven rocks onto them: a campfire item.
    play.Place("oSmallRock", 12);
    play.Key('E');
    play.Place("oLog", 3);
    play.Key('E');
    for (int i = 0; i < 2; ++i)
    {
        for (int r = 0; r < 3; ++r)
            play.Slot(0, 2);
        play.Slot(6);
    }
    play.Mark("shards");
    play.Inventory();
    play.Slots({2, 6});
    play.Mark("hatchet");
    play.Inventory();
    play.Slots({6, 5, 4, 6, 0, 6});
    play.Mark("campfire item");
    play.Inventory();
    play.Slots({6, 0});
    play.Key('I');
    play.Wait(2);

    // 1 and E: the campfire where its preview stands, 20 left of the player; 3 and Q: the shard
    // dropped; 24 steps right.
    play.Key('1');
    play.Wait(3);
    play.Key('E');
    play.Wait(2);
    play.Mark("campfire");
    play.Probe("each oCampfire logHave");
    play.Key('3');
    play.Key('Q');
    play.Wait(2);
    play.Mark("shard dropped");
    play.Probe("each oRockShard x");
    play.Key('D', 24);

    // Six sap, 32 fibre and eight logs; twice sixteen fibre in the slot and the sap onto them:
    // four twine each; the eight logs in the slot and the eight twine onto them: two fence items.
    play.Place("oSap", 6);
    play.Key('E');
    play.Place("oFibre", 32);
    play.Key('E');
    play.Place("oLog", 8);
    play.Key('E');
    play.Mark("fence inputs");
    play.Inventory();
    play.Key('I');
    play.Wait(3);
    play.Slots({0, 6, 3, 6});
    play.Mark("twine");
    play.Inventory();
    play.Slots({3, 6, 0, 2, 6, 3, 6, 6, 0, 4, 6, 0, 6});
    play.Mark("fence items");
    play.Inventory();
    play.Slots({6, 0});
    play.Key('I');
    play.Wait(2);
    play.Mark("crafted");
    play.Inventory();

    // Facing right, E: a fence piece where the preview stands; 16 steps right and E: a second
    // piece beside it, joined.
    play.Key('1');
    play.Wait(3);
    play.Key('E');
    play.Key('D', 16);
    play.Key('E');
    play.Wait(2);
    play.Mark("fences");
    play.Probe("each oFence image_index");
    play.Inventory();

    // A bow with the uses of a crafted one and five arrows; facing left, a deer 30 left of the
    // player at the arrow's height: it flees along the arrow's line. 3 (the bow) and K.
    play.Place("oBow");
    play.Line("setvar", "last durability 15");
    play.Place("oArrowItem", 5);
    play.Key('E');
    play.Key('A', 1);
    play.Line("create", "oDeer p-30 p-16 InstancesActivate");
    play.Mark("deer");
    play.Probe("count oDeer");
    play.Key('3');
    play.Wait(2);
    play.Key('K');
    play.Wait(30);
    play.Mark("shot");
    play.Probe("count oDeer");
    play.Probe("each oMeat x");
    // To the loot and E: the hides and the meat; 4 and Q: the hides dropped again.
    play.Key('A', 93);
    play.Key('W', 4);
    play.Key('E');
    play.Mark("loot");
    play.Inventory();
    play.Key('4');
    play.Key('Q');

    // Back onto the campfire; 5 and E: a meat on the fire. After the cooking time E takes it off
    // cooked, into the hides' column; 4 and E eat it.
    play.Key('D', 27);
    play.Key('5');
    play.Wait(2);
    play.Key('E');
    play.Wait(2);
    play.Mark("cooking");
    play.Probe("var oCampfire meatHave");
    play.Inventory();
    play.Wait(1450);
    play.Mark("cooked");
    play.Probe("var oCampfire meatCooked");
    play.Key('E');
    play.Wait(2);
    play.Mark("taken off");
    play.Probe("var oCampfire meatHave");
    play.Inventory();
    play.Key('4');
    play.Wait(2);
    play.Mark("before eating");
    play.Probe("global hungerValue");
    play.Key('E');
    play.Wait(2);
    play.Mark("eaten");
    play.Probe("global hungerValue");
    play.Inventory();

    // N and a note with every game key in it: it moves nothing in the world. Escape closes it.
    for (const char* what : {"var oPlayer x", "var oPlayer y", "global selectItem", "global playerHold",
                             "count oRockShard", "count oHide", "count oCampfire", "count oFence"})
        play.Probe(what);
    play.Key('N');
    const int typed = play.at;
    play.at = scenario.input.Type(typed, "Day 1: WASD wasd e q k i n 123456 EQKIN");
    for (int frame = typed - 1; frame < play.at + 2; ++frame)
        scenario.input.ClearText(frame);
    play.Wait(2);
    play.Mark("note");
    play.Probe("global notesOpen");
    play.Probe("global noteStore");
    play.Key(kEscape);
    play.Wait(2);
    play.Mark("note closed");
    for (const char* what : {"var oPlayer x", "var oPlayer y", "global selectItem", "global playerHold",
                             "count oRockShard", "count oHide", "count oCampfire", "count oFence",
                             "global notesOpen", "global gamePaused", "global craftingOpen"})
        play.Probe(what);
    play.Inventory();
    play.Hash();

    // Escape, Save and Quit: the title; its slot screen shows the first slot saved.
    play.Key(kEscape);
    play.Wait(2);
    play.Click(kSaveAndQuit);
    play.Wait(6);
    play.Mark("title");
    play.Probe("global room");
    play.Click(kSavesButton);
    play.Wait(2);
    play.Mark("slots");
    for (const char* what : {"image_index", "generation", "day", "year"})
        play.Probe(std::string("var oNewGameOne ") + what);
    play.End();
}

// The saved first slot resumed from the title: 18 steps right onto the dropped shard, E.
void ResumeScenario(Timeline& play, const std::map<std::string, std::string>& saveArea)
{
    for (const auto& [name, bytes] : saveArea)
        play.scenario.Save(name, bytes);
    FirstSlotFromTheTitle(play, kResumed);
    play.Probe("global gameLoad");
    play.Probe("count oRockShard");
    play.Probe("global noteStore");
    play.Hash();
    play.Key('D', 18);
    play.Key('E');
    play.Wait(2);
    play.Mark("taken");
    play.Probe("count oRockShard");
    play.Inventory();
    play.Hash();
    play.End();
}

// The scenario run twice at once, the second time under "-noaudio": the same status, probes
// (world hashes among them), errors and save files. Returns the first run.
ScenarioOutcome RunTwice(const GameScenario& scenario)
{
    GameScenario silent = scenario;
    silent.arguments.push_back("-noaudio");
    std::future<ScenarioOutcome> second = std::async(std::launch::async, RunGameScenario, silent);
    const ScenarioOutcome first = RunGameScenario(scenario);
    const ScenarioOutcome quiet = second.get();
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(quiet.status, 0) << quiet.out << quiet.err;
    EXPECT_TRUE(first.errors.empty()) << first.out;
    EXPECT_EQ(first.probes, quiet.probes);
    EXPECT_EQ(first.errors, quiet.errors);
    EXPECT_EQ(first.saves.size(), quiet.saves.size());
    for (const auto& [name, bytes] : first.saves)
        EXPECT_TRUE(quiet.saves.count(name) && quiet.saves.at(name) == bytes) << name << " differs";
    return first;
}

const Members* PlayerOf(const std::vector<Members>& records)
{
    for (const Members& record : records)
        if (MemberOf(record, "obj") == "\"oPlayer\"") return &record;
    return nullptr;
}

// The inventory of a player record: item and count per column, "item x count".
std::vector<std::string> SavedInventory(const Members& player)
{
    std::vector<std::string> columns;
    for (int c = 0; c < 7; ++c)
    {
        const std::string n = std::to_string(c);
        columns.push_back(std::to_string(int(Number(MemberOf(player, "InvItem " + n)))) + "x" +
                          std::to_string(int(Number(MemberOf(player, "InvAmount " + n)))));
    }
    return columns;
}

int Has(const std::vector<std::string>& columns, const std::string& column)
{
    int found = 0;
    for (const std::string& c : columns)
        found += c == column;
    return found;
}
} // namespace

// The title's Play and Tutorial buttons: the middle of a 96 x 20 button placed at (320, y).
const WindowPoint kPlayButton = OnScreen(320, 188), kTutorialButton = OnScreen(320, 308);
constexpr int kPlayClick = 6, kTutorialClick = 10, kTutorialReady = 400;
constexpr const char* kTutorialFlags[] = {"tutorialHit",      "tutorialPickup",      "tutorialNotes",
                                          "tutorialCrafting", "tutorialHandleCraft", "tutorialShardCraft",
                                          "tutorialGoodLuck"};

// The seven flags probed now.
void ProbeFlags(Timeline& play)
{
    for (const char* flag : kTutorialFlags)
        play.Probe(std::string("global ") + flag);
}
// The seven flags at `frame`, one digit each in hint order.
std::string FlagsAt(const ScenarioOutcome& run, int frame)
{
    std::string digits;
    for (const char* flag : kTutorialFlags)
        digits += run.Probe(frame, std::string("global ") + flag);
    return digits;
}

// From the title to the tutorial's ground and through every hint. The ground (from the player's
// start): the first tree 32 right, the piles of twigs, fibre and small rocks 40, 70 and 100 left
// and 48 down, the recipe 70 left and 90 down.
void TutorialScenario(Timeline& play)
{
    PlaybackInput& input = play.scenario.input;
    input.Move(0, kAway.x, kAway.y);
    input.Press(kPlayClick, 1, kPlayButton.x, kPlayButton.y);
    input.Release(kPlayClick, 1, kPlayButton.x, kPlayButton.y);
    play.at = kPlayClick + 2;
    play.Probe("count oNewGameOne");
    input.Press(kTutorialClick, 1, kTutorialButton.x, kTutorialButton.y);
    input.Release(kTutorialClick, 1, kTutorialButton.x, kTutorialButton.y);
    input.Move(kTutorialClick + 1, kAway.x, kAway.y);
    play.at = kTutorialReady;
    for (const char* what : {"global tutorialTF", "global loadingProcess", "global room", "var oPlayer x",
                             "var oPlayer y", "count oGrownTree", "count oBush", "count oTwig",
                             "count oFibre", "count oSmallRock", "count oHandleRecipe", "count oTutorialHit",
                             "count oTutorialPickup", "count oTutorialNotes", "count oTutorialHandleCraft"})
        play.Probe(what);
    ProbeFlags(play);

    // Right into the tree and a swing.
    play.Key('D', 28);
    play.Key('K');
    play.Wait(34);
    play.Mark("hit");
    play.Probe("var oPlayer x");
    ProbeFlags(play);
    // Back left and down to the twigs, E; the fibre, E; the rocks, E.
    play.Key('A', 68);
    play.Key('S', 48);
    play.Key('E');
    play.Mark("pickup");
    play.Probe("var oPlayer x");
    ProbeFlags(play);
    play.Key('A', 30);
    play.Key('E');
    play.Key('A', 30);
    play.Key('E');
    play.Wait(2);
    play.Mark("picked");
    play.Probe("var oPlayer x");
    play.Inventory();
    // The notebook opened and closed.
    play.Key('N');
    play.Wait(2);
    play.Mark("notes");
    play.Probe("global notesOpen");
    ProbeFlags(play);
    play.Key(kEscape);
    play.Wait(2);
    // The inventory.
    play.Key('I');
    play.Wait(3);
    play.Mark("crafting");
    ProbeFlags(play);
    // Onto the recipe, E: paused; Escape.
    play.Key('D', 30);
    play.Key('S', 42);
    play.Key('E');
    play.Wait(2);
    play.Mark("recipe");
    play.Probe("global gamePaused");
    play.Key(kEscape);
    play.Wait(2);
    play.Mark("resumed");
    play.Probe("global gamePaused");
    // The fibre into the crafting slot, the twigs onto it: a handle; the handle back into the
    // twigs' column.
    play.Slots({1, 6, 0, 6});
    play.Mark("handle");
    play.Inventory();
    ProbeFlags(play);
    play.Slots({6, 0});
    // Two rocks lifted one by one into the slot, two onto them: four shards.
    for (int i = 0; i < 2; ++i)
    {
        play.Slot(2, 2);
        play.Slot(2, 2);
        play.Slot(6);
    }
    play.Mark("shards");
    play.Inventory();
    ProbeFlags(play);
    // The last hint shows for 601 steps, then goes.
    play.Wait(605);
    play.Mark("done");
    ProbeFlags(play);
    play.End();
}

TEST(Playthrough, TheTutorialFollowedHintByHint)
{
    GameScenario scenario;
    Timeline play{scenario};
    TutorialScenario(play);
    const ScenarioOutcome run = RunGameScenario(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kPlayClick + 2, "count oNewGameOne"), "1") << "Play answered a click within one step";
    EXPECT_EQ(run.Probe(kTutorialReady, "global tutorialTF"), "1");
    EXPECT_EQ(run.Probe(kTutorialReady, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kTutorialReady, "global room"), "4");
    // The ground laid out around the player's start.
    const std::pair<const char*, const char*> ground[] = {
        {"var oPlayer x", "5000"},      {"var oPlayer y", "5000"},     {"count oGrownTree", "4"},
        {"count oBush", "3"},           {"count oTwig", "5"},          {"count oFibre", "6"},
        {"count oSmallRock", "4"},      {"count oHandleRecipe", "1"},  {"count oTutorialHit", "1"},
        {"count oTutorialPickup", "1"}, {"count oTutorialNotes", "1"}, {"count oTutorialHandleCraft", "1"}};
    for (const auto& [what, expected] : ground)
        EXPECT_EQ(run.Probe(kTutorialReady, what), expected) << what;
    // Each hint's flag clears by its action, in order.
    EXPECT_EQ(FlagsAt(run, kTutorialReady), "1111111");
    EXPECT_EQ(FlagsAt(run, play["hit"]), "0111111") << "player x " << run.Probe(play["hit"], "var oPlayer x");
    EXPECT_EQ(FlagsAt(run, play["pickup"]), "0011111");
    EXPECT_EQ(InventoryAt(run, play["picked"]),
              std::to_string(Item_Twig) + "x5 " + std::to_string(Item_Fibre) + "x6 " +
                  std::to_string(Item_SmallRock) + "x4 0x0 0x0 0x0 0x0 / 0x0");
    EXPECT_EQ(run.Probe(play["notes"], "global notesOpen"), "1");
    EXPECT_EQ(FlagsAt(run, play["notes"]), "0001111");
    EXPECT_EQ(FlagsAt(run, play["crafting"]), "0000111");
    EXPECT_EQ(run.Probe(play["recipe"], "global gamePaused"), "1") << "E on the recipe pauses";
    EXPECT_EQ(run.Probe(play["resumed"], "global gamePaused"), "0");
    EXPECT_EQ(InventoryAt(run, play["handle"]), "0x0 0x0 " + std::to_string(Item_SmallRock) +
                                                    "x4 0x0 0x0 0x0 " + std::to_string(Item_Handle) +
                                                    "x1 / 0x0");
    EXPECT_EQ(FlagsAt(run, play["handle"]), "0000011");
    EXPECT_EQ(InventoryAt(run, play["shards"]), std::to_string(Item_Handle) + "x1 0x0 0x0 0x0 0x0 0x0 " +
                                                    std::to_string(Item_RockShard) + "x4 / 0x0");
    EXPECT_EQ(FlagsAt(run, play["shards"]), "0000001");
    EXPECT_EQ(FlagsAt(run, play["done"]), "0000000");
}

TEST(Playthrough, ANewGameGatheredCraftedBuiltHuntedCookedNotedSavedAndResumed)
{
    GameScenario newGame;
    Timeline play{newGame};
    NewGameScenario(play);
    const ScenarioOutcome run = RunTwice(newGame);
    EXPECT_EQ(run.Probe(kGenerated, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kGenerated, "global room"), "4");

    // Gathering: the swings dropped twigs, leaves and sap, and fibre; E took them.
    for (const char* kind : {"oTwig", "oLeaf", "oSap"})
        EXPECT_GE(Number(run.Probe(play["tree"], std::string("count ") + kind)), 1) << kind;
    EXPECT_GE(Number(run.Probe(play["bush"], "count oFibre")), 1);
    // Crafting, as the crafting slot and the columns show it after each product.
    EXPECT_EQ(InventoryAt(run, play["handle"]), "3x1 20x3 0x0 12x2 0x0 0x0 6x1 / 0x0");
    EXPECT_EQ(InventoryAt(run, play["shards"]), "3x7 20x3 6x1 12x2 7x3 0x0 35x6 / 0x0");
    EXPECT_EQ(InventoryAt(run, play["hatchet"]), "3x7 20x3 35x1 12x2 7x3 0x0 8x10 / 0x0");
    EXPECT_EQ(InventoryAt(run, play["campfire item"]), "0x0 20x3 35x1 12x2 0x0 8x10 17x1 / 0x0");
    EXPECT_EQ(InventoryAt(run, play["twine"]), "0x0 20x3 4x16 0x0 7x8 8x10 10x4 / 12x4");
    EXPECT_EQ(InventoryAt(run, play["fence items"]), "0x0 20x3 0x0 0x0 0x0 8x10 23x2 / 0x0");
    EXPECT_EQ(InventoryAt(run, play["crafted"]), "23x2 20x3 0x0 0x0 0x0 8x10 0x0 / 0x0");
    // Building: the campfire with its three logs, two fence pieces joined to each other.
    EXPECT_EQ(run.Each(play["campfire"], "oCampfire logHave").size(), 1u);
    ASSERT_EQ(run.Each(play["shard dropped"], "oRockShard x").size(), 1u);
    std::vector<std::string> fenceFrames;
    for (const EachProbe& fence : run.Each(play["fences"], "oFence image_index"))
        fenceFrames.push_back(fence.value);
    EXPECT_EQ(fenceFrames, (std::vector<std::string>{"2", "4"}));
    // Hunting: the deer killed, its meat and hide taken.
    const std::string deerBefore = run.Probe(play["deer"], "count oDeer");
    EXPECT_EQ(Number(run.Probe(play["shot"], "count oDeer")), Number(deerBefore) - 1);
    EXPECT_FALSE(run.Each(play["shot"], "oMeat x").empty());
    const std::string loot = InventoryAt(run, play["loot"]);
    EXPECT_NE(loot.find(std::to_string(Item_Meat) + "x"), std::string::npos) << loot;
    // Cooking and eating.
    EXPECT_EQ(run.Probe(play["cooking"], "var oCampfire meatHave"), "1");
    EXPECT_EQ(run.Probe(play["cooked"], "var oCampfire meatCooked"), "1");
    EXPECT_EQ(run.Probe(play["taken off"], "var oCampfire meatHave"), "0");
    const std::string cooked = InventoryAt(run, play["taken off"]);
    EXPECT_NE(cooked.find(std::to_string(Item_MeatCooked) + "x1"), std::string::npos) << cooked;
    const double hungerBefore = Number(run.Probe(play["before eating"], "global hungerValue"));
    EXPECT_GT(Number(run.Probe(play["eaten"], "global hungerValue")), hungerBefore);
    const std::string eaten = InventoryAt(run, play["eaten"]);
    EXPECT_EQ(eaten.find(std::to_string(Item_MeatCooked) + "x"), std::string::npos) << eaten;
    // The note: typed, and nothing in the world moved.
    EXPECT_EQ(run.Probe(play["note"], "global notesOpen"), "1");
    EXPECT_EQ(run.Probe(play["note"], "global noteStore"), "\"Day 1: WASD wasd e q k i n 123456 EQKIN|\"");
    for (const char* what : {"var oPlayer x", "var oPlayer y", "global selectItem", "global playerHold",
                             "count oRockShard", "count oHide", "count oCampfire", "count oFence"})
        EXPECT_EQ(run.Probe(play["note closed"], what), run.Probe(play["eaten"], what)) << what;
    EXPECT_EQ(InventoryAt(run, play["note closed"]), eaten);
    for (const char* what : {"global notesOpen", "global gamePaused", "global craftingOpen"})
        EXPECT_EQ(run.Probe(play["note closed"], what), "0") << what;
    // Save and Quit: the title, the first slot saved with its summary.
    EXPECT_EQ(run.Probe(play["title"], "global room"), "1");
    EXPECT_EQ(run.Probe(play["slots"], "var oNewGameOne image_index"), "2");
    EXPECT_EQ(run.Probe(play["slots"], "var oNewGameOne generation"), "\"Generation: 1\"");
    EXPECT_EQ(run.Probe(play["slots"], "var oNewGameOne day"), "\"Day: 0\"");
    EXPECT_EQ(run.Probe(play["slots"], "var oNewGameOne year"), "\"Year: 0\"");

    // The slot as the restart left it, and every save of the run one the loader takes.
    EXPECT_GE(ExpectEverySaveLoads(run), 1);
    ASSERT_EQ(run.saves.count("savedGameOne.sav"), 1u);
    const std::string saved = FileText(run.saves.at("savedGameOne.sav"));
    const std::vector<Members> records = RecordsOf(saved);
    const Members* player = PlayerOf(records);
    ASSERT_NE(player, nullptr);
    const std::vector<std::string> inventory = SavedInventory(*player);
    EXPECT_EQ(Has(inventory, std::to_string(Item_Hatchet) + "x10"), 1) << "the hatchet with its uses";
    for (const char* kind : {"oMeatCooked", "oMeat"})
        EXPECT_TRUE(RecordsOfKind(records, kind).empty()) << kind;
    for (const std::string& column : inventory)
        EXPECT_NE(column.rfind(std::to_string(Item_MeatCooked) + "x", 0), 0u) << "the meat eaten";
    EXPECT_GT(Number(MemberOf(*player, "hunger")), hungerBefore);
    const std::vector<Members> fires = RecordsOfKind(records, "oCampfire");
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(Number(MemberOf(fires[0], "meatHave")), 0);
    EXPECT_EQ(Number(MemberOf(fires[0], "logHave")), 3);
    const std::vector<Members> fences = RecordsOfKind(records, "oFence");
    ASSERT_EQ(fences.size(), 2u);
    EXPECT_EQ(std::fabs(Number(MemberOf(fences[1], "x")) - Number(MemberOf(fences[0], "x"))), 16);
    // The deer gone: the generated world's deer, none where it fell.
    const std::vector<Members> deer = RecordsOfKind(records, "oDeer");
    EXPECT_EQ(double(deer.size()), Number(deerBefore) - 1);
    const EachProbe fell = run.Each(play["shot"], "oMeat x").at(0);
    for (const Members& one : deer)
        EXPECT_GT(std::hypot(Number(MemberOf(one, "x")) - fell.x, Number(MemberOf(one, "y")) - fell.y), 64)
            << RecordText(one);
    EXPECT_NE(saved.find("\"noteStore\": \"Day 1: WASD wasd e q k i n 123456 EQKIN|\""), std::string::npos);

    // The second run resumes the slot and takes the dropped shard.
    GameScenario resumed;
    Timeline again{resumed};
    ResumeScenario(again, run.saves);
    const ScenarioOutcome next = RunTwice(resumed);
    EXPECT_EQ(next.Probe(kResumed, "global loadingProcess"), "0");
    EXPECT_EQ(next.Probe(kResumed, "global room"), "4");
    EXPECT_EQ(next.Probe(kResumed, "global gameLoad"), "1");
    EXPECT_EQ(next.Probe(kResumed, "count oRockShard"), "1");
    EXPECT_EQ(next.Probe(again["taken"], "count oRockShard"), "0");
    const std::string carried = InventoryAt(next, again["taken"]);
    EXPECT_NE(carried.find(std::to_string(Item_RockShard) + "x1"), std::string::npos) << carried;
    EXPECT_EQ(next.Probe(kResumed, "global noteStore"), "\"Day 1: WASD wasd e q k i n 123456 EQKIN|\"");

    // The resumed run's save: what it kept of the first, kind by kind.
    EXPECT_GE(ExpectEverySaveLoads(next), 1);
    ASSERT_EQ(next.saves.count("savedGameOne.sav"), 1u);
    const std::vector<Members> was = RecordsOf(DigitsAsReals(saved));
    const std::vector<Members> now = RecordsOf(FileText(next.saves.at("savedGameOne.sav")));
    for (const char* kind : {"oHouse", "oFence", "oGrownTree", "oBush", "oHide", "oSmallRock", "oBodyWater"})
    {
        std::multiset<std::string> before, after;
        for (const Members& record : RecordsOfKind(was, kind))
            before.insert(RecordText(record));
        for (const Members& record : RecordsOfKind(now, kind))
            after.insert(RecordText(record));
        EXPECT_EQ(before, after) << kind;
    }
    EXPECT_EQ(RecordsOfKind(now, "oRockShard").size(), 0u);
    EXPECT_EQ(RecordsOfKind(now, "oCampfire").size(), 1u);
    const Members* resumedPlayer = PlayerOf(now);
    ASSERT_NE(resumedPlayer, nullptr);
    const std::vector<std::string> resumedInventory = SavedInventory(*resumedPlayer);
    EXPECT_EQ(Has(resumedInventory, std::to_string(Item_Hatchet) + "x10"), 1);
    EXPECT_EQ(Has(resumedInventory, std::to_string(Item_RockShard) + "x1"), 1);
}
