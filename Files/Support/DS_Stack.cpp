#include "Files/Support/DS_Stack.h"

#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kStackVersion = 102;
} // namespace

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    if (m_count >= m_capacity && !DS_GrowSlots(m_pValues, m_capacity, int64_t(m_count) + 16)) return;
    DS_EnsureProxy(m_pProxy, DS_KIND_STACK, this, value);
    DS_StoreValue(&m_pValues[m_count], value, m_pProxy);
    ++m_count;
}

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
    if (source == this) return;
    if (!source)
    {
        Clear();
        return;
    }
    // Own slots the copy does not reach would keep their references.
    for (int32_t i = source->m_capacity; i < m_capacity; ++i)
        FREE_RValue(&m_pValues[i]);
    if (!DS_GrowSlots(m_pValues, m_capacity, source->m_capacity)) return;
    if (!m_pProxy && source->m_pProxy) m_pProxy = new DS_GCProxy(DS_KIND_STACK, this);
    for (int32_t i = 0; i < source->m_capacity; ++i)
        DS_StoreValue(&m_pValues[i], &source->m_pValues[i], m_pProxy);
    m_count = source->m_count;
}

char* CDS_Stack::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(kStackVersion);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        WriteValue(&stream, &m_pValues[i]);
    return DS_EncodeText(&stream);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    stream.ConvertFromString(text);
    const int32_t version = stream.ReadInteger();
    if (version != kStackVersion - 1 && version != kStackVersion) return false;
    const int64_t count = stream.ReadInteger();
    if (!DS_CountFits(&stream, count, 4)) return false;
    DS_RecordBatch batch;
    if (!batch.Read(&stream, count, RecordModeFor(version, legacy))) return false;

    Clear();
    if (!DS_GrowSlots(m_pValues, m_capacity, count)) return false;
    for (int64_t i = 0; i < count; ++i)
    {
        DS_EnsureProxy(m_pProxy, DS_KIND_STACK, this, batch[i]);
        DS_StoreValue(&m_pValues[i], batch[i], m_pProxy);
    }
    m_count = int32_t(count);
    return true;
}
