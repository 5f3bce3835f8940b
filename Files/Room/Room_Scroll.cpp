// The once-per-step movement of a room's layers and legacy backgrounds, and the animation of the
// layer elements that animate by themselves (backgrounds, sprites and tile maps).
#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Base/RunFlags.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WalkTrail.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Manager.h"

namespace
{
constexpr int32_t kSpriteKindSkeleton = 2;
constexpr int32_t kSpeedPerStep = 1;

// The number of frames an element showing `sprite` animates over: 0 for no sprite; for a
// skeleton sprite the frames of its first animation (1 without skeleton data); else the
// sprite's frame count.
int32_t _GetSpriteFrames(int32_t index)
{
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite) return 0;
    if (sprite->m_kind != kSpriteKindSkeleton) return sprite->m_numFrames;
    if (!sprite->m_skeleton || !sprite->m_skeleton->HasData()) return 1;
    const CSkeletonInstance state(sprite->m_skeleton.get());
    return int32_t(state.FrameCount(nullptr, 0));
}

// Advances an image index by `speed` frames per step (speed type 1) or per second (any other
// type; nothing at a frame rate of 0), then wraps it once into the sprite's frames.
void Animate(float& imageIndex, float speed, int32_t speedType, double fps, int32_t sprite)
{
    if (speedType == kSpeedPerStep)
        imageIndex += speed;
    else if (fps != 0)
        imageIndex += float(speed / fps);
    const int32_t frames = _GetSpriteFrames(sprite);
    if (imageIndex >= float(frames))
        imageIndex -= float(frames);
    else if (imageIndex < 0)
        imageIndex += float(frames);
}

// A sprite element whose sprite was made from a sequence: its sequence position moves by the
// sprite's speed (per step, or per second at the frame rate; nothing at a rate of 0) times its
// image speed and direction, wraps by the sequence's loop mode, and a sprite-frames first track
// gives the image of the key in force there (-1 for none).
void AnimateFromSequence(CLayerSpriteElement* element, const CSprite* sprite, double fps)
{
    CSequence* sequence = sprite->m_sequence;
    const double rate = sprite->m_playbackSpeedType == kSpeedPerStep ? 1.0 : fps;
    if (rate != 0)
        element->m_sequencePos +=
            element->m_imageSpeed * element->m_sequenceDir * float(sprite->m_playbackSpeed / rate);
    bool finished = false, wrapped = false;
    HandleSequenceWrapping(sequence, element->m_sequencePos, element->m_sequenceDir, finished, wrapped);
    CSequenceBaseTrack* first = sequence->m_firstTrack;
    if (!first || first->m_type != kSeqTrackSpriteFrames || !first->getKeyframes()) return;
    const CTrackKeyBase* key =
        Seq_KeyInForce(first->getKeyframes(), element->m_sequencePos, sequence->m_length);
    element->m_imageIndex = key ? float(static_cast<const CSpriteFramesTrackKey*>(key)->m_imageIndex) : -1.0f;
}

// Advances a tile map's frame by one step of its tileset's animation (frame time in µs at the
// game's frame rate), wrapped into the tileset's frames. A missing tileset, a tileset without
// frames or frame time, or a frame rate of 0 leaves the frame alone: the step would be infinite
// or the wrap a division by zero, and either would make the frame NaN.
void AnimateTilemap(CLayerTilemapElement* map, double fps)
{
    const CBackground* tileset = Background_Data(map->m_backgroundIndex);
    if (!tileset || tileset->m_tileFrames <= 0 || tileset->m_tileFrameTime <= 0 || fps <= 0) return;
    const double step = 1000000.0 / (double(tileset->m_tileFrameTime) * fps);
    map->m_frame = float(std::fmod(double(map->m_frame) + step, double(tileset->m_tileFrames)));
}

// The layers, elements and instances the last layer walk met, element by element in walk order.
WalkTrail<LayerTrailHint> g_layerTrail;

// How many elements ahead the layer walk asks for. An instance that changed depth since the last
// walk now stands earlier or later in the walk (tens of places when many instances move every
// step), so the walk looks far enough ahead that most hints are still in front of it; the lines
// asked for this far ahead fit the first-level cache.
constexpr size_t kLayerWalkAhead = 96;

// Notes the element at `place` of the room's layer walk (places count across layers) and asks for
// what the walk reads of the one the last walk met further on: its layer's speeds and links, the
// element's kind and links, and its instance's flags. Rooms of tens of thousands of instances
// otherwise wait on memory for every element and every instance.
void FollowLayerTrail(size_t place, const LayerTrailHint& hint)
{
    const LayerTrailHint* ahead = g_layerTrail.Follow(place, hint, kLayerWalkAhead);
    if (!ahead) return;
    PrefetchField(ahead->layer, &CLayer::m_xoffset, hint.layer);
    PrefetchField(ahead->layer, &CLayer::m_elements, hint.layer);
    if (!ahead->element || !hint.element) return;
    PrefetchField(ahead->element, &CLayerElementBase::m_type, hint.element);
    PrefetchField(ahead->element, &CLayerElementBase::m_pNext, hint.element);
    if (ahead->instance && hint.instance)
        PrefetchField(ahead->instance, &CInstance::m_InstFlags, hint.instance);
}

const CInstance* InstanceOf(const CLayerElementBase* element)
{
    if (element->m_type != LAYER_ELEMENT_INSTANCE) return nullptr;
    return static_cast<const CLayerInstanceElement*>(element)->m_pInstance;
}
} // namespace

void CRoom::UpdateLayers()
{
    if (!g_isTarn) return;
    size_t place = 0;
    for (CLayer* layer = m_Layers.m_pFirst; layer; layer = layer->m_pNext)
    {
        const double fps = g_GameTimer.GetFPS();
        layer->m_xoffset += layer->m_hspeed;
        layer->m_yoffset += layer->m_vspeed;
        // Instance elements only end the walk: a layer without animated elements has nothing
        // to walk for (a room of dynamic layers holds instances alone).
        if (layer->m_animatedElements == 0)
        {
            FollowLayerTrail(place++, {layer, nullptr, nullptr});
            continue;
        }
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        {
            const CInstance* instance = InstanceOf(element);
            // Counted before the test that may end the layer: a room of one-instance layers
            // (a layer per depth) ends most layers at their first element.
            FollowLayerTrail(place++, {layer, element, instance});
            if (element->m_type == LAYER_ELEMENT_INSTANCE)
            {
                // Deactivated instances close the layer's list: what follows is not animated.
                if (instance && instance->Deactivated()) break;
            }
            else if (element->m_type == LAYER_ELEMENT_BACKGROUND)
            {
                CBackVT2* background = static_cast<CLayerBackgroundElement*>(element)->m_pBackground;
                if (background)
                    Animate(background->imageIndex, background->imageSpeed, background->speedType, fps,
                            background->index);
            }
            else if (element->m_type == LAYER_ELEMENT_SPRITE)
            {
                auto* sprite = static_cast<CLayerSpriteElement*>(element);
                const CSprite* data = Sprite_Data(sprite->m_spriteIndex);
                if (data && data->m_sequence)
                    AnimateFromSequence(sprite, data, fps);
                else
                    Animate(sprite->m_imageIndex, sprite->m_imageSpeed, sprite->m_playbackspeedtype, fps,
                            sprite->m_spriteIndex);
            }
            else if (element->m_type == LAYER_ELEMENT_TILEMAP)
            {
                AnimateTilemap(static_cast<CLayerTilemapElement*>(element), fps);
            }
        }
    }
}

void CRoom::ScrollBackground()
{
    for (CBackVT* background : m_pBackgrounds)
    {
        if (!background) continue;
        background->x += background->hspeed;
        background->y += background->vspeed;
    }
}
