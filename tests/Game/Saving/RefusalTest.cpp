// Damaged and hand-edited save files: the loader refuses them with one line before it creates or
// sets anything, the game goes on; and a seeded mutation of a whole save either loads or is
// refused, never a runtime error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <set>

#include "Game/Support/SaveCheck.h"
#include "tests/Game/Saving/SavingWorld.h"

namespace
{
// The text without member `key` of the record at `index` (0-based) in the root list.
std::string WithoutMember(const std::string& text, size_t index, const std::string& key)
{
    // The search starts at the list's key, so the document's own opening brace lies behind it and
    // the first '{' found opens record 0.
    size_t at = text.find("\"ROOT\": [");
    for (size_t i = 0; i <= index; ++i)
        at = text.find('{', at + 1);
    // The record's closing " }" bounds the searches below; a key found past it belongs to a later
    // record, and the text then comes back unchanged.
    const size_t end = text.find(" }", at);
    const size_t member = text.find("\"" + key + "\": ", at);
    if (member == std::string::npos || member > end) return text;
    size_t next = text.find(", \"", member);
    if (next == std::string::npos || next > end) // the last member: drop the comma before it
    {
        // Cutting from the comma to the closing " }" keeps the JSON well formed: { "x": 1, "y": 2
        // } without y becomes { "x": 1 }.
        const size_t comma = text.rfind(',', member);
        return text.substr(0, comma) + text.substr(end);
    }
    // Skipping the comma and the space puts the next key's quote where the removed key began: {
    // "x": 1, "y": 2 } without x becomes { "y": 2 }.
    return text.substr(0, member) + text.substr(next + 2);
}
} // namespace

// A refusal is checked by taking a Snapshot, writing a bad slot, running the loader and comparing
// a second Snapshot. Where a load may succeed and change the world, Ids and RemoveMadeSince clear
// its instances away instead.
class SaveRefusal : public SavingWorld
{
public:
    // What a refused load must leave as it was.
    struct State
    {
        size_t instances;
        // Values are kept as text in the fixed order Snapshot reads them, so two states compare
        // position by position.
        std::vector<std::string> values;
        int32_t nextMap;
        bool operator==(const State&) const = default;
    };
    State Snapshot()
    {
        State state{GameProbe::AllInstances().size(), {}, 0};
        for (const char* name :
             {"hungerValue", "noteStore", "noteGenSt", "logRepair", "tutorialHit", "playerHold"})
            state.values.push_back(TextOf(world.Global(name)));
        for (const char* name : {"day", "generation"})
            state.values.push_back(TextOf(world.Var(clock, name)));
        state.values.push_back(TextOf(world.Var(player, "x")));
        // Both rows of each column are read, 7 + 16 + 13 + 1 = 37 columns and so 74 cells, which
        // makes a single changed slot enough to tell two states apart.
        for (auto [grid, width] : {std::pair{"inventory", 7},
                                   {"trunkInventory", 16},
                                   {"backpackInventory", 13},
                                   {"mouse_slot", 1}})
            for (int c = 0; c < width; ++c)
                for (int row : {0, 1})
                    state.values.push_back(TextOf(
                        GameProbe::CallBuiltin("ds_grid_get", {world.Global(grid), Num(c), Num(row)})));
        // The next map the table gives: a container the load left behind would take it.
        const QXRValue map = GameProbe::CallBuiltin("ds_map_create");
        state.nextMap = int32_t(map.val);
        // The probe map must be given back, or each Snapshot would itself use up a map number and
        // differ from the one before.
        GameProbe::CallBuiltin("ds_map_destroy", {map});
        return state;
    }
    void WriteSlot(const std::string& bytes)
    {
        // Whatever holds the name goes first, since it may be a folder, a pipe or a file without
        // permissions, none of which can simply be written over. A missing file is no error here.
        std::filesystem::remove_all(world.runner.save / "savedGameOne.sav");
        world.runner.save.WriteFile("savedGameOne.sav", bytes);
    }
    // Every instance made since `before` (ids), destroyed without its destroy event.
    void RemoveMadeSince(const std::set<int32_t>& before)
    {
        // Deactivated instances are out of reach of GameMaker's ordinary instance functions, so
        // they are woken before the destroy calls.
        GameProbe::CallBuiltin("instance_activate_all");
        for (CInstance* instance : GameProbe::AllInstances())
            if (!before.count(instance->m_ID))
                GameProbe::CallBuiltin("instance_destroy", {Num(instance->m_ID), Num(0)});
    }
    static std::set<int32_t> Ids()
    {
        std::set<int32_t> ids;
        for (CInstance* instance : GameProbe::AllInstances())
            ids.insert(instance->m_ID);
        return ids;
    }
};

TEST_F(SaveRefusal, DamagedFilesAreRefusedWithOneLineAndChangeNothing)
{
    MakeEveryKind();
    // Snapshot reads this global, so a refused load that still put another note in its place would
    // show.
    world.SetGlobal("noteStore", Str("mine"));
    const std::string golden = GoldenText();
    // With an empty text every Replaced below would yield an empty file, and the cases would no
    // longer test what their names say.
    ASSERT_FALSE(golden.empty());

    struct Case
    {
        // `bytes` is the file without its closing NUL; `fault` is the end of the expected line,
        // after "not loaded: ".
        std::string name, bytes, fault;
    };
    // Replaced changes only the first match, so some search texts include the neighbouring "obj"
    // member to hit the intended record. Element numbers are 0-based places in the list. Several
    // values sit just past a limit: 17 where 16 is the most, 26 where item 36 allows 25. 1e300
    // overflows single precision and fails as not finite, while 3e38 still fits and so reaches the
    // world bounds check.
    std::vector<Case> cases = {
        {"0 bytes", "", "no list under \"ROOT\""},
        {"cut mid-text", golden.substr(0, golden.size() / 2), "no list under \"ROOT\""},
        {"braces around broken text", "{ \"ROOT\": [ { \"x\" 1 } ] }", "cannot be read as a JSON document"},
        {"not JSON", "this is no save", "no list under \"ROOT\""},
        {"an array", "[ { \"obj\": \"oTwig\" } ]", "no list under \"ROOT\""},
        {"no ROOT", "{ \"root\": [ ] }", "no list under \"ROOT\""},
        {"ROOT not a list", "{ \"ROOT\": 3 }", "no list under \"ROOT\""},
        {"an element that is a number", "{ \"ROOT\": [ 5 ] }", "element 0 is not an object"},
        {"no obj", "{ \"ROOT\": [ { \"x\": 1, \"y\": 2 } ] }", "element 0 has no text under \"obj\""},
        {"x not a number",
         Replaced(golden, "\"x\": 4160.000000, \"obj\": \"oHouse\"", "\"x\": NaN, \"obj\": \"oHouse\""),
         "element 1 (oHouse): \"x\" is not a finite number"},
        {"x past single precision",
         Replaced(golden, "\"x\": 3520.000000, \"obj\": \"oTwig\"", "\"x\": 1e300, \"obj\": \"oTwig\""),
         "element 23 (oTwig): \"x\" is not a finite number"},
        {"a sprite that does not exist",
         Replaced(golden, "\"spriteIndex\": 76.000000", "\"spriteIndex\": 9999"),
         "element 13 (oCampfire): \"spriteIndex\" names no sprite"},
        {"item 99", Replaced(golden, "\"InvItem 3\": 0.000000", "\"InvItem 3\": 99"),
         "element 62 (oPlayer): \"InvItem 3\" is no item number (0-40)"},
        {"item 2.5", Replaced(golden, "\"InvItem 3\": 0.000000", "\"InvItem 3\": 2.5"),
         "element 62 (oPlayer): \"InvItem 3\" is no item number (0-40)"},
        {"a state that is a number", Replaced(golden, "\"state\": \"Idle\"", "\"state\": 1"),
         "element 15 (oBird): \"state\" is not a text"},
        {"a bird's health as text",
         Replaced(golden, "\"healthPercent\": 50.000000", "\"healthPercent\": \"50\""),
         "element 15 (oBird): \"healthPercent\" is not a number"},
        {"a deer's health that spells no number",
         Replaced(golden, "\"healthPercent\": 100.000000", "\"healthPercent\": \"lots\""),
         "element 18 (oDeer): \"healthPercent\" is neither a number nor a number's text"},
        {"a house far out", Replaced(golden, "\"oHouse\", \"y\": 3200.500000", "\"oHouse\", \"y\": 3e38"),
         "element 1 (oHouse): \"y\" lies outside the world"},
        {"a twig past the margin",
         Replaced(golden, "\"x\": 3520.000000, \"obj\": \"oTwig\"", "\"x\": -641, \"obj\": \"oTwig\""),
         "element 23 (oTwig): \"x\" lies outside the world"},
        {"an amount of 200,000", Replaced(golden, "\"InvAmount 0\": 3.000000", "\"InvAmount 0\": 200000"),
         "element 62 (oPlayer): \"InvAmount 0\" is no amount its column holds (0-16)"},
        {"17 in a stack", Replaced(golden, "\"InvAmount 1\": 16.000000", "\"InvAmount 1\": 17"),
         "element 62 (oPlayer): \"InvAmount 1\" is no amount its column holds (0-16)"},
        {"a negative amount",
         Replaced(golden, "\"TrunkInvAmount 10\": 5.000000", "\"TrunkInvAmount 10\": -1"),
         "element 62 (oPlayer): \"TrunkInvAmount 10\" is no amount its column holds (0-16)"},
        {"half a unit", Replaced(golden, "\"MouseAmount 0\": 9.000000", "\"MouseAmount 0\": 2.5"),
         "element 62 (oPlayer): \"MouseAmount 0\" is no amount its column holds (0-16)"},
        {"a shovel past its uses",
         Replaced(Replaced(golden, "\"InvItem 3\": 0.000000", "\"InvItem 3\": 36"),
                  "\"InvAmount 3\": 0.000000", "\"InvAmount 3\": 26"),
         "element 62 (oPlayer): \"InvAmount 3\" is no amount its column holds (0-25)"},
    };
    // Each key every record's row reads, missing in turn (the optional additions aside).
    const std::vector<Members> records = RecordsOf(golden);
    // `r` serves both as the record to cut and as the element number the loader must name.
    for (size_t r = 0; r < records.size(); ++r)
    {
        for (const auto& [key, value] : records[r])
        {
            // The kind is looked up for each key because "obj" need not be a record's first
            // member; the substr strips its quotes, so "oDeer" in quotes becomes the bare name the
            // message shows.
            const std::string kind = [&]
            {
                for (const auto& [k, v] : records[r])
                    if (k == "obj") return v.substr(1, v.size() - 2);
                return std::string();
            }();
            // A missing "obj" gives a different message, covered by the "no obj" case. The rfind
            // at position 0 is a prefix test, matching keys such as "MouseAmount 0".
            if (key == "obj" || key == "noteStore" || key == "noteGenSt" || key.rfind("Mouse", 0) == 0 ||
                (kind == "oBerryBushGrow" && key == "evolveBsh"))
                continue;
            cases.push_back({kind + " without " + key, WithoutMember(golden, r, key),
                             "element " + std::to_string(r) + " (" + kind + "): \"" + key + "\" is missing"});
        }
    }

    // Taken once, before the first load, and compared after every case, so changes that build up
    // over several loads are noticed too.
    const State before = Snapshot();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A save ends with a NUL byte, so the "0 bytes" case is really a file of one byte; the
        // truly empty file follows further down and gets another message.
        WriteSlot(c.bytes + '\0');
        world.runner.debug.text.clear();
        ASSERT_EQ(Run("LoadingScript"), "");
        // The whole output is compared, so a second line fails as surely as a wrong one.
        EXPECT_EQ(world.runner.debug.text, "LoadingScript: savedGameOne.sav not loaded: " + c.fault + "\n");
        EXPECT_TRUE(Snapshot() == before);
    }

    // An empty file (a crash before the first byte), and one larger than a save may be: refused
    // before a byte is decoded.
    for (const std::string& bytes : {std::string(), std::string(size_t(kSaveFileMostBytes) + 1, ' ')})
    {
        // The trace shows the size, as the larger text would flood the output.
        SCOPED_TRACE(bytes.size());
        // No NUL is added here: the sizes must be exactly 0 and one byte over the limit.
        WriteSlot(bytes);
        world.runner.debug.text.clear();
        ASSERT_EQ(Run("LoadingScript"), "");
        EXPECT_EQ(world.runner.debug.text,
                  "LoadingScript: savedGameOne.sav not loaded: cannot be read as a JSON document\n");
        EXPECT_TRUE(Snapshot() == before);
    }

    // Files that cannot be read: a folder and a pipe of the file's name, an unreadable file.
    std::vector<std::pair<std::string, std::function<void()>>> unreadable = {
        {"a folder", [&] { std::filesystem::create_directories(world.runner.save / "savedGameOne.sav"); }},
        {"a pipe", [&] { ASSERT_EQ(mkfifo((world.runner.save / "savedGameOne.sav").c_str(), 0600), 0); }},
    };
    if (geteuid() != 0) // root reads any file
        unreadable.push_back({"no read permission", [&]
                              {
                                  WriteSlot(golden + '\0');
                                  // The content is an undamaged save, so only the missing
                                  // permission can cause the refusal.
                                  chmod((world.runner.save / "savedGameOne.sav").c_str(), 0);
                              }});
    for (const auto& [name, make] : unreadable)
    {
        SCOPED_TRACE(name);
        // The name must be free first, as mkfifo fails on an existing path.
        std::filesystem::remove_all(world.runner.save / "savedGameOne.sav");
        // Opening a pipe for reading normally waits for a writer, so a loader that just opened it
        // would hang here. An ASSERT inside a maker leaves only that lambda, not the test.
        make();
        world.runner.debug.text.clear();
        ASSERT_EQ(Run("LoadingScript"), "");
        // Only the presence of the refusal line is required, so other output may stand beside it.
        EXPECT_NE(world.runner.debug.text.find(
                      "LoadingScript: savedGameOne.sav not loaded: cannot be read as a JSON document\n"),
                  std::string::npos)
            << world.runner.debug.text;
        EXPECT_TRUE(Snapshot() == before);
    }
    std::filesystem::remove_all(world.runner.save / "savedGameOne.sav");

    // The game goes on.
    world.runner.debug.text.clear();
    // All 60 frames must run to the end after the whole series of refused loads.
    EXPECT_EQ(world.Frames(60), 60);
    EXPECT_EQ(world.runner.debug.text.find("ERROR"), std::string::npos) << world.runner.debug.text;
}

// A few thousand byte flips, cuts and member removals of a whole save: each file loads or is
// refused, never a runtime error (nor, in the sanitizer build, a memory fault).
TEST_F(SaveRefusal, MutatedSavesLoadOrAreRefused)
{
    const std::string golden = GoldenText();
    ASSERT_FALSE(golden.empty());
    const std::vector<Members> records = RecordsOf(golden);
    // Taken before the first load, so that instances already in the world survive each round's
    // clearing.
    const std::set<int32_t> before = Ids();
    // The fixed seed and plain remainders give the same files on each run, since the standard
    // fixes this generator's output but not that of its distributions.
    std::mt19937 random(20240611);
    int loaded = 0, refused = 0;
    // Each of the three mutations gets 800 rounds, each starting from a fresh copy of the
    // undamaged text.
    for (int round = 0; round < 2400; ++round)
    {
        std::string text = golden;
        switch (round % 3)
        {
        case 0:
            // One to three bytes are overwritten with random values; a draw may repeat a place or
            // the byte already there, so a round can leave the text as it was.
            for (int flips = 1 + int(random() % 3); flips > 0; --flips)
                text[random() % text.size()] = char(random() % 256);
            break;
        case 1:
            // The new length is at most one less than the old, so a cut always removes something.
            text.resize(random() % text.size());
            break;
        default:
        {
            // Any member may be drawn, including the optional ones whose absence the loader
            // accepts.
            const size_t r = random() % records.size();
            text = WithoutMember(text, r, records[r][random() % records[r].size()].first);
        }
        }
        WriteSlot(text + '\0');
        world.runner.debug.text.clear();
        const std::string raised = Run("LoadingScript");
        // The message carries the round and the full text, enough to replay the failing file.
        ASSERT_EQ(raised, "") << "round " << round << ": " << text;
        (world.runner.debug.text.find("not loaded") == std::string::npos ? loaded : refused) += 1;
        // Without this, the instances of each successful load would pile up over the rounds.
        // Globals keep what the load set.
        RemoveMadeSince(before);
    }
    // Both outcomes must occur: if all files were refused, loading altered records would go
    // untested, and if none were, the checks would.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
