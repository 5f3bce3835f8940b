/*
 * Plays a scripted game in the runner's twin, a separate process, and collects what it leaves
 * behind. RunGameScenario checks the control lines, lays out a temporary folder with saves,
 * control file and input recording, starts the twin with an environment that points there, then
 * sorts its output into probes, stats and errors and reads the files back. Probe, Each and Picture
 * look things up in that outcome. ExpectDeterministic does the run twice and compares. Problems
 * found on the way are reported as test failures, not thrown as errors of its own.
 */
#include "support/GameScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "support/GameControl.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// The save area's folder name: the bundle's identifier (the runner's bundle.ini).
std::string BundleIdentifier()
{
    std::istringstream lines(ReadWholeFile(QX_BIN_DIR "/assets/bundle.ini"));
    const std::string key = "CFBundleIdentifier=";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return "com.quixal.runner";
}

std::map<std::string, std::string> FilesUnder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files[it->path().lexically_relative(folder).string()] = ReadWholeFile(it->path().string());
    return files;
}

// The names whose bytes differ between two sets of files (or that only one holds).
std::vector<std::string> Differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names.push_back(name);
    return names;
}

// The copies the twin kept of its writes ("<n> <name>", n from 0 in the order written).
std::vector<std::pair<std::string, std::string>> WritesIn(const std::string& folder)
{
    std::vector<std::pair<int, fs::path>> copies;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        const size_t space = name.find(' ');
        // The number is compared as an int, since by name 10 would sort before 9. What stands
        // before the first blank must be a number; names without a blank are skipped.
        if (space != std::string::npos) copies.push_back({std::stoi(name.substr(0, space)), it->path()});
    }
    std::sort(copies.begin(), copies.end());
    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& [n, path] : copies)
    {
        const std::string name = path.filename().string();
        written.push_back({name.substr(name.find(' ') + 1), ReadWholeFile(path.string())});
    }
    return written;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
} // namespace

void GameScenario::Control(const std::string& line)
{
    // A bad line is reported where the test writes it, but is still added, so RunGameScenario will
    // refuse the scenario as well.
    const std::string fault = Control_CheckLine(line);
    if (!fault.empty()) ADD_FAILURE() << "control line '" << line << "': " << fault;
    lines.push_back(line);
}

void GameScenario::StartInRoom2()
{
    Control("room 2");
    // Frame 0 comes before the first step and the room change after it, so these globals are set
    // by the time room 2 starts.
    Control("set 0 global tutorialTF 0");
    Control("set 0 global game \"GameOne\"");
    Control("set 0 global mute 0");
}

void GameScenario::Save(const std::string& name, const std::string& bytes)
{
    saves[name] = bytes;
}

std::string ScenarioOutcome::Probe(int frame, const std::string& what) const
{
    // The blank at the end keeps a probe of hp from matching one of hpMax. `what` must be spelt as
    // it is in the printed line.
    const std::string head = "probe " + std::to_string(frame) + " " + what + " ";
    for (const std::string& line : probes)
        if (line.rfind(head, 0) == 0) return line.substr(head.size());
    return "<no probe>";
}

std::vector<EachProbe> ScenarioOutcome::Each(int frame, const std::string& what) const
{
    const std::string head = "probe " + std::to_string(frame) + " each " + what + " ";
    std::vector<EachProbe> found;
    for (const std::string& line : probes)
    {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream rest(line.substr(head.size()));
        std::string id;
        EachProbe each;
        // The id is read only to get past it. The value is the rest of the line, because a text
        // may hold blanks: 100012 40 64 "a b" gives x 40, y 64 and "a b".
        rest >> id >> each.x >> each.y;
        std::getline(rest >> std::ws, each.value);
        found.push_back(each);
    }
    return found;
}

// A missing or undecodable shot fails the test without ending it, so the caller still gets an
// image and must not count on its contents.
PackImage ScenarioOutcome::Picture(const std::string& name) const
{
    PackImage image;
    const auto shot = shots.find(name);
    if (shot == shots.end())
    {
        ADD_FAILURE() << "no shot " << name;
        return image;
    }
    std::string error;
    if (!Pack_DecodePng(reinterpret_cast<const uint8_t*>(shot->second.data()), shot->second.size(), image,
                        error))
        ADD_FAILURE() << "shot " << name << ": " << error;
    return image;
}

std::string GameDataPath(GameDataFile data)
{
    return data == GameDataFile::Full ? QX_BIN_DIR "/assets/game.ios"
                                      : QX_BIN_DIR "/../gamedata/lean/game.ios";
}

ScenarioOutcome RunGameScenario(const GameScenario& scenario)
{
    ScenarioOutcome outcome;
    ControlFile control;
    std::string fault;
    if (!Control_Read(Joined(scenario.lines), control, fault))
    {
        ADD_FAILURE() << "control file: " << fault;
        return outcome;
    }
    // The last input must come before the end frame: with end 60, input at 59 passes and at 60 is
    // reported. The run goes ahead in both cases.
    if (scenario.input.LastFrame() >= control.end)
        ADD_FAILURE() << "input at frame " << scenario.input.LastFrame() << " comes after the end ("
                      << control.end << ")";

    TempFolder folder;
    // XDG_DATA_HOME is set to the data folder below, so this is where the twin looks for its save
    // area.
    const std::string saveArea = folder / ("data/" + BundleIdentifier());
    fs::create_directories(saveArea);
    for (const auto& [name, bytes] : scenario.saves)
        folder.WriteFile("data/" + BundleIdentifier() + "/" + name, bytes);
    if (scenario.prepare) scenario.prepare(saveArea);
    folder.WriteFile("control.txt", Joined(scenario.lines));

    ProcessRun run;
    run.arguments = {"-runTest", "-game", GameDataPath(scenario.data)};
    if (scenario.input.LastFrame() >= 0)
    {
        const std::string recording = folder / "input.rec";
        // The recording goes through the process's input tables: one writer at a time, so that
        // scenarios may run from several threads.
        static std::mutex writing;
        // Held only to the end of this block, so the twin processes themselves may run side by
        // side.
        const std::lock_guard<std::mutex> lock(writing);
        EXPECT_TRUE(scenario.input.Write(recording, control.end)) << "writing " << recording;
        run.arguments.insert(run.arguments.end(), {"-playback", recording});
    }
    run.arguments.insert(run.arguments.end(), scenario.arguments.begin(), scenario.arguments.end());
    const std::string writes = folder / "written";
    fs::create_directories(writes);
    run.environment = {"QX_TWIN=game",
                       "QX_TWIN_CONTROL=" + (folder / "control.txt"),
                       "QX_TWIN_WRITES=" + writes,
                       "XDG_DATA_HOME=" + (folder / "data"),
                       "SDL_VIDEODRIVER=offscreen",
                       "SDL_AUDIODRIVER=dummy"};
    // The control file ends the game; nothing is closed from outside.
    run.watchFile = folder / "never";
    const ProcessOutcome ran =
        RunProcess(scenario.twin.empty() ? QX_BIN_DIR "/runner_twin" : scenario.twin, run, folder);

    outcome.status = ran.status;
    outcome.stalled = ran.stalled;
    outcome.out = ran.out;
    outcome.err = ran.err;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("twin: ", 0) != 0) continue;
        // Cuts off the six characters of "twin: ", since Probe and Each look for lines that start
        // with probe.
        line.erase(0, 6);
        if (line.rfind("probe ", 0) == 0) outcome.probes.push_back(line);
        if (line.rfind("stats ", 0) == 0) outcome.stats.push_back(line);
        if (line.rfind("error ", 0) == 0) outcome.errors.push_back(line);
    }
    outcome.saves = FilesUnder(saveArea);
    outcome.written = WritesIn(writes);
    // `inspect` runs after the files were read, so what it changes does not show in the outcome.
    if (scenario.inspect) scenario.inspect(saveArea);
    // Shots are written into the save area; moving them out keeps pictures apart from the save
    // files. One that is absent is passed over here and reported when Picture asks for it.
    for (const ControlLine& line : control.lines)
    {
        if (line.kind != ControlKind::Shot) continue;
        const auto shot = outcome.saves.find(line.name);
        if (shot == outcome.saves.end()) continue;
        outcome.shots[line.name] = shot->second;
        outcome.saves.erase(shot);
    }
    return outcome;
}

ScenarioOutcome ExpectDeterministic(const GameScenario& scenario)
{
    const ScenarioOutcome first = RunGameScenario(scenario);
    const ScenarioOutcome second = RunGameScenario(scenario);
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(first.probes, second.probes);
    EXPECT_EQ(first.errors, second.errors);
    // Only the number of stats lines is compared, because they hold wall times and memory sizes
    // that can differ from run to run.
    EXPECT_EQ(first.stats.size(), second.stats.size());
    EXPECT_EQ(Differing(first.saves, second.saves), std::vector<std::string>{})
        << "save-area files of two runs";
    EXPECT_EQ(Differing(first.shots, second.shots), std::vector<std::string>{}) << "shots of two runs";
    return first;
}
