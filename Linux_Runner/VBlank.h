#pragma once
// The display's vertical blanks, counted on the engine clock at the display's refresh rate (no
// display reports its blanks here), and the wait for a number of them before a present. A present
// with swap interval 1 that blocked for the real blank moves the count's phase onto it. Times are
// microseconds of the engine clock (Timing_Time); a test clock makes every wait move the clock
// instead of sleeping. Main thread only.
#include <cstdint>

// Blanks counted (VBlank_Count brings it up to the clock) and the count at the end of the last
// wait.
extern int32_t g_CurrVSync;
extern int32_t g_LastVSync;

// The refresh rate the count runs at from now on (g_DisplayRefresh): the display's hertz, 0 or
// less counting as 60. The count goes on from where it is.
void VBlank_SetRefresh(float hertz);
// Starts the count at 0 from now (g_CurrVSync and g_LastVSync 0).
void VBlank_Reset();
// Brings g_CurrVSync up to the clock and returns it.
int32_t VBlank_Count();
// Waits until `n` blanks have passed since the last wait: with 2 or more left, a sleep of
// period × (left − 1) − 2000 µs (period = trunc(1,000,000 / refresh)); then a sleep to the target
// blank on the clock, never past n + 1 periods from the call. g_LastVSync becomes the count.
void WaitForVBlank(int32_t n);
// A present with swap interval 1 ran from `start` to `end`: when it took at least a quarter of a
// period it waited for the real blank, which therefore came at `end`; the count is set to the
// nearest whole blank there and goes on from it.
void VBlank_Presented(int64_t start, int64_t end);
