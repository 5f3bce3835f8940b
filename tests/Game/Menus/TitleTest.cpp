// The title: the stored settings as the title controller reads them (absent, numbers, damaged,
// unopenable), the window rectangle and the full-screen request, the music across restarts, the
// screens the buttons switch between with their places, the tutorial from each screen, quitting,
// and many visits of the slot screen without running out of file handles.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Files/IO/LoadSave_Handles.h"
#include "Files/Sound/Audio_Emitter.h"
#include "tests/Game/Menus/MenusWorld.h"

namespace
{
struct Place
{
    double x, y;
    bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Place& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}
} // namespace

class Title : public MenusWorld
{
protected:
    // The title room begun again: its controller's create reads the settings files anew.
    void Restart()
    {
        ASSERT_TRUE(world.GotoRoom(rmTitle));
        world.Frames(1);
    }
    Place At(const char* object)
    {
        CInstance* member = Only(world, object);
        return member ? Place{world.Var(member, "x").val, world.Var(member, "y").val} : Place{-1, -1};
    }
    void ClickOn(const char* object)
    {
        PointAtMember(object);
        Click();
    }
    std::set<std::string> Buttons()
    {
        std::set<std::string> present;
        for (const char* object : {"oGameSaves", "oOptions", "oExit", "oTutorial", "oBackMain", "oNewGameOne",
                                   "oNewGameTwo", "oNewGameThree", "oMuteMain", "oFullscreenMain"})
            if (Count(object) > 0) present.insert(object);
        return present;
    }
};

TEST_F(Title, TheStoredSettingsCountAsZeroOrOneAndOnlyOneIsApplied)
{
    const bool root = geteuid() == 0;
    const struct
    {
        const char* what;
        const char* bytes; // nullptr: no file; "<dir>": a folder; "<locked>": unreadable
        double setting;    // the global after the read
        double gain;       // listener 0's gain after the read
    } cases[] = {
        {"absent", nullptr, 0, 1},
        {"1", "1", 1, 0},
        {"0", "0", 0, 1},
        {"2", "2", 1, 0},
        {"-1", "-1", 1, 0},
        {"0.5", "0.5", 1, 0},
        {"no number", "x", 0, 1},
        {"a folder", "<dir>", 0, 1},
        {"unreadable", "<locked>", 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.bytes && std::string(c.bytes) == "<locked>" && root) continue; // root reads everything
        for (const char* file : {"mute.sav", "fullscreen.sav"})
        {
            std::filesystem::remove_all(SavePath(file));
            if (!c.bytes) continue;
            const std::string bytes = c.bytes;
            if (bytes == "<dir>")
                std::filesystem::create_directory(SavePath(file));
            else
            {
                WriteSave(file, bytes == "<locked>" ? std::string("1\0", 2) : bytes + '\0');
                if (bytes == "<locked>") chmod(SavePath(file).c_str(), 0);
            }
        }
        Audio_SetMasterGain(0, 1);
        Windowed();
        RowRecorder rows({"window_set_fullscreen"});
        const int handles = LoadSave::CountOpenFiles();
        Restart();
        EXPECT_EQ(world.Global("mute").val, c.setting);
        EXPECT_EQ(world.Global("winFull").val, c.setting);
        EXPECT_EQ(Audio_GetMasterGain(0), c.gain);
        EXPECT_EQ(RowRecorder::Of("window_set_fullscreen").size(), c.setting == 1 ? 1u : 0u);
        EXPECT_EQ(world.Global("tutorialTF").val, 0);
        EXPECT_EQ(LoadSave::CountOpenFiles(), handles) << "each handle closed after its read";
        for (const char* file : {"mute.sav", "fullscreen.sav"})
            chmod(SavePath(file).c_str(), 0700);
    }
}

TEST_F(Title, FullScreenIsAskedForAfterTheWindowedRectangleIsTaken)
{
    WriteSave("fullscreen.sav", std::string("1\0", 2));
    RowRecorder rows(
        {"window_get_x", "window_get_y", "window_get_width", "window_get_height", "window_set_fullscreen"});
    Restart();
    std::vector<std::string> order;
    for (const RowCall& call : RowRecorder::Calls())
        order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"window_get_x", "window_get_y", "window_get_width",
                                               "window_get_height", "window_set_fullscreen"}));
    EXPECT_EQ(RowRecorder::Calls().back().args, std::vector<std::string>{"1"});
    for (auto [global, row] : {std::pair{"winx", "window_get_x"},
                               {"winy", "window_get_y"},
                               {"winw", "window_get_width"},
                               {"winh", "window_get_height"}})
        EXPECT_EQ(TextOf(world.Global(global)), RowRecorder::Of(row).at(0).result) << global;
}

TEST_F(Title, TheMusicLoopsAndEachRestartLeavesOneVoiceOfIt)
{
    std::vector<double> voices;
    for (int restart = 0; restart < 3; ++restart)
    {
        RowRecorder rows({"audio_play_sound"});
        if (restart > 0)
        {
            GameProbe::CallBuiltin("game_restart");
            world.Frames(2);
        }
        else
            Restart();
        ASSERT_EQ(RowRecorder::Of("audio_play_sound").size(), 1u) << restart;
        const RowCall call = RowRecorder::Of("audio_play_sound")[0];
        EXPECT_EQ(call.args, (std::vector<std::string>{"0", "1", "1"}));
        voices.push_back(std::stod(call.result));
    }
    // A stopped stream ends once its streaming thread has let go of the decoder: wait for that,
    // a frame at a time, for up to 30 seconds of real time (the thread may be slow to run on a
    // loaded machine).
    const auto playing = [&](size_t i)
    { return GameProbe::CallBuiltin("audio_is_playing", {Num(voices[i])}).val; };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((playing(0) || playing(1)) && std::chrono::steady_clock::now() < limit)
    {
        world.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 0; i < voices.size(); ++i)
        EXPECT_EQ(playing(i), i + 1 == voices.size() ? 1 : 0) << i;
}

TEST_F(Title, TheButtonsSwitchScreensAndPlaceTheirSuccessors)
{
    const std::set<std::string> main = {"oGameSaves", "oOptions", "oExit", "oTutorial"};
    const std::set<std::string> slots = {"oNewGameOne", "oNewGameTwo", "oNewGameThree",
                                         "oOptions",    "oTutorial",   "oBackMain"};
    const std::set<std::string> settings = {"oMuteMain", "oFullscreenMain", "oTutorial", "oBackMain"};
    ASSERT_EQ(Buttons(), main);

    // main -> slots: one row round the slot-screen button, back where the quit button stood.
    const Place saves = At("oGameSaves"), exit = At("oExit"), options = At("oOptions");
    ClickOn("oGameSaves");
    EXPECT_EQ(Buttons(), slots);
    EXPECT_EQ(At("oNewGameOne"), (Place{saves.x - 160, saves.y}));
    EXPECT_EQ(At("oNewGameTwo"), saves);
    EXPECT_EQ(At("oNewGameThree"), (Place{saves.x + 160, saves.y}));
    EXPECT_EQ(At("oBackMain"), exit);

    // slots -> settings: the toggles in the settings button's place and 32 above; back stays.
    ClickOn("oOptions");
    EXPECT_EQ(Buttons(), settings);
    EXPECT_EQ(At("oMuteMain"), options);
    EXPECT_EQ(At("oFullscreenMain"), (Place{options.x, options.y - 32}));
    EXPECT_EQ(At("oBackMain"), exit);

    // settings -> main: one column ending at the back button, the settings button made again.
    ClickOn("oBackMain");
    EXPECT_EQ(Buttons(), main);
    EXPECT_EQ(At("oExit"), exit);
    EXPECT_EQ(At("oOptions"), (Place{exit.x, exit.y - 32}));
    EXPECT_EQ(At("oGameSaves"), (Place{exit.x, exit.y - 64}));

    // main -> settings: back 32 below the settings button.
    const Place options2 = At("oOptions");
    ClickOn("oOptions");
    EXPECT_EQ(Buttons(), settings);
    EXPECT_EQ(At("oBackMain"), (Place{options2.x, options2.y + 32}));
    ClickOn("oBackMain");

    // main -> slots -> back: the settings button stays where it was, not made twice.
    const Place options3 = At("oOptions");
    ClickOn("oGameSaves");
    ClickOn("oBackMain");
    EXPECT_EQ(Buttons(), main);
    EXPECT_EQ(At("oOptions"), options3);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
}

TEST_F(Title, TheTutorialStartsFromEveryScreen)
{
    for (const char* screen : {"main", "slots", "settings"})
    {
        SCOPED_TRACE(screen);
        Restart();
        if (std::string(screen) == "slots") ClickOn("oGameSaves");
        if (std::string(screen) == "settings") ClickOn("oOptions");
        world.SetGlobal("tutorialTF", Num(0));
        PointAtMember("oTutorial");
        QueuedInput::Press(1, pointerX, pointerY);
        world.Frames(1);
        QueuedInput::Release(1, pointerX, pointerY);
        EXPECT_EQ(world.Global("tutorialTF").val, 1);
        EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
    }
}

TEST_F(Title, TheQuitButtonEndsTheGame)
{
    PointAtMember("oExit");
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    EXPECT_EQ(world.Frames(1), 0);
    EXPECT_FALSE(world.runner.Running());
}

TEST_F(Title, TwentyVisitsOfTheSlotScreenKeepNoFileOpen)
{
    for (const char* slot : {"GameOne", "GameTwo", "GameThree"})
        for (const char* summary : {"Gen", "Days", "Years"})
            WriteSave(std::string("saved") + slot + summary + ".sav", std::string("Day: 3\0", 7));
    const int handles = LoadSave::CountOpenFiles();
    for (int visit = 0; visit < 20; ++visit)
    {
        ClickOn("oGameSaves");
        ASSERT_EQ(Count("oNewGameThree"), 1u) << visit;
        ClickOn("oBackMain");
    }
    EXPECT_EQ(LoadSave::CountOpenFiles(), handles);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
    EXPECT_TRUE(world.runner.Running());
}
