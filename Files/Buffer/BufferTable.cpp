/*
 * Keeps buffers in a growing array of slots and hands out slot numbers. Adding a buffer takes two
 * steps: AllocBuffer marks a free slot under the mutex, then AddBufferToTable takes the mutex
 * again and replaces the marker with the object. GetIBuffer reads the array without the mutex and
 * takes a hold on what it returns; FreeIBuffer asks Hold_Refuses before it empties a slot.
 * CreateBuffer and AllocateIBuffer finish the object first, so refused storage leaves no reserved
 * slot behind.
 */
#include "Files/Buffer/BufferTable.h"

#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

IBuffer** g_Buffers = nullptr;
int32_t g_BufferCount = 0;
Mutex* pAllocMutex = nullptr;

namespace
{
// A reserved slot holds this address so a second reservation cannot take it; it is never used
// as a buffer.
char s_ReservedMarker;
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(&s_ReservedMarker);

bool IsBuffer(IBuffer* slot)
{
    // Both tests are needed: the marker is non-null but points at a single char, so using it as an
    // object would read foreign memory.
    return slot && slot != kReserved;
}
} // namespace

Mutex* BufferAllocMutex()
{
    static Mutex* const mutex = pAllocMutex = new Mutex("Buffer_Alloc");
    return mutex;
}

int AllocBuffer()
{
    MutexLock lock(BufferAllocMutex());
    for (int32_t i = 0; i < g_BufferCount; ++i)
    {
        if (!g_Buffers[i])
        {
            g_Buffers[i] = kReserved;
            return i;
        }
    }
    // The old count is the first new slot: a full table of 32 grows to 64 and returns 32. If
    // ReAlloc fails, pointer and count stay as they were.
    const int32_t first = g_BufferCount;
    const int32_t capacity = g_BufferCount == 0 ? 32 : g_BufferCount * 2;
    // ReAlloc zero-fills the new slots.
    auto* grown = static_cast<IBuffer**>(
        MemoryManager::ReAlloc(g_Buffers, uint64_t(capacity) * sizeof(IBuffer*), __FILE__, __LINE__, true));
    if (!grown) return -1;
    g_Buffers = grown;
    g_BufferCount = capacity;
    g_Buffers[first] = kReserved;
    return first;
}

int AddBufferToTable(IBuffer* buffer)
{
    // AllocBuffer locks and unlocks the mutex itself, so it runs before the lock below; the marker
    // keeps the slot taken in between.
    const int index = AllocBuffer();
    if (index < 0)
    {
        delete buffer;
        return -1;
    }
    MutexLock lock(BufferAllocMutex());
    g_Buffers[index] = buffer;
    return index;
}

int CreateBuffer(int size, eBuffer_Format kind, int alignment)
{
    if (kind < eBuffer_Format_Fixed || kind > eBuffer_Format_VBuffer)
    {
        QXError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return -1;
    }
    IBuffer* buffer = kind == eBuffer_Format_Fast
                          ? static_cast<IBuffer*>(new Buffer_Fast(size, kind, alignment))
                          : new Buffer_Standard(size, kind, alignment);
    // A refused allocation shows only as a size of 0, so it is told apart from a request for an
    // empty buffer by size > 0.
    if (size > 0 && buffer->GetSize() != size)
    {
        delete buffer;
        return -1;
    }
    return AddBufferToTable(buffer);
}

int AllocateIBuffer(void* memory, int length, bool owns, eBuffer_Format kind, int alignment)
{
    IBuffer* buffer = nullptr;
    if (kind == eBuffer_Format_Fast)
    {
        buffer = new Buffer_Fast(length, kind, alignment);
        const bool made = length <= 0 || buffer->GetSize() == length;
        if (made) buffer->WriteArray(eBuffer_U8, static_cast<const unsigned char*>(memory), length);
        // The bytes are already copied, or the copy was given up, so owned memory is released on
        // both paths.
        if (owns) MemoryManager::Free(memory);
        if (!made)
        {
            delete buffer;
            return -1;
        }
    }
    else
    {
        buffer = new Buffer_Standard(memory, length, kind, alignment, owns);
    }
    buffer->SetUsedSize(length);
    return AddBufferToTable(buffer);
}

IBuffer* GetIBuffer(int index)
{
    if (index < 0 || index >= g_BufferCount) return nullptr;
    IBuffer* slot = g_Buffers[index];
    if (!IsBuffer(slot)) return nullptr;
    // Held by the running built-in: script code it runs can neither free the buffer nor give it
    // new storage (IBuffer::SetStorage).
    Hold_Take(slot);
    return slot;
}

void FreeIBuffer(int index)
{
    IBuffer* buffer = nullptr;
    {
        MutexLock lock(BufferAllocMutex());
        if (index < 0 || index >= g_BufferCount || !IsBuffer(g_Buffers[index])) return;
        if (Hold_Refuses(g_Buffers[index], "the buffer")) return;
        buffer = g_Buffers[index];
        // The slot is emptied under the mutex, but the destructor runs after its release.
        g_Buffers[index] = nullptr;
    }
    delete buffer;
}

int CountBuffers()
{
    int count = 0;
    for (int32_t i = 0; i < g_BufferCount; ++i)
        if (IsBuffer(g_Buffers[i])) ++count;
    return count;
}

void FreeAllBuffers()
{
    for (int32_t i = 0; i < g_BufferCount; ++i)
        FreeIBuffer(i);
}
