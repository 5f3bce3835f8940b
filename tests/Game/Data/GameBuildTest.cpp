// The build of the game's data file gives the same bytes every time: two runs of qxgame pack,
// the Ogg encoder and qxpack, each into its own folder, write identical files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "GameData.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace
{
const std::string kBin = QX_BIN_DIR;

// Every file under `folder` by its path relative to it.
std::map<std::string, std::string> FilesUnder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] =
                ReadWholeFile(entry.path().string());
    return files;
}

// The whole pipeline of the build into `out`: pictures and sounds, Ogg files, the data file.
void Build(const TempFolder& scratch, const std::string& out)
{
    const std::string input = out + "/input";
    const struct
    {
        std::string program;
        std::vector<std::string> arguments;
    } steps[] = {
        {kBin + "/qxgame", {"pack", kManifestPath, input, "--lean"}},
        {QX_CMAKE_COMMAND,
         {"-DDIR=" + input, "-P", std::string(QX_SOURCE_DIR) + "/cmake/EncodeSounds.cmake"}},
        {kBin + "/qxpack", {input + "/game.json", "-o", out + "/game.ios"}},
    };
    for (const auto& step : steps)
    {
        ProcessRun run;
        run.arguments = step.arguments;
        const ProcessOutcome outcome = RunProcess(step.program, run, scratch);
        ASSERT_EQ(outcome.status, 0) << step.program << ": " << outcome.err;
    }
}
} // namespace

TEST(GameBuild, TwoBuildsGiveTheSameBytes)
{
    TempFolder scratch;
    const std::string first = scratch / "first", second = scratch / "second";
    Build(scratch, first);
    Build(scratch, second);
    const std::map<std::string, std::string> a = FilesUnder(first), b = FilesUnder(second);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [path, bytes] : a)
    {
        ASSERT_TRUE(b.count(path)) << path;
        EXPECT_TRUE(bytes == b.at(path)) << path << " differs";
    }
    EXPECT_TRUE(a.count("input/sound/sndTitleMusic.ogg"));
    EXPECT_TRUE(a.count("input/art/sPlayerIdle_0.png"));
    // The build's own lean file is these bytes.
    EXPECT_TRUE(a.at("game.ios") == ReadWholeFile(kLeanGamePath));
}
