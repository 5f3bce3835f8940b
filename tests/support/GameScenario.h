#pragma once
// The real game played end to end: the runner's twin in game mode (QX_TWIN=game: the game's
// code table, a fixed test clock, a control file) under SDL's offscreen video and dummy audio,
// with a fresh save area of its own, recorded input ("-playback") and files already in the save
// area. Twin runs are separate processes, so scenario tests may run in parallel.
//
//   GameScenario scenario;
//   scenario.StartInRoom2();                         // until the title menus exist
//   scenario.Control("create 1 oPlayer 320 180 Instances");
//   scenario.input.Hold(5, 'D', 30);
//   scenario.Control("probe 40 var oPlayer x");
//   scenario.Control("end 41");
//   const ScenarioOutcome run = RunGameScenario(scenario);
//   EXPECT_EQ(run.Probe(40, "var oPlayer x"), "380");
//
// The control lines are listed in support/GameControl.h; the input in support/PlaybackInput.h
// (its frames are the control file's). The shell fits the game's 1280 x 720 window into the
// screen of SDL's offscreen driver (1024 x 768), so the twin's window, its pointer positions and
// its shots are 1024 x 576 pixels.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tools/Packer/Png.h"
#include "support/PlaybackInput.h"

constexpr int kTwinWindowWidth = 1024, kTwinWindowHeight = 576;

// Which packed game the twin plays.
enum class GameDataFile
{
    Full, // bin/assets/game.ios, as `runner` plays it
    Lean, // the same with the world room's tile maps left empty: quicker to start
};

struct GameScenario
{
    // Appends a control line; a line the twin would refuse fails the test here, naming the fault.
    void Control(const std::string& line);
    // The start every scenario makes until the title menus exist: room 2, with the globals the
    // title menus would set (tutorialTF 0, game "GameOne", mute 0) set at frame 0.
    void StartInRoom2();
    // A file in the save area before the game starts (`name` relative to it).
    void Save(const std::string& name, const std::string& bytes);

    PlaybackInput input;
    GameDataFile data = GameDataFile::Lean;
    // Runner arguments after the twin's own ("-runTest", "-game", "-playback"), such as "-noaudio".
    std::vector<std::string> arguments;
    // The twin program to play in; empty: this build's own (QX_BIN_DIR/runner_twin).
    std::string twin;

    std::vector<std::string> lines;           // the control file, one line each
    std::map<std::string, std::string> saves; // pre-seeded save-area files
    // Called with the save area's path after the files above are written and before the twin
    // starts (links, FIFOs, folders; the save area's parent folder is the run's own too), and
    // again once the twin has ended, before the folder goes.
    std::function<void(const std::string&saveArea)> prepare, inspect;
};

// One instance's line of an `each` probe.
struct EachProbe
{
    double x = 0, y = 0;
    std::string value;
};

struct ScenarioOutcome
{
    int status = -1;      // the twin's exit status (128 + signal when killed)
    bool stalled = false; // neither ended nor wrote for a minute: killed
    // The twin's report lines without "twin: ": probes ("probe <frame> <what> <value>"), stats
    // ("stats <frame> <active> <deactivated> <kB> <µs>") and errors ("error <frame> <line>: <why>").
    std::vector<std::string> probes, stats, errors;
    // Every file of the save area afterwards, by name relative to it, but the shots; and the
    // shots (PNG bytes) by the name their line gave.
    std::map<std::string, std::string> saves, shots;
    // Every file the game wrote whole (LoadSave::_WriteFile) as it was once renamed into place, in
    // the order written: its name (without folders) and its bytes. A file written twice is here
    // twice; a write killed before its rename is not here.
    std::vector<std::pair<std::string, std::string>> written;
    std::string out, err; // the twin's whole standard output and error, for failure messages

    // The value of the one probe line "probe <frame> <what> <value>", "<no probe>" when there is
    // none. (For `each`, the first instance's line.)
    std::string Probe(int frame, const std::string& what) const;
    // The lines of the probe "probe <frame> each <what>", by instance id.
    std::vector<EachProbe> Each(int frame, const std::string& what) const;
    // The shot of that name decoded (an empty image, and a failure, when it is missing or broken).
    PackImage Picture(const std::string& name) const;
};

// Writes the scenario into a fresh folder and runs the twin on it until it ends. Safe to call from
// several threads at once.
ScenarioOutcome RunGameScenario(const GameScenario& scenario);
// Runs the scenario twice and expects the same status, probe and error lines, save files and
// shots, byte for byte; returns the first run.
ScenarioOutcome ExpectDeterministic(const GameScenario& scenario);
// The path of the packed game file.
std::string GameDataPath(GameDataFile data);
