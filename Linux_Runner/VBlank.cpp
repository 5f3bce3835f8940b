// Vertical blanks on the engine clock.
#include "Linux_Runner/VBlank.h"

#include <algorithm>
#include <cmath>

#include "Files/Run/Run_Main.h"
#include "Files/Support/Timing.h"

int32_t g_CurrVSync = 0;
int32_t g_LastVSync = 0;

namespace
{
// The count was anchorCount at anchorTime and grows by one per period from there.
int64_t s_anchorTime = 0;
int64_t s_anchorCount = 0;

constexpr float kDefaultRefresh = 60.0f;
constexpr int64_t kCoarseMargin = 2000;

double Refresh()
{
    return g_DisplayRefresh > 0 ? double(g_DisplayRefresh) : double(kDefaultRefresh);
}

// Blanks (with their fraction) at `time`.
double CountAt(int64_t time)
{
    return double(s_anchorCount) + double(time - s_anchorTime) * Refresh() / 1e6;
}

// When blank `count` comes.
int64_t TimeOf(int64_t count)
{
    return s_anchorTime + int64_t(std::ceil(double(count - s_anchorCount) * 1e6 / Refresh()));
}

void Anchor(int64_t time, int64_t count)
{
    s_anchorTime = time;
    s_anchorCount = count;
}
} // namespace

void VBlank_SetRefresh(float hertz)
{
    const int64_t now = Timing_Time();
    const int64_t count = VBlank_Count();
    g_DisplayRefresh = hertz > 0 ? hertz : kDefaultRefresh;
    // The next blank comes one new period after the last one counted, not from a fraction of the
    // old period.
    Anchor(now, count);
}

void VBlank_Reset()
{
    Anchor(Timing_Time(), 0);
    g_CurrVSync = g_LastVSync = 0;
}

int32_t VBlank_Count()
{
    const int64_t now = Timing_Time();
    // The clock never steps back, but a test clock may be set anew.
    if (now < s_anchorTime) Anchor(now, g_CurrVSync);
    g_CurrVSync = int32_t(int64_t(std::floor(CountAt(now))));
    return g_CurrVSync;
}

void WaitForVBlank(int32_t n)
{
    const int64_t target = int64_t(g_LastVSync) + n;
    const int64_t start = Timing_Time();
    const int64_t period = g_DisplayRefresh > 0 ? int64_t(1e6f / g_DisplayRefresh) : 0;
    int64_t left = target - VBlank_Count();
    // Coarsely to one blank before the target, 2 ms early.
    if (left >= 2)
    {
        const int64_t coarse = period * (left - 1) - kCoarseMargin;
        if (coarse > 0) Timing_Sleep(coarse);
    }
    left = target - VBlank_Count();
    if (left > 0)
    {
        const int64_t limit = start + (int64_t(std::max(n, 0)) + 1) * period;
        const int64_t until = std::min(TimeOf(target), limit);
        const int64_t now = Timing_Time();
        if (until > now) Timing_Sleep(until - now);
    }
    g_LastVSync = VBlank_Count();
}

void VBlank_Presented(int64_t start, int64_t end)
{
    const double period = 1e6 / Refresh();
    if (double(end - start) < period / 4) return;
    const double count = CountAt(end);
    // Whole blanks only, and never backwards.
    const int64_t blank = std::max<int64_t>(int64_t(std::llround(count)), g_CurrVSync);
    Anchor(end, blank);
    g_CurrVSync = int32_t(blank);
}
