// The engine clock runs on CLOCK_MONOTONIC so that a change of the time of day never makes
// frame pacing or time-outs jump; the time of day is only taken once, for absolute time.
#include "Files/Support/Timing.h"

#include <cerrno>
#include <ctime>

#include "Files/Base/Saturate.h"

int64_t g_TimingStart = 0;
std::atomic<int32_t> g_SleepMargin{10};
CTimingSource g_GameTimer;

namespace
{
constexpr int64_t kMaxSleep = 3000000;   // microseconds per Timing_Sleep call
constexpr double kMaxFrameStep = 1.0e15; // microseconds; keeps absurd frame rates representable

std::atomic<int64_t> s_MonotonicOrigin{0};
std::atomic<TimingTestClock*> s_TestClock{nullptr};
// Set on the thread that installed the test clock: the only thread whose waits move it, so the
// clock's course is the same in every run however other threads are scheduled.
thread_local bool t_TestClockOwner = false;

int64_t ReadClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Two's-complement arithmetic: a timer that runs for absurd spans wraps instead of being undefined.
int64_t AddWrapping(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) + uint64_t(b));
}
int64_t SubtractWrapping(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) - uint64_t(b));
}

void SystemSleep(int64_t microseconds)
{
    timespec request{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    timespec remaining{};
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

// Under a test clock the wait ends at once: the clock moves to the end of the wait (never back).
void AdvanceTestClock(TimingTestClock* clock, int64_t target)
{
    int64_t now = clock->now.load();
    while (now < target && !clock->now.compare_exchange_weak(now, target))
    {
    }
}
} // namespace

void Timing_Init()
{
    if (TimingTestClock* clock = s_TestClock.load())
    {
        clock->now.store(0);
        g_TimingStart = clock->timeOfDay;
        return;
    }
    s_MonotonicOrigin.store(ReadClock(CLOCK_MONOTONIC), std::memory_order_relaxed);
    g_TimingStart = ReadClock(CLOCK_REALTIME);
}

int64_t Timing_Time()
{
    if (TimingTestClock* clock = s_TestClock.load()) return clock->now.load();
    return ReadClock(CLOCK_MONOTONIC) - s_MonotonicOrigin.load(std::memory_order_relaxed);
}

void Timing_Sleep(int64_t microseconds)
{
    if (microseconds <= 0) return;
    if (microseconds > kMaxSleep) microseconds = kMaxSleep;

    const int64_t start = Timing_Time();
    // A negative margin would stretch the system sleep past the requested time.
    const int32_t marginMs = g_SleepMargin.load(std::memory_order_relaxed);
    const int64_t margin = marginMs > 0 ? int64_t(marginMs) * 1000 : 0;
    const int64_t systemSleep = microseconds - margin;
    const int64_t end = start + microseconds;

    if (TimingTestClock* clock = s_TestClock.load())
    {
        if (!t_TestClockOwner)
        {
            SystemSleep(microseconds);
            return;
        }
        if (systemSleep > 0)
        {
            clock->lastSystemSleep.store(systemSleep);
            clock->systemSleeps.fetch_add(1);
        }
        AdvanceTestClock(clock, end);
        return;
    }

    if (systemSleep > 0) SystemSleep(systemSleep);
    // Busy-wait the margin; a clock reading before the start ends the wait.
    for (;;)
    {
        const int64_t now = Timing_Time();
        if (now >= end || now < start) return;
    }
}

void Timing_Wait(int64_t microseconds)
{
    Timing_Sleep(microseconds);
}

void Timing_SetTestClock(TimingTestClock* clock)
{
    t_TestClockOwner = clock != nullptr;
    s_TestClock.store(clock);
}

void CTimingSource::Reset()
{
    m_Total = 0;
    m_Last = m_FrameRate > 0.0 ? Timing_Time() : 0;
    m_Interval = 0;
    m_Hold = false;
}

void CTimingSource::SetFrameRate(double rate)
{
    m_FrameRate = rate;
    Reset();
}

void CTimingSource::Update()
{
    int64_t next;
    if (m_FrameRate > 0.0)
    {
        // Exact frame steps: the clock is not read, so the game advances the same every frame.
        double step = 1000000.0 / m_FrameRate;
        if (step > kMaxFrameStep) step = kMaxFrameStep;
        next = AddWrapping(m_Last, SaturatingTrunc<int64_t>(step));
    }
    else
    {
        next = Timing_Time();
    }
    m_Interval = SubtractWrapping(next, m_Last);
    if (!m_Hold) m_Total = AddWrapping(m_Total, m_Interval);
    m_Last = next;
}

double CTimingSource::GetFPS() const
{
    if (m_FrameRate > 0.0) return m_FrameRate;
    if (m_Interval >= 1) return 1000000.0 / double(m_Interval);
    return 30.0;
}
