// Legacy tile built-ins: add, find, read, change and delete the running room's legacy tiles, one
// at a time by id or all those at one depth. They act only on the running room: without one the
// getters answer -1 and the setters and depth-wide operations do nothing. Depths compare as exact
// single-precision floats (the room's tile operations).
#include "Files/Background/Background_Main.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

#include <vector>

using namespace FGraphics;

namespace FGraphics
{
namespace
{
// A script names a tile by id, and each call turns that id into a position in the room's tile
// array with FindTile, so positions are not kept between calls. Single-tile getters and setters
// hand a small lambda to GetTileField or SetTileField, which deal with the missing room and the
// unknown id in one place. Depth-wide rows pass their values to the matching room operation, and
// the listing rows walk the array through TileIds. Arguments are generally read before the room is
// tested.
const char* const kNoTile = "Tile does not exist.";

// The running room's tile of the id in argument 0; null, raising the missing-tile message, when
// the room has none. Getters give a real 0 before the raise.
RTile* TileOf(CRoom* room, int32_t id)
{
    // The pointer leads into the room's own array, so a change made through it changes the stored
    // tile. Callers use it at once and do not keep it, since its place in the array is only known
    // to hold for this call.
    const int32_t index = room->FindTile(id);
    if (index >= 0) return &room->m_pTiles[index];
    QXError("%s", kNoTile);
    return nullptr;
}

// A getter: -1 without a room, else `read` of the tile (0, raising, for an unknown id).
template <typename Read> void GetTileField(RValue& result, int argc, RValue* args, Read read)
{
    // The two failures give different answers: -1 means no room is running, and 0 comes with the
    // missing-tile error.
    const int32_t id = ArgumentView(argc, args).Int32(0);
    if (!Run_Room) return ReplaceReal(result, -1);
    ReplaceReal(result, 0);
    if (const RTile* tile = TileOf(Run_Room, id)) ReplaceReal(result, read(*tile));
}

// A setter: nothing without a room; `change` of the tile (raising for an unknown id).
template <typename Change> void SetTileField(int32_t id, Change change)
{
    if (!Run_Room) return;
    // The change runs before this call returns, which is why the setters' lambdas can capture
    // their locals by reference.
    if (RTile* tile = TileOf(Run_Room, id)) change(*tile);
}

// The ids of the running room's tiles that `pick` chooses, in list order.
template <typename Pick> std::vector<double> TileIds(const CRoom& room, Pick pick)
{
    // Ids are gathered as doubles because the array result is built from doubles.
    std::vector<double> ids;
    for (int32_t i = 0; i < room.m_tileCount; ++i)
        if (pick(room.m_pTiles[i])) ids.push_back(double(room.m_pTiles[i].id));
    return ids;
}
} // namespace
} // namespace FGraphics

BUILTIN_ROUTINE(F_TileAdd)
{
    const ArgumentView a(argc, args);
    // Only the background, region, position and depth are filled in below; visibility, scale,
    // blend and alpha stay as RTile sets them up.
    RTile tile;
    tile.index = a.Int32(0);
    tile.xo = a.Int32(1);
    tile.yo = a.Int32(2);
    tile.w = a.Int32(3);
    tile.h = a.Int32(4);
    tile.x = a.Float(5);
    tile.y = a.Float(6);
    tile.depth = a.Float(7);
    // The room is tested before the background, so without a room even an unknown background gives
    // -1 and no error.
    if (!Run_Room) return ReplaceReal(result, -1);
    if (!Background_Exists(tile.index)) return QXError("Background does not exist.");
    // AddTile returns a position in the array, not an id. The id is read from the stored tile, as
    // the local one is never given an id here.
    const int32_t index = Run_Room->AddTile(tile);
    ReplaceReal(result, double(Run_Room->m_pTiles[index].id));
}

BUILTIN_ROUTINE(F_TileDelete)
{
    const int32_t id = ArgumentView(argc, args).Int32(0);
    if (!Run_Room) return;
    // DeleteTile wants a position, so this row searches for itself instead of taking a pointer
    // from TileOf.
    const int32_t index = Run_Room->FindTile(id);
    if (index < 0) return QXError("%s", kNoTile);
    Run_Room->DeleteTile(index);
}

// Gives 1 or 0 for a known or unknown id and -1 without a room; an unknown id is an ordinary
// answer here and does not raise.
BUILTIN_ROUTINE(F_TileExists)
{
    const int32_t id = ArgumentView(argc, args).Int32(0);
    if (!Run_Room) return ReplaceReal(result, -1);
    ReplaceReal(result, Run_Room->FindTile(id) >= 0 ? 1 : 0);
}

BUILTIN_ROUTINE(F_TileGetX)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.x); });
}

BUILTIN_ROUTINE(F_TileGetY)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.y); });
}

BUILTIN_ROUTINE(F_TileGetLeft)
{
    // The xo and yo fields are the region's left and top inside the background, apart from the
    // tile's place in the room in x and y.
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.xo); });
}

BUILTIN_ROUTINE(F_TileGetTop)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.yo); });
}

BUILTIN_ROUTINE(F_TileGetWidth)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.w); });
}

BUILTIN_ROUTINE(F_TileGetHeight)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.h); });
}

BUILTIN_ROUTINE(F_TileGetDepth)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.depth); });
}

BUILTIN_ROUTINE(F_TileGetVisible)
{
    GetTileField(result, argc, args, [](const RTile& t) { return t.visible ? 1.0 : 0.0; });
}

BUILTIN_ROUTINE(F_TileGetXscale)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.xscale); });
}

BUILTIN_ROUTINE(F_TileGetYscale)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.yscale); });
}

BUILTIN_ROUTINE(F_TileGetBlend)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.blend); });
}

BUILTIN_ROUTINE(F_TileGetAlpha)
{
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.alpha); });
}

BUILTIN_ROUTINE(F_TileGetBackground)
{
    // Gives the stored index even if it no longer names a background.
    GetTileField(result, argc, args, [](const RTile& t) { return double(t.index); });
}

BUILTIN_ROUTINE(F_TileSetPosition)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    // Both values are read before the tile is looked up, so the tile changes as a whole or not at
    // all.
    const float x = a.Float(1), y = a.Float(2);
    SetTileField(id,
                 [&](RTile& t)
                 {
                     t.x = x;
                     t.y = y;
                 });
}

BUILTIN_ROUTINE(F_TileSetVisible)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const bool visible = a.Bool(1);
    SetTileField(id, [&](RTile& t) { t.visible = visible; });
}

// The index is kept as given: the legacy drawing draws nothing for one naming no background.
BUILTIN_ROUTINE(F_TileSetBackground)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0), background = a.Int32(1);
    SetTileField(id, [&](RTile& t) { t.index = background; });
}

BUILTIN_ROUTINE(F_TileSetRegion)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    // The region is stored as given, with no check against the background's size, and the tile's
    // position and scale stay as they are.
    const int32_t left = a.Int32(1), top = a.Int32(2), width = a.Int32(3), height = a.Int32(4);
    SetTileField(id,
                 [&](RTile& t)
                 {
                     t.xo = left;
                     t.yo = top;
                     t.w = width;
                     t.h = height;
                 });
}

BUILTIN_ROUTINE(F_TileSetDepth)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    // Narrowed to single precision before it is stored, just as the depth-wide rows narrow the
    // depth they are asked for. A script's 0.1 therefore becomes the same float on both sides and
    // matches exactly.
    const float depth = a.Float(1);
    SetTileField(id, [&](RTile& t) { t.depth = depth; });
}

BUILTIN_ROUTINE(F_TileSetScale)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float xscale = a.Float(1), yscale = a.Float(2);
    SetTileField(id,
                 [&](RTile& t)
                 {
                     t.xscale = xscale;
                     t.yscale = yscale;
                 });
}

BUILTIN_ROUTINE(F_TileSetBlend)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0), colour = a.Int32(1);
    SetTileField(id, [&](RTile& t) { t.blend = colour; });
}

BUILTIN_ROUTINE(F_TileSetAlpha)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    // Stored without clamping, so a value outside 0 to 1 is read back as it was set.
    const float alpha = a.Float(1);
    SetTileField(id, [&](RTile& t) { t.alpha = alpha; });
}

BUILTIN_ROUTINE(F_TileCount)
{
    // An empty tile list gives 0, which keeps it apart from the -1 for no room.
    ReplaceReal(result, Run_Room ? double(Run_Room->m_tileCount) : -1.0);
}

BUILTIN_ROUTINE(F_TileGetID)
{
    const int32_t index = ArgumentView(argc, args).Int32(0);
    // The room is tested first, so its count is read only when there is one. With three tiles, 0
    // to 2 give ids and 3 gives -1. Deleting tiles changes the count, so a script looping over
    // positions should not rely on an old one.
    const bool inList = Run_Room && index >= 0 && index < Run_Room->m_tileCount;
    ReplaceReal(result, inList ? double(Run_Room->m_pTiles[index].id) : -1.0);
}

BUILTIN_ROUTINE(F_TileGetIDs)
{
    // Without a room or tiles the result is left untouched, so no array is made. The argument
    // count is looked at only after this test.
    if (!Run_Room || Run_Room->m_tileCount == 0) return;
    if (argc != 0) return QXError("Incorrect argument count");
    const std::vector<double> ids = TileIds(*Run_Room, [](const RTile&) { return true; });
    // The old result is released before the array takes its place.
    FREE_RValue(&result);
    CreateArray(result, int(ids.size()), ids.data());
}

// Tiles at no depth asked still give an array: the single id 0.
BUILTIN_ROUTINE(F_TileGetIDsAtDepth)
{
    const float depth = ArgumentView(argc, args).Float(0);
    // A room with no tiles at all leaves the result untouched, unlike a room whose tiles are all
    // at other depths, which gives an array.
    if (!Run_Room || Run_Room->m_tileCount == 0) return;
    // Both sides are floats, so the comparison is exact, with no tolerance: a tile at 10.5 is not
    // found by asking for 10.
    std::vector<double> ids = TileIds(*Run_Room, [&](const RTile& t) { return t.depth == depth; });
    if (ids.empty()) ids.push_back(0);
    FREE_RValue(&result);
    CreateArray(result, int(ids.size()), ids.data());
}

BUILTIN_ROUTINE(F_TileLayerHide)
{
    const float depth = ArgumentView(argc, args).Float(0);
    if (Run_Room) Run_Room->HideTilesDepth(depth);
}

BUILTIN_ROUTINE(F_TileLayerShow)
{
    const float depth = ArgumentView(argc, args).Float(0);
    if (Run_Room) Run_Room->ShowTilesDepth(depth);
}

BUILTIN_ROUTINE(F_TileLayerDelete)
{
    const float depth = ArgumentView(argc, args).Float(0);
    if (Run_Room) Run_Room->DeleteTilesDepth(depth);
}

BUILTIN_ROUTINE(F_TileLayerShift)
{
    const ArgumentView a(argc, args);
    const float depth = a.Float(0), dx = a.Float(1), dy = a.Float(2);
    if (Run_Room) Run_Room->ShiftTilesDepth(depth, dx, dy);
}

BUILTIN_ROUTINE(F_TileLayerFind)
{
    const ArgumentView a(argc, args);
    const float depth = a.Float(0), x = a.Float(1), y = a.Float(2);
    // Without a room the position is -1, so the line below reaches into the room only when a tile
    // was found, which means there is a room.
    const int32_t index = Run_Room ? Run_Room->FindTileAtDepth(depth, x, y) : -1;
    ReplaceReal(result, index >= 0 ? double(Run_Room->m_pTiles[index].id) : -1.0);
}

BUILTIN_ROUTINE(F_TileLayerDeleteAt)
{
    const ArgumentView a(argc, args);
    const float depth = a.Float(0), x = a.Float(1), y = a.Float(2);
    // Limited to the given point as well as the depth, whereas F_TileLayerDelete goes by depth
    // alone.
    if (Run_Room) Run_Room->DeleteTilesAtDepth(depth, x, y);
}

BUILTIN_ROUTINE(F_TileLayerDepth)
{
    const ArgumentView a(argc, args);
    // The old depth comes first and the new one second.
    const float from = a.Float(0), to = a.Float(1);
    if (Run_Room) Run_Room->ChangeTilesDepth(from, to);
}
