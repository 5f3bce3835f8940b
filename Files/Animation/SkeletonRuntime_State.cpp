// Tracks of animations: signed updates with user events, mixes, and posing a skeleton.
#include "Files/Animation/SkeletonRuntime.h"

#include <algorithm>
#include <cmath>

namespace
{
// Track numbers above this are refused: a track table is as long as its highest track.
constexpr int kMaxTracks = 1024;
// An update that crosses more loops than this raises the keys of this many loops only.
constexpr double kMaxLoopsPerUpdate = 64;

// Frees the entry and every entry chained behind it through mixingFrom. Null is accepted, so
// callers pass empty tracks and absent fades without a test.
void DisposeEntry(spTrackEntry* entry)
{
    while (entry)
    {
        // The link has to be read before the delete, as it lives in the entry being freed.
        spTrackEntry* from = entry->mixingFrom;
        delete entry;
        entry = from;
    }
}

// The signed difference b - a of two angles, the short way round: within [-180, 180).
float ShortWay(float a, float b)
{
    const float difference = b - a;
    // From 170 to -170 the difference is -340, the floor gives -1 and the result is 20. A half
    // turn of exactly 180 comes out as -180.
    return difference - 360.0f * std::floor((difference + 180.0f) / 360.0f);
}

// Index of the last key at or before `time` in keys of `stride` floats whose first is the time;
// -1 before the first key.
int KeyAt(const float* times, int count, int stride, float time)
{
    int found = -1;
    // The scan stops at the first later key, so keys must be in ascending time order. Of several
    // keys at the same time, the last is found.
    for (int i = 0; i < count && times[i * stride] <= time; ++i)
        found = i;
    return found;
}

// The values of a bone timeline at `time`: one (rotate) or two (translate, scale).
void SampleBone(const spBoneTimeline& timeline, float time, float out[2])
{
    // A rotate key is a time and one value, a translate or scale key a time and two.
    const int stride = timeline.kind == spBoneTimeline::Rotate ? 2 : 3;
    const int count = int(timeline.frames.size()) / stride;
    const float* frames = timeline.frames.data();
    int key = KeyAt(frames, count, stride, time);
    // A time before the first key takes that key's value, so the timeline needs at least one key.
    if (key < 0) key = 0;
    const float* at = frames + key * stride;
    // The first and last keys hold outside the keyed range. Past this test the time lies strictly
    // between two keys, so the division below has a positive divisor.
    if (key + 1 >= count || time <= at[0])
    {
        out[0] = at[1];
        out[1] = stride == 3 ? at[2] : 0;
        return;
    }
    const float* next = at + stride;
    const float part = (time - at[0]) / (next[0] - at[0]);
    if (stride == 2)
    {
        // Halfway between keys of 170 and -170 this gives 170 + 20 * 0.5 = 180, where a plain
        // blend would swing through 0.
        out[0] = at[1] + ShortWay(at[1], next[1]) * part;
        return;
    }
    out[0] = at[1] + (next[1] - at[1]) * part;
    out[1] = at[2] + (next[2] - at[2]) * part;
}

// Follows the same rules as SampleBone, with times and colours in parallel arrays that must be
// equally long.
spColor SampleColour(const spSlotTimeline& timeline, float time)
{
    const int count = int(timeline.times.size());
    int key = std::max(KeyAt(timeline.times.data(), count, 1, time), 0);
    const spColor& at = timeline.colors[size_t(key)];
    if (key + 1 >= count || time <= timeline.times[size_t(key)]) return at;
    const spColor& next = timeline.colors[size_t(key) + 1];
    const float part = (time - timeline.times[size_t(key)]) /
                       (timeline.times[size_t(key) + 1] - timeline.times[size_t(key)]);
    return {at.r + (next.r - at.r) * part, at.g + (next.g - at.g) * part, at.b + (next.b - at.b) * part,
            at.a + (next.a - at.a) * part};
}

// What one animation sets at one time, per bone and slot.
struct BonePose
{
    // The flags tell which values the animation keys. ApplyPoses skips values without a flag, so
    // the defaults below never reach a bone as if they were keyed.
    bool rotate = false, translate = false, scale = false;
    float rotation = 0, x = 0, y = 0, scaleX = 1, scaleY = 1;
};

struct SlotPose
{
    bool colourKeyed = false, attachmentKeyed = false;
    spColor colour;
    // Points into the animation's own timeline, so the pose must not outlive the animation. It is
    // set whenever attachmentKeyed is.
    const std::string* attachment = nullptr;
};

struct Pose
{
    std::vector<BonePose> bones;
    std::vector<SlotPose> slots;
};

void Sample(const spAnimation* animation, float time, const spSkeleton* skeleton, Pose& pose)
{
    // The caller reuses its Pose for one track after another, so flags left by the previous sample
    // have to be wiped here.
    pose.bones.assign(skeleton->bones.size(), {});
    pose.slots.assign(skeleton->slots.size(), {});
    for (const spBoneTimeline& timeline : animation->boneTimelines)
    {
        // Timeline indices are used unchecked, so the animation must belong to the data this
        // skeleton was built from.
        BonePose& bone = pose.bones[size_t(timeline.boneIndex)];
        const spBoneData* setup = skeleton->bones[size_t(timeline.boneIndex)]->data;
        float value[2] = {0, 0};
        SampleBone(timeline, time, value);
        switch (timeline.kind)
        {
        case spBoneTimeline::Rotate:
            bone.rotate = true;
            // Keys are relative to the setup pose: rotation and translation add to it, scale
            // multiplies it. A setup rotation of 30 with a key of 15 gives 45; a setup scale of 2
            // with a key of 1.5 gives 3.
            bone.rotation = setup->rotation + value[0];
            break;
        case spBoneTimeline::Translate:
            bone.translate = true;
            bone.x = setup->x + value[0];
            bone.y = setup->y + value[1];
            break;
        case spBoneTimeline::Scale:
            bone.scale = true;
            bone.scaleX = setup->scaleX * value[0];
            bone.scaleY = setup->scaleY * value[1];
            break;
        }
    }
    for (const spSlotTimeline& timeline : animation->slotTimelines)
    {
        SlotPose& slot = pose.slots[size_t(timeline.slotIndex)];
        if (timeline.kind == spSlotTimeline::Colour)
        {
            slot.colourKeyed = true;
            slot.colour = SampleColour(timeline, time);
            continue;
        }
        // Attachment names switch at their key with no blending. Before the first key the first
        // name already applies.
        const int key = std::max(KeyAt(timeline.times.data(), int(timeline.times.size()), 1, time), 0);
        slot.attachmentKeyed = true;
        slot.attachment = &timeline.names[size_t(key)];
    }
}

float Mix(float from, float to, float alpha)
{
    return from + (to - from) * alpha;
}

void SetAttachment(spSkeleton* skeleton, size_t slot, const std::string& name)
{
    spSlot_setAttachment(skeleton->slots[slot], spSkeleton_getAttachment(skeleton, int(slot), name.c_str()));
}

// Poses the keyed values of `to`; with `from` (a mix), every value either keys goes from the
// from value (its key or the setup pose) towards the to value by `alpha`.
void ApplyPoses(spSkeleton* skeleton, const Pose* from, const Pose& to, float alpha)
{
    for (size_t i = 0; i < skeleton->bones.size(); ++i)
    {
        spBone* bone = skeleton->bones[i];
        const spBoneData* setup = bone->data;
        const BonePose& target = to.bones[i];
        // Without a mix the keyed values are written outright, and the rest keep what an earlier
        // track or the caller left there.
        if (!from)
        {
            if (target.rotate) bone->rotation = target.rotation;
            if (target.translate) bone->x = target.x, bone->y = target.y;
            if (target.scale) bone->scaleX = target.scaleX, bone->scaleY = target.scaleY;
            continue;
        }
        // A mix starts from the sampled source or the setup pose, never from the bone's present
        // value, so it replaces what lower tracks posed for these values.
        const BonePose& source = from->bones[i];
        if (source.rotate || target.rotate)
        {
            const float a = source.rotate ? source.rotation : setup->rotation;
            const float b = target.rotate ? target.rotation : setup->rotation;
            // With a = 350, b = 10 and alpha 0.25 the short way is 20, giving 355. A rotation
            // keyed by the source alone fades to the setup rotation.
            bone->rotation = a + ShortWay(a, b) * alpha;
        }
        if (source.translate || target.translate)
        {
            bone->x =
                Mix(source.translate ? source.x : setup->x, target.translate ? target.x : setup->x, alpha);
            bone->y =
                Mix(source.translate ? source.y : setup->y, target.translate ? target.y : setup->y, alpha);
        }
        if (source.scale || target.scale)
        {
            bone->scaleX = Mix(source.scale ? source.scaleX : setup->scaleX,
                               target.scale ? target.scaleX : setup->scaleX, alpha);
            bone->scaleY = Mix(source.scale ? source.scaleY : setup->scaleY,
                               target.scale ? target.scaleY : setup->scaleY, alpha);
        }
    }
    for (size_t i = 0; i < skeleton->slots.size(); ++i)
    {
        spSlot* slot = skeleton->slots[i];
        const SlotPose& target = to.slots[i];
        const SlotPose* source = from ? &from->slots[i] : nullptr;
        // Names cannot be blended, so the incoming animation's attachment takes over from the
        // start of the mix. The outgoing one's shows where the incoming animation has no key for
        // the slot.
        if (target.attachmentKeyed)
            SetAttachment(skeleton, i, *target.attachment);
        else if (source && source->attachmentKeyed)
            SetAttachment(skeleton, i, *source->attachment);
        if (!source)
        {
            if (target.colourKeyed) slot->color = target.colour;
            continue;
        }
        // A slot colour that neither animation keys is left alone, not pulled back to setup.
        if (!source->colourKeyed && !target.colourKeyed) continue;
        const spColor& setup = slot->data->color;
        const spColor& a = source->colourKeyed ? source->colour : setup;
        const spColor& b = target.colourKeyed ? target.colour : setup;
        slot->color = {Mix(a.r, b.r, alpha), Mix(a.g, b.g, alpha), Mix(a.b, b.b, alpha),
                       Mix(a.a, b.a, alpha)};
    }
}

struct Crossed
{
    int trackIndex;
    const spAnimation* animation;
    // A copy of the key, which the listener is later handed by pointer.
    spEvent event;
};

// The event keys of the entry's animation that a move of its track time from `before` to `after`
// crosses, in the order crossed: forward the keys in (before, after], back those in
// [after, before), once for every loop the move passes (at most kMaxLoopsPerUpdate).
void CrossedKeys(const spTrackEntry* entry, double before, double after, std::vector<Crossed>& out)
{
    const spAnimation* animation = entry->animation;
    // A move of zero length raises nothing, so a paused track does not repeat the key it rests on.
    if (!animation || animation->events.empty() || before == after) return;
    const double duration = animation->duration;
    const bool loops = entry->loop && duration > 0;
    if (!loops)
    {
        // Clamping stops a finished animation from raising its keys again. With duration 2, a move
        // from 1.5 to 5 becomes 1.5 to 2 and raises a key at 2; the next, from 5 to 6, becomes
        // empty.
        before = std::clamp(before, 0.0, duration);
        after = std::clamp(after, 0.0, duration);
    }
    const bool forward = after > before;
    // Loops are numbered by floor, so negative times fall in loops -1, -2 and so on. With duration
    // 2, a move from 3.5 to 6.5 starts in loop 1 and ends in loop 3, a span of 2.
    const double first = loops ? std::floor(before / duration) : 0;
    // Counted in whole loops, so a time too large to step by one loop still ends.
    double span = std::fabs((loops ? std::floor(after / duration) : 0) - first);
    // Written as a negation so that a NaN would be capped too. The cap must come before the cast
    // to int below, which a huge value would not fit.
    if (!(span <= kMaxLoopsPerUpdate)) span = kMaxLoopsPerUpdate;
    const int step = forward ? 1 : -1;
    const int keys = int(animation->events.size());
    for (int n = 0; n <= int(span); ++n)
    {
        const double loop = first + n * step;
        // Keys are walked backwards when time runs backwards, which keeps the events in the order
        // they are passed.
        for (int k = forward ? 0 : keys - 1; k >= 0 && k < keys; k += step)
        {
            const spEvent& key = animation->events[size_t(k)];
            const double at = loop * duration + key.time;
            // The start of a move is excluded and its end included, so consecutive updates do not
            // raise one key twice. A forward move ending on a key at 1.0 raises it, and the next
            // move, starting at 1.0 either way, does not.
            const bool inside = forward ? (at > before && at <= after) : (at >= after && at < before);
            if (inside) out.push_back({entry->trackIndex, animation, key});
        }
    }
}
} // namespace

// ---- Mix table ------------------------------------------------------------------------------

spAnimationStateData* spAnimationStateData_create(spSkeletonData* data)
{
    auto* stateData = new spAnimationStateData;
    stateData->skeletonData = data;
    return stateData;
}

void spAnimationStateData_dispose(spAnimationStateData* data)
{
    delete data;
}

void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to,
                                 float duration)
{
    // An infinite mix would never complete. Zero makes setAnimation cut straight to the new
    // animation.
    if (!std::isfinite(duration)) duration = 0;
    // Each ordered pair has one record, and a later call overwrites it. The mix from A to B says
    // nothing about B to A.
    for (spAnimationStateData::Mix& mix : data->mixes)
        if (mix.from == from && mix.to == to)
        {
            mix.duration = duration;
            return;
        }
    data->mixes.push_back({from, to, duration});
}

bool spAnimationStateData_setMixByName(spAnimationStateData* data, const char* from, const char* to,
                                       float duration)
{
    const spAnimation* a = spSkeletonData_findAnimation(data->skeletonData, from);
    const spAnimation* b = spSkeletonData_findAnimation(data->skeletonData, to);
    if (!a || !b) return false;
    spAnimationStateData_setMix(data, a, b, duration);
    return true;
}

float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from,
                                  const spAnimation* to)
{
    // A pair set to zero still counts as found, so it can switch off a nonzero default.
    for (const spAnimationStateData::Mix& mix : data->mixes)
        if (mix.from == from && mix.to == to) return mix.duration;
    return data->defaultMix;
}

// ---- Tracks ---------------------------------------------------------------------------------

spAnimationState* spAnimationState_create(spAnimationStateData* data)
{
    auto* state = new spAnimationState;
    // The mix table is borrowed: setAnimation reads it on each change and dispose does not free
    // it, so it must outlive the state.
    state->data = data;
    return state;
}

void spAnimationState_dispose(spAnimationState* state)
{
    if (!state) return;
    spAnimationState_clearTracks(state);
    delete state;
}

// The state owns the returned entry. The pointer dies when the track is cleared, when it is
// replaced without a mix, or when its fade ends or is cut short by another change.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int track, spAnimation* animation,
                                            bool loop)
{
    // A refused call leaves the track playing as it was.
    if (!animation || track < 0 || track >= kMaxTracks) return nullptr;
    if (size_t(track) >= state->tracks.size()) state->tracks.resize(size_t(track) + 1, nullptr);
    spTrackEntry* current = state->tracks[size_t(track)];
    auto* entry = new spTrackEntry;
    entry->trackIndex = track;
    entry->animation = animation;
    entry->loop = loop;
    if (current)
    {
        // Only the entry being replaced fades out; what it was fading from goes.
        DisposeEntry(current->mixingFrom);
        // The current entry may live on as the fading one, so a stale link here would be freed a
        // second time later.
        current->mixingFrom = nullptr;
        entry->mixDuration = spAnimationStateData_getMix(state->data, current->animation, animation);
        if (entry->mixDuration > 0)
            entry->mixingFrom = current;
        else
            DisposeEntry(current);
    }
    state->tracks[size_t(track)] = entry;
    return entry;
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int track, const char* name,
                                                  bool loop)
{
    return spAnimationState_setAnimation(state, track,
                                         spSkeletonData_findAnimation(state->data->skeletonData, name), loop);
}

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int track)
{
    if (track < 0 || size_t(track) >= state->tracks.size()) return nullptr;
    return state->tracks[size_t(track)];
}

// Stops the track at once with no fade. The skeleton keeps its last pose, and the table keeps its
// length.
void spAnimationState_clearTrack(spAnimationState* state, int track)
{
    if (track < 0 || size_t(track) >= state->tracks.size()) return;
    DisposeEntry(state->tracks[size_t(track)]);
    state->tracks[size_t(track)] = nullptr;
}

void spAnimationState_clearTracks(spAnimationState* state)
{
    for (spTrackEntry*& entry : state->tracks)
    {
        DisposeEntry(entry);
        entry = nullptr;
    }
}

float spTrackEntry_getAnimationTime(const spTrackEntry* entry)
{
    const float duration = entry->animation ? entry->animation->duration : 0;
    if (duration <= 0) return 0;
    if (!entry->loop) return std::clamp(entry->trackTime, 0.0f, duration);
    // fmod keeps the sign of the track time: at -0.5 with duration 2 it gives -0.5, which the next
    // line turns into 1.5.
    const float time = std::fmod(entry->trackTime, duration);
    return time < 0 ? time + duration : time;
}

void spAnimationState_update(spAnimationState* state, float delta)
{
    if (!std::isfinite(delta)) return;
    std::vector<Crossed> crossed;
    for (spTrackEntry* entry : state->tracks)
    {
        if (!entry) continue;
        const float before = entry->trackTime;
        entry->trackTime += delta;
        // Adding a finite delta can still overflow. The old time is then restored, and CrossedKeys
        // sees no movement.
        if (!std::isfinite(entry->trackTime)) entry->trackTime = before;
        CrossedKeys(entry, before, entry->trackTime, crossed);
        if (spTrackEntry* from = entry->mixingFrom)
        {
            // The fading entry keeps moving so its pose stays in motion, but its event keys are
            // not raised.
            const float fromBefore = from->trackTime;
            from->trackTime += delta;
            if (!std::isfinite(from->trackTime)) from->trackTime = fromBefore;
            // A mix completes as time passes, whichever way the tracks play.
            entry->mixTime += std::fabs(delta);
            if (entry->mixTime >= entry->mixDuration)
            {
                DisposeEntry(from);
                // Cleared along with the delete, so the next apply poses the new animation alone.
                entry->mixingFrom = nullptr;
            }
        }
    }
    // Listeners run after every track has moved, each with an entry of its own: a listener may
    // change or clear the tracks.
    if (!state->listener) return;
    for (Crossed& item : crossed)
    {
        // This entry lives on the stack for one call, so a listener must not keep its address. It
        // carries the track number and animation but not the track's time or loop setting.
        spTrackEntry entry;
        entry.trackIndex = item.trackIndex;
        entry.animation = const_cast<spAnimation*>(item.animation);
        state->listener(state, SP_ANIMATION_EVENT, &entry, &item.event);
    }
}

void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton)
{
    // Declared outside the loop so the tracks share the same buffers.
    Pose to, from;
    // Tracks are applied in ascending order, so where two key the same value the higher one wins.
    // Time does not advance here; that is left to update.
    for (const spTrackEntry* entry : state->tracks)
    {
        if (!entry || !entry->animation) continue;
        Sample(entry->animation, spTrackEntry_getAnimationTime(entry), skeleton, to);
        const spTrackEntry* fading = entry->mixingFrom;
        if (!fading || !fading->animation)
        {
            ApplyPoses(skeleton, nullptr, to, 1);
            continue;
        }
        Sample(fading->animation, spTrackEntry_getAnimationTime(fading), skeleton, from);
        // With 0.25 of a 0.5 mix elapsed, alpha is 0.5: halfway from the fading pose to the new
        // one.
        const float alpha =
            entry->mixDuration > 0 ? std::clamp(entry->mixTime / entry->mixDuration, 0.0f, 1.0f) : 1;
        ApplyPoses(skeleton, &from, to, alpha);
    }
}
