// Dates, the game speed and extension options. A date value counts days since 1899-12-30
// 00:00:00 UTC (1970-01-01 is 25569); its fraction is the time of day. Calendar fields come from
// the C library in local time or UTC by g_DateTimezone. Every conversion that cannot be carried
// out (NaN, infinities, values or fields past what the calendar functions hold) gives the row's
// failure answer instead of an undefined conversion.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <locale.h>

#include "Files/Base/IniFile.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Misc_Rows.h"
#include "Files/Run/Runner.h"
#include "Files/Support/Date.h"
#include "Files/Support/Timing.h"

namespace
{
constexpr double kEpochValue = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
// Half a second in days, so a value made from whole seconds never truncates to the second before.
constexpr double kEpochValueWithHalfSecond = 25569.00000578704;
constexpr double kDayPerSecond = 1.0 / 86400.0;

double SecondsToValue(int64_t seconds)
{
    return double(seconds) * kDayPerSecond + kEpochValueWithHalfSecond;
}

// Seconds since 1970 of a value, truncated toward zero; false when they do not fit a time_t.
bool ValueToSeconds(double value, std::time_t* seconds)
{
    const double t = std::trunc((value - kEpochValue) * kSecondsPerDay);
    // Both bounds are exact doubles; the upper one is 2^63 itself, so it is excluded.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return false;
    *seconds = std::time_t(t);
    return true;
}

// The value's calendar fields, local or UTC by the date time zone (or always UTC).
bool ValueToFields(double value, std::tm* fields, bool utc)
{
    std::time_t seconds;
    if (!ValueToSeconds(value, &seconds)) return false;
    return (utc ? gmtime_r(&seconds, fields) : localtime_r(&seconds, fields)) != nullptr;
}

bool ValueToFields(double value, std::tm* fields)
{
    return ValueToFields(value, fields, g_DateTimezone == 1);
}

bool IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int DaysInMonth(int64_t year, int month0)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 < 0 || month0 > 11) return 0;
    return month0 == 1 && IsLeapYear(year) ? 29 : kDays[month0];
}

// Seconds since January 1 00:00:00 of the fields' year, counted from the fields.
int64_t SecondsOfYear(const std::tm& fields)
{
    int64_t days = 0;
    for (int month = 0; month < fields.tm_mon && month < 12; ++month)
        days += DaysInMonth(int64_t(fields.tm_year) + 1900, month);
    days += fields.tm_mday;
    return days * 86400 + int64_t(fields.tm_hour) * 3600 + fields.tm_min * 60 + fields.tm_sec - 86400;
}

// Fields to seconds by the date time zone; false when the conversion fails. The fields are made
// in 64 bits and refused when they do not fit the C library's ints.
bool FieldsToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                     std::time_t* seconds)
{
    const int64_t values[6] = {year - 1900, month - 1, day, hour, minute, second};
    for (int64_t v : values)
        if (v < INT_MIN || v > INT_MAX) return false;
    std::tm fields{};
    fields.tm_year = int(values[0]);
    fields.tm_mon = int(values[1]);
    fields.tm_mday = int(values[2]);
    fields.tm_hour = int(values[3]);
    fields.tm_min = int(values[4]);
    fields.tm_sec = int(values[5]);
    fields.tm_isdst = -1; // daylight saving decided by the conversion
    errno = 0;
    *seconds = g_DateTimezone == 1 ? timegm(&fields) : mktime(&fields);
    return *seconds != std::time_t(-1);
}

void CreateResult(RValue& result, bool converted, std::time_t seconds)
{
    if (!converted)
    {
        QXError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        seconds = -1; // the value when runtime errors are suppressed
    }
    ReplaceReal(&result, SecondsToValue(seconds));
}

// The hardware's truncation to int32: NaN and values outside the range give INT32_MIN.
int32_t TruncateInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return int32_t(value);
}

double Compare(double a, double b)
{
    if (a > b) return 1;
    if (a == b) return 0;
    return -1;
}

double FractionOf(double value)
{
    return value - std::trunc(value);
}

// The value's UTC fields with one field increased by `amount`, normalised back by timegm; -1
// when the value has no fields or the increase does not fit.
double Increase(const ArgumentView& arg, int std::tm::*field, int64_t factor)
{
    const double value = arg.Real(0);
    const int64_t amount = int64_t(arg.Int32(1)) * factor;
    std::tm fields;
    if (!ValueToFields(value, &fields, true)) return -1;
    const int64_t increased = int64_t(fields.*field) + amount;
    if (increased < INT_MIN || increased > INT_MAX) return -1;
    fields.*field = int(increased);
    errno = 0;
    const std::time_t seconds = timegm(&fields);
    if (seconds == std::time_t(-1) && errno != 0) return -1;
    return SecondsToValue(seconds);
}

// A field of the value, or `failure`.
template <typename Read> void FieldResult(RValue& result, int argc, RValue* args, double failure, Read read)
{
    const ArgumentView arg(argc, args);
    std::tm fields;
    ReplaceReal(&result, ValueToFields(arg.Real(0), &fields) ? double(read(fields)) : failure);
}

template <typename Combine> void SpanResult(RValue& result, int argc, RValue* args, Combine combine)
{
    const ArgumentView arg(argc, args);
    const double a = arg.Real(0);
    const double b = arg.Real(1);
    ReplaceReal(&result, combine(a, b));
}

// strftime of the value's fields under the environment's locale, switched on this thread only
// so number text on other threads never changes meanwhile.
void TextResult(RValue& result, int argc, RValue* args, const char* format)
{
    const ArgumentView arg(argc, args);
    std::tm fields;
    char text[1024];
    if (!ValueToFields(arg.Real(0), &fields))
    {
        RELEASE_RValue(&result);
        QXCreateString(&result, "invalid time");
        return;
    }
    locale_t user = newlocale(LC_ALL_MASK, "", nullptr);
    locale_t previous = user ? uselocale(user) : nullptr;
    const size_t length = strftime(text, sizeof text, format, &fields);
    if (user)
    {
        uselocale(previous);
        freelocale(user);
    }
    text[length] = '\0';
    RELEASE_RValue(&result);
    QXCreateString(&result, text);
}
} // namespace

BUILTIN_ROUTINE(F_DateCurrentDateTime)
{
    ReplaceReal(&result, SecondsToValue((Timing_Time() + g_TimingStart) / 1000000));
}

BUILTIN_ROUTINE(F_DateCreateDateTime)
{
    const ArgumentView arg(argc, args);
    int64_t year = arg.Int32(0);
    const int32_t month = arg.Int32(1), day = arg.Int32(2);
    const int32_t hour = arg.Int32(3), minute = arg.Int32(4), second = arg.Int32(5);
    if (year < 1900) year = 1900; // the year field never goes below 0
    std::time_t seconds = 0;
    const bool converted = FieldsToSeconds(year, month, day, hour, minute, second, &seconds);
    CreateResult(result, converted, seconds);
}

BUILTIN_ROUTINE(F_DateCreateDate)
{
    const ArgumentView arg(argc, args);
    const int32_t year = arg.Int32(0), month = arg.Int32(1), day = arg.Int32(2);
    std::time_t seconds = 0;
    const bool converted = FieldsToSeconds(year, month, day, 0, 0, 0, &seconds);
    CreateResult(result, converted, seconds);
}

BUILTIN_ROUTINE(F_DateCreateTime)
{
    const ArgumentView arg(argc, args);
    const int32_t hour = arg.Int32(0), minute = arg.Int32(1), second = arg.Int32(2);
    // Year 1900, January, day 0: the time falls on 1899-12-31.
    std::time_t seconds = 0;
    const bool converted = FieldsToSeconds(1900, 1, 0, hour, minute, second, &seconds);
    CreateResult(result, converted, seconds);
}

namespace
{
bool ValidDate(int32_t year, int32_t month, int32_t day)
{
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month - 1);
}

bool ValidTime(int32_t hour, int32_t minute, int32_t second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}
} // namespace

BUILTIN_ROUTINE(F_DateValidDateTime)
{
    const ArgumentView arg(argc, args);
    const int32_t year = arg.Int32(0), month = arg.Int32(1), day = arg.Int32(2);
    const int32_t hour = arg.Int32(3), minute = arg.Int32(4), second = arg.Int32(5);
    ReplaceReal(&result, ValidDate(year, month, day) && ValidTime(hour, minute, second) ? 1 : 0);
}

BUILTIN_ROUTINE(F_DateValidDate)
{
    const ArgumentView arg(argc, args);
    const int32_t year = arg.Int32(0), month = arg.Int32(1), day = arg.Int32(2);
    ReplaceReal(&result, ValidDate(year, month, day) ? 1 : 0);
}

BUILTIN_ROUTINE(F_DateValidTime)
{
    const ArgumentView arg(argc, args);
    const int32_t hour = arg.Int32(0), minute = arg.Int32(1), second = arg.Int32(2);
    ReplaceReal(&result, ValidTime(hour, minute, second) ? 1 : 0);
}

#define DATE_INCREASE(routine, field, factor)                                                                \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        ReplaceReal(&result, Increase(ArgumentView(argc, args), &std::tm::field, factor));                   \
    }
DATE_INCREASE(F_DateIncYear, tm_year, 1)
DATE_INCREASE(F_DateIncMonth, tm_mon, 1)
DATE_INCREASE(F_DateIncWeek, tm_mday, 7)
DATE_INCREASE(F_DateIncDay, tm_mday, 1)
DATE_INCREASE(F_DateIncHour, tm_hour, 1)
DATE_INCREASE(F_DateIncMinute, tm_min, 1)
DATE_INCREASE(F_DateIncSecond, tm_sec, 1)
#undef DATE_INCREASE

#define DATE_FIELD(routine, failure, expression)                                                             \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        FieldResult(result, argc, args, failure, [](const std::tm& f) { return expression; });               \
    }
DATE_FIELD(F_DateGetYear, -1, int64_t(f.tm_year) + 1900)
DATE_FIELD(F_DateGetMonth, -1, f.tm_mon + 1)
DATE_FIELD(F_DateGetDay, -1, f.tm_mday)
DATE_FIELD(F_DateGetHour, -1, f.tm_hour)
DATE_FIELD(F_DateGetMinute, -1, f.tm_min)
DATE_FIELD(F_DateGetSecond, -1, f.tm_sec)
DATE_FIELD(F_DateGetWeekday, -1, f.tm_wday)
DATE_FIELD(F_DateGetDayOfYear, 0, SecondsOfYear(f) / 86400 + 1)
DATE_FIELD(F_DateGetWeek, -1, std::floor(double(SecondsOfYear(f) / 86400 + 1) * (1.0 / 7.0)))
DATE_FIELD(F_DateGetHourOfYear, 0, SecondsOfYear(f) / 3600)
DATE_FIELD(F_DateGetMinuteOfYear, 0, SecondsOfYear(f) / 60)
DATE_FIELD(F_DateGetSecondOfYear, 0, SecondsOfYear(f))
DATE_FIELD(F_DateDaysInMonth, 0, DaysInMonth(int64_t(f.tm_year) + 1900, f.tm_mon))
DATE_FIELD(F_DateDaysInYear, 365, IsLeapYear(int64_t(f.tm_year) + 1900) ? 366 : 365)
DATE_FIELD(F_DateLeapYear, -1, IsLeapYear(int64_t(f.tm_year) + 1900) ? 1 : 0)
#undef DATE_FIELD

BUILTIN_ROUTINE(F_DateIsToday)
{
    FieldResult(result, argc, args, -1,
                [](const std::tm& f)
                {
                    std::tm now;
                    CurrentTimeToTM(&now);
                    return f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_mday == now.tm_mday ? 1
                                                                                                          : 0;
                });
}

#define DATE_SPAN(routine, expression)                                                                       \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        SpanResult(result, argc, args, [](double a, double b) { return expression; });                       \
    }
DATE_SPAN(F_DateYearSpan, std::fabs(a - b) * 0.0027378507871321013)
DATE_SPAN(F_DateMonthSpan, std::fabs(a - b) * 0.03285420944558522)
DATE_SPAN(F_DateWeekSpan, std::fabs(a - b) * 0.14285714285714285)
DATE_SPAN(F_DateDaySpan, std::fabs(a - b))
DATE_SPAN(F_DateHourSpan, std::fabs(a - b) * 24)
DATE_SPAN(F_DateMinuteSpan, std::fabs(a - b) * 1440)
DATE_SPAN(F_DateSecondSpan, std::fabs(a - b) * 86400)
DATE_SPAN(F_DateCompareDateTime, Compare(a, b))
DATE_SPAN(F_DateCompareDate, Compare(TruncateInt32(a), TruncateInt32(b)))
DATE_SPAN(F_DateCompareTime, Compare(FractionOf(a), FractionOf(b)))
#undef DATE_SPAN

BUILTIN_ROUTINE(F_DateDateOf)
{
    const ArgumentView arg(argc, args);
    ReplaceReal(&result, TruncateInt32(arg.Real(0)));
}

BUILTIN_ROUTINE(F_DateTimeOf)
{
    const ArgumentView arg(argc, args);
    ReplaceReal(&result, FractionOf(arg.Real(0)));
}

BUILTIN_ROUTINE(F_DateDateTimeString)
{
    TextResult(result, argc, args, "%c");
}

BUILTIN_ROUTINE(F_DateDateString)
{
    TextResult(result, argc, args, "%x");
}

BUILTIN_ROUTINE(F_DateTimeString)
{
    TextResult(result, argc, args, "%X");
}

BUILTIN_ROUTINE(F_DateSetTimezone)
{
    const ArgumentView arg(argc, args);
    g_DateTimezone = arg.Int32(0) == 0 ? 0 : 1;
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_DateGetTimezone)
{
    ReplaceReal(&result, g_DateTimezone == 1 ? 1 : 0);
}

// Game speed over the game's frame timer: type 0 frames per second, type 1 microseconds per
// frame.

BUILTIN_ROUTINE(F_GameSetSpeed)
{
    const ArgumentView arg(argc, args);
    const double speed = arg.Real(0);
    const int32_t type = arg.Int32(1);
    if (!(speed >= 0)) // NaN too
    {
        QXError("game_set_speed() - game time can't run backwards");
        return;
    }
    if (speed == 0)
    {
        g_GameTimer.SetFrameRate(0);
        return;
    }
    if (type != 0 && type != 1) return;
    const double rate = type == 0 ? speed : 1000000.0 / speed;
    // A rate past the timer's range would make the frame step 0 and stop the game's clock.
    if (!Timing_GameSpeedInRange(rate))
    {
        QXError("game_set_speed() - speed out of range");
        return;
    }
    g_GameTimer.SetFrameRate(rate);
}

BUILTIN_ROUTINE(F_GameGetSpeed)
{
    const ArgumentView arg(argc, args);
    const int32_t type = arg.Int32(0);
    double speed = 0;
    if (g_GameTimer.m_FrameRate > 0)
    {
        speed = g_GameTimer.GetFPS();
        if (type != 0) speed = 1000000.0 / speed;
    }
    ReplaceReal(&result, speed);
}

BUILTIN_ROUTINE(F_ExtensionGetString)
{
    if (argc != 2)
    {
        QXError("extension_get_string() - should be passed two parameters");
        return;
    }
    const ArgumentView arg(argc, args);
    const char* extension = arg.String(0);
    const char* option = arg.String(1);
    if (!g_pGameINI || !g_pGameINI->GetSection(extension))
    {
        QXError("extension_get_string() - Extension not found, extension name not listed with options");
        return;
    }
    RELEASE_RValue(&result);
    QXCreateString(&result, g_pGameINI->ReadString(extension, option, "<none>"));
}
