// The background and sprite element built-ins: thin accessors over the element fields. A missing
// room, layer or element, an element of the other kind, or a background element without its
// record leaves the default result and changes nothing, silently; only the wrong counts and the
// create routines' missing layer raise.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerFunctions.h"

namespace
{
CBackVT2* BackgroundRecord(const RValue* args)
{
    auto* element =
        static_cast<CLayerBackgroundElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_BACKGROUND));
    return element ? element->m_pBackground : nullptr;
}

CLayerSpriteElement* SpriteElement(const RValue* args)
{
    return static_cast<CLayerSpriteElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_SPRITE));
}

// The destroy routines remove an element of any kind by id (an emptied dynamic layer goes too);
// the instance of an instance element is taken off its layer, not destroyed.
void DestroyElement(RValue& result, int argc, const RValue* args, const char* name)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    const int32_t id = QXGetInt32(args, 0);
    CLayerManager::RemoveElement(CLayerManager::GetTargetRoomObj(), id, true, false);
}

// layer_*_exists(layer, element): 1 when the layer's first element of that id has the kind.
void ElementExists(RValue& result, int argc, const RValue* args, const char* name, int32_t type)
{
    ReplaceReal(&result, 0);
    if (!LayerFunc_Count(argc, 2, name)) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer && LayerFunc_LayerHasElement(layer, QXGetInt32(args, 1), type)) ReplaceReal(&result, 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Background elements

// layer_background_get_id(layer): the layer's first element named like it, when that is a
// background element (room building names a background layer's element after it); else -1.
void F_LayerBackgroundGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    ReplaceReal(&result, LayerFunc_OwnElementId(layer, LAYER_ELEMENT_BACKGROUND));
}

void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ElementExists(result, argc, args, "layer_background_exists", LAYER_ELEMENT_BACKGROUND);
}

// layer_background_create(layer, sprite): a new background element filling nothing yet: visible,
// untiled, unstretched, scale 1, white, opaque, image 0 at speed 1. Its id; a missing layer
// raises.
void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "layer_background_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        QXError("layer_background_create() - could not find specified layer in current room");
        return;
    }
    const int32_t sprite = QXGetInt32(args, 1);
    auto* background = new CBackVT2();
    background->visible = true;
    background->foreground = false;
    background->index = sprite;
    background->htiled = background->vtiled = false;
    background->xscale = background->yscale = 1;
    background->stretch = false;
    background->blend = int32_t(0xFFFFFFFF);
    background->alpha = 1;
    background->imageIndex = 0;
    background->imageSpeed = 1;
    background->speedType = 0;
    CLayerBackgroundElement* element = CLayerManager::GetNewBackgroundElement();
    element->m_pBackground = background;
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, element, room == Run_Room));
}

void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DestroyElement(result, argc, args, "layer_background_destroy");
}

void F_LayerBackgroundVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_visible", BackgroundRecord, &CBackVT2::visible);
}

void F_LayerBackgroundHtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_htiled", BackgroundRecord, &CBackVT2::htiled);
}

void F_LayerBackgroundVtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_vtiled", BackgroundRecord, &CBackVT2::vtiled);
}

void F_LayerBackgroundXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_xscale", BackgroundRecord, &CBackVT2::xscale);
}

void F_LayerBackgroundYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_yscale", BackgroundRecord, &CBackVT2::yscale);
}

void F_LayerBackgroundStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_stretch", BackgroundRecord, &CBackVT2::stretch);
}

void F_LayerBackgroundBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_blend", BackgroundRecord, &CBackVT2::blend);
}

void F_LayerBackgroundAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_alpha", BackgroundRecord, &CBackVT2::alpha);
}

void F_LayerBackgroundIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_index", BackgroundRecord, &CBackVT2::imageIndex);
}

void F_LayerBackgroundSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_speed", BackgroundRecord, &CBackVT2::imageSpeed);
}

// Registered as layer_background_sprite and as layer_background_change.
void F_LayerBackgroundSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_background_sprite", BackgroundRecord, &CBackVT2::index);
}

void F_LayerBackgroundGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_visible", BackgroundRecord,
                       &CBackVT2::visible, 1);
}

void F_LayerBackgroundGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_sprite", BackgroundRecord, &CBackVT2::index,
                       -1);
}

void F_LayerBackgroundGetHtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_htiled", BackgroundRecord, &CBackVT2::htiled,
                       0);
}

void F_LayerBackgroundGetVtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_vtiled", BackgroundRecord, &CBackVT2::vtiled,
                       0);
}

void F_LayerBackgroundGetXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_xscale", BackgroundRecord, &CBackVT2::xscale,
                       1);
}

void F_LayerBackgroundGetYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_yscale", BackgroundRecord, &CBackVT2::yscale,
                       1);
}

void F_LayerBackgroundGetStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_stretch", BackgroundRecord,
                       &CBackVT2::stretch, 0);
}

// The blend colour read as a signed 32-bit number: a fresh background's white gives -1.
void F_LayerBackgroundGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_blend", BackgroundRecord, &CBackVT2::blend,
                       0);
}

void F_LayerBackgroundGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_alpha", BackgroundRecord, &CBackVT2::alpha,
                       0);
}

void F_LayerBackgroundGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_index", BackgroundRecord,
                       &CBackVT2::imageIndex, -1);
}

void F_LayerBackgroundGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_speed", BackgroundRecord,
                       &CBackVT2::imageSpeed, 0);
}

// ---------------------------------------------------------------------------------------------
// Sprite elements

// layer_sprite_get_id(layer, name): the layer's first element of that name, when it is a sprite
// element; else -1.
void F_LayerSpriteGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer) return;
    CLayerElementBase* element = CLayerManager::GetElementFromName(layer, QXGetString(args, 1));
    if (element && element->m_type == LAYER_ELEMENT_SPRITE) ReplaceReal(&result, element->m_id);
}

void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ElementExists(result, argc, args, "layer_sprite_exists", LAYER_ELEMENT_SPRITE);
}

// layer_sprite_create(layer, x, y, sprite): a new sprite element with the pool's values (image 0
// at speed 1, scale 1, angle 0, white, opaque). Its id; a missing layer raises.
void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 4, "layer_sprite_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    if (!layer)
    {
        QXError("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // Read before the element is taken, so a bad argument leaves nothing half made.
    const int32_t sprite = QXGetInt32(args, 3);
    const float x = QXGetFloat(args, 1);
    const float y = QXGetFloat(args, 2);
    CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
    element->m_spriteIndex = sprite;
    element->m_x = x;
    element->m_y = y;
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, element, room == Run_Room));
}

void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DestroyElement(result, argc, args, "layer_sprite_destroy");
}

void F_LayerSpriteChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_change", SpriteElement,
                       &CLayerSpriteElement::m_spriteIndex);
}

void F_LayerSpriteIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_index", SpriteElement,
                       &CLayerSpriteElement::m_imageIndex);
}

void F_LayerSpriteSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_speed", SpriteElement,
                       &CLayerSpriteElement::m_imageSpeed);
}

void F_LayerSpriteXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_xscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleX);
}

void F_LayerSpriteYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_yscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleY);
}

void F_LayerSpriteAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_angle", SpriteElement,
                       &CLayerSpriteElement::m_imageAngle);
}

void F_LayerSpriteBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_blend", SpriteElement,
                       &CLayerSpriteElement::m_imageBlend);
}

void F_LayerSpriteAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_alpha", SpriteElement,
                       &CLayerSpriteElement::m_imageAlpha);
}

void F_LayerSpriteX(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_x", SpriteElement, &CLayerSpriteElement::m_x);
}

void F_LayerSpriteY(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_y", SpriteElement, &CLayerSpriteElement::m_y);
}

void F_LayerSpriteGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_sprite", SpriteElement,
                       &CLayerSpriteElement::m_spriteIndex, -1);
}

void F_LayerSpriteGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_index", SpriteElement,
                       &CLayerSpriteElement::m_imageIndex, -1);
}

void F_LayerSpriteGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_speed", SpriteElement,
                       &CLayerSpriteElement::m_imageSpeed, 0);
}

void F_LayerSpriteGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_xscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleX, 1);
}

void F_LayerSpriteGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_yscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleY, 1);
}

void F_LayerSpriteGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_angle", SpriteElement,
                       &CLayerSpriteElement::m_imageAngle, 0);
}

// The blend colour read as an unsigned 32-bit number: a fresh element's white gives 4294967295.
void F_LayerSpriteGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetUnsigned(result, argc, args, "layer_sprite_get_blend", SpriteElement,
                          &CLayerSpriteElement::m_imageBlend);
}

void F_LayerSpriteGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_alpha", SpriteElement,
                       &CLayerSpriteElement::m_imageAlpha, 0);
}

void F_LayerSpriteGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_x", SpriteElement, &CLayerSpriteElement::m_x, 0);
}

void F_LayerSpriteGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_y", SpriteElement, &CLayerSpriteElement::m_y, 0);
}
