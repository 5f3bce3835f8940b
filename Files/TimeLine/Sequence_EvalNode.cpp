/*
 * Builds and marks the evaluation nodes, and keeps the stack of objects that names the player's
 * current path. Snapshots of that stack serve as hash map keys, so hashing and comparison both
 * work on the identity and order of the objects.
 */
#include "Files/TimeLine/Sequence_EvalNode.h"

#include <cstdlib>

#include "Files/TimeLine/Sequence_Manager.h"
#include "Files/TimeLine/Sequence_Properties.h"

CSeqStack g_SeqStack;

TrackEvalNode::TrackEvalNode()
{
    m_objectType = OBJECT_KIND_TRACK_EVAL_NODE;
    SeqObject_Setup(this, "SequenceEvalNode");
    JS_SequenceEvalNodeObjectConstructor(this);
}

TrackEvalNode::~TrackEvalNode()
{
    // Released before the node's members go; the base destructor's second call is harmless.
    ReleaseSlot();
}

bool TrackEvalNode::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_track)
    {
        AddGCRefObj(m_track, false);
        // The sequence field has no default value, so the track's type is tested before it is
        // read.
        if (m_track->m_type == kSeqTrackSequence && m_eval.sequence) AddGCRefObj(m_eval.sequence, false);
    }
    if (m_next) AddGCRefObj(m_next, false);
    if (m_parent) AddGCRefObj(m_parent, false);
    if (m_firstChild) AddGCRefObj(m_firstChild, false);
    return true;
}

uint32_t CHashMapCalculateHash(const CSeqStackSnapshot& key)
{
    uint32_t hash = 0;
    for (int32_t i = 0; i < key.count; ++i)
    {
        // Only the low 32 bits of an address count; CHashMapCompareKeys separates keys that
        // collide.
        const uint32_t v = uint32_t(reinterpret_cast<uintptr_t>(key.entries[i]));
        const uint32_t k = uint32_t(i + 7) % 32;
        hash ^= (v >> k) | (v << (31 - k));
    }
    return hash;
}

bool CHashMapCompareKeys(const CSeqStackSnapshot& a, const CSeqStackSnapshot& b)
{
    if (a.count != b.count) return false;
    for (int32_t i = 0; i < a.count; ++i)
        if (a.entries[i] != b.entries[i]) return false;
    return true;
}

CSeqStack::~CSeqStack()
{
    std::free(m_entries);
}

void CSeqStack::Push(QXObjectBase* object)
{
    if (m_count >= m_capacity)
    {
        // Capacity runs 1, 2, 4, 8; growing may move the array, which leaves earlier snapshots
        // pointing at the old one.
        const int32_t grown = m_capacity == 0 ? 1 : m_capacity * 2;
        // The system heap: the stack lives until the process ends, past the engine heap's shutdown.
        void* entries = std::realloc(m_entries, size_t(grown) * sizeof(QXObjectBase*));
        if (!entries) std::abort();
        m_entries = static_cast<QXObjectBase**>(entries);
        m_capacity = grown;
    }
    m_entries[m_count++] = object;
}
