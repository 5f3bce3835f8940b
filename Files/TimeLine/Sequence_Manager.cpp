/*
 * Builds sequences and keeps them in a table whose slot index is the sequence's id. A sequence
 * comes from GetNewSequence, is found again by id, by name or from a script value, and leaves
 * through FreeSequence or Clean. Who destroys it depends on g_fGarbageCollection: with the
 * collector the table's objects are global roots and releasing one only drops that root, without
 * it the release deletes the object at once. The destructor and Mark4GC follow the same split for
 * the keyframe stores and tracks.
 */
#include "Files/TimeLine/Sequence_Manager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/RValue.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

CSequenceManager g_SequenceManager;
int64_t g_SequenceSerial = 0;
int32_t g_CurrSequenceID = 0;

const char* const g_SequenceEventMembers[kSequenceEventCount] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system",
};

// ---------------------------------------------------------------------------------------------
// Sequences

CSequence::CSequence()
    : m_messageEvents(new CKeyFrameStore<CMessageEventKey>()),
      m_momentEvents(new CKeyFrameStore<CMomentEventKey>()), m_eventFunctions(new CHashMap<int, int, 7>()),
      m_serial(g_SequenceSerial++)
{
    // GetSequenceFromRValue tests this kind before it casts an object to CSequence.
    m_objectType = OBJECT_KIND_SEQUENCE;
    SeqObject_Setup(this, "Sequence");
    JS_SequenceObjectConstructor(this);
    DeterminePotentialRoot(this, m_messageEvents);
    DeterminePotentialRoot(this, m_momentEvents);
    for (const char* member : g_SequenceEventMembers)
        SeqObject_AddReal(this, member, -1.0);
    // Kept apart from the loop because the member table holds only the members reached by event
    // number.
    SeqObject_AddReal(this, "event_broadcast_message", -1.0);
}

// With the collector on, only the function map and the name are released here. The stores and
// tracks are collected objects that Mark4GC reports, so deleting them as well would release them
// twice.
CSequence::~CSequence()
{
    ReleaseSlot();
    delete m_eventFunctions;
    m_eventFunctions = nullptr;
    QXFree(m_name);
    m_name = nullptr;
    if (g_fGarbageCollection) return;
    delete m_messageEvents;
    delete m_momentEvents;
    m_messageEvents = nullptr;
    m_momentEvents = nullptr;
    for (CSequenceBaseTrack* track = m_firstTrack; track;)
    {
        // The link is read before the delete, as it lies inside the track being destroyed.
        CSequenceBaseTrack* next = track->m_next;
        delete track;
        track = next;
    }
    m_firstTrack = m_lastTrack = nullptr;
}

bool CSequence::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_messageEvents) AddGCRefObj(m_messageEvents, false);
    if (m_momentEvents) AddGCRefObj(m_momentEvents, false);
    // Only top-level tracks are reported here; sub-tracks are not walked.
    for (CSequenceBaseTrack* track = m_firstTrack; track; track = track->m_next)
        AddGCRefObj(track, false);
    return true;
}

// Adding A, B, then C leaves the list as C, B, A. The tail is set only by the first track added,
// since later ones go in front of it.
void CSequence::AddTrack(CSequenceBaseTrack* track)
{
    if (!track) return;
    track->m_next = m_firstTrack;
    if (m_firstTrack)
        m_firstTrack->m_prev = track;
    else
        m_lastTrack = track;
    m_firstTrack = track;
    track->m_prev = nullptr;
    DeterminePotentialRoot(this, track);
}

// ---------------------------------------------------------------------------------------------
// The sequence table

CSequence* CSequenceManager::GetNewSequence()
{
    CSequence* sequence = new CSequence();
    // A full table doubles, so capacities run 1, 2, 4, 8. Otherwise the count is below the
    // capacity and the scan below has an empty slot to find.
    if (m_sequenceCount == m_sequenceCapacity)
    {
        const int32_t grown = m_sequenceCapacity == 0 ? 1 : m_sequenceCapacity * 2;
        m_sequences = static_cast<CSequence**>(MemoryManager::ReAlloc(
            m_sequences, uint64_t(grown) * sizeof(CSequence*), __FILE__, __LINE__, false));
        // The scan takes null to mean empty, so the added part must be cleared before it runs.
        std::fill(m_sequences + m_sequenceCapacity, m_sequences + grown, nullptr);
        m_sequenceCapacity = grown;
    }
    // The lowest empty slot wins: with slots 0, 2 and 3 taken, the new sequence gets id 1.
    for (int32_t i = 0; i < m_sequenceCapacity; ++i)
    {
        if (m_sequences[i]) continue;
        m_sequences[i] = sequence;
        sequence->m_id = i;
        ++m_sequenceCount;
        if (g_fGarbageCollection) AddGlobalObject(sequence);
        return sequence;
    }
    delete sequence;
    return nullptr;
}

void CSequenceManager::FreeSequence(CSequence* sequence)
{
    if (!sequence) return;
    // The slot is found by pointer, not by m_id, and emptied before the object goes. A sequence
    // that is in no slot is still released.
    for (int32_t i = 0; i < m_sequenceCapacity; ++i)
    {
        if (m_sequences[i] != sequence) continue;
        m_sequences[i] = nullptr;
        --m_sequenceCount;
        break;
    }
    if (g_fGarbageCollection)
        RemoveGlobalObject(sequence);
    else
        delete sequence;
}

CSequence* CSequenceManager::GetSequenceFromID(int32_t id) const
{
    return id >= 0 && id < m_sequenceCapacity ? m_sequences[id] : nullptr;
}

CSequence* CSequenceManager::GetSequenceFromName(const char* name) const
{
    if (!name) return nullptr;
    for (int32_t i = 0; i < m_sequenceCapacity; ++i)
    {
        CSequence* sequence = m_sequences[i];
        if (sequence && sequence->m_name && std::strcmp(sequence->m_name, name) == 0) return sequence;
    }
    return nullptr;
}

bool CSequenceManager::IsLiveSequence(const CSequence* sequence) const
{
    // The pointer is only compared, never dereferenced. With no table both ends are null and the
    // answer is false.
    return sequence && std::find(m_sequences, m_sequences + m_sequenceCapacity, sequence) !=
                           m_sequences + m_sequenceCapacity;
}

void CSequenceManager::Clean()
{
    // Sequences, then instances: the collector (or the destructors) does the rest; an instance
    // deleted without the collector stops its sounds in its destructor.
    const auto release = [](QXObjectBase* object)
    {
        if (g_fGarbageCollection)
            RemoveGlobalObject(object);
        else
            delete object;
    };
    // Each slot is emptied before its object is released, so a lookup made from a destructor no
    // longer finds it.
    for (int32_t i = 0; i < m_sequenceCapacity; ++i)
        if (CSequence* sequence = std::exchange(m_sequences[i], nullptr)) release(sequence);
    for (int32_t i = 0; i < m_instanceCapacity; ++i)
        if (CSequenceInstance* instance = std::exchange(m_instancesTable[i], nullptr)) release(instance);
    MemoryManager::Free(m_sequences);
    MemoryManager::Free(m_instancesTable);
    m_sequences = nullptr;
    m_instancesTable = nullptr;
    // Zero capacities let Clean run again, as the manager's destructor does after
    // FINALIZE_Sequence_Main, with no slots to visit.
    m_sequenceCount = m_sequenceCapacity = 0;
    m_instanceCount = m_instanceCapacity = 0;
}

void FINALIZE_Sequence_Main()
{
    g_SequenceManager.Clean();
    g_AnimCurveManager.Clean();
}

CSequence* GetSequenceFromRValue(const RValue* value)
{
    if (KIND_RValue(value) == VALUE_OBJECT)
    {
        // An object of another kind gives null at once and is never tried as an id.
        QXObjectBase* object = value->pObj;
        return object && object->m_objectType == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(object)
                                                                      : nullptr;
    }
    return g_SequenceManager.GetSequenceFromID(QXGetInt32(value, 0));
}
