#pragma once
// The layer built-ins: layers, background, sprite, tile, tilemap and sequence elements, tile data
// words and the layer-wide functions, registered by CLayerManager::InitLayerFunctions, last of all
// built-in families. Every one acts on the target room (CLayerManager::GetTargetRoomObj: the
// template of CLayerManager::m_nTargetRoom when it exists, else the running room), although the
// texts they print and raise say "current room". Main thread only (script execution).
//
// Argument rules shared by the families:
// - A layer argument that is a string names a layer: the first in list order whose name equals the
//   text without regard to ASCII case (nameless layers never match). Any other kind is read with
//   QXGetInt32 (3.7 is id 3) and looked up by id.
// - An element argument is read with QXGetInt32 and found through the room's one-entry element
//   cache, then its element lookup.
// - A wrong argument count raises a runtime error and changes nothing; a missing room, layer or
//   element leaves the routine's default result (reals, mostly -1), with a debug-console line, a
//   runtime error or silence as each routine's comment says.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class CRoom;
class CLayer;
struct CLayerElementBase;
struct CLayerTilemapElement;
struct RefDynamicArrayOfRValue;

// ---------------------------------------------------------------------------------------------
// Helpers of the families

// The result becomes a new array of `length` reals (0), which the caller fills; the array is
// owned by the result.
RefDynamicArrayOfRValue* LayerFunc_SetArray(RValue& result, int32_t length);
// True when `argc` is `expected`; otherwise raises "<name>() - wrong number of arguments" and
// gives false.
bool LayerFunc_Count(int argc, int expected, const char* name);
// As LayerFunc_Count, raising `text` as it is.
bool LayerFunc_CountText(int argc, int expected, const char* text);
// The layer argument `index` names in `room` (see above); null for a null room.
CLayer* LayerFunc_Layer(CRoom* room, const RValue* args, int index);
// The element of `id` in `room` when it is of kind `type`, else null (also for a null room).
CLayerElementBase* LayerFunc_ElementOfKind(CRoom* room, int32_t id, int32_t type);
// The first element of the layer named like the layer itself (ASCII case ignored) when it is of
// kind `type`; -1 otherwise (also for a nameless layer): how a layer's background or tilemap is
// found, as room building names them after their layer.
int32_t LayerFunc_OwnElementId(CLayer* layer, int32_t type);
// The first element of the layer with `id`, when it is of kind `type`.
bool LayerFunc_LayerHasElement(CLayer* layer, int32_t id, int32_t type);
// The element of argument 0 (read first) in the target room when it is of kind `type`, else null.
CLayerElementBase* LayerFunc_ElementArgument(const RValue* args, int32_t type);

// Argument `index` read as the field it goes into: a float, an int32 or a bool.
inline void LayerFunc_Read(const RValue* args, int index, float& out)
{
    out = QXGetFloat(args, index);
}
inline void LayerFunc_Read(const RValue* args, int index, int32_t& out)
{
    out = QXGetInt32(args, index);
}
inline void LayerFunc_Read(const RValue* args, int index, bool& out)
{
    out = QXGetBool(args, index);
}

// The setters of element fields: the result is -1; with two arguments and a record that `find`
// gives for argument 0, the field takes argument 1 (read only then). `name` goes into the
// wrong-count text.
template <typename Record, typename T>
void LayerFunc_SetField(RValue& result, int argc, const RValue* args, const char* name,
                        Record* (*find)(const RValue*), T Record::*field)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, name)) return;
    if (Record* record = find(args)) LayerFunc_Read(args, 1, record->*field);
}

// The getters: the result is -1; with one argument it becomes `fallback`, or the field of the
// record `find` gives for argument 0 (a bool as 1 or 0, an int32 signed).
template <typename Record, typename T>
void LayerFunc_GetField(RValue& result, int argc, const RValue* args, const char* name,
                        Record* (*find)(const RValue*), T Record::*field, double fallback)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    ReplaceReal(&result, fallback);
    if (Record* record = find(args)) ReplaceReal(&result, double(record->*field));
}

// As LayerFunc_GetField for a 32-bit colour read back unsigned, with the fallback 0.
template <typename Record>
void LayerFunc_GetUnsigned(RValue& result, int argc, const RValue* args, const char* name,
                           Record* (*find)(const RValue*), int32_t Record::*field)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    ReplaceReal(&result, 0);
    if (Record* record = find(args)) ReplaceReal(&result, double(uint32_t(record->*field)));
}

// ---------------------------------------------------------------------------------------------
// Tilemaps

// Resizes the cell grid to `width` × `height` (each at least 1): kept cells keep their place,
// new ones are 0 (empty). The old array is freed unless it lies in the data file. Nothing when
// the size is unchanged.
void Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height);

// ---------------------------------------------------------------------------------------------
// The routines, by family, in the built-in signature.

// A function type in the built-in signature: each line below declares one routine.
using LayerBuiltin = void(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Layers.
LayerBuiltin F_LayerGetId;
LayerBuiltin F_LayerGetIdAtDepth;
LayerBuiltin F_LayerGetDepth;
LayerBuiltin F_LayerCreate;
LayerBuiltin F_LayerDestroy;
LayerBuiltin F_LayerDestroyInstances;
LayerBuiltin F_LayerAddInstance;
LayerBuiltin F_LayerHasInstance;
LayerBuiltin F_LayerSetVisible;
LayerBuiltin F_LayerGetVisible;
LayerBuiltin F_LayerExists;
LayerBuiltin F_LayerX;
LayerBuiltin F_LayerY;
LayerBuiltin F_LayerGetX;
LayerBuiltin F_LayerGetY;
LayerBuiltin F_LayerHspeed;
LayerBuiltin F_LayerVspeed;
LayerBuiltin F_LayerGetHspeed;
LayerBuiltin F_LayerGetVspeed;
LayerBuiltin F_LayerScriptBegin;
LayerBuiltin F_LayerScriptEnd;
LayerBuiltin F_LayerShader;
LayerBuiltin F_LayerGetScriptBegin;
LayerBuiltin F_LayerGetScriptEnd;
LayerBuiltin F_LayerGetShader;

// Layer-wide and element-wide.
LayerBuiltin F_LayerSetTargetRoom;
LayerBuiltin F_LayerGetTargetRoom;
LayerBuiltin F_LayerResetTargetRoom;
LayerBuiltin F_LayerGetAll;
LayerBuiltin F_LayerGetAllElements;
LayerBuiltin F_LayerGetName;
LayerBuiltin F_LayerDepth;
LayerBuiltin F_LayerGetElementLayer;
LayerBuiltin F_LayerGetElementType;
LayerBuiltin F_LayerElementMove;
LayerBuiltin F_LayerForceDrawDepth;
LayerBuiltin F_LayerIsDrawDepthForced;
LayerBuiltin F_LayerGetForcedDepth;
LayerBuiltin F_LayerActivate;
LayerBuiltin F_LayerDeactivate;
LayerBuiltin F_LayerInstanceGetInstance;

// Background elements.
LayerBuiltin F_LayerBackgroundGetID;
LayerBuiltin F_LayerBackgroundExists;
LayerBuiltin F_LayerBackgroundCreate;
LayerBuiltin F_LayerBackgroundDestroy;
LayerBuiltin F_LayerBackgroundVisible;
LayerBuiltin F_LayerBackgroundHtiled;
LayerBuiltin F_LayerBackgroundVtiled;
LayerBuiltin F_LayerBackgroundXscale;
LayerBuiltin F_LayerBackgroundYscale;
LayerBuiltin F_LayerBackgroundStretch;
LayerBuiltin F_LayerBackgroundBlend;
LayerBuiltin F_LayerBackgroundAlpha;
LayerBuiltin F_LayerBackgroundIndex;
LayerBuiltin F_LayerBackgroundSpeed;
LayerBuiltin F_LayerBackgroundSprite;
LayerBuiltin F_LayerBackgroundGetVisible;
LayerBuiltin F_LayerBackgroundGetSprite;
LayerBuiltin F_LayerBackgroundGetHtiled;
LayerBuiltin F_LayerBackgroundGetVtiled;
LayerBuiltin F_LayerBackgroundGetXscale;
LayerBuiltin F_LayerBackgroundGetYscale;
LayerBuiltin F_LayerBackgroundGetStretch;
LayerBuiltin F_LayerBackgroundGetBlend;
LayerBuiltin F_LayerBackgroundGetAlpha;
LayerBuiltin F_LayerBackgroundGetIndex;
LayerBuiltin F_LayerBackgroundGetSpeed;

// Sprite elements.
LayerBuiltin F_LayerSpriteGetID;
LayerBuiltin F_LayerSpriteExists;
LayerBuiltin F_LayerSpriteCreate;
LayerBuiltin F_LayerSpriteDestroy;
LayerBuiltin F_LayerSpriteChange;
LayerBuiltin F_LayerSpriteIndex;
LayerBuiltin F_LayerSpriteSpeed;
LayerBuiltin F_LayerSpriteXScale;
LayerBuiltin F_LayerSpriteYScale;
LayerBuiltin F_LayerSpriteAngle;
LayerBuiltin F_LayerSpriteBlend;
LayerBuiltin F_LayerSpriteAlpha;
LayerBuiltin F_LayerSpriteX;
LayerBuiltin F_LayerSpriteY;
LayerBuiltin F_LayerSpriteGetSprite;
LayerBuiltin F_LayerSpriteGetIndex;
LayerBuiltin F_LayerSpriteGetSpeed;
LayerBuiltin F_LayerSpriteGetXScale;
LayerBuiltin F_LayerSpriteGetYScale;
LayerBuiltin F_LayerSpriteGetAngle;
LayerBuiltin F_LayerSpriteGetBlend;
LayerBuiltin F_LayerSpriteGetAlpha;
LayerBuiltin F_LayerSpriteGetX;
LayerBuiltin F_LayerSpriteGetY;

// Tilemaps and tile data words.
LayerBuiltin F_LayerTilemapGetID;
LayerBuiltin F_LayerTilemapExists;
LayerBuiltin F_LayerTilemapCreate;
LayerBuiltin F_LayerTilemapDestroy;
LayerBuiltin F_TilemapTileset;
LayerBuiltin F_TilemapX;
LayerBuiltin F_TilemapY;
LayerBuiltin F_TilemapSet;
LayerBuiltin F_TilemapSetAtPixel;
LayerBuiltin F_TilemapGetTileset;
LayerBuiltin F_TilemapGetTileWidth;
LayerBuiltin F_TilemapGetTileHeight;
LayerBuiltin F_TilemapGetWidth;
LayerBuiltin F_TilemapGetHeight;
LayerBuiltin F_TilemapSetWidth;
LayerBuiltin F_TilemapSetHeight;
LayerBuiltin F_TilemapGetX;
LayerBuiltin F_TilemapGetY;
LayerBuiltin F_TilemapGet;
LayerBuiltin F_TilemapGetAtPixel;
LayerBuiltin F_TilemapGetCellXAtPixel;
LayerBuiltin F_TilemapGetCellYAtPixel;
LayerBuiltin F_TilemapClear;
LayerBuiltin F_DrawTilemap;
LayerBuiltin F_DrawTile;
LayerBuiltin F_TilemapSetGlobalMask;
LayerBuiltin F_TilemapGetGlobalMask;
LayerBuiltin F_TilemapSetMask;
LayerBuiltin F_TilemapGetMask;
LayerBuiltin F_TilemapGetFrame;
LayerBuiltin F_TileSetEmpty;
LayerBuiltin F_TileSetIndex;
LayerBuiltin F_TileSetFlip;
LayerBuiltin F_TileSetMirror;
LayerBuiltin F_TileSetRotate;
LayerBuiltin F_TilemapTileGetEmpty;
LayerBuiltin F_TilemapTileGetIndex;
LayerBuiltin F_TilemapTileGetFlip;
LayerBuiltin F_TilemapTileGetMirror;
LayerBuiltin F_TilemapTileGetRotate;

// Tile elements.
LayerBuiltin F_LayerTileExists;
LayerBuiltin F_LayerTileCreate;
LayerBuiltin F_LayerTileDestroy;
LayerBuiltin F_LayerTileChange;
LayerBuiltin F_LayerTileXScale;
LayerBuiltin F_LayerTileYScale;
LayerBuiltin F_LayerTileBlend;
LayerBuiltin F_LayerTileAlpha;
LayerBuiltin F_LayerTileX;
LayerBuiltin F_LayerTileY;
LayerBuiltin F_LayerTileRegion;
LayerBuiltin F_LayerTileVisible;
LayerBuiltin F_LayerTileGetSprite;
LayerBuiltin F_LayerTileGetXScale;
LayerBuiltin F_LayerTileGetYScale;
LayerBuiltin F_LayerTileGetBlend;
LayerBuiltin F_LayerTileGetAlpha;
LayerBuiltin F_LayerTileGetX;
LayerBuiltin F_LayerTileGetY;
LayerBuiltin F_LayerTileGetRegion;
LayerBuiltin F_LayerTileGetVisible;

// Sequence elements.
LayerBuiltin F_LayerSequenceCreate;
LayerBuiltin F_LayerSequenceDestroy;
LayerBuiltin F_LayerSequenceExists;
LayerBuiltin F_LayerSequenceX;
LayerBuiltin F_LayerSequenceY;
LayerBuiltin F_LayerSequenceHeadpos;
LayerBuiltin F_LayerSequenceHeaddir;
LayerBuiltin F_LayerSequencePause;
LayerBuiltin F_LayerSequencePlay;
LayerBuiltin F_LayerSequenceSpeedScale;
LayerBuiltin F_LayerSequenceGetX;
LayerBuiltin F_LayerSequenceGetY;
LayerBuiltin F_LayerSequenceGetHeadpos;
LayerBuiltin F_LayerSequenceGetHeaddir;
LayerBuiltin F_LayerSequenceGetSequence;
LayerBuiltin F_LayerSequenceGetInstance;
LayerBuiltin F_LayerSequenceIsPaused;
LayerBuiltin F_LayerSequenceIsFinished;
LayerBuiltin F_LayerSequenceGetSpeedScale;
LayerBuiltin F_LayerSequenceGetLength;
LayerBuiltin F_SequenceInstanceExists;

// The registration rows, in their fixed order (177 rows and a null name).
extern const BuiltinFunctionRow g_LayerFunctionRows[];
