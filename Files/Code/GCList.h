#pragma once
// Growth of the collector's lists: engine-heap arrays with a count and a capacity that double.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "Platform/MemoryManager.h"

// Doubles a list's capacity (1 from 0), capped at the largest count its capacity type holds, so
// the doubling never overflows; the new slots are zeroed. A refused block, or a list already at
// the cap, ends the game (MemoryManager::RefusedWithoutError) with the list and its capacity as
// they were: an error raised there would leave a collection or a release half done.
template <typename T, typename N> void GC_GrowList(T*& items, N& capacity)
{
    constexpr uint64_t kMost =
        std::min<uint64_t>(uint64_t(std::numeric_limits<N>::max()), uint64_t(PTRDIFF_MAX) / sizeof(T));
    const uint64_t now = capacity > 0 ? uint64_t(capacity) : 0;
    const uint64_t grown = now ? std::min(now * 2, kMost) : 1;
    if (grown <= now) MemoryManager::RefusedWithoutError((now + 1) * sizeof(T));
    void* block = MemoryManager::TryReAlloc(items, grown * sizeof(T), __FILE__, __LINE__);
    if (!block) MemoryManager::RefusedWithoutError(grown * sizeof(T));
    items = static_cast<T*>(block);
    capacity = N(grown);
}
