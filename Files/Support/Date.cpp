/*
 * Turns the engine clock, scaled down from microseconds, into calendar fields for the date
 * functions.
 */
#include "Files/Support/Date.h"

#include "Files/Support/Timing.h"

int g_DateTimezone = 0;

void CurrentTimeToTM(std::tm* out)
{
    const std::time_t seconds = std::time_t((Timing_Time() + g_TimingStart) / 1000000);
    if (g_DateTimezone == 1)
        gmtime_r(&seconds, out);
    else
        localtime_r(&seconds, out);
}
