#pragma once
// Sequences as rooms and the step see them. Sequence assets and their playing instances land
// with the sequence module; until then the manager holds none: no sequence exists, no instance
// can be made, and the per-step calls find nothing to do. Main thread only.
#include <cstdint>

class CRoom;
struct RValue;

// A sequence asset (none exist yet).
class CSequence;
// A playing sequence (none exist yet).
class CSequenceInstance;

class CSequenceManager
{
public:
    // Raises event (type, subtype) for the room's sequence instances.
    void PerformInstanceEvents(CRoom* room, int32_t type, int32_t subtype);
    // Advances the room's sequence instances by one step.
    void UpdateInstancesForRoom(CRoom* room);
    // Puts the room's placed sequences (the list at `list` in the data file) on its layers.
    void BuildRoomSequences(CRoom* room, const uint8_t* list);
    // The sequence of `id`; null (none exist).
    CSequence* GetSequenceFromID(int32_t id);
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

// The sequence a script value names: a struct value must be a sequence object (else null); any
// other value is read as a sequence id (QXGetInt32, raising for kinds that are not numbers) and
// gives that sequence or null. Sequence objects come with the sequence module; until then no
// struct is one. Owned by the sequence manager.
CSequence* GetSequenceFromRValue(const RValue* value);
