// The table of painters and the drawing of sprites and tilesets.
#include "Tools/GameTools/Art.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Tools/GameTools/ArtPainters.h"

namespace
{
// Ties a recipe's kind to the function that draws it. The keys serve only the check in UnreadKey,
// and the painter looks its values up by itself, so a key newly read by a painter must be added to
// its row too, or Art_DrawSprite refuses the recipes that give it.
struct PainterRow
{
    const char* kind;
    ArtPainter painter;
    // The list does not own its array of keys. It stays valid because kPainters has static
    // storage; a row built in a function and returned would be left pointing at a dead array.
    std::initializer_list<const char*> keys; // the recipe keys the painter reads
};

// An empty key list means that the recipe may give nothing but its kind. Kinds must be unique,
// since the lookup keeps the last match.
const PainterRow kPainters[] = {
    {"player", Paint_Player, {"pose", "hold", "ride"}},
    {"swingMask", Paint_SwingMask, {"reach"}},
    {"wolf", Paint_Wolf, {"pose", "facing"}},
    {"deer", Paint_Deer, {"pose", "facing"}},
    {"bird", Paint_Bird, {"pose", "facing"}},
    {"tree", Paint_Tree, {}},
    {"bush", Paint_Bush, {}},
    {"berryBush", Paint_BerryBush, {}},
    {"sapling", Paint_Sapling, {}},
    {"berrySapling", Paint_BerrySapling, {}},
    {"pond", Paint_Pond, {}},
    {"house", Paint_House, {}},
    {"floor", Paint_Floor, {}},
    {"campfire", Paint_Campfire, {"logs", "meat"}},
    {"fence", Paint_Fence, {"tint"}},
    {"maskOnly", Paint_MaskOnly, {}},
    {"trunk", Paint_Trunk, {}},
    {"canoe", Paint_Canoe, {}},
    {"dig", Paint_Dig, {}},
    {"snare", Paint_Snare, {}},
    {"shadow", Paint_Shadow, {"rx", "ry"}},
    {"shadowSizes", Paint_ShadowSizes, {}},
    {"grass", Paint_Grass, {}},
    {"arrow", Paint_Arrow, {}},
    {"preview", Paint_Preview, {"of", "free"}},
    {"item", Paint_Item, {"item"}},
    {"icon", Paint_Icon, {"item"}},
    {"itemSheet", Paint_ItemSheet, {"style"}},
    {"slotBackdrop", Paint_SlotBackdrop, {}},
    {"button", Paint_Button, {"states"}},
    {"hint", Paint_Hint, {"text", "keys"}},
    {"keyBox", Paint_KeyBox, {"label", "keys"}},
    {"warning", Paint_Warning, {}},
    {"page", Paint_Page, {"style"}},
    {"loading", Paint_Loading, {}},
    {"title", Paint_Title, {}},
    {"cursor", Paint_Cursor, {}},
};

// The first key of the recipe its painter does not read, or null.
const std::string* UnreadKey(const ArtRecipe& recipe, const PainterRow& row)
{
    // A std::string compared with a char pointer compares the characters, so equal keys match
    // wherever their texts are stored.
    auto reads = [&](const std::string& key)
    { return std::any_of(row.keys.begin(), row.keys.end(), [&](const char* k) { return key == k; }); };
    // The loops bind by reference because the address of the key leaves the function: it points
    // into the recipe and is valid as long as the recipe is.
    for (const auto& [key, value] : recipe.texts)
        if (!reads(key)) return &key;
    for (const auto& [key, value] : recipe.numbers)
        if (!reads(key)) return &key;
    for (const auto& [key, value] : recipe.flags)
        if (!reads(key)) return &key;
    for (const auto& [key, value] : recipe.lists)
        if (!reads(key)) return &key;
    return nullptr;
}
} // namespace

bool Art_LoadFaces(const Manifest& manifest, ArtFaces& faces, std::string& error)
{
    const ManifestArtFonts& fonts = manifest.artFonts;
    // The first face that fails stops the chain, so its error is the one reported and the faces
    // after it are not loaded.
    return TextFace_Load(fonts.regular, 6, faces.small, error) &&
           TextFace_Load(fonts.regular, 7, faces.label, error) &&
           TextFace_Load(fonts.bold, 8, faces.button, error) &&
           TextFace_Load(fonts.bold, 10, faces.heading, error) &&
           TextFace_Load(fonts.bold, 30, faces.title, error);
}

bool Art_DrawSprite(const ArtFaces& faces, const ManifestSprite& sprite, std::vector<PackImage>& frames,
                    std::string& error)
{
    const PainterRow* row = nullptr;
    for (const PainterRow& candidate : kPainters)
        if (sprite.art.kind == candidate.kind) row = &candidate;
    if (!row)
    {
        error = sprite.name + ": no painter \"" + sprite.art.kind + "\"";
        return false;
    }
    // Checked before anything is drawn, so a misspelt key stops the build of the sprite: a
    // campfire recipe with "log" in place of "logs" fails here.
    if (const std::string* key = UnreadKey(sprite.art, *row))
    {
        error = sprite.name + ": painter \"" + sprite.art.kind + "\" reads no key \"" + *key + "\"";
        return false;
    }
    const ArtJob job{sprite, faces};
    // Cleared only after both checks, so a refused recipe leaves the caller's frames as they were.
    frames.clear();
    for (int32_t frame = 0; frame < sprite.frames; ++frame)
    {
        // Each frame starts on a canvas of its own, so a painter must draw the whole picture and
        // can't build on the frame before. With a frame count of 0 the result is an empty list and
        // still a success.
        Canvas canvas(sprite.width, sprite.height);
        row->painter(job, frame, canvas);
        frames.push_back(canvas.Image());
    }
    return true;
}

bool Art_DrawTileset(const ManifestTileset& tileset, PackImage& sheet, std::string& error)
{
    const std::string of = tileset.art.Text("of");
    if (tileset.art.kind != "tiles" || (of != "water" && of != "sand" && of != "border" && of != "coll"))
    {
        error = tileset.name + ": expected tiles of water, sand, border or coll";
        return false;
    }
    // Four tiles give a sheet 64 pixels wide, with tile 3 at x = 48.
    Canvas canvas(16 * tileset.tiles, 16);
    // Starts at 1 because cell 0 stays as the new canvas left it.
    for (int32_t tile = 1; tile < tileset.tiles; ++tile)
    {
        // A separate cell lets Paint_Tile work in coordinates from 0, whatever the tile's place in
        // the sheet.
        Canvas cell(16, 16);
        Paint_Tile(of, tile, cell);
        canvas.Draw(cell, 16 * tile, 0);
    }
    sheet = canvas.Image();
    return true;
}
