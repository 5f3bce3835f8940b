// Skeleton instances: set-up and copies, tracks driven by the image index, slots, created
// attachments, bones through ds_maps, and the skeleton events.
#include "Files/Animation/SkeletonInstance.h"

#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Event/Event_Data.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Timing.h"

#include <cmath>

namespace
{
// Sub-numbers of EVENT_OTHER. In a pose that crosses user keys, 59 runs first, while the tracks
// are applied, and 58 follows once the root bone has its new values.
constexpr int32_t kAnimationUpdateEvent = 58, kAnimationEvent = 59;

// `value` wrapped into [0, length) (floored); 0 for a length of 0 or less or a value that is not
// finite.
double WrapFloored(double value, double length)
{
    // Written as a negated test so that a NaN length also gives 0.
    if (!(length > 0) || !std::isfinite(value)) return 0;
    // Floor rather than fmod keeps negative values in range: -1 with length 10 gives -1 + 10 = 9.
    const double wrapped = value - length * std::floor(value / length);
    // For a tiny negative value the sum can round up to `length` itself, which lies outside the
    // range, so it becomes 0.
    return wrapped < length ? wrapped : 0;
}

// The listener given to the animation state. It passes on user events alone, not starts, ends or
// loops, and finds the owner through rendererObject, which SetupSkeletonData sets before the first
// animation is selected.
void AnimationCallback(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event)
{
    if (type != SP_ANIMATION_EVENT || !event || !event->data || !state->rendererObject) return;
    static_cast<CSkeletonInstance*>(state->rendererObject)->EventCallback(entry->trackIndex, event);
}

// Held by the calling row: a value's conversion may run script code.
CDS_Map* MapOf(int32_t map)
{
    return GetDsMapHeld(map);
}

// Stores the map's number under `key` in `out` when present.
void SetValueFromMap(CDS_Map* map, const char* key, float& out)
{
    OwnedValue name(key);
    // A key that is absent leaves `out` as it was, so a script can pass a map with just the values
    // it wants to change.
    if (const MapStore* store = map->Find(&name.v)) out = float(REAL_RValue_Ex(&store->m_value));
}

void AddNumber(CDS_Map* map, const char* key, double value)
{
    map->Add(key, value, nullptr);
}

// A number of a bone (spBone, its current pose) or of its set-up (spBoneData) under its map key.
template <typename Bone> struct BoneKey
{
    const char* key;
    float Bone::*value;
};

// These tables serve both reading and writing. "angle" is the raw rotation, whereas
// SetAnimationTransform negates the angle it is given.
constexpr BoneKey<spBoneData> kBoneDataKeys[] = {
    {"length", &spBoneData::length},  {"x", &spBoneData::x},           {"y", &spBoneData::y},
    {"angle", &spBoneData::rotation}, {"xscale", &spBoneData::scaleX}, {"yscale", &spBoneData::scaleY}};
// No "length" here: a bone's length belongs to its set-up, not to its pose.
constexpr BoneKey<spBone> kBoneStateKeys[] = {{"x", &spBone::x},
                                              {"y", &spBone::y},
                                              {"angle", &spBone::rotation},
                                              {"xscale", &spBone::scaleX},
                                              {"yscale", &spBone::scaleY}};

template <typename Bone, size_t N>
void AddBoneKeys(CDS_Map* map, const Bone& bone, const BoneKey<Bone> (&keys)[N])
{
    for (const BoneKey<Bone>& key : keys)
        AddNumber(map, key.key, bone.*key.value);
}

// Under the data structures' lock: `use`(bone, map) when the skeleton has the named bone and the
// map exists; whether it did.
template <typename Use> bool WithBoneAndMap(spSkeleton* skeleton, const char* bone, int32_t map, Use use)
{
    // Taken before the map is looked up and held until `use` returns, so the map cannot be
    // destroyed under the lock in between.
    DS_AutoMutex lock;
    spBone* found = skeleton && bone ? spSkeleton_findBone(skeleton, bone) : nullptr;
    CDS_Map* other = MapOf(map);
    if (!found || !other) return false;
    use(*found, other);
    return true;
}

// Each number the map holds under a key of `keys` into the bone; the others stay.
template <typename Bone, size_t N> void SetBoneKeys(CDS_Map* map, Bone& bone, const BoneKey<Bone> (&keys)[N])
{
    for (const BoneKey<Bone>& key : keys)
        SetValueFromMap(map, key.key, bone.*key.value);
}
} // namespace

// Can be fractional when it comes from a sprite. Pose and FrameCount use it as it is, while
// GetFrames, ImageIndex and SetImageIndex pass no sprite and cut it to a whole number.
float Skeleton_FrameRate(const CSprite* sprite)
{
    if (!g_isTarn) return Run_Room ? float(Run_Room->m_speed) : 30.0f;
    if (sprite && sprite->m_playbackSpeedType == 0) return sprite->m_playbackSpeed;
    return float(g_GameTimer.GetFPS());
}

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite)
{
    // Without data the pointers stay null, the state that the null checks in the other methods
    // answer for.
    if (sprite && sprite->Data()) SetupSkeletonData(sprite->Data());
}

// Shares the skeleton data but owns the rest. The steps are ordered: selecting a skin resets the
// slots, so attachments come after it, and the pose comes last. Of the tracks, only track 0 is
// carried over.
CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance* other)
{
    if (!other->m_data) return;
    SetupSkeletonData(other->m_data);
    if (const spTrackEntry* entry = other->Track(0); entry && entry->animation)
        SelectAnimation(entry->animation->name.c_str());
    if (other->m_skeleton->skin)
    {
        SelectSkin(other->m_skeleton->skin->name.empty() ? nullptr : other->m_skeleton->skin->name.c_str());
    }
    spSkeleton_setSlotsToSetupPose(m_skeleton);
    // The clones must exist before the slot loop below, because SetAttachment finds them by name
    // in this object's own list. Pointing a slot at the other state's attachment would leave it
    // dangling once that state is destroyed.
    for (const spAttachment* attachment : other->m_createdAttachments)
        if (attachment->type == SP_ATTACHMENT_REGION)
            CloneAttachment(static_cast<const spRegionAttachment*>(attachment));
    for (size_t i = 0; i < m_data->slots.size(); ++i)
    {
        // Both skeletons are built from the same data, so index i is the same slot in each.
        const spSlot* source = other->m_skeleton->slots[i];
        if (source->attachment)
            SetAttachment(source->data->name.c_str(), source->attachment->name.c_str(), false);
    }
    // Copied after the animation was selected, so that selection ran with the newly created mix
    // table and not with these mixes.
    m_stateData->defaultMix = other->m_stateData->defaultMix;
    m_stateData->mixes = other->m_stateData->mixes;
    m_drawCollision = other->m_drawCollision;
    const spBone* root = other->m_skeleton->bones[0];
    // Forces Pose to run even when every value happens to match the new skeleton's.
    m_frameSet = true;
    // Calls Pose directly since these values are already split into sign and size.
    // SetAnimationTransform would multiply the root scales in a second time and negate the
    // rotation.
    Pose(other->m_frame, other->m_skeleton->x, other->m_skeleton->y, other->m_skeleton->scaleX,
         other->m_skeleton->scaleY, root->scaleX, root->scaleY, root->rotation, nullptr, nullptr);
    // The step from frame 0 to the copied frame is no real movement, so it must not count as
    // forward play in the next pose.
    m_direction = 0;
    m_frameSet = false;
}

CSkeletonInstance::~CSkeletonInstance()
{
    // Users go before what they use: the state before its mix data, and the skeleton before the
    // created attachments its slots may point to. The skeleton data belongs to the sprite and
    // stays.
    spAnimationState_dispose(m_state);
    spAnimationStateData_dispose(m_stateData);
    spSkeletonBounds_dispose(m_bounds);
    spSkeleton_dispose(m_skeleton);
    for (size_t i = 0; i < m_createdAttachments.size(); ++i)
    {
        spAttachment_dispose(m_createdAttachments[i]);
        spAtlas_dispose(m_createdAtlases[i]);
    }
}

// Meant for an empty state, as it overwrites the pointers without disposing of what they held. The
// data needs at least one bone, since bones[0] is taken as the root.
void CSkeletonInstance::SetupSkeletonData(spSkeletonData* data)
{
    m_data = data;
    m_skeleton = spSkeleton_create(data);
    // Read before any animation is applied, so these are the root's set-up scales.
    // SetAnimationTransform multiplies the caller's scales by them.
    m_rootScaleX = m_skeleton->bones[0]->scaleX;
    m_rootScaleY = m_skeleton->bones[0]->scaleY;
    m_stateData = spAnimationStateData_create(data);
    m_state = spAnimationState_create(m_stateData);
    m_state->rendererObject = this;
    m_state->listener = AnimationCallback;
    if (!data->animations.empty()) SelectAnimation(nullptr);
    if (data->defaultSkin) spSkeleton_setSkin(m_skeleton, data->defaultSkin);
    // After the skin, because the slots' set-up attachments are looked up in it.
    spSkeleton_setSlotsToSetupPose(m_skeleton);
    m_bounds = spSkeletonBounds_create();
}

spTrackEntry* CSkeletonInstance::Track(int32_t track) const
{
    return m_state ? spAnimationState_getCurrent(m_state, track) : nullptr;
}

// ---- Animation ------------------------------------------------------------------------------

bool CSkeletonInstance::SelectAnimation(const char* name)
{
    if (!m_data) return false;
    spAnimation* animation = name ? spSkeletonData_findAnimation(m_data, name)
                                  : (m_data->animations.empty() ? nullptr : m_data->animations[0]);
    // When this gives no entry, the current animation and the last frame stay as they are.
    const spTrackEntry* entry = spAnimationState_setAnimation(m_state, 0, animation, true);
    if (!entry) return false;
    m_currentAnimation = animation;
    // While a fade is running m_frame is kept, so the next pose measures its step from the old
    // frame. Without a fade the new track starts at time 0, and m_frame has to match it.
    if (entry->mixDuration != 0) return true;
    m_frame = 0;
    return false;
}

bool CSkeletonInstance::SelectAnimationExt(const char* name, int32_t track)
{
    if (track == 0) return SelectAnimation(name);
    if (!m_data || !name) return false;
    spAnimationState_setAnimation(m_state, track, spSkeletonData_findAnimation(m_data, name), true);
    return false;
}

void CSkeletonInstance::ClearAnimation(int32_t track)
{
    // The range test comes first because the track number is used as an index into the state's
    // list.
    if (m_state && track >= 0 && size_t(track) < m_state->tracks.size())
        spAnimationState_clearTrack(m_state, track);
}

void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float duration)
{
    if (m_stateData && from && to) spAnimationStateData_setMixByName(m_stateData, from, to, duration);
}

void CSkeletonInstance::SelectSkin(const char* name)
{
    if (!m_skeleton) return;
    if (name)
        spSkeleton_setSkinByName(m_skeleton, name);
    else if (m_data->defaultSkin)
        spSkeleton_setSkin(m_skeleton, m_data->defaultSkin);
    // This also drops attachments and slot colours set earlier by SetAttachment or SetSlotColour;
    // they have to be set again after a change of skin.
    spSkeleton_setSlotsToSetupPose(m_skeleton);
}

// The pointer leads into the animation's own name, so it is good only while the skeleton data
// lives.
const char* CSkeletonInstance::GetAnimation(int32_t track) const
{
    const spTrackEntry* entry = Track(track);
    return entry && entry->animation ? entry->animation->name.c_str() : "";
}

const char* CSkeletonInstance::GetSkin() const
{
    return m_skeleton && m_skeleton->skin ? m_skeleton->skin->name.c_str() : "";
}

float CSkeletonInstance::GetDuration(const char* name) const
{
    const spAnimation* animation = m_data && name ? spSkeletonData_findAnimation(m_data, name) : nullptr;
    if (animation) return animation->duration;
    dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0;
}

int32_t CSkeletonInstance::GetFrames(const char* name) const
{
    const spAnimation* animation = m_data && name ? spSkeletonData_findAnimation(m_data, name) : nullptr;
    if (!animation)
    {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    const int32_t fps = int32_t(Skeleton_FrameRate(nullptr));
    // Adding 0.5 before the cut rounds to the nearest frame: 0.51 s at 30 frames per second is
    // 15.3, then 15.8, and gives 15.
    return int32_t(float(fps) * animation->duration + 0.5f);
}

// Not rounded, unlike GetFrames, so it can end in a part of a frame.
float CSkeletonInstance::FrameCount(const CSprite* sprite, int32_t track) const
{
    const spTrackEntry* entry = Track(track);
    if (!entry || !entry->animation) return 0;
    return Skeleton_FrameRate(sprite) * entry->animation->duration;
}

float CSkeletonInstance::ImageIndex(int32_t track) const
{
    const spTrackEntry* entry = Track(track);
    const int32_t fps = int32_t(Skeleton_FrameRate(nullptr));
    if (!entry || !entry->animation || fps <= 0) return 0;
    // The track's time keeps growing as the animation loops. At 30 frames per second, 2.5 s into a
    // 2 s animation is frame 75 of 60, which wraps to 15.
    return float(WrapFloored(double(entry->trackTime) * fps, double(entry->animation->duration) * fps));
}

void CSkeletonInstance::SetImageIndex(int32_t track, float frame)
{
    spTrackEntry* entry = Track(track);
    const int32_t fps = int32_t(Skeleton_FrameRate(nullptr));
    if (!entry || !entry->animation || fps <= 0) return;
    // The reverse of ImageIndex: for a 2 s animation at 30 frames per second, frame -3 wraps to 57
    // and becomes 1.9 s. m_frame is left alone, so the next pose still adds its own step from the
    // last posed frame.
    entry->trackTime = float(WrapFloored(frame, double(entry->animation->duration) * fps) / fps);
    m_frameSet = true;
}

void CSkeletonInstance::SetAnimationTransform(float frame, float x, float y, float xscale, float yscale,
                                              float angle, CInstance* instance, const CSprite* sprite)
{
    if (!m_skeleton) return;
    // Each scale is split in two: its sign goes to the skeleton as a flip and its size to the root
    // bone. With xscale -2 and a root set-up scale of 0.5 the product is -1, so the skeleton gets
    // -1 and the root gets 1.
    const float scaleX = xscale * m_rootScaleX, scaleY = yscale * m_rootScaleY;
    Pose(frame, x, y, scaleX < 0 ? -1.0f : 1.0f, scaleY < 0 ? -1.0f : 1.0f, std::fabs(scaleX),
         std::fabs(scaleY), -angle, instance, sprite);
}

// Turns the change of frame since the last pose into a time step for the tracks, applies them, and
// then places the root. Tracks are moved by differences, not set to a time, so m_frame must hold
// the frame last played.
void CSkeletonInstance::Pose(float frame, float x, float y, float signX, float signY, float rootX,
                             float rootY, float rotation, CInstance* instance, const CSprite* sprite)
{
    // The flag is global to the Spine runtime rather than kept per skeleton, so it is set again on
    // each pose.
    spBone_setYDown(true);
    spBone* root = m_skeleton->bones[0];
    // Compared with the live root bone, so a script that moved, scaled or turned the root through
    // its scale or rotation makes the next pose play in full.
    const bool samePose = !m_frameSet && frame == m_frame && x == m_skeleton->x && y == m_skeleton->y &&
                          rootX == root->scaleX && rootY == root->scaleY && signX == m_skeleton->scaleX &&
                          signY == m_skeleton->scaleY && rotation == root->rotation;
    if (!samePose)
    {
        // The sprite matters here only for its frame rate.
        if (instance && !sprite) sprite = Sprite_Data(instance->m_SpriteIndex);
        const spTrackEntry* entry = Track(0);
        // The animation's length in frames: 2 s at 30 frames per second gives 60. It stays 0
        // without an animation, and the tracks are then applied without a time step.
        const double loop =
            entry && entry->animation ? Skeleton_FrameRate(sprite) * entry->animation->duration : 0;
        if (loop > 0 && std::isfinite(loop))
        {
            double now = WrapFloored(frame, loop);
            const double before = WrapFloored(m_frame, loop);
            int32_t direction = 0;
            // A change of half the loop or more counts as a wrap or a jump and gives direction 0,
            // because its sign says nothing about which way play went.
            if (std::fabs(now - before) < loop / 2) direction = now > before ? 1 : now < before ? -1 : 0;
            // Forward play that passed the loop's end, or a step from the very end to the start.
            if (now < before && m_direction > 0) now += loop;
            // Needs no earlier direction: from 59.5 to 0.2 the drop is 59.3, at least 59, so `now`
            // becomes 60.2 and the step is 0.7.
            if (before - now >= loop - 1) now += loop;
            // Stored only now, since the wrap test above needs the old value.
            m_direction = direction;
            const float duration = m_currentAnimation ? m_currentAnimation->duration : 0;
            // The step as a share of the loop, times the duration, gives seconds: 4 of 60 frames
            // in a 2 s animation is about 0.133 s. A step back gives a negative time.
            spAnimationState_update(m_state, float((now - before) / loop * duration));
        }
        // User keys crossed by the step reach AnimationCallback during this call, so event 59 runs
        // while m_frame and the root still hold their earlier values or those of the animation.
        spAnimationState_apply(m_state, m_skeleton);
        m_frame = frame;
        // Written after the tracks are applied, because an animation may key the root bone and
        // would otherwise overwrite the placement.
        m_skeleton->x = x;
        m_skeleton->y = y;
        m_skeleton->scaleX = signX;
        m_skeleton->scaleY = signY;
        root->scaleX = rootX;
        root->scaleY = rootY;
        root->rotation = rotation;
        m_frameSet = false;
    }
    // With an instance an unchanged pose still goes on: the update event is raised each time and
    // may move bones, so the bounds must be renewed. The tracks are not applied again, so bones
    // start from where the last event left them.
    if (samePose && !instance) return;
    // Scripts may move bones in the update event, before the world transform.
    if (instance) Perform_Event(instance, instance, EVENT_OTHER, kAnimationUpdateEvent);
    RefreshBounds();
}

void CSkeletonInstance::SetAnimationTransformTime(float time, float x, float y, float xscale, float yscale,
                                                  float angle)
{
    const spTrackEntry* entry = Track(0);
    const float duration = m_currentAnimation ? m_currentAnimation->duration : 0;
    float frame = 0;
    // A zero-length animation poses frame 0.
    if (duration > 0 && entry && entry->animation)
        frame = std::floor(time / duration * Skeleton_FrameRate(nullptr) * entry->animation->duration + 0.5f);
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
}

void CSkeletonInstance::RefreshBounds()
{
    // Must come first, since the bounding polygons are built from the bones' world transforms.
    spSkeleton_updateWorldTransform(m_skeleton);
    spSkeletonBounds_update(m_bounds, m_skeleton, true);
}

void CSkeletonInstance::EventCallback(int32_t track, const spEvent* event)
{
    // Events go to the instance set as being drawn, not to the one given to Pose. With none set
    // the event is dropped.
    CInstance* instance = CSkeletonSprite::ms_drawInstance;
    if (!instance) return;
    // A string set on this key wins over the default stored with the event's definition.
    const char* text = event->hasString ? event->stringValue.c_str() : event->data->stringValue.c_str();
    // Each entry is a key, a number and a text; the numeric entries pass null as the text.
    g_Generic_EventData = CreateDsMap(5, "name", 0.0, event->data->name.c_str(), "track", double(track),
                                      nullptr, "integer", double(event->intValue), nullptr, "float",
                                      double(event->floatValue), nullptr, "string", 0.0, text);
    // The map lasts only as long as this call, so a script that needs the values later has to copy
    // them.
    Perform_Event(instance, instance, EVENT_OTHER, kAnimationEvent);
    {
        DS_AutoMutex lock;
        // The script has run since the map was made, so the handle is checked against the table
        // again, under the lock.
        if (g_Generic_EventData >= 0 && g_Generic_EventData < mapnumb) DestroyDsMap(g_Generic_EventData);
    }
    g_Generic_EventData = -1;
}

// ---- Slots and attachments ------------------------------------------------------------------

void CSkeletonInstance::SetSlotColour(const char* slot, uint32_t colour)
{
    spSlot* found = m_skeleton && slot ? spSkeleton_findSlot(m_skeleton, slot) : nullptr;
    if (!found) return;
    // Red is in the lowest byte: 0x336699 gives red 0x99 / 255 = 0.6, green 0.4 and blue 0.2.
    // Alpha is not touched; SetSlotAlpha sets it.
    found->color.r = float(colour & 0xFF) / 255.0f;
    found->color.g = float((colour >> 8) & 0xFF) / 255.0f;
    found->color.b = float((colour >> 16) & 0xFF) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha)
{
    if (spSlot* found = m_skeleton && slot ? spSkeleton_findSlot(m_skeleton, slot) : nullptr)
        found->color.a = alpha;
}

uint32_t CSkeletonInstance::GetSlotColour(const char* slot) const
{
    const spSlot* found = m_skeleton && slot ? spSkeleton_findSlot(m_skeleton, slot) : nullptr;
    // The same value as an opaque white slot, so a caller cannot tell the two apart from the
    // answer.
    if (!found) return 0xFFFFFFFFu;
    spColor colour = found->color;
    // Works on a copy, leaving the slot as it is. A channel above 1 would otherwise spill into its
    // neighbour's bits below.
    spColor_clamp(&colour);
    // Channels are cut, not rounded, so 0.5 becomes 127. The top byte is fixed and says nothing
    // about the slot's alpha.
    return 0xFF000000u | uint32_t(colour.b * 255.0f) << 16 | uint32_t(colour.g * 255.0f) << 8 |
           uint32_t(colour.r * 255.0f);
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) const
{
    const spSlot* found = m_skeleton && slot ? spSkeleton_findSlot(m_skeleton, slot) : nullptr;
    return found ? found->color.a : 1.0f;
}

void CSkeletonInstance::GetSlotData(int32_t list) const
{
    CDS_List* target = DS_Handles::Lookup(thelists, listnumb, list);
    if (!target || !m_skeleton) return;
    for (const spSlot* slot : m_skeleton->slots)
    {
        if (!slot->data) continue;
        const char* attachment = slot->attachment ? slot->attachment->name.c_str() : "(none)";
        // One new map per slot, stored in the list as a plain number. Nothing here destroys these
        // maps.
        const int32_t map = CreateDsMap(3, "name", 0.0, slot->data->name.c_str(), "bone", 0.0,
                                        slot->data->boneData->name.c_str(), "attachment", 0.0, attachment);
        OwnedValue handle{double(map)};
        target->Add(&handle.v);
    }
}

const char* CSkeletonInstance::GetAttachment(const char* slot) const
{
    const spSlot* found = m_skeleton && slot ? spSkeleton_findSlot(m_skeleton, slot) : nullptr;
    return found && found->attachment ? found->attachment->name.c_str() : "";
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool createdOnly)
{
    const int index = m_skeleton && slot ? spSkeleton_findSlotIndex(m_skeleton, slot) : -1;
    if (index < 0) return;
    spSlot* target = m_skeleton->slots[size_t(index)];
    if (!name)
    {
        spSlot_setAttachment(target, nullptr);
        return;
    }
    spAttachment* found = nullptr;
    if (!createdOnly)
    {
        // Skins file attachments by slot index and name together, so the same name under another
        // slot does not match.
        if (m_skeleton->skin) found = spSkin_getAttachment(m_skeleton->skin, index, name);
        for (size_t s = 0; !found && s < m_data->skins.size(); ++s)
            if (m_data->skins[s] != m_skeleton->skin)
                found = spSkin_getAttachment(m_data->skins[s], index, name);
    }
    // Created attachments are not tied to a slot and fit any of them. The search runs from the
    // oldest, so of two with the same name the earlier one is used.
    for (size_t i = 0; !found && i < m_createdAttachments.size(); ++i)
        if (m_createdAttachments[i]->name == name) found = m_createdAttachments[i];
    // An unknown name leaves the slot's present attachment in place; only a null name removes it.
    if (found) spSlot_setAttachment(target, found);
}

// Returns the caller's own `name` pointer, not a stored string, so it lives as long as the
// argument does.
const char* CSkeletonInstance::FindAttachment(const char* slot, const char* name) const
{
    const int index = m_skeleton && slot && name ? spSkeleton_findSlotIndex(m_skeleton, slot) : -1;
    if (index < 0) return nullptr;
    for (const spSkin* skin : m_data->skins)
        if (spSkin_getAttachment(skin, index, name)) return name;
    for (const spAttachment* attachment : m_createdAttachments)
        if (attachment->name == name) return name;
    return nullptr;
}

void CSkeletonInstance::CreateAttachment(const char* name, const CSprite* sprite, int32_t image,
                                         float xOrigin, float yOrigin, float xscale, float yscale,
                                         float angle, uint32_t colour, float alpha)
{
    if (!name || !sprite) return;
    const int32_t frames = sprite->m_numFrames;
    const bool pageFrames = !sprite->m_pageEntries.empty();
    if (frames <= 0 || (!pageFrames && sprite->m_textures.empty()))
    {
        rel_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->m_name ? sprite->m_name : "");
        return;
    }
    // A negative image counts from the end.
    const int32_t frame = Sprite_WrapImage(image, frames);
    int32_t texture = -1, x = 0, y = 0, width = sprite->m_width, height = sprite->m_height, xOffset = 0,
            yOffset = 0;
    if (pageFrames)
    {
        // The remainder keeps the index inside the list when it holds fewer entries than
        // m_numFrames.
        const QXTPageEntry* entry = sprite->m_pageEntries[size_t(frame) % sprite->m_pageEntries.size()];
        if (!entry) return;
        texture = entry->texturePage;
        x = entry->x;
        y = entry->y;
        width = entry->width;
        height = entry->height;
        xOffset = entry->xOffset;
        yOffset = entry->yOffset;
        // Only a warning: the attachment is still made, from the cropped area.
        if (entry->width != entry->untrimmedWidth || entry->height != entry->untrimmedHeight)
            rel_csol->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                             sprite->m_name ? sprite->m_name : "");
    }
    else
        texture = sprite->m_textures[size_t(frame) % sprite->m_textures.size()];
    // The texture's size is needed to turn pixels into texture coordinates, so without the texture
    // nothing is made.
    const TextureSlot* slot = GR_Texture_Get(texture);
    if (!slot) return;
    spColor tint;
    spColor_setFromFloats(&tint, float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                          float((colour >> 16) & 0xFF) / 255.0f, alpha);
    // An area at x 64, 32 wide, on a 256-wide texture runs from u 0.25 to 0.375. The crop offset
    // is taken off the origin: 10 with an offset of 3 gives 7.
    CreateAttachment(name, sprite->m_name ? sprite->m_name : "", texture, width, height,
                     float(x) * slot->invTexWidth, float(y) * slot->invTexHeight,
                     float(x + width) * slot->invTexWidth, float(y + height) * slot->invTexHeight,
                     xOrigin - float(xOffset), yOrigin - float(yOffset), xscale, yscale, angle, tint);
}

void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, int32_t texture,
                                         int32_t width, int32_t height, float u, float v, float u2, float v2,
                                         float x, float y, float xscale, float yscale, float rotation,
                                         const spColor& colour)
{
    spAtlas* atlas = spAtlas_createEmpty();
    spAtlasPage* page = spAtlasPage_create(atlas, pageName);
    // The page carries the texture's number, which CloneAttachment reads back to build its copy.
    page->rendererObject = texture;
    if (const TextureSlot* slot = GR_Texture_Get(texture))
    {
        page->width = slot->width;
        page->height = slot->height;
    }
    // The region must bear the attachment's name before the loader runs, because the loader looks
    // it up in the atlas by that name.
    spAtlasRegion* region = spAtlasRegion_create(atlas, page, name);
    region->width = width;
    region->height = height;
    region->u = u;
    region->v = v;
    region->u2 = u2;
    region->v2 = v2;
    spAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    spAttachment* made = spAttachmentLoader_createAttachment(loader, SP_ATTACHMENT_REGION, name, name);
    // The loader is needed only for the making. The attachment keeps pointing at the region, so
    // the atlas has to stay.
    spAttachmentLoader_dispose(loader);
    if (!made)
    {
        // No attachment took the atlas over, so it is freed here.
        spAtlas_dispose(atlas);
        return;
    }
    auto* attachment = static_cast<spRegionAttachment*>(made);
    attachment->width = float(width);
    attachment->height = float(height);
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = xscale;
    attachment->scaleY = yscale;
    attachment->rotation = rotation;
    spColor_setFromColor(&attachment->color, &colour);
    // Works out the corners from the size, position, scale and rotation, so it comes after they
    // are set and has to be repeated if one changes.
    spRegionAttachment_updateOffset(attachment);
    StoreAttachment(attachment, atlas);
}

void CSkeletonInstance::StoreAttachment(spAttachment* attachment, spAtlas* atlas)
{
    // Both lists grow together: the same index holds an attachment and the atlas behind it, and
    // the destructor relies on that pairing.
    m_createdAttachments.push_back(attachment);
    m_createdAtlases.push_back(atlas);
}

void CSkeletonInstance::CloneAttachment(const spRegionAttachment* attachment)
{
    // Goes through the region to get the page and its texture number. The clone gets an atlas of
    // its own, so either state can be destroyed first; the texture itself is shared.
    const spAtlasRegion* region = attachment->rendererObject;
    if (!region || !region->page) return;
    CreateAttachment(attachment->name.c_str(), region->page->name.c_str(), region->page->rendererObject,
                     region->width, region->height, region->u, region->v, region->u2, region->v2,
                     attachment->x, attachment->y, attachment->scaleX, attachment->scaleY,
                     attachment->rotation, attachment->color);
}

// ---- Bones ----------------------------------------------------------------------------------

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t map) const
{
    return WithBoneAndMap(m_skeleton, bone, map,
                          [](const spBone& found, CDS_Map* target)
                          {
                              const spBoneData* data = found.data;
                              // Whatever the script kept in the map is lost, but only when the
                              // bone exists, since this runs after both lookups succeed.
                              target->Clear();
                              AddBoneKeys(target, *data, kBoneDataKeys);
                              target->Add("parent", 0, data->parent ? data->parent->name.c_str() : "");
                          });
}

bool CSkeletonInstance::SetBoneData(const char* bone, int32_t map)
{
    // Writes into the set-up data, which is shared: other skeletons made from the same data see
    // the change too. The bone's current pose values are not touched.
    return WithBoneAndMap(m_skeleton, bone, map,
                          [](const spBone& found, CDS_Map* source)
                          { SetBoneKeys(source, *found.data, kBoneDataKeys); });
}

bool CSkeletonInstance::GetBoneState(const char* bone, int32_t map) const
{
    return WithBoneAndMap(m_skeleton, bone, map,
                          [](const spBone& found, CDS_Map* target)
                          {
                              target->Clear();
                              AddBoneKeys(target, found, kBoneStateKeys);
                              // The world values come from the last RefreshBounds. Read inside
                              // event 58 they still describe the previous pose, while the local
                              // values above are already new.
                              AddNumber(target, "worldX", found.worldX);
                              AddNumber(target, "worldY", found.worldY);
                              AddNumber(target, "worldAngleX", spBone_getWorldRotationX(&found));
                              AddNumber(target, "worldAngleY", spBone_getWorldRotationY(&found));
                              AddNumber(target, "worldScaleX", spBone_getWorldScaleX(&found));
                              AddNumber(target, "worldScaleY", spBone_getWorldScaleY(&found));
                              AddNumber(target, "appliedAngle", found.appliedRotation);
                              // A root bone gets no "parent" key here, whereas GetBoneData stores
                              // an empty string for it.
                              if (found.parent) target->Add("parent", 0, found.parent->data->name.c_str());
                          });
}

bool CSkeletonInstance::SetBoneState(const char* bone, int32_t map)
{
    // Only the local keys are read back, so a map filled by GetBoneState can be edited and
    // returned; its world values are ignored. The change shows after the next world transform,
    // which makes event 58 the natural place for it.
    return WithBoneAndMap(m_skeleton, bone, map,
                          [](spBone& found, CDS_Map* source) { SetBoneKeys(source, found, kBoneStateKeys); });
}
