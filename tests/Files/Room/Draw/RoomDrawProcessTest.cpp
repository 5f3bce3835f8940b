// The built runner in its window (SDL's offscreen driver) draws a packed game of layers until
// SIGTERM closes it: frames run, exit status 0, and "-debugoutput" holds no GL error and no
// failed sprite draw.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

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
    run.arguments = {"-game", folder / "game.ios", "-debugoutput", log};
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
