/*
 * Keeps script values in one contiguous block in which slots below m_count are live, and opens or
 * closes gaps by moving raw bytes. Such moves take no new references, so a slot left holding a
 * duplicate must be overwritten, not released. Add and Insert work in a fixed order: check the
 * hold, grow, settle the proxy, store, then raise the count. The destructor, Clear, Assign from
 * null and ReadFromString all empty the list through ReleaseContents, which checks no hold itself.
 */
#include "Files/Support/DS_List.h"

#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Code/Error.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kListVersion = 302;

} // namespace

CDS_List::~CDS_List()
{
    // Not Clear: that would return early for a held list and leave its values unreleased when the
    // storage goes.
    ReleaseContents();
    MemoryManager::Free(m_pValues);
    m_pValues = nullptr;
    DS_DetachProxy(m_pProxy);
}

void CDS_List::Add(const RValue* value)
{
    if (Hold_Refuses(this, DS_LIST_IN_USE)) return;
    if (m_count >= m_capacity)
    {
        // Small lists grow by 16 slots, larger ones by an eighth of their capacity.
        const int64_t slots = m_capacity / 8 < 16 ? int64_t(m_count) + 16 : int64_t(m_count) + m_capacity / 8;
        // A full list of 100 asks for 116 slots (100 / 8 is 12, below 16), a full list of 256 for
        // 288. If growth fails, nothing is stored and the count stays.
        if (!DS_GrowSlots(m_pValues, m_capacity, slots)) return;
    }
    DS_EnsureProxy(m_pProxy, DS_KIND_LIST, this, value);
    DS_StoreValue(&m_pValues[m_count], value, m_pProxy);
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_count || Hold_Refuses(this, DS_LIST_IN_USE)) return;
    if (m_count >= m_capacity && !DS_GrowSlots(m_pValues, m_capacity, int64_t(m_count) + 16)) return;
    // A raw move: the references move with the values.
    std::memmove(static_cast<void*>(&m_pValues[index + 1]), &m_pValues[index],
                 size_t(m_count - index) * sizeof(RValue));
    // The move left a second copy of the value now at index + 1. Overwriting it without a release
    // keeps the store below from releasing a reference that slot now owns.
    SetReal(&m_pValues[index], 0.0);
    DS_EnsureProxy(m_pProxy, DS_KIND_LIST, this, value);
    DS_StoreValue(&m_pValues[index], value, m_pProxy);
    ++m_count;
}

RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* previous)
{
    if (index < 0)
    {
        QXError("DS_LIST index is negative (%d)\n", index);
        return previous;
    }
    if (index >= m_count && Hold_Refuses(this, DS_LIST_IN_USE)) return previous;
    // With 3 values, index 5 gives a count of 6 and brings slots 3 and 4 into the list; index 1
    // leaves it at 3.
    const int64_t count = std::max<int64_t>(m_count, int64_t(index) + 1);
    if (count >= m_capacity && !DS_GrowSlots(m_pValues, m_capacity, count + 16)) return previous;
    m_count = int32_t(count);
    RValue* slot = &m_pValues[index];
    // Must precede the store, which overwrites the old value.
    if (previous) ASSIGN_RValue(previous, slot);
    DS_EnsureProxy(m_pProxy, DS_KIND_LIST, this, value);
    DS_StoreValue(slot, value, m_pProxy);
    return previous;
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index < 0 || index >= m_count) return;
    DS_EnsureProxy(m_pProxy, DS_KIND_LIST, this, value);
    // Stored through a copy first: the value may live inside what the slot holds.
    RValue copy;
    SetReal(&copy, 0.0);
    DS_StoreValue(&copy, value, m_pProxy);
    FREE_RValue(&m_pValues[index]);
    // A raw copy hands the references to the slot, so the local is not freed.
    m_pValues[index] = copy;
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count || Hold_Refuses(this, DS_LIST_IN_USE)) return;
    FREE_RValue(&m_pValues[index]);
    std::memmove(static_cast<void*>(&m_pValues[index]), &m_pValues[index + 1],
                 size_t(m_count - index - 1) * sizeof(RValue));
    // Deleting index 1 of 4 moves two values down and leaves slot 3 duplicating slot 2; it is
    // reset, not released, because slot 2 owns the reference.
    SetReal(&m_pValues[m_count - 1], 0.0);
    --m_count;
}

int32_t CDS_List::Find(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (QXCompareVal(&m_pValues[i], value, theprec, false) == 0) return i;
    return -1;
}

RValue* CDS_List::GetValue(int32_t index)
{
    return index >= 0 && index < m_count ? &m_pValues[index] : nullptr;
}

void CDS_List::Sort(bool ascending)
{
    if (m_count < 2 || Hold_Refuses(this, DS_LIST_IN_USE)) return;
    const int32_t direction = ascending ? 1 : -1;
    auto* scratch =
        static_cast<RValue*>(MemoryManager::Alloc(uint64_t(m_count) * sizeof(RValue), __FILE__, __LINE__));
    if (!scratch) return;
    // Descending order flips the comparison's sign instead of reversing the result, so equal
    // values keep their order both ways.
    DS_MergeSort(m_pValues, scratch, m_count,
                 [direction](const RValue& a, const RValue& b)
                 { return QXCompareVal(&a, &b, theprec, false) * direction; });
    MemoryManager::Free(scratch);
}

void CDS_List::Shuffle()
{
    if (m_count < 1 || Hold_Refuses(this, DS_LIST_IN_USE)) return;
    // Five values take 40 swaps and 80 draws. The 64-bit product cannot overflow for large counts.
    for (int64_t step = 0; step < int64_t(m_count) * 8; ++step)
    {
        const int32_t i = QXRandom(m_count);
        const int32_t j = QXRandom(m_count);
        std::swap(m_pValues[i], m_pValues[j]);
    }
}

void CDS_List::Clear()
{
    if (Hold_Refuses(this, DS_LIST_IN_USE)) return;
    ReleaseContents();
}

void CDS_List::ReleaseContents()
{
    DS_HookLock lock;
    DS_ClearWalk walk(this);
    for (int32_t i = 0; i < m_count; ++i)
    {
        RValue* value = &m_pValues[i];
        // Has to run before FREE_RValue, which wipes the marks.
        DS_DestroyMarked(value);
        FREE_RValue(value); // releases by the plain kind and clears the marks with the kind word
    }
    m_count = 0;
    DS_DetachProxy(m_pProxy);
    walk.DestroyTaken();
}

void CDS_List::Assign(const CDS_List* source)
{
    if (source == this || Hold_Refuses(this, DS_LIST_IN_USE)) return;
    if (!source)
    {
        ReleaseContents();
        return;
    }
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_LIST, this);
    if (!DS_AssignSlots(m_pValues, m_capacity, m_count, source->m_pValues, source->m_capacity, m_pProxy))
        return;
    m_count = source->m_count;
}

char* CDS_List::WriteToString() const
{
    return DS_WriteCountedText(kListVersion, m_pValues, m_count);
}

bool CDS_List::ReadFromString(const char* text, bool legacy)
{
    if (Hold_Refuses(this, DS_LIST_IN_USE)) return false;
    DS_RecordBatch batch;
    if (!DS_ReadCountedText(text, kListVersion, legacy, &batch)) return false;
    ReleaseContents();
    if (!DS_GrowSlots(m_pValues, m_capacity, batch.Count())) return false;
    batch.StoreInto(m_pValues, 0, batch.Count(), m_pProxy, DS_KIND_LIST, this);
    // Set last, so the count stays 0 until the slots are filled.
    m_count = int32_t(batch.Count());
    return true;
}
