#pragma once
// The game's manifest and its layout, read once for the data tests, and the packed data files the
// build makes from it (the full one in the bundle folder, the lean one for tests).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Generated/CodeTable.h"
#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"

inline const std::string kManifestPath = std::string(QX_SOURCE_DIR) + "/GameData/manifest.json";
inline const std::string kFullGamePath = std::string(QX_BIN_DIR) + "/assets/game.ios";
inline const std::string kLeanGamePath = std::string(QX_BIN_DIR) + "/../gamedata/lean/game.ios";

struct GameDescription
{
    Manifest manifest;
    GameLayout layout;
};

// The manifest and its layout (read once; a fault fails the test that asks).
inline const GameDescription& Game()
{
    static const GameDescription game = []
    {
        GameDescription d;
        std::string error;
        EXPECT_TRUE(Manifest_ReadFile(kManifestPath, d.manifest, error)) << error;
        EXPECT_TRUE(Layout_Make(d.manifest, d.layout, error)) << error;
        return d;
    }();
    return game;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const ManifestSprite& SpriteNamed(const std::string& name)
{
    for (const ManifestSprite& sprite : Game().manifest.sprites)
        if (sprite.name == name) return sprite;
    ADD_FAILURE() << "no sprite " << name;
    return Game().manifest.sprites.front();
}

// The game's compiled-code record, as the runner's entry installs it.
inline SLLVMVars GameCode()
{
    SLLVMVars vars{};
    Game_InitLLVM(&vars);
    return vars;
}

// A suite over one start of the lean game: its tests only read what the start loaded.
class LeanGameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        runner = new RunnerHarness(GameCode());
        started = runner->Start(ReadBytes(kLeanGamePath));
    }
    static void TearDownTestSuite()
    {
        delete runner;
        runner = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << runner->debug.text; }

    static inline RunnerHarness* runner = nullptr;
    static inline bool started = false;
};

// Starts a game as the start room's spawner does (it goes on to the world room in its first step),
// with the grids and stats the world reads preset as the panels and the player will make them.
// The start room is current after the next frame, the world room after the one following.
inline void StartGameTowardsTheWorld()
{
    for (auto [grid, width] :
         {std::pair{"inventory", 7.0}, {"backpackInventory", 13.0}, {"trunkInventory", 16.0}})
        CallRow("variable_global_set", {Str(grid), CallRow("ds_grid_create", {Real(width), Real(2)}).value});
    for (const char* stat : {"hungerValue", "thirstValue", "mute"})
        CallRow("variable_global_set", {Str(stat), Real(stat[0] == 'm' ? 0 : 200)});
    CallRow("room_goto", {Real(rmStart)});
}
