#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
#include "Platform/Thread.h"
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
    // A size-class block, or a tracked one where every block is (the sanitizer builds).
    const uint32_t size = kHeapBlocksVisibleToSanitizer ? MemoryManager::GetSize(block) : bucketSize(block);
    EXPECT_EQ(size, 16u) << "the block survives the failed resize";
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

// The thread that first turns the buckets on takes the heap without the mutex while no other
// thread uses it, and with it while others do. Rounds alternate: the test thread churns alone
// (long enough to drop back to its own path), then churns while a worker frees the blocks the
// test thread made, makes blocks the test thread frees later, and churns on its own. Every
// block keeps its contents across the hand-over, the counts come back and every free list is
// sound.
TEST(HeapThreads, BlocksCrossBetweenTheStartingThreadAndOthers)
{
    MemoryManager::Init();
    const int32_t count = MemoryManager::m_StandardCount;
    const int64_t total = MemoryManager::m_Total;
    auto usedBucketBlocks = []
    {
        return _8byte.m_usedCount + _16byte.m_usedCount + _32byte.m_usedCount + _64byte.m_usedCount +
               _128byte.m_usedCount + _256byte.m_usedCount + _512byte.m_usedCount + _16Kbyte.m_usedCount;
    };
    const int32_t used = usedBucketBlocks();
    constexpr uint64_t kSizes[] = {8, 16, 40, 64, 100, 256, 512, 600, 16384};
    constexpr int kHanded = 200;

    struct Block
    {
        uint8_t* at;
        uint64_t size;
        uint8_t tag;
    };
    auto make = [&](uint32_t n, uint8_t tag)
    {
        const uint64_t size = kSizes[n % std::size(kSizes)];
        auto* at = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__));
        std::memset(at, tag, size_t(size));
        return Block{at, size, tag};
    };
    auto release = [](const Block& block)
    {
        if (block.at[0] != block.tag || block.at[block.size - 1] != block.tag)
            ADD_FAILURE() << "a block of " << block.size << " bytes changed hands damaged";
        MemoryManager::Free(block.at);
    };
    // Frees and remakes blocks in a ring of its own.
    auto churn = [&](std::vector<Block>& ring, uint32_t& n, uint8_t tag)
    {
        Block& slot = ring[n % ring.size()];
        if (slot.at) release(slot);
        slot = make(n * 7 + 3, tag);
        ++n;
    };

    std::vector<Block> mine(64, Block{nullptr, 0, 0});
    uint32_t n = 0;
    for (int round = 0; round < 8; ++round)
    {
        for (int i = 0; i < 5000; ++i)
            churn(mine, n, 1);

        std::vector<Block> handedOut, handedBack;
        for (int i = 0; i < kHanded; ++i)
            handedOut.push_back(make(uint32_t(i), 2));
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                std::vector<Block> theirs(64, Block{nullptr, 0, 0});
                uint32_t k = 0;
                for (const Block& block : handedOut)
                {
                    release(block);
                    handedBack.push_back(make(k, 3));
                    churn(theirs, k, 4);
                }
                for (const Block& block : theirs)
                    if (block.at) release(block);
                done.store(true, std::memory_order_release);
            });
        while (!done.load(std::memory_order_acquire))
            churn(mine, n, 1);
        worker.join();
        for (const Block& block : handedBack)
            release(block);
    }
    for (const Block& block : mine)
        if (block.at) release(block);

    EXPECT_EQ(MemoryManager::m_StandardCount, count);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(usedBucketBlocks(), used);
    bucketCheck("after"); // aborts on a damaged free list
}
} // namespace

namespace
{
int g_handlerRuns = 0;
void CountingHandler(const char*, bool)
{
    ++g_handlerRuns;
}

struct EndedOnThread
{
};
bool g_lastHandled = true;
void ThrowEnded(const char*, bool handled)
{
    g_lastHandled = handled;
    throw EndedOnThread{};
}

// On an engine thread: a refused block, the end caught on the thread itself.
intptr_t RefusedOnThread(CThread*)
{
    try
    {
        MemoryManager::Alloc(UINT64_MAX - 8, __FILE__, __LINE__);
    }
    catch (const EndedOnThread&)
    {
        return 1;
    }
    return 0;
}
} // namespace

// A script error raised on a thread that runs no script code would leave the thread: there the
// failure handler never runs, and the refusal goes straight to the end of the game.
TEST(HeapThreads, ARefusalOnAnEngineThreadEndsTheGameWithoutTheHandler)
{
    MemoryManager::Init();
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    g_MemoryHooks.allocFailed = CountingHandler;
    g_MemoryHooks.outOfMemory = ThrowEnded;
    g_handlerRuns = 0;

    CThread thread;
    std::atomic<intptr_t> ended{0};
    thread.m_pUserData = &ended;
    ASSERT_TRUE(thread.Start(
        [](CThread* self)
        {
            static_cast<std::atomic<intptr_t>*>(self->m_pUserData)->store(RefusedOnThread(self));
            return intptr_t(0);
        },
        &ended, "refused", CThread::ePriority_Normal));
    thread.WaitForExit();
    EXPECT_EQ(ended.load(), 1) << "the refusal ended the game on the thread";
    EXPECT_EQ(g_handlerRuns, 0);
    EXPECT_FALSE(g_lastHandled);

    // The thread that runs scripts still reports first.
    EXPECT_THROW(MemoryManager::Alloc(UINT64_MAX - 8, __FILE__, __LINE__), EndedOnThread);
    EXPECT_EQ(g_handlerRuns, 1);
    EXPECT_TRUE(g_lastHandled);
}
