// Shared strings dropped on a second thread while the main thread copies and drops them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "Files/Code/RValue.h"

namespace
{
// Values handed to the dropping thread, as the collector's thread receives freed objects.
class DropQueue
{
public:
    void Push(const RValue& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.push_back(value);
        m_ready.notify_one();
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_ready.notify_one();
    }
    // False once closed and empty.
    bool Pop(RValue* value)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return m_closed || !m_values.empty(); });
        if (m_values.empty()) return false;
        *value = m_values.front();
        m_values.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<RValue> m_values;
    bool m_closed = false;
};
} // namespace

// The count is touched by both threads at once (the queue's lock covers only the hand-over):
// a lost update would free a record still in use or leak one.
TEST(SharedStringThreads, DropsOnAnotherThreadWhileTheMainThreadCopies)
{
    constexpr int kRounds = 20000;
    DropQueue queue;
    std::thread dropper(
        [&]
        {
            RValue value;
            while (queue.Pop(&value))
                FREE_RValue(&value);
        });

    RValue kept{};
    QXCreateString(&kept, "kept by the main thread");
    for (int i = 0; i < kRounds; ++i)
    {
        // A copy of the long-lived string goes to the other thread ...
        RValue copy;
        COPY_RValue(&copy, &kept);
        queue.Push(copy);
        // ... while this thread copies and drops the same record.
        RValue local;
        COPY_RValue(&local, &kept);
        EXPECT_EQ(std::strcmp(RValue_Text(&local), "kept by the main thread"), 0);
        FREE_RValue(&local);

        // A fresh string whose last reference may be dropped on either thread.
        RValue fresh{};
        QXCreateString(&fresh, "fresh");
        RValue handed;
        COPY_RValue(&handed, &fresh);
        queue.Push(handed);
        EXPECT_EQ(RValue_Text(&fresh)[0], 'f');
        FREE_RValue(&fresh);
    }
    queue.Close();
    dropper.join();

    EXPECT_EQ(kept.pRefString->m_refCount.load(), 1);
    FREE_RValue(&kept);
}
