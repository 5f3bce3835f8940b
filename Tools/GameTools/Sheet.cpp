// The contact sheet: cards of sprites in index order (a label, then up to eight frames), the
// tilesets, and the world map at one pixel per two cells.
#include "Tools/GameTools/Sheet.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "Tools/GameTools/Art.h"
#include "Tools/GameTools/TextFiles.h"
#include "Tools/GameTools/WorldMap.h"
#include "Tools/Packer/Png.h"

namespace
{
// The width is fixed and the height follows from the rows, so the sheet's canvas can be made only
// after every card has its place.
constexpr int32_t kSheetWidth = 1600;
constexpr int32_t kGap = 8;
constexpr int32_t kMostFrames = 8;
constexpr Rgba kBackground = Hex(0x7A9A6A);
constexpr Rgba kCard = Hex(0x6A8A5A);
constexpr Rgba kLabel = Hex(0xFFFFFF);

// One entry of the sheet. The scale multiplies the frame sizes twice, when the card is measured
// and when it is drawn, and both places must reckon alike or cards overlap.
struct Card
{
    std::string label;
    std::vector<PackImage> frames;
    int32_t scale = 1;
};

// Unpacks each 32-bit pixel from its lowest byte up: 0xFF102030 becomes {0x30, 0x20, 0x10, 0xFF}.
// The pixels are taken row by row with no padding between rows.
Canvas FromImage(const PackImage& image)
{
    Canvas canvas(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            const uint32_t p = image.pixels[y * image.width + x];
            canvas.Put(static_cast<int32_t>(x), static_cast<int32_t>(y),
                       {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)});
        }
    return canvas;
}

// The world map, one pixel for each two by two cells: border, blocking ring, sand, water, grass.
Canvas MapPicture(const WorldMap& map)
{
    // Halving rounds down, so a map 101 cells wide gives 50 pixels and its last column is not
    // shown. This also keeps 2 * x + 1 inside the map, which matters because At does no bounds
    // check.
    Canvas picture(map.width / 2, map.height / 2);
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
        {
            // One matching cell of the four is enough to set a flag, so thin features such as the
            // blocking ring survive the reduction.
            bool border = false, coll = false, sand = false, water = false;
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx)
                {
                    const int32_t cx = 2 * x + dx, cy = 2 * y + dy;
                    border |= map.At(map.border, cx, cy) != 0;
                    coll |= map.At(map.coll, cx, cy) != 0;
                    sand |= map.At(map.sand, cx, cy) != 0;
                    water |= map.At(map.water, cx, cy) != 0;
                }
            // The order decides, since the layers overlap: border cells also hold water or land,
            // and blocking cells also hold sand, so testing sand earlier would hide the ring.
            // Grass has no layer of its own and is what remains.
            const Rgba colour = border  ? Hex(0x1E3A66)
                                : coll  ? Hex(0xC03030)
                                : sand  ? Hex(0xE2C98A)
                                : water ? Hex(0x3A78C8)
                                        : Hex(0x5A9A3C);
            picture.Put(x, y, colour);
        }
    return picture;
}

// Picks frames spread evenly over a long strip. Multiplying before dividing keeps the spacing
// even: of 20 frames it takes 0, 2, 5, 7, 10, 12, 15 and 17. The first frame is always among them.
std::vector<PackImage> Shown(const std::vector<PackImage>& frames)
{
    if (frames.size() <= kMostFrames) return frames;
    std::vector<PackImage> shown;
    for (size_t i = 0; i < kMostFrames; ++i)
        shown.push_back(frames[i * frames.size() / kMostFrames]);
    return shown;
}
} // namespace

bool Sheet_Picture(const Manifest& manifest, const GameLayout& layout, std::vector<uint8_t>& png,
                   std::string& error)
{
    ArtFaces faces;
    // The faces come first because both the sprite drawing and the label measuring below need
    // them.
    if (!Art_LoadFaces(manifest, faces, error)) return false;
    // The map sorts the sprites by index. layout.spriteIndex runs parallel to manifest.sprites,
    // and of two sprites with the same index only the later would be kept.
    std::map<int32_t, size_t> byIndex;
    for (size_t i = 0; i < manifest.sprites.size(); ++i)
        byIndex[layout.spriteIndex[i]] = i;
    std::vector<Card> cards;
    for (const auto& [index, at] : byIndex)
    {
        const ManifestSprite& sprite = manifest.sprites[at];
        Card card;
        // Every early return leaves `png` as the caller passed it, since it is assigned only at
        // the very end.
        if (!Art_DrawSprite(faces, sprite, card.frames, error)) return false;
        card.frames = Shown(card.frames);
        // Small sprites are doubled, judged by the longer side: 48 x 20 is drawn as 96 x 40, while
        // 49 x 20 keeps its size.
        card.scale = std::max(sprite.width, sprite.height) <= 48 ? 2 : 1;
        // The number after "f" is the manifest's frame count, not the number of pictures on the
        // card, so 20 frames read "f20" above eight pictures.
        card.label = std::to_string(index) + " " + sprite.name + " " + std::to_string(sprite.width) + "x" +
                     std::to_string(sprite.height) + " f" + std::to_string(sprite.frames);
        cards.push_back(std::move(card));
    }
    for (const ManifestTileset& tileset : manifest.tilesets)
    {
        Card card;
        // Adds an empty image first, so that the tileset is drawn straight into the card.
        card.frames.emplace_back();
        if (!Art_DrawTileset(tileset, card.frames.back(), error)) return false;
        card.scale = 2;
        card.label = tileset.name;
        cards.push_back(std::move(card));
    }
    for (const std::optional<ManifestRoom>& room : manifest.rooms)
    {
        // A room entry may be empty, so that is tested before its layers are looked at. Rooms in
        // which no layer names a generated map get no card.
        if (!room || !std::any_of(room->layers.begin(), room->layers.end(),
                                  [](const ManifestLayer& l) { return !l.map.empty(); }))
            continue;
        Card card;
        // The map is generated afresh from the manifest's parameters and the room's size.
        card.frames.push_back(MapPicture(WorldMap_Make(manifest.map, room->width, room->height)).Image());
        card.label = room->name + " map (one pixel, two cells)";
        cards.push_back(std::move(card));
    }

    // Lay the cards out in rows.
    const int32_t labelHeight = faces.small.lineHeight + 2;
    struct Placed
    {
        int32_t x, y;
    };
    // Runs parallel to `cards`: this pass adds one place per card in order, and the drawing pass
    // reads both by the same index.
    std::vector<Placed> places;
    int32_t x = kGap, y = kGap, rowHeight = 0;
    for (const Card& card : cards)
    {
        // Starting from the label's width keeps a long label over a narrow sprite from running
        // into the next card.
        int32_t width = TextFace_Width(faces.small, card.label), height = 0, framesWidth = 0;
        for (const PackImage& frame : card.frames)
        {
            framesWidth += static_cast<int32_t>(frame.width) * card.scale + 2;
            height = std::max(height, static_cast<int32_t>(frame.height) * card.scale);
        }
        // At most 1600 - 16 = 1584, so a card at the left gap ends at 1592 and just passes the
        // test below. Without the limit a wider card would wrap even from the start of a row.
        width = std::min(std::max(width, framesWidth), kSheetWidth - 2 * kGap);
        height += labelHeight + 4;
        // The new row starts below the tallest card of the row just closed, and its own height is
        // then gathered from zero.
        if (x + width > kSheetWidth - kGap)
        {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += width + kGap;
        rowHeight = std::max(rowHeight, height);
    }
    // Here y is still the top of the last row, so that row's height has to be added. Without any
    // card the sheet is 16 pixels high.
    Canvas sheet(kSheetWidth, y + rowHeight + kGap);
    sheet.Rect(0, 0, sheet.Width(), sheet.Height(), kBackground);
    for (size_t i = 0; i < cards.size(); ++i)
    {
        const Card& card = cards[i];
        sheet.Text(faces.small, card.label, places[i].x, places[i].y, kLabel);
        int32_t fx = places[i].x;
        for (const PackImage& frame : card.frames)
        {
            const int32_t w = static_cast<int32_t>(frame.width) * card.scale,
                          h = static_cast<int32_t>(frame.height) * card.scale;
            const int32_t top = places[i].y + labelHeight;
            // The card colour goes down before the frame, so transparent parts show the frame's
            // full extent against the background.
            sheet.Rect(fx, top, fx + w, top + h, kCard);
            sheet.Draw(FromImage(frame), fx, top, card.scale);
            // Must match the step used for framesWidth above, or the frames leave the width
            // reserved for them.
            fx += w + 2;
        }
    }
    png = Pack_EncodePng(sheet.Image());
    return true;
}

std::string Sheet_SpriteTable(const Manifest& manifest, const GameLayout& layout)
{
    // The same order as on the contact sheet, so a row can be matched to its card by index.
    std::map<int32_t, size_t> byIndex;
    for (size_t i = 0; i < manifest.sprites.size(); ++i)
        byIndex[layout.spriteIndex[i]] = i;
    std::ostringstream out;
    out << "# The game's sprites\n\n"
           "Written by `qxgame sheet` from GameData/manifest.json (run scripts/game-tables.sh); the pictures "
           "are in game-art.png. Sizes, origins and boxes in pixels, boxes inclusive (left, top, right, "
           "bottom); speed in frames per second; strips run right, up, left, down.\n\n"
           "| index | name | size | origin | frames | speed | mask | picture |\n"
           "|---|---|---|---|---|---|---|---|\n";
    for (const auto& [index, at] : byIndex)
    {
        const ManifestSprite& s = manifest.sprites[at];
        // A stated box is printed for either kind of mask. Without one, only a box mask gets the
        // note that its box comes from the opaque pixels.
        std::string mask = s.mask == MaskKind::Precise ? "precise, per frame" : "box";
        if (s.box)
            mask += " " + std::to_string((*s.box)[0]) + ", " + std::to_string((*s.box)[1]) + ", " +
                    std::to_string((*s.box)[2]) + ", " + std::to_string((*s.box)[3]);
        else if (s.mask == MaskKind::Box)
            mask += " of the opaque pixels";
        // Flattens the art recipe into one cell, group by group: kind, texts, numbers, flags,
        // lists. The manifest's own order across these groups is not kept.
        std::string picture = s.art.kind;
        for (const auto& [key, value] : s.art.texts)
            picture += " " + key + " " + value;
        for (const auto& [key, value] : s.art.numbers)
        {
            // A stream writes a floating-point 0.5 as "0.5", where std::to_string would give
            // "0.500000".
            std::ostringstream number;
            number << value;
            picture += " " + key + " " + number.str();
        }
        for (const auto& [key, value] : s.art.flags)
            picture += " " + key + (value ? " yes" : " no");
        for (const auto& [key, values] : s.art.lists)
        {
            picture += " " + key;
            for (const std::string& value : values)
                picture += " \"" + value + "\"";
        }
        std::ostringstream speed;
        speed << s.speed;
        // The cells must follow the eight columns of the heading above.
        out << "| " << index << " | `" << s.name << "` | " << s.width << " × " << s.height << " | "
            << s.originX << ", " << s.originY << " | " << s.frames << " | " << speed.str() << " | " << mask
            << " | " << picture << " |\n";
    }
    return out.str();
}

// Both contents are complete before the first write, so a drawing error leaves both files alone.
// If the second write fails, the new picture is already in place.
bool Sheet_Write(const Manifest& manifest, const GameLayout& layout, const std::string& folder,
                 std::string& error)
{
    std::vector<uint8_t> png;
    if (!Sheet_Picture(manifest, layout, png, error)) return false;
    const std::string table = Sheet_SpriteTable(manifest, layout);
    // The picture is held as a std::string because the writer takes one. Building it from a range
    // keeps zero bytes.
    const struct
    {
        std::string path;
        std::string bytes;
    } files[] = {{folder + "/game-art.png", std::string(png.begin(), png.end())},
                 {folder + "/game-sprites.md", table}};
    for (const auto& file : files)
        if (!TextFiles_WriteIfChanged(file.path, file.bytes, error)) return false;
    return true;
}
