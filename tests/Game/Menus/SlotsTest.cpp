// The slot screen: the slot buttons' frames, depth, delete button and summary drawing by what the
// slot's files hold, their clicks, the warning box that idles them, the delete buttons' presses
// (also in the frame they happen, with two saved slots, and on a slot button), and the warning
// box's two buttons.
#include <filesystem>
#include <fstream>

#include "tests/Game/Menus/MenusWorld.h"
#include "tests/Game/Menus/SmallSave.h"

namespace
{
const std::string kNul("\0", 1);

// A process id no process has (every id lies below the system's bound), as text.
std::string DeadProcess()
{
    std::ifstream bound("/proc/sys/kernel/pid_max");
    long pidMax = 0;
    bound >> pidMax;
    return std::to_string(pidMax);
}
} // namespace

class Slots : public MenusWorld
{
protected:
    // One slot's files: the main save and the three summaries, each present or not.
    void Files(const char* slot, bool main, bool summaries)
    {
        const std::string base = std::string("saved") + slot;
        for (const char* end : {".sav", "Gen.sav", "Days.sav", "Years.sav"})
            std::filesystem::remove(SavePath(base + end));
        if (main) WriteSave(base + ".sav", "{ \"ROOT\": [ ] }" + kNul);
        if (!summaries) return;
        WriteSave(base + "Gen.sav", "Generation: 3" + kNul);
        WriteSave(base + "Days.sav", "Day: 14\r\nnot shown" + kNul);
        WriteSave(base + "Years.sav", "Year: 0" + kNul);
    }
    // A slot button of `object` made at (100, 250), away from the title's own buttons.
    CInstance* MakeSlot(int32_t object)
    {
        const int32_t id = GameProbe::Create(100, 250, "Instances", object);
        for (CInstance* made : GameProbe::Instances(object))
            if (world.Var(made, "id").val == id) return made;
        return nullptr;
    }
    // The draw_text calls of one draw event of `button`, as "x y text".
    std::vector<std::string> Drawn(CInstance* button)
    {
        RowRecorder rows({"draw_text"});
        world.CallEvent(button, EVENT_DRAW, 0);
        std::vector<std::string> lines;
        for (const RowCall& call : RowRecorder::Of("draw_text"))
            lines.push_back(call.args.at(0) + " " + call.args.at(1) + " " + call.args.at(2));
        return lines;
    }
};

TEST_F(Slots, WhatASlotButtonShowsFollowsItsFiles)
{
    const struct
    {
        const char* what;
        bool main, summaries, hovered;
        double frame, depth;
        size_t deleteButtons;
        std::vector<std::pair<double, const char*>> lines; // drawn: below the button's y, text
    } cases[] = {
        {"no files", false, false, false, 0, -1000, 0, {}},
        {"no files, hovered", false, false, true, 1, -1001, 0, {}},
        {"summaries only", false, true, false, 0, -1000, 0, {}},
        {"a save without summaries",
         true,
         false,
         false,
         2,
         -1000,
         1,
         {{10, "Generation: Error Loading Data"},
          {18, "Day: Error Loading Data"},
          {26, "Year: Error Loading Data"}}},
        {"a save, hovered",
         true,
         true,
         true,
         3,
         -1001,
         1,
         {{13, "Generation: 3"}, {21, "Day: 14"}, {29, "Year: 0"}}},
        {"a save", true, true, false, 2, -1000, 1, {{10, "Generation: 3"}, {18, "Day: 14"}, {26, "Year: 0"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Files("GameOne", c.main, c.summaries);
        CInstance* button = MakeSlot(oNewGameOne);
        ASSERT_NE(button, nullptr);
        world.CallEvent(button, EVENT_STEP, 0);
        if (c.hovered)
            PutPointerAt(button, 2, 2);
        else
            PutPointerAt(button, -2, 2);
        world.CallEvent(button, EVENT_STEP, 0);
        EXPECT_EQ(Frame(button), c.frame);
        EXPECT_EQ(world.Var(button, "depth").val, c.depth);
        world.CallEvent(button, EVENT_STEP, 0); // never a second delete button
        ASSERT_EQ(Count("oFileDeleteOne"), c.deleteButtons);
        if (c.deleteButtons)
        {
            CInstance* remove = Only(world, "oFileDeleteOne");
            // Made by the first step, the button then at (100, 250).
            EXPECT_EQ(world.Var(remove, "x").val, 182);
            EXPECT_EQ(world.Var(remove, "y").val, 240);
        }
        // The drawing state found is put back; the alignments end left and top; an empty slot's
        // draw changes none of it.
        std::vector<std::string> lines;
        for (const auto& [below, text] : c.lines)
            lines.push_back(TextOf(world.Var(button, "x")) + " " +
                            TextOf(Num(world.Var(button, "y").val + below)) + " \"" + text + "\"");
        QXKSC_draw_set_colour(0x00FF00);
        QXKSC_draw_set_font(-1);
        QXKSC_draw_set_halign(2);
        QXKSC_draw_set_valign(2);
        EXPECT_EQ(Drawn(button), lines);
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_color")), TextOf(Num(0x00FF00)));
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_font")), "-1");
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_halign")), c.main ? "0" : "2");
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_valign")), c.main ? "0" : "2");
        // Each line, centred on its y in font 2, ends inside the button's picture as it is drawn
        // (its height times image_yscale below the origin), the hovered one too.
        GameProbe::CallBuiltin("draw_set_font", {Num(fntMain)});
        const double edge = (GameProbe::CallBuiltin("sprite_get_height", {Num(sSlotOne)}).val -
                             GameProbe::CallBuiltin("sprite_get_yoffset", {Num(sSlotOne)}).val) *
                            world.Var(button, "image_yscale").val;
        for (const auto& [below, text] : c.lines)
            EXPECT_LT(below + GameProbe::CallBuiltin("string_height", {Str(text)}).val / 2, edge) << text;
        GameProbe::CallBuiltin("instance_destroy", {Num(oNewGameOne)});
        GameProbe::CallBuiltin("instance_destroy", {Num(oFileDeleteOne)});
        world.Frames(1);
    }
}

// A summary is shown only as the saving script writes it, a label and a short number; anything
// else (text, another label, a line of a megabyte, an empty line) shows as damaged, as a missing
// summary does, and is never drawn at its own length.
TEST_F(Slots, ASummaryThatIsNoSummaryLineShowsAsDamaged)
{
    const std::string damaged = "Generation: Error Loading Data";
    const struct
    {
        std::string what, bytes, shown;
    } cases[] = {
        {"a whole number", "Generation: 3", "Generation: 3"},
        {"a negative decimal", "Generation: -2.50\nmore", "Generation: -2.50"},
        {"the longest shown", "Generation: " + std::string(52, '9'), "Generation: " + std::string(52, '9')},
        {"one byte longer", "Generation: " + std::string(53, '9'), damaged},
        {"a line of a megabyte", "Generation: " + std::string(1 << 20, '7'), damaged},
        {"text", "hello", damaged},
        {"a word for the number", "Generation: three", damaged},
        {"another label", "Day: 14", damaged},
        {"no digits after the point", "Generation: 3.", damaged},
        {"an empty line", "", damaged},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Files("GameOne", true, true);
        WriteSave("savedGameOneGen.sav", c.bytes + kNul);
        CInstance* button = MakeSlot(oNewGameOne);
        ASSERT_NE(button, nullptr);
        PutPointerAt(button, -2, 2);
        world.CallEvent(button, EVENT_STEP, 0);
        const std::vector<std::string> lines = Drawn(button);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], TextOf(world.Var(button, "x")) + " " +
                                TextOf(Num(world.Var(button, "y").val + 10)) + " \"" + c.shown + "\"");
        GameProbe::CallBuiltin("instance_destroy", {Num(oNewGameOne)});
        GameProbe::CallBuiltin("instance_destroy", {Num(oFileDeleteOne)});
        world.Frames(1);
    }
}

TEST_F(Slots, AClickStartsOrResumesTheSlotsGame)
{
    for (bool saved : {false, true})
    {
        SCOPED_TRACE(saved ? "saved" : "empty");
        ASSERT_TRUE(world.GotoRoom(rmTitle));
        Files("GameThree", saved, true);
        world.SetGlobal("gameLoad", Num(0));
        world.SetGlobal("game", Str("GameOne"));
        CInstance* button = MakeSlot(oNewGameThree);
        world.Frames(1);
        PutPointerAt(button, 3, 3);
        QueuedInput::Press(1, pointerX, pointerY);
        world.Frames(1);
        QueuedInput::Release(1, pointerX, pointerY);
        EXPECT_EQ(TextOf(world.Global("game")), "\"GameThree\"");
        EXPECT_EQ(world.Global("gameLoad").val, saved ? 1 : 0);
        EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
    }
}

TEST_F(Slots, AWarningBoxIdlesTheSlotAndTitleButtons)
{
    Files("GameOne", true, true);
    CInstance* button = MakeSlot(oNewGameOne);
    world.Frames(1);
    GameProbe::Create(500, 40, "Instances", oFileWarning);
    PutPointerAt(button, 3, 3);
    world.SetGlobal("game", Str("none"));
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    QueuedInput::Release(1, pointerX, pointerY);
    EXPECT_EQ(Frame(button), 2);
    EXPECT_EQ(world.Var(button, "depth").val, -1000);
    EXPECT_EQ(TextOf(world.Global("game")), "\"none\"");
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
    EXPECT_EQ(Drawn(button).at(0), TextOf(world.Var(button, "x")) + " " +
                                       TextOf(Num(world.Var(button, "y").val + 10)) + " \"Generation: 3\"");
    // The title's own buttons idle too; the tutorial button does not.
    CInstance* saves = Only(world, "oGameSaves");
    PutPointerAt(saves, 2, 2);
    world.CallEvent(saves, EVENT_STEP, 0);
    EXPECT_EQ(Frame(saves), 0);
    CInstance* tutorial = Only(world, "oTutorial");
    PutPointerAt(tutorial, 2, 2);
    world.CallEvent(tutorial, EVENT_STEP, 0);
    EXPECT_EQ(Frame(tutorial), 1);
}

TEST_F(Slots, ADeleteButtonDeletesItsSlotsFilesAndTheSlotShowsEmptyInTheSameFrame)
{
    Files("GameOne", true, true);
    Files("GameTwo", true, false);
    std::filesystem::remove(SavePath("savedGameOneDays.sav"));
    CInstance* one = MakeSlot(oNewGameOne);
    CInstance* two = MakeSlot(oNewGameTwo);
    world.SetVar(two, "y", Num(100));
    world.Frames(2);
    ASSERT_EQ(Count("oFileDeleteOne"), 1u);
    ASSERT_EQ(Count("oFileDeleteTwo"), 1u);
    CInstance* remove = Only(world, "oFileDeleteOne");
    EXPECT_FLOAT_EQ(world.Var(remove, "image_yscale").val, 0.9);

    // A press beside the delete button (here on its slot button) deletes nothing.
    PutPointerAt(one, 2, 20);
    world.SetGlobal("gamePaused", Num(1));
    GameProbe::Create(500, 40, "Instances", oFileWarning);
    PutPointerPastEnd(remove, 1, 0);
    world.CallEvent(remove, EVENT_MOUSE, 53);
    EXPECT_TRUE(SaveExists("savedGameOne.sav"));
    // On the button (edges count), also while paused and with a warning box: its four files go,
    // the missing one skipped, with the temporary files killed writes of them left; the other
    // slot keeps its save and its own.
    const std::string gone = DeadProcess();
    const std::string temporaries[] = {"savedGameOne.sav.tmp" + gone + ".0",
                                       "savedGameOneGen.sav.tmp" + gone + ".3"};
    const std::string others = "savedGameTwo.sav.tmp" + gone + ".0";
    for (const std::string& name : temporaries)
        WriteSave(name, "half");
    WriteSave(others, "half");
    PutPointerPastEnd(remove, 0, 0);
    world.CallEvent(remove, EVENT_STEP, 0);
    EXPECT_EQ(Frame(remove), 1);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    QueuedInput::Release(1, pointerX, pointerY);
    for (const char* end : {".sav", "Gen.sav", "Days.sav", "Years.sav"})
        EXPECT_FALSE(SaveExists(std::string("savedGameOne") + end)) << end;
    for (const std::string& name : temporaries)
        EXPECT_FALSE(SaveExists(name)) << name;
    EXPECT_TRUE(SaveExists("savedGameTwo.sav"));
    EXPECT_TRUE(SaveExists(others));
    // The slot button's step of that frame found no save: empty frame, no delete button, no text.
    EXPECT_EQ(Frame(one), 0);
    EXPECT_EQ(Count("oFileDeleteOne"), 0u);
    EXPECT_EQ(Count("oFileDeleteTwo"), 1u);
    EXPECT_EQ(Drawn(one), std::vector<std::string>{});
}

TEST_F(Slots, APressOnBothADeleteButtonAndItsSlotStartsANewGame)
{
    Files("GameTwo", true, true);
    world.SetGlobal("gameLoad", Num(0));
    CInstance* button = MakeSlot(oNewGameTwo);
    world.Frames(1);
    CInstance* remove = Only(world, "oFileDeleteTwo");
    // Destroyed by other means while the save exists: back in the next step.
    GameProbe::CallBuiltin("instance_destroy", {Num(oFileDeleteTwo)});
    world.Frames(1);
    ASSERT_EQ(Count("oFileDeleteTwo"), 1u);
    remove = Only(world, "oFileDeleteTwo");
    PutPointerAt(button, 4, 4);
    world.CallEvent(remove, EVENT_STEP, 0);
    PutPointerAt(remove, 2, 2);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    QueuedInput::Release(1, pointerX, pointerY);
    EXPECT_FALSE(SaveExists("savedGameTwo.sav"));
    EXPECT_EQ(TextOf(world.Global("game")), "\"GameTwo\"");
    EXPECT_EQ(world.Global("gameLoad").val, 0);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
}

TEST_F(Slots, TheWarningBoxsButtonsAreTwoRectanglesEdgesIncluded)
{
    GameProbe::Create(300, 200, "Instances", oFileWarning);
    CInstance* box = Only(world, "oFileWarning");
    EXPECT_EQ(world.Var(box, "depth").val, -1000);
    const struct
    {
        double x, y; // the pointer, from the box's position
        double frame;
    } cases[] = {
        {-107, 40, 1}, {-41, 51, 1}, {-108, 40, 0}, {-41, 52, 0}, {46, 40, 2},
        {105, 51, 2},  {106, 45, 0}, {0, 45, 0},    {46, 39, 0},
    };
    for (const auto& c : cases)
    {
        world.SetVar(box, "x", Num(mouseX - c.x));
        world.SetVar(box, "y", Num(mouseY - c.y));
        world.CallEvent(box, EVENT_STEP, 0);
        EXPECT_EQ(Frame(box), c.frame) << c.x << ", " << c.y;
    }
    // The second button closes the box, the first goes to the game room.
    world.SetVar(box, "x", Num(mouseX - 50));
    world.SetVar(box, "y", Num(mouseY - 45));
    Click();
    EXPECT_EQ(Count("oFileWarning"), 0u);
    GameProbe::Create(mouseX + 100, mouseY - 45, "Instances", oFileWarning);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
}

TEST_F(Slots, ASaveWithThePlayersRecordResumesFromAFreshTitle)
{
    WriteSave("savedGameOne.sav", SmallSave());
    world.SetGlobal("gameLoad", Num(0));
    CInstance* button = MakeSlot(oNewGameOne);
    world.Frames(1);
    PutPointerAt(button, 3, 3);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    QueuedInput::Release(1, pointerX, pointerY);
    EXPECT_EQ(Count("oFileWarning"), 0u) << world.runner.debug.text;
    EXPECT_EQ(world.Global("gameLoad").val, 1);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
}

TEST_F(Slots, ADamagedSaveShowsTheWarningBoxInsteadOfResuming)
{
    Files("GameTwo", true, true);
    WriteSave("savedGameTwo.sav", "{ \"ROOT\": [ { \"obj\": \"oTwig\" } ] }" + kNul);
    world.SetGlobal("gameLoad", Num(0));
    world.SetGlobal("game", Str("GameOne"));
    CInstance* button = MakeSlot(oNewGameTwo);
    world.Frames(1);
    PutPointerAt(button, 3, 3);
    const auto press = [&]
    {
        QueuedInput::Press(1, pointerX, pointerY);
        world.Frames(1);
        QueuedInput::Release(1, pointerX, pointerY);
        world.Frames(1);
    };
    press();
    EXPECT_EQ(TextOf(world.Global("game")), "\"GameTwo\"");
    EXPECT_EQ(world.Global("gameLoad").val, 0);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
    EXPECT_NE(world.runner.debug.text.find("savedGameTwo.sav cannot be resumed: "), std::string::npos)
        << world.runner.debug.text;
    ASSERT_EQ(Count("oFileWarning"), 1u);
    CInstance* box = Only(world, "oFileWarning");
    EXPECT_EQ(world.Var(box, "x").val, View("x") + View("width") / 2);
    EXPECT_EQ(world.Var(box, "y").val, View("y") + View("height") / 2);
    // The slot idles while the box stands: a second press makes no second box.
    press();
    EXPECT_EQ(Count("oFileWarning"), 1u);
    // The box's second button closes it; its first starts a new game in the slot.
    const double x = world.Var(box, "x").val, y = world.Var(box, "y").val;
    PointAt(x + 75, y + 45);
    Click();
    EXPECT_EQ(Count("oFileWarning"), 0u);
    PointAtMember(button);
    press();
    ASSERT_EQ(Count("oFileWarning"), 1u);
    PointAt(x - 75, y + 45);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
    EXPECT_EQ(world.Global("gameLoad").val, 0);
    EXPECT_EQ(TextOf(world.Global("game")), "\"GameTwo\"");
}
