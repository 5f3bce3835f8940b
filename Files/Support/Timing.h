#pragma once
// The engine clock: a microsecond counter that starts at zero at Timing_Init, sleeping with a
// final busy wait so frames end on time, and the game timer that paces frames.
#include <atomic>
#include <cstdint>

// Time of day at Timing_Init, in microseconds since the epoch. Absolute time is
// Timing_Time() + g_TimingStart.
extern int64_t g_TimingStart;
// Milliseconds at the end of a sleep spent busy-waiting instead of sleeping in the system
// (10 by default). Atomic because sleeps on other threads read it.
extern std::atomic<int32_t> g_SleepMargin;

// Fixes the clock's origin (monotonic) and takes the time of day; called once at start-up.
void Timing_Init();
// Microseconds since Timing_Init, from the monotonic clock (never steps backwards).
// Safe on any thread.
int64_t Timing_Time();
// Waits `microseconds` (at most 3,000,000 per call; 0 or less returns at once): a system sleep
// for all but g_SleepMargin, then a busy wait. Safe on any thread.
void Timing_Sleep(int64_t microseconds);
// The same as Timing_Sleep.
void Timing_Wait(int64_t microseconds);

// A clock that tests drive by hand. While installed, Timing_Time reads `now` and Timing_Sleep on
// the thread that installed it moves `now` forward by the time it would wait, without waiting,
// recording the system sleep it would have asked for; a sleep on any other thread waits in real
// time and leaves `now` alone, so only that thread moves time. Timing_Init sets `now` to 0 and
// takes g_TimingStart from `timeOfDay`.
struct TimingTestClock
{
    std::atomic<int64_t> now{0};             // microseconds since Timing_Init
    int64_t timeOfDay = 0;                   // microseconds since the epoch, for Timing_Init
    std::atomic<int64_t> lastSystemSleep{0}; // microseconds of the last system sleep asked for
    std::atomic<int32_t> systemSleeps{0};    // how many system sleeps were asked for
};

// Installs a test clock (owned by the caller, kept until replaced), or the system clock for null.
// The calling thread becomes the one whose sleeps move the clock.
void Timing_SetTestClock(TimingTestClock* clock);

// Game speeds (frames per second) the game timer accepts from a data file's header or a script:
// finite and above 0, at most kMaxGameSpeed. Above it a frame step of 1000000 / speed µs
// truncates to 0 and the timer would stand still.
constexpr double kMaxGameSpeed = 1000000.0;
constexpr bool Timing_GameSpeedInRange(double speed)
{
    return speed > 0.0 && speed <= kMaxGameSpeed;
}

// A frame timer. With a frame rate above 0 it advances in exact frame steps without reading the
// clock; otherwise it measures the engine clock. Main thread only.
class CTimingSource
{
public:
    int64_t m_Total = 0;      // microseconds accumulated
    int64_t m_Last = 0;       // engine time of the last update, microseconds
    bool m_Hold = false;      // while set, intervals are measured but not added to m_Total
    double m_FrameRate = 0.0; // frames per second; 0 or less measures the clock
    int64_t m_Interval = 0;   // microseconds between the last two updates

    // Total and interval 0; last = now with a frame rate, else 0; hold cleared.
    void Reset();
    // Stores the rate (frames per second), then Reset.
    void SetFrameRate(double rate);
    // One frame: advances last by 1000000 / rate (truncated) or to the clock; adds the interval.
    void Update();
    // The frame rate when above 0; else 1000000 / interval when it is at least 1; else 30.
    double GetFPS() const;
};

// The game's frame timer.
extern CTimingSource g_GameTimer;
