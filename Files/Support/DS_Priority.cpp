/*
 * Keeps values and their priorities in two parallel arrays, joined only by a shared index, and
 * does no sorting: inserts append, while lookups and the min and max calls scan. Removal fills the
 * gap with the last entry, so live entries stay packed in slots 0 to m_count - 1 but their order
 * changes. Calls that move or free slots ask Hold_Refuses first. The text form is parsed
 * completely into a batch before the old contents are dropped.
 */
#include "Files/Support/DS_Priority.h"

#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kPriorityVersion = 502;

// Equality is what QXCompareVal reports under theprec, not identity of bits. The lowest matching
// index wins, so a duplicate value further on is reached only after the earlier one has gone.
int32_t FindEqual(const RValue* values, int32_t count, const RValue* value)
{
    for (int32_t i = 0; i < count; ++i)
        if (QXCompareVal(&values[i], value, theprec, false) == 0) return i;
    return -1;
}

// The entry of lowest (`sign` -1) or highest (+1) priority; the first of equal ones.
int32_t Extreme(const RValue* priorities, int32_t count, int32_t sign)
{
    // Starts at slot 0 without looking at the count, so callers must rule out an empty container
    // first.
    int32_t best = 0;
    // Multiplying by sign lets one test serve both directions, and the strict > keeps the earlier
    // of equal entries. With priorities 5, 2, 2 and sign -1, index 1 replaces index 0, then index
    // 2 compares as 0 and index 1 stays.
    for (int32_t i = 1; i < count; ++i)
        if (QXCompareVal(&priorities[i], &priorities[best], theprec, false) * sign > 0) best = i;
    return best;
}
} // namespace

CDS_Priority::~CDS_Priority()
{
    ReleaseContents();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (Hold_Refuses(this, DS_PRIORITY_IN_USE)) return;
    // The arrays grow separately, so their capacities can differ if the second growth is refused.
    // Both are tested here, and m_count has not moved, so the next Add simply tries again.
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity)
    {
        const int64_t slots = int64_t(m_count) + 16;
        if (!DS_GrowSlots(m_pValues, m_valueCapacity, slots)) return;
        if (!DS_GrowSlots(m_pPriorities, m_priorityCapacity, slots)) return;
    }
    DS_EnsureProxy(m_pProxy, DS_KIND_PRIORITY, this, value);
    DS_EnsureProxy(m_pProxy, DS_KIND_PRIORITY, this, priority);
    DS_StoreValue(&m_pValues[m_count], value, m_pProxy);
    DS_StoreValue(&m_pPriorities[m_count], priority, m_pProxy);
    ++m_count;
}

void CDS_Priority::Change(const RValue* value, const RValue* priority)
{
    DS_EnsureProxy(m_pProxy, DS_KIND_PRIORITY, this, value);
    DS_EnsureProxy(m_pProxy, DS_KIND_PRIORITY, this, priority);
    const int32_t i = FindEqual(m_pValues, m_count, value);
    if (i < 0) return;
    // The copy is made before the old priority is freed, because `priority` may point at that very
    // slot, for instance when it came from Find. The final assignment hands the copy's reference
    // to the slot, which is why the local is not freed.
    RValue copy;
    SetReal(&copy, 0.0);
    DS_StoreValue(&copy, priority, m_pProxy);
    FREE_RValue(&m_pPriorities[i]);
    m_pPriorities[i] = copy;
}

RValue* CDS_Priority::Find(const RValue* value)
{
    const int32_t i = FindEqual(m_pValues, m_count, value);
    return i < 0 ? nullptr : &m_pPriorities[i];
}

namespace
{
// Entry `index` leaves: its slots are released and the last entry moves into them as raw
// values, so no slot past the count holds a reference.
void RemoveEntry(RValue* values, RValue* priorities, int32_t& count, int32_t index)
{
    FREE_RValue(&values[index]);
    FREE_RValue(&priorities[index]);
    const int32_t last = count - 1;
    // With four entries and index 1, entry 3 moves into slot 1, slot 3 becomes real 0 and the
    // count drops to 3. When the last entry itself leaves there is nothing to move.
    if (index != last)
    {
        values[index] = values[last];
        priorities[index] = priorities[last];
    }
    // Overwritten without a release: the reference now belongs to slot `index`, or was already
    // freed above.
    SetReal(&values[last], 0.0);
    SetReal(&priorities[last], 0.0);
    --count;
}
} // namespace

void CDS_Priority::Delete(const RValue* value)
{
    const int32_t i = FindEqual(m_pValues, m_count, value);
    // The hold is tested only after a match, so deleting an absent value raises nothing even while
    // the container is held.
    if (i >= 0 && !Hold_Refuses(this, DS_PRIORITY_IN_USE)) RemoveEntry(m_pValues, m_pPriorities, m_count, i);
}

void CDS_Priority::DeleteMin(RValue* result)
{
    // The result is reset before any early return, so a held container also yields real 0.
    FREE_RValue(result);
    SetReal(result, 0.0);
    if (m_count == 0 || Hold_Refuses(this, DS_PRIORITY_IN_USE)) return;
    const int32_t best = Extreme(m_pPriorities, m_count, -1);
    // The value must be copied out before RemoveEntry frees its slot.
    COPY_RValue(result, &m_pValues[best]);
    RemoveEntry(m_pValues, m_pPriorities, m_count, best);
}

void CDS_Priority::DeleteMax(RValue* result)
{
    FREE_RValue(result);
    SetReal(result, 0.0);
    if (m_count == 0 || Hold_Refuses(this, DS_PRIORITY_IN_USE)) return;
    const int32_t best = Extreme(m_pPriorities, m_count, 1);
    COPY_RValue(result, &m_pValues[best]);
    RemoveEntry(m_pValues, m_pPriorities, m_count, best);
}

RValue* CDS_Priority::FindMin()
{
    return m_count == 0 ? nullptr : &m_pValues[Extreme(m_pPriorities, m_count, -1)];
}

RValue* CDS_Priority::FindMax()
{
    return m_count == 0 ? nullptr : &m_pValues[Extreme(m_pPriorities, m_count, 1)];
}

void CDS_Priority::Clear()
{
    if (Hold_Refuses(this, DS_PRIORITY_IN_USE)) return;
    ReleaseContents();
}

void CDS_Priority::ReleaseContents()
{
    // Walks up to each capacity instead of the count, and each array by its own, since the two can
    // differ.
    for (int32_t i = 0; i < m_valueCapacity; ++i)
        FREE_RValue(&m_pValues[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i)
        FREE_RValue(&m_pPriorities[i]);
    MemoryManager::Free(m_pValues);
    MemoryManager::Free(m_pPriorities);
    m_pValues = nullptr;
    m_pPriorities = nullptr;
    m_count = 0;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Priority::Assign(const CDS_Priority* source)
{
    if (source == this || Hold_Refuses(this, DS_PRIORITY_IN_USE)) return;
    if (!source)
    {
        ReleaseContents();
        return;
    }
    // The proxy is settled before the slots are copied, because both DS_AssignSlots calls receive
    // it.
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_PRIORITY, this);
    if (!DS_AssignSlots(m_pValues, m_valueCapacity, m_valueCapacity, source->m_pValues,
                        source->m_valueCapacity, m_pProxy) ||
        !DS_AssignSlots(m_pPriorities, m_priorityCapacity, m_priorityCapacity, source->m_pPriorities,
                        source->m_priorityCapacity, m_pProxy))
        return;
    m_count = source->m_count;
}

char* CDS_Priority::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(kPriorityVersion);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pPriorities[i]);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pValues[i]);
    return DS_EncodeText(&stream);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy)
{
    if (Hold_Refuses(this, DS_PRIORITY_IN_USE)) return false;
    CStream stream;
    int32_t mode;
    if (!DS_OpenText(&stream, text, kPriorityVersion, legacy, &mode)) return false;
    const int64_t count = stream.ReadInteger();
    if (!DS_CountFits(&stream, count, 8)) return false;
    DS_RecordBatch batch; // the priorities, then the values
    // Three entries give six records: 0 to 2 are priorities, 3 to 5 are values, matching the order
    // WriteToString uses.
    if (!batch.Read(&stream, 2 * count, mode)) return false;

    // Everything that can reject the text has run by now. From here the old entries are gone, and
    // a refused growth returns false with an empty container.
    ReleaseContents();
    if (!DS_GrowSlots(m_pPriorities, m_priorityCapacity, count) ||
        !DS_GrowSlots(m_pValues, m_valueCapacity, count))
        return false;
    batch.StoreInto(m_pPriorities, 0, count, m_pProxy, DS_KIND_PRIORITY, this);
    batch.StoreInto(m_pValues, count, count, m_pProxy, DS_KIND_PRIORITY, this);
    m_count = int32_t(count);
    return true;
}
