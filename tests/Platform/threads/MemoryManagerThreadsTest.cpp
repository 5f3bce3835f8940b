#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/MemoryManager.h"
#include "support/ScopedOverride.h"

namespace
{
struct AllocationFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowingHandler(const char* text, bool /*fatal*/)
{
    throw AllocationFailed(text);
}

// Runs `work` on another thread; a heap left locked would block it forever, so the wait is
// bounded and a stuck thread ends the process instead of hanging the run.
template <typename Work> void RunOnOtherThread(Work work)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        std::fprintf(stderr, "another thread could not take the heap mutex\n");
        std::_Exit(1);
    }
    done.get();
}

TEST(HeapThreads, ThrowingFailureHandlerLeavesTheHeapUnlocked)
{
    MemoryManager::Init();
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    g_MemoryHooks.allocFailed = ThrowingHandler;
    void* block = MemoryManager::Alloc(16, __FILE__, __LINE__);
    EXPECT_THROW(MemoryManager::Alloc(UINT64_MAX - 8, __FILE__, __LINE__), AllocationFailed);
    EXPECT_THROW(MemoryManager::ReAlloc(block, UINT64_MAX - 8, __FILE__, __LINE__), AllocationFailed);
    EXPECT_THROW(MemoryManager::AllocAligned(UINT64_MAX - 8, 64, __FILE__, __LINE__), AllocationFailed);
    g_MemoryHooks.allocFailed = nullptr;

    RunOnOtherThread(
        []
        {
            void* small = MemoryManager::Alloc(100, __FILE__, __LINE__);
            void* large = MemoryManager::Alloc(2000, __FILE__, __LINE__);
            EXPECT_NE(small, nullptr);
            EXPECT_TRUE(MemoryManager::IsAllocated(large));
            MemoryManager::Free(small);
            MemoryManager::Free(large);
        });
    EXPECT_EQ(bucketSize(block), 16u) << "the block survives the failed resize";
    MemoryManager::Free(block);
}

TEST(HeapThreads, ConcurrentChurnKeepsBlocksApart)
{
    MemoryManager::Init();
    const int32_t count = MemoryManager::m_StandardCount;
    const int64_t total = MemoryManager::m_Total;
    constexpr uint64_t kSizes[] = {8, 24, 100, 500, 600, 16384, 20000};
    constexpr int kSlots = 64;
    constexpr int kThreads = 4;

    auto churn = [&](uint8_t tag)
    {
        struct Slot
        {
            uint8_t* block = nullptr;
            uint64_t size = 0;
        };
        Slot slots[kSlots];
        uint32_t seed = tag * 2654435761u + 1;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < 10000; ++i)
        {
            Slot& slot = slots[(next() >> 8) % kSlots];
            if (slot.block)
            {
                const uint64_t checked = std::min<uint64_t>(slot.size, 64);
                for (uint64_t k = 0; k < checked; ++k)
                    if (slot.block[k] != tag)
                    {
                        ADD_FAILURE() << "block of thread " << int(tag) << " overwritten";
                        return;
                    }
                if ((next() & 1) && slot.size < 40000)
                {
                    uint64_t grown = slot.size * 2;
                    slot.block =
                        static_cast<uint8_t*>(MemoryManager::ReAlloc(slot.block, grown, __FILE__, __LINE__));
                    std::memset(slot.block, tag, std::min<uint64_t>(grown, 64));
                    slot.block[grown - 1] = tag;
                    slot.size = grown;
                    continue;
                }
                MemoryManager::Free(slot.block);
            }
            slot.size = kSizes[(next() >> 8) % std::size(kSizes)];
            slot.block = static_cast<uint8_t*>(MemoryManager::Alloc(slot.size, __FILE__, __LINE__));
            // The head is checked later; the last byte shows the whole block is writable.
            std::memset(slot.block, tag, std::min<uint64_t>(slot.size, 64));
            slot.block[slot.size - 1] = tag;
        }
        for (Slot& slot : slots)
            MemoryManager::Free(slot.block);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(churn, uint8_t(t + 1));
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
    EXPECT_EQ(MemoryManager::m_Total, total);
}
} // namespace
