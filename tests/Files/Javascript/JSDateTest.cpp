// Date: construction, now, UTC, parse and toISOString, called as scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Files/Javascript/JS_Date.h"
#include "support/JSBuiltinsWorld.h"

namespace
{
// Drives Date the way a script does, looking up the constructor and its functions from the global
// object, and checks the texts, time values and errors that come back. The fixture's helpers
// reduce an outcome to one string or number, so that a check is a single comparison. Expected
// values for UTC are written as parsed texts, while those for parse come from the calendar
// arithmetic, which the last test calls directly. Time values are milliseconds since the start of
// 1970, negative before it.
constexpr double kDay = 86400000;

class JSDate : public JSBuiltinsWorld
{
protected:
    // The time value a Date object holds.
    static double TimeOf(const RValue& date)
    {
        RValue primitive;
        // A value that is no object, or holds no primitive, gives NaN. NaN equals nothing, so a
        // failed construction cannot pass an equality check.
        return KIND_RValue(&date) == VALUE_OBJECT && JS_PrimitiveValue(date.pObj, &primitive) ? primitive.val
                                                                                              : std::nan("");
    }
    std::string Iso(double time)
    {
        JSOutcome outcome = CallOn(Construct(Global("Date"), {Real(time)}).value, "toISOString");
        // Text and error share one return value, so the range tests can compare it with the string
        // that Thrown builds.
        return outcome.error.empty() ? TextOf(outcome.value) : outcome.error;
    }
    double Utc(std::initializer_list<RValue> args)
    {
        return NumberOf(CallOn(Global("Date"), "UTC", args).value);
    }
    double Parse(const char* text) { return NumberOf(CallOn(Global("Date"), "parse", {Str(text)}).value); }
};

TEST_F(JSDate, ToISOStringWritesTheFields)
{
    struct Case
    {
        double time;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {3600000, "1970-01-01T01:00:00.000Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {1609459199999, "2020-12-31T23:59:59.999Z"},
        {8.64e15, "275760-09-13T00:00:00.000Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Iso(c.time), c.text) << c.time;
    // NaN and times past the range end the search at once.
    EXPECT_EQ(Iso(std::nan("")), Thrown("RangeError", "NoMessage"));
    // 8.64e15 is the last time accepted. It lies below 2^53, so adding 1 really gives the next
    // millisecond and is not lost to rounding.
    EXPECT_EQ(Iso(8.64e15 + 1), Thrown("RangeError", "NoMessage"));
    // The method is taken from the prototype and called on a plain object, which holds no time
    // value; that raises the same error as NaN.
    EXPECT_EQ(
        Call(Get(Object(JS_Standard_Builtin_Date_Prototype), "toISOString"), Object(JS_NewPlainObject()))
            .error,
        Thrown("RangeError", "NoMessage"));
}

TEST_F(JSDate, UtcMakesDaysFromFields)
{
    // Months count from 0, so 11 is December. Months out of range carry into the year: 12 is
    // January of the next year and -1 is December of the year before.
    EXPECT_EQ(Utc({Real(2020), Real(11)}), Parse("2020-12-01"));
    EXPECT_EQ(Utc({Real(99), Real(0)}), Parse("1999-01-01"));
    EXPECT_EQ(Utc({Real(2020), Real(12)}), Parse("2021-01-01"));
    EXPECT_EQ(Utc({Real(2020), Real(-1)}), Parse("2019-12-01"));
    EXPECT_EQ(Utc({Real(2020), Real(1), Real(29), Real(12), Real(30), Real(15), Real(250)}),
              Parse("2020-02-29T12:30:15.250"));
    // With no arguments the year falls back to 0, which is moved to 1900 just as 99 is moved to
    // 1999.
    EXPECT_EQ(Utc({}), Parse("1900-01-01"));
    EXPECT_TRUE(std::isnan(Utc({Real(std::nan("")), Real(0)})));
    EXPECT_TRUE(std::isnan(Utc({Real(300000), Real(0)}))) << "beyond 8.64e15 the time is clipped to NaN";
}

TEST_F(JSDate, ParseReadsAPrefixOfTheForm)
{
    const double instant = MakeDate(MakeDay(2020, 1, 29), MakeTime(12, 30, 15, 250));
    // An offset is taken off to reach UTC, so +01:00 subtracts 3600000 and -02 adds 7200000. Month
    // 13 carries into January 2021. Reading stops at the first part that does not fit: "2020-2-29"
    // has a one-digit month, so just the year counts. When not even the year can be read the
    // result is 0, not NaN.
    struct Case
    {
        const char* text;
        double expected;
    } cases[] = {
        {"2020-02-29T12:30:15.250", instant},
        {"2020-02-29T12:30:15.250+01:00", instant - 3600000},
        {"2020-02-29T12:30:15.250-02", instant + 7200000},
        {"2020-02-29T12:30:15.250Z", instant},
        {"2020-02-29T12:30:15+01:00", instant - 250}, // no offset without milliseconds
        {"2020", MakeDate(MakeDay(2020, 0, 1), 0)},
        {"2020-02", MakeDate(MakeDay(2020, 1, 1), 0)},
        {"2020-13-01", MakeDate(MakeDay(2021, 0, 1), 0)},
        {"20x0", 0},
        {"", 0},
        {"2020-2-29", MakeDate(MakeDay(2020, 0, 1), 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST_F(JSDate, ConstructionNowAndUnimplementedMethods)
{
    const double now = NumberOf(CallOn(Global("Date"), "now").value);
    // The current time comes in whole seconds, so its milliseconds part is 0.
    EXPECT_EQ(std::fmod(now, 1000), 0);
    // This reads the real clock, so it fails on a machine whose clock is set before the middle of
    // 2017.
    EXPECT_GT(now, 1.5e12);
    const RValue current = Construct(Global("Date")).value;
    EXPECT_STREQ(current.pObj->m_class, "Date");
    EXPECT_EQ(current.pObj->m_prototype, JS_Standard_Builtin_Date_Prototype);
    EXPECT_EQ(std::fmod(TimeOf(current), 1000), 0);
    // One real is kept unclipped; one string is parsed; fields are clipped and years 0-99 moved.
    EXPECT_EQ(TimeOf(Construct(Global("Date"), {Real(1e300)}).value), 1e300);
    EXPECT_EQ(TimeOf(Construct(Global("Date"), {Str("2020")}).value), Parse("2020"));
    // Year 70 becomes 1970, month 0 is January and day 2 is one day after the start, which is
    // exactly kDay.
    EXPECT_EQ(TimeOf(Construct(Global("Date"), {Real(70), Real(0), Real(2)}).value), kDay);

    // Date is called here as a plain function, without constructing.
    EXPECT_EQ(Call(Global("Date"), Object(g_pGlobal)).error,
              Thrown("ReferenceError", "unimplemented function"));
    EXPECT_EQ(CallOn(current, "getTime").error, Thrown("ReferenceError", "unimplemented function"));
}

TEST(JSDateArithmetic, CalendarFunctions)
{
    // This is day 11016 after the start of 1970. That day was a Thursday, number 4, and 11016
    // leaves 5 when divided by 7, so the weekday is (4 + 5) mod 7 = 2.
    const double leapDay = 951782400000; // 2000-02-29
    EXPECT_EQ(YearFromTime(leapDay), 2000);
    EXPECT_EQ(MonthFromTime(leapDay), 1);
    EXPECT_EQ(DateFromTime(leapDay), 29);
    EXPECT_EQ(WeekDay(leapDay), 2); // a Tuesday
    EXPECT_EQ(InLeapYear(leapDay), 1);
    // 1900 divides by 100 but not by 400, so it is a common year, while 2000 divides by 400 and is
    // a leap year.
    EXPECT_EQ(DaysInYear(1900), 365);
    EXPECT_EQ(DaysInYear(2000), 366);
    // Times before 1970 need division that rounds down: -1 is the last millisecond of 1969, where
    // plain truncation would give hour 0 and millisecond -1.
    EXPECT_EQ(YearFromTime(-1), 1969);
    EXPECT_EQ(HourFromTime(-1), 23);
    EXPECT_EQ(msFromTime(-1), 999);
    // The hour 1.9 becomes 1 and the minute -0.5 becomes -1, which makes 3540000; truncation would
    // turn the minute into 0 and give 3600000.
    EXPECT_EQ(MakeTime(1.9, -0.5, 0, 0), 3600000 - 60000) << "floor, not truncation";
    EXPECT_TRUE(std::isnan(MakeDay(2020, std::nan(""), 1)));
    EXPECT_EQ(TimeClip(-8.64e15), -8.64e15);
}
} // namespace
