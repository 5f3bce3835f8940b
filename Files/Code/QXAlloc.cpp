/*
 * Forwards engine-heap requests to MemoryManager, passing the file and line of these wrappers
 * rather than their caller's.
 */
#include "Files/Code/QXAlloc.h"

#include "Platform/MemoryManager.h"

void* QXAlloc(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void* QXRealloc(void* block, size_t size)
{
    return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false);
}

void QXFree(void* block)
{
    if (!block) return;
    MemoryManager::Free(block);
}
