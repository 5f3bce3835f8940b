// Drawing sequence elements: the evaluated node tree of the element's sequence instance is walked
// beside the sequence's tracks, each drawn under its node's matrix. Graphic keys draw sprites,
// sequence keys nested sequences, clip masks their subject through a stencil mask, instance keys
// the instances the player made for them. The walk pushes the same path on the sequence stack as
// the player does, so an instance key finds its instance by the stack's snapshot.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Saturate.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_DrawElements.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Platform/Matrix.h"

namespace
{
// The head values a track list is drawn at.
struct Heads
{
    float head, last, direction;
};

// Everything a drawer is handed besides its track, node and heads.
struct DrawContext
{
    const tagQXRECT& rect;
    CLayer* layer;
    CLayerSequenceElement* element;
};

// ---------------------------------------------------------------------------------------------
// The world matrix

qxMatrix WorldMatrix()
{
    qxMatrix world;
    Graphics::GetMatrix(eMatrixWorld, world.m);
    return world;
}

void SetWorldMatrix(const qxMatrix& world)
{
    Graphics::SetMatrix(eMatrixWorld, world.m);
    DirtyRoomExtents();
}

// Puts `local` × the world matrix (or, replacing it, `world`) in force for its lifetime, then the
// previous world matrix back.
class WorldScope
{
public:
    enum Replace
    {
        kReplace
    };
    explicit WorldScope(const qxMatrix& local) : m_saved(WorldMatrix())
    {
        qxMatrix combined;
        qxMatrix::Multiply(combined, local, m_saved);
        SetWorldMatrix(combined);
    }
    WorldScope(Replace, const qxMatrix& world) : m_saved(WorldMatrix()) { SetWorldMatrix(world); }
    ~WorldScope() { SetWorldMatrix(m_saved); }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    qxMatrix m_saved;
};

qxMatrix Translation(float x, float y)
{
    qxMatrix m;
    qxMatrix::SetZRotation(m, 0);
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// ---------------------------------------------------------------------------------------------
// Clip masks

// The nine render states a clip-mask level sets, in the order they are applied.
constexpr eRenderState kClipStates[9] = {eRS_StencilRef,      eRS_StencilEnable,    eRS_StencilFunc,
                                         eRS_StencilPass,     eRS_ColorWriteEnable, eRS_ZWriteEnable,
                                         eRS_AlphaTestEnable, eRS_AlphaRef,         eRS_AlphaFunc};
enum ClipState
{
    kStencilRef,
    kStencilEnable,
    kStencilFunc,
    kStencilPass,
    kColourWrite,
    kDepthWrite,
    kAlphaTest,
    kAlphaRef,
    kAlphaFunc,
};
constexpr uint32_t kLeaveState = 0xCAFEBABEu;
constexpr uint32_t kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5;
constexpr uint32_t kStencilZero = 2, kStencilReplace = 3, kStencilIncrement = 7;
} // namespace

// The render states of one clip-mask level (kLeaveState: left as it is).
struct ClippingMaskState
{
    uint32_t values[9];

    void Apply() const
    {
        for (int i = 0; i < 9; ++i)
            if (values[i] != kLeaveState) g_States.SetRenderState(kClipStates[i], values[i]);
    }
    // Sets one state now and remembers it, so re-applying the level restores its current pass.
    void Set(ClipState which, uint32_t value)
    {
        values[which] = value;
        g_States.SetRenderState(kClipStates[which], value);
    }
};

namespace
{
// The open clip-mask levels, innermost last; the storage is kept for the run, so opening a level
// allocates nothing once the deepest nesting has been met.
std::vector<ClippingMaskState> g_clippingMaskStack;
// The states in force when the outermost level opened.
ClippingMaskState g_globalClippingMaskState = {{kLeaveState, kLeaveState, kLeaveState, kLeaveState,
                                                kLeaveState, kLeaveState, kLeaveState, kLeaveState,
                                                kLeaveState}};

// ---------------------------------------------------------------------------------------------
// Walking the tracks

void DrawTrackList(const DrawContext& context, TrackEvalNode* node, const Heads& heads,
                   CSequenceBaseTrack* tracks, CSequence* sequence);

bool IsParameterTrack(const CSequenceBaseTrack* track)
{
    return track->m_type >= kSeqTrackReal && track->m_type <= kSeqTrackString;
}

// Whether the player gave `track` a node: every enabled track but a parameter track.
bool OwnsNode(const CSequenceBaseTrack* track)
{
    return !IsParameterTrack(track) && track->enabled();
}

// How far past its start the head has come inside a keyframe, its end `extent` frames on.
float OffsetInto(float head, float start, float extent)
{
    return std::min(std::max(head, start), start + extent) - start;
}

// The image a graphic key shows (-1 draws nothing for a sprite made from a sequence).
int32_t GraphicFrame(CSprite* sprite, const TrackEvalNode* node, IKeyframeStore* store, int32_t at,
                     const Heads& heads, const CSequence* owner)
{
    const int32_t frames = sprite->m_numFrames;
    if (frames < 2) return 0;
    const TrackEval& eval = node->m_eval;
    const CKeyframeBase* keyframe = store->At(at);
    const float start = keyframe->m_frame;
    float extent = keyframe->m_length;
    if (keyframe->m_stretch)
        extent =
            (at + 1 < store->getKeyframeCount() ? store->At(at + 1)->m_frame : owner->m_length) - 1 - start;
    const float offset = OffsetInto(heads.head, start, extent);

    CSequence* own = sprite->m_sequence;
    double rate;
    if (own)
        rate = own->m_playbackSpeedType == 0
                   ? double(own->m_playbackSpeed) / double(owner->m_playbackSpeed)
                   : g_GameTimer.GetFPS() / double(owner->m_playbackSpeed) * double(own->m_playbackSpeed);
    else if (sprite->m_playbackSpeed == 0)
        rate = 1;
    else if (sprite->m_playbackSpeedType == 0)
        rate = double(sprite->m_playbackSpeed) / double(owner->m_playbackSpeed);
    else
        rate = sprite->m_playbackSpeed;
    if (eval.flags & kEvalImageSpeedSet) rate *= eval.imageSpeed;
    float position = float(offset * rate);

    if (eval.flags & kEvalImageIndexSet)
        return std::clamp(SaturatingTrunc<int32_t>(eval.imageIndex), 0, frames - 1);
    if (own)
    {
        float direction = heads.last > heads.head ? -1.0f : 1.0f;
        bool finished = false, wrapped = false;
        HandleSequenceWrapping(own, position, direction, finished, wrapped);
        CSequenceBaseTrack* first = own->m_firstTrack;
        if (!first || first->m_type != kSeqTrackSpriteFrames || !first->getKeyframes() ||
            first->getKeyframes()->getKeyframeCount() == 0)
            return 0;
        const auto* key = static_cast<const CSpriteFramesTrackKey*>(
            Seq_KeyInForce(first->getKeyframes(), position, own->m_length));
        return key ? key->m_imageIndex : -1;
    }
    int32_t frame = SaturatingTrunc<int32_t>(position);
    if (frame < 0)
    {
        const int32_t remainder = int32_t((-int64_t(frame)) % frames);
        frame = remainder != 0 ? frames - remainder : 0;
    }
    else if (frame >= frames)
    {
        frame %= frames;
    }
    return frame;
}

// One colour channel: the node's multiply plus add over the element's channel, 0..255.
uint32_t Channel(const TrackEval& eval, int i, int32_t blend)
{
    const float byte = float((uint32_t(blend) >> (8 * i)) & 0xFFu);
    const float value = std::clamp((eval.colorMultiply[i] + eval.colorAdd[i]) * byte, 0.0f, 255.0f);
    return uint32_t(value);
}

void HandleSequenceGraphic(const DrawContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                           const Heads& heads, CSequence* owner)
{
    IKeyframeStore* store = track->getKeyframes();
    const int32_t at = Seq_ActiveKeyframe(store, heads.head, owner->m_length);
    if (at < 0) return;
    const CTrackKeyBase* key = store->At(at)->FirstKey();
    if (!key || key->m_keyType != kSeqKeyGraphic) return;
    CSprite* sprite = Sprite_Data(static_cast<const CGraphicTrackKey*>(key)->m_spriteIndex);
    if (!sprite) return;
    const int32_t frame = GraphicFrame(sprite, node, store, at, heads, owner);

    const TrackEval& eval = node->m_eval;
    const CLayerSequenceElement* element = context.element;
    const uint32_t colour = Channel(eval, 0, element->m_imageBlend) |
                            Channel(eval, 1, element->m_imageBlend) << 8 |
                            Channel(eval, 2, element->m_imageBlend) << 16;
    const float alpha =
        std::clamp((eval.colorMultiply[3] + eval.colorAdd[3]) * element->m_imageAlpha, 0.0f, 1.0f);
    const float xscale =
        (eval.flags & kEvalWidthSet) ? eval.width / float(std::max(1, sprite->m_width)) : 1.0f;
    const float yscale =
        (eval.flags & kEvalHeightSet) ? eval.height / float(std::max(1, sprite->m_height)) : 1.0f;
    sprite->Draw(float(frame), float(sprite->m_xOrigin) * xscale + context.layer->m_xoffset,
                 float(sprite->m_yOrigin) * yscale + context.layer->m_yoffset, xscale, yscale, 0.0f, colour,
                 alpha);
}

void HandleSequenceSequence(const DrawContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                            const Heads& heads, CSequence* owner)
{
    int32_t firsts[2], lasts[2];
    if (!GetTrackKeyRanges(heads.head, heads.last, heads.direction, 1.0f, track, owner, firsts, lasts))
        return;
    IKeyframeStore* store = track->getKeyframes();
    const int32_t count = store->getKeyframeCount();
    const float whole = std::trunc(heads.head);
    for (int r = 0; r < 2; ++r)
    {
        if (firsts[r] == -1) continue;
        const int32_t step = firsts[r] <= lasts[r] ? 1 : -1;
        for (int32_t i = firsts[r];; i += step)
        {
            if (i >= 0 && i < count)
            {
                CKeyframeBase* keyframe = store->At(i);
                auto* key = static_cast<CSequenceTrackKey*>(keyframe->FirstKey());
                CSequence* nested = key && key->m_keyType == kSeqKeySequence
                                        ? g_SequenceManager.GetSequenceFromID(key->m_sequenceId)
                                        : nullptr;
                // A sequence nested in itself was not played below itself either.
                if (nested && !Seq_IsOnStack(nested))
                {
                    SeqStackScope keyframeScope(keyframe), keyScope(key), nestedScope(nested);
                    const float start = keyframe->m_frame;
                    float extent = keyframe->m_length;
                    if (keyframe->m_stretch)
                        extent = (i + 1 < count ? store->At(i + 1)->m_frame : owner->m_length) - start;
                    if (start <= whole && whole < start + extent)
                    {
                        const float end = start + extent - 1;
                        float rate = 1;
                        if (owner->m_playbackSpeed != 0)
                        {
                            rate = nested->m_playbackSpeed;
                            if (owner->m_playbackSpeedType == 0) rate /= owner->m_playbackSpeed;
                            if (node->m_eval.flags & kEvalImageSpeedSet) rate *= node->m_eval.imageSpeed;
                        }
                        Heads inner;
                        inner.head = (std::min(std::max(heads.head, start), end) - start) * rate;
                        inner.direction = heads.last > heads.head ? -1.0f : 1.0f;
                        bool finished = false, wrapped = false;
                        HandleSequenceWrapping(nested, inner.head, inner.direction, finished, wrapped);
                        inner.last = rate * (std::min(std::max(heads.last, start), end) - start);
                        DrawTrackList(context, node->m_firstChild, inner, nested->m_firstTrack, nested);
                    }
                }
            }
            if (i == lasts[r]) break;
        }
    }
}

// Draws the sub-tracks of a mask or subject track with its node's children.
void DrawPart(const DrawContext& context, CSequenceBaseTrack* part, TrackEvalNode* partNode,
              const Heads& heads, CSequence* owner)
{
    SeqStackScope pushed(part);
    DrawTrackList(context, partNode->m_firstChild, heads, part->m_firstSub, owner);
}

// One open clip-mask level for its lifetime. Closing takes the level off the list and puts the
// enclosing level's states back in force, or after the outermost the states from before it; so a
// script error inside a mask or subject leaves no level open.
class ClipLevel
{
public:
    ClipLevel()
    {
        if (g_clippingMaskStack.empty())
        {
            for (int i = 0; i < 9; ++i)
                g_globalClippingMaskState.values[i] = g_States.GetRenderState(kClipStates[i]);
            g_States.SetRenderState(eRS_StencilEnable, 1);
        }
        m_index = g_clippingMaskStack.size();
        const uint32_t n = uint32_t(m_index + 1);
        g_clippingMaskStack.push_back(
            {{n, kLeaveState, kCmpGreater, kStencilReplace, 0, 0, kLeaveState, kLeaveState, kLeaveState}});
        g_clippingMaskStack.back().Apply();
    }
    ~ClipLevel()
    {
        g_clippingMaskStack.resize(m_index);
        if (g_clippingMaskStack.empty())
            g_globalClippingMaskState.Apply();
        else
            g_clippingMaskStack.back().Apply();
    }
    ClipLevel(const ClipLevel&) = delete;
    ClipLevel& operator=(const ClipLevel&) = delete;

    // 1 for the outermost level.
    uint32_t Number() const { return uint32_t(m_index + 1); }
    // Sets a state of this level now (the list may have grown since it opened).
    void Set(ClipState which, uint32_t value) { g_clippingMaskStack[m_index].Set(which, value); }

private:
    size_t m_index;
};

void HandleSequenceClipMask(const DrawContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                            const Heads& heads, CSequence* owner)
{
    CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    TrackEvalNode* child = node->m_firstChild;
    for (CSequenceBaseTrack* sub = track->m_firstSub; sub && child && !(mask && subject); sub = sub->m_next)
    {
        if (!OwnsNode(sub)) continue;
        if (sub->m_type == kSeqTrackClipMaskMask)
        {
            mask = sub;
            maskNode = child;
        }
        else if (sub->m_type == kSeqTrackClipMaskSubject)
        {
            subject = sub;
            subjectNode = child;
        }
        child = child->m_next;
    }
    // Without both parts there is nothing to clip: nothing is drawn.
    if (!mask || !subject) return;

    ClipLevel level;
    const ClippingMaskState& saved = g_globalClippingMaskState;
    const bool alphaTestWasOff = saved.values[kAlphaTest] == 0;
    const auto alphaTestOn = [&level]
    {
        level.Set(kAlphaTest, 1);
        level.Set(kAlphaRef, 0);
        level.Set(kAlphaFunc, kCmpGreater);
    };
    const bool outermost = level.Number() == 1;

    // The mask marks the stencil with this level's number.
    if (alphaTestWasOff) alphaTestOn();
    DrawPart(context, mask, maskNode, heads, owner);

    // The subject draws where the mask marked.
    level.Set(kStencilPass, kStencilIncrement);
    level.Set(kStencilFunc, outermost ? kCmpLessEqual : kCmpEqual);
    level.Set(kColourWrite, outermost ? saved.values[kColourWrite] : 0);
    level.Set(kDepthWrite, outermost ? saved.values[kDepthWrite] : 0);
    if (alphaTestWasOff)
    {
        level.Set(kAlphaTest, 0);
        level.Set(kAlphaRef, saved.values[kAlphaRef]);
        level.Set(kAlphaFunc, saved.values[kAlphaFunc]);
    }
    DrawPart(context, subject, subjectNode, heads, owner);

    // The mask again, clearing its marks.
    if (alphaTestWasOff) alphaTestOn();
    level.Set(kStencilPass, kStencilZero);
    level.Set(kStencilFunc, kCmpEqual);
    level.Set(kColourWrite, 0);
    level.Set(kDepthWrite, 0);
    DrawPart(context, mask, maskNode, heads, owner);
}

void HandleSequenceInstance(const DrawContext& context, CSequenceBaseTrack* track, const Heads& heads,
                            CSequence* owner)
{
    IKeyframeStore* store = track->getKeyframes();
    const int32_t at = Seq_ActiveKeyframe(store, heads.head, owner->m_length);
    if (at < 0) return;
    CKeyframeBase* keyframe = store->At(at);
    SeqStackScope keyframeScope(keyframe);
    CSequenceInstance* playing = g_SequenceManager.GetInstanceFromID(context.element->m_instanceIndex);
    if (!playing) return;
    // Instances stand in room coordinates.
    WorldScope world(WorldScope::kReplace, Translation(0, 0));
    keyframe->m_channels->ForEach(
        [playing](int, CTrackKeyBase* key)
        {
            if (!key) return;
            SeqStackScope keyScope(key);
            const CSeqTrackInstanceInfo* record = playing->m_instances.Find(g_SeqStack.Snapshot());
            if (!record || record->instance < 0) return;
            CInstance* instance = CInstance::Find(record->instance);
            constexpr uint32_t kTested = INSTANCE_VISIBLE | INSTANCE_MARKED | INSTANCE_DEACTIVATED;
            if (!instance || (instance->m_InstFlags & kTested) != INSTANCE_VISIBLE || !instance->m_pObject)
                return;
            DrawInstance(instance);
        });
}

void DrawTrackList(const DrawContext& context, TrackEvalNode* node, const Heads& heads,
                   CSequenceBaseTrack* tracks, CSequence* sequence)
{
    if (!sequence) return;
    for (CSequenceBaseTrack* track = tracks; track; track = track->m_next)
    {
        if (IsParameterTrack(track)) continue;
        if (!track->enabled() || !track->visible())
        {
            if (track->enabled() && node) node = node->m_next;
            continue;
        }
        SeqStackScope pushed(track);
        if (track->m_type != kSeqTrackClipMaskMask && track->m_type != kSeqTrackClipMaskSubject && node)
        {
            WorldScope world(node->m_eval.matrix);
            switch (track->m_type)
            {
            case kSeqTrackGraphic:
                HandleSequenceGraphic(context, node, track, heads, sequence);
                break;
            case kSeqTrackSequence:
                HandleSequenceSequence(context, node, track, heads, sequence);
                break;
            case kSeqTrackClipMask:
                HandleSequenceClipMask(context, node, track, heads, sequence);
                break;
            case kSeqTrackInstance:
                HandleSequenceInstance(context, track, heads, sequence);
                break;
            default:
                break;
            }
            if (track->m_firstSub)
                DrawTrackList(context, node->m_firstChild, heads, track->m_firstSub, sequence);
        }
        if (node) node = node->m_next;
    }
}

void DrawSequence(const DrawContext& context, TrackEvalNode* node, const Heads& heads, CSequence* sequence,
                  bool skipOrigin)
{
    if (!sequence) return;
    if (skipOrigin || (sequence->m_xorigin == 0 && sequence->m_yorigin == 0))
    {
        DrawTrackList(context, node, heads, sequence->m_firstTrack, sequence);
        return;
    }
    WorldScope world(Translation(-sequence->m_xorigin, -sequence->m_yorigin));
    DrawTrackList(context, node, heads, sequence->m_firstTrack, sequence);
}
} // namespace

void DrawLayerSequenceElement(const tagQXRECT& rect, CLayer* layer, CLayerSequenceElement* element)
{
    CSequenceInstance* playing = g_SequenceManager.GetInstanceFromID(element->m_instanceIndex);
    if (!playing || !playing->m_activeTracks) return;
    CSequence* sequence = g_SequenceManager.GetSequenceFromID(playing->m_sequence);
    if (!sequence) return;
    const DrawContext context{rect, layer, element};
    const Heads heads{playing->m_headPosition, playing->m_lastHeadPosition, playing->m_headDirection};
    const auto draw = [&]
    {
        SeqStackScope pushed(sequence);
        DrawSequence(context, playing->m_activeTracks, heads, sequence, false);
    };
    if (element->m_x == 0 && element->m_y == 0 && element->m_imageAngle == 0 && element->m_imageScaleX == 1 &&
        element->m_imageScaleY == 1)
    {
        draw();
        return;
    }
    // Scale, then rotate, then move to the element's place; the layer offset is not part of it.
    qxMatrix scale, rotation, placed;
    qxMatrix::SetZRotation(scale, 0);
    scale.m[0] = element->m_imageScaleX;
    scale.m[5] = element->m_imageScaleY;
    qxMatrix::SetZRotation(rotation, element->m_imageAngle);
    qxMatrix::Multiply(placed, scale, rotation);
    placed.m[12] = element->m_x;
    placed.m[13] = element->m_y;
    WorldScope world(placed);
    draw();
}
