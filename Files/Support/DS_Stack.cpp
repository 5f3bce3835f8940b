/*
 * Stores values in one array with the top at m_count - 1. Popping only lowers the count and hands
 * out the slot, leaving its reference in place until a push overwrites it or the contents are
 * released. Text is decoded into a batch before the old contents are dropped.
 */
#include "Files/Support/DS_Stack.h"

#include "Files/Support/DS_Container.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kStackVersion = 102;
} // namespace

CDS_Stack::~CDS_Stack()
{
    ReleaseContents();
}

void CDS_Stack::Push(const RValue* value)
{
    if (Hold_Refuses(this, DS_STACK_IN_USE)) return;
    if (m_count >= m_capacity && !DS_GrowSlots(m_pValues, m_capacity, int64_t(m_count) + 16)) return;
    DS_EnsureProxy(m_pProxy, DS_KIND_STACK, this, value);
    DS_StoreValue(&m_pValues[m_count], value, m_pProxy);
    ++m_count;
}

// Needs no hold check, since it neither frees nor moves a slot. The returned pointer is good only
// until the next Push, which writes to that same slot.
RValue* CDS_Stack::Pop()
{
    if (m_count == 0) return nullptr;
    --m_count;
    return &m_pValues[m_count];
}

RValue* CDS_Stack::Top()
{
    return m_count == 0 ? nullptr : &m_pValues[m_count - 1];
}

void CDS_Stack::Clear()
{
    if (Hold_Refuses(this, DS_STACK_IN_USE)) return;
    ReleaseContents();
}

void CDS_Stack::ReleaseContents()
{
    // With capacity 16 and three values left, slots 0 to 2 get the full release and 3 to 15 only
    // give up their reference.
    for (int32_t i = 0; i < m_count; ++i)
        FREE_RValue(&m_pValues[i]);
    // Popped slots still hold the references of the values handed out.
    for (int32_t i = m_count; i < m_capacity; ++i)
        DS_ReleaseReference(&m_pValues[i]);
    MemoryManager::Free(m_pValues);
    m_pValues = nullptr;
    m_count = 0;
    m_capacity = 0;
    DS_DetachProxy(m_pProxy);
}

void CDS_Stack::Assign(const CDS_Stack* source)
{
    if (source == this || Hold_Refuses(this, DS_STACK_IN_USE)) return;
    if (!source)
    {
        ReleaseContents();
        return;
    }
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_STACK, this);
    if (!DS_AssignSlots(m_pValues, m_capacity, m_capacity, source->m_pValues, source->m_capacity, m_pProxy))
        return;
    m_count = source->m_count;
}

char* CDS_Stack::WriteToString() const
{
    // Only the live values are written, bottom first, so popped slots do not reach the text.
    return DS_WriteCountedText(kStackVersion, m_pValues, m_count);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    if (Hold_Refuses(this, DS_STACK_IN_USE)) return false;
    DS_RecordBatch batch;
    if (!DS_ReadCountedText(text, kStackVersion, legacy, &batch)) return false;
    // Reached only once the whole text has been read, so a rejected text leaves the stack as it
    // was.
    ReleaseContents();
    if (!DS_GrowSlots(m_pValues, m_capacity, batch.Count())) return false;
    batch.StoreInto(m_pValues, 0, batch.Count(), m_pProxy, DS_KIND_STACK, this);
    m_count = int32_t(batch.Count());
    return true;
}
