/*
 * Checks how Thread_SleepRequest turns milliseconds into a timespec, whose tv_nsec must stay below
 * one second: 2500 gives 2 seconds and 500000000 nanoseconds, and a negative time gives zero in
 * both fields.
 */
#include <gtest/gtest.h>

#include "Platform/Thread.h"

namespace
{
TEST(ThreadSleep, RequestSplitsWholeSeconds)
{
    const struct
    {
        int milliseconds;
        time_t seconds;
        long nanoseconds;
    } cases[] = {
        {-5, 0, 0},           {0, 0, 0},          {1, 0, 1000000}, {999, 0, 999000000}, {1000, 1, 0},
        {2500, 2, 500000000}, {5000000, 5000, 0}, // far beyond what milliseconds x 1,000,000 holds in 32 bits
    };
    for (const auto& c : cases)
    {
        timespec request = Thread_SleepRequest(c.milliseconds);
        EXPECT_EQ(request.tv_sec, c.seconds) << c.milliseconds;
        EXPECT_EQ(request.tv_nsec, c.nanoseconds) << c.milliseconds;
    }
}
} // namespace
