// The controller's step: Escape, I and N against the flags, the pause, control-hint and notebook
// objects made and removed in the same step, room 1 never paused, the debug line, the loading
// screen's end, and the mute setting on the listeners (also without audio).
#include "Files/Graphics/Graphics_Display.h"
#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
// The keys keyboard_check_pressed answers true for.
std::set<int32_t>& PressedKeys()
{
    static std::set<int32_t> keys;
    return keys;
}
void AnswerPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetBool(&result, PressedKeys().count(int32_t(args[0].val)) > 0);
}

struct Flags
{
    double playerDie, notesOpen, gamePaused, notebooklost, loading = 0;
};

class GameStep : public testing::Test
{
protected:
    void SetUp() override
    {
        StartGame(world);
        game = Only(world, "oGame");
        ASSERT_NE(game, nullptr);
        // The world is ready and culled once.
        world.SetGlobal("loadingProcess", Num(0));
        world.SetGlobal("spawnLoad", Num(1));
        PressedKeys().clear();
    }
    void Set(const Flags& flags)
    {
        world.SetGlobal("playerDie", Num(flags.playerDie));
        world.SetGlobal("notesOpen", Num(flags.notesOpen));
        world.SetGlobal("gamePaused", Num(flags.gamePaused));
        world.SetGlobal("notebooklost", Num(flags.notebooklost));
        world.SetGlobal("loadingProcess", Num(flags.loading));
    }
    void Step(std::set<int32_t> keys = {})
    {
        PressedKeys() = std::move(keys);
        world.CallEvent(game, EVENT_STEP, EVENT_STEP_NORMAL);
        PressedKeys().clear();
    }
    size_t Count(const char* object) { return world.Instances(object).size(); }
    std::string Global(const char* name) { return TextOf(world.Global(name)); }

    GameWorld world;
    CInstance* game = nullptr;
    RowStandIn keys{"keyboard_check_pressed", AnswerPressed};
};

constexpr int32_t kEscape = 27, kI = 73, kN = 78;
} // namespace

TEST_F(GameStep, EscapePausesUnpausesAndClosesTheNotebook)
{
    struct Case
    {
        const char* name;
        Flags before;
        const char *notesOpen, *gamePaused, *notebooklost;
    };
    const Case cases[] = {
        {"playing: pause", {0, 0, 0, 0}, "0", "1", "0"},
        {"paused: unpause", {0, 0, 1, 0}, "0", "0", "0"},
        {"notebook open: close it, pause untouched", {0, 1, 0, 0}, "0", "0", "0"},
        {"found page: unpause, page gone", {0, 0, 1, 1}, "0", "0", "0"},
        {"dead: nothing", {1, 0, 0, 1}, "0", "0", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Set(c.before);
        Step({kEscape});
        EXPECT_EQ(Global("notesOpen"), c.notesOpen);
        EXPECT_EQ(Global("gamePaused"), c.gamePaused);
        EXPECT_EQ(Global("notebooklost"), c.notebooklost);
    }
}

TEST_F(GameStep, IFlipsThePanelsOnlyInPlay)
{
    struct Case
    {
        const char* name;
        Flags before;
        const char* open;
    };
    const Case cases[] = {
        {"playing", {0, 0, 0, 0}, "1"},
        {"paused", {0, 0, 1, 0}, "0"},
        {"notebook open", {0, 1, 0, 0}, "0"},
        {"loading", {0, 0, 0, 0, 1}, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.SetGlobal("craftingOpen", Num(0));
        world.SetGlobal("backpackOpen", Num(0));
        world.SetGlobal("tutorialCrafting", Num(1));
        Set(c.before);
        Step({kI});
        EXPECT_EQ(Global("craftingOpen"), c.open);
        EXPECT_EQ(Global("backpackOpen"), c.open);
        EXPECT_EQ(Global("tutorialCrafting"), std::string(c.open) == "1" ? "0" : "1");
    }
    // A second I closes both again.
    Set({0, 0, 0, 0});
    Step({kI});
    EXPECT_EQ(Global("craftingOpen"), "1");
    Step({kI});
    EXPECT_EQ(Global("craftingOpen"), "0");
}

TEST_F(GameStep, NOpensOneNotebookAndEscapeClosesIt)
{
    Set({0, 0, 1, 0});
    Step({kN});
    EXPECT_EQ(Count("oNoteBook"), 0u) << "N while paused does nothing";
    EXPECT_EQ(Global("notesOpen"), "0");

    Set({0, 0, 0, 0});
    Step({kN});
    EXPECT_EQ(Global("notesOpen"), "1");
    EXPECT_EQ(Global("tutorialNotes"), "0");
    for (auto [object, dx, dy] : {std::tuple{"oNoteBook", 0, 0}, {"oDelete", 465, -20}, {"Notes", -295, -40}})
    {
        CInstance* made = Only(world, object);
        ASSERT_NE(made, nullptr) << object;
        const double viewX = View("x");
        const double viewY = View("y");
        EXPECT_EQ(made->m_x, float(viewX + dx)) << object;
        EXPECT_EQ(made->m_y, float(viewY + dy)) << object;
    }
    // N again while the notebook is open makes no second set (its editor would append each key
    // twice).
    Step({kN});
    EXPECT_EQ(Count("Notes"), 1u);
    EXPECT_EQ(Count("oNoteBook"), 1u);

    Step({kEscape});
    EXPECT_EQ(Global("notesOpen"), "0");
    EXPECT_EQ(Global("gamePaused"), "0");
    for (const char* object : {"oNoteBook", "oDelete", "Notes"})
        EXPECT_EQ(Count(object), 0u) << object << " is destroyed in the same step";
}

TEST_F(GameStep, ThePauseAndControlPagesFollowTheirFlagsInTheSameStep)
{
    const char* mainPage[] = {"oResume", "oControls", "oMute", "oFullscreen", "oSaveAndQuit"};
    const char* hintPage[] = {"oMoveControl",   "oDropControl",   "oInteractControl",
                              "oAttackControl", "oSprintControl", "oNotesControl",
                              "oBack"};
    Set({0, 0, 0, 0});
    Step({kEscape});
    const double viewX = View("x");
    const double viewY = View("y");
    for (int i = 0; i < 5; ++i)
    {
        CInstance* button = Only(world, mainPage[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_x, float(viewX + 500));
        EXPECT_EQ(button->m_y, float(viewY + 10 + 25 * i)) << mainPage[i];
    }
    // Made only where none exists.
    Step();
    EXPECT_EQ(Count("oResume"), 1u);

    // The control hints replace the main page in the step that chooses them.
    world.SetGlobal("controlsMenu", Num(1));
    Step();
    for (const char* object : mainPage)
        EXPECT_EQ(Count(object), 0u) << object;
    for (int i = 0; i < 7; ++i)
    {
        CInstance* hint = Only(world, hintPage[i]);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->m_y, float(viewY + 10 + 25 * i)) << hintPage[i];
    }
    // Escape on the hint page unpauses; the hints stay until controlsMenu is 0 again.
    Step({kEscape});
    EXPECT_EQ(Global("gamePaused"), "0");
    EXPECT_EQ(Count("oBack"), 1u);
    world.SetGlobal("controlsMenu", Num(0));
    Step();
    for (const char* object : hintPage)
        EXPECT_EQ(Count(object), 0u) << object;

    // Room 1 is never paused.
    ASSERT_TRUE(world.GotoRoom(rmTitle));
    world.SetGlobal("gamePaused", Num(1));
    Step({kEscape});
    EXPECT_EQ(Global("gamePaused"), "0");
}

TEST_F(GameStep, TheDebugLineShowsLoadingAndPaused)
{
    const struct
    {
        Flags flags;
        const char* line;
    } cases[] = {{{0, 0, 0, 0}, "00\n"}, {{0, 0, 0, 0, 1}, "10\n"}, {{0, 0, 1, 0}, "01\n"}};
    for (const auto& c : cases)
    {
        Set(c.flags);
        world.runner.debug.text.clear();
        Step();
        EXPECT_EQ(world.runner.debug.text, c.line);
    }
}

TEST_F(GameStep, TheLoadingScreenGoesOnceTheGameRunsAboveFortyFrames)
{
    ASSERT_EQ(Count("oLoadingScreen"), 1u);
    // While the world loads the first culling has not run (spawnLoad 0).
    for (auto [fps, loading, spawnLoad, left] :
         {std::tuple{41.0f, 1.0, 0.0, 1u}, {40.0f, 0.0, 1.0, 1u}, {41.0f, 0.0, 1.0, 0u}})
    {
        world.SetGlobal("loadingProcess", Num(loading));
        world.SetGlobal("spawnLoad", Num(spawnLoad));
        ScopedOverride rate(g_curRoomFPS, fps);
        Step();
        EXPECT_EQ(Count("oLoadingScreen"), left) << "fps_real " << fps << ", spawnLoad " << spawnLoad;
    }
}

namespace
{
void NoAudioCount(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Under "-noaudio" the row leaves its result undefined.
}
} // namespace

TEST_F(GameStep, EveryListenerTakesTheMuteSettingsGain)
{
    RowRecorder rows({"audio_set_master_gain"});
    for (auto [mute, gain] : {std::pair{1.0, "0"}, {0.0, "1"}})
    {
        RowRecorder::Calls().clear();
        world.SetGlobal("mute", Num(mute));
        Step();
        const std::vector<RowCall> gains = RowRecorder::Of("audio_set_master_gain");
        ASSERT_EQ(gains.size(), 1u) << "one listener";
        EXPECT_EQ(gains[0].args, (std::vector<std::string>{"0", gain}));
    }
    // Without audio the count is not a number: no listener, and the step runs to its end.
    RowStandIn silent("audio_get_listener_count", NoAudioCount);
    RowRecorder::Calls().clear();
    world.runner.debug.text.clear();
    Step();
    EXPECT_TRUE(RowRecorder::Of("audio_set_master_gain").empty());
    EXPECT_EQ(world.runner.debug.text, "00\n");
}
