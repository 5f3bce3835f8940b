// Placeholder heap over the system allocator; replaced by the size-class heap.
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

MMErrorHandlerFn g_MMErrorHandler = nullptr;
Mutex* g_MemoryMutex = nullptr;
int64_t g_FrameCounter = 0;
int64_t MemoryManager::m_Total = 0;
int64_t MemoryManager::m_InUse = 0;
int32_t MemoryManager::m_StandardCount = 0;
int32_t MemoryManager::m_StandardSize = 0;

void MemoryManager::Init() {}
void MemoryManager::Quit() {}
void* MemoryManager::Alloc(uint64_t size, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    return clear ? std::calloc(1, size) : std::malloc(size);
}
void* MemoryManager::_Alloc(uint64_t size, const char* f, int l, bool clear) { return Alloc(size, f, l, clear); }
void* MemoryManager::AllocAligned(uint64_t size, uint32_t alignment, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p && clear) std::memset(p, 0, size);
    return p;
}
void* MemoryManager::ReAlloc(void* block, uint64_t size, const char*, int, bool)
{
    if (!block) return size ? std::calloc(1, size) : nullptr;
    return size ? std::realloc(block, size) : block;
}
void MemoryManager::Free(void* block) { std::free(block); }
bool MemoryManager::IsAllocated(void*) { return false; }
uint32_t MemoryManager::GetSize(void*) { return 0; }
void MemoryManager::DumpMemory(FILE*) {}
void MemoryManager::Memory_Tick() { ++g_FrameCounter; }
