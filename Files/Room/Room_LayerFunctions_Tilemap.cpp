// Tilemaps and tile data words: creating, querying, editing and drawing tilemaps and single tiles,
// and composing and taking apart tile data words.
//
// A cell holds a 32-bit tile data word, stored and read back exactly as written: bits 0-18 the
// tile index (0 empty), bit 28 mirror, bit 29 flip, bit 30 rotate 90 degrees clockwise. The
// global mask and a tilemap's own mask filter words only for the index range test of the set
// routines and for drawing. Cells are a flat row-major array (cell (x, y) is entry y × width + x).
//
// A pixel position becomes a cell in single precision, as the game's tile collision relies on:
// the position relative to the tilemap, outside when not inside [0, width × tile width) ×
// [0, height × tile height) (tested in that order, silently), then multiplied by the float
// reciprocal of the tile size and floored. The product may round up to the width or height at
// the far edge: the cell routines report that; get and set clamp into the grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_DrawElements.h"
#include "Files/Room/Room_LayerFunctions.h"
#include "Platform/MemoryManager.h"

namespace
{

CLayerTilemapElement* Tilemap(const RValue* args)
{
    return static_cast<CLayerTilemapElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_TILEMAP));
}

// The tilemaps the pixel and clear routines need: on a layer.
CLayerTilemapElement* TilemapOnLayer(const RValue* args)
{
    CLayerTilemapElement* map = Tilemap(args);
    return map && map->m_layer ? map : nullptr;
}

// The tilemap of argument 0 with the count checked, or null after "<name>() - couldn't find
// specified tilemap\n" on the debug console.
CLayerTilemapElement* ReportedTilemap(const RValue* args, const char* name, bool needsLayer)
{
    CLayerTilemapElement* map = needsLayer ? TilemapOnLayer(args) : Tilemap(args);
    if (!map) dbg_csol->Output("%s() - couldn't find specified tilemap\n", name);
    return map;
}

uint64_t CellCount(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

// A tilemap has cells when its array holds at least one (a file's 0 × n tilemap points at none).
bool HasCells(const CLayerTilemapElement* map)
{
    return map->m_pTiles && CellCount(map->m_mapWidth, map->m_mapHeight) > 0;
}

// A zero-filled cell array of that many words, or null for none.
uint32_t* NewCells(uint64_t words)
{
    if (words == 0) return nullptr;
    return static_cast<uint32_t*>(MemoryManager::Alloc(words * 4, __FILE__, __LINE__, true));
}

// The index test of the set routines: the word's index after both masks lies in the tileset.
bool IndexFits(const CLayerTilemapElement* map, const CBackground* tileset, int32_t data)
{
    const uint32_t index =
        CLayerManager::m_TiledataMask & map->m_tiledataMask & uint32_t(data) & kTileIndexMask;
    return int64_t(index) < int64_t(tileset->m_tileCount);
}

// floor(value) as an integer; values beyond the 32-bit range or not a number become the most
// negative integer, as the conversion instruction gives.
int32_t FloorToInt(float value)
{
    return TruncToInt32(std::floor(double(value)));
}

// A pixel position in a tilemap, for the pixel routines.
struct PixelCell
{
    bool inside = false;
    int32_t cx = 0, cy = 0; // as computed (may equal the width or height at the far edge)

    // The cell clamped into the grid.
    uint32_t& Of(CLayerTilemapElement* map) const
    {
        const int32_t x = cx < 0 ? 0 : (cx >= map->m_mapWidth ? map->m_mapWidth - 1 : cx);
        const int32_t y = cy < 0 ? 0 : (cy >= map->m_mapHeight ? map->m_mapHeight - 1 : cy);
        return map->m_pTiles[int64_t(y) * map->m_mapWidth + x];
    }
};

// The cell of the position in arguments `xArg` and `xArg + 1` (not inside when it raised). Errors: "<name>()
// - tilemap element corrupted<end>" without cells, "<name>() - could not find tileset for this map<end>"
// without a tileset (`end` is "\n" for tilemap_set_at_pixel); `*tilesetOut` receives the tileset.
PixelCell CellAtPixel(CLayerTilemapElement* map, const RValue* args, int xArg, const char* name,
                      const char* end, CBackground** tilesetOut)
{
    PixelCell cell;
    if (!HasCells(map))
    {
        QXError("%s() - tilemap element corrupted%s", name, end);
        return cell;
    }
    CBackground* tileset = Background_Data(map->m_backgroundIndex);
    if (!tileset)
    {
        QXError("%s() - could not find tileset for this map%s", name, end);
        return cell;
    }
    *tilesetOut = tileset;
    const int32_t tw = tileset->m_tileWidth, th = tileset->m_tileHeight;
    const float x = QXGetFloat(args, xArg);
    const float y = QXGetFloat(args, xArg + 1);
    const float lx = (-map->m_x - map->m_layer->m_xoffset) + x;
    const float ly = (-map->m_y - map->m_layer->m_yoffset) + y;
    if (!(lx >= 0) || ly >= float(int64_t(map->m_mapHeight) * th) ||
        lx >= float(int64_t(map->m_mapWidth) * tw) || !(ly >= 0))
        return cell;
    const float rw = 1.0f / float(tw);
    const float rh = 1.0f / float(th);
    const float fx = lx * rw;
    const float fy = ly * rh;
    cell.cx = FloorToInt(fx);
    cell.cy = FloorToInt(fy);
    cell.inside = true;
    return cell;
}

// tilemap_get_cell_x_at_pixel and tilemap_get_cell_y_at_pixel.
void CellAtPixelResult(RValue& result, int argc, const RValue* args, const char* name, bool column)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 3, name)) return;
    CLayerTilemapElement* map = ReportedTilemap(args, name, true);
    if (!map) return;
    CBackground* tileset = nullptr;
    const PixelCell cell = CellAtPixel(map, args, 1, name, "", &tileset);
    if (cell.inside) ReplaceReal(&result, column ? cell.cx : cell.cy);
}

// The tileset's tile width or height; a missing tileset raises.
void TileSizeResult(RValue& result, int argc, const RValue* args, const char* name, bool width)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    CLayerTilemapElement* map = Tilemap(args);
    if (!map) return;
    CBackground* tileset = Background_Data(map->m_backgroundIndex);
    if (!tileset)
    {
        QXError("%s() - could not find tileset for this map", name);
        return;
    }
    ReplaceReal(&result, width ? tileset->m_tileWidth : tileset->m_tileHeight);
}

// tile_set_mirror, tile_set_flip and tile_set_rotate: the flag is read first; set when above 0.5.
void SetTileBit(RValue& result, int argc, const RValue* args, const char* name, uint32_t bit)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, name)) return;
    const float on = QXGetFloat(args, 1);
    const uint32_t data = uint32_t(QXGetInt32(args, 0));
    ReplaceReal(&result, int32_t(on > 0.5f ? data | bit : data & ~bit));
}

// The tile_get_* routines: a word read as a signed 32-bit number and taken apart.
template <typename Part>
void GetTilePart(RValue& result, int argc, const RValue* args, const char* name, Part part)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    ReplaceReal(&result, part(uint32_t(QXGetInt32(args, 0))));
}

// One tile of the tileset at (x, y) and `depth`.
void DrawTile(const CBackground* tileset, uint32_t data, int32_t frame, float x, float y, float depth)
{
    // A tileset without frames, columns or a tile size has no tile to show.
    if (tileset->m_tileFrames <= 0 || tileset->m_tileColumns <= 0 || !tileset->m_tileIds ||
        tileset->m_tileWidth < 1 || tileset->m_tileHeight < 1)
        return;
    const TilemapTextureParams params = CalcLayerTilemapParams(tileset);
    if (!params.texture) return;
    const int32_t f = frame % tileset->m_tileFrames;
    data &= CLayerManager::m_TiledataMask;
    const uint32_t index = data & kTileIndexMask;
    if (index == 0) return;
    const uint32_t tile = tileset->m_tileIds[int64_t(index) * tileset->m_tileFrames + f];
    if (tile == 0) return;
    DrawTilesetTile(tileset, params, int32_t(tile % uint32_t(tileset->m_tileColumns)),
                    int32_t(tile / uint32_t(tileset->m_tileColumns)), data, x, y, depth);
}

// The depth the draw built-ins draw at: the calling instance's, 0 without one.
float CallerDepth(CInstance* self)
{
    const CInstance* caller = InstanceOrNull(self);
    return caller ? caller->m_depth : 0.0f;
}
} // namespace

void Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height)
{
    if (width == map->m_mapWidth && height == map->m_mapHeight) return;
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    uint32_t* cells = NewCells(uint64_t(width) * uint64_t(height));
    if (map->m_pTiles)
    {
        const int32_t rows = std::min(map->m_mapHeight, height);
        const int32_t kept = std::min(map->m_mapWidth, width);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(cells + int64_t(r) * width, map->m_pTiles + int64_t(r) * map->m_mapWidth,
                        size_t(kept) * 4);
        if (!MemoryInWad(map->m_pTiles)) MemoryManager::Free(map->m_pTiles);
    }
    map->m_pTiles = cells;
    map->m_mapWidth = width;
    map->m_mapHeight = height;
}

// ---------------------------------------------------------------------------------------------
// Tilemap elements

// layer_tilemap_get_id(layer): the layer's first element named like it, when that is a tilemap
// (room building names a tile layer's tilemap after it); -1 otherwise. A missing layer prints.
BUILTIN_ROUTINE(F_LayerTilemapGetID)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer)
    {
        dbg_csol->Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    ReplaceReal(&result, LayerFunc_OwnElementId(layer, LAYER_ELEMENT_TILEMAP));
}

BUILTIN_ROUTINE(F_LayerTilemapExists)
{
    ReplaceReal(&result, 0);
    if (!LayerFunc_Count(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer)
    {
        dbg_csol->Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    if (LayerFunc_LayerHasElement(layer, QXGetInt32(args, 1), LAYER_ELEMENT_TILEMAP)) ReplaceReal(&result, 1);
}

// layer_tilemap_create(layer, x, y, tileset, width, height): a new tilemap of empty cells; its
// id. A negative width or height counts as 0, which makes no cell array.
BUILTIN_ROUTINE(F_LayerTilemapCreate)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        QXError("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t tileset = QXGetInt32(args, 3);
    const float x = QXGetFloat(args, 1);
    const float y = QXGetFloat(args, 2);
    const int32_t width = std::max(QXGetInt32(args, 4), 0);
    const int32_t height = std::max(QXGetInt32(args, 5), 0);
    uint32_t* cells = NewCells(CellCount(width, height));
    CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
    map->m_backgroundIndex = tileset;
    map->m_x = x;
    map->m_y = y;
    map->m_mapWidth = width;
    map->m_mapHeight = height;
    map->m_pTiles = cells;
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, map, room == Run_Room));
}

BUILTIN_ROUTINE(F_LayerTilemapDestroy)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_tilemap_destroy")) return;
    const int32_t id = QXGetInt32(args, 0);
    CLayerManager::RemoveElement(CLayerManager::GetTargetRoomObj(), id, true, false);
}

BUILTIN_ROUTINE(F_TilemapTileset)
{
    LayerFunc_SetField(result, argc, args, "tilemap_tileset", Tilemap,
                       &CLayerTilemapElement::m_backgroundIndex);
}

BUILTIN_ROUTINE(F_TilemapX)
{
    LayerFunc_SetField(result, argc, args, "tilemap_x", Tilemap, &CLayerTilemapElement::m_x);
}

BUILTIN_ROUTINE(F_TilemapY)
{
    LayerFunc_SetField(result, argc, args, "tilemap_y", Tilemap, &CLayerTilemapElement::m_y);
}

// tilemap_set(tilemap, data, cell x, cell y): stores the whole word; false for a cell outside the
// grid (silently) or an index beyond the tileset (with a line).
BUILTIN_ROUTINE(F_TilemapSet)
{
    ReplaceBool(&result, false);
    if (!LayerFunc_CountText(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    CLayerTilemapElement* map = ReportedTilemap(args, "tilemap_set", false);
    if (!map) return;
    if (!HasCells(map))
    {
        dbg_csol->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t cx = QXGetInt32(args, 2);
    const int32_t cy = QXGetInt32(args, 3);
    if (cx < 0 || cy < 0 || cx >= map->m_mapWidth || cy >= map->m_mapHeight) return;
    const CBackground* tileset = Background_Data(map->m_backgroundIndex);
    const int32_t data = QXGetInt32(args, 1);
    if (tileset && !IndexFits(map, tileset, data))
    {
        dbg_csol->Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    map->m_pTiles[int64_t(cy) * map->m_mapWidth + cx] = uint32_t(data);
    ReplaceBool(&result, true);
}

// tilemap_set_at_pixel(tilemap, data, x, y): as tilemap_set at the cell under the pixel.
BUILTIN_ROUTINE(F_TilemapSetAtPixel)
{
    ReplaceBool(&result, false);
    if (!LayerFunc_Count(argc, 4, "tilemap_set_at_pixel")) return;
    CLayerTilemapElement* map = ReportedTilemap(args, "tilemap_set_at_pixel", true);
    if (!map) return;
    CBackground* tileset = nullptr;
    const PixelCell cell = CellAtPixel(map, args, 2, "tilemap_set_at_pixel", "\n", &tileset);
    if (!cell.inside) return;
    const int32_t data = QXGetInt32(args, 1);
    if (!IndexFits(map, tileset, data))
    {
        dbg_csol->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    cell.Of(map) = uint32_t(data);
    ReplaceBool(&result, true);
}

BUILTIN_ROUTINE(F_TilemapGetTileset)
{
    LayerFunc_GetField(result, argc, args, "tilemap_get_tileset", Tilemap,
                       &CLayerTilemapElement::m_backgroundIndex, -1);
}

BUILTIN_ROUTINE(F_TilemapGetTileWidth)
{
    TileSizeResult(result, argc, args, "tilemap_get_tile_width", true);
}

BUILTIN_ROUTINE(F_TilemapGetTileHeight)
{
    TileSizeResult(result, argc, args, "tilemap_get_tile_height", false);
}

BUILTIN_ROUTINE(F_TilemapGetWidth)
{
    LayerFunc_GetField(result, argc, args, "tilemap_get_width", Tilemap, &CLayerTilemapElement::m_mapWidth,
                       -1);
}

BUILTIN_ROUTINE(F_TilemapGetHeight)
{
    LayerFunc_GetField(result, argc, args, "tilemap_get_height", Tilemap, &CLayerTilemapElement::m_mapHeight,
                       -1);
}

// tilemap_set_width / tilemap_set_height: a width or height of 0 or less becomes 1.
BUILTIN_ROUTINE(F_TilemapSetWidth)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "tilemap_set_width")) return;
    if (CLayerTilemapElement* map = Tilemap(args)) Tilemap_Resize(map, QXGetInt32(args, 1), map->m_mapHeight);
}

BUILTIN_ROUTINE(F_TilemapSetHeight)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "tilemap_set_height")) return;
    if (CLayerTilemapElement* map = Tilemap(args)) Tilemap_Resize(map, map->m_mapWidth, QXGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_TilemapGetX)
{
    LayerFunc_GetField(result, argc, args, "tilemap_get_x", Tilemap, &CLayerTilemapElement::m_x, -1);
}

BUILTIN_ROUTINE(F_TilemapGetY)
{
    LayerFunc_GetField(result, argc, args, "tilemap_get_y", Tilemap, &CLayerTilemapElement::m_y, -1);
}

// tilemap_get(tilemap, cell x, cell y): the stored word, unsigned; -1 outside the grid.
BUILTIN_ROUTINE(F_TilemapGet)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 3, "tilemap_get")) return;
    CLayerTilemapElement* map = ReportedTilemap(args, "tilemap_get", false);
    if (!map) return;
    if (!HasCells(map))
    {
        QXError("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int32_t cx = QXGetInt32(args, 1);
    const int32_t cy = QXGetInt32(args, 2);
    if (cx < 0 || cy < 0 || cx >= map->m_mapWidth || cy >= map->m_mapHeight) return;
    ReplaceReal(&result, map->m_pTiles[int64_t(cy) * map->m_mapWidth + cx]);
}

// tilemap_get_at_pixel(tilemap, x, y): the stored word under the pixel, unsigned; -1 outside.
BUILTIN_ROUTINE(F_TilemapGetAtPixel)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 3, "tilemap_get_at_pixel")) return;
    CLayerTilemapElement* map = ReportedTilemap(args, "tilemap_get_at_pixel", true);
    if (!map) return;
    CBackground* tileset = nullptr;
    const PixelCell cell = CellAtPixel(map, args, 1, "tilemap_get_at_pixel", "", &tileset);
    if (cell.inside) ReplaceReal(&result, cell.Of(map));
}

BUILTIN_ROUTINE(F_TilemapGetCellXAtPixel)
{
    CellAtPixelResult(result, argc, args, "tilemap_get_cell_x_at_pixel", true);
}

BUILTIN_ROUTINE(F_TilemapGetCellYAtPixel)
{
    CellAtPixelResult(result, argc, args, "tilemap_get_cell_y_at_pixel", false);
}

// tilemap_clear(tilemap, data): every cell takes the word, with no mask and no index test.
BUILTIN_ROUTINE(F_TilemapClear)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "tilemap_clear")) return;
    CLayerTilemapElement* map = TilemapOnLayer(args);
    if (!map) return;
    if (!HasCells(map))
    {
        QXError("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const uint32_t data = uint32_t(QXGetInt32(args, 1));
    const uint64_t cells = CellCount(map->m_mapWidth, map->m_mapHeight);
    for (uint64_t i = 0; i < cells; ++i)
        map->m_pTiles[i] = data;
}

// draw_tilemap(tilemap, x, y): the tilemap with its top-left corner at (x, y), at the calling
// instance's depth, culled by the view being drawn.
BUILTIN_ROUTINE(F_DrawTilemap)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 3, "draw_tilemap")) return;
    CLayerTilemapElement* map = ReportedTilemap(args, "draw_tilemap", false);
    if (!map) return;
    if (!HasCells(map))
    {
        QXError("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float x = QXGetFloat(args, 1);
    const float y = QXGetFloat(args, 2);
    DrawLayerTilemapElement(g_roomExtents, nullptr, map, x, y, CallerDepth(self));
}

// draw_tile(tileset, data, frame, x, y): one tile of the tileset at (x, y), at the calling
// instance's depth. A missing tileset or an index beyond it prints a line and draws nothing.
BUILTIN_ROUTINE(F_DrawTile)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 5, "draw_tile")) return;
    const CBackground* tileset = Background_Data(QXGetInt32(args, 0));
    if (!tileset)
    {
        dbg_csol->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t data = uint32_t(QXGetInt32(args, 1));
    if (int64_t(data & kTileIndexMask) >= int64_t(tileset->m_tileCount))
    {
        dbg_csol->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = QXGetInt32(args, 2);
    const float x = QXGetFloat(args, 3);
    const float y = QXGetFloat(args, 4);
    DrawTile(tileset, data, frame, x, y, CallerDepth(self));
}

BUILTIN_ROUTINE(F_TilemapSetGlobalMask)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "tilemap_set_global_mask")) return;
    CLayerManager::m_TiledataMask = QXGetUint32(args, 0);
}

BUILTIN_ROUTINE(F_TilemapGetGlobalMask)
{
    ReplaceReal(&result, CLayerManager::m_TiledataMask);
}

BUILTIN_ROUTINE(F_TilemapSetMask)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "tilemap_set_mask")) return;
    if (CLayerTilemapElement* map = ReportedTilemap(args, "tilemap_set_mask", false))
        map->m_tiledataMask = QXGetUint32(args, 1);
}

BUILTIN_ROUTINE(F_TilemapGetMask)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "tilemap_get_mask")) return;
    if (CLayerTilemapElement* map = Tilemap(args)) ReplaceReal(&result, map->m_tiledataMask);
}

BUILTIN_ROUTINE(F_TilemapGetFrame)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "tilemap_get_frame")) return;
    if (CLayerTilemapElement* map = ReportedTilemap(args, "tilemap_get_frame", false))
        ReplaceReal(&result, map->m_frame);
}

// ---------------------------------------------------------------------------------------------
// Tile data words: results are the 32-bit words read as signed numbers.

BUILTIN_ROUTINE(F_TileSetEmpty)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "tile_set_empty")) return;
    ReplaceReal(&result, int32_t(uint32_t(QXGetInt32(args, 0)) & kTileFlagsMask));
}

// The index is used whole: one above 0x7FFFF sets bits above the index field.
BUILTIN_ROUTINE(F_TileSetIndex)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "tile_set_index")) return;
    const uint32_t data = uint32_t(QXGetInt32(args, 0));
    const uint32_t index = uint32_t(QXGetInt32(args, 1));
    ReplaceReal(&result, int32_t((data & kTileFlagsMask) | index));
}

BUILTIN_ROUTINE(F_TileSetFlip)
{
    SetTileBit(result, argc, args, "tile_set_flip", kTileFlip);
}

BUILTIN_ROUTINE(F_TileSetMirror)
{
    SetTileBit(result, argc, args, "tile_set_mirror", kTileMirror);
}

BUILTIN_ROUTINE(F_TileSetRotate)
{
    SetTileBit(result, argc, args, "tile_set_rotate", kTileRotate);
}

BUILTIN_ROUTINE(F_TilemapTileGetEmpty)
{
    GetTilePart(result, argc, args, "tile_get_empty",
                [](uint32_t d) { return (d & kTileIndexMask) == 0 ? 1 : 0; });
}

BUILTIN_ROUTINE(F_TilemapTileGetIndex)
{
    GetTilePart(result, argc, args, "tile_get_index", [](uint32_t d) { return int32_t(d & kTileIndexMask); });
}

BUILTIN_ROUTINE(F_TilemapTileGetFlip)
{
    GetTilePart(result, argc, args, "tile_get_flip", [](uint32_t d) { return (d & kTileFlip) ? 1 : 0; });
}

BUILTIN_ROUTINE(F_TilemapTileGetMirror)
{
    GetTilePart(result, argc, args, "tile_get_mirror", [](uint32_t d) { return (d & kTileMirror) ? 1 : 0; });
}

BUILTIN_ROUTINE(F_TilemapTileGetRotate)
{
    GetTilePart(result, argc, args, "tile_get_rotate", [](uint32_t d) { return (d & kTileRotate) ? 1 : 0; });
}
