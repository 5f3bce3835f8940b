// The tile element built-ins: one region of a background image placed on a layer. Setters and
// getters act only on tile elements; anything else that is missing is silent and leaves the
// default result. The wrong-count texts of layer_tile_change to layer_tile_get_visible (but for
// the two region routines) quote the script name: "\"layer_tile_x\"() - wrong number of
// arguments".
#include <cmath>
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Instance/Array.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerFunctions.h"

namespace
{
CLayerTileElement* TileElement(const RValue* args)
{
    return static_cast<CLayerTileElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_TILE));
}
} // namespace

// layer_tile_exists(layer, element) or (element): 1 when the element (the layer's first of that
// id) is a tile element; else 0.
BUILTIN_ROUTINE(F_LayerTileExists)
{
    ReplaceReal(&result, 0);
    if (argc != 1 && argc != 2)
    {
        QXError("layer_tile_exists() - takes one or two parameters");
        return;
    }
    bool exists = false;
    if (argc == 1)
    {
        exists = TileElement(args) != nullptr;
    }
    else if (CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0))
    {
        exists = LayerFunc_LayerHasElement(layer, QXGetInt32(args, 1), LAYER_ELEMENT_TILE);
    }
    if (exists) ReplaceReal(&result, 1);
}

// layer_tile_create(layer, x, y, background, left, top, width, height): a new visible tile
// element showing that region (not checked against the background); its id. A missing layer
// prints a line and gives -1: the script goes on.
BUILTIN_ROUTINE(F_LayerTileCreate)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 8, "layer_tile_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        dbg_csol->Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // Read before the element is taken, so a bad argument leaves nothing half made.
    const int32_t background = QXGetInt32(args, 3);
    const float x = QXGetFloat(args, 1);
    const float y = QXGetFloat(args, 2);
    const int32_t left = QXGetInt32(args, 4);
    const int32_t top = QXGetInt32(args, 5);
    const int32_t width = QXGetInt32(args, 6);
    const int32_t height = QXGetInt32(args, 7);
    CLayerTileElement* element = CLayerManager::GetNewTileElement();
    element->m_index = background;
    element->m_x = x;
    element->m_y = y;
    element->m_xo = left;
    element->m_yo = top;
    element->m_w = width;
    element->m_h = height;
    element->m_visible = true;
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, element, room == Run_Room));
}

// Removes an element of any kind by id (an emptied dynamic layer goes too).
BUILTIN_ROUTINE(F_LayerTileDestroy)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_tile_destroy")) return;
    const int32_t id = QXGetInt32(args, 0);
    CLayerManager::RemoveElement(CLayerManager::GetTargetRoomObj(), id, true, false);
}

BUILTIN_ROUTINE(F_LayerTileChange)
{
    LayerFunc_SetField(result, argc, args, "\"layer_tile_change\"", TileElement, &CLayerTileElement::m_index);
}

BUILTIN_ROUTINE(F_LayerTileXScale)
{
    LayerFunc_SetField(result, argc, args, "\"layer_tile_xscale\"", TileElement,
                       &CLayerTileElement::m_imageScaleX);
}

BUILTIN_ROUTINE(F_LayerTileYScale)
{
    LayerFunc_SetField(result, argc, args, "\"layer_tile_yscale\"", TileElement,
                       &CLayerTileElement::m_imageScaleY);
}

// The colour is read as a real, truncated toward zero to 64 bits, of which the low 32 are kept.
BUILTIN_ROUTINE(F_LayerTileBlend)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "\"layer_tile_blend\"")) return;
    if (CLayerTileElement* element = TileElement(args))
        element->m_imageBlend = int32_t(uint32_t(uint64_t(TruncToInt64(QXGetFloat(args, 1)))));
}

BUILTIN_ROUTINE(F_LayerTileAlpha)
{
    LayerFunc_SetField(result, argc, args, "\"layer_tile_alpha\"", TileElement,
                       &CLayerTileElement::m_imageAlpha);
}

BUILTIN_ROUTINE(F_LayerTileX)
{
    LayerFunc_SetField(result, argc, args, "\"layer_tile_x\"", TileElement, &CLayerTileElement::m_x);
}

BUILTIN_ROUTINE(F_LayerTileY)
{
    LayerFunc_SetField(result, argc, args, "\"layer_tile_y\"", TileElement, &CLayerTileElement::m_y);
}

// layer_tile_region(element, left, top, width, height).
BUILTIN_ROUTINE(F_LayerTileRegion)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 5, "layer_tile_region")) return;
    CLayerTileElement* element = TileElement(args);
    if (!element) return;
    element->m_xo = QXGetInt32(args, 1);
    element->m_yo = QXGetInt32(args, 2);
    element->m_w = QXGetInt32(args, 3);
    element->m_h = QXGetInt32(args, 4);
}

// Any value other than 0 makes the tile visible; a value that is not a number hides it.
BUILTIN_ROUTINE(F_LayerTileVisible)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "\"layer_tile_visible\"")) return;
    if (CLayerTileElement* element = TileElement(args))
    {
        const float value = QXGetFloat(args, 1);
        element->m_visible = !std::isnan(value) && value != 0;
    }
}

BUILTIN_ROUTINE(F_LayerTileGetSprite)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_sprite\"", TileElement,
                       &CLayerTileElement::m_index, -1);
}

BUILTIN_ROUTINE(F_LayerTileGetXScale)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_xscale\"", TileElement,
                       &CLayerTileElement::m_imageScaleX, 1);
}

BUILTIN_ROUTINE(F_LayerTileGetYScale)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_yscale\"", TileElement,
                       &CLayerTileElement::m_imageScaleY, 1);
}

BUILTIN_ROUTINE(F_LayerTileGetBlend)
{
    LayerFunc_GetUnsigned(result, argc, args, "\"layer_tile_get_blend\"", TileElement,
                          &CLayerTileElement::m_imageBlend);
}

BUILTIN_ROUTINE(F_LayerTileGetAlpha)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_alpha\"", TileElement,
                       &CLayerTileElement::m_imageAlpha, 0);
}

BUILTIN_ROUTINE(F_LayerTileGetX)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_x\"", TileElement, &CLayerTileElement::m_x, 0);
}

BUILTIN_ROUTINE(F_LayerTileGetY)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_y\"", TileElement, &CLayerTileElement::m_y, 0);
}

// layer_tile_get_region(element): [left, top, width, height]; -1 for a missing element.
BUILTIN_ROUTINE(F_LayerTileGetRegion)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_tile_get_region")) return;
    CLayerTileElement* element = TileElement(args);
    if (!element) return;
    const int32_t region[] = {element->m_xo, element->m_yo, element->m_w, element->m_h};
    RefDynamicArrayOfRValue* array = LayerFunc_SetArray(result, 4);
    for (int i = 0; i < 4; ++i)
        array->m_Array[i].val = region[i];
}

BUILTIN_ROUTINE(F_LayerTileGetVisible)
{
    LayerFunc_GetField(result, argc, args, "\"layer_tile_get_visible\"", TileElement,
                       &CLayerTileElement::m_visible, 0);
}
