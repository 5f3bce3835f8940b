#pragma once
// The layer world with sequences built by hand: the game runs in the first room at 60 steps per
// second, sequences are made in the sequence table, placed with layer_sequence_create and stepped
// through the sequence manager's update as the step loop does.
#include <initializer_list>

#include "Files/Instance/Instance_Class.h"
#include "Files/Support/Timing.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "LayerWorld.h"

class SequencePlayWorld : public LayerWorld
{
protected:
    void SetUp() override
    {
        LayerWorld::SetUp();
        Start();
        g_GameTimer.SetFrameRate(60);
    }

    void TearDown() override
    {
        LayerWorld::TearDown();
        FINALIZE_Sequence_Main();
    }

    // A sequence of `length` frames at `speed` frames per second (per step with `perStep`).
    static CSequence* NewSequence(float length, int32_t loopmode = 0, float speed = 60, bool perStep = false)
    {
        CSequence* sequence = g_SequenceManager.GetNewSequence();
        sequence->m_length = length;
        sequence->m_loopmode = loopmode;
        sequence->m_playbackSpeed = speed;
        sequence->m_playbackSpeedType = perStep ? 1 : 0;
        return sequence;
    }

    // A keyframe at `frame` of `length` frames on `track` (or on `store`) with one key of class K
    // per channel, channels numbered from 0; the keys.
    template <typename K>
    static std::vector<K*> Keyframe(IKeyframeStore* store, float frame, float length, int32_t keys = 1)
    {
        std::vector<K*> made;
        auto* channels = new SeqChannelMap();
        for (int32_t c = 0; c < keys; ++c)
        {
            K* key = new K();
            key->m_channel = c;
            channels->Insert(c, key);
            made.push_back(key);
        }
        EXPECT_TRUE(store->AddKeyframeCommon(frame, length, false, false, channels));
        return made;
    }
    template <typename K>
    static std::vector<K*> Keyframe(CSequenceBaseTrack* track, float frame, float length, int32_t keys = 1)
    {
        return Keyframe<K>(track->getKeyframeStore(), frame, length, keys);
    }

    static CSequenceBaseTrack* Named(CSequenceBaseTrack* track, const char* name)
    {
        if (name)
        {
            Seq_ReplaceText(track->m_name, name);
            track->AssignBuiltinTrackName();
        }
        return track;
    }

    // A new track of `type` added to `sequence` (or under `parent`), named `name`.
    static CSequenceBaseTrack* Track(int32_t type, CSequence* sequence, const char* name = nullptr)
    {
        CSequenceBaseTrack* track = Named(Seq_NewTrack(type), name);
        sequence->AddTrack(track);
        return track;
    }
    static CSequenceBaseTrack* SubTrack(int32_t type, CSequenceBaseTrack* parent, const char* name = nullptr)
    {
        CSequenceBaseTrack* track = Named(Seq_NewTrack(type), name);
        parent->AddTrack(track);
        return track;
    }

    // A real parameter sub-track ("position", "scale", "rotation" ...) holding `values` (one per
    // channel) from frame 0 to `length`, and, with `to`, linearly to those values at `length`.
    static void Parameter(CSequenceBaseTrack* parent, const char* name, std::initializer_list<float> values,
                          float length, std::initializer_list<float> to = {})
    {
        auto* track = static_cast<CSequenceParameterTrack*>(SubTrack(kSeqTrackReal, parent, name));
        track->m_interpolation = 1;
        const auto put = [track](float frame, float length, std::initializer_list<float> v)
        {
            std::vector<CRealTrackKey*> keys =
                Keyframe<CRealTrackKey>(track, frame, length, int32_t(v.size()));
            int32_t c = 0;
            for (float value : v)
                keys[c++]->m_value = value;
        };
        if (to.size() == 0)
        {
            put(0, length, values);
            return;
        }
        put(0, 1, values);
        put(length, 1, to);
    }

    // Places `sequence` on the assets layer at (x, y); the element id.
    int32_t Place(CSequence* sequence, float x = 0, float y = 0)
    {
        return Make("layer_sequence_create", {Str("Assets"), Real(x), Real(y), Real(sequence->m_id)});
    }

    static CLayerSequenceElement* Element(int32_t id)
    {
        CLayerElementBase* element = CLayerManager::GetElementFromID(Run_Room, id);
        return element && element->m_type == LAYER_ELEMENT_SEQUENCE
                   ? static_cast<CLayerSequenceElement*>(element)
                   : nullptr;
    }

    // The sequence instance playing element `id`.
    static CSequenceInstance* Playing(int32_t id)
    {
        CLayerSequenceElement* element = Element(id);
        return element ? g_SequenceManager.GetInstanceFromID(element->m_instanceIndex) : nullptr;
    }

    // `count` steps of the running room's sequences.
    static void Steps(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            g_SequenceManager.UpdateInstancesForRoom(Run_Room);
    }

    // The instances of object `object` in the running room.
    static std::vector<CInstance*> InstancesOf(int32_t object)
    {
        std::vector<CInstance*> out;
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
            if (instance->m_ObjectIndex == object && !instance->Marked()) out.push_back(instance);
        return out;
    }
};
