#pragma once
// Dates as the built-ins see them: the current time from the engine clock, broken down in local
// time or in UTC by the date functions' time-zone setting. Main thread only.
#include <ctime>

// The date functions' time zone: 0 local time (timezone_local), 1 UTC (timezone_utc).
extern int g_DateTimezone;

// The current time (Timing_Time + g_TimingStart, so a test clock drives it) broken down into year
// since 1900, month 0-11, day of the month, day of the week (0 Sunday), hour, minute and second.
void CurrentTimeToTM(std::tm* out);
