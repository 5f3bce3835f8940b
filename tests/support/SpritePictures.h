#pragma once
// Sprites for tests, drawn as text rows: '#' an opaque red pixel, 'h' red at alpha 0x80,
// anything else transparent.
#include <memory>
#include <string>
#include <vector>

#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Tools/Packer/Png.h"

// The picture as a packer image.
inline PackImage Picture(const std::vector<std::string>& rows)
{
    PackImage image;
    image.height = static_cast<uint32_t>(rows.size());
    image.width = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row)
            image.pixels.push_back(c == '#' ? 0xFF0000FFu : c == 'h' ? 0x800000FFu : 0u);
    return image;
}

// The same picture as a CPU-side bitmap.
inline std::unique_ptr<CBitmap32> Bitmap(const std::vector<std::string>& rows)
{
    const PackImage image = Picture(rows);
    return std::make_unique<CBitmap32>(image.pixels.data(), static_cast<int32_t>(image.width),
                                       static_cast<int32_t>(image.height));
}

// Gives `sprite` run-time frames: one CPU-side bitmap per frame, its textures and owned page
// entries, the default masks and the automatic box.
inline void FillRunTimeSprite(CSprite& sprite, const std::vector<std::vector<std::string>>& frames,
                              int32_t xOrigin, int32_t yOrigin)
{
    sprite.m_width = static_cast<int32_t>(frames[0][0].size());
    sprite.m_height = static_cast<int32_t>(frames[0].size());
    sprite.m_xOrigin = xOrigin;
    sprite.m_yOrigin = yOrigin;
    for (const auto& rows : frames)
        sprite.m_bitmaps.push_back(Bitmap(rows));
    sprite.m_numFrames = static_cast<int32_t>(frames.size());
    sprite.InitTexture();
    sprite.InitLocalTPE();
    sprite.CreateMask();
    sprite.ComputeBoundingBox();
}

// A run-time sprite outside the sprite table.
inline std::unique_ptr<CSprite> RunTimeSprite(const std::vector<std::vector<std::string>>& frames,
                                              int32_t xOrigin = 0, int32_t yOrigin = 0)
{
    auto sprite = std::make_unique<CSprite>();
    FillRunTimeSprite(*sprite, frames, xOrigin, yOrigin);
    return sprite;
}

// A run-time sprite appended to the sprite table; returns its index.
inline int32_t AddRunTimeSprite(const std::vector<std::vector<std::string>>& frames, int32_t xOrigin = 0,
                                int32_t yOrigin = 0)
{
    const int32_t index = Sprite_AddEmpty();
    FillRunTimeSprite(*Sprite_Data(index), frames, xOrigin, yOrigin);
    return index;
}
