#pragma once
// The Date object of script-object projects and its time arithmetic. A time value is a real:
// milliseconds since 1970-01-01T00:00:00 UTC; local time is UTC. "x modulo y" keeps the sign of y.

#include "Files/Code/Function.h"
class CInstance;
struct RValue;

// NaN (bits 0x7FFFFFFFFFFFFFFF), set by the Date set-up.
extern double g_Nan;

// Time arithmetic (reals in and out).
double Day(double t);           // floor(t / 86400000)
double TimeWithinDay(double t); // t modulo 86400000
double DaysInYear(double y);    // 365 or 366
double DayFromYear(double y);   // days from 1970 to the first of year y
double TimeFromYear(double y);
double CalcTimeFromYear(double y); // TimeFromYear(floor(y))
// The largest year whose start is at or before t, found a year at a time from 1970 (t must be
// a time value within +-8.64e15: NaN would never end).
double YearFromTime(double t);
double InLeapYear(double t); // 1 or 0
double DayWithinYear(double t);
double MonthFromTime(double t); // 0-11
double DateFromTime(double t);  // 1-31
double WeekDay(double t);       // 0 Sunday - 6
double HourFromTime(double t);
double MinFromTime(double t);
double SecFromTime(double t);
double msFromTime(double t);
double LocalTime(double t); // t
double UTC(double t);       // t
// The system clock's calendar time in whole seconds, times 1000.
double DateGetNow();
// NaN when an argument is not finite; otherwise the floors combined.
double MakeTime(double hour, double minute, double second, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
// NaN beyond +-8.64e15 (and for NaN and the infinities), else floor(t).
double TimeClip(double t);

// Routines (built-ins: result, self, other, argument count, arguments).
// new Date(): now; (text): parse; (number): the number unclipped; (year, month, ...): the clipped
// time of the fields, a year 0-99 meaning 1900 + year.
BUILTIN_ROUTINE(JS_Date_constructor);
// `result` becomes a new Date object holding `time`.
void JS_Date_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, double time);
// Date() called: the text of a new Date, through its unimplemented toString.
BUILTIN_ROUTINE(JS_DateCall);
BUILTIN_ROUTINE(JS_Date_now);
// parse(text): a prefix of YYYY-MM-DDTHH:MM:SS.mmm+HH:MM, fields unchecked; 0 without a year.
BUILTIN_ROUTINE(JS_Date_parse);
BUILTIN_ROUTINE(JS_Date_UTC);
// "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"; RangeError "NoMessage" without a time value, for NaN and
// beyond +-8.64e15.
BUILTIN_ROUTINE(JS_Date_toISOString);
