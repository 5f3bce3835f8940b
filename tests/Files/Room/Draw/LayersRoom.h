#pragma once
// The layered room drawn by the in-process tests and by the runner's twin: a 320 × 240 room of a
// tiled background with an offset, a tile map on a bordered tileset (mirrored, flipped, rotated
// and empty cells), an asset layer (a rotated sprite) and one offset by 50 (a tile), and instance
// layers at 100 and -100 (a mirrored instance half outside the view, a deactivated one); its art,
// and the colours its probes find.
#include <string>
#include <vector>

#include "RoomDrawWorld.h"
#include "support/TempFolder.h"

inline constexpr int32_t kBoxA = 100001, kBoxB = 100002, kMirrored = 100003, kAsleep = 100004;

// The art: a 16 × 16 background tile (left half grey, right half cyan); 32 × 32 boxes of red and
// green; a 16 × 8 arrow (left half yellow, right half blue); a tileset sheet of 8 × 8 tiles with
// a 2-pixel magenta border round each (2 columns: tile 0 empty, tile 1 red with a white top-left
// quarter).
inline void WriteLayersArt(const TempFolder& folder)
{
    const auto art = [&](const std::string& name, const PackImage& image)
    {
        const std::vector<uint8_t> png = Pack_EncodePng(image);
        folder.WriteFile(name, std::string(png.begin(), png.end()));
    };
    art("ground.png", Picture(16, 16, [](uint32_t x, uint32_t) { return x < 8 ? kGrey : kCyan; }));
    art("red.png", Picture(32, 32, [](uint32_t, uint32_t) { return kRed; }));
    art("green.png", Picture(32, 32, [](uint32_t, uint32_t) { return kGreen; }));
    art("arrow.png", Picture(16, 8, [](uint32_t x, uint32_t) { return x < 8 ? kYellow : kBlue; }));
    art("sheet.png", Picture(24, 12,
                             [](uint32_t x, uint32_t y)
                             {
                                 const uint32_t cx = x % 12, cy = y;
                                 if (cx < 2 || cx >= 10 || cy < 2 || cy >= 10) return kMagenta;
                                 if (x < 12) return kClear;
                                 return cx < 6 && cy < 6 ? kWhite : kRed;
                             }));
}

inline const char* const kLayersGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [
    {"name": "spr_ground", "frames": ["ground.png"]},
    {"name": "spr_red", "frames": ["red.png"], "origin": [16, 16]},
    {"name": "spr_green", "frames": ["green.png"], "origin": [16, 16]},
    {"name": "spr_arrow", "frames": ["arrow.png"]}
  ],
  "tilesets": [{"name": "ts", "image": "sheet.png", "tileWidth": 8, "tileHeight": 8, "borderX": 2,
                "borderY": 2, "columns": 2, "count": 2}],
  "objects": [{"name": "oRed", "sprite": "spr_red"}, {"name": "oGreen", "sprite": "spr_green"}],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "instances": [
      {"object": "oRed", "x": 100, "y": 100, "id": 100001},
      {"object": "oGreen", "x": 116, "y": 116, "id": 100002},
      {"object": "oRed", "x": 8, "y": 200, "id": 100003, "scaleX": -1},
      {"object": "oGreen", "x": 250, "y": 200, "id": 100004}
    ],
    "layers": [
      {"name": "Front", "type": "instances", "depth": -100, "instances": [100002]},
      {"name": "Back", "type": "instances", "depth": 100, "instances": [100001, 100003, 100004]},
      {"name": "Shifted", "type": "assets", "depth": 150, "x": 50,
       "tiles": [{"sprite": "spr_ground", "x": 200, "y": 40, "left": 8, "top": 0, "width": 8, "height": 8}]},
      {"name": "Assets", "type": "assets", "depth": 200,
       "sprites": [{"sprite": "spr_arrow", "x": 40, "y": 160, "angle": 90}]},
      {"name": "Map", "type": "tilemap", "depth": 500, "x": 160, "y": 16,
       "tilemap": {"tileset": "ts", "width": 4, "height": 2,
                   "rows": ["1 0x10000001 0x20000001 0x40000001", "0 0x30000001 0 1"]}},
      {"name": "Ground", "type": "background", "depth": 1000, "x": 4, "y": 4,
       "background": {"sprite": "spr_ground", "htiled": true, "vtiled": true}}
    ]
  }]
})";

// Room pixels and the colour each shows once the room is drawn (with instance 100004 asleep).
struct LayerProbe
{
    int32_t x, y;
    uint32_t colour;
};
inline constexpr LayerProbe kLayerProbes[] = {
    // The background tiles from its offset (4, 4): grey from x 4, cyan from 12, grey again at 20;
    // x 0-3 is the right half of the tile before.
    {4, 60, kGrey},
    {11, 60, kGrey},
    {12, 60, kCyan},
    {2, 60, kCyan},
    {20, 3, kGrey},
    // The arrow turned 90 degrees anticlockwise about its origin (0, 0): its left half (yellow)
    // runs up from (40, 160), its right half (blue) above it.
    {42, 156, kYellow},
    {42, 148, kBlue},
    // The tile (cyan part of the ground) tested at x 200 and drawn at 250.
    {254, 44, kCyan},
    {201, 44, kGrey},
    // The green box (depth -100) covers the red one (100) where they overlap; the mirrored box
    // half outside the view still draws its visible half.
    {90, 90, kRed},
    {110, 110, kGreen},
    {128, 128, kGreen},
    {2, 200, kRed},
    {20, 200, kRed},
};

// `text` with its one `anchor` replaced by `by`.
inline std::string Replaced(std::string text, const std::string& anchor, const std::string& by)
{
    const size_t at = text.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    if (at != std::string::npos) text.replace(at, anchor.size(), by);
    return text;
}
