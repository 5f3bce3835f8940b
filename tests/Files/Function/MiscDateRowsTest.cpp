// The date rows under fixed time zones (UTC and a POSIX daylight-saving rule that needs no zone
// database) and the C locale, the game-speed rows and the extension options.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Run/Runner.h"
#include "Files/Support/Date.h"
#include "Files/Support/Timing.h"
#include "Files/Function/MiscArgs.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// Half a second as a fraction of a day, about 5.787e-6. The creation rows add it to the whole
// second they build, so expected values for created dates carry it too.
constexpr double kHalfSecond = 0.5 / 86400;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The process's time zone and locale for one test, put back afterwards.
class ZoneScope
{
public:
    // Each old value is copied into a string before setenv runs, because the pointer getenv
    // returns may not survive a change to the environment. tzset then makes the C library read the
    // new TZ.
    explicit ZoneScope(const char* zone)
    {
        if (const char* tz = std::getenv("TZ")) m_tz = tz, m_hadTz = true;
        if (const char* all = std::getenv("LC_ALL")) m_lc = all, m_hadLc = true;
        setenv("TZ", zone, 1);
        setenv("LC_ALL", "C", 1);
        tzset();
    }
    ~ZoneScope()
    {
        // An unset variable is removed again rather than set to empty text: the C library treats
        // an empty TZ differently from a missing one, so the flags keep the two cases apart.
        m_hadTz ? setenv("TZ", m_tz.c_str(), 1) : unsetenv("TZ");
        m_hadLc ? setenv("LC_ALL", m_lc.c_str(), 1) : unsetenv("LC_ALL");
        tzset();
    }

private:
    std::string m_tz, m_lc;
    bool m_hadTz = false, m_hadLc = false;
};

class MiscDates : public ::testing::Test
{
protected:
    // Tests assign g_DateTimezone directly, and one changes it through date_set_timezone. The
    // override sits in the fixture, which gtest builds anew for each test, so a test needs no
    // cleanup of its own.
    ScopedOverride<int> m_zone{g_DateTimezone};
};

struct DateCase
{
    const char* row;
    std::vector<Arg> args;
    double expected;
};

// Runs each case and first checks that the row raised no error. The tolerance of 1e-8 days is
// under a millisecond (0.000864 s), so a missing half second, some 578 times larger, still fails.
// The argument count in the message helps tell apart cases of the same row.
void ExpectCases(const std::vector<DateCase>& cases)
{
    for (const DateCase& c : cases)
    {
        const RowCalled call = CallRow(c.row, Values(c.args));
        EXPECT_EQ(call.error, "") << c.row;
        EXPECT_NEAR(NumberOf(call), c.expected, 1e-8) << c.row << " " << c.args.size();
    }
}

// Builds a date through the row itself, so the result depends on the zone in force at the call and
// includes the half second: Create(2021, 1, 6) lies just after midnight, not on it.
double Create(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Num("date_create_datetime",
               A({double(year), double(month), double(day), double(hour), double(minute), double(second)}));
}
} // namespace

TEST_F(MiscDates, FieldsSpansAndComparisonsInUtc)
{
    // Zone and switch must be set before the first Create, since the dates below and those nested
    // in the table are computed while the table is being built, before any case is checked.
    ZoneScope zone("UTC");
    g_DateTimezone = 1;
    const double jan6 = Create(2021, 1, 6), jan7 = Create(2021, 1, 7);
    const double jan31 = Create(2021, 1, 31, 12);
    // Day 25569 is 1970-01-01, so 25570.5 is noon on January 2. The week is the day of the year
    // divided by 7, rounded down: January 6 gives 0 and January 7 gives 1. January 2 at 01:00 is
    // hour 24 + 1 = 25 of the year, hence minute 1500. A NaN on either side compares as -1.
    ExpectCases({
        {"date_create_datetime", {1970.0, 1.0, 1.0, 0.0, 0.0, 0.0}, 25569.00000578704},
        {"date_create_date", {1970.0, 1.0, 2.0}, 25570 + kHalfSecond},
        {"date_create_time", {0.0, 0.0, 0.0}, 1 + kHalfSecond},
        {"date_create_time", {12.0, 0.0, 0.0}, 1.5 + kHalfSecond},
        {"date_get_year", {25570.5}, 1970},
        {"date_get_month", {25570.5}, 1},
        {"date_get_day", {25570.5}, 2},
        {"date_get_hour", {25570.5}, 12},
        {"date_get_weekday", {25570.5}, 5}, // 1970-01-02 was a Friday
        {"date_get_week", {jan6}, 0},
        {"date_get_week", {jan7}, 1},
        {"date_get_day_of_year", {jan7}, 7},
        {"date_get_second_of_year", {Create(2021, 1, 1, 0, 0, 10)}, 10},
        {"date_get_hour_of_year", {Create(2021, 1, 2, 1)}, 25},
        {"date_get_minute_of_year", {Create(2021, 1, 2, 1)}, 1500},
        {"date_days_in_month", {Create(2024, 2, 10)}, 29},
        {"date_days_in_month", {Create(2100, 2, 10)}, 28},
        {"date_days_in_year", {Create(2000, 6, 1)}, 366},
        {"date_leap_year", {Create(1900 + 200, 6, 1)}, 0},
        {"date_get_month", {Num("date_inc_month", A({jan31, 1.0}))}, 3}, // February 31 carries into March
        {"date_get_day", {Num("date_inc_month", A({jan31, 1.0}))}, 3},
        {"date_get_day", {Num("date_inc_week", A({jan31, 2.0}))}, 14},
        {"date_get_year", {Num("date_inc_year", A({jan31, -3.0}))}, 2018},
        {"date_get_hour", {Num("date_inc_minute", A({jan31, 90.0}))}, 13},
        {"date_get_second", {Num("date_inc_second", A({jan31, 61.0}))}, 1},
        {"date_compare_date", {25569.9, 25569.1}, 0},
        {"date_compare_time", {25569.9, 25569.1}, 1},
        {"date_compare_datetime", {25569.1, 25569.9}, -1},
        {"date_compare_datetime", {2.0, 2.0}, 0},
        {"date_compare_datetime", {kNaN, 1.0}, -1},
        {"date_compare_datetime", {1.0, kNaN}, -1},
        {"date_day_span", {10.0, 12.5}, 2.5},
        {"date_hour_span", {10.0, 10.5}, 12},
        {"date_year_span", {0.0, 365.25}, 365.25 * 0.0027378507871321013},
        {"date_date_of", {25569.75}, 25569},
        {"date_time_of", {25569.75}, 0.75},
        {"date_valid_date", {1969.0, 12.0, 31.0}, 0},
        {"date_valid_date", {2000.0, 2.0, 29.0}, 1},
        {"date_valid_date", {1900.0, 2.0, 29.0}, 0},
        {"date_valid_date", {-2000.0, 1.0, 1.0}, 0},
        {"date_valid_time", {23.0, 59.0, 60.0}, 0},
        {"date_valid_datetime", {2000.0, 12.0, 31.0, 23.0, 59.0, 59.0}, 1},
    });
    // The fraction .5 is noon. The month/day/two-digit-year form is what the C locale prints.
    EXPECT_EQ(RowText("date_datetime_string", A({25569.5})), "Thu Jan  1 12:00:00 1970");
    EXPECT_EQ(RowText("date_date_string", A({25569.5})), "01/01/70");
    EXPECT_EQ(RowText("date_time_string", A({25569.5})), "12:00:00");
}

// Values and fields the calendar functions cannot hold give each row's failure answer.
TEST_F(MiscDates, UnconvertibleValuesGiveFailureAnswers)
{
    ZoneScope zone("UTC");
    // With TZ set to UTC, local time and UTC agree, so both settings of the switch must give the
    // same answers, whichever conversion they go through.
    for (int utc : {0, 1})
    {
        g_DateTimezone = utc;
        // Besides NaN and the infinities, 1e300 days is finite but far beyond what a calendar
        // conversion can hold, so it must end in the same answers.
        for (double bad : {kNaN, kInf, -kInf, 1e300, -1e300})
        {
            // The failure answer differs by row: -1 for most fields, 0 for day and second of the
            // year and for days in the month, and 365 for days in the year, the same as a common
            // year.
            ExpectCases({
                {"date_get_year", {bad}, -1},
                {"date_get_week", {bad}, -1},
                {"date_leap_year", {bad}, -1},
                {"date_is_today", {bad}, -1},
                {"date_get_day_of_year", {bad}, 0},
                {"date_get_second_of_year", {bad}, 0},
                {"date_days_in_month", {bad}, 0},
                {"date_days_in_year", {bad}, 365},
                {"date_inc_day", {bad, 1.0}, -1},
            });
            EXPECT_EQ(RowText("date_datetime_string", A({bad})), "invalid time");
        }
        // Adding 2147483647 to the year 1970 passes the 32-bit range and gives -1. The same size
        // of step in seconds is only about -24855 days, which still converts, and its result gains
        // the half second. date_date_of answers with the smallest 32-bit integer when the day does
        // not fit.
        ExpectCases({
            {"date_inc_year", {25569.0, 2147483647.0}, -1},
            {"date_inc_second", {25569.0, -2147483647.0}, double(-2147483647) / 86400 + 25569.00000578704},
            {"date_date_of", {kNaN}, -2147483648.0},
            {"date_date_of", {1e300}, -2147483648.0},
        });
        const char* message = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";
        EXPECT_EQ(ErrorOfRow("date_create_datetime", A({2147483647.0, 2147483647.0, 2147483647.0,
                                                        2147483647.0, 2147483647.0, 2147483647.0})),
                  message);
        EXPECT_EQ(ErrorOfRow("date_create_date", A({-2147483648.0, 1.0, 1.0})), message);
    }
}

// A POSIX rule: 2021's spring change is March 14 at 02:00 (to EDT, UTC-4), the autumn change
// November 7 at 02:00 (back to EST, UTC-5).
TEST_F(MiscDates, LocalTimeAcrossDaylightSavingChanges)
{
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    g_DateTimezone = 0;
    // Reads the same value with the switch on UTC for one call. The override ends with the lambda,
    // so the test around it stays in local time.
    const auto utcHour = [](double value)
    {
        ScopedOverride<int> utc(g_DateTimezone, 1);
        return Num("date_get_hour", A({value}));
    };
    // Creation in the spring gap: 02:30 does not exist; the conversion moves it an hour on.
    const double gap = Create(2021, 3, 14, 2, 30);
    // 02:30 taken as EST is 07:30 UTC, and at that moment the clock already shows EDT, so it reads
    // back as 03:30.
    EXPECT_EQ(Num("date_get_hour", A({gap})), 3);
    EXPECT_EQ(utcHour(gap), 7);
    // Creation in the autumn repeat gives one of the two 01:30s.
    const double repeat = Create(2021, 11, 7, 1, 30);
    EXPECT_EQ(Num("date_get_hour", A({repeat})), 1);
    // 01:30 EDT is 05:30 UTC and 01:30 EST is 06:30 UTC. Which one the C library picks for an
    // ambiguous time is left open, so both are accepted.
    EXPECT_TRUE(utcHour(repeat) == 5 || utcHour(repeat) == 6);

    // Increments work on UTC fields: a day added across the change keeps the UTC hour, so the
    // local hour moves.
    const double before = Create(2021, 3, 13, 12); // 17:00 UTC
    const double after = Num("date_inc_day", A({before, 1.0}));
    EXPECT_EQ(utcHour(after), 17);
    EXPECT_EQ(Num("date_get_hour", A({after})), 13);
    // Exactly one day also shows that the half second does not build up: the start already has it,
    // and the increment must not add a second one.
    EXPECT_DOUBLE_EQ(after - before, 1.0);

    // Before 1970 local time follows the rule too.
    EXPECT_EQ(Num("date_get_hour", A({Num("date_create_date", A({1960.0, 7.0, 1.0}))})), 0);
    // The zone switch.
    Do("date_set_timezone", A({1.0}));
    EXPECT_EQ(Num("date_get_timezone"), 1);
    Do("date_set_timezone", A({0.0}));
    EXPECT_EQ(Num("date_get_timezone"), 0);
}

TEST_F(MiscDates, CurrentTimeFollowsTheEngineClock)
{
    ZoneScope zone("UTC");
    g_DateTimezone = 1;
    TimingTestClock clock;
    // The cast comes first because 86400 * 1000000 alone would overflow a 32-bit int.
    clock.timeOfDay = int64_t(86400) * 1000000 * 365 + 1500000; // 1971-01-01 00:00:01.5
    Timing_SetTestClock(&clock);
    // Timing_Init runs with the test clock in place, so the start time is kept beforehand and put
    // back at the end.
    const int64_t savedStart = g_TimingStart;
    Timing_Init();
    const double now = Num("date_current_datetime");
    EXPECT_DOUBLE_EQ(now, 25569 + 365 + 1.0 / 86400 + kHalfSecond); // whole seconds
    // date_current_date keeps the time of day; it is not cut to midnight.
    EXPECT_EQ(Num("date_current_date"), now);
    EXPECT_EQ(Num("date_is_today", A({25569.0 + 365.9})), 1);
    EXPECT_EQ(Num("date_is_today", A({25569.0 + 364.9})), 0);
    // The clock is a local object, so it must be detached before the test returns. The checks
    // above are EXPECTs, which do not leave the test early, so this runs even after one fails.
    Timing_SetTestClock(nullptr);
    g_TimingStart = savedStart;
}

TEST_F(MiscDates, GameSpeed)
{
    ScopedOverride<double> rate(g_GameTimer.m_FrameRate);
    // Type 0 is frames per second and type 1 microseconds per frame, each the other's 1000000 / n:
    // 60 frames give 16666.67 microseconds, and 20000 microseconds give 50 frames.
    Do("game_set_speed", A({60.0, 0.0}));
    EXPECT_EQ(Num("game_get_speed", A({0.0})), 60);
    EXPECT_NEAR(Num("game_get_speed", A({1.0})), 16666.67, 0.01);
    Do("game_set_speed", A({20000.0, 1.0}));
    EXPECT_EQ(Num("game_get_speed", A({0.0})), 50);
    Do("game_set_speed", A({30.0, 2.0})); // unknown type: nothing
    EXPECT_EQ(Num("game_get_speed", A({0.0})), 50);
    // Zero is accepted and reads back as 0 in both units, so neither direction may divide by it.
    Do("game_set_speed", A({0.0, 1.0}));
    EXPECT_EQ(Num("game_get_speed", A({0.0})), 0);
    EXPECT_EQ(Num("game_get_speed", A({1.0})), 0);

    Do("game_set_speed", A({50.0, 0.0}));
    // NaN is refused with the same message as a negative speed, although a plain "less than zero"
    // test is false for NaN.
    for (double bad : {-1.0, kNaN})
        EXPECT_EQ(ErrorOfRow("game_set_speed", A({bad, 0.0})),
                  "game_set_speed() - game time can't run backwards");
    // The limit is one limit seen in both units: 0.5 microseconds per frame is 2000000 frames per
    // second, the same speed as the first entry.
    for (const std::vector<Arg>& args : {std::vector<Arg>{2e6, 0.0}, {kInf, 0.0}, {0.5, 1.0}, {kInf, 1.0}})
        EXPECT_EQ(ErrorOfRow("game_set_speed", Values(args)), "game_set_speed() - speed out of range");
    // The refused calls must have left the 50 set before them untouched.
    EXPECT_EQ(Num("game_get_speed", A({0.0})), 50);
}

TEST_F(MiscDates, ExtensionOptions)
{
    IniFile options;
    ASSERT_TRUE(options.SetText("[Steamworks]\nappid=480\n[Other]\nkey = a b\n"));
    // Declared after options, so the global pointer is put back before the object it points to is
    // destroyed.
    ScopedOverride<IniFile*> ini(g_pGameINI, &options);
    EXPECT_EQ(RowText("extension_get_string", A({"Steamworks", "appid"})), "480");
    EXPECT_EQ(RowText("extension_get_string", A({"Other", "key"})), "a b");
    EXPECT_EQ(RowText("extension_get_string", A({"Steamworks", "missing"})), "<none>");
    EXPECT_EQ(ErrorOfRow("extension_get_string", A({"Nope", "appid"})),
              "extension_get_string() - Extension not found, extension name not listed with options");
    EXPECT_EQ(ErrorOfRow("extension_get_string", A({"Steamworks"})),
              "extension_get_string() - should be passed two parameters");
    // With no options loaded the row must report the same error as for an unknown section. The
    // override above still restores the earlier pointer.
    g_pGameINI = nullptr;
    EXPECT_EQ(ErrorOfRow("extension_get_string", A({"Steamworks", "appid"})),
              "extension_get_string() - Extension not found, extension name not listed with options");
}
