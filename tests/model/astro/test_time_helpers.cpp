// Julian dates, file-time arithmetic, sidereal time and the date/time texts.
// The comparison with ERFA over 1900-2100 lives in erfa/test_erfa_time.cpp.

#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"
#include "platform/sgp4/CivilCalendar.h"

#include "astro_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The day of week is stored as given and not worked out from the date, so it is 0 unless a test
// sets it. Tests also pass impossible fields through here, such as month 13 or hour 24, to see
// them rejected.
SystemTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int dow = 0)
{
    SystemTime t = MakeSystemTime(y, mo, d, h, mi, s, ms);
    t.dayOfWeek = static_cast<uint16_t>(dow);
    return t;
}

std::string Show(const SystemTime& t)
{
    // With five digits in each of the eight fields the text takes 53 characters, so even the
    // largest 16-bit values fit.
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u (dow %u)", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.milliseconds, t.dayOfWeek);
    return buffer;
}

// SystemTimesEqual ignores the day of week, so tests that care about it check the field
// separately, although it is printed. Both arguments are evaluated again when the check fails, so
// they should have no side effects. More text can be appended with << after the macro.
#define EXPECT_TIME(want, got) EXPECT_TRUE(SystemTimesEqual(want, got)) << "want " << Show(want) << "\n got " << Show(got)

// Restores the display zone, the formatter, TZ and the C locale after a test.
class DisplaySettingsGuard {
public:
    DisplaySettingsGuard()
    {
        // getenv returns a pointer into the environment, which a later setenv may overwrite, so
        // the text is copied. Unset and empty are kept apart, because putting back an empty TZ
        // would not be the same as removing it.
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz)
            tz_ = tz;
    }
    // Runs also when an ASSERT leaves the test early. The zone and formatter go back to fixed
    // defaults, UTC and the built-in formatter, not to whatever was set before the test.
    ~DisplaySettingsGuard()
    {
        SetDisplayTimeZone(kDisplayTimeZoneUtc);
        SetDateTimeFormatter(nullptr);
        if (hadTz_)
            setenv("TZ", tz_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it has parsed until tzset, so this has to follow the change
        // of TZ; otherwise later tests could still convert with the old zone.
        tzset();
        std::setlocale(LC_ALL, "C");
    }

private:
    bool hadTz_ = false;
    std::string tz_;
};

} // namespace

// --- Julian dates -------------------------------------------------------------

TEST(JulianDate, FromCalendarKnownDates)
{
    struct Case {
        SystemTime time;
        double want;
        double tolerance;  // days
        const char* what;
    };
    // Julian days begin at noon, so midnight falls on .5. Values ending in .0 or .5 are exact in a
    // double, which allows a tolerance of 0. For the launch, 19:28:34 is 70114 s = 0.8115 days
    // after 2436115.5.
    const Case cases[] = {
        {Make(2000, 1, 1, 12), 2451545.0, 0.0, "J2000.0 exactly"},
        {Make(2000, 1, 1), 2451544.5, 0.0, "0h falls on .5"},
        {Make(1957, 10, 4, 19, 28, 34), 2436116.3115, 1e-4, "Sputnik 1 launch (about)"},
        {Make(1858, 11, 17), 2400000.5, 0.0, "MJD zero"},
        {Make(1582, 10, 15), 2299160.5, 0.0, "first Gregorian day"},
        {Make(2000, 1, 1, 23, 59, 59, 999), 2451545.0 + 0.5 - 0.001 / 86400, 1e-9, "last millisecond of a day"},
    };
    for (const auto& c : cases) {
        const double got = SystemTimeToJulianDate(c.time);
        EXPECT_NEAR(got, c.want, c.tolerance) << c.what << ": want " << c.want << " got " << got << " diff "
                                              << got - c.want << " days";
    }
}

TEST(JulianDate, ToCalendarKnownDates)
{
    struct Case {
        double jd;
        SystemTime want;
        const char* what;
    };
    // The two rows 2299160.5 and 2299159.5 are one day apart but their dates jump from 15 to 4
    // October, since the calendar changes there.
    const Case cases[] = {
        {2451544.5, Make(2000, 1, 1), "0h on 2000-01-01"},
        {2451545.0, Make(2000, 1, 1, 12), "J2000.0"},
        {2299160.5, Make(1582, 10, 15), "first Gregorian day"},
        {2299159.5, Make(1582, 10, 4), "last Julian-calendar day"},
        {2415079.5, Make(1900, 3, 1), "century year that is not a leap year"},
        {2415078.5, Make(1900, 2, 28), "the day before"},
        {2451603.5, Make(2000, 2, 29), "leap day of a 400-year century"},
        {2460676.5 - 0.25, Make(2024, 12, 31, 18), "evening of a year's last day"},
        {1721423.5, Make(1, 1, 1), "year 1 (Julian calendar)"},
    };
    for (const auto& c : cases) {
        // Every field starts with a wrong value, so one that the conversion forgets to write shows
        // up in the comparison.
        SystemTime got = Make(1999, 9, 9, 9, 9, 9, 9, 5);
        JulianDateToSystemTime(got, c.jd);
        EXPECT_TIME(c.want, got) << " " << c.what << " (jd " << c.jd << ")";
        EXPECT_EQ(got.dayOfWeek, 5) << "the day of week is never touched";
    }
}

// The engine's Julian-date inverse and the propagator's proleptic Gregorian
// one are kept apart on purpose: they agree on every day from the first
// Gregorian day to the last year a calendar time holds, and before it the
// engine's names the Julian calendar's date.
TEST(JulianDate, BothCalendarInversesAgreeFromTheFirstGregorianDayOn)
{
    const SystemTime last = Make(65535, 12, 31);
    // A date at 0h has a Julian date ending in .5; adding 0.5 gives the whole day number.
    // 1582-10-15 is 2299160.5 and so day 2299161, where the loop starts.
    const auto lastDay = static_cast<int64_t>(SystemTimeToJulianDate(last) + 0.5);
    int64_t checked = 0;
    // Every day to 2100, then every 97th (each day of the month in turn).
    for (int64_t day = 2299161; day <= lastDay; day += day < 2488070 ? 1 : 97) {
        int64_t year = 0, month = 0, dayOfMonth = 0;
        GregorianDateFromDayNumber(day, year, month, dayOfMonth);
        SystemTime got;
        // Subtracting the half day again gives the midnight at which this day number begins.
        JulianDateToSystemTime(got, static_cast<double>(day) - 0.5);
        ASSERT_TRUE(got.year == year && got.month == month && got.day == dayOfMonth)
            << "day number " << day << ": " << year << "-" << month << "-" << dayOfMonth << " against " << Show(got);
        ++checked;
    }
    // Shows that the loop really covered the range: about 189,000 days one by one and some 239,000
    // in steps of 97.
    EXPECT_GT(checked, 400000);
    int64_t year = 0, month = 0, day = 0;
    GregorianDateFromDayNumber(2299161, year, month, day);
    EXPECT_TRUE(year == 1582 && month == 10 && day == 15);
    GregorianDateFromDayNumber(lastDay, year, month, day);
    EXPECT_TRUE(year == 65535 && month == 12 && day == 31);
    // The day before: 1582-10-14 proleptic Gregorian, 1582-10-04 Julian.
    GregorianDateFromDayNumber(2299160, year, month, day);
    EXPECT_TRUE(year == 1582 && month == 10 && day == 14) << year << "-" << month << "-" << day;
    SystemTime julian;
    JulianDateToSystemTime(julian, 2299159.5);
    EXPECT_TIME(Make(1582, 10, 4), julian);
    // So a date before the reform does not come back: 1000-01-01 of the
    // proleptic Gregorian calendar is five days later than the Julian one's,
    // 0999-12-27.
    JulianDateToSystemTime(julian, SystemTimeToJulianDate(Make(1000, 1, 1)));
    EXPECT_TIME(Make(999, 12, 27), julian);
}

TEST(JulianDate, RoundTripOverFourCenturiesByMillisecond)
{
    // Whole milliseconds survive the round trip; the Julian date carries them
    // to within 40 microseconds at these magnitudes and the floor of the day
    // fraction may give the millisecond below, never more.
    const SystemTime times[] = {Make(1601, 1, 1), Make(1900, 2, 28, 23, 59, 59, 999), Make(1970, 1, 1, 0, 0, 0, 1),
                                Make(2000, 2, 29, 12, 34, 56, 789), Make(2038, 1, 19, 3, 14, 7, 500),
                                Make(2100, 12, 31, 23, 59, 59, 998)};
    for (const auto& t : times) {
        SystemTime back;
        JulianDateToSystemTime(back, SystemTimeToJulianDate(t));
        uint64_t a = 0, b = 0;
        ASSERT_TRUE(SystemTimeToFileTime(t, a));
        ASSERT_TRUE(SystemTimeToFileTime(back, b)) << Show(back);
        // The subtraction is unsigned. If the time came back later than it went in, a - b would
        // wrap to a huge number and fail, so this one comparison checks both that it is not above
        // and that it is at most 10000 ticks, or 1 ms, below.
        EXPECT_LE(a - b, 10000u) << "want " << Show(t) << " got " << Show(back) << " (at most 1 ms below)";
    }
}

TEST(JulianDate, DayFractionNeverReachesTheNextDay)
{
    SystemTime t = Make(2000, 1, 1);
    SetTimeOfDay(t, std::nextafter(1.0, 0.0));
    EXPECT_TIME(Make(2000, 1, 1, 23, 59, 59, 999), t);
    // A full day is 86,400,000 ms, which would split into hour 24, a value the file-time
    // conversion rejects. The count therefore stops at 23:59:59.999.
    SetTimeOfDay(t, 1.0);
    EXPECT_TIME(Make(2000, 1, 1, 23, 59, 59, 999), t);
    SetTimeOfDay(t, 0.5);
    EXPECT_TIME(Make(2000, 1, 1, 12), t);
    SetTimeOfDay(t, 1.5 / 86400);
    EXPECT_TIME(Make(2000, 1, 1, 0, 0, 1, 500), t);
}

TEST(JulianDate, BadFractionGivesMidnightNotGarbage)
{
    // Negative counts and counts beyond 32 bits give midnight; other counts
    // above a day stop at its last millisecond.
    struct Case {
        double fraction;
        bool lastMillisecond;
    };
    // In milliseconds, 24 days make 2,073,600,000, which still fits in 32 bits and is capped at
    // the end of the day. 1e12 days do not fit and give midnight, like the negative values, NaN
    // and the infinities.
    const Case cases[] = {{-0.25, false}, {-1e300, false}, {kNaN, false}, {-kInf, false},
                          {kInf, false},  {1e12, false},   {1.5, true},   {24.0, true}};
    for (const auto& c : cases) {
        // The time starts at 05:05:05.005, so a result of midnight proves that the fields were
        // written and not merely left alone.
        SystemTime t = Make(2000, 1, 1, 5, 5, 5, 5);
        SetTimeOfDay(t, c.fraction);
        const SystemTime want = c.lastMillisecond ? Make(2000, 1, 1, 23, 59, 59, 999) : Make(2000, 1, 1);
        EXPECT_TIME(want, t) << " fraction " << c.fraction;
    }
}

TEST(JulianDate, UnrepresentableDatesGiveZeroFields)
{
    // NaN, infinities, dates before year 1 and beyond year 65535.
    for (const double jd : {kNaN, kInf, -kInf, 0.0, -1e9, 1721423.5 - 366, 1e12, 1e300}) {
        SystemTime t = Make(2000, 6, 15, 1, 2, 3, 4, 3);
        JulianDateToSystemTime(t, jd);
        EXPECT_TIME(Make(0, 0, 0), t) << " jd " << jd;
        EXPECT_EQ(t.dayOfWeek, 3);
        uint64_t ticks = 0;
        // Month 0 and day 0 serve as the error mark: JulianDateToSystemTime reports nothing
        // itself, but the next conversion refuses the result. Filling in some valid date instead
        // would hide the failure.
        EXPECT_FALSE(SystemTimeToFileTime(t, ticks)) << "zero fields must not convert";
    }
}

TEST(JulianDate, CurrentJulianDateIsNow)
{
    // 2440587.5 is the Julian date of the Unix epoch. time() drops the fraction of a second, so up
    // to 1 s of difference is normal, and the tolerance leaves another for the time between the
    // two calls.
    const double want = 2440587.5 + static_cast<double>(std::time(nullptr)) / 86400.0;
    const double got = CurrentJulianDate();
    EXPECT_NEAR(got, want, 2.0 / 86400) << "want " << want << " got " << got << " diff " << (got - want) * 86400
                                        << " s (tolerance 2 s)";
}

// --- Sidereal time ------------------------------------------------------------

TEST(SiderealTime, J2000Value)
{
    // IAU 1982: 18h 41m 50.54841s at 2000-01-01 12h UT1 = 280.46061837 degrees.
    const double want = 280.46061837 * std::numbers::pi / 180;
    const double got = GreenwichMeanSiderealTime(2451545.0);
    EXPECT_NEAR(got, want, 1e-8) << "want " << want << " got " << got << " diff " << got - want << " rad";
    EXPECT_NEAR(got, 4.894961, 1e-6);
}

TEST(SiderealTime, StaysInRangeAndAdvancesBySiderealRate)
{
    const double twoPi = 2 * std::numbers::pi;
    // The uneven step makes the samples fall at different times of day, not just at midnight.
    for (double jd = 2415020.5; jd < 2488070.5; jd += 997.123456) {
        const double g = GreenwichMeanSiderealTime(jd);
        ASSERT_GE(g, 0.0) << "jd " << jd;
        ASSERT_LT(g, twoPi) << "jd " << jd;
        // One minute later the angle has grown by 1.0027379 x 2 pi / 1440.
        const double step = std::remainder(GreenwichMeanSiderealTime(jd + 1.0 / 1440) - g, twoPi);
        const double wantStep = 1.00273790935 * twoPi / 1440;
        EXPECT_NEAR(step, wantStep, 1e-9) << "jd " << jd << " diff " << step - wantStep << " rad";
    }
    EXPECT_TRUE(std::isnan(GreenwichMeanSiderealTime(kNaN)));
}

// --- File time -------------------------------------------------------------

TEST(FileTime, ConversionAcceptsOnlyValidTimes)
{
    struct Case {
        SystemTime time;
        bool valid;
        const char* what;
    };
    const Case cases[] = {
        {Make(1601, 1, 1), true, "first representable day"},
        {Make(1600, 12, 31, 23, 59, 59, 999), false, "before 1601"},
        {Make(30827, 12, 31, 23, 59, 59, 999), true, "last accepted year"},
        {Make(30828, 1, 1), false, "year 30828"},
        {Make(2000, 0, 1), false, "month 0"},
        {Make(2000, 13, 1), false, "month 13"},
        {Make(2000, 1, 0), false, "day 0"},
        {Make(2000, 4, 31), false, "31 April"},
        {Make(1900, 2, 29), false, "29 February of a common century year"},
        {Make(2000, 2, 29), true, "29 February 2000"},
        {Make(2023, 2, 29), false, "29 February 2023"},
        {Make(2000, 1, 1, 24), false, "hour 24"},
        {Make(2000, 1, 1, 0, 60), false, "minute 60"},
        {Make(2000, 1, 1, 0, 0, 60), false, "second 60 (no leap seconds)"},
        {Make(2000, 1, 1, 0, 0, 0, 1000), false, "1000 ms"},
        {Make(2000, 1, 1, 0, 0, 0, 0, 77), true, "day of week ignored"},
    };
    for (const auto& c : cases) {
        // The odd starting value reveals a write: a rejected time must leave the caller's variable
        // as it was.
        uint64_t ticks = 12345;
        EXPECT_EQ(SystemTimeToFileTime(c.time, ticks), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(ticks, 12345u) << c.what << ": ticks written on failure";
        }
    }
}

TEST(FileTime, KnownTickValues)
{
    uint64_t ticks = 1;
    ASSERT_TRUE(SystemTimeToFileTime(Make(1601, 1, 1), ticks));
    EXPECT_EQ(ticks, 0u);
    ASSERT_TRUE(SystemTimeToFileTime(Make(1970, 1, 1), ticks));
    // One tick is 100 ns, so a second has 10,000,000 of them and a millisecond 10,000. The last
    // expectation below adds up midnight, 12 hours (432,000,000,000 ticks) and 1 ms.
    EXPECT_EQ(ticks, 116444736000000000ULL);  // 11644473600 s, the Unix epoch
    ASSERT_TRUE(SystemTimeToFileTime(Make(2000, 1, 1, 12, 0, 0, 1), ticks));
    EXPECT_EQ(ticks, 125911584000000000ULL + 432000000000ULL + 10000ULL);

    SystemTime t;
    ASSERT_TRUE(FileTimeToSystemTime(0, t));
    EXPECT_TIME(Make(1601, 1, 1), t);
    EXPECT_EQ(t.dayOfWeek, 1) << "1601-01-01 was a Monday";
    // The largest tick count accepted, 2^63 - 1. It falls in year 30828, which
    // SystemTimeToFileTime refuses, so the two directions do not cover quite the same range. The
    // ticks below a millisecond are dropped: .4775807 s gives 477 ms.
    ASSERT_TRUE(FileTimeToSystemTime(0x7FFFFFFFFFFFFFFFULL, t));
    EXPECT_TIME(Make(30828, 9, 14, 2, 48, 5, 477), t);
    SystemTime untouched = Make(2000, 1, 1);
    // With the top bit set the count is refused, and the output keeps its old value.
    EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ULL, untouched));
    EXPECT_TIME(Make(2000, 1, 1), untouched);
}

TEST(FileTime, RoundTripsAndDayOfWeek)
{
    // 2024-03-05 was a Tuesday (2).
    SystemTime t;
    uint64_t ticks = 0;
    ASSERT_TRUE(SystemTimeToFileTime(Make(2024, 3, 5, 6, 7, 8, 9), ticks));
    ASSERT_TRUE(FileTimeToSystemTime(ticks, t));
    EXPECT_TIME(Make(2024, 3, 5, 6, 7, 8, 9), t);
    // The input was built with day of week 0, so the 2 was worked out by FileTimeToSystemTime from
    // the ticks.
    EXPECT_EQ(t.dayOfWeek, 2);
    // Every day over 1601-2400 in steps that hit all months and leap days.
    for (uint64_t day = 0; day < 292000; day += 37) {
        // Adding as many seconds as the day number, modulo a day, varies the time of day as well.
        // The inputs are whole seconds, so no part below a millisecond can be lost and the round
        // trip must be exact.
        const uint64_t in = day * kTicksPerDayFileTime + (day % 86400) * 10000000ULL;
        ASSERT_TRUE(FileTimeToSystemTime(in, t));
        uint64_t out = 0;
        ASSERT_TRUE(SystemTimeToFileTime(t, out)) << Show(t);
        ASSERT_EQ(in, out) << Show(t);
    }
}

// --- Arithmetic ---------------------------------------------------------------

TEST(SystemTimeArithmetic, AddDays)
{
    struct Case {
        SystemTime start;
        double days;
        SystemTime want;
        const char* what;
    };
    // The sum is made in ticks and the result holds whole milliseconds, so 0.4 ms added to
    // midnight leaves midnight. The last row lands exactly on tick 0, which is still allowed.
    const Case cases[] = {
        {Make(2023, 12, 31, 12), 1.0, Make(2024, 1, 1, 12), "over the year end"},
        {Make(2024, 2, 28, 18), 0.5, Make(2024, 2, 29, 6), "into a leap day"},
        {Make(2024, 3, 1, 6), -0.5, Make(2024, 2, 29, 18), "backwards"},
        {Make(2000, 1, 1), 1.0 / 86400000, Make(2000, 1, 1, 0, 0, 0, 1), "one millisecond"},
        {Make(2000, 1, 1), 0.4 / 86400000, Make(2000, 1, 1), "less than a millisecond of ticks"},
        {Make(1601, 1, 2), -1.0, Make(1601, 1, 1), "down to the first day"},
    };
    for (const auto& c : cases) {
        SystemTime t = c.start;
        EXPECT_TRUE(AddDaysToSystemTime(t, c.days)) << c.what;
        EXPECT_TIME(c.want, t) << " " << c.what;
    }
}

TEST(SystemTimeArithmetic, AddDaysFailsWithoutChange)
{
    struct Case {
        SystemTime start;
        double days;
        const char* what;
    };
    // The first row falls 1 ms before tick 0; the second adds some 2,700 years and leaves the
    // range at the top. NaN, infinite and huge values have to be caught before they become an
    // integer, since a double out of range has no defined conversion.
    const Case cases[] = {
        {Make(1601, 1, 1), -1.0 / 86400000, "before the file-time origin"},
        {Make(30827, 12, 31), 1e6, "beyond the file-time range"},
        {Make(2000, 1, 1), kNaN, "NaN days"},
        {Make(2000, 1, 1), kInf, "infinite days"},
        {Make(2000, 1, 1), -1e300, "huge negative days"},
        {Make(2000, 13, 1), 1.0, "invalid month"},
    };
    for (const auto& c : cases) {
        SystemTime t = c.start;
        EXPECT_FALSE(AddDaysToSystemTime(t, c.days)) << c.what;
        // A caller may pass its only copy of the time, so a failed addition must not leave it half
        // changed.
        EXPECT_TIME(c.start, t) << " " << c.what;
    }
}

TEST(SystemTimeArithmetic, DifferenceIsSignedWhenTheEarlierTimeComesFirst)
{
    double days = 99;
    // The result is the first time minus the second, in days.
    ASSERT_TRUE(SystemTimeDifferenceDays(Make(2024, 1, 2, 12), Make(2024, 1, 1), days));
    EXPECT_DOUBLE_EQ(days, 1.5);
    // An element set with an epoch in the future has a negative age.
    ASSERT_TRUE(SystemTimeDifferenceDays(Make(2024, 1, 1), Make(2024, 1, 2, 12), days));
    // Ticks are unsigned. Subtracting the later from the earlier without care wraps round 2^64,
    // and 1.8e19 ticks / 8.64e11 per day is the 21 million days named in the message.
    EXPECT_DOUBLE_EQ(days, -1.5) << "earlier first must be negative, not about 21 million days";
    ASSERT_TRUE(SystemTimeDifferenceDays(Make(2024, 1, 1, 0, 0, 0, 1), Make(2024, 1, 1, 0, 0, 0, 2), days));
    EXPECT_DOUBLE_EQ(days, -1.0 / 86400000);
    // The widest span the conversion accepts, about 10,674,900 days. 2^63 ticks hold 10,675,199,
    // so it just fits a signed 64-bit difference.
    ASSERT_TRUE(SystemTimeDifferenceDays(Make(1601, 1, 1), Make(30827, 12, 31), days));
    EXPECT_LT(days, -10000000);
    ASSERT_TRUE(SystemTimeDifferenceDays(Make(2024, 5, 5), Make(2024, 5, 5), days));
    EXPECT_EQ(days, 0.0);
}

TEST(SystemTimeArithmetic, DifferenceOfUnconvertibleTimesIsZeroAndFalse)
{
    double days = 99;
    EXPECT_FALSE(SystemTimeDifferenceDays(Make(2024, 2, 30), Make(2024, 1, 1), days));
    // Unlike the conversions that leave their output alone on failure, this one sets it to 0. A
    // caller that ignores the return value sees equal times.
    EXPECT_EQ(days, 0.0);
    days = 99;
    EXPECT_FALSE(SystemTimeDifferenceDays(Make(2024, 1, 1), Make(1600, 1, 1), days));
    EXPECT_EQ(days, 0.0);
}

TEST(SystemTimeArithmetic, CompareIgnoresDayOfWeekAndOrdersFields)
{
    EXPECT_EQ(CompareSystemTimes(Make(2024, 1, 1, 0, 0, 0, 0, 1), Make(2024, 1, 1, 0, 0, 0, 0, 4)), 0);
    EXPECT_TRUE(SystemTimesEqual(Make(2024, 1, 1, 0, 0, 0, 0, 1), Make(2024, 1, 1, 0, 0, 0, 0, 4)));
    struct Case {
        SystemTime earlier, later;
    };
    // In most pairs a smaller unit runs against the order, as with 31 January and 1 February, so
    // comparing fields in the wrong sequence gives the wrong sign. The return values are exactly
    // -1, 0 and 1. A year of 65535 read as a signed 16-bit number would be -1 and sort first.
    const Case cases[] = {
        {Make(2023, 12, 31, 23, 59, 59, 999), Make(2024, 1, 1)},
        {Make(2024, 1, 31), Make(2024, 2, 1)},
        {Make(2024, 1, 1, 23), Make(2024, 1, 2)},
        {Make(2024, 1, 1, 1, 59), Make(2024, 1, 1, 2)},
        {Make(2024, 1, 1, 1, 1, 59), Make(2024, 1, 1, 1, 2)},
        {Make(2024, 1, 1, 1, 1, 1, 999), Make(2024, 1, 1, 1, 1, 2)},
        {Make(2024, 1, 1, 1, 1, 1, 998), Make(2024, 1, 1, 1, 1, 1, 999)},
        {Make(2024, 1, 1), Make(65535, 0, 0)},  // unsigned comparison of the year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareSystemTimes(c.earlier, c.later), -1) << Show(c.earlier) << " vs " << Show(c.later);
        EXPECT_EQ(CompareSystemTimes(c.later, c.earlier), 1) << Show(c.later) << " vs " << Show(c.earlier);
        EXPECT_FALSE(SystemTimesEqual(c.earlier, c.later));
    }
}

TEST(SystemTimeArithmetic, TruncateTime)
{
    // 90.7 seconds past noon. Unit 0 cuts to the second (90 s), unit 1 to the minute (60 s =
    // 1/1440 day), unit 2 to the hour and unit 3 to the day. Any other unit tried here returns the
    // value unchanged.
    const double jd = 2451545.0 + 90.7 / 86400;
    struct Case {
        int unit;
        double want;
    };
    const Case cases[] = {
        {0, 2451545.0 + 90.0 / 86400}, {1, 2451545.0 + 1.0 / 1440}, {2, 2451545.0}, {3, 2451545.0},
        {4, jd},                       {-1, jd},
    };
    for (const auto& c : cases) {
        const double got = TruncateTime(jd, c.unit);
        EXPECT_NEAR(got, c.want, 1e-9) << "unit " << c.unit << " want " << c.want << " got " << got << " diff "
                                       << got - c.want << " days";
    }
    // The day is cut on the Julian date itself, so it goes back to noon and not to midnight:
    // 2451545.7 is 04:48 on 2 January 2000 and becomes noon on 1 January.
    EXPECT_EQ(TruncateTime(2451545.7, 3), 2451545.0);
    EXPECT_EQ(TruncateTime(-0.25, 3), -1.0) << "floor, not truncation towards zero";
}

TEST(SystemTimeArithmetic, RoundToSecond)
{
    struct Case {
        SystemTime in, want;
        const char* what;
    };
    // From 500 ms the time moves on by a second and carries through all fields. Milliseconds of
    // 1000 or more are invalid: they are set to 0 without a carry. If the date cannot be
    // converted, nothing changes, not even the milliseconds. The last row shows that the result
    // may lie in a year that SystemTimeToFileTime no longer takes.
    const Case cases[] = {
        {Make(2023, 12, 31, 23, 59, 59, 500), Make(2024, 1, 1), "carry into the next year"},
        {Make(2024, 2, 28, 23, 59, 59, 999), Make(2024, 2, 29), "carry into a leap day"},
        {Make(2024, 1, 1, 12, 0, 0, 499), Make(2024, 1, 1, 12), "499 ms rounds down"},
        {Make(2024, 1, 1, 12, 0, 0, 500), Make(2024, 1, 1, 12, 0, 1), "500 ms rounds up"},
        {Make(2024, 1, 1, 12, 0, 0, 1000), Make(2024, 1, 1, 12), "out-of-range milliseconds become 0"},
        {Make(2024, 1, 1, 12, 0, 0, 65535), Make(2024, 1, 1, 12), "largest field value"},
        {Make(2024, 13, 1, 12, 0, 0, 700), Make(2024, 13, 1, 12, 0, 0, 700), "invalid month: unchanged"},
        {Make(30827, 12, 31, 23, 59, 59, 600), Make(30828, 1, 1), "past the last accepted year"},
    };
    for (const auto& c : cases) {
        SystemTime t = c.in;
        RoundSystemTimeToSecond(t);
        EXPECT_TIME(c.want, t) << " " << c.what;
    }
}

// --- Texts --------------------------------------------------------------------

TEST(TimeTexts, Duration)
{
    struct Case {
        double days;
        const char* want;
    };
    // The span is rounded to whole seconds before it is split, so 3599.6 s gives 1:00:00 and not
    // 59:60. Hours appear only from one hour on and are not folded into days: 90061 s is 25:01:01.
    // A span that rounds to 0 has no sign. Huge values stop at the 32-bit limits, 2147483647 s =
    // 596523:14:07, and one second more on the negative side.
    const Case cases[] = {
        {0.5 / 1440, "0:30"},           {1.0 / 24, "1:00:00"},          {3599.6 / 86400, "1:00:00"},
        {3599.4 / 86400, "59:59"},      {0.0, "0:00"},                  {(25 * 3600 + 61) / 86400.0, "25:01:01"},
        {1.0, "24:00:00"},
        // Negative spans: one sign in front (it was "-14:-8" on every field).
        {-(14 * 60 + 8) / 86400.0, "-14:08"},  {-(3600 + 2) / 86400.0, "-1:00:02"}, {-0.4 / 86400, "0:00"},
        {-0.6 / 86400, "-0:01"},           {-1e300, "-596523:14:08"},  {1e300, "596523:14:07"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        FormatDuration(c.days, text);
        EXPECT_EQ(text, c.want) << "days " << c.days;
    }
    std::string text;
    FormatDuration(kNaN, text);  // no crash; NaN counts as 0 seconds
    EXPECT_EQ(text, "0:00");
}

TEST(TimeTexts, SystemTimeWithTheDefaultFormatter)
{
    DisplaySettingsGuard guard;
    struct Case {
        SystemTime time;
        bool round, withTime;
        const char* want;
    };
    // Without rounding the 600 ms are simply dropped; with it the second goes up and can carry
    // into the next year. The final argument of the call asks for local time and is off here.
    const Case cases[] = {
        {Make(2024, 3, 5, 7, 8, 9, 600), false, true, "2024-03-05 07:08:09"},
        {Make(2024, 3, 5, 7, 8, 9, 600), true, true, "2024-03-05 07:08:10"},
        {Make(2024, 12, 31, 23, 59, 59, 500), true, true, "2025-01-01 00:00:00"},
        {Make(2024, 3, 5, 7, 8, 9, 600), false, false, "2024-03-05"},
        {Make(1601, 1, 1), false, true, "1601-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(FormatSystemTime(c.time, text, c.round, c.withTime, false));
        EXPECT_EQ(text, c.want);
    }
    // One output serves all three failures, so a write by any of them would show in the last
    // check.
    std::string text = "untouched";
    EXPECT_FALSE(FormatSystemTime(Make(2024, 2, 30), text, false, true, false));
    EXPECT_FALSE(FormatSystemTime(Make(1600, 1, 1), text, false, true, false));
    EXPECT_FALSE(FormatSystemTime(Make(2024, 1, 1, 25), text, false, true, false));
    EXPECT_EQ(text, "untouched");
}

TEST(TimeTexts, JulianDateAndTime64)
{
    DisplaySettingsGuard guard;
    std::string text;
    EXPECT_TRUE(FormatJulianDate(2451545.0, text, false, false));
    EXPECT_EQ(text, "2000-01-01 12:00:00");
    EXPECT_TRUE(FormatJulianDate(2451545.0 + 0.7 / 86400, text, true, false));
    EXPECT_EQ(text, "2000-01-01 12:00:01");
    EXPECT_TRUE(FormatTime64(0, text, false));
    EXPECT_EQ(text, "1970-01-01 00:00:00");
    // This many seconds before 1970 is file-time tick 0, the earliest moment that can be shown.
    // One second less, tried below, has to fail.
    EXPECT_TRUE(FormatTime64(-11644473600LL, text, false));
    EXPECT_EQ(text, "1601-01-01 00:00:00");
    EXPECT_TRUE(FormatTime64(1700000000, text, false));
    EXPECT_EQ(text, "2023-11-14 22:13:20");

    text = "untouched";
    for (const double jd : {kNaN, 0.0, 2000000.0 /* 763 AD, before 1601 */, 1e300})
        EXPECT_FALSE(FormatJulianDate(jd, text, true, false)) << "jd " << jd;
    EXPECT_FALSE(FormatTime64(-11644473601LL, text, false));
    // Seconds times 10,000,000 would overflow 64 bits for these two, so the range has to be
    // checked before the multiplication.
    EXPECT_FALSE(FormatTime64(std::numeric_limits<int64_t>::max(), text, false));
    EXPECT_FALSE(FormatTime64(std::numeric_limits<int64_t>::min(), text, false));
    EXPECT_EQ(text, "untouched");
}

TEST(TimeTexts, LocalTimeOnlyForDisplayZoneOne)
{
    DisplaySettingsGuard guard;
    // Central European time: UTC+1 in winter, UTC+2 in summer.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const SystemTime winter = Make(2024, 1, 15, 23, 30, 0, 250);
    const SystemTime summer = Make(2024, 7, 1, 12);
    std::string text;

    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    EXPECT_TRUE(FormatSystemTime(winter, text, false, true, true));
    EXPECT_EQ(text, "2024-01-15 23:30:00") << "zone 0 shows UTC";

    SetDisplayTimeZone(kDisplayTimeZoneLocal);
    // Local time needs both the display zone set to local and the last argument true; the checks
    // around this one turn off each in turn. In winter 23:30 + 1 h also moves the date on.
    EXPECT_TRUE(FormatSystemTime(winter, text, false, true, true));
    EXPECT_EQ(text, "2024-01-16 00:30:00");
    EXPECT_TRUE(FormatSystemTime(summer, text, false, true, true));
    EXPECT_EQ(text, "2024-07-01 14:00:00");
    EXPECT_TRUE(FormatSystemTime(winter, text, false, true, false));
    EXPECT_EQ(text, "2024-01-15 23:30:00") << "local flag off: UTC";
    EXPECT_TRUE(FormatJulianDate(SystemTimeToJulianDate(summer), text, true, true));
    EXPECT_EQ(text, "2024-07-01 14:00:00");

    SetDisplayTimeZone(7);
    EXPECT_TRUE(FormatSystemTime(winter, text, false, true, true));
    EXPECT_EQ(text, "2024-01-15 23:30:00") << "any zone other than 1 shows UTC";

    SystemTime local;
    ASSERT_TRUE(DefaultDateTimeFormatter().UtcToLocal(winter, local));
    EXPECT_EQ(local.milliseconds, 250) << "milliseconds kept";
    // 30 February must be refused here too, not shifted to 1 March as mktime-style normalising
    // would do.
    EXPECT_FALSE(DefaultDateTimeFormatter().UtcToLocal(Make(2024, 2, 30), local));
}

TEST(TimeTexts, PicturesWithTheDefaultFormatter)
{
    DisplaySettingsGuard guard;
    // 2024-03-05 was a Tuesday; the day-of-week field (6 here) is ignored.
    const SystemTime t = Make(2024, 3, 5, 13, 5, 9, 0, 6);
    struct Case {
        bool date;
        const char* picture;
        const char* want;
    };
    // The length of a run of letters sets the form: d, dd, ddd and dddd give 5, 05, Tue and
    // Tuesday. Text in single quotes is copied, and a doubled quote inside it stands for one
    // quote. Case matters, since MM is the month and mm the minutes. An empty picture succeeds
    // with an empty text.
    const Case cases[] = {
        {true, "dddd, d MMMM yyyy", "Tuesday, 5 March 2024"},
        {true, "ddd dd MMM yy", "Tue 05 Mar 24"},
        {true, "dd.MM.yyyy", "05.03.2024"},
        {true, "M/d/y", "3/5/24"},
        {true, "gg yyyy", "A.D. 2024"},
        {true, "'Day' d 'of' MMMM", "Day 5 of March"},
        {true, "'It''s' d", "It's 5"},
        {true, "yyyy-MM-dd HH:mm", "2024-03-05 HH:mm"},  // time letters are text in a date picture
        {false, "HH:mm:ss", "13:05:09"},
        {false, "h:mm:ss tt", "1:05:09 PM"},
        {false, "H:m:s t", "13:5:9 P"},
        {false, "HH'h' d", "13h d"},  // date letters are text in a time picture
        {false, "", ""},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        EXPECT_TRUE(c.date ? FormatDatePicture(t, c.picture, text) : FormatTimePicture(t, c.picture, text))
            << c.picture;
        EXPECT_EQ(text, c.want) << c.picture;
    }
    std::string text;
    // On the 12-hour clock hour 0 is shown as 12 AM and hour 12 as 12 PM, so hour % 12 alone would
    // give a wrong 0 for both.
    EXPECT_TRUE(FormatTimePicture(Make(2024, 3, 5, 0, 7), "hh:mm tt", text));
    EXPECT_EQ(text, "12:07 AM");
    EXPECT_TRUE(FormatTimePicture(Make(2024, 3, 5, 12), "h t", text));
    EXPECT_EQ(text, "12 P");
    EXPECT_TRUE(FormatDatePicture(Make(2005, 1, 1), "y", text));
    // A single y is the year within the century without a leading zero, so 2005 gives 5.
    EXPECT_EQ(text, "5");

    text = "untouched";
    EXPECT_FALSE(FormatDatePicture(Make(2024, 2, 30), "d", text));
    EXPECT_FALSE(FormatDatePicture(Make(1600, 1, 1), "d", text));
    EXPECT_FALSE(FormatTimePicture(Make(2024, 1, 1, 24), "H", text));
    EXPECT_EQ(text, "untouched");
}

TEST(TimeTexts, DateTimePictureComposition)
{
    DisplaySettingsGuard guard;
    const SystemTime t = Make(2024, 3, 5, 13, 5, 9);
    struct Case {
        const char* date;
        const char* time;
        bool dateFirst;
        bool result;
        const char* want;
    };
    // The separator is added only when both parts are present, and with a single part the order
    // flag has no effect. Two empty pictures return false but still clear the text, in contrast to
    // the failures on invalid times above.
    const Case cases[] = {
        {"yyyy-MM-dd", "HH:mm", true, true, "2024-03-05 | 13:05"},
        {"yyyy-MM-dd", "HH:mm", false, true, "13:05 | 2024-03-05"},
        {"yyyy-MM-dd", "", true, true, "2024-03-05"},
        {"yyyy-MM-dd", "", false, true, "2024-03-05"},
        {"", "HH:mm", true, true, "13:05"},
        {"", "", true, false, ""},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        EXPECT_EQ(FormatDateTimePictures(t, c.date, c.time, " | ", c.dateFirst, text), c.result)
            << c.date << " / " << c.time;
        EXPECT_EQ(text, c.want) << c.date << " / " << c.time;
    }
    // Five hours west of UTC, so 03:00 on the 5th is 22:00 on the 4th. The conversion has to come
    // before both pictures; done for the time alone, it would show 05 22. There is no local flag
    // in this call, so the display zone decides.
    setenv("TZ", "EST+5", 1);
    tzset();
    SetDisplayTimeZone(kDisplayTimeZoneLocal);
    std::string text;
    EXPECT_TRUE(FormatDateTimePictures(Make(2024, 3, 5, 3), "dd", "HH", " ", true, text));
    EXPECT_EQ(text, "04 22") << "shown in local time (UTC-5)";
}

namespace {

// Writes fixed markers, or fails everything.
class MarkerFormatter final : public DateTimeFormatter {
public:
    explicit MarkerFormatter(bool ok) : ok_(ok) {}
    bool FormatShortDate(const SystemTime& t, std::string& text) const override
    {
        // The && stops before the assignment when ok_ is false, so a failing formatter leaves the
        // text alone. The comma expression then yields true after the write.
        return ok_ && (text = "D" + std::to_string(t.day), true);
    }
    bool FormatTime24(const SystemTime& t, std::string& text) const override
    {
        return ok_ && (text = "T" + std::to_string(t.hour), true);
    }
    bool FormatDatePicture(const SystemTime&, std::string_view p, std::string& text) const override
    {
        // Returns the picture instead of applying it, which lets the test see exactly which
        // picture reached which method.
        return ok_ && (text = "DP:" + std::string(p), true);
    }
    bool FormatTimePicture(const SystemTime&, std::string_view p, std::string& text) const override
    {
        return ok_ && (text = "TP:" + std::string(p), true);
    }
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const override
    {
        // Writes the output even when it reports failure, so a caller has to look at the return
        // value. The hour wraps at 24 without moving the day; the test uses 13, which becomes 16.
        local = utc;
        local.hour = static_cast<uint16_t>((utc.hour + 3) % 24);
        return ok_;
    }

private:
    bool ok_;
};

} // namespace

TEST(TimeTexts, InstalledFormatterIsUsedAndCanBeRemoved)
{
    DisplaySettingsGuard guard;
    // Installing stores the address, as the check on GetDateTimeFormatter shows, so the object has
    // to live as long as it is installed. Static storage guarantees that even if the test is left
    // early.
    static const MarkerFormatter good(true);
    static const MarkerFormatter bad(false);
    const SystemTime t = Make(2024, 3, 5, 13);
    std::string text;

    SetDateTimeFormatter(&good);
    EXPECT_EQ(&GetDateTimeFormatter(), &good);
    EXPECT_TRUE(FormatSystemTime(t, text, false, true, true));
    // The local flag was set, but the display zone is still UTC, so the hour stays 13.
    EXPECT_EQ(text, "D5 T13") << "date, one blank, time";
    SetDisplayTimeZone(kDisplayTimeZoneLocal);
    EXPECT_TRUE(FormatSystemTime(t, text, false, true, true));
    EXPECT_EQ(text, "D5 T16") << "local conversion through the formatter";
    EXPECT_TRUE(FormatDateTimePictures(t, "x", "y", "/", true, text));
    EXPECT_EQ(text, "DP:x/TP:y");

    SetDateTimeFormatter(&bad);
    text = "untouched";
    // The display zone is still local here, so the failing conversion comes into play. After the
    // switch to UTC below, the date writer has to be the one that fails.
    EXPECT_FALSE(FormatSystemTime(t, text, false, true, true));
    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    EXPECT_FALSE(FormatSystemTime(t, text, false, false, false));
    EXPECT_FALSE(FormatDatePicture(t, "d", text));
    EXPECT_EQ(text, "untouched");

    SetDateTimeFormatter(nullptr);
    EXPECT_TRUE(FormatSystemTime(t, text, false, true, false));
    EXPECT_EQ(text, "2024-03-05 13:00:00") << "nullptr restores the default";
}

TEST(TimeTexts, SameTextsUnderACommaDecimalLocale)
{
    DisplaySettingsGuard guard;
    // setlocale returns null when the locale is not installed. The test then fails instead of
    // passing without having tried a comma locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run tools/install-deps.sh";
    // Confirms that the comma is really in force before any text is judged.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::string text;
    EXPECT_TRUE(FormatJulianDate(2451545.0, text, false, false));
    EXPECT_EQ(text, "2000-01-01 12:00:00");
    // Day and month names have to stay English too; names taken from the C library's locale would
    // come out in German here.
    EXPECT_TRUE(FormatDatePicture(Make(2024, 3, 5), "dddd d MMMM", text));
    EXPECT_EQ(text, "Tuesday 5 March");
    // 11045 seconds, passed as a fraction of a day.
    FormatDuration((3 * 3600 + 4 * 60 + 5) / 86400.0, text);
    EXPECT_EQ(text, "3:04:05");
}
