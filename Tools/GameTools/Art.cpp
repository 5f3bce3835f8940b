// The painters of the game's pictures.
#include "Tools/GameTools/Art.h"

#include <cstdint>

namespace
{
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

// A plain picture for a recipe whose painter is not drawn yet: a framed block whose shade marks
// the frame, opaque so that every mask has pixels.
PackImage Block(int32_t width, int32_t height, int32_t frame, uint32_t seed)
{
    PackImage image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.pixels.assign(image.width * image.height, 0);
    const uint32_t base = 80 + (seed * 37) % 120;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const uint32_t shade = edge ? 30 : base + static_cast<uint32_t>(frame * 9) % 100;
            image.pixels[y * width + x] = Rgba(shade, (shade * 3) / 4, seed % 200 + 40);
        }
    return image;
}

uint32_t Hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (char c : text)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}
} // namespace

bool Art_DrawSprite(const Manifest&, const ManifestSprite& sprite, std::vector<PackImage>& frames,
                    std::string&)
{
    frames.clear();
    for (int32_t f = 0; f < sprite.frames; ++f)
        frames.push_back(Block(sprite.width, sprite.height, f, Hash(sprite.name)));
    return true;
}

bool Art_DrawTileset(const ManifestTileset& tileset, PackImage& sheet, std::string&)
{
    sheet.width = static_cast<uint32_t>(16 * tileset.tiles);
    sheet.height = 16;
    sheet.pixels.assign(sheet.width * sheet.height, 0);
    for (int32_t t = 1; t < tileset.tiles; ++t)
    {
        const PackImage tile = Block(16, 16, t, Hash(tileset.name));
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                sheet.pixels[y * sheet.width + t * 16 + x] = tile.pixels[y * 16 + x];
    }
    return true;
}
