#pragma once
// Sequences and the sequence manager.
//
// A sequence (kind 7, class "Sequence") is an asset: a timeline of a given length with tracks,
// message-event and moment keyframes, playback settings and script methods for its events. The
// manager owns every sequence in an id-indexed table (slots reused, capacity doubling from 1;
// with the collector the table's sequences are its global roots) and keeps the track registry.
// Playing instances land with the player; until then the manager holds none: no instance can be
// made, and the per-step calls find nothing to do. Main thread only.
#include <cstdint>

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

    // The "event_*" members hold the real -1.
    CSequence();
    // Without the collector the stores and the top-level tracks go too.
    ~CSequence() override;

    // The two stores and the top-level tracks.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;

    // Puts `track` at the front of the top-level list (its parent stays unset).
    void AddTrack(CSequenceBaseTrack* track);
};

class CSequenceInstance;

class CSequenceManager
{
public:
    CSequence** m_sequences = nullptr;
    int32_t m_sequenceCount = 0;
    int32_t m_sequenceCapacity = 0;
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
    // Empties the table: with the collector its sequences leave the roots, otherwise they are
    // deleted.
    void Clean();

    // Raises event (type, subtype) for the room's sequence instances.
    void PerformInstanceEvents(CRoom* room, int32_t type, int32_t subtype);
    // Advances the room's sequence instances by one step.
    void UpdateInstancesForRoom(CRoom* room);
    // Puts the room's placed sequences (the list at `list` in the data file) on its layers.
    void BuildRoomSequences(CRoom* room, const uint8_t* list);
    // The playing sequence of `id`; null (none exist).
    CSequenceInstance* GetInstanceFromID(int32_t id);
    // A new playing sequence; null (none can be made yet).
    CSequenceInstance* GetNewInstance();
    // Removes and frees a playing sequence; nothing for null.
    void FreeInstance(CSequenceInstance* instance);
    // Runs event (type, subtype) of the playing sequence's asset.
    void HandleInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
};

extern CSequenceManager g_SequenceManager;
// The number of sequences the data file's sequence chunk made.
extern int32_t g_CurrSequenceID;

// The sequence a script value names: an object value must be a sequence object (else null); any
// other value is read as a sequence id (QXGetInt32, raising for kinds that are not numbers) and
// gives that sequence or null. Owned by the sequence manager.
CSequence* GetSequenceFromRValue(const RValue* value);

// Empties the sequence table, then the curve table (shut-down, and before a data file loads).
void FINALIZE_Sequence_Main();
