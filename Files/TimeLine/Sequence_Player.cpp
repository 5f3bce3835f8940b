// The per-step player: each sequence element's instance advances its head, wraps it by the loop
// mode, evaluates its tracks into its tree of evaluation nodes and applies them to sprites,
// nested sequences, sounds and driven instances; message and moment events are collected and
// fired once every element is updated.
#include <algorithm>
#include <cmath>

#include "Files/Base/Saturate.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sound/Audio_Control.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/TimeLine/Sequence_Events.h"
#include "Files/TimeLine/Sequence_Instance.h"

namespace
{
// Serves both as the mask for the three colour bytes and as the blend value that means no tint.
constexpr uint32_t kWhite = 0xFFFFFF;

qxMatrix Identity()
{
    qxMatrix m;
    qxMatrix::SetZRotation(m, 0);
    return m;
}

// M × T(x, y): M applied first, then the move by (x, y).
qxMatrix Translated(const qxMatrix& m, float x, float y)
{
    qxMatrix t = Identity();
    // Elements 12 and 13 hold the translation; the track updates below read positions back from
    // the same two.
    t.m[12] = x;
    t.m[13] = y;
    qxMatrix out;
    qxMatrix::Multiply(out, m, t);
    return out;
}

// What one element's update walks with.
struct Step
{
    // These three stay the same all the way down, nested sequences included, so a sound or
    // instance track deep in the tree still takes its room position from the outermost element and
    // its layer.
    CLayerSequenceElement* element;
    CLayer* layer;
    CSequenceInstance* instance;
};

// Declared ahead because it and SequenceTrackUpdate call each other: a sequence track walks the
// tracks of the sequence it names.
void UpdateTracks(const Step& step, CSequence* sequence, TrackEvalNode** slot, QXObjectBase* owner,
                  float head, float lastHead, float direction, qxMatrix& matrix,
                  CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* tracks, bool force);

// Records the sprite under the head and adds its origin to the track's own, unless the flags fix
// that axis. It has to run before UpdateTracks builds the record's matrix, which takes the origin
// in.
void SpriteTrackUpdate(TrackEval& record, CSequenceBaseTrack* track, float head, float length)
{
    record.driven = -1;
    const int32_t active = Seq_ActiveKeyframe(track->getKeyframes(), head, length);
    if (active < 0) return;
    auto* key = static_cast<CGraphicTrackKey*>(track->getKeyframes()->At(active)->FirstKey());
    if (!key || !Sprite_Exists(key->m_spriteIndex)) return;
    const CSprite* sprite = Sprite_Data(key->m_spriteIndex);
    record.driven = key->m_spriteIndex;
    if (!(record.flags & kEvalOriginXFixed)) record.xorigin += float(sprite->m_xOrigin);
    if (!(record.flags & kEvalOriginYFixed)) record.yorigin += float(sprite->m_yOrigin);
}

// The nested sequence's head for an outer head `h` inside a keyframe spanning [start, end].
float NestedHead(float h, float start, float end, float rate)
{
    // The outer head is held inside the keyframe, then measured from its start and scaled. With a
    // span of 10 to 19 and a rate of 2, head 15 gives 10, head 25 gives 18 and head 5 gives 0.
    return (std::min(std::max(h, start), end) - start) * rate;
}

// UpdateTracks calls this twice per track. With `apply` false it only adds the nested sequence's
// origin, which the track's matrix needs; with `apply` true, once that matrix is part of `matrix`,
// it works out the nested head and walks the nested tracks.
void SequenceTrackUpdate(const Step& step, CSequence* outer, TrackEvalNode* node, const qxMatrix& matrix,
                         CSequenceBaseTrack* track, bool apply, bool force, float head, float lastHead,
                         float direction)
{
    TrackEval& record = node->m_eval;
    record.sequenceId = -1;
    record.sequence = nullptr;
    IKeyframeStore* store = track->getKeyframes();
    if (!store) return;
    // The store gets the speed as a magnitude, so its sign moves into the direction: speed -30
    // with direction 1 is passed as 30 and -1.
    const float d = outer->m_playbackSpeed < 0 ? -direction : direction;
    int32_t firsts[2], lasts[2];
    if (!store->GetKeyframeIndexRanges(outer->m_loopmode, std::fabs(outer->m_playbackSpeed), outer->m_length,
                                       lastHead, head, d, firsts, lasts, false))
        return;
    const int32_t n = store->getKeyframeCount();
    for (int r = 0; r < 2; ++r)
    {
        // Up to two runs of keyframe indices come back, and a first index of -1 marks a run as
        // unused.
        if (firsts[r] == -1) continue;
        const int32_t stepTo = lasts[r] >= firsts[r] ? 1 : -1;
        // The end test sits at the bottom so that the last index is handled too, whichever way the
        // run goes: 3 to 1 visits 3, 2, 1.
        for (int32_t j = firsts[r];; j += stepTo)
        {
            CKeyframeBase* keyframe = store->At(j);
            auto* key = static_cast<CSequenceTrackKey*>(keyframe->FirstKey());
            CSequence* nested = key ? g_SequenceManager.GetSequenceFromID(key->m_sequenceId) : nullptr;
            // A sequence nested in itself is not walked again.
            if (nested && !Seq_IsOnStack(nested))
            {
                // The keyframe, key and nested sequence stay on the stack during the nested walk.
                // That gives the sounds and instances inside it a path of their own, and it is
                // what lets Seq_IsOnStack detect a sequence that contains itself.
                SeqStackScope keyframeScope(keyframe), keyScope(key), nestedScope(nested);
                const float start = keyframe->m_frame;
                // A stretched keyframe lasts until the next one starts, or to the end of the
                // sequence. Starts at 0 and 40 in a length of 100 give lengths 40 and 60.
                const float length = keyframe->m_stretch
                                         ? (j + 1 < n ? store->At(j + 1)->m_frame : outer->m_length) - start
                                         : keyframe->m_length;
                // Of the keyframes passed, only one under the whole-numbered head acts. Head 9.7
                // counts as 9, so it is still inside a keyframe covering frames 0 to 9.
                const float whole = std::trunc(head);
                if (start <= whole && whole < start + length)
                {
                    if (!apply)
                    {
                        if (!(record.flags & kEvalOriginXFixed)) record.xorigin += nested->m_xorigin;
                        if (!(record.flags & kEvalOriginYFixed)) record.yorigin += nested->m_yorigin;
                    }
                    else
                    {
                        record.sequenceId = nested->m_id;
                        record.sequence = nested;
                        DeterminePotentialRoot(node, nested);
                        // The last frame of the span, so a start of 10 and a length of 10 hold the
                        // nested head at frame 19.
                        const float end = start + length - 1;
                        float rate = 1;
                        // The rate is nested frames per outer frame: a nested speed of 60 inside
                        // an outer speed of 30 gives 2. An outer speed of 0 keeps the rate at 1
                        // and avoids the division.
                        if (outer->m_playbackSpeed != 0)
                            rate = outer->m_playbackSpeedType == 0
                                       ? nested->m_playbackSpeed / outer->m_playbackSpeed
                                       : nested->m_playbackSpeed;
                        float nestedHead = NestedHead(head, start, end, rate);
                        float nestedDirection = lastHead > head ? -1.0f : 1.0f;
                        const float nestedLength = nested->m_length;
                        if (nested->m_loopmode == 2)
                        {
                            // Both results are dropped: a nested sequence reaching its end does
                            // not finish the instance that plays it.
                            bool finished = false, wrapped = false;
                            if (nestedHead < 0 || nestedHead >= nestedLength)
                                HandleSequenceWrapping(nested, nestedHead, nestedDirection, finished,
                                                       wrapped);
                        }
                        else if (nested->m_loopmode == 1)
                        {
                            if (nestedLength > 0) nestedHead = fwrap(nestedHead, nestedLength);
                        }
                        else if (nested->m_loopmode == 0)
                        {
                            // The upper bound is kept at 0 or more because std::clamp requires its
                            // low bound not to exceed its high one.
                            nestedHead = std::clamp(nestedHead, 0.0f, std::max(nestedLength, 0.0f));
                        }
                        const float nestedLast = NestedHead(lastHead, start, end, rate);
                        // UpdateTracks changes the matrix it is given while it walks, so it gets a
                        // copy.
                        qxMatrix m = matrix;
                        UpdateTracks(step, nested, &node->m_firstChild, node, nestedHead, nestedLast,
                                     nestedDirection, m, track, nested->m_firstTrack, force);
                    }
                }
            }
            if (j == lasts[r]) break;
        }
    }
}

// Plays the key under the head through that key's own emitter and stops the sound of the other
// keys. Gain, pitch and position are set again on each update, so a sound already playing follows
// its track.
void AudioTrackUpdate(const Step& step, CSequence* sequence, TrackEvalNode* node, const qxMatrix& matrix,
                      float head, float lastHead, float direction, CSequenceBaseTrack* track)
{
    TrackEval& record = node->m_eval;
    record.driven = -1;
    record.soundIndex = -1;
    IKeyframeStore* store = track->getKeyframes();
    if (!store) return;
    CSequenceInstance* instance = step.instance;
    // The matrix is in the sequence's own coordinates. A track at 50 in a sequence with origin 32,
    // on an element at 200, lands at 218, and a layer offset of 10 makes that 228.
    const qxMatrix w =
        Translated(matrix, step.element->m_x - sequence->m_xorigin, step.element->m_y - sequence->m_yorigin);
    const float x = step.layer->m_xoffset + w.m[12];
    const float y = step.layer->m_yoffset + w.m[13];
    const float gain = instance->m_volume * record.gain * sequence->m_volume;
    const float pitch = record.pitch;
    // An index of -1 matches no key, so a finished, paused or hidden track stops whatever its keys
    // were playing.
    const int32_t active = instance->m_finished || instance->m_paused || !track->visible()
                               ? -1
                               : Seq_ActiveKeyframe(store, head, sequence->m_length);
    Seq_ForEachKey<CAudioTrackKey>(
        store,
        [&](int32_t i, CKeyframeBase* keyframe, CAudioTrackKey* key)
        {
            // The stack of objects being walked is the lookup key, so one track reached through
            // two different nested keyframes has separate sound state for each.
            CSeqTrackAudioInfo* audio = instance->m_audio.Find(g_SeqStack.Snapshot());
            if (!audio) return;
            if (i != active)
            {
                if (audio->sound != -1)
                {
                    Audio_StopSound(audio->sound);
                    audio->sound = -1;
                }
                return;
            }
            // A sound starts when there is none, when the playing direction has turned, or when
            // the head did not advance in the stored direction. After a loop from frame 58 to
            // frame 2, the move of -56 against direction 1 starts it afresh.
            if (audio->sound == -1 || float(audio->direction) * direction <= 0 ||
                float(audio->direction) * (head - lastHead) <= 0)
            {
                if (audio->sound != -1) Audio_StopSound(audio->sound);
                audio->direction = int32_t(direction);
                audio->sound = Audio_PlaySoundOn(audio->emitter, key->m_soundIndex,
                                                 key->m_playbackMode == 0 ? 1 : 0, 1.0);
                // Frames already played within the keyframe. Going backwards they count from its
                // last frame: start 10, length 30 and head 35 give 4, and never less than 0.
                float position = audio->direction < 1
                                     ? std::max(keyframe->m_frame + keyframe->m_length - 1 - head, 0.0f)
                                     : head - keyframe->m_frame;
                const float rate = instance->m_speedScale * sequence->m_playbackSpeed;
                // Turns frames into time: 45 frames at speed 30 and scale 1 give 1.5. A rate of 0
                // or below is not divided by.
                if (rate > 0) position /= rate;
                if (audio->sound != -1) Audio_SetTrackPos(audio->sound, position);
            }
            if (audio->sound != -1)
            {
                Audio_SetEmitterGain(audio->emitter, gain);
                Audio_SetEmitterPitch(audio->emitter, pitch);
                Audio_SetEmitterPosition(audio->emitter, x, y, 0);
            }
            record.driven = audio->emitter;
            record.soundIndex = audio->sound;
        });
}

// Each key drives an instance of its own. The one under the head is shown and given the track's
// values; the others are hidden.
void InstanceTrackUpdate(const Step& step, CSequence* sequence, TrackEvalNode* node, const qxMatrix& matrix,
                         float head, CSequenceBaseTrack* track)
{
    TrackEval& record = node->m_eval;
    record.driven = -4;
    IKeyframeStore* store = track->getKeyframes();
    if (!store || store->getKeyframeCount() == 0) return;
    CSequenceInstance* instance = step.instance;
    const CLayerSequenceElement* element = step.element;
    const qxMatrix w =
        Translated(matrix, element->m_x - sequence->m_xorigin, element->m_y - sequence->m_yorigin);
    // The first matrix row gives the angle, turned from radians to degrees with its sign flipped:
    // a row of (0, -1) has an arctangent of -90 degrees and so gives 90.
    float angle = std::atan2(w.m[1], w.m[0]) * -57.295776f;
    float xscale = std::sqrt(w.m[0] * w.m[0] + w.m[1] * w.m[1]);
    float yscale = std::sqrt(w.m[4] * w.m[4] + w.m[5] * w.m[5]);
    const float x = step.layer->m_xoffset + w.m[12];
    const float y = step.layer->m_yoffset + w.m[13];
    // Scales taken as row lengths are never negative, so a mirrored axis shows only as a negative
    // determinant. The track's own rotation decides which axis it is: a row of (-1, 0) reads as
    // -180 against a rotation of 0, so the angle becomes -360, the same as 0, and x is negated. If
    // the angles agree, y is the mirrored axis.
    if (w.m[0] * w.m[5] - w.m[4] * w.m[1] < 0)
    {
        if (std::fabs(angle - record.rotation) > 0.0001f)
        {
            angle -= 180;
            xscale = -xscale;
        }
        else
        {
            yscale = -yscale;
        }
    }
    const int32_t active = Seq_ActiveKeyframe(store, head, sequence->m_length);
    const uint32_t blend = uint32_t(element->m_imageBlend) & kWhite;
    // A tint on the element has to reach the instance even when no track sets a colour.
    const bool tinted = blend != kWhite || element->m_imageAlpha != 1;
    Seq_ForEachKey<CInstanceTrackKey>(
        store,
        [&](int32_t i, CKeyframeBase*, CInstanceTrackKey*)
        {
            CSeqTrackInstanceInfo* driven = instance->m_instances.Find(g_SeqStack.Snapshot());
            CInstance* target = driven && driven->instance >= 0 ? CInstance::Find(driven->instance) : nullptr;
            if (!target) return;
            // Ownership is marked before the active test, so the hidden instances carry it too.
            target->m_InstFlags |= INSTANCE_IN_SEQUENCE;
            target->m_pOwningSequence = instance;
            DeterminePotentialRoot(AsObject(target), instance);
            if (i != active)
            {
                target->m_InstFlags &= ~INSTANCE_VISIBLE;
                return;
            }
            record.driven = target->m_ID;
            target->m_InstFlags |= INSTANCE_VISIBLE;
            // Only what the tracks set is written, which leaves the instance's other values to its
            // own code. The bits include those of parent tracks, merged by CombineWithParent, so a
            // child instance also follows a parent that moves. A layer offset forces the position
            // regardless.
            const uint32_t changed = record.changed;
            if ((changed & 0x4000) || step.layer->m_xoffset != 0 || step.layer->m_yoffset != 0)
                target->SetPosition(x, y);
            if (changed & 0x80100) target->SetImageAngle(angle);
            if (changed & 0x8000)
            {
                target->SetImageScaleX(xscale);
                target->SetImageScaleY(yscale);
            }
            if ((changed & 0x100400) || tinted)
            {
                const uint32_t base = blend == kWhite ? kWhite : blend;
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c)
                {
                    // The blend is scaled one byte at a time: a byte of 200 with a multiplier of
                    // 0.5 becomes 100.
                    const float channel = float((base >> (8 * c)) & 0xFF) * record.colorMultiply[c];
                    out |= (uint32_t(SaturatingTrunc<int32_t>(channel)) & 0xFF) << (8 * c);
                }
                target->m_ImageBlend = out;
                target->m_ImageAlpha = element->m_imageAlpha * record.colorMultiply[3];
                target->UpdatePlainDraw();
            }
            if (changed & 0x20000) target->m_ImageSpeed = record.imageSpeed;
            if (changed & 0x40000) target->SetImageIndexExt(record.imageIndex);
        });
}

// A parent's parameters folded into its child's: where only the parent set a group the child takes
// the parent's values, where both did they combine (colours and audio multiply, image index adds).
void CombineWithParent(TrackEval& child, const TrackEval& parent)
{
    // With parent bits 0x60 and child bits 0x40, the gain (0x20) is copied from the parent and the
    // pitch (0x40) is multiplied. A group that only the child set goes through `combine` as well,
    // so a parent's unset values have to be neutral: 1 for products, 0 for sums. Position,
    // rotation and scale are absent here because they reach the child through the matrix.
    const uint32_t onlyParent = parent.changed & ~child.changed;
    const uint32_t both = parent.changed | child.changed;
    child.changed = both;
    const auto group = [&](uint32_t bits, auto take, auto combine)
    {
        if (!(both & bits)) return;
        if (onlyParent & bits)
            take();
        else
            combine();
    };
    group(
        0x100400, [&] { std::copy(parent.colorMultiply, parent.colorMultiply + 4, child.colorMultiply); },
        [&]
        {
            for (int c = 0; c < 4; ++c)
                child.colorMultiply[c] *= parent.colorMultiply[c];
        });
    group(
        0x200, [&] { std::copy(parent.colorAdd, parent.colorAdd + 4, child.colorAdd); },
        [&]
        {
            for (int c = 0; c < 4; ++c)
                child.colorAdd[c] += parent.colorAdd[c];
        });
    group(
        0x20, [&] { child.gain = parent.gain; }, [&] { child.gain *= parent.gain; });
    group(
        0x40, [&] { child.pitch = parent.pitch; }, [&] { child.pitch *= parent.pitch; });
    group(
        0x80, [&] { child.falloff = parent.falloff; }, [&] { child.falloff *= parent.falloff; });
    group(
        0x20000, [&] { child.imageSpeed = parent.imageSpeed; },
        [&] { child.imageSpeed *= parent.imageSpeed; });
    group(
        0x40000, [&] { child.imageIndex = parent.imageIndex; },
        [&] { child.imageIndex += parent.imageIndex; });
}

// Walks one list of sibling tracks alongside a list of evaluation nodes, creating nodes as needed.
// For each track it evaluates the parameters, adds the origin, builds the matrix, merges the
// parent's values, applies the result by kind and then descends into the sub-tracks. Each stage
// uses what the one before left in the record, so the order matters.
void UpdateTracks(const Step& step, CSequence* sequence, TrackEvalNode** slot, QXObjectBase* owner,
                  float head, float lastHead, float direction, qxMatrix& matrix,
                  CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* tracks, bool force)
{
    for (CSequenceBaseTrack* track = tracks; track; track = track->m_next)
    {
        // Skipped tracks take no node, so nodes pair up with the remaining tracks by position.
        // That is why the node's track is set again on each walk.
        if ((track->m_type >= kSeqTrackReal && track->m_type <= kSeqTrackString) || !track->enabled())
            continue;
        SeqStackScope trackScope(track);
        TrackEvalNode* node = *slot;
        if (!node)
        {
            node = new TrackEvalNode();
            // At the top level the owner is the sequence instance, not a node, and the node stays
            // without a parent.
            if (owner->m_objectType == OBJECT_KIND_TRACK_EVAL_NODE)
                node->m_parent = static_cast<TrackEvalNode*>(owner);
            *slot = node;
            DeterminePotentialRoot(owner, node);
        }
        node->m_track = track;
        DeterminePotentialRoot(node, track);
        TrackEval& record = node->m_eval;
        TrackEvalNode* parent = node->m_parent;
        // An unmoved head keeps the record and matrix of the last evaluation. `force` overrides
        // that when the parent was evaluated, since the child's record has the parent's values
        // merged in.
        const bool evaluated = force || head != record.lastHead;
        if (evaluated)
        {
            // The mask leaves out groups the parent has already set, except those in its
            // apply-once mask. Parent bits 0x60 with an apply-once mask of 0x20 let 0x20 through
            // and hold back 0x40.
            const uint32_t allowed = parent ? (~parent->m_eval.changed | parent->m_eval.applyOnceMask) : ~0u;
            track->EvaluateTrack(head, sequence->m_length, record, allowed);
            record.lastHead = head;
        }
        if (track->m_type == kSeqTrackSequence)
            SequenceTrackUpdate(step, sequence, node, matrix, track, false, false, head, lastHead, direction);
        else if (track->m_type == kSeqTrackGraphic)
            SpriteTrackUpdate(record, track, head, sequence->m_length);
        if (evaluated)
        {
            qxMatrix::SetZRotation(record.matrix, 0);
            MultiplyTrackMatrix(record.matrix, record.posx, record.posy, record.scalex, record.scaley,
                                record.rotation, record.xorigin, record.yorigin);
            if (parent)
            {
                // Children are placed relative to the parent's origin unless bit 0 of the parent
                // track's traits is set.
                if (!(parentTrack && (parentTrack->m_traits & 1)))
                    record.matrix = Translated(record.matrix, parent->m_eval.xorigin, parent->m_eval.yorigin);
                CombineWithParent(record, parent->m_eval);
            }
        }
        // Kept so that the next sibling starts from the parent's matrix and not from this track's.
        const qxMatrix saved = matrix;
        qxMatrix::Multiply(matrix, record.matrix, saved);
        switch (track->m_type)
        {
        case kSeqTrackAudio:
            AudioTrackUpdate(step, sequence, node, matrix, head, lastHead, direction, track);
            break;
        case kSeqTrackSequence:
            SequenceTrackUpdate(step, sequence, node, matrix, track, true, evaluated, head, lastHead,
                                direction);
            break;
        case kSeqTrackInstance:
            InstanceTrackUpdate(step, sequence, node, matrix, head, track);
            break;
        default:
            break;
        }
        // Passing `evaluated` as the force flag makes the whole subtree follow whenever this track
        // was worked out again.
        if (track->m_firstSub)
            UpdateTracks(step, sequence, &node->m_firstChild, node, head, lastHead, direction, matrix, track,
                         track->m_firstSub, evaluated);
        matrix = saved;
        // The slot now points at this node's next link, so a node created for the following track
        // is chained in without a special case for the first one.
        slot = &node->m_next;
    }
}
} // namespace

bool Seq_IsOnStack(const QXObjectBase* object)
{
    // Compares identity only, so it works for any kind of object on the stack.
    for (int32_t i = 0; i < g_SeqStack.m_count; ++i)
        if (g_SeqStack.m_entries[i] == object) return true;
    return false;
}

// Works in two phases: every element's head and tracks are updated while events are only
// collected, then the events fire. Scripts therefore run after the walk over the room's elements
// has ended and see all of them at their new positions.
void CSequenceManager::UpdateInstancesForRoom(CRoom* room)
{
    if (!room) return;
    SeqEvents_Reset();
    const double fps = g_GameTimer.GetFPS();
    // Without a frame rate a sequence timed per second stands still.
    const float spf = fps > 0 ? float(1.0 / fps) : 0.0f;
    for (int32_t e = 0; e < room->m_SeqElements.m_Count; ++e)
    {
        CLayer* layer = nullptr;
        CLayerElementBase* base =
            CLayerManager::GetElementFromID(room, room->m_SeqElements.m_pItems[e], &layer);
        if (!base || base->m_type != LAYER_ELEMENT_SEQUENCE || !layer) continue;
        auto* element = static_cast<CLayerSequenceElement*>(base);
        CSequenceInstance* instance = GetInstanceFromID(element->m_instanceIndex);
        // A paused instance is let through once, so that its instances and emitters are created
        // and its tracks placed; after that it is skipped until it resumes.
        if (!instance || instance->m_finished || (instance->m_paused && instance->m_instancesSetUp)) continue;
        if (!instance->m_instancesSetUp)
        {
            if (CSequence* sequence = GetSequenceFromID(instance->m_sequence))
            {
                // Setup needs the sequence at the bottom of the stack, just as the update below
                // has it, because the stack's contents are the key under which driven instances
                // and emitters are later found.
                SeqStackScope pushed(sequence);
                instance->SetupInstances(sequence->m_firstTrack, -1, -1, layer->m_id);
                instance->SetupAudioEmitters(sequence->m_firstTrack);
            }
            instance->m_instancesSetUp = true;
        }
        CSequence* sequence = GetSequenceFromID(instance->m_sequence);
        if (!sequence) continue;
        SeqStackScope pushed(sequence);
        // Saved before the advance, so that tracks and events can see the stretch of frames this
        // step covers.
        instance->m_lastHeadPosition = instance->m_headPosition;
        if (!instance->m_paused)
        {
            // Speed type 0 is per second: speed 30 at 60 frames per second moves the head 0.5 a
            // step. Type 1 uses the speed directly as frames per step.
            const float step = sequence->m_playbackSpeed * (sequence->m_playbackSpeedType == 0 ? spf : 1.0f);
            instance->m_headPosition += step * instance->m_headDirection * instance->m_speedScale;
        }
        bool finished = false, wrapped = false;
        HandleSequenceWrapping(sequence, instance->m_headPosition, instance->m_headDirection, finished,
                               wrapped);
        // Set before the tracks are walked because AudioTrackUpdate reads it to stop the sounds.
        // This is the last walk that can do so, as finished instances are skipped from the next
        // step on.
        instance->m_finished = finished;
        qxMatrix matrix = Identity();
        const Step step{element, layer, instance};
        UpdateTracks(step, sequence, &instance->m_activeTracks, instance, instance->m_headPosition,
                     instance->m_lastHeadPosition, instance->m_headDirection, matrix, nullptr,
                     sequence->m_firstTrack, false);
        if (!instance->m_paused)
        {
            HandleMessageEvents(instance, sequence, element->m_id, float(fps));
            HandleMomentEvents(instance, sequence, float(fps));
        }
        if (finished) instance->SetInstanceInSequenceStatus(false);
    }
    ProcessMessageEvents(room);
    ProcessMomentEvents();
}
