/*
 * Runs a queue over one linear array in which the head index advances on each dequeue and new
 * values go in at m_end. Slots before the head are not reused until a dequeue shifts the remaining
 * values to the front. A dequeued slot keeps its reference so the returned pointer stays readable,
 * and releasing the contents therefore treats live and spent slots differently. Saving and copying
 * cover the whole capacity, keeping slot positions intact.
 */
#include "Files/Support/DS_Queue.h"

#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kQueueVersion = 202;
// A dequeue compacts the storage once this many slots before the head are used up.
constexpr int32_t kCompactAfter = 16;
} // namespace

// ReleaseContents keeps the storage block, so it is freed here, after the slots in it have been
// released.
CDS_Queue::~CDS_Queue()
{
    ReleaseContents();
    MemoryManager::Free(m_pValues);
    m_pValues = nullptr;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (Hold_Refuses(this, DS_QUEUE_IN_USE)) return;
    // Fullness is judged by m_end, not by Size, so spent slots before the head count as used.
    if (m_end >= m_capacity && !DS_GrowSlots(m_pValues, m_capacity, int64_t(m_end) + 16)) return;
    DS_EnsureProxy(m_pProxy, DS_KIND_QUEUE, this, value);
    DS_StoreValue(&m_pValues[m_end], value, m_pProxy);
    ++m_end;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_head == m_end || Hold_Refuses(this, DS_QUEUE_IN_USE)) return nullptr;
    const int32_t head = m_head;
    m_head = head + 1;
    // With head 16 and end 20, the three values in slots 17 to 19 are copied to 0 to 2, end
    // becomes 3 and slot 16 is returned untouched. At the limit, end 33 and head 16, sixteen
    // values fill slots 0 to 15, just below it.
    if (head >= kCompactAfter && head >= m_end / 2)
    {
        // head >= end / 2, so the copies stop below the slot handed back.
        const int32_t remaining = m_end - (head + 1);
        for (int32_t i = 0; i < remaining; ++i)
            DS_StoreValue(&m_pValues[i], &m_pValues[head + 1 + i], m_pProxy);
        m_end = remaining;
        m_head = 0;
    }
    return &m_pValues[head];
}

RValue* CDS_Queue::Head()
{
    return Empty() ? nullptr : &m_pValues[m_head];
}

RValue* CDS_Queue::Tail()
{
    return Empty() ? nullptr : &m_pValues[m_end - 1];
}

void CDS_Queue::Clear()
{
    if (Hold_Refuses(this, DS_QUEUE_IN_USE)) return;
    ReleaseContents();
}

void CDS_Queue::ReleaseContents()
{
    for (int32_t i = 0; i < m_capacity; ++i)
    {
        // Slots outside head..end keep only the references of values already handed out.
        if (i >= m_head && i < m_end)
            RELEASE_RValue(&m_pValues[i]);
        else
            DS_ReleaseReference(&m_pValues[i]);
        // The block outlives this call, so no slot may go on naming a reference that was just
        // released.
        SetUndefined(&m_pValues[i]);
    }
    m_end = 0;
    m_head = 0;
    m_capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Queue::Assign(const CDS_Queue* source)
{
    if (source == this || Hold_Refuses(this, DS_QUEUE_IN_USE)) return;
    if (!source)
    {
        ReleaseContents();
        return;
    }
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_QUEUE, this);
    if (!DS_AssignSlots(m_pValues, m_capacity, m_capacity, source->m_pValues, source->m_capacity, m_pProxy))
        return;
    m_end = source->m_end;
    m_head = source->m_head;
}

char* CDS_Queue::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(kQueueVersion);
    stream.WriteInteger(m_end);
    stream.WriteInteger(m_head);
    stream.WriteInteger(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i)
        WriteValue(&stream, &m_pValues[i]);
    return DS_EncodeText(&stream);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy)
{
    if (Hold_Refuses(this, DS_QUEUE_IN_USE)) return false;
    CStream stream;
    int32_t mode;
    if (!DS_OpenText(&stream, text, kQueueVersion, legacy, &mode)) return false;
    const int32_t end = stream.ReadInteger();
    const int32_t head = stream.ReadInteger();
    const int64_t slots = stream.ReadInteger();
    // These bounds keep every later slot access inside the storage: end 5, head 2 and 16 slots
    // pass as a queue of three values, while end 17 with 16 slots is rejected.
    if (head < 0 || head > end || end > slots || !DS_CountFits(&stream, slots, 4)) return false;
    DS_RecordBatch batch;
    if (!batch.Read(&stream, slots, mode)) return false;

    ReleaseContents();
    if (!DS_GrowSlots(m_pValues, m_capacity, slots)) return false;
    batch.StoreInto(m_pValues, 0, slots, m_pProxy, DS_KIND_QUEUE, this);
    m_end = end;
    m_head = head;
    return true;
}
