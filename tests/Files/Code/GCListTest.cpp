// The collector's lists under refused memory: growth that the heap refuses ends the game, never
// raises (an error would leave a collection or a release half done), and leaves each list, its
// count and its capacity as they were; a capacity stops at the largest count its type holds
// instead of overflowing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Files/Code/GCList.h"
#include "Files/Code/GCThread.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryManager.h"
#include "support/ScopedOverride.h"

namespace
{
// What a refusal did: the engine's handler raising an error, or the end of the game.
struct RaisedError
{
};
struct GameEnded
{
};

// Fills a list of the collector's context to 1024 entries, then grows it once more under a
// block limit of 4 KiB: the refusal must leave the list whole.
struct ListCase
{
    const char* list;
    void (*add)(GCContext& context, int i);
    int32_t GCContext::*count;
    int32_t GCContext::*capacity;
};

void* Entry(int i)
{
    return reinterpret_cast<void*>(uintptr_t(i + 1) * 16);
}

const ListCase kLists[] = {
    {"values", [](GCContext& c, int i) { c.AddRValToDecRef(static_cast<RValue*>(Entry(i)), i % 2); },
     &GCContext::valueCount, &GCContext::valueCapacity},
    {"arrays", [](GCContext& c, int i) { c.AddArrayToFree(static_cast<QXObjectBase*>(Entry(i))); },
     &GCContext::arrayCount, &GCContext::arrayCapacity},
    {"blocks", [](GCContext& c, int i) { c.AddBlockToFree(Entry(i)); }, &GCContext::blockCount,
     &GCContext::blockCapacity},
};

// The entry `i` of the list a case fills, as stored.
void* Stored(const GCContext& context, const ListCase& list, int i)
{
    if (list.count == &GCContext::valueCount) return context.values[i];
    if (list.count == &GCContext::arrayCount) return context.arrays[i];
    return context.blocks[i];
}
} // namespace

TEST(GCLists, ARefusedGrowthLeavesTheListWhole)
{
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    g_MemoryHooks.outOfMemory = [](const char*, bool) { throw GameEnded{}; };
    const struct
    {
        const char* how;
        void (*handler)(const char*, bool);
    } refusals[] = {
        {"the handler raises", [](const char*, bool) { throw RaisedError{}; }},
        {"the handler returns (errors suppressed)", [](const char*, bool) {}},
    };
    for (const auto& refusal : refusals)
        for (const ListCase& list : kLists)
        {
            SCOPED_TRACE(std::string(list.list) + ", " + refusal.how);
            g_MemoryHooks.allocFailed = refusal.handler;
            GCContext context;
            for (int i = 0; i < 1024; ++i)
                list.add(context, i);
            ASSERT_EQ(context.*list.capacity, 1024);
            {
                ScopedOverride<uint64_t> limit(g_MemoryBlockLimit, 4096);
                EXPECT_THROW(list.add(context, 1024), GameEnded);
            }
            EXPECT_EQ(context.*list.capacity, 1024);
            EXPECT_EQ(context.*list.count, 1024);
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ(Stored(context, list, i), Entry(i)) << i;
            if (list.count == &GCContext::valueCount)
            {
                EXPECT_EQ(context.freeCell[1023], 1);
            }
            // Growth goes on once the heap gives the block.
            list.add(context, 1024);
            EXPECT_EQ(context.*list.capacity, 2048);
            EXPECT_EQ(Stored(context, list, 1024), Entry(1024));
            MemoryManager::Free(context.values);
            MemoryManager::Free(context.freeCell);
            MemoryManager::Free(context.arrays);
            MemoryManager::Free(context.blocks);
        }
}

TEST(GCLists, ACapacityStopsAtTheLargestCountItsTypeHolds)
{
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    g_MemoryHooks.allocFailed = nullptr;
    g_MemoryHooks.outOfMemory = [](const char*, bool) { throw GameEnded{}; };
    int* items = nullptr;
    int8_t capacity = 0;
    const int8_t steps[] = {1, 2, 4, 8, 16, 32, 64, 127};
    for (int8_t expected : steps)
    {
        GC_GrowList(items, capacity);
        ASSERT_EQ(capacity, expected);
        items[capacity - 1] = capacity;
    }
    // Doubling past 127 would overflow the count: the list ends the game as it stands.
    EXPECT_THROW(GC_GrowList(items, capacity), GameEnded);
    EXPECT_EQ(capacity, 127);
    EXPECT_EQ(items[126], 127);
    MemoryManager::Free(items);
}
