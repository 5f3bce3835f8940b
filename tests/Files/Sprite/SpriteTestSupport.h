#pragma once
// Helpers of the sprite tests: pictures drawn as text, console capture, and loading packer-built
// files through the chunk dispatch.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Sprites.h"
#include "support/GameDataWalk.h"
#include "support/SpritePictures.h"

// Loads packer-built files through the chunk dispatch with the consoles captured, and empties the
// sprite and texture tables afterwards.
class SpriteFileTest : public GameDataWalk
{
protected:
    void SetUp() override
    {
        GameDataWalk::SetUp();
        g_isTarn = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        Texture_FreePages();
        GR_Texture_Init();
        g_isTarn = false;
        GameDataWalk::TearDown();
    }

    // A file with the general header (runtime layout from g_isTarn) and whatever `add` puts in.
    template <typename Add> std::vector<uint8_t> Build(Add&& add)
    {
        PackFile file;
        PackHeader header;
        header.runtimeMajor = g_isTarn ? 2 : 1;
        Pack_Header(file, header);
        add(file);
        return file.Build();
    }

    // The full load of `bytes` (kept by the caller while the tables point into it).
    bool Load(std::vector<uint8_t>& bytes) { return LoadGameData(bytes.data(), bytes.size()); }
};
