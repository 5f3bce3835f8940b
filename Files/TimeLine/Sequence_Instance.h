#pragma once
// Sequence instances: one per sequence element of a room, playing its sequence. The instance holds
// the play head, speed scale, direction, pause and finish state, the tree of evaluation nodes of
// the last step, and two tables, keyed by the path through nested sequences to a key (a
// sequence-stack snapshot), of the game instances and sound emitters its instance and audio tracks
// drive. The per-step player, events and the room's sequence layer are here too. Main thread only.
#include <cstdint>

#include "Files/TimeLine/Sequence_EvalNode.h"
#include "Files/TimeLine/Sequence_Manager.h"

class CInstance;
class CRoom;
struct CLayerSequenceElement;

// The game instance an instance key drives along one path.
struct CSeqTrackInstanceInfo
{
    CInstanceTrackKey* key = nullptr;
    int32_t object = -1;   // object index still to create, -1 none
    int32_t instance = -1; // instance id, -1 none
    bool owned = false;    // made by the sequence: destroyed at clean-up
};

// The sound an audio key plays along one path.
struct CSeqTrackAudioInfo
{
    int32_t sound = -1;    // playing voice id, -1 none
    int32_t direction = 1; // the head direction, truncated, when the sound started
    int32_t emitter = -1;  // emitter id, -1 released
};

// The key of a record map: a snapshot placed by its hash with a final mix. The xor of rotated
// addresses keeps the regular strides of objects allocated one after another (a keyframe's keys,
// a store's keyframes), which crowd a few buckets and make long probe runs.
struct SeqRecordPath
{
    CSeqStackSnapshot path;
};
uint32_t CHashMapCalculateHash(const SeqRecordPath& key);
bool CHashMapCompareKeys(const SeqRecordPath& a, const SeqRecordPath& b);

// Records keyed by snapshots: the map keeps its own copy of each key's objects.
template <typename Record> class SeqSnapshotMap
{
public:
    ~SeqSnapshotMap() { Clear(); }
    Record* Find(const CSeqStackSnapshot& key);
    // Inserts or replaces the record of `key` (whose objects are copied).
    Record* Insert(const CSeqStackSnapshot& key, const Record& record);
    void Delete(const CSeqStackSnapshot& key);
    template <typename Fn> void ForEach(Fn&& fn)
    {
        m_map.ForEach([&fn](const SeqRecordPath&, Entry& entry) { fn(entry.record); });
    }
    void Clear();

private:
    struct Entry
    {
        Record record;
        QXObjectBase** copy; // the stored key's objects
    };
    CHashMap<SeqRecordPath, Entry, 3> m_map;
};

class CSequenceInstance : public CSequenceBaseClass
{
public:
    int32_t m_id = -1;
    TrackEvalNode* m_activeTracks = nullptr; // first top-level node of the last update
    int32_t m_sequence = -1;
    float m_headPosition = 0;
    float m_lastHeadPosition = 0;
    float m_headDirection = 1;
    float m_speedScale = 1;
    float m_volume = 1;
    bool m_paused = false;
    bool m_finished = false;
    bool m_instancesSetUp = false;
    int32_t m_elementID = -1; // remembered by the "elementID" property
    const int64_t m_serial;   // unique for the run: tells a reused id apart
    SeqSnapshotMap<CSeqTrackAudioInfo> m_audio;
    SeqSnapshotMap<CSeqTrackInstanceInfo> m_instances;

    CSequenceInstance();
    // Without the collector the evaluation tree goes too.
    ~CSequenceInstance() override;

    // The sequence, the top-level node, and every live instance a record names.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Stops its sounds and releases its emitters.
    void PreFree() override;
    void Free(bool keepSmallHash) override;

    // Walks `tracks` (with the sequence pushed by the caller), making or overriding the records of
    // instance keys: `replace` is the object index to override (-3 every key, -1 none) and
    // `replacement` an object index below 10000, else an instance id. Instances are made on layer
    // `layer` (-1: at depth 0).
    void SetupInstances(CSequenceBaseTrack* tracks, int32_t replace, int32_t replacement, int32_t layer);
    // Walks `tracks` making an emitter for each audio key path without a record.
    void SetupAudioEmitters(CSequenceBaseTrack* tracks);
    // Releases every driven instance from the sequence (destroying those it owns).
    void CleanUpInstances();
    void CleanupAudioEmitters();
    void StopAllSounds();
    // Sets or clears the in-sequence state of every driven instance.
    void SetInstanceInSequenceStatus(bool on);
    void Pause();
    void Play();
};

// What the player asks of the run: making instances owned by a sequence instance, and the
// broadcast data of a message event. g_SequenceHooks starts as Default() and start-up installs
// the run's (Run_InstallHooks).
struct SequenceHooks
{
    // A new instance of `object` at (x, y) at `depth` or on layer `layer`, owned by `sequence`;
    // null when none could be made.
    CInstance* (*createAtDepth)(int32_t object, float x, float y, int32_t depth,
                                QXObjectBase* sequence) = nullptr;
    CInstance* (*createOnLayer)(int32_t object, float x, float y, int32_t layer,
                                QXObjectBase* sequence) = nullptr;
    // The event-data map of a message broadcast ({"event_type": "sequence event", "element_id",
    // "message"}); -1 when none could be made. The map is destroyed with destroyMap (under the
    // containers' lock).
    int32_t (*messageMap)(int32_t elementId, const char* message) = nullptr;
    void (*destroyMap)(int32_t map) = nullptr;
    // Runs the broadcast-message event (other, 76) for the instances of every object that has
    // one, passing over instances made after create counter `created`, marked or deactivated.
    void (*broadcastMessage)(int64_t created) = nullptr;

    // Nothing can be made: no instances, no maps.
    static SequenceHooks Default();
};
extern SequenceHooks g_SequenceHooks;

// Whether `object` is on the player's sequence stack (a sequence nested in itself is walked once).
bool Seq_IsOnStack(const QXObjectBase* object);
// Calls `onKey(index, keyframe, key)` for each key of `store` (none when it is null), with its
// keyframe and key pushed on the sequence stack, as the player walks them.
template <typename Key, typename OnKey> void Seq_ForEachKey(IKeyframeStore* store, OnKey&& onKey)
{
    if (!store) return;
    for (int32_t i = 0; i < store->getKeyframeCount(); ++i)
    {
        CKeyframeBase* keyframe = store->At(i);
        SeqStackScope keyframeScope(keyframe);
        keyframe->m_channels->ForEach(
            [&](int, CTrackKeyBase* key)
            {
                if (!key) return;
                SeqStackScope keyScope(key);
                onKey(i, keyframe, static_cast<Key*>(key));
            });
    }
}
// Applies `sequence`'s loop mode to a head: ping-pong folds it (turning the direction), loop wraps
// it, play-once clamps it and reports the end. `wrapped` is only ever set.
void HandleSequenceWrapping(CSequence* sequence, float& head, float& direction, bool& finished,
                            bool& wrapped);
// The keyframe of `store` in force at `head` of a sequence `length` frames long: the one holding
// the head, else the last one when the head is at the length and its span ends there; -1 none.
int32_t Seq_ActiveKeyframe(IKeyframeStore* store, float head, float length);
// The first key of the keyframe in force (Seq_ActiveKeyframe), or null.
CTrackKeyBase* Seq_KeyInForce(IKeyframeStore* store, float head, float length);
// The keyframe ranges of `track`'s keys passed in a step from `lastHead` to `head`, for drawing
// nested sequences.
bool GetTrackKeyRanges(float head, float lastHead, float direction, float speedScale,
                       CSequenceBaseTrack* track, CSequence* sequence, int32_t firsts[2], int32_t lasts[2]);
