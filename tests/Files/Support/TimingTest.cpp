#include <gtest/gtest.h>

#include "Files/Support/Timing.h"

#include <sys/time.h>

#include <thread>

namespace
{
// Every test here runs on a hand-driven clock; none waits on wall time.
class TimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedMargin = g_SleepMargin;
        g_SleepMargin = 10;
        m_clock.timeOfDay = 1700000000123456;
        Timing_SetTestClock(&m_clock);
        Timing_Init();
    }
    void TearDown() override
    {
        Timing_SetTestClock(nullptr);
        g_SleepMargin = m_savedMargin;
    }

    TimingTestClock m_clock;
    int32_t m_savedMargin = 0;
};
} // namespace

TEST_F(TimingTest, InitStartsTheClockAtZeroAndTakesTheTimeOfDay)
{
    m_clock.now = 777;
    Timing_Init();
    EXPECT_EQ(Timing_Time(), 0);
    EXPECT_EQ(g_TimingStart, 1700000000123456);
}

TEST_F(TimingTest, SleepCapsSleepsInTheSystemForAllButTheMarginAndEndsOnTime)
{
    struct Case
    {
        int64_t request;
        int32_t marginMs;
        int64_t waited;      // test time that passes
        int64_t systemSleep; // what the system is asked to sleep; 0 = busy wait only
    };
    const Case cases[] = {
        {5000000, 10, 3000000, 2990000}, // cut to three seconds
        {3000000, 10, 3000000, 2990000},
        {16667, 10, 16667, 6667},
        {10001, 10, 10001, 1},
        {10000, 10, 10000, 0}, // nothing above the margin: busy wait only
        {5000, 10, 5000, 0},
        {5000, 0, 5000, 5000},
        {5000, -20, 5000, 5000}, // a negative margin never stretches the sleep
        {0, 10, 0, 0},
        {-5, 10, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "request " << c.request << " margin " << c.marginMs);
        g_SleepMargin = c.marginMs;
        m_clock.lastSystemSleep = 0;
        m_clock.systemSleeps = 0;
        const int64_t before = Timing_Time();
        Timing_Sleep(c.request);
        EXPECT_EQ(Timing_Time() - before, c.waited);
        EXPECT_EQ(m_clock.systemSleeps.load(), c.systemSleep > 0 ? 1 : 0);
        EXPECT_EQ(m_clock.lastSystemSleep.load(), c.systemSleep);
    }
}

TEST_F(TimingTest, WaitIsSleep)
{
    Timing_Wait(16667);
    EXPECT_EQ(Timing_Time(), 16667);
    EXPECT_EQ(m_clock.lastSystemSleep.load(), 6667);
}

TEST_F(TimingTest, OnlyTheThreadThatInstalledTheClockMovesIt)
{
    // A collector or mixer thread's wait passes in real time, whatever the clock reads.
    std::thread other([] { Timing_Sleep(2000); });
    other.join();
    EXPECT_EQ(Timing_Time(), 0);
    EXPECT_EQ(m_clock.systemSleeps.load(), 0);
    Timing_Sleep(2000);
    EXPECT_EQ(Timing_Time(), 2000);
}

TEST_F(TimingTest, FixedRateTimerAdvancesWholeMicrosecondStepsWithoutReadingTheClock)
{
    const struct
    {
        double rate;
        int64_t step;
    } cases[] = {{60.0, 16666}, {30.0, 33333}, {144.0, 6944}, {1000000.0, 1}, {3000000.0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        m_clock.now = 500000;
        CTimingSource timer;
        timer.SetFrameRate(c.rate);
        EXPECT_EQ(timer.m_Last, 500000); // Reset reads the clock once in this mode
        for (int frame = 0; frame < 3; ++frame)
        {
            m_clock.now += 1234567 * frame; // whatever the real time does
            timer.Update();
        }
        EXPECT_EQ(timer.m_Total, 3 * c.step);
        EXPECT_EQ(timer.m_Interval, c.step);
        EXPECT_EQ(timer.m_Last, 500000 + 3 * c.step);
        EXPECT_EQ(timer.GetFPS(), c.rate);
    }
}

TEST_F(TimingTest, MeasuredTimerStartsFromZeroAndGivesThirtyWithoutAnInterval)
{
    CTimingSource timer;
    EXPECT_EQ(timer.GetFPS(), 30.0); // before the first update

    m_clock.now = 900000;
    timer.Reset();
    EXPECT_EQ(timer.m_Last, 0);
    m_clock.now = 1000000;
    timer.Update(); // the first interval is the whole time since the clock started
    EXPECT_EQ(timer.m_Interval, 1000000);
    EXPECT_EQ(timer.m_Total, 1000000);
    EXPECT_EQ(timer.GetFPS(), 1.0);

    m_clock.now = 1020000;
    timer.Update();
    EXPECT_EQ(timer.m_Interval, 20000);
    EXPECT_EQ(timer.m_Total, 1020000);
    EXPECT_EQ(timer.GetFPS(), 50.0);

    timer.Update(); // the clock did not move: interval 0
    EXPECT_EQ(timer.GetFPS(), 30.0);
}

TEST_F(TimingTest, HoldMeasuresWithoutAddingUntilResetOrNewRate)
{
    CTimingSource timer;
    timer.Reset();
    m_clock.now = 1000;
    timer.m_Hold = true;
    timer.Update();
    EXPECT_EQ(timer.m_Interval, 1000);
    EXPECT_EQ(timer.m_Total, 0);

    timer.Reset();
    EXPECT_FALSE(timer.m_Hold);
    timer.m_Hold = true;
    timer.SetFrameRate(50.0);
    EXPECT_FALSE(timer.m_Hold);
    timer.Update();
    EXPECT_EQ(timer.m_Total, 20000);
}

TEST_F(TimingTest, TinyFrameRateStaysDefined)
{
    // 1000000 / 1e-300 does not fit a 64-bit integer; the step is bounded instead of undefined.
    CTimingSource timer;
    timer.SetFrameRate(1e-300);
    timer.Update();
    timer.Update();
    EXPECT_GT(timer.m_Interval, 0);
    EXPECT_EQ(timer.m_Total, 2 * timer.m_Interval);
}

TEST(TimingSystemClock, CountsFromInitAndPublishesTheTimeOfDay)
{
    timeval before{};
    gettimeofday(&before, nullptr);
    Timing_Init();
    const int64_t first = Timing_Time();
    const int64_t second = Timing_Time();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 1000000);
    EXPECT_GE(second, first);
    const int64_t dayBefore = int64_t(before.tv_sec) * 1000000 + before.tv_usec;
    EXPECT_GE(g_TimingStart, dayBefore);
    EXPECT_LT(g_TimingStart - dayBefore, 1000000);
    Timing_Sleep(0); // returns at once without touching the system
    Timing_Sleep(-1);
}
