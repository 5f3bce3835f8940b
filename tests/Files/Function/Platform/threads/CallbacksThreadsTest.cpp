// Native threads queue script calls while the main thread drains them step after step: every
// request runs once, each thread's in its own order, and a thread queueing while a callback
// script waits for it is not held up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Function/Function_Callbacks.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Platform/CallbackScripts.h"

using callbacks::g_log;

TEST(CallbacksThreads, FourThreadsQueueWhileStepsRun)
{
    callbacks::ScriptTable table;
    constexpr int kThreads = 4, kEach = 300;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &finished]
            {
                for (int i = 0; i < kEach; ++i)
                {
                    const std::string tag = std::to_string(t);
                    TestValue args[] = {Str(tag.c_str()), Real(i)};
                    KSCCallback(t % 3, 2, &args[0].v);
                }
                ++finished;
            });
    while (finished < kThreads)
        ProcessKSCCallbacks(); // the steps' drains
    for (std::thread& thread : threads)
        thread.join();
    ProcessKSCCallbacks();

    ASSERT_EQ(g_log.size(), size_t(kThreads * kEach));
    std::map<std::string, int> next; // thread tag -> the next index expected
    for (const std::string& call : g_log)
    {
        const size_t quote = call.find('"');
        const std::string tag = call.substr(quote + 1, call.find('"', quote + 1) - quote - 1);
        const int index = std::stoi(call.substr(call.find(',') + 1));
        EXPECT_EQ(index, next[tag]) << call;
        next[tag] = index + 1;
    }
}

TEST(CallbacksThreads, AThreadQueueingWhileACallbackWaitsIsNotBlocked)
{
    callbacks::ScriptTable table;
    std::promise<void> queued;
    std::future<void> done = queued.get_future();
    // The callback starts a native thread and waits for it to queue its own request.
    callbacks::g_body = [&]
    {
        std::thread native(
            [&]
            {
                KSCCallback(2, 0, nullptr);
                queued.set_value();
            });
        const bool inTime = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        native.join();
        EXPECT_TRUE(inTime) << "the queue was held while the script ran";
    };
    KSCCallback(1, 0, nullptr);
    ProcessKSCCallbacks();
    EXPECT_EQ(g_log, (std::vector<std::string>{"1()", "2()"})) << "queued before the drain ended: same drain";
}
