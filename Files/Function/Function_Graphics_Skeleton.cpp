// The skeleton built-ins: animations, frames, bounds, skins, attachments, slots and bones of the
// calling instance's skeleton state, the name lists of skeleton sprites, and drawing skeletons.
// Each row keeps its initial result when the caller has no skeleton state.
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"

#include <string>
#include <type_traits>
#include <vector>

using namespace FGraphics;

namespace
{
// Values of CSprite::m_kind that matter here: a sprite must be of the first kind to become an
// attachment, and of the second to have its m_skeleton used. Other kinds fail both tests.
constexpr int32_t kBitmapKind = 0, kSkeletonKind = 2;

// Null covers two cases that the rows treat alike: the caller is not an instance, or it is one
// without skeleton state.
CSkeletonInstance* SkeletonOf(CInstance* self)
{
    CInstance* instance = InstanceOrNull(self);
    return instance ? instance->SkeletonAnimation() : nullptr;
}

// The skeleton of a sprite index, or null when it is not a skeleton sprite.
CSkeletonSprite* SkeletonSpriteOf(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    // The kind is tested before m_skeleton is touched. The pointer returned is borrowed from the
    // sprite, so callers must neither delete it nor keep it beyond the sprite's life.
    return sprite && sprite->m_kind == kSkeletonKind ? sprite->m_skeleton.get() : nullptr;
}

bool ListExists(int32_t list)
{
    return DS_Handles::Lookup(thelists, listnumb, list) != nullptr;
}

// The sprite-and-list rows: `error` names a sprite that is not a skeleton sprite.
CSkeletonSprite* SpriteAndList(const ArgumentView& a, const char* error, int32_t& list)
{
    // The sprite is checked before the list, so a call that is wrong in both raises only the
    // sprite message.
    CSkeletonSprite* skeleton = SkeletonSpriteOf(a.Int32(0));
    if (!skeleton)
    {
        QXError("%s", error);
        return nullptr;
    }
    // The list is written before it is checked, so callers may rely on it only when the returned
    // pointer is not null.
    list = a.Int32(1);
    if (ListExists(list)) return skeleton;
    DS_NoSuchHandle();
    return nullptr;
}

// Image index and track-0 frame back to 0 after a selection that starts without a mix.
void ResetFrame(CInstance* self, CSkeletonInstance* skeleton)
{
    // There is no null check because callers must already have got the skeleton from this same
    // self, which proves the instance exists.
    InstanceOrNull(self)->SetImageIndexExt(0);
    // The instance and its skeleton each hold a frame position. Resetting one alone would leave
    // the two out of step.
    skeleton->SetImageIndex(0, 0);
}

void CreateAttachmentRow(RValue& result, CInstance* self, const ArgumentView& a, uint32_t colour, float alpha)
{
    // Set first so that each early return below reports -1; 1 is stored only after the attachment
    // has been created.
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    CSprite* sprite = Sprite_Data(a.Int32(1));
    const int32_t frame = a.Int32(2);
    // A negative frame is refused here. It does not stand for the caller's current frame as it
    // does in the sprite drawing rows.
    if (!skeleton || !sprite || frame < 0) return;
    if (sprite->m_kind != kBitmapKind)
    {
        // Printed to the console instead of raised, so the script carries on with -1. The name
        // falls back to an empty string because %s needs a valid pointer.
        rel_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                         sprite->m_name ? sprite->m_name : "");
        return;
    }
    skeleton->CreateAttachment(a.String(0), sprite, frame, a.Float(3), a.Float(4), a.Float(5), a.Float(6),
                               a.Float(7), colour, alpha);
    SetReal(&result, 1);
}
} // namespace

// ---- Animation, frames and bounds -----------------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonAnimationSet)
{
    const ArgumentView a(argc, args);
    SetReal(&result, 0);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // A true return means the change is mixed in, and the frame is then left alone so that the
    // blend can go on. The return value does not affect the result, so 1 says that a skeleton was
    // there, not that the name was found.
    if (!skeleton->SelectAnimation(a.String(0))) ResetFrame(self, skeleton);
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonAnimationSetExt)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const int32_t track = a.Int32(1);
    // The selection must stay on the left of the &&, where it runs for each track. With the
    // operands swapped, tracks other than 0 would never be selected. The instance's image index
    // follows track 0, so the other tracks do not reset it.
    if (!skeleton->SelectAnimationExt(a.String(0), track) && track == 0) ResetFrame(self, skeleton);
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonAnimationGet)
{
    CSkeletonInstance* skeleton = SkeletonOf(self);
    QXCreateString(&result, skeleton ? skeleton->GetAnimation(0) : "");
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetExt)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // The track is read only when exactly one argument was passed, which keeps a call without
    // arguments from reading past the end of the array.
    QXCreateString(&result, skeleton ? skeleton->GetAnimation(argc == 1 ? a.Int32(0) : 0) : "");
}

BUILTIN_ROUTINE(F_SkeletonAnimationMix)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->SetAnimationMix(a.String(0), a.String(1), a.Float(2));
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonAnimationClear)
{
    const ArgumentView a(argc, args);
    // The result is 0 whether or not there was a skeleton to clear.
    SetReal(&result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) skeleton->ClearAnimation(a.Int32(0));
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetDuration)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // The name is read only when there is a skeleton; a caller without one gets 0.
    SetReal(&result, skeleton ? skeleton->GetDuration(a.String(0)) : 0);
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetFrames)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    SetReal(&result, skeleton ? skeleton->GetFrames(a.String(0)) : 0);
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetFrame)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // -1 marks a missing skeleton, because 0 is itself a valid frame.
    SetReal(&result, skeleton ? skeleton->ImageIndex(a.Int32(0)) : -1);
}

BUILTIN_ROUTINE(F_SkeletonAnimationSetFrame)
{
    const ArgumentView a(argc, args);
    SetReal(&result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) skeleton->SetImageIndex(a.Int32(0), a.Float(1));
}

BUILTIN_ROUTINE(F_SkeletonGetMinMax)
{
    double box[4] = {0, 0, 0, 0};
    float left, top, right, bottom;
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // The four floats have no value until GetBoundingBox succeeds, so they are copied inside this
    // branch only. In the other cases the zeros of box go out.
    if (skeleton && skeleton->GetBoundingBox(left, top, right, bottom))
    {
        box[0] = left;
        box[1] = top;
        box[2] = right;
        box[3] = bottom;
    }
    CreateArray(result, 4, box);
}

BUILTIN_ROUTINE(F_SkeletonGetNumBounds)
{
    CSkeletonInstance* skeleton = SkeletonOf(self);
    SetReal(&result, skeleton ? skeleton->GetNumBoundingBoxAttachments() : 0);
}

BUILTIN_ROUTINE(F_SkeletonGetBounds)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    const char* name = nullptr;
    int32_t count = 0;
    std::vector<float> points;
    if (!skeleton || !skeleton->GetBoundingBoxAttachment(a.Int32(0), &name, &count, &points))
    {
        // An item with a null string is a number, and one with a string is text. The array is
        // therefore 0 and "", with the same first two positions as a successful result.
        const ValOrString empty[2] = {{0, nullptr}, {0, ""}};
        CreateArrayValOrString(result, 2, empty);
        return;
    }
    // Count and name come first, then the floats as the skeleton delivered them. Eight floats make
    // an array of ten items.
    std::vector<ValOrString> items = {{double(count), nullptr}, {0, name}};
    for (const float value : points)
        items.push_back({value, nullptr});
    CreateArrayValOrString(result, int(items.size()), items.data());
}

BUILTIN_ROUTINE(F_SkeletonFindSlot)
{
    const ArgumentView a(argc, args);
    CInstance* instance = InstanceOrNull(self);
    // Once this passes, instance cannot be null, since SkeletonOf resolves the same self. A caller
    // without a skeleton leaves before its list is checked, so a bad list raises nothing in that
    // case.
    if (!SkeletonOf(self)) return;
    const int32_t list = a.Int32(2);
    if (!ListExists(list))
    {
        DS_NoSuchHandle();
        return;
    }
    // The instance goes along with the point because the slots are looked up on the sprite. If the
    // instance's sprite does not exist, the list stays as it was.
    if (CSprite* sprite = Sprite_Data(instance->m_SpriteIndex))
        sprite->GetSkeletonSlotsAtPoint(instance, a.Float(0), a.Float(1), list);
}

// ---- Skins, attachments, slots and bones ----------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonSkinSet)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // The result becomes 1 whatever happens here; an unknown skin name is not reported to the
    // script.
    skeleton->SelectSkin(a.String(0));
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonSkinGet)
{
    CSkeletonInstance* skeleton = SkeletonOf(self);
    QXCreateString(&result, skeleton ? skeleton->GetSkin() : "");
}

BUILTIN_ROUTINE(F_SkeletonAttachmentSet)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const char* slot = a.String(0);
    std::string name;
    // Kept apart from the text because an empty name and no name are different: a sprite without a
    // name gives "", while a number that names no sprite gives null further down.
    bool named = true;
    if (KIND_RValue(&a[1]) == VALUE_STRING)
        name = a.String(1);
    else if (const CSprite* sprite = Sprite_Data(a.Int32(1)))
    {
        // A sprite stands for an attachment of its name, made from its first frame when missing.
        name = sprite->m_name ? sprite->m_name : "";
        // Looking first means that repeated calls with the same sprite reuse the attachment
        // instead of making it again. The sprite's own origin is used as the offset, and the
        // colour and alpha are the defaults of F_SkeletonAttachmentCreate.
        if (!skeleton->FindAttachment(slot, name.c_str()))
            skeleton->CreateAttachment(name.c_str(), sprite, 0, float(sprite->m_xOrigin),
                                       float(sprite->m_yOrigin), 1, 1, 0, 0xFFFFFFFFu, 1);
    }
    else
        named = false;
    // The local string owns the text, so the pointer is good only for the length of this call.
    skeleton->SetAttachment(slot, named ? name.c_str() : nullptr, false);
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonAttachmentGet)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    QXCreateString(&result, skeleton ? skeleton->GetAttachment(a.String(0)) : "");
}

BUILTIN_ROUTINE(F_SkeletonAttachmentCreate)
{
    CreateAttachmentRow(result, self, ArgumentView(argc, args), 0xFFFFFFFFu, 1);
}

BUILTIN_ROUTINE(F_SkeletonAttachmentCreateColour)
{
    const ArgumentView a(argc, args);
    // Arguments 0 to 7 are read by the shared helper; colour and alpha come after them at 8 and 9.
    CreateAttachmentRow(result, self, a, uint32_t(a.Int32(8)), a.Float(9));
}

BUILTIN_ROUTINE(F_SkeletonSlotColourSet)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const char* slot = a.String(0);
    // Colour and alpha are set by separate calls on the same slot, so alpha comes from argument 2
    // and not from the colour's top byte.
    skeleton->SetSlotColour(slot, uint32_t(a.Int32(1)));
    skeleton->SetSlotAlpha(slot, a.Float(2));
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonSlotColourGet)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // The cast makes both branches doubles. Without it, an unsigned colour would turn the -1 of
    // the other branch into 4294967295.
    SetReal(&result, skeleton ? double(skeleton->GetSlotColour(a.String(0))) : -1);
}

BUILTIN_ROUTINE(F_SkeletonSlotAlphaGet)
{
    const ArgumentView a(argc, args);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    SetReal(&result, skeleton ? skeleton->GetSlotAlpha(a.String(0)) : -1);
}

BUILTIN_ROUTINE(F_SkeletonCollisionDrawSet)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // The flag is stored in this caller's state, so other instances with the same sprite keep
    // their own setting.
    skeleton->m_drawCollision = a.Bool(0);
    SetReal(&result, 1);
}

namespace
{
// The bone rows: result 1 when the bone and the map exist, else 0.
template <typename Operation>
void BoneRow(RValue& result, CInstance* self, const ArgumentView& a, Operation operation)
{
    // Remains when the caller has no skeleton, which lets a script tell that case from the 0 of a
    // missing bone or map.
    SetReal(&result, -1);
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        SetReal(&result, (skeleton->*operation)(a.String(0), a.Int32(1)) ? 1 : 0);
}
} // namespace

BUILTIN_ROUTINE(F_SkeletonBoneDataGet)
{
    // The four bone rows differ only in the member function passed. Each must accept a bone name
    // and a map handle and return something testable, or the template will not compile.
    BoneRow(result, self, ArgumentView(argc, args), &CSkeletonInstance::GetBoneData);
}

BUILTIN_ROUTINE(F_SkeletonBoneDataSet)
{
    BoneRow(result, self, ArgumentView(argc, args), &CSkeletonInstance::SetBoneData);
}

BUILTIN_ROUTINE(F_SkeletonBoneStateGet)
{
    BoneRow(result, self, ArgumentView(argc, args), &CSkeletonInstance::GetBoneState);
}

BUILTIN_ROUTINE(F_SkeletonBoneStateSet)
{
    BoneRow(result, self, ArgumentView(argc, args), &CSkeletonInstance::SetBoneState);
}

BUILTIN_ROUTINE(F_SkeletonSlotDataInstance)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const int32_t list = a.Int32(0);
    // The skeleton is checked first, so a caller without one gets -1 quietly, and the handle error
    // is raised only for a caller that has one.
    if (!ListExists(list))
    {
        DS_NoSuchHandle();
        return;
    }
    skeleton->GetSlotData(list);
    SetReal(&result, 1);
}

// ---- Sprite-taking rows ---------------------------------------------------------------------

namespace
{
// The sprite's name lists in the order of SkeletonNameList, each with the message for a sprite
// that is not a skeleton: the bone and slot lists report the skin list's.
struct NameListRow
{
    const char* error;
    // A pointer to a const member function that takes a list handle; it lets one routine serve all
    // four lists.
    void (CSkeletonSprite::*fill)(int32_t list) const;
};
// Indexed directly by the enum value, so the order of the rows is part of the contract:
// SKELETON_LIST_BONES is 2 and must find GetBoneList in the third row.
constexpr NameListRow kNameListRows[] = {
    {"skeleton_animation_list: Sprite is not a Skeleton", &CSkeletonSprite::GetAnimationList},
    {"skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::GetSkinList},
    {"skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::GetBoneList},
    {"skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::GetSlotList},
};
using SkeletonRow = std::remove_pointer_t<BuiltinRoutine>;
} // namespace

template <SkeletonNameList List> BUILTIN_ROUTINE(F_SkeletonNameList)
{
    // This value also remains after the list has been filled. A script sees success in the list's
    // contents, not in the result.
    SetReal(&result, -1);
    const NameListRow& row = kNameListRows[List];
    int32_t list = -1;
    if (CSkeletonSprite* skeleton = SpriteAndList(ArgumentView(argc, args), row.error, list))
        (skeleton->*row.fill)(list);
}

// The template's body is visible only in this source, so these lines create the functions that
// other sources link to. SkeletonRow is the plain function type behind BuiltinRoutine, which saves
// repeating the parameter list.
template SkeletonRow F_SkeletonNameList<SKELETON_LIST_ANIMATIONS>;
template SkeletonRow F_SkeletonNameList<SKELETON_LIST_SKINS>;
template SkeletonRow F_SkeletonNameList<SKELETON_LIST_BONES>;
template SkeletonRow F_SkeletonNameList<SKELETON_LIST_SLOTS>;

BUILTIN_ROUTINE(F_SkeletonSlotData)
{
    SetReal(&result, -1);
    int32_t list = -1;
    CSkeletonSprite* skeleton =
        SpriteAndList(ArgumentView(argc, args), "skeleton_slot_map: Sprite is not a Skeleton", list);
    if (!skeleton) return;
    skeleton->GetSlotData(list);
    // Unlike the name lists, this row does report success, with 1.
    SetReal(&result, 1);
}

BUILTIN_ROUTINE(F_DrawSkeleton)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    const int32_t index = a.Int32(0);
    CSkeletonSprite* skeleton = SkeletonSpriteOf(index);
    // A sprite that is not a skeleton is passed over without an error, unlike in the list rows.
    // The result stays -1 whether or not something was drawn.
    if (!skeleton) return;
    // The caller's own sprite draws with the caller's state.
    CInstance* instance = InstanceOrNull(self);
    // A caller showing sprite 5 that asks for sprite 7 must not lend its pose to a different
    // skeleton, so Draw then gets a null instance.
    if (instance && instance->m_SpriteIndex != index) instance = nullptr;
    // The frame is read as an integer before it becomes a float, so no fractional frame reaches
    // Draw; F_DrawSkeletonTime passes its time as a float.
    skeleton->Draw(a.String(1), a.String(2), float(a.Int32(3)), a.Float(4), a.Float(5), a.Float(6),
                   a.Float(7), a.Float(8), uint32_t(a.Int32(9)), a.Float(10), instance);
}

BUILTIN_ROUTINE(F_DrawSkeletonTime)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    if (CSkeletonSprite* skeleton = SkeletonSpriteOf(a.Int32(0)))
        skeleton->DrawTime(a.String(1), a.String(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6),
                           a.Float(7), a.Float(8), uint32_t(a.Int32(9)), a.Float(10));
}

BUILTIN_ROUTINE(F_DrawSkeletonInstance)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    const int32_t id = a.Int32(0);
    // Negative ids count as not found without a search.
    CInstance* instance = id >= 0 ? CInstance::Find(id) : nullptr;
    if (!instance)
    {
        // A missing instance is only noted on the debug console, and the script goes on with -1.
        dbg_csol->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* state = instance->SkeletonAnimation();
    if (!state)
    {
        dbg_csol->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // State and skeleton come from the same instance, so the pose fits the bones being drawn. If
    // its current sprite is not a skeleton sprite, nothing is drawn.
    if (CSkeletonSprite* skeleton = SkeletonSpriteOf(instance->m_SpriteIndex))
        skeleton->DrawFrame(state, a.String(1), a.String(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6),
                            a.Float(7), a.Float(8), uint32_t(a.Int32(9)), a.Float(10));
}

BUILTIN_ROUTINE(F_DrawSkeletonCollision)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    const int32_t index = a.Int32(0);
    // There is one string argument fewer than in the drawing rows, so the numbers start at index 2
    // and the colour is at 8. The second sprite lookup cannot fail, because SkeletonSpriteOf has
    // just found the same index.
    if (CSkeletonSprite* skeleton = SkeletonSpriteOf(index))
        skeleton->DrawCollision(a.String(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Float(6),
                                a.Float(7), uint32_t(a.Int32(8)), Sprite_Data(index));
}

BUILTIN_ROUTINE(F_DrawEnableSkeletonBlendmodes)
{
    const ArgumentView a(argc, args);
    SetReal(&result, -1);
    // The switch is global, so it holds for skeletons drawn later by other instances too, until it
    // is set again.
    g_SpinePerSlotBlendmodes = a.Bool(0);
}

BUILTIN_ROUTINE(F_DrawGetEnableSkeletonBlendmodes)
{
    SetReal(&result, g_SpinePerSlotBlendmodes ? 1 : 0);
}
