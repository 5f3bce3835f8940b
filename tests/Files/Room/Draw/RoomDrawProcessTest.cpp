// The built runner in its window (SDL's offscreen driver) draws a packed game of layers until
// SIGTERM closes it: frames run, exit status 0, and "-debugoutput" holds no GL error and no
// failed sprite draw. The runner's twin draws the layered room of the in-process tests in its
// window and finds the same colours at the same room points.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LayersRoom.h"

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Png.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace
{
const std::string kBin = QX_BIN_DIR;

void WritePng(const TempFolder& folder, const std::string& name, uint32_t side, uint32_t colour)
{
    const std::vector<uint8_t> png =
        Pack_EncodePng(PackImage{side, side, std::vector<uint32_t>(side * side, colour)});
    folder.WriteFile(name, std::string(png.begin(), png.end()));
}
} // namespace

TEST(RoomDrawProcess, TheRunnerDrawsALayeredRoomUntilClosed)
{
    TempFolder folder;
    WritePng(folder, "box.png", 32, 0xFF0000FFu);
    WritePng(folder, "tile.png", 16, 0xFF00FF00u);
    WritePng(folder, "sheet.png", 32, 0xFFFF0000u);
    const std::string json = R"({
      "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
      "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [16, 16]},
                  {"name": "spr_tile", "frames": ["tile.png"]}],
      "tilesets": [{"name": "ts", "image": "sheet.png", "tileWidth": 16, "tileHeight": 16, "columns": 2, "count": 4}],
      "objects": [{"name": "o", "sprite": "spr_box"}],
      "rooms": [{"name": "rm", "width": 320, "height": 240,
                 "instances": [{"object": "o", "x": 100, "y": 100, "id": 100001},
                               {"object": "o", "x": 300, "y": 20, "id": 100002, "angle": 30}],
                 "layers": [
                   {"name": "I", "type": "instances", "depth": 0, "instances": [100001, 100002]},
                   {"name": "A", "type": "assets", "depth": 50, "sprites": [{"sprite": "spr_tile", "x": 8, "y": 8}]},
                   {"name": "M", "type": "tilemap", "depth": 100,
                    "tilemap": {"tileset": "ts", "width": 4, "height": 2, "rows": ["1 2 3 0x10000001", "0 1 0 1"]}},
                   {"name": "B", "type": "background", "depth": 200,
                    "background": {"sprite": "spr_tile", "htiled": true, "vtiled": true}}]}]
    })";
    PackFile file;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(json.data(), json.size(), file, error, folder.Path())) << error;
    const std::vector<uint8_t> bytes = file.Build();
    folder.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));

    const std::string log = folder / "debug.txt";
    ProcessRun run;
    run.arguments = {"-runTest", "-game", folder / "game.ios", "-debugoutput", log};
    // Closed once SDL's disk audio driver, which writes in real time, has played about half a
    // second, so frames have been drawn.
    run.environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                       "SDL_DISKAUDIOFILE=" + (folder / "out.raw")};
    run.closeAfterFile = folder / "out.raw";
    run.closeAfterBytes = 192000;
    const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_FALSE(ran.stalled);
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(ran.out, frames, std::regex("runner: ([0-9]+) frames? run"))) << ran.out;
    EXPECT_GE(std::stoi(frames[1]), 1);
    const std::string debug = ReadWholeFile(log);
    EXPECT_NE(debug.find("Entering main loop"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("OpenGL Error"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("Error attempting to draw sprite"), std::string::npos) << debug;
}

// The twin's room scenario reads the window on the third frame from a Draw GUI End event of an
// object on the front layer (the sleeping instance draws there: nothing asleep in this run, and no
// probe looks at it).
TEST(RoomDrawProcess, TheTwinsWindowShowsTheLayeredRoom)
{
    TempFolder folder;
    WriteLayersArt(folder);
    std::string json = Replaced(kLayersGame, R"("tilesets")", R"("code": ["probe"], "tilesets")");
    json = Replaced(json, R"({"name": "oGreen", "sprite": "spr_green"}])",
                    R"({"name": "oGreen", "sprite": "spr_green"},
                      {"name": "oProbe", "events": [{"type": "draw", "subtype": 75, "code": "probe"}]}])");
    json = Replaced(json, R"({"object": "oGreen", "x": 250, "y": 200, "id": 100004})",
                    R"({"object": "oGreen", "x": 250, "y": 200, "id": 100004},
                      {"object": "oProbe", "x": 0, "y": 0, "id": 100005})");
    json = Replaced(json, R"("instances": [100002])", R"("instances": [100002, 100005])");
    PackFile file;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(json.data(), json.size(), file, error, folder.Path())) << error;
    const std::vector<uint8_t> bytes = file.Build();
    folder.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));

    std::string points;
    for (const LayerProbe& probe : kLayerProbes)
        points += std::to_string(probe.x) + "," + std::to_string(probe.y) + " ";
    const ProcessOutcome ran = RunTwinGame(folder, {"QX_TWIN=room", "QX_TWIN_PROBES=" + points,
                                                    "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    std::istringstream out(ran.out);
    size_t found = 0;
    for (std::string line; std::getline(out, line);)
    {
        int x = 0, y = 0;
        unsigned colour = 0;
        if (std::sscanf(line.c_str(), "twin: probe %d %d 0x%X", &x, &y, &colour) != 3) continue;
        ASSERT_LT(found, std::size(kLayerProbes)) << ran.out;
        const LayerProbe& probe = kLayerProbes[found++];
        EXPECT_EQ(x, probe.x);
        EXPECT_EQ(y, probe.y);
        EXPECT_EQ(colour, probe.colour) << "at " << x << ", " << y;
    }
    EXPECT_EQ(found, std::size(kLayerProbes)) << ran.out;
}
