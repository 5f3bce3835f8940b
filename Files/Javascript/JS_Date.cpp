// The Date constructor and prototype. A time value is a real: milliseconds since
// 1970-01-01T00:00:00 UTC. Local time is UTC; the current time has whole seconds.
#include "Files/Javascript/JS_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Support/UTF8.h"

// Stays 0 until JS_DateObjectSetup stores the NaN, so it must not be read as a NaN before that.
double g_Nan = 0;

namespace
{
// Flags of the prototype's methods, which scripts may overwrite or reconfigure. The static
// functions and the global "Date" are registered with 0 instead.
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr double kMsPerDay = 86400000;
constexpr double kMsPerHour = 3600000;
constexpr double kMsPerMinute = 60000;
constexpr double kMsPerSecond = 1000;
// The largest time value either side of 1970: 100,000,000 days of 86,400,000 milliseconds.
constexpr double kMaxTime = 8.64e15;

// Milliseconds from the first of the year to the first of each month, in a common year.
const double g_MonthTime[12] = {
    0 * kMsPerDay,   31 * kMsPerDay,  59 * kMsPerDay,  90 * kMsPerDay,  120 * kMsPerDay, 151 * kMsPerDay,
    181 * kMsPerDay, 212 * kMsPerDay, 243 * kMsPerDay, 273 * kMsPerDay, 304 * kMsPerDay, 334 * kMsPerDay,
};

// The remainder with the sign of y.
double Modulo(double x, double y)
{
    // fmod takes the sign of x, so a remainder of the wrong sign is moved up by y: Modulo(-1, 24)
    // is 23. A remainder of 0 is left alone, as adding y would give 24.
    const double r = std::fmod(x, y);
    return r != 0 && (r < 0) != (y < 0) ? r + y : r;
}

bool IsTimeArgument(double v)
{
    return std::isfinite(v);
}
} // namespace

double Day(double t)
{
    // Rounds down, not toward zero, so the last millisecond of 1969 (t = -1) belongs to day -1 and
    // not to day 0.
    return std::floor(t / kMsPerDay);
}

double TimeWithinDay(double t)
{
    return Modulo(t, kMsPerDay);
}

double DaysInYear(double y)
{
    // Century years are leap years only when divisible by 400: 1900 has 365 days and 2000 has 366.
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) == 0 && std::fmod(y, 400) != 0) return 365;
    return 366;
}

// Days from 1 January 1970 to 1 January of `y`, negative for earlier years. 719050 is 365 * 1970,
// and the three floors add the leap days: every fourth year, less the centuries, plus each fourth
// century. For 1973 that is 1095 + 1 - 0 + 0 = 1096, the 1 being the leap day of 1972.
double DayFromYear(double y)
{
    return 365 * y - 719050 + std::floor(0.25 * y - 492.25) - std::floor(0.01 * y - 19.01) +
           std::floor(0.0025 * y - 4.0025);
}

double TimeFromYear(double y)
{
    return kMsPerDay * DayFromYear(y);
}

double CalcTimeFromYear(double y)
{
    return TimeFromYear(std::floor(y));
}

// Steps one year at a time from 1970, so the cost grows with the distance, and an infinite `t`
// would not leave the loop. Callers have to keep `t` within the time range first.
double YearFromTime(double t)
{
    double year = 1970;
    if (t >= 0)
    {
        // The first millisecond of a year belongs to that year: t = 31536000000 gives 1971.
        while (TimeFromYear(year + 1) <= t)
            ++year;
    }
    else
    {
        while (TimeFromYear(year) > t)
            --year;
    }
    return year;
}

double InLeapYear(double t)
{
    // Answers 1 or 0 as a number because the month and date functions add it to day counts.
    return DaysInYear(YearFromTime(t)) == 366 ? 1 : 0;
}

double DayWithinYear(double t)
{
    // Counts from 0, so 1 January is day 0.
    return Day(t) - DayFromYear(YearFromTime(t));
}

double MonthFromTime(double t)
{
    const double d = DayWithinYear(t);
    const double leap = InLeapYear(t);
    // The day number at which each month has ended, in a common year. The leap day moves every end
    // from February on: day 59 is below 59 + 1 in a leap year and so is 29 February (month 1), but
    // in a common year it is 1 March (month 2).
    static const double kEnds[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (int month = 0; month < 11; ++month)
        if (d < kEnds[month] + (month > 0 ? leap : 0)) return month;
    return 11;
}

double DateFromTime(double t)
{
    const double d = DayWithinYear(t);
    const double leap = InLeapYear(t);
    // Each entry is one less than the days before the month, which makes the answer count from 1.
    // In a leap year, day 60 falls in March and gives 60 - 58 - 1 = 1.
    static const double kBefore[12] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333};
    const int month = int(MonthFromTime(t));
    return d - kBefore[month] - (month >= 2 ? leap : 0);
}

double WeekDay(double t)
{
    // Day 0 was a Thursday, which is 4 when Sunday is 0. Modulo keeps earlier days within 0 to 6:
    // day -1 gives 3, a Wednesday.
    return Modulo(Day(t) + 4, 7);
}

double HourFromTime(double t)
{
    // Rounding down before taking the remainder makes times before 1970 work: t = -1 is hour -1,
    // which becomes 23.
    return Modulo(std::floor(t / kMsPerHour), 24);
}

double MinFromTime(double t)
{
    return Modulo(std::floor(t / kMsPerMinute), 60);
}

double SecFromTime(double t)
{
    return Modulo(std::floor(t / kMsPerSecond), 60);
}

double msFromTime(double t)
{
    // Not rounded, so a fraction of a millisecond in `t` stays in the answer.
    return Modulo(t, kMsPerSecond);
}

double LocalTime(double t)
{
    return t;
}

double UTC(double t)
{
    return t;
}

double DateGetNow()
{
    return double(std::time(nullptr)) * 1000;
}

double MakeTime(double hour, double minute, double second, double ms)
{
    // One argument that is NaN or infinite makes the whole time NaN. Finite arguments have no
    // range limit and simply carry over: hour 1 with minute -1 gives 3540000, which is 00:59.
    if (!IsTimeArgument(hour) || !IsTimeArgument(minute) || !IsTimeArgument(second) || !IsTimeArgument(ms))
        return JS_NaN();
    return std::floor(hour) * kMsPerHour + std::floor(minute) * kMsPerMinute +
           std::floor(second) * kMsPerSecond + std::floor(ms);
}

double MakeDay(double year, double month, double date)
{
    if (!IsTimeArgument(year) || !IsTimeArgument(month) || !IsTimeArgument(date)) return JS_NaN();
    const double y = std::floor(year);
    const double m = std::floor(month);
    const double dt = std::floor(date);
    // Months outside 0 to 11 move the year, the constant being one twelfth. Month 14 gives one
    // year more and month 2 (March); month -1 gives the year before and month 11 (December).
    const double ym = std::floor(y + std::floor(m * 0.08333333333333333));
    const int mn = int(Modulo(m, 12));
    double t = TimeFromYear(ym) + g_MonthTime[mn];
    // The table is for common years, so from March on a leap year needs one more day. The year
    // tested is `ym`, after the months were carried.
    if (mn >= 2 && DaysInYear(ym) == 366) t += kMsPerDay;
    // Dates count from 1 and have no limit, so date 0 is the last day of the month before.
    return Day(t) + dt - 1;
}

double MakeDate(double day, double time)
{
    if (!IsTimeArgument(day) || !IsTimeArgument(time)) return JS_NaN();
    return day * kMsPerDay + time;
}

double TimeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return JS_NaN();
    return std::floor(t);
}

namespace
{
// The time value of year, month and the optional date, hours, minutes, seconds and milliseconds
// read with QXGetReal (a year from 0 to 99 meaning 1900 + year), clipped; 0 while a thrown value
// unwinds.
double TimeOfFields(int argc, RValue* args, double defaultYear)
{
    // Fields that are not passed keep these values: January, the 1st, midnight. Arguments beyond
    // the seventh are ignored.
    double fields[7] = {defaultYear, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i)
        fields[i] = QXGetReal(args, i);
    // Applies to the default year too: with no arguments, a default of 0 becomes 1900.
    if (fields[0] >= 0 && fields[0] <= 99) fields[0] += 1900;
    const double t = TimeClip(MakeDate(MakeDay(fields[0], fields[1], fields[2]),
                                       MakeTime(fields[3], fields[4], fields[5], fields[6])));
    return g_fThrownExceptionUnwinding ? 0 : t;
}

// Reads `count` digits into `*value`; false (the cursor wherever it stopped) when one is missing.
bool ReadDigits(const char** at, int count, double* value)
{
    double number = 0;
    for (int i = 0; i < count; ++i)
    {
        const unsigned c = utf8_extract_char(at);
        // `*value` is written only after all digits were read, so a field that fails here keeps
        // the default its caller gave it.
        if (c >= 256 || c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

// Reads `separator` then `count` digits.
bool ReadField(const char** at, unsigned separator, int count, double* value)
{
    // The cursor goes back on failure so that another separator can be tried at the same place, as
    // ParseTime does with "+" and then "-".
    const char* start = *at;
    if (utf8_extract_char(at) != separator || !ReadDigits(at, count, value))
    {
        *at = start;
        return false;
    }
    return true;
}

// Reads year, month, day and time in fixed widths. A text that does not begin with four digits
// gives 0.
double ParseTime(const char* text)
{
    const char* at = text ? text : "";
    double year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
    if (!ReadDigits(&at, 4, &year)) return 0;
    double offset = 0;
    // Stops at the first missing field and keeps the defaults for the rest, so "2024-05" means 1
    // May 2024 at midnight.
    if (ReadField(&at, '-', 2, &month) && ReadField(&at, '-', 2, &day) && ReadField(&at, 'T', 2, &hour) &&
        ReadField(&at, ':', 2, &minute) && ReadField(&at, ':', 2, &second) && ReadField(&at, '.', 3, &ms))
    {
        double offsetHours = 0, offsetMinutes = 0;
        const bool ahead = ReadField(&at, '+', 2, &offsetHours);
        if (ahead || ReadField(&at, '-', 2, &offsetHours))
        {
            ReadField(&at, ':', 2, &offsetMinutes);
            // The offset says how far the written time is ahead of UTC, so it is subtracted at the
            // end: 12:00:00.000+02:00 has an offset of 7200000 and gives 10:00 UTC.
            offset = offsetHours * kMsPerHour + offsetMinutes * kMsPerMinute;
            if (!ahead) offset = -offset;
        }
    }
    // Texts count months from 1, MakeDay from 0.
    return MakeDate(MakeDay(year, month - 1, day), MakeTime(hour, minute, second, ms)) - offset;
}
} // namespace

void JS_Date_create(RValue& result, CInstance*, CInstance*, int, RValue*, double time)
{
    RValue primitive;
    SetReal(&primitive, time);
    // The time becomes the wrapper's primitive value, which JS_Date_toISOString reads back with
    // JS_PrimitiveValue.
    QXObjectBase* date = JS_NewWrapperObject("Date", JS_Standard_Builtin_Date_Prototype, primitive);
    FREE_RValue(&result);
    result.pObj = date;
    result.kind = VALUE_OBJECT;
}

BUILTIN_ROUTINE(JS_Date_constructor)
{
    // The count of arguments picks the meaning: none is the current time, one is a text to parse
    // or a time value, and more are year, month and further fields.
    double t;
    if (argc < 1)
        t = DateGetNow();
    else if (argc == 1)
        t = args[0].kind == VALUE_STRING ? ParseTime(RValue_Text(&args[0])) : QXGetReal(args, 0);
    else
        t = TimeOfFields(argc, args, 0);
    JS_Date_create(result, self, other, argc, args, t);
}

BUILTIN_ROUTINE(JS_DateCall)
{
    OwnedValue date;
    JS_Date_constructor(date.v, self, other, argc, args);
    OwnedValue text;
    // A failed or throwing conversion leaves `result` as it was passed in.
    if (F_JS_ToString(&text.v, &date.v) != JS_STATUS_DONE) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &text.v);
}

BUILTIN_ROUTINE(JS_Date_now)
{
    ReplaceReal(result, DateGetNow());
}

BUILTIN_ROUTINE(JS_Date_parse)
{
    ReplaceReal(result, ParseTime(QXGetString(JS_Argument(argc, args, 0), 0)));
}

BUILTIN_ROUTINE(JS_Date_UTC)
{
    // A single argument is a year here, whereas the constructor takes a single number as
    // milliseconds: 2020 gives the start of 2020, not 2020 ms after 1970.
    ReplaceReal(result, TimeOfFields(argc, args, 0));
}

BUILTIN_ROUTINE(JS_Date_toISOString)
{
    RValue primitive;
    if (!JS_PrimitiveValue(AsObject(self), &primitive))
    {
        JSThrowRangeError("NoMessage");
        return;
    }
    const double t = KIND_RValue(&primitive) == VALUE_REAL ? primitive.val : REAL_RValue_Ex(&primitive);
    // Outside the time range the year search would not end (NaN) or take too long.
    if (!(std::fabs(t) <= kMaxTime))
    {
        JSThrowRangeError("NoMessage");
        return;
    }
    char text[64];
    // Months count from 0 internally, hence the + 1. A time of 0 gives "1970-01-01T00:00:00.000Z".
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(YearFromTime(t)),
                  int(MonthFromTime(t) + 1), int(DateFromTime(t)), int(HourFromTime(t)), int(MinFromTime(t)),
                  int(SecFromTime(t)), int(msFromTime(t)));
    QXCreateString(&result, text);
}

void JS_DateObjectSetup()
{
    g_Nan = JS_NaN();
    // Fills the global prototype that JS_Date_create passes on, so this setup has to run before a
    // date is made.
    QXObjectBase* prototype = JS_NewBuiltinPrototype("Date", &JS_Standard_Builtin_Date_Prototype);
    // Every method but toISOString is registered without an implementation.
    static const JS_BuiltinRow kPrototypeRows[] = {
        {"toString", JS_Global_unimplemented, 0, kHidden},
        {"toDateString", JS_Global_unimplemented, 0, kHidden},
        {"toTimeString", JS_Global_unimplemented, 0, kHidden},
        {"toLocaleString", JS_Global_unimplemented, 0, kHidden},
        {"toLocaleDateString", JS_Global_unimplemented, 0, kHidden},
        {"toLocaleTimeString", JS_Global_unimplemented, 0, kHidden},
        {"valueOf", JS_Global_unimplemented, 0, kHidden},
        {"getTime", JS_Global_unimplemented, 0, kHidden},
        {"getFullYear", JS_Global_unimplemented, 0, kHidden},
        {"getUTCFullYear", JS_Global_unimplemented, 0, kHidden},
        {"getMonth", JS_Global_unimplemented, 0, kHidden},
        {"getUTCMonth", JS_Global_unimplemented, 0, kHidden},
        {"getDate", JS_Global_unimplemented, 0, kHidden},
        {"getUTCDate", JS_Global_unimplemented, 0, kHidden},
        {"getDay", JS_Global_unimplemented, 0, kHidden},
        {"getUTCDay", JS_Global_unimplemented, 0, kHidden},
        {"getHours", JS_Global_unimplemented, 0, kHidden},
        {"getUTCHours", JS_Global_unimplemented, 0, kHidden},
        {"getMinutes", JS_Global_unimplemented, 0, kHidden},
        {"getUTCMinutes", JS_Global_unimplemented, 0, kHidden},
        {"getSeconds", JS_Global_unimplemented, 0, kHidden},
        {"getUTCSeconds", JS_Global_unimplemented, 0, kHidden},
        {"getMilliseconds", JS_Global_unimplemented, 0, kHidden},
        {"getUTCMilliseconds", JS_Global_unimplemented, 0, kHidden},
        {"getTimezoneOffset", JS_Global_unimplemented, 0, kHidden},
        {"setTime", JS_Global_unimplemented, 0, kHidden},
        {"setMilliseconds", JS_Global_unimplemented, 0, kHidden},
        {"setUTCMilliseconds", JS_Global_unimplemented, 0, kHidden},
        {"setSeconds", JS_Global_unimplemented, 0, kHidden},
        {"setUTCSeconds", JS_Global_unimplemented, 0, kHidden},
        {"setMinutes", JS_Global_unimplemented, 0, kHidden},
        {"setUTCMinutes", JS_Global_unimplemented, 0, kHidden},
        {"setHours", JS_Global_unimplemented, 0, kHidden},
        {"setUTCHours", JS_Global_unimplemented, 0, kHidden},
        {"setDate", JS_Global_unimplemented, 0, kHidden},
        {"setUTCDate", JS_Global_unimplemented, 0, kHidden},
        {"setMonth", JS_Global_unimplemented, 0, kHidden},
        {"setUTCMonth", JS_Global_unimplemented, 0, kHidden},
        {"setFullYear", JS_Global_unimplemented, 0, kHidden},
        {"setUTCFullYear", JS_Global_unimplemented, 0, kHidden},
        {"toUTCString", JS_Global_unimplemented, 0, kHidden},
        {"toISOString", JS_Date_toISOString, 0, kHidden},
        {"toJSON", JS_Global_unimplemented, 0, kHidden},
    };
    JS_AddBuiltinRows(prototype, kPrototypeRows);

    // Takes two routines: JS_DateCall, which answers a text, and JS_Date_constructor, which makes
    // the object.
    CScriptRef* constructor = JS_NewBuiltinConstructor(JS_DateCall, 7, JS_Date_constructor, prototype, 0);
    static const JS_BuiltinRow kStaticRows[] = {
        {"now", JS_Date_now, 0, 0},
        {"UTC", JS_Date_UTC, 7, 0},
        {"parse", JS_Date_parse, 0, 0},
    };
    JS_AddBuiltinRows(constructor, kStaticRows);
    // Comes last, when the constructor already has its prototype and static functions.
    JS_AddGlobal("Date", constructor, 0);
}
