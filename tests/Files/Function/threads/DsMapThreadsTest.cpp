// Maps filled by another thread through the thread-safe entry points while the main thread
// adds, clears and destroys maps through the rows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Files/Function/DsRowCall.h"
#include "Files/Support/DS_Map.h"

TEST(DsMapThreads, AProducerThreadAndTheMainThreadShareTheMapTable)
{
    if (Function_Find("ds_set_precision") < 0) InitDataStructuresFunctions();
    FINALIZE_Function_Data_Structures();

    constexpr int kRounds = 400;
    std::mutex madeLock;
    std::vector<int32_t> made; // handles the producer made, for the main thread to destroy
    std::atomic<bool> done{false};

    std::thread producer(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                const int32_t map = CreateDsMap(2, "type", 0.0, "event", "id", double(i), nullptr);
                // The main thread may destroy the map at any point: the adds then give false.
                AddToDsMap(map, "status", 200.0);
                AddToDsMap(map, "url", "http://localhost/");
                F_DsMapAdd_Internal(map, "size", 10.0);
                F_DsMapAdd_Internal(map, "big", int64_t(1) << 40);
                F_DsMapAdd_Internal(map, double(i), "by number");
                GetDsMap(map);
                std::lock_guard<std::mutex> hold(madeLock);
                made.push_back(map);
            }
            done = true;
        });

    int destroyed = 0;
    while (!done || destroyed < kRounds)
    {
        Do("ds_set_precision", {Real(1e-8)}); // the producer's adds compare keys with it
        const double own = Num("ds_map_create");
        Do("ds_map_add", {Real(own), Str("a"), Str("text")});
        Do("ds_map_add", {Real(own), Real(1), Real(2)});
        Do("ds_map_clear", {Real(own)});
        Do("ds_map_add", {Real(own), Str("b"), Real(3)});
        // Handles are reused: the producer may still hold a stale handle to a map the main
        // thread destroyed below, now naming `own`, and add its own keys to it. What the main
        // thread put in must still read back, and what it cleared must stay gone.
        EXPECT_EQ(Num("ds_map_find_value", {Real(own), Str("b")}), 3);
        EXPECT_TRUE(IsUndefined(CallRow("ds_map_find_value", {Real(own), Str("a")})));
        Do("ds_map_destroy", {Real(own)});

        int32_t newest = -1;
        {
            DS_AutoMutex hold;
            newest = mapnumb - 1;
        }
        if (newest >= 0) Do("ds_map_destroy", {Real(newest)}); // perhaps a map being filled

        std::vector<int32_t> taken;
        {
            std::lock_guard<std::mutex> hold(madeLock);
            taken.swap(made);
        }
        for (int32_t map : taken)
        {
            CallRow("ds_map_size", {Real(map)}); // gone already, or a whole map
            Do("ds_map_destroy", {Real(map)});
            ++destroyed;
        }
    }
    producer.join();
    EXPECT_EQ(CountDsMapEntries(), 0u);
    EXPECT_LE(mapnumb, kRounds + 1);
    FINALIZE_Function_Data_Structures();
}

// Producers that only reserve and publish race each other for slots: no handle is given twice.
TEST(DsMapThreads, ConcurrentCreatesNeverShareASlot)
{
    FINALIZE_Function_Data_Structures();
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::vector<int32_t>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                    handles[t].push_back(CreateDsMap(1, "k", double(i), nullptr));
            });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> seen(size_t(kThreads * kEach), false);
    for (const std::vector<int32_t>& list : handles)
        for (int32_t handle : list)
        {
            ASSERT_GE(handle, 0);
            ASSERT_LT(handle, kThreads * kEach);
            EXPECT_FALSE(seen[size_t(handle)]) << handle;
            seen[size_t(handle)] = true;
        }
    EXPECT_EQ(CountDsMapEntries(), uint32_t(kThreads * kEach));
    FINALIZE_Function_Data_Structures();
}
