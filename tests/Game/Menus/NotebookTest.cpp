// The notebook: the editor's step as rows of text, keys and typed characters (the limits, the
// caret, a typed "|", a text copied without its caret, the re-wrap only after an edit), its draw,
// the clear button, the controller's N while the notebook is open, and the book left in the world
// (its two presses, its removal on water and on the "Coll" layer).
#include <cmath>

#include "tests/Game/Menus/MenusWorld.h"

namespace
{
constexpr int32_t kBackspace = 8, kTab = 9, kEnter = 13, kAnyKey = 1, kE = 69, kN = 78;

std::string Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "x\n";
    return text;
}
} // namespace

class Notebook : public PlayWorld
{
protected:
    void SetUp() override
    {
        PlayWorld::SetUp();
        ControllerStep({kN});
        ASSERT_EQ(world.Global("notesOpen").val, 1);
        notes = Only(world, "Notes");
        ASSERT_NE(notes, nullptr);
        QXKSC_draw_set_font(fntMain);
    }
    // One step of the editor from `text`, with `typed` in keyboard_string and `keys` gone down.
    std::string Edit(const std::string& text, const char* typed, std::set<int32_t> keys)
    {
        world.SetGlobal("noteStore", Str(text.c_str()));
        GameProbe::SetGlobal("keyboard_string", Str(typed));
        if (!keys.empty()) keys.insert(kAnyKey);
        Run(notes, EVENT_STEP, 0, std::move(keys));
        EXPECT_EQ(TextOf(GameProbe::Global("keyboard_string")), "\"\"") << "emptied every step";
        return TextOfString(&static_cast<const RValue&>(world.Global("noteStore")));
    }
    std::string Wrapped(const std::string& text)
    {
        return TextOfString(&static_cast<const RValue&>(
            world.CallScript("sTextWrap", {Str(text.c_str()), Num(330), Str(" \n"), Num(1)})));
    }

    CInstance* notes = nullptr;
};

TEST_F(Notebook, TheEditorAppliesKeysInFrontOfTheCaretWithinItsLimits)
{
    const std::string full22 = Lines(22) + "y|", full23 = Lines(23) + "y|";
    const struct
    {
        const char* what;
        std::string before;
        const char* typed;
        std::set<int32_t> keys;
        std::string after;
    } rows[] = {
        {"a letter into an empty page", "", "a", {kAnyKey}, "a|"},
        {"another", "a|", "b", {kAnyKey}, "ab|"},
        {"backspace", "ab|", "", {kBackspace}, "a|"},
        {"backspace to the caret", "a|", "", {kBackspace}, "|"},
        {"backspace on the caret alone", "|", "", {kBackspace}, "|"},
        {"enter", "ab|", "", {kEnter}, "ab\n|"},
        {"tab", "ab|", "", {kTab}, "ab    |"},
        {"text typed with enter is dropped", "ab|", "q", {kEnter}, "ab\n|"},
        {"enter, tab and backspace in one step", "ab|", "", {kEnter, kTab, kBackspace}, "ab\n   |"},
        {"no key: typed text dropped", "ab|", "q", {}, "ab|"},
        {"a typed caret goes in front of the caret", "ab|", "|", {kAnyKey}, "ab||"},
        {"and the text then stays", "ab||", "", {}, "ab||"},
        {"a text without its caret", "abc", "d", {kAnyKey}, "abdc|"},
        {"a key typing nothing on an empty page", "", "", {kAnyKey}, ""},
        {"enter on an empty page", "", "", {kEnter}, "\n|"},
        {"22 lines: enter refused", full22, "", {kEnter}, full22},
        {"22 lines: text still goes in", full22, "z", {kAnyKey}, Lines(22) + "yz|"},
        {"22 lines: tab too", full22, "", {kTab}, Lines(22) + "y    |"},
        {"22 lines: no caret appended", Lines(22) + "y", "", {}, Lines(22) + "y"},
        {"23 lines: text refused", full23, "z", {kAnyKey}, full23},
        {"23 lines: tab refused", full23, "", {kTab}, full23},
        {"23 lines: backspace works", full23, "", {kBackspace}, Lines(23) + "|"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Edit(r.before, r.typed, r.keys), r.after) << r.what;
    // The editor follows the page.
    CInstance* page = Only(world, "oNoteBook");
    world.CallEvent(page, EVENT_STEP, 0);
    Run(notes, EVENT_STEP, 0);
    EXPECT_EQ(world.Var(notes, "x").val, View("x") + 295);
    EXPECT_EQ(world.Var(notes, "y").val, View("y") + 40);
    EXPECT_EQ(world.Var(notes, "depth").val, -25010);
    EXPECT_EQ(world.Var(page, "depth").val, -25000);
}

TEST_F(Notebook, ALongLineIsWrappedAtTheEditAndAStableTextStaysAsItIs)
{
    std::string text = "a";
    while (text.size() < 200)
        text += " word";
    const std::string wrapped = Edit(text + "|", "s", {kAnyKey});
    EXPECT_EQ(wrapped, Wrapped(text + "s|"));
    EXPECT_NE(wrapped.find(" \n"), std::string::npos);
    // A line that fits only without its break text: each wrap adds a line to it, so a text that
    // nobody edits must not be wrapped again.
    // A first line W fits with one trailing space but not with two: found by widening W.
    std::string unstable;
    const auto width = [](const std::string& text)
    { return GameProbe::CallBuiltin("string_width", {Str(text.c_str())}).val; };
    for (std::string line = "a"; line.size() < 400 && unstable.empty(); line += line.size() % 4 ? "i" : "a")
    {
        if (width(line + " ") > 330 || width(line + "  ") <= 330) continue;
        const std::string once = Wrapped(line + " " + std::string(60, 'z') + "|");
        if (Wrapped(once) != once) unstable = once;
    }
    ASSERT_FALSE(unstable.empty());
    world.SetGlobal("noteStore", Str(unstable.c_str()));
    for (int step = 0; step < 5; ++step)
        Run(notes, EVENT_STEP, 0);
    EXPECT_EQ(TextOfString(&static_cast<const RValue&>(world.Global("noteStore"))), unstable);
}

TEST_F(Notebook, TheDrawPutsTheTextInBlackAndTheStateBack)
{
    world.SetGlobal("noteStore", Str("hello|"));
    world.SetVar(notes, "x", Num(12));
    world.SetVar(notes, "y", Num(34));
    QXKSC_draw_set_colour(0x00FF00);
    QXKSC_draw_set_font(-1);
    QXKSC_draw_set_halign(2);
    RowRecorder rows({"draw_text"});
    world.CallEvent(notes, EVENT_DRAW, 0);
    ASSERT_EQ(RowRecorder::Of("draw_text").size(), 1u);
    EXPECT_EQ(RowRecorder::Of("draw_text")[0].args, (std::vector<std::string>{"12", "34", "\"hello|\""}));
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_color")), TextOf(Num(0x00FF00)));
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_font")), "-1");
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_halign")), "0");
}

TEST_F(Notebook, TheClearButtonEmptiesBothTextsAndNPressedAgainMakesNoSecondEditor)
{
    world.SetGlobal("noteStore", Str("notes|"));
    world.SetGlobal("noteGenSt", Str("old"));
    CInstance* clear = Only(world, "oDelete");
    EXPECT_EQ(world.Var(clear, "depth").val, -25010);
    PutPointerAt(clear, -1, 0);
    Run(clear, EVENT_STEP, 0, {}, true);
    EXPECT_EQ(Frame(clear), 0);
    EXPECT_EQ(TextOf(world.Global("noteStore")), "\"notes|\"");
    ClickStep("oDelete");
    EXPECT_EQ(Frame(clear), 1);
    EXPECT_EQ(TextOf(world.Global("noteStore")), "\"\"");
    EXPECT_EQ(TextOf(world.Global("noteGenSt")), "\"\"");
    // An "n" typed into the notes: the controller makes no second set.
    EXPECT_EQ(Edit("", "n", {kN}), "n|");
    ControllerStep({kN});
    EXPECT_EQ(Count("Notes"), 1u);
    EXPECT_EQ(Count("oNoteBook"), 1u);
    EXPECT_EQ(Count("oDelete"), 1u);
    // Escape closes it; the controller removes the three.
    ControllerStep({27});
    ControllerStep();
    EXPECT_EQ(Count("Notes") + Count("oNoteBook") + Count("oDelete"), 0u);
}

TEST_F(Notebook, TheBookLeftInTheWorldShowsTheLetterThenGoes)
{
    ControllerStep({27});
    ControllerStep();
    CInstance* player = Only(world, "oPlayer");
    ASSERT_NE(player, nullptr);
    const double x = world.Var(player, "x").val, y = world.Var(player, "y").val;
    GameProbe::Create(x, y, "Instances", oNoteBookItem);
    CInstance* book = Only(world, "oNoteBookItem");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(world.Var(book, "depth").val, -world.Var(book, "y").val);
    world.SetGlobal("noteGenSt", Str("the past"));
    world.SetGlobal("noteStore", Str("mine|"));
    Run(book, EVENT_COLLISION, oPlayer); // no E: nothing
    EXPECT_EQ(world.Global("notebooklost").val, 0);
    world.SetGlobal("notesOpen", Num(1)); // an "e" typed into a note: nothing either
    Run(book, EVENT_COLLISION, oPlayer, {kE});
    EXPECT_EQ(world.Global("gamePaused").val, 0);
    EXPECT_EQ(world.Global("notebooklost").val, 0);
    world.SetGlobal("notesOpen", Num(0));
    Run(book, EVENT_COLLISION, oPlayer, {kE});
    EXPECT_EQ(world.Global("gamePaused").val, 1);
    EXPECT_EQ(world.Global("notebooklost").val, 1);
    EXPECT_EQ(TextOf(world.Global("noteStore")), "\"the past\"");
    EXPECT_EQ(Count("oNoteBookItem"), 1u);
    ControllerStep();
    EXPECT_EQ(Count("oResume"), 0u) << "no pause menu over the letter";
    Run(book, EVENT_COLLISION, oPlayer, {kE});
    EXPECT_EQ(world.Global("gamePaused").val, 0);
    EXPECT_EQ(world.Global("notebooklost").val, 0);
    EXPECT_EQ(Count("oNoteBookItem"), 0u);

    // Made on water or on a "Coll" tile, it removes itself at once.
    GameProbe::Create(x + 2000, y, "InstancesActivate", oBodyWater);
    GameProbe::Create(x + 2000, y, "Instances", oNoteBookItem);
    EXPECT_EQ(Count("oNoteBookItem"), 0u) << "on water";
    const QXRValue map = GameProbe::CallBuiltin("layer_tilemap_get_id",
                                                {GameProbe::CallBuiltin("layer_get_id", {Str("Coll")})});
    const double tx = 200, ty = 200;
    GameProbe::CallBuiltin("tilemap_set_width", {map, Num(64)});
    GameProbe::CallBuiltin("tilemap_set_height", {map, Num(64)});
    GameProbe::CallBuiltin("tilemap_set", {map, Num(1), Num(std::floor(tx / 16)), Num(std::floor(ty / 16))});
    GameProbe::Create(tx, ty, "Instances", oNoteBookItem);
    EXPECT_EQ(Count("oNoteBookItem"), 0u) << "on a tile";
    GameProbe::Create(tx + 32, ty, "Instances", oNoteBookItem);
    EXPECT_EQ(Count("oNoteBookItem"), 1u) << "beside it";
}
