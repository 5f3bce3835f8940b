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
// The `find` callback of the background setters and getters. A background's values live in a
// separate CBackVT2 that the element points to, so the lookup has two steps, and a failure in
// either gives the same null: a setter then writes nothing and a getter gives its fallback.
CBackVT2* BackgroundRecord(const RValue* args)
{
    // The downcast relies on LayerFunc_ElementArgument giving null for an element of another kind;
    // the `type` passed must therefore match the class cast to.
    auto* element =
        static_cast<CLayerBackgroundElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_BACKGROUND));
    return element ? element->m_pBackground : nullptr;
}

// The sprite counterpart of BackgroundRecord. Sprite values are fields of the element itself, so
// the element is the record and no second null check is needed.
CLayerSpriteElement* SpriteElement(const RValue* args)
{
    return static_cast<CLayerSpriteElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_SPRITE));
}

// The destroy routines remove an element of any kind by id (an emptied dynamic layer goes too);
// the instance of an instance element is taken off its layer, not destroyed.
void DestroyElement(RValue& result, int argc, const RValue* args, const char* name)
{
    // Stays -1 on success too, so a script cannot tell from the result whether an element was
    // removed.
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, name)) return;
    const int32_t id = QXGetInt32(args, 0);
    CLayerManager::RemoveElement(CLayerManager::GetTargetRoomObj(), id, true, false);
}

// layer_*_exists(layer, element): 1 when the layer's first element of that id has the kind.
void ElementExists(RValue& result, int argc, const RValue* args, const char* name, int32_t type)
{
    // The default is 0 here, not the -1 of the other routines, so a wrong count also reads as
    // "does not exist".
    ReplaceReal(&result, 0);
    if (!LayerFunc_Count(argc, 2, name)) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    // The element id is read only once the layer is found. An id that belongs to an element on a
    // different layer gives 0, even though the room holds it.
    if (layer && LayerFunc_LayerHasElement(layer, QXGetInt32(args, 1), type)) ReplaceReal(&result, 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Background elements

// layer_background_get_id(layer): the layer's first element named like it, when that is a
// background element (room building names a background layer's element after it); else -1.
BUILTIN_ROUTINE(F_LayerBackgroundGetID)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    // The layer is passed on without a null check, so LayerFunc_OwnElementId has to accept null
    // and answer -1 for it.
    ReplaceReal(&result, LayerFunc_OwnElementId(layer, LAYER_ELEMENT_BACKGROUND));
}

BUILTIN_ROUTINE(F_LayerBackgroundExists)
{
    ElementExists(result, argc, args, "layer_background_exists", LAYER_ELEMENT_BACKGROUND);
}

// layer_background_create(layer, sprite): a new background element filling nothing yet: visible,
// untiled, unstretched, scale 1, white, opaque, image 0 at speed 1. Its id; a missing layer
// raises.
BUILTIN_ROUTINE(F_LayerBackgroundCreate)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "layer_background_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunc_Layer(room, args, 0);
    // Covers a missing room as well, since LayerFunc_Layer gives null for a null room; below this
    // point both `room` and `layer` are set.
    if (!layer)
    {
        QXError("layer_background_create() - could not find specified layer in current room");
        return;
    }
    // Converted before the allocation, so an argument that fails to convert cannot leave a record
    // that nothing points to. The index is stored without checking that such a sprite exists.
    const int32_t sprite = QXGetInt32(args, 1);
    auto* background = new CBackVT2();
    background->visible = true;
    background->foreground = false;
    background->index = sprite;
    background->htiled = background->vtiled = false;
    background->xscale = background->yscale = 1;
    background->stretch = false;
    // All 32 bits set. The field is signed, hence the cast, and the stored value is -1.
    background->blend = int32_t(0xFFFFFFFF);
    background->alpha = 1;
    background->imageIndex = 0;
    background->imageSpeed = 1;
    // None of the setters below reaches speedType; layer_background_speed changes imageSpeed
    // alone.
    background->speedType = 0;
    CLayerBackgroundElement* element = CLayerManager::GetNewBackgroundElement();
    // The record is attached before the element joins the layer, so an element that can be found
    // by id already has its values. From here the element holds the only pointer to the record
    // that outlives this routine.
    element->m_pBackground = background;
    // The last argument is true only when the target is the running room; with a room template as
    // target it is false. AddNewElement gives the new id, which becomes the result.
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, element, room == Run_Room));
}

BUILTIN_ROUTINE(F_LayerBackgroundDestroy)
{
    DestroyElement(result, argc, args, "layer_background_destroy");
}

BUILTIN_ROUTINE(F_LayerBackgroundVisible)
{
    // The field's type picks the LayerFunc_Read overload: bool fields such as this one go through
    // QXGetBool, scales and alpha through QXGetFloat, the blend colour and sprite index through
    // QXGetInt32.
    LayerFunc_SetField(result, argc, args, "layer_background_visible", BackgroundRecord, &CBackVT2::visible);
}

BUILTIN_ROUTINE(F_LayerBackgroundHtiled)
{
    LayerFunc_SetField(result, argc, args, "layer_background_htiled", BackgroundRecord, &CBackVT2::htiled);
}

BUILTIN_ROUTINE(F_LayerBackgroundVtiled)
{
    LayerFunc_SetField(result, argc, args, "layer_background_vtiled", BackgroundRecord, &CBackVT2::vtiled);
}

BUILTIN_ROUTINE(F_LayerBackgroundXscale)
{
    LayerFunc_SetField(result, argc, args, "layer_background_xscale", BackgroundRecord, &CBackVT2::xscale);
}

BUILTIN_ROUTINE(F_LayerBackgroundYscale)
{
    LayerFunc_SetField(result, argc, args, "layer_background_yscale", BackgroundRecord, &CBackVT2::yscale);
}

BUILTIN_ROUTINE(F_LayerBackgroundStretch)
{
    LayerFunc_SetField(result, argc, args, "layer_background_stretch", BackgroundRecord, &CBackVT2::stretch);
}

BUILTIN_ROUTINE(F_LayerBackgroundBlend)
{
    LayerFunc_SetField(result, argc, args, "layer_background_blend", BackgroundRecord, &CBackVT2::blend);
}

BUILTIN_ROUTINE(F_LayerBackgroundAlpha)
{
    // Stored as given, with no clamp to 0..1: an alpha of 1.5 is kept and read back as 1.5.
    LayerFunc_SetField(result, argc, args, "layer_background_alpha", BackgroundRecord, &CBackVT2::alpha);
}

BUILTIN_ROUTINE(F_LayerBackgroundIndex)
{
    // Beware the names: this routine sets imageIndex, the image within the sprite, while the field
    // called `index` is the sprite itself and belongs to layer_background_sprite.
    LayerFunc_SetField(result, argc, args, "layer_background_index", BackgroundRecord, &CBackVT2::imageIndex);
}

BUILTIN_ROUTINE(F_LayerBackgroundSpeed)
{
    LayerFunc_SetField(result, argc, args, "layer_background_speed", BackgroundRecord, &CBackVT2::imageSpeed);
}

// Registered as layer_background_sprite and as layer_background_change.
BUILTIN_ROUTINE(F_LayerBackgroundSprite)
{
    // Only the sprite changes; imageIndex, imageSpeed and the scales keep their values. A wrong
    // count reports "layer_background_sprite" under either registered name.
    LayerFunc_SetField(result, argc, args, "layer_background_sprite", BackgroundRecord, &CBackVT2::index);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetVisible)
{
    // A missing background reads as visible (1), so this cannot serve as an existence test;
    // layer_background_exists can.
    LayerFunc_GetField(result, argc, args, "layer_background_get_visible", BackgroundRecord,
                       &CBackVT2::visible, 1);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetSprite)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_sprite", BackgroundRecord, &CBackVT2::index,
                       -1);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetHtiled)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_htiled", BackgroundRecord, &CBackVT2::htiled,
                       0);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetVtiled)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_vtiled", BackgroundRecord, &CBackVT2::vtiled,
                       0);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetXscale)
{
    // The fallback 1 is the neutral scale, the same value a fresh background has, so a missing
    // element looks unscaled.
    LayerFunc_GetField(result, argc, args, "layer_background_get_xscale", BackgroundRecord, &CBackVT2::xscale,
                       1);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetYscale)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_yscale", BackgroundRecord, &CBackVT2::yscale,
                       1);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetStretch)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_stretch", BackgroundRecord,
                       &CBackVT2::stretch, 0);
}

// The blend colour read as a signed 32-bit number: a fresh background's white gives -1.
BUILTIN_ROUTINE(F_LayerBackgroundGetBlend)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_blend", BackgroundRecord, &CBackVT2::blend,
                       0);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetAlpha)
{
    // The fallback 0 differs from the 1 of a fresh background: a missing element reads as fully
    // transparent.
    LayerFunc_GetField(result, argc, args, "layer_background_get_alpha", BackgroundRecord, &CBackVT2::alpha,
                       0);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetIndex)
{
    // Reads imageIndex, not `index`. The fallback -1 differs from the image 0 a new background
    // starts with.
    LayerFunc_GetField(result, argc, args, "layer_background_get_index", BackgroundRecord,
                       &CBackVT2::imageIndex, -1);
}

BUILTIN_ROUTINE(F_LayerBackgroundGetSpeed)
{
    LayerFunc_GetField(result, argc, args, "layer_background_get_speed", BackgroundRecord,
                       &CBackVT2::imageSpeed, 0);
}

// ---------------------------------------------------------------------------------------------
// Sprite elements

// layer_sprite_get_id(layer, name): the layer's first element of that name, when it is a sprite
// element; else -1.
BUILTIN_ROUTINE(F_LayerSpriteGetID)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    // Without a layer the name argument is never read.
    if (!layer) return;
    // Only the first match counts: if a tile element and then a sprite element share the name, the
    // tile is found, its kind fails the test below and the result stays -1.
    CLayerElementBase* element = CLayerManager::GetElementFromName(layer, QXGetString(args, 1));
    if (element && element->m_type == LAYER_ELEMENT_SPRITE) ReplaceReal(&result, element->m_id);
}

BUILTIN_ROUTINE(F_LayerSpriteExists)
{
    ElementExists(result, argc, args, "layer_sprite_exists", LAYER_ELEMENT_SPRITE);
}

// layer_sprite_create(layer, x, y, sprite): a new sprite element with the pool's values (image 0
// at speed 1, scale 1, angle 0, white, opaque). Its id; a missing layer raises.
BUILTIN_ROUTINE(F_LayerSpriteCreate)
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
    // Positions are held as float, so whole numbers are exact only up to 16777216; 16777217 is
    // stored as 16777216.
    const float x = QXGetFloat(args, 1);
    const float y = QXGetFloat(args, 2);
    // Only the sprite and position are set here. Image, speed, scale, angle, blend and alpha rely
    // on GetNewSpriteElement handing out an element with its starting values, unlike the
    // background routine, which fills in its record itself.
    CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
    element->m_spriteIndex = sprite;
    element->m_x = x;
    element->m_y = y;
    // Added last, once sprite and position are in place, so the element never sits on the layer
    // with the pool's values for them.
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, element, room == Run_Room));
}

BUILTIN_ROUTINE(F_LayerSpriteDestroy)
{
    DestroyElement(result, argc, args, "layer_sprite_destroy");
}

BUILTIN_ROUTINE(F_LayerSpriteChange)
{
    // Replaces the sprite but not the image: with m_imageIndex at 6, changing to a sprite of 3
    // images leaves 6 in the field.
    LayerFunc_SetField(result, argc, args, "layer_sprite_change", SpriteElement,
                       &CLayerSpriteElement::m_spriteIndex);
}

BUILTIN_ROUTINE(F_LayerSpriteIndex)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_index", SpriteElement,
                       &CLayerSpriteElement::m_imageIndex);
}

BUILTIN_ROUTINE(F_LayerSpriteSpeed)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_speed", SpriteElement,
                       &CLayerSpriteElement::m_imageSpeed);
}

BUILTIN_ROUTINE(F_LayerSpriteXScale)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_xscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleX);
}

BUILTIN_ROUTINE(F_LayerSpriteYScale)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_yscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleY);
}

BUILTIN_ROUTINE(F_LayerSpriteAngle)
{
    // The angle is not reduced to one turn: 450 is stored, and layer_sprite_get_angle gives 450
    // back.
    LayerFunc_SetField(result, argc, args, "layer_sprite_angle", SpriteElement,
                       &CLayerSpriteElement::m_imageAngle);
}

BUILTIN_ROUTINE(F_LayerSpriteBlend)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_blend", SpriteElement,
                       &CLayerSpriteElement::m_imageBlend);
}

BUILTIN_ROUTINE(F_LayerSpriteAlpha)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_alpha", SpriteElement,
                       &CLayerSpriteElement::m_imageAlpha);
}

BUILTIN_ROUTINE(F_LayerSpriteX)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_x", SpriteElement, &CLayerSpriteElement::m_x);
}

BUILTIN_ROUTINE(F_LayerSpriteY)
{
    LayerFunc_SetField(result, argc, args, "layer_sprite_y", SpriteElement, &CLayerSpriteElement::m_y);
}

BUILTIN_ROUTINE(F_LayerSpriteGetSprite)
{
    // Here -1 stands for a missing element, but an element whose sprite was set to -1 reads the
    // same.
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_sprite", SpriteElement,
                       &CLayerSpriteElement::m_spriteIndex, -1);
}

BUILTIN_ROUTINE(F_LayerSpriteGetIndex)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_index", SpriteElement,
                       &CLayerSpriteElement::m_imageIndex, -1);
}

BUILTIN_ROUTINE(F_LayerSpriteGetSpeed)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_speed", SpriteElement,
                       &CLayerSpriteElement::m_imageSpeed, 0);
}

BUILTIN_ROUTINE(F_LayerSpriteGetXScale)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_xscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleX, 1);
}

BUILTIN_ROUTINE(F_LayerSpriteGetYScale)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_yscale", SpriteElement,
                       &CLayerSpriteElement::m_imageScaleY, 1);
}

BUILTIN_ROUTINE(F_LayerSpriteGetAngle)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_angle", SpriteElement,
                       &CLayerSpriteElement::m_imageAngle, 0);
}

// The blend colour read as an unsigned 32-bit number: a fresh element's white gives 4294967295.
BUILTIN_ROUTINE(F_LayerSpriteGetBlend)
{
    // The same stored bits read differently in the two families: white is 4294967295 here and -1
    // from layer_background_get_blend, so the two results cannot be compared directly.
    LayerFunc_GetUnsigned(result, argc, args, "layer_sprite_get_blend", SpriteElement,
                          &CLayerSpriteElement::m_imageBlend);
}

BUILTIN_ROUTINE(F_LayerSpriteGetAlpha)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_alpha", SpriteElement,
                       &CLayerSpriteElement::m_imageAlpha, 0);
}

BUILTIN_ROUTINE(F_LayerSpriteGetX)
{
    // The fallback 0 is also a valid position, so a missing element looks like one at 0; the
    // sequence counterpart falls back to -1 instead.
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_x", SpriteElement, &CLayerSpriteElement::m_x, 0);
}

BUILTIN_ROUTINE(F_LayerSpriteGetY)
{
    LayerFunc_GetField(result, argc, args, "layer_sprite_get_y", SpriteElement, &CLayerSpriteElement::m_y, 0);
}
