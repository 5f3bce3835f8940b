// A back end reporting its postings' outcomes from its own thread while the steps run.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <thread>

#include "../AchievementCacheFixture.h"

namespace
{
TEST_F(AchievementCache, ABackEndThreadReportsWhileStepsRun)
{
    std::string bytes;
    for (int i = 0; i < 50; ++i)
        bytes += Record(1, "s" + std::to_string(i), uint32_t(i));
    WriteCache(bytes);
    Start(true);
    std::atomic<bool> done{false};
    // Reports success whenever a posting is under way, as a service answering later would.
    std::thread service(
        [&done]
        {
            while (!done)
            {
                int32_t posting = COMS_POSTING;
                g_ComsState.compare_exchange_strong(posting, COMS_POSTED);
                std::this_thread::yield();
            }
        });
    // Steps until the service has taken every record; the deadline only keeps a broken machine
    // from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_CacheCount > 0 && std::chrono::steady_clock::now() < deadline)
    {
        UpdateAchievementCache();
        std::this_thread::yield();
    }
    done = true;
    service.join();
    EXPECT_EQ(g_CacheCount, 0);
    EXPECT_EQ(PostedRecords().size(), 50u);
}
} // namespace
