#pragma once
// Sequences and the sequence manager.
//
// A sequence (kind 7, class "Sequence") is an asset: a timeline of a given length with tracks,
// message-event and moment keyframes, playback settings and script methods for its events. The
// manager owns every sequence and every playing sequence instance (Sequence_Instance.h) in
// id-indexed tables (slots reused, capacity doubling from 1; with the collector the tables'
// objects are its global roots), keeps the track registry, and runs the per-step player and the
// sequences' events. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/TimeLine/Sequence_Keyframe.h"
#include "Files/TimeLine/Sequence_Track.h"
#include "Platform/HashMap.h"

class CRoom;
struct RValue;

// The event numbers of a sequence's event pairs, with the member the bound method goes to.
constexpr int32_t kSequenceEventCount = 7;
extern const char* const g_SequenceEventMembers[kSequenceEventCount];

class CSequence : public CSequenceBaseClass
{
public:
    int32_t m_id = -1;
    char* m_name = nullptr; // engine heap, owned, or null
    int32_t m_loopmode = 0; // 0 play once, 1 loop, 2 ping-pong
    float m_playbackSpeed = 30;
    int32_t m_playbackSpeedType = 0; // 0 frames per second, 1 frames per game step
    float m_length = 0;
    float m_xorigin = 0;
    float m_yorigin = 0;
    float m_volume = 1;
    bool m_fromFile = false;
    CKeyFrameStore<CMessageEventKey>* m_messageEvents;
    CKeyFrameStore<CMomentEventKey>* m_momentEvents;
    CSequenceBaseTrack* m_firstTrack = nullptr;
    CSequenceBaseTrack* m_lastTrack = nullptr;
    int32_t m_eventScriptCount = 0;
    CHashMap<int, int, 7>* m_eventFunctions; // event number -> function id
    const int64_t m_serial;                  // unique for the run: tells a reused id apart

    // The "event_*" members hold the real -1.
    CSequence();
    // Without the collector the stores and the top-level tracks go too.
    ~CSequence() override;

    // The two stores and the top-level tracks.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;

    // Puts `track` at the front of the top-level list (its parent stays unset).
    void AddTrack(CSequenceBaseTrack* track);
    // Appends to `out` every distinct object index the instance tracks name, in the order a walk
    // of the tracks (into nested sequences, clip masks and sub-tracks) first meets them.
    void GetObjectIDs(std::vector<int32_t>& out);
};

class CSequenceInstance;

class CSequenceManager
{
public:
    CSequence** m_sequences = nullptr;
    int32_t m_sequenceCount = 0;
    int32_t m_sequenceCapacity = 0;
    CSequenceInstance** m_instancesTable = nullptr;
    int32_t m_instanceCount = 0;
    int32_t m_instanceCapacity = 0;
    // Track id -> track (Sequence_Track.h).
    CHashMap<int, CSequenceBaseTrack*, 7> m_trackRegistry;

    ~CSequenceManager() { Clean(); }

    // A new sequence in the first empty slot (its id), rooted with the collector; null when no
    // slot could be found.
    CSequence* GetNewSequence();
    // Takes the sequence out of its slot; with the collector it leaves the roots, otherwise it is
    // deleted. Null is ignored.
    void FreeSequence(CSequence* sequence);
    CSequence* GetSequenceFromID(int32_t id) const;
    // The first sequence in slot order named exactly `name`; unnamed sequences never match.
    CSequence* GetSequenceFromName(const char* name) const;
    bool IsLiveSequence(const CSequence* sequence) const;
    // Empties both tables: with the collector their objects leave the roots, otherwise they are
    // deleted.
    void Clean();

    // A new sequence instance in the first empty slot (its id), rooted with the collector.
    CSequenceInstance* GetNewInstance();
    // Releases the instance's driven instances and emitters, then as FreeSequence.
    void FreeInstance(CSequenceInstance* instance);
    CSequenceInstance* GetInstanceFromID(int32_t id);
    // Puts the room's placed sequences (`count` sequence indices as 32-bit words at `list`, in
    // the data file) on a layer "Sequence" at depth 0, as elements without runtime data; indices
    // naming no sequence are passed over.
    void BuildRoomSequences(CRoom* room, const uint8_t* list, int32_t count);
    // The step's update of the room's sequence instances: heads advanced and wrapped, tracks
    // evaluated and applied, message and moment events collected and fired.
    void UpdateInstancesForRoom(CRoom* room);
    // Calls the sequence method of event (type, subtype) (begin step, step, end step, the
    // asynchronous system event and broadcasts) for every playing instance of the room.
    void PerformInstanceEvents(CRoom* room, int32_t type, int32_t subtype);
    // Calls one instance's sequence method of event (type, subtype) (create, destroy, step events
    // and clean up).
    void HandleInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
};

extern CSequenceManager g_SequenceManager;
// The next serial number of a sequence or sequence instance.
extern int64_t g_SequenceSerial;
// The number of sequences the data file's sequence chunk made.
extern int32_t g_CurrSequenceID;

// The sequence a script value names: an object value must be a sequence object (else null); any
// other value is read as a sequence id (QXGetInt32, raising for kinds that are not numbers) and
// gives that sequence or null. Owned by the sequence manager.
CSequence* GetSequenceFromRValue(const RValue* value);

// Empties the sequence tables, then the curve table (shut-down, and before a data file loads).
void FINALIZE_Sequence_Main();
