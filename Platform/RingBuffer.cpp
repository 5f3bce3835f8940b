#include "Platform/RingBuffer.h"

#include <algorithm>
#include <cstring>

#include "Platform/MemoryManager.h"

QXRingBuffer::QXRingBuffer(uint64_t capacity)
    : m_mutex("QXRingBufferMutex"), m_pData(nullptr), m_capacity(0), m_readPos(0), m_writePos(0)
{
    if (capacity == 0 || capacity > INT32_MAX) return;
    m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    if (m_pData) m_capacity = capacity;
}

QXRingBuffer::~QXRingBuffer()
{
    MemoryManager::Free(m_pData);
}

int QXRingBuffer::LengthUsed()
{
    MutexLock lock(&m_mutex);
    if (m_capacity == 0) return 0;
    int64_t cap = static_cast<int64_t>(m_capacity);
    return static_cast<int>((cap + m_writePos - m_readPos) % cap);
}

int QXRingBuffer::LengthFree()
{
    MutexLock lock(&m_mutex);
    if (m_capacity == 0) return 0;
    int64_t cap = static_cast<int64_t>(m_capacity);
    return static_cast<int>((cap + m_readPos - m_writePos - 1) % cap);
}

// The free length is measured first and the copy done in a second locked section. Only the
// writer moves the write position, so the reader can only make more room in between.
int QXRingBuffer::Write(const void* source, int length)
{
    if (!source || length <= 0) return 0;
    int room = LengthFree();

    MutexLock lock(&m_mutex);
    int n = std::min(room, length);
    if (n <= 0) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    int cap = static_cast<int>(m_capacity);
    int first = std::min(n, cap - m_writePos);
    std::memcpy(m_pData + m_writePos, src, first);
    std::memcpy(m_pData, src + first, n - first);
    m_writePos = (m_writePos + n) % cap;
    return n;
}

// Mirror of Write: only the reader moves the read position.
int QXRingBuffer::Read(void* destination, int length)
{
    if (!destination || length <= 0) return 0;
    int available = LengthUsed();

    MutexLock lock(&m_mutex);
    int n = std::min(available, length);
    if (n <= 0) return 0;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    int cap = static_cast<int>(m_capacity);
    int first = std::min(n, cap - m_readPos);
    std::memcpy(dst, m_pData + m_readPos, first);
    std::memcpy(dst + first, m_pData, n - first);
    m_readPos = (m_readPos + n) % cap;
    return n;
}
