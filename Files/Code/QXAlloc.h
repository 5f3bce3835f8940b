#pragma once
// Engine-heap wrappers used by compiled code and by every text the runtime hands to it.
#include <cstddef>

// A block of `size` bytes on the engine heap, not cleared; null for size 0 and never null
// otherwise (a refusal raises or ends the game, as MemoryManager::Alloc). The caller owns it and
// frees it with QXFree.
void* QXAlloc(size_t size);
// Resizes a block from QXAlloc (it may move); a null block allocates. New bytes are zeroed. Never
// null for a size above 0 (as MemoryManager::ReAlloc).
void* QXRealloc(void* block, size_t size);
// Frees a block from QXAlloc, QXRealloc or QXStrDup; null is ignored.
void QXFree(void* block);
