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
