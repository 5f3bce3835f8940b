/*
 * Manages playing sequences: the table they live in, the sounds and object instances their tracks
 * drive, and the rules for moving the play head. The track tree is walked with the current path on
 * g_SeqStack, and a snapshot of that path is the key under which an instance stores its audio and
 * object records, so a nested sequence reached by two paths gets separate records. Those records
 * are what pausing, marking and cleaning up later go through. An instance must give up its driven
 * objects and emitters before it leaves the table, which FreeInstance sees to.
 */
#include "Files/TimeLine/Sequence_Instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sound/Audio_Control.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/WadReader.h"
#include "Files/TimeLine/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

SequenceHooks g_SequenceHooks = SequenceHooks::Default();

SequenceHooks SequenceHooks::Default()
{
    // Callers such as MakeInstance test a hook before using it, so one that was not filled in
    // simply does nothing.
    return {};
}

// ---------------------------------------------------------------------------------------------
// Snapshot-keyed records

uint32_t CHashMapCalculateHash(const SeqRecordPath& key)
{
    // The path's own hash is mixed further with the MurmurHash3 finaliser, which spreads
    // differences over all bits. Nothing but the path goes in, so equal paths still hash alike, as
    // CHashMapCompareKeys requires.
    uint32_t hash = CHashMapCalculateHash(key.path);
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    hash ^= hash >> 16;
    return hash;
}

bool CHashMapCompareKeys(const SeqRecordPath& a, const SeqRecordPath& b)
{
    return CHashMapCompareKeys(a.path, b.path);
}

// The result points into the map's own entry, so do not hold it across an Insert, Delete or Clear.
template <typename Record> Record* SeqSnapshotMap<Record>::Find(const CSeqStackSnapshot& key)
{
    Entry* entry = m_map.FindCheckKey(SeqRecordPath{key});
    return entry ? &entry->record : nullptr;
}

template <typename Record>
Record* SeqSnapshotMap<Record>::Insert(const CSeqStackSnapshot& key, const Record& record)
{
    // A known path keeps its entry and its copied key; just the record is replaced.
    if (Entry* entry = m_map.FindCheckKey(SeqRecordPath{key}))
    {
        entry->record = record;
        return &entry->record;
    }
    // The map needs its own copy of the path, because the stored key must outlive the caller's
    // array. An empty path still allocates one slot.
    auto** copy = static_cast<QXObjectBase**>(MemoryManager::Alloc(
        uint64_t(std::max(key.count, 1)) * sizeof(QXObjectBase*), __FILE__, __LINE__, false));
    std::copy(key.entries, key.entries + key.count, copy);
    const SeqRecordPath stored{CSeqStackSnapshot{key.count, copy}};
    m_map.Insert(stored, Entry{record, copy});
    // The entry is looked up again to return the address of the stored record, not that of the
    // temporary passed in.
    return &m_map.FindCheckKey(stored)->record;
}

template <typename Record> void SeqSnapshotMap<Record>::Delete(const CSeqStackSnapshot& key)
{
    Entry* entry = m_map.FindCheckKey(SeqRecordPath{key});
    if (!entry) return;
    // The copy is the array the stored key points to, so it is remembered before the entry goes
    // and freed only once the map no longer compares against it.
    QXObjectBase** copy = entry->copy;
    m_map.DeleteCheckKey(SeqRecordPath{key});
    MemoryManager::Free(copy);
}

template <typename Record> void SeqSnapshotMap<Record>::Clear()
{
    // The path copies are freed first, while the entries that name them can still be walked. The
    // keys dangle from then until Init has set the map up anew.
    m_map.ForEach([](const SeqRecordPath&, Entry& entry) { MemoryManager::Free(entry.copy); });
    MemoryManager::Free(m_map.m_elements);
    m_map.m_curSize = 8;
    m_map.Init();
}

// The member bodies are in this source file, so both record types are instantiated here for other
// units to link against.
template class SeqSnapshotMap<CSeqTrackAudioInfo>;
template class SeqSnapshotMap<CSeqTrackInstanceInfo>;

// ---------------------------------------------------------------------------------------------
// Sequence instances

namespace
{
// Without the collector an instance owns its evaluation tree.
void DeleteNodes(TrackEvalNode* node)
{
    // Siblings are handled by the loop and children by recursion, so the depth follows the tree's
    // levels, not its width. The next pointer is read before the node is deleted.
    while (node)
    {
        TrackEvalNode* next = node->m_next;
        DeleteNodes(node->m_firstChild);
        delete node;
        node = next;
    }
}

// The instance a record names, when it still exists.
CInstance* RecordInstance(const CSeqTrackInstanceInfo& record)
{
    return record.instance >= 0 ? CInstance::Find(record.instance) : nullptr;
}

// Releases a driven instance from a sequence's control.
void Release(CInstance* instance)
{
    instance->m_InstFlags &= ~INSTANCE_IN_SEQUENCE;
    instance->m_pOwningSequence = nullptr;
}

CInstance* MakeInstance(int32_t object, int32_t layer, CSequenceInstance* owner)
{
    // Layer -1 means no particular layer, and the object is created at depth 0 instead. Without
    // the matching hook the result is null, which callers treat as nothing made.
    if (layer == -1)
        return g_SequenceHooks.createAtDepth ? g_SequenceHooks.createAtDepth(object, 0, 0, 0, owner)
                                             : nullptr;
    return g_SequenceHooks.createOnLayer ? g_SequenceHooks.createOnLayer(object, 0, 0, layer, owner)
                                         : nullptr;
}

// Calls `onTrack` for each track of a list and, through sequence tracks, clip masks and sub-tracks,
// every track below it, with the path pushed as the player pushes it.
template <typename OnTrack> void WalkTracks(CSequenceBaseTrack* tracks, OnTrack& onTrack);

template <typename OnTrack> void WalkTrack(CSequenceBaseTrack* track, OnTrack& onTrack)
{
    // The track stays on the stack until this call returns, so everything walked below has it in
    // its path. Those paths must match the ones the player builds, or the records would not be
    // found again.
    SeqStackScope pushed(track);
    if (track->m_type == kSeqTrackSequence)
    {
        Seq_ForEachKey<CSequenceTrackKey>(track->getKeyframeStore(),
                                          [&](int32_t, CKeyframeBase*, CSequenceTrackKey* key)
                                          {
                                              if (key->m_sequenceId == -1) return;
                                              CSequence* nested =
                                                  g_SequenceManager.GetSequenceFromID(key->m_sequenceId);
                                              // A sequence already on the stack is not entered,
                                              // which ends the recursion when sequences contain
                                              // each other. Reached again by a separate path it is
                                              // walked once more, as each path needs its own
                                              // records.
                                              if (!nested || Seq_IsOnStack(nested)) return;
                                              SeqStackScope sequenceScope(nested);
                                              WalkTracks(nested->m_firstTrack, onTrack);
                                          });
    }
    if (track->m_type == kSeqTrackClipMask)
    {
        auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
        WalkTracks(clip->m_mask, onTrack);
        WalkTracks(clip->m_subject, onTrack);
    }
    // The callback comes after nested sequences and masks but before the sub-tracks, at a moment
    // when this track is on top of the stack.
    onTrack(track);
    WalkTracks(track->m_firstSub, onTrack);
}

template <typename OnTrack> void WalkTracks(CSequenceBaseTrack* tracks, OnTrack& onTrack)
{
    for (CSequenceBaseTrack* track = tracks; track; track = track->m_next)
        WalkTrack(track, onTrack);
}

} // namespace

// Table ids are reused once a slot is free, so the serial is what tells a new instance from an old
// one that had the same id.
CSequenceInstance::CSequenceInstance() : m_serial(g_SequenceSerial++)
{
    m_objectType = OBJECT_KIND_SEQUENCE_INSTANCE;
    SeqObject_Setup(this, "SequenceInstance");
    JS_SequenceInstanceObjectConstructor(this);
}

CSequenceInstance::~CSequenceInstance()
{
    ReleaseSlot();
    if (!g_fGarbageCollection)
    {
        // Sounds are stopped while the audio records still exist, since these hold the only sound
        // and emitter handles used here; clearing the map first would lose them.
        StopAllSounds(); // no pre-free without the collector
        DeleteNodes(m_activeTracks);
    }
    m_activeTracks = nullptr;
    m_audio.Clear();
    m_instances.Clear();
}

bool CSequenceInstance::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    // If the base class declines, the references are not followed again.
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(m_sequence)) AddGCRefObj(sequence, false);
    if (m_activeTracks) AddGCRefObj(m_activeTracks, false);
    // Driven instances and track keys are held by plain ids and pointers in the map, which the
    // collector cannot see by itself. Without these calls a key could be reclaimed while its
    // record still points to it.
    m_instances.ForEach(
        [](CSeqTrackInstanceInfo& record)
        {
            if (CInstance* instance = RecordInstance(record)) AddGCRefObj(AsObject(instance), false);
            if (record.key) AddGCRefObj(record.key, false);
        });
    return true;
}

void CSequenceInstance::PreFree()
{
    StopAllSounds();
}

void CSequenceInstance::Free(bool keepSmallHash)
{
    // The sounds go first, while the audio records are still intact, and only then is the object
    // itself freed.
    PreFree();
    CSequenceBaseClass::Free(keepSmallHash);
}

void CSequenceInstance::SetupInstances(CSequenceBaseTrack* tracks, int32_t replace, int32_t replacement,
                                       int32_t layer)
{
    // One number carries two meanings: below 10000 it is an object to create, otherwise the id of
    // an existing instance. 12 gives object 12 with instance -1 and is owned; 100005 gives object
    // -1 with instance 100005 and is not owned.
    const bool objectOverride = replacement < 10000;
    const int32_t object = objectOverride ? replacement : -1;
    const int32_t instance = objectOverride ? -1 : replacement;
    auto onTrack = [&](CSequenceBaseTrack* track)
    {
        if (track->m_type != kSeqTrackInstance) return;
        Seq_ForEachKey<CInstanceTrackKey>(
            track->getKeyframeStore(),
            [&](int32_t, CKeyframeBase*, CInstanceTrackKey* key)
            {
                // Keys without an object leave before the comparison below, so passing -1 as
                // `replace` matches no key and the call just creates what is lacking.
                if (key->m_objectIndex == -1) return;
                const CSeqStackSnapshot path = g_SeqStack.Snapshot();
                CSeqTrackInstanceInfo* record = m_instances.Find(path);
                // -3 replaces on each key that has an object, whatever that object is.
                if (replace == -3 || key->m_objectIndex == replace)
                {
                    if (record)
                    {
                        if (CInstance* driven = RecordInstance(*record))
                        {
                            // An instance made by this sequence goes away with its record, while
                            // one that was handed in lives on.
                            if (record->owned)
                                Command_Destroy(driven);
                            else
                                Release(driven); // no longer under this sequence's control
                        }
                        m_instances.Delete(path);
                    }
                    // An object replacement is only noted here with instance -1. It is created
                    // when a later call comes by this path without replacing it.
                    m_instances.Insert(path, CSeqTrackInstanceInfo{key, object, instance, objectOverride});
                    return;
                }
                if (record)
                {
                    // This is the second step of an object replacement: the record names an object
                    // but has no instance yet. Records already filled are left as they are, so
                    // repeated calls create no duplicates.
                    if (record->object != -1 && record->instance == -1)
                        if (CInstance* made = MakeInstance(record->object, layer, this))
                            record->instance = made->m_ID;
                    return;
                }
                // If creation fails no record is stored, so the next call tries again. The object
                // field stays -1 because the key's own object is used, not a replacement.
                if (CInstance* made = MakeInstance(key->m_objectIndex, layer, this))
                    m_instances.Insert(path, CSeqTrackInstanceInfo{key, -1, made->m_ID, true});
            });
    };
    WalkTracks(tracks, onTrack);
}

void CSequenceInstance::SetupAudioEmitters(CSequenceBaseTrack* tracks)
{
    auto onTrack = [&](CSequenceBaseTrack* track)
    {
        if (track->m_type != kSeqTrackAudio) return;
        Seq_ForEachKey<CAudioTrackKey>(track->getKeyframeStore(),
                                       [&](int32_t, CKeyframeBase*, CAudioTrackKey* key)
                                       {
                                           if (key->m_soundIndex == -1) return;
                                           const CSeqStackSnapshot path = g_SeqStack.Snapshot();
                                           // A path that has a record keeps it, so calling this
                                           // again does not create a second emitter.
                                           if (m_audio.Find(path)) return;
                                           const int32_t emitter = Audio_CreateEmitter();
                                           // Without an emitter no record is stored, which leaves
                                           // the path open for another attempt.
                                           if (emitter != -1)
                                               m_audio.Insert(path, CSeqTrackAudioInfo{-1, 1, emitter});
                                       });
    };
    WalkTracks(tracks, onTrack);
}

void CSequenceInstance::CleanUpInstances()
{
    m_instances.ForEach(
        [](CSeqTrackInstanceInfo& record)
        {
            CInstance* driven = RecordInstance(record);
            if (!driven) return;
            // Control is given up before the destroy command, so the instance no longer points to
            // this sequence when it runs. Instances that are not owned are just set free.
            Release(driven);
            if (record.owned) Command_Destroy(driven);
            // Clearing the id keeps the record but makes a second clean-up pass over it.
            record.instance = -1;
        });
}

void CSequenceInstance::SetInstanceInSequenceStatus(bool on)
{
    m_instances.ForEach(
        [this, on](CSeqTrackInstanceInfo& record)
        {
            CInstance* driven = RecordInstance(record);
            if (!driven) return;
            if (!on)
            {
                Release(driven);
                return;
            }
            driven->m_InstFlags |= INSTANCE_IN_SEQUENCE;
            driven->m_pOwningSequence = this;
            // The instance now refers to this sequence instance, and the collector is told of that
            // new reference.
            DeterminePotentialRoot(AsObject(driven), this);
        });
}

void CSequenceInstance::CleanupAudioEmitters()
{
    m_audio.ForEach(
        [](CSeqTrackAudioInfo& record)
        {
            if (record.emitter < 0) return;
            Audio_StopSound(record.sound);
            Audio_ReleaseEmitter(record.emitter);
            // Marking the record as spent keeps StopAllSounds from releasing the same emitter
            // again when the destructor calls it later.
            record.emitter = record.sound = -1;
        });
}

void CSequenceInstance::StopAllSounds()
{
    m_audio.ForEach(
        [](CSeqTrackAudioInfo& record)
        {
            Audio_StopSound(record.sound);
            if (record.emitter >= 0) Audio_ReleaseEmitter(record.emitter);
        });
    // CleanupAudioEmitters leaves spent records behind; here they are dropped, so
    // SetupAudioEmitters can create new emitters for the same paths.
    m_audio.Clear();
}

void CSequenceInstance::Pause()
{
    if (m_paused) return;
    m_paused = true;
    m_audio.ForEach(
        [](CSeqTrackAudioInfo& record)
        {
            if (!Audio_SoundIsPaused(record.sound)) Audio_PauseSound(record.sound);
        });
    // While paused, the driven objects are no longer under the sequence's control.
    SetInstanceInSequenceStatus(false);
}

void CSequenceInstance::Play()
{
    // Only sounds are resumed here, including ones paused by other code in the meantime. The
    // control over driven objects that Pause gave up is not taken back by this method.
    if (!m_paused) return;
    m_paused = false;
    m_audio.ForEach(
        [](CSeqTrackAudioInfo& record)
        {
            if (Audio_SoundIsPaused(record.sound)) Audio_ResumeSound(record.sound);
        });
}

// ---------------------------------------------------------------------------------------------
// Heads and keyframes

void HandleSequenceWrapping(CSequence* sequence, float& head, float& direction, bool& finished, bool& wrapped)
{
    // `finished` is reset on each call, but `wrapped` is only ever set to true, so the caller has
    // to clear it beforehand.
    finished = false;
    if (!sequence) return;
    const float length = sequence->m_length;
    switch (sequence->m_loopmode)
    {
    case 2:
    {
        // Back-and-forth play folds the head into the range and derives the direction from the
        // number of whole lengths covered. With length 10, head 12 leaves 2 after one turn, which
        // is odd, so the head becomes 8 and runs backwards. Head -3 becomes 3 and runs forwards.
        if (head >= 0 && head < length) return;
        head = std::fabs(head);
        // A length of 0 or less has nothing to fold into: the head stays where it is.
        if (!(length > 0)) return;
        const float w = fwrap(head, length);
        const double turns = std::floor(double(head) / double(length));
        const bool odd = std::fmod(turns, 2.0) != 0;
        head = odd ? length - w : w;
        direction = odd ? -1.0f : 1.0f;
        wrapped = true;
        return;
    }
    case 1:
        // The test has to see the head before it is wrapped, because afterwards it is back inside
        // the range.
        if (head < 0 || head >= length) wrapped = true;
        if (length > 0) head = fwrap(head, length);
        return;
    case 0:
        // Playing once clamps the head at both ends, but finishes only when it is moving outwards.
        // A head at 0 that plays forwards is just starting and goes on.
        if (head <= 0)
        {
            head = 0;
            if (direction < 0) finished = wrapped = true;
        }
        else if (head >= length)
        {
            head = length;
            if (direction > 0) finished = wrapped = true;
        }
        return;
    default:
        return;
    }
}

int32_t Seq_ActiveKeyframe(IKeyframeStore* store, float head, float length)
{
    if (!store) return -1;
    const int32_t at = store->KeyframeContaining(head);
    if (at >= 0) return at;
    const int32_t n = store->getKeyframeCount();
    // The head may stand exactly at the sequence's end, where no keyframe contains it. If the last
    // keyframe ends there too, it still counts: with length 60, one at frame 50 lasting 10 stays
    // active at head 60. Exact comparison works because HandleSequenceWrapping sets a clamped head
    // to the length itself.
    if (n == 0 || head != length) return -1;
    const CKeyframeBase* last = store->At(n - 1);
    return last->m_frame + last->m_length == length ? n - 1 : -1;
}

CTrackKeyBase* Seq_KeyInForce(IKeyframeStore* store, float head, float length)
{
    const int32_t at = Seq_ActiveKeyframe(store, head, length);
    return at >= 0 ? store->At(at)->FirstKey() : nullptr;
}

bool GetTrackKeyRanges(float head, float lastHead, float direction, float speedScale,
                       CSequenceBaseTrack* track, CSequence* sequence, int32_t firsts[2], int32_t lasts[2])
{
    if (!track || !sequence) return false;
    IKeyframeStore* store = track->getKeyframes();
    if (!store) return false;
    // The range lookup wants speed and direction apart, so a negative speed is turned into a
    // reversed direction. Scale -2 with playback speed 30 and direction 1 gives speed 60 and
    // direction -1.
    const float e = speedScale * sequence->m_playbackSpeed;
    const float d = e < 0 ? -direction : direction;
    return store->GetKeyframeIndexRanges(sequence->m_loopmode, std::fabs(e), sequence->m_length, lastHead,
                                         head, d, firsts, lasts, false);
}

// ---------------------------------------------------------------------------------------------
// The instance table and the room's sequences

CSequenceInstance* CSequenceManager::GetNewInstance()
{
    auto* instance = new CSequenceInstance();
    // The count equals the capacity only when no slot is free. The table then doubles: 1, 2, 4, 8
    // and so on.
    if (m_instanceCount == m_instanceCapacity)
    {
        const int32_t grown = m_instanceCapacity == 0 ? 1 : m_instanceCapacity * 2;
        m_instancesTable = static_cast<CSequenceInstance**>(MemoryManager::ReAlloc(
            m_instancesTable, uint64_t(grown) * sizeof(CSequenceInstance*), __FILE__, __LINE__, false));
        // Null marks a free slot, so the added part must be cleared before the search below reads
        // it.
        std::fill(m_instancesTable + m_instanceCapacity, m_instancesTable + grown, nullptr);
        m_instanceCapacity = grown;
    }
    // The lowest free slot is taken and its index becomes the id, so ids of freed instances come
    // back into use.
    for (int32_t i = 0; i < m_instanceCapacity; ++i)
    {
        if (m_instancesTable[i]) continue;
        m_instancesTable[i] = instance;
        instance->m_id = i;
        ++m_instanceCount;
        // As a global object the instance stays alive with no script reference to it, until
        // FreeInstance removes it again.
        if (g_fGarbageCollection) AddGlobalObject(instance);
        return instance;
    }
    delete instance;
    return nullptr;
}

void CSequenceManager::FreeInstance(CSequenceInstance* instance)
{
    if (!instance) return;
    // Both clean-ups run while the instance is still in the table, so code triggered by destroying
    // the driven objects can still find it by id.
    instance->CleanUpInstances();
    instance->CleanupAudioEmitters();
    for (int32_t i = 0; i < m_instanceCapacity; ++i)
    {
        if (m_instancesTable[i] != instance) continue;
        m_instancesTable[i] = nullptr;
        --m_instanceCount;
        break;
    }
    // With the collector on, only the global reference is dropped, and script code that still
    // holds the instance keeps it alive. Otherwise it is deleted at once, and the pointer must not
    // be used afterwards.
    if (g_fGarbageCollection)
        RemoveGlobalObject(instance);
    else
        delete instance;
}

CSequenceInstance* CSequenceManager::GetInstanceFromID(int32_t id)
{
    // An id in range may still give null, since freed slots stay in the table.
    return id >= 0 && id < m_instanceCapacity ? m_instancesTable[id] : nullptr;
}

void CSequenceManager::BuildRoomSequences(CRoom* room, const uint8_t* list, int32_t count)
{
    if (!room || !list || count <= 0) return;
    CLayer* layer = CLayerManager::AddLayer(room, 0, "Sequence");
    if (!layer) return;
    // The watermark is only ever raised, so it never falls below the id of a layer already in use.
    if (CLayerManager::m_LayerIDWatermark < layer->m_id) CLayerManager::SetLayerIndexWatermark(layer->m_id);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = Wad_IntWord(list, i);
        // Entries that name no existing sequence are skipped one by one, and the rest of the list
        // still gets its elements.
        if (index < 0 || index >= m_sequenceCount || !GetSequenceFromID(index)) continue;
        CLayerSequenceElement* element = CLayerManager::GetNewSequenceElement();
        element->m_sequenceIndex = index;
        // The element starts with no playing instance; just the sequence is known at this point.
        element->m_instanceIndex = -1;
        element->m_x = element->m_y = 0;
        CLayerManager::AddNewElement(room, layer, element, false);
    }
}

void CSequence::GetObjectIDs(std::vector<int32_t>& out)
{
    // Gathers each object index once, in the order first met, and adds to whatever `out` already
    // holds. The local struct is there so that its two methods can call each other while sharing
    // the lists.
    struct Collect
    {
        std::vector<int32_t>& out;
        std::vector<CSequence*> walked; // a sequence nested in itself is walked once
        void Tracks(CSequenceBaseTrack* track)
        {
            for (; track; track = track->m_next)
                Track(track);
        }
        void Track(CSequenceBaseTrack* track)
        {
            IKeyframeStore* store = track->getKeyframeStore();
            if (track->m_type == kSeqTrackSequence && store)
                for (int32_t i = 0; i < store->getKeyframeCount(); ++i)
                    store->At(i)->m_channels->ForEach(
                        [this](int, CTrackKeyBase* key)
                        {
                            if (!key) return;
                            const int32_t id = static_cast<CSequenceTrackKey*>(key)->m_sequenceId;
                            CSequence* nested = g_SequenceManager.GetSequenceFromID(id);
                            // Here a sequence is walked once however many paths lead to it, unlike
                            // in WalkTrack, because only the set of objects matters.
                            if (!nested || std::find(walked.begin(), walked.end(), nested) != walked.end())
                                return;
                            // It is noted before its tracks are entered, so sequences that contain
                            // each other cannot recurse without end.
                            walked.push_back(nested);
                            Tracks(nested->m_firstTrack);
                        });
            if (track->m_type == kSeqTrackClipMask)
            {
                auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
                Tracks(clip->m_mask);
                Tracks(clip->m_subject);
            }
            if (track->m_type == kSeqTrackInstance && store)
                for (int32_t i = 0; i < store->getKeyframeCount(); ++i)
                    store->At(i)->m_channels->ForEach(
                        [this](int, CTrackKeyBase* key)
                        {
                            if (!key) return;
                            const int32_t object = static_cast<CInstanceTrackKey*>(key)->m_objectIndex;
                            if (object != -1 && std::find(out.begin(), out.end(), object) == out.end())
                                out.push_back(object);
                        });
            Tracks(track->m_firstSub);
        }
    };
    // The list of walked sequences starts with this one, so a track that nests it in itself is not
    // followed.
    Collect collect{out, {this}};
    collect.Tracks(m_firstTrack);
}
