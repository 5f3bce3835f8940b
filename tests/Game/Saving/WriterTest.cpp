// The save slot writer through the code table: the document of a world with one instance of every
// saved kind against its golden file (renew with QX_WRITE_REFERENCES=1 and read the difference
// before committing), the member order of every record, the summary files, and the cases that
// change what is saved or whether anything is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <sys/stat.h>

#include "Files/IO/LoadSave.h"
#include "support/ScopedOverride.h"
#include "tests/Game/Saving/SavingWorld.h"

namespace
{
// Keeps the keys in document order, repeats included, and drops the values. The order tests
// compare the whole list, so a key that is moved, lost or written twice fails them.
std::vector<std::string> Names(const Members& members)
{
    std::vector<std::string> names;
    for (const auto& member : members)
        names.push_back(member.first);
    return names;
}

} // namespace

// These numbers decide the member order: "x" in 124 comes before "obj" in 147 and "y" in 234, so a
// house is written x, obj, y. "logHave" and "doneHour" share bucket 160, so for them the order of
// adding decides. A change to the hash would reorder the saved records.
TEST(SaveBuckets, KeysOfEveryRecordFallInTheirStatedBuckets)
{
    for (auto [key, bucket] : {std::pair{"x", 124},
                               {"obj", 147},
                               {"y", 234},
                               {"ROOT", 16},
                               {"state", 4},
                               {"healthPercent", 92},
                               {"month", 249},
                               {"logHave", 160},
                               {"doneHour", 160}})
        EXPECT_EQ(Bucket(key), bucket) << key;
}

TEST_F(SavingWorld, EveryKindGivesTheGoldenDocumentAndSummaries)
{
    MakeEveryKind();
    ASSERT_EQ(Run("SavingScript"), "");
    const std::string bytes = SaveFile("savedGameOne.sav");
    // With the variable set, the present output replaces the golden file before it is read back,
    // so the comparison below matches and the change shows up in the file's difference alone.
    // Binary mode keeps the bytes as they are, the closing NUL included.
    if (std::getenv("QX_WRITE_REFERENCES"))
    {
        std::filesystem::create_directories(std::filesystem::path(kGolden).parent_path());
        std::ofstream(kGolden, std::ios::binary) << bytes;
    }
    EXPECT_EQ(bytes, FileBytes(kGolden)) << "renew with QX_WRITE_REFERENCES=1";
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 0);
    // find gives the first NUL, so the document may hold one NUL only, as its last byte.
    EXPECT_EQ(bytes.find('\0'), bytes.size() - 1);

    // The lengths count the closing NUL: "Generation: 3" has 13 characters and makes 14 bytes,
    // "Day: 14" has 7 and makes 8. Without an explicit length the string would stop short of the
    // NUL and never match.
    EXPECT_EQ(SaveFile("savedGameOneGen.sav"), std::string("Generation: 3\0", 14));
    EXPECT_EQ(SaveFile("savedGameOneDays.sav"), std::string("Day: 14\0", 8));
    EXPECT_EQ(SaveFile("savedGameOneYears.sav"), std::string("Year: 0\0", 8));
}

// Members appear by ascending bucket, keys of one bucket in the order added; the records follow
// the kinds' order, one each; the player's record holds 85 keys.
TEST_F(SavingWorld, RecordsHoldTheirKeysByBucketInTheKindsOrder)
{
    MakeEveryKind();
    ASSERT_EQ(Run("SavingScript"), "");
    const std::vector<Members> records = RecordsOf(Document());
    std::vector<WrittenKind> kinds = WrittenKinds();
    // This world has no notebook open and so no Notes record. Leaving the kind in would make the
    // lists differ by one and shift the pairs after it.
    std::erase_if(kinds, [](const WrittenKind& kind) { return std::string(kind.object) == "Notes"; });
    ASSERT_EQ(records.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        // "obj" goes in ahead of the kind's own keys, as the first key added. That matters only
        // for keys that share its bucket, 147.
        std::vector<std::string> expected = {"obj"};
        expected.insert(expected.end(), kinds[i].keys.begin(), kinds[i].keys.end());
        // The sort has to be stable: a campfire's "logHave" and "doneHour" both lie in bucket 160,
        // and a plain sort could swap them where the document keeps the order in which they were
        // added.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::string& a, const std::string& b) { return Bucket(a) < Bucket(b); });
        EXPECT_EQ(Names(records[i]), expected) << kinds[i].object;
        EXPECT_EQ(MemberOf(records[i], "obj"), "\"" + std::string(kinds[i].object) + "\"");
    }
    // The player is the last kind, so back() is its record, and "obj" is one of the 85.
    EXPECT_EQ(records.back().size(), 85u);

    // The orders the record tables state, literally.
    const std::vector<std::pair<const char*, std::vector<std::string>>> stated = {
        {"DayNightCycle",
         {"seconds", "hoursDisplay", "minutes", "day", "hours", "obj", "generation", "year", "month"}},
        {"oHouse", {"x", "obj", "y"}},
        {"oCanoe", {"x", "obj", "durability", "y"}},
        {"oGrownTree", {"daysOld", "x", "dayCreated", "obj", "y"}},
        {"oBerryBush", {"evolveBsh", "daysOld", "x", "dayCreated", "obj", "y"}},
        {"oBodyWater", {"x", "imageIndex", "obj", "y"}},
        {"oTrunk", {"logRepair", "twigRepair", "x", "obj", "trunkDayRepair", "trunkRepaired", "y"}},
        {"oCampfire",
         {"seconds", "meatHave", "minutes", "hours", "spriteIndex", "cookTime", "x", "dayCreated", "obj",
          "logHave", "doneHour", "meatCooked", "y"}},
        {"oSnare",
         {"catchTimeM", "seconds", "set", "minutes", "hours", "x", "catchTimeH", "obj", "setTime", "caught",
          "fruitHave", "y"}},
        {"oWolf", {"state", "healthPercent", "x", "obj", "y"}},
    };
    // at(0) throws when a kind has no record, so an absent record fails the test instead of
    // reading from an empty list.
    for (const auto& [object, order] : stated)
        EXPECT_EQ(Names(RecordsOfKind(records, object).at(0)), order) << object;

    // Values as the encoder writes their kinds.
    const Members& playerRecord = records.back();
    // Both spellings of seven are expected from one inventory: slot 0 gives 7 and slot 1 gives
    // 7.000000. Code that reads or compares these values must not rely on six decimals being
    // there.
    EXPECT_EQ(MemberOf(playerRecord, "InvItem 0"), "7");
    EXPECT_EQ(MemberOf(playerRecord, "InvItem 1"), "7.000000");
    EXPECT_EQ(MemberOf(playerRecord, "playerHold"), "7");
    EXPECT_EQ(MemberOf(playerRecord, "TrunkInvItem 10"), "12.000000");
    EXPECT_EQ(MemberOf(playerRecord, "MouseAmount 0"), "9.000000");
    EXPECT_EQ(MemberOf(RecordsOfKind(records, "oBerryBush").at(0), "evolveBsh"), "3");
    EXPECT_EQ(MemberOf(RecordsOfKind(records, "oBerryBush").at(0), "dayCreated"), "1002.000000");
    EXPECT_EQ(MemberOf(RecordsOfKind(records, "oCanoeParts").at(0), "imageIndex"), "1.250000");
    // The note is the text a"b/c, a line break, then d. The quote, the slash and the line break
    // are all escaped, which keeps the document on one line.
    EXPECT_EQ(MemberOf(RecordsOfKind(records, "oGame").at(0), "noteStore"), "\"a\\\"b\\/c\\nd\"");
}

// The two examples of the format, character for character.
TEST_F(SavingWorld, AHouseAloneAndABirdAreWrittenAsTheExamplesShowThem)
{
    // The text expected below closes the document right after the house. A trunk or a player would
    // put its own record behind it, so the house's create event is named here and the player is
    // removed first.
    Quiet("ksc_Object_oHouse_Create_0");
    // The 0 destroys the player without running its Destroy event, so nothing that event does can
    // touch the world under test.
    GameProbe::CallBuiltin("instance_destroy", {Num(oPlayer), Num(0)});
    CInstance* house = Make("oHouse", 512, 384.5);
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(Run("SavingScript"), "");
    // The leading comma shows that another record comes before the house, and the closing brackets
    // show that none follows it.
    EXPECT_NE(Document().find(", { \"x\": 512.000000, \"obj\": \"oHouse\", \"y\": 384.500000 } ] }"),
              std::string::npos);

    // The house has to go before the bird is saved, or the document would hold both.
    GameProbe::CallBuiltin("instance_destroy", {Num(oHouse), Num(0)});
    CInstance* bird = Make("oBird", 812, 640.5, "InstancesActivate");
    ASSERT_NE(bird, nullptr);
    world.SetVar(bird, "state", Str("Idle"));
    // The health is set as a number and so comes out as 50.000000 without quotes, while the state
    // is a text and keeps its quotes.
    world.SetVar(bird, "healthPercent", Num(50));
    ASSERT_EQ(Run("SavingScript"), "");
    EXPECT_NE(Document().find(", { \"state\": \"Idle\", \"healthPercent\": 50.000000, \"x\": 812.000000, "
                              "\"obj\": \"oBird\", \"y\": 640.500000 } ] }"),
              std::string::npos);
}

// What a world holds at the moment of saving decides the records. Each world is one the loader
// takes (its player's globals and the saved values of what a case makes are set): the writer
// writes no other.
TEST_F(SavingWorld, RecordsFollowWhatLivesAtTheMomentOfSaving)
{
    SetPlayerGlobals();
    // A case changes the world in arrange, after the loop has cleared what earlier cases left. It
    // then states how many records of a kind the document holds and, where given, a piece of text
    // that must occur in it.
    struct Case
    {
        const char* name;
        std::function<void(SavingWorld&)> arrange;
        std::vector<std::pair<const char*, size_t>> counts; // kind, records
        const char* contains = "";
    };
    const std::vector<Case> cases = {
        {"no notebook open: no Notes record", [](SavingWorld&) {}, {{"Notes", 0}}},
        {"notebook open: its text escaped on one line",
         [](SavingWorld& w)
         {
             // The record takes its place, 700 and 800, from the instance but its text from the
             // global noteStore, so both have to be set.
             w.Make("Notes", 700, 800, "InstancesActivate");
             w.world.SetGlobal("noteStore", Str("a\"b/c\nd"));
         },
         {{"Notes", 1}},
         "{ \"x\": 700.000000, \"obj\": \"Notes\", \"noteStore\": \"a\\\"b\\/c\\nd\", \"y\": 800.000000 }"},
        {"culled scenery saved, a tree destroyed this step not",
         [](SavingWorld& w)
         {
             CInstance* bush = w.Make("oBush", 4000, 4000);
             w.world.SetVar(bush, "dayCreated", Num(1));
             w.world.SetVar(bush, "daysOld", Num(2));
             CInstance* tree = w.Make("oGrownTree", 4600, 4000);
             // Only the bush is deactivated, and it is still saved. The tree is destroyed with no
             // frame run before the save, so this also shows that the writer passes over an
             // instance that has just been destroyed.
             GameProbe::CallBuiltin("instance_deactivate_object", {Num(oBush)});
             GameProbe::CallBuiltin("instance_destroy", {Num(tree->m_ID)});
         },
         {{"oBush", 1}, {"oGrownTree", 0}}},
        {"two trunks: the trunk's globals twice",
         [](SavingWorld& w)
         {
             // The repair state lives in globals rather than in the instances, so both records
             // carry the same values. The text looked for, 5.000000, comes from the trunkDayRepair
             // set here.
             w.Make("oTrunk", 4000, 4000);
             w.Make("oTrunk", 4600, 4000);
             for (const char* name : {"logRepair", "twigRepair", "trunkRepaired"})
                 w.world.SetGlobal(name, Num(0));
             w.world.SetGlobal("trunkDayRepair", Num(5));
         },
         {{"oTrunk", 2}},
         "\"trunkDayRepair\": 5.000000"},
        {"no player: no player record",
         [](SavingWorld&) {
             GameProbe::CallBuiltin("instance_destroy", {Num(oPlayer), Num(0)});
         },
         {{"oPlayer", 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SavingWorld& w = *this;
        for (const char* kind : {"Notes", "oBush", "oGrownTree", "oTrunk", "oGrownTreeShadow", "oShadowBush"})
        {
            // Activation has to come first: destroying by object index passes over deactivated
            // instances, so the culled bush of an earlier case would survive and be counted again.
            // The shadows are cleared along with the plants they belong to.
            GameProbe::CallBuiltin("instance_activate_all");
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind)), Num(0)});
        }
        // Brings back the player that an earlier case may have destroyed, so the cases do not
        // depend on their order.
        if (Live("oPlayer").empty()) player = Make("oPlayer", kPlayerX, kPlayerY, "Instances");
        c.arrange(w);
        ASSERT_EQ(Run("SavingScript"), "");
        const std::string document = Document();
        const std::vector<Members> records = RecordsOf(document);
        for (auto [kind, count] : c.counts)
            EXPECT_EQ(RecordsOfKind(records, kind).size(), count) << kind;
        EXPECT_NE(document.find(c.contains), std::string::npos) << document;
        EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 0);
    }
}

// While the world is loading, or when `game` names no slot, nothing is written and nothing
// raised; one line says why.
TEST_F(SavingWorld, NothingIsWrittenWhileLoadingOrWithoutASlot)
{
    // The line is the whole debug output expected, so a second message fails the case just as a
    // wrong one does.
    struct Case
    {
        const char* name;
        QXRValue loading, game;
        const char* line;
    };
    // Each case leaves one reason to refuse. The loading case names a good slot, so only the
    // loading flag can stop it; the slot cases have loading at 0. An undefined value and the
    // number 1 are reported by their text, as "undefined" and "1".
    const std::vector<Case> cases = {
        {"loading", Num(1), Str("GameOne"), "SavingScript: nothing saved: the world is still loading\n"},
        {"tutorial without a slot", Num(0), QXRValue(),
         "SavingScript: nothing saved: \"undefined\" names no save slot\n"},
        {"another name", Num(0), Str("GameFour"),
         "SavingScript: nothing saved: \"GameFour\" names no save slot\n"},
        {"a number", Num(0), Num(1), "SavingScript: nothing saved: \"1\" names no save slot\n"},
        {"no clock", Num(0), Str("GameOne"), "SavingScript: nothing saved: the world has no clock\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.SetGlobal("loadingProcess", c.loading);
        world.SetGlobal("game", c.game);
        // The clock is destroyed here and not made again, so this case has to stay last: one
        // placed after it would also run without a clock.
        if (std::string(c.name) == "no clock")
            GameProbe::CallBuiltin("instance_destroy", {Num(DayNightCycle), Num(0)});
        // The text gathers over runs, so it is emptied to leave just the lines of this save for
        // the comparison.
        world.runner.debug.text.clear();
        EXPECT_EQ(Run("SavingScript"), "");
        EXPECT_EQ(world.runner.debug.text, c.line);
        // rfind with position 0 tests the start of the name and gives 0 only if it begins with
        // "saved". The walk goes into subfolders too, so a save file left anywhere below the
        // folder is found.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(world.runner.save.Path()))
            EXPECT_NE(entry.path().filename().string().rfind("saved", 0), 0u) << entry.path();
    }
}

// A main file that cannot be written (a folder, a FIFO or a link to a device in its place): the
// summaries are written only after it, so none of them changes, and one line says so.
TEST_F(SavingWorld, AMainFileThatCannotBeWrittenChangesNoSummary)
{
    MakeEveryKind();
    const std::filesystem::path main = world.runner.save / "savedGameOne.sav";
    // Each entry puts something other than a plain file at the main file's path. Opening a FIFO
    // for writing can block while nobody reads it, and a write through the link to /dev/null would
    // succeed and lose the game, so the writer has to refuse these before it writes.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a folder", [&] { std::filesystem::create_directories(main); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(main.c_str(), 0600), 0); }},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/null", main); }},
    };
    // The earlier generation 1 and day 2 differ from the 3 and 14 this world would write, so a
    // summary written by mistake shows up.
    const std::map<std::string, std::string> summaries = {
        {"savedGameOneGen.sav", std::string("Generation: 1\0", 14)},
        {"savedGameOneDays.sav", std::string("Day: 2\0", 7)},
        {"savedGameOneYears.sav", std::string("Year: 0\0", 8)},
    };
    for (const auto& [name, make] : cases)
    {
        SCOPED_TRACE(name);
        // The path has to be free before the next thing is made there, since mkfifo and
        // create_symlink fail on an existing name. remove_all takes away the link itself and not
        // the device it points to.
        std::filesystem::remove_all(main);
        make();
        for (const auto& [file, bytes] : summaries)
            world.runner.save.WriteFile(file, bytes);
        world.runner.debug.text.clear();
        ASSERT_EQ(Run("SavingScript"), "");
        // The line is searched for rather than compared with the whole output, so the failed write
        // may report its own cause beside it.
        EXPECT_NE(
            world.runner.debug.text.find(
                "SavingScript: savedGameOne.sav could not be written: the slot keeps its earlier game\n"),
            std::string::npos)
            << world.runner.debug.text;
        for (const auto& [file, bytes] : summaries)
            EXPECT_EQ(SaveFile(file), bytes) << file;
    }
}

// A folder sync that fails once each file is renamed into place: the main file holds the new
// game, so the summaries follow it and nothing says the slot kept its earlier game; each write
// names its failed sync in one line.
TEST_F(SavingWorld, AFolderSyncFailingAfterTheRenameLetsTheSummariesFollow)
{
    MakeEveryKind();
    world.runner.save.WriteFile("savedGameOneGen.sav", std::string("Generation: 1\0", 14));
    world.runner.save.WriteFile("savedGameOneDays.sav", std::string("Day: 2\0", 7));
    // Stands in for the folder sync with one that fails as an input/output error would, with errno
    // set and false returned. The hook is a global, and the override lives to the end of the test,
    // so it covers all the writes of the save below.
    ScopedOverride sync(g_LoadSaveHooks.syncFolder,
                        [](const char*)
                        {
                            errno = EIO;
                            return false;
                        });
    world.runner.debug.text.clear();
    ASSERT_EQ(Run("SavingScript"), "");
    const std::string& lines = world.runner.debug.text;
    EXPECT_EQ(lines.find("the slot keeps its earlier game"), std::string::npos) << lines;
    // The main file must hold the complete new game although its sync reported failure. That is
    // what allows the summaries to move from generation 1 to 3 and from day 2 to 14.
    EXPECT_EQ(SaveFile("savedGameOne.sav"), FileBytes(kGolden));
    EXPECT_EQ(SaveFile("savedGameOneGen.sav"), std::string("Generation: 3\0", 14));
    EXPECT_EQ(SaveFile("savedGameOneDays.sav"), std::string("Day: 14\0", 8));
    EXPECT_EQ(SaveFile("savedGameOneYears.sav"), std::string("Year: 0\0", 8));
    // Counts every place the phrase occurs, searching on from one character past the last hit.
    // Four are expected: one for the main file and one for each of the three summaries.
    size_t said = 0;
    for (size_t at = lines.find(" folder not synced: "); at != std::string::npos;
         at = lines.find(" folder not synced: ", at + 1))
        ++said;
    EXPECT_EQ(said, 4u) << lines;
}

// A world holding a value the loader's check would refuse is not written: one line names the
// fault as the loader would, and every file of the slot keeps its earlier game. The values are
// checked before anything is encoded, by the loader's own rules.
TEST_F(SavingWorld, AWorldTheLoaderWouldRefuseIsNotWritten)
{
    MakeEveryKind();
    // The record number of each kind in this world's document.
    std::map<std::string, int> element;
    // The size is taken before the entry goes in, so the first kind gets 0 and the next 1. Notes
    // is skipped because it has no record here, and counting it would put the later numbers one
    // too high.
    for (const WrittenKind& kind : WrittenKinds())
        if (std::string(kind.object) != "Notes") element.emplace(kind.object, int(element.size()));
    // Each injection sets one value and gives what puts it back.
    using Undo = std::function<void()>;
    // Nothing changes when the case table is built. The inner function runs on inject, reads the
    // old value at that moment and returns what restores it. It holds copies of the names and the
    // value, because the arguments of this outer call are gone by then.
    const auto var = [&](const char* object, const char* name, QXRValue value)
    {
        return [=, this]() -> Undo
        {
            CInstance* instance = Live(object).at(0);
            const QXRValue old = world.Var(instance, name);
            world.SetVar(instance, name, value);
            return [=, this] { world.SetVar(instance, name, old); };
        };
    };
    const auto global = [&](const char* name, QXRValue value)
    {
        return [=, this]() -> Undo
        {
            const QXRValue old = world.Global(name);
            world.SetGlobal(name, value);
            return [=, this] { world.SetGlobal(name, old); };
        };
    };
    // The column is the slot number. Row 0 holds the item and row 1 the amount, so column 3, row 0
    // of the backpack is reported as "BackpackInvItem 3".
    const auto cell = [&](const char* grid, int column, int row, QXRValue value)
    {
        return [=, this]() -> Undo
        {
            const QXRValue old = CellOf(grid, column, row);
            Cell(grid, column, row, value);
            return [=, this] { Cell(grid, column, row, old); };
        };
    };
    const auto width = [&](const char* grid, int columns, int made)
    {
        return [=, this]() -> Undo
        {
            // Cut from 7 columns to 5, the grid keeps slots 0 to 4, so "InvItem 5" is the first
            // one found missing. Undoing brings back the width but not what the cut columns held,
            // so they must hold what a widening fills in, or the golden comparison after it fails.
            GameProbe::CallBuiltin("ds_grid_resize", {world.Global(grid), Num(columns), Num(2)});
            return [=, this] {
                GameProbe::CallBuiltin("ds_grid_resize", {world.Global(grid), Num(made), Num(2)});
            };
        };
    };
    // Some values fail by kind and not by size: 2.5 lies within 0-16 but is not whole, while
    // 200000 and 99 are plainly past their limits. An undefined durability counts as missing
    // rather than as a wrong type.
    const struct
    {
        const char* name;
        const char* object; // the record at fault
        std::function<Undo()> inject;
        const char* fault;
    } cases[] = {
        {"an amount past what its column holds", "oPlayer", cell("inventory", 0, 1, Num(200000)),
         "\"InvAmount 0\" is no amount its column holds (0-16)"},
        {"a fractional amount", "oPlayer", cell("trunkInventory", 10, 1, Num(2.5)),
         "\"TrunkInvAmount 10\" is no amount its column holds (0-16)"},
        {"no such item", "oPlayer", cell("backpackInventory", 3, 0, Num(99)),
         "\"BackpackInvItem 3\" is no item number (0-40)"},
        {"a grid narrower than its panel", "oPlayer", width("inventory", 5, 7), "\"InvItem 5\" is missing"},
        {"a house far outside the world", "oHouse", var("oHouse", "y", Num(3e38)),
         "\"y\" lies outside the world"},
        {"a twig just past the margin", "oTwig", var("oTwig", "x", Num(16640.5)),
         "\"x\" lies outside the world"},
        {"a fence frame that is no number", "oFence", var("oFence", "image_index", Num(std::nan(""))),
         "\"imageIndex\" is not a finite number"},
        {"a campfire sprite that names none", "oCampfire", var("oCampfire", "sprite_index", Num(99999)),
         "\"spriteIndex\" names no sprite"},
        {"a flag that is a text", "oGame", global("tutorialHit", Str("yes")),
         "\"tutorialHit\" is not a number"},
        {"a wolf's health that is no number's text", "oWolf", var("oWolf", "healthPercent", Str("lots")),
         "\"healthPercent\" is neither a number nor a number's text"},
        {"an unset durability", "oCanoe", var("oCanoe", "durability", QXRValue()),
         "\"durability\" is missing"},
        {"a note the file gives back as a number", "oGame", global("noteGenSt", Str("@i64@12ab$i64$")),
         "\"noteGenSt\" is not a text"},
    };
    // Every earlier file differs from what this world would write, so a stray write to any of the
    // four shows. The main file is a cut document, but no load has refused it in this test, so it
    // does not itself keep the slot from being saved.
    const std::map<std::string, std::string> earlier = {
        {"savedGameOne.sav", GoldenText().substr(0, 100)},
        {"savedGameOneGen.sav", std::string("Generation: 1\0", 14)},
        {"savedGameOneDays.sav", std::string("Day: 2\0", 7)},
        {"savedGameOneYears.sav", std::string("Year: 9\0", 8)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& [file, bytes] : earlier)
            world.runner.save.WriteFile(file, bytes);
        const Undo undo = c.inject();
        world.runner.debug.text.clear();
        ASSERT_EQ(Run("SavingScript"), "");
        // The whole output is compared, so one fault gives one line. It names the record by its
        // number in the document, then its kind, then the key at fault.
        EXPECT_EQ(world.runner.debug.text,
                  "SavingScript: nothing saved: the world's document would not load: "
                  "element " +
                      std::to_string(element.at(c.object)) + " (" + c.object + "): " + c.fault + "\n");
        for (const auto& [file, bytes] : earlier)
            EXPECT_EQ(SaveFile(file), bytes) << file;
        // Put back, the world is written whole again.
        undo();
        // A matching golden file proves that the undo was complete. These are assertions because a
        // world left broken would make the later cases fail for the wrong reason.
        ASSERT_EQ(Run("SavingScript"), "");
        ASSERT_EQ(SaveFile("savedGameOne.sav"), FileBytes(kGolden));
    }
}

// A slot whose main file this run's load refused is not written while that file is there (the
// empty world the spawner then makes would replace it); once it is gone the slot is written.
TEST_F(SavingWorld, ASlotWhoseFileTheLoadRefusedIsNotWritten)
{
    MakeEveryKind();
    // The first 3000 characters break the document off before its end, which is what makes the
    // load below refuse it.
    const std::string cut = GoldenText().substr(0, 3000);
    const std::map<std::string, std::string> slot = {
        {"savedGameOne.sav", cut},
        {"savedGameOneGen.sav", std::string("Generation: 1\0", 14)},
        {"savedGameOneDays.sav", std::string("Day: 2\0", 7)},
        {"savedGameOneYears.sav", std::string("Year: 0\0", 8)},
    };
    for (const auto& [file, bytes] : slot)
        world.runner.save.WriteFile(file, bytes);
    // The load has to run before the save, since its refusal is what the writer remembers. The
    // golden file expected for the second slot further down shows that the refused load left this
    // world as it was.
    ASSERT_EQ(Run("LoadingScript"), "");
    world.runner.debug.text.clear();
    ASSERT_EQ(Run("SavingScript"), "");
    EXPECT_EQ(world.runner.debug.text,
              "SavingScript: nothing saved: savedGameOne.sav was not loaded and is kept as it was\n");
    for (const auto& [file, bytes] : slot)
        EXPECT_EQ(SaveFile(file), bytes) << file;
    // Another slot is written as ever.
    world.SetGlobal("game", Str("GameTwo"));
    // The refusal belongs to the slot and not to the run: with the same world, GameTwo is written
    // in full while GameOne is still held back.
    ASSERT_EQ(Run("SavingScript"), "");
    EXPECT_EQ(SaveFile("savedGameTwo.sav"), FileBytes(kGolden));

    // Going back to the refused slot within the same run shows that removing the file is enough to
    // lift the refusal. The day file then moves from 2 to 14 with it.
    world.SetGlobal("game", Str("GameOne"));
    std::filesystem::remove(world.runner.save / "savedGameOne.sav");
    ASSERT_EQ(Run("SavingScript"), "");
    EXPECT_EQ(SaveFile("savedGameOne.sav"), FileBytes(kGolden));
    EXPECT_EQ(SaveFile("savedGameOneDays.sav"), std::string("Day: 14\0", 8));
}
