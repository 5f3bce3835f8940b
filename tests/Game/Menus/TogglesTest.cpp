// The settings toggles: the title's two (their global press, the file bytes, the gain at once, the
// window requests in their order, the rectangle put back), the pause menu's two (the click seen
// from the next step, the controller applying the gain, the dead frames), play begun in full
// screen, and a title without audio.
#include "Files/Sound/Audio_Emitter.h"
#include "tests/Game/Menus/MenusWorld.h"

namespace
{
// The explicit length 2 keeps the closing NUL in the string. Built from the literal alone it would
// end at "1" and never equal the two bytes the file holds.
const std::string kOne("1\0", 2), kZero("0\0", 2);

// Shows each recorded call as its name with the first argument only, such as
// "window_set_fullscreen(1)", and with empty brackets when there is none. Further arguments have
// to be compared separately.
std::vector<std::string> Names(const std::vector<RowCall>& calls)
{
    std::vector<std::string> names;
    for (const RowCall& call : calls)
        names.push_back(call.name + "(" + (call.args.empty() ? "" : call.args[0]) + ")");
    return names;
}
} // namespace

class TitleToggles : public MenusWorld
{
protected:
    void SetUp() override
    {
        MenusWorld::SetUp();
        PointAtMember("oOptions");
        Click();
        // The toggles are looked up only now because the click on oOptions is what brings up the
        // settings screen that holds them.
        sound = Only(world, "oMuteMain");
        screen = Only(world, "oFullscreenMain");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(sound && screen);
    }
    // Press and release each get a frame of their own, so the button is up again before another
    // PressOn. The pointer stays on the toggle afterwards, which is why the tests then see the
    // frames for a hovered toggle.
    void PressOn(CInstance* toggle)
    {
        PointAtMember(toggle);
        QueuedInput::Press(1, pointerX, pointerY);
        world.Frames(1);
        QueuedInput::Release(1, pointerX, pointerY);
        world.Frames(1);
    }
    CInstance* sound = nullptr;
    CInstance* screen = nullptr;
};

TEST_F(TitleToggles, SoundFlipsItsFileTheGainAndTheFrameInTheStepOfThePress)
{
    EXPECT_EQ(world.Var(sound, "depth").val, -20001);
    EXPECT_EQ(world.Var(screen, "depth").val, -1000);
    // A press beside both toggles runs both global presses and changes nothing.
    PointAt(20, 20);
    Click();
    EXPECT_EQ(world.Global("mute").val, 0);
    EXPECT_FALSE(SaveExists("mute.sav"));
    // The gain is the opposite of the setting: mute 1 gives gain 0. The third press repeats the
    // first to show that the toggle keeps flipping and rewrites its file each time.
    const struct
    {
        double mute, gain;
        std::string file;
    } presses[] = {{1, 0, kOne}, {0, 1, kZero}, {1, 0, kOne}};
    for (const auto& p : presses)
    {
        PressOn(sound);
        EXPECT_EQ(world.Global("mute").val, p.mute);
        EXPECT_EQ(Audio_GetMasterGain(0), p.gain);
        EXPECT_EQ(ReadSave("mute.sav"), p.file);
        EXPECT_EQ(Frame(sound), p.mute == 1 ? 3 : 1);
    }
    EXPECT_EQ(world.Global("winFull").val, 0) << "the other toggle did not act";
}

TEST_F(TitleToggles, FullScreenAsksBeforeItsFileAndLeavingPutsTheRectangleBack)
{
    // Distinct values for the corner, set while still windowed, so the rectangle put back later
    // can be told to come from these globals and not from the window's real position.
    world.SetGlobal("winx", Num(11));
    world.SetGlobal("winy", Num(22));
    const std::string w = TextOf(world.Global("winw")), h = TextOf(world.Global("winh"));
    {
        // This recorder ends with the block, so the second press is judged by its own window calls
        // alone.
        RowRecorder rows({"window_set_fullscreen", "window_set_rectangle"});
        PressOn(screen);
        EXPECT_EQ(Names(RowRecorder::Calls()), std::vector<std::string>{"window_set_fullscreen(1)"});
        ASSERT_EQ(writes.size(), 1u);
        // The number beside the file name is how many recorded window calls had been made when the
        // file was written. Here 1 means the full-screen request came before the write; on
        // leaving, 0 means the write came before both calls.
        EXPECT_EQ(writes[0], (std::pair<std::string, size_t>{"fullscreen.sav", 1}));
        EXPECT_EQ(ReadSave("fullscreen.sav"), kOne);
        EXPECT_EQ(world.Global("winFull").val, 1);
        EXPECT_EQ(Frame(screen), 1);
    }
    // The list of writes grows across presses; without clearing it the size check after the second
    // press would count the first one's write too.
    writes.clear();
    RowRecorder rows({"window_set_fullscreen", "window_set_rectangle"});
    PressOn(screen);
    EXPECT_EQ(Names(RowRecorder::Calls()),
              (std::vector<std::string>{"window_set_fullscreen(0)", "window_set_rectangle(11)"}));
    // Names showed only the 11, so the whole rectangle is compared here: the changed corner, then
    // the width and height the title had stored.
    EXPECT_EQ(RowRecorder::Calls().at(1).args, (std::vector<std::string>{"11", "22", w, h}));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::pair<std::string, size_t>{"fullscreen.sav", 0})) << "the file first";
    EXPECT_EQ(ReadSave("fullscreen.sav"), kZero);
    // The frames run opposite to the sound toggle's: under the pointer, setting 1 shows frame 1
    // here but frame 3 there.
    EXPECT_EQ(Frame(screen), 3);
    // Any other value: nothing.
    world.SetGlobal("winFull", Num(2));
    writes.clear();
    PressOn(screen);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(world.Global("winFull").val, 2);
}

// Without audio the listener count is not a number: the title starts with a stored "1", and a
// click still stores the setting.
TEST_F(TitleToggles, WithoutAudioTheTitleStartsAndAClickStillStores)
{
    RowStandIn count("audio_get_listener_count",
                     [](RValue& result, CInstance*, CInstance*, int, RValue*) { SetUndefined(&result); });
    WriteSave("mute.sav", kOne);
    ASSERT_TRUE(world.GotoRoom(rmTitle));
    world.Frames(1);
    EXPECT_EQ(world.Global("mute").val, 1);
    PointAtMember("oOptions");
    Click();
    // Beginning the room again made new toggles, so the pointer taken in SetUp no longer names the
    // one on the screen.
    sound = Only(world, "oMuteMain");
    PressOn(sound);
    EXPECT_EQ(world.Global("mute").val, 0);
    EXPECT_EQ(ReadSave("mute.sav"), kZero);
    EXPECT_TRUE(world.runner.Running());
}

class PauseToggles : public PlayWorld
{
protected:
    void SetUp() override
    {
        PlayWorld::SetUp();
        // The flag is set before the controller's step so that this step runs paused; the menu's
        // toggles are looked up only after it.
        world.SetGlobal("gamePaused", Num(1));
        ControllerStep();
        sound = Only(world, "oMute");
        screen = Only(world, "oFullscreen");
        ASSERT_TRUE(sound && screen);
    }
    CInstance* sound = nullptr;
    CInstance* screen = nullptr;
};

TEST_F(PauseToggles, SoundShowsTheClickFromTheNextStepAndTheControllerAppliesIt)
{
    // A known gain of 1 at the start makes it visible that the click leaves it alone and that only
    // the controller's step brings it to 0.
    Audio_SetMasterGain(0, 1);
    ClickStep("oMute");
    EXPECT_EQ(world.Global("mute").val, 1);
    EXPECT_EQ(ReadSave("mute.sav"), kOne);
    EXPECT_EQ(Frame(sound), 1) << "the frame chosen before the click";
    EXPECT_EQ(Audio_GetMasterGain(0), 1) << "the toggle sets no gain";
    world.CallEvent(sound, EVENT_STEP, 0);
    EXPECT_EQ(Frame(sound), 3);
    ControllerStep();
    EXPECT_EQ(Audio_GetMasterGain(0), 0);
}

TEST_F(PauseToggles, TheDeadFramesShowOnlyAwayFromThePointer)
{
    // Mute and winFull are opposite in each row, so both toggles show the same frame while the
    // player lives: 0 or 2, and one more under the pointer. Dead and not hovered, sound shows 4
    // for either setting, while the screen toggle shows 4 when full and 5 when windowed.
    const struct
    {
        double playerDie, mute, winFull;
        bool hovered;
        double sound, screen;
    } cases[] = {
        {0, 0, 1, false, 0, 0}, {0, 1, 0, false, 2, 2}, {0, 0, 1, true, 1, 1}, {0, 1, 0, true, 3, 3},
        {1, 0, 1, false, 4, 4}, {1, 1, 0, false, 4, 5}, {1, 0, 1, true, 1, 1}, {1, 1, 0, true, 3, 3},
    };
    for (const auto& c : cases)
    {
        world.SetGlobal("playerDie", Num(c.playerDie));
        world.SetGlobal("mute", Num(c.mute));
        world.SetGlobal("winFull", Num(c.winFull));
        for (auto [toggle, expected] : {std::pair{sound, c.sound}, {screen, c.screen}})
        {
            // The toggle steps once with the new globals before the pointer is placed and once
            // after. Only the frame from the second step is compared.
            world.CallEvent(toggle, EVENT_STEP, 0);
            if (c.hovered)
                PutPointerAt(toggle, 1, 1);
            else
                PutPointerAt(toggle, -1, 1);
            world.CallEvent(toggle, EVENT_STEP, 0);
            EXPECT_EQ(Frame(toggle), expected)
                << (toggle == sound ? "sound" : "screen") << " die " << c.playerDie << " mute " << c.mute
                << " hovered " << c.hovered;
        }
    }
    // A click while dead still flips.
    world.SetGlobal("playerDie", Num(1));
    world.SetGlobal("winFull", Num(1));
    ClickStep("oFullscreen");
    EXPECT_EQ(world.Global("winFull").val, 0);
}

// Play begun in a full-screen window: the pause toggle shows full screen, and leaving it puts
// back the rectangle of the window last seen windowed (the title's).
class FullScreenPlay : public PauseToggles
{
protected:
    void BeforeStart() override
    {
        // The size has to be read before the full-screen request, while the globals still describe
        // the windowed title.
        windowed = {world.Global("winw").val, world.Global("winh").val};
        // Asking through the builtin bypasses the toggles, so neither the setting nor its file is
        // written by a click. The test can then show that winFull is 1 once play has begun.
        GameProbe::CallBuiltin("window_set_fullscreen", {Num(1)});
        world.Frames(1);
        ASSERT_EQ(GameProbe::CallBuiltin("window_get_fullscreen").val, 1);
    }
    std::pair<double, double> windowed;
};

TEST_F(FullScreenPlay, ThePauseToggleShowsItAndLeavesToTheWindowedRectangle)
{
    ASSERT_GT(windowed.first, 0);
    EXPECT_EQ(world.Global("winFull").val, 1);
    EXPECT_EQ(world.Global("winw").val, windowed.first) << "the windowed rectangle kept";
    EXPECT_EQ(world.Global("winh").val, windowed.second);
    world.CallEvent(screen, EVENT_STEP, 0);
    // With the pointer off the toggle, full screen shows as frame 0; hovered it would be 1.
    PutPointerAt(screen, -1, 1);
    world.CallEvent(screen, EVENT_STEP, 0);
    EXPECT_EQ(Frame(screen), 0) << "full screen";
    RowRecorder rows({"window_set_rectangle"});
    ClickStep("oFullscreen");
    EXPECT_EQ(world.Global("winFull").val, 0);
    EXPECT_EQ(ReadSave("fullscreen.sav"), kZero);
    ASSERT_EQ(RowRecorder::Calls().size(), 1u);
    // Argument 2 is the width, after x and y. It must be the title's windowed width, not that of
    // the full-screen window.
    EXPECT_EQ(RowRecorder::Calls()[0].args.at(2), TextOf(Num(windowed.first)));
    GameProbe::CallBuiltin("window_set_fullscreen", {Num(0)});
}
