// The propagator library's date routines, ordinal table and behaviour on bad
// input. Reference dates: Meeus, Astronomical Algorithms ch. 7 (Julian dates
// of 1957 October 4.81, 2000 January 1.5, 1582 October 15) and Vallado,
// Fundamentals of Astrodynamics, example 3-4 (1996 October 26 14:20 UT).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "VerificationSet.h"
#include "platform/sgp4/sgp4.h"

namespace {

// Checks the date conversions against tabulated dates and against one another, then the ordinal
// lookup, then how propagation records behave on bad elements, extreme times and repeated use. A
// SkyvaneSgp4State has to pass initialisation before it can be propagated, and the error code of
// either step is read back from that same record. Two of the record tests compare vectors exactly:
// one sets a reused record against fresh ones, the other sets the two modes against each other.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected Julian date is a single number, while the library returns a day part and a
// fraction, so the tests compare it with their sum.
struct CalendarCase {
    int year, month, day, hour, minute;
    double seconds;
    double julianDate;
    const char* why;
};

// Julian dates to 1e-8 day (under a millisecond).
constexpr double kJulianToleranceDays = 1e-8;

// The last row sits just inside the resolution of the check: a millisecond is 1.16e-8 day,
// slightly more than the tolerance, so rounding up to the new year would show.
const CalendarCase kCalendarCases[] = {
    {2000, 1, 1, 12, 0, 0.0, 2451545.0, "J2000.0"},
    {1957, 10, 4, 19, 28, 34.0, 2436116.31150463, "Sputnik 1 launch, Meeus"},
    {1996, 10, 26, 14, 20, 0.0, 2450383.09722222, "Vallado example 3-4"},
    {1582, 10, 15, 0, 0, 0.0, 2299160.5, "first Gregorian day"},
    {1900, 3, 1, 0, 0, 0.0, 2415079.5, "1900 is not a leap year"},
    {2100, 3, 1, 0, 0, 0.0, 2488128.5, "2100 is not a leap year (the report's formula is a day late here)"},
    {2026, 12, 31, 23, 59, 59.999, 2461406.5 - 0.001 / 86400.0, "a millisecond before the end of a year"},
};

TEST(Sgp4Calendar, CalendarToJulianMatchesPublishedDates)
{
    for (const CalendarCase& c : kCalendarCases) {
        SCOPED_TRACE(c.why);
        double day = 0, fraction = 0;
        SkyvaneSgp4CalendarToJulian(c.year, c.month, c.day, c.hour, c.minute, c.seconds, &day, &fraction);
        // Julian days begin at noon, so civil midnight always ends in .5. That value is exact in
        // binary, which is why plain equality works.
        EXPECT_EQ(day - std::floor(day), 0.5) << "the day part starts at midnight";
        // Doubles near 2.4 million are about 4.7e-10 apart, so forming the sum costs far less than
        // the tolerance.
        EXPECT_NEAR(day + fraction, c.julianDate, kJulianToleranceDays) << "days";
    }
}

TEST(Sgp4Calendar, JulianToCalendarInvertsPublishedDates)
{
    for (const CalendarCase& c : kCalendarCases) {
        SCOPED_TRACE(c.why);
        double day = 0, fraction = 0;
        SkyvaneSgp4CalendarToJulian(c.year, c.month, c.day, c.hour, c.minute, c.seconds, &day, &fraction);
        int year, month, dayOfMonth, hour, minute;
        double seconds;
        // Day and fraction are passed on separately. Their sum could only resolve about 40
        // microseconds, too coarse for the 1e-6 s asked of the seconds below.
        SkyvaneSgp4JulianToCalendar(day, fraction, &year, &month, &dayOfMonth, &hour, &minute, &seconds);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(dayOfMonth, c.day);
        EXPECT_EQ(hour, c.hour);
        // Hour and minute must match exactly, so 14:20:00 may not come back as 14:19 with
        // 59.9999999 seconds.
        EXPECT_EQ(minute, c.minute);
        EXPECT_NEAR(seconds, c.seconds, 1e-6) << "seconds";
    }
}

TEST(Sgp4Calendar, JulianToCalendarTakesAnySplitOfTheDate)
{
    // Minutes and seconds have no field here because every split falls on a whole hour.
    struct Split {
        double day, fraction;
        int year, month, dayOfMonth, hour;
    };
    // All five rows lie within a day and a half of J2000.0. For example 2451544.5 - 0.25 =
    // 2451544.25, a quarter day before midnight of 1 January 2000, which is 31 December 1999
    // 18:00.
    const Split splits[] = {
        {2451545.0, 0.0, 2000, 1, 1, 12},    // day part at noon
        {2451544.5, 1.25, 2000, 1, 2, 6},    // fraction beyond a day
        {2451544.5, -0.25, 1999, 12, 31, 18}, // negative fraction
        {2451545.25, 0.0, 2000, 1, 1, 18},   // all in the day part
        {0.0, 2451544.75, 2000, 1, 1, 6},    // all in the fraction
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(testing::Message() << s.day << " + " << s.fraction);
        int year, month, day, hour, minute;
        double seconds;
        SkyvaneSgp4JulianToCalendar(s.day, s.fraction, &year, &month, &day, &hour, &minute, &seconds);
        EXPECT_EQ(year, s.year);
        EXPECT_EQ(month, s.month);
        EXPECT_EQ(day, s.dayOfMonth);
        EXPECT_EQ(hour, s.hour);
        // The parts are multiples of a quarter day and so exact in binary. A minute of 59 would
        // mean that the routine itself had lost time.
        EXPECT_EQ(minute, 0);
        EXPECT_NEAR(seconds, 0.0, 1e-5) << "seconds";
    }
}

TEST(Sgp4Calendar, DayOfYearToCalendar)
{
    struct DayCase {
        int year;
        double dayOfYear;
        int month, day, hour, minute;
        double seconds;
        const char* why;
    };
    // Day numbers count from 1, so the whole part is the day and the rest is the time. In 2000,
    // January and February have 31 + 29 = 60 days and 60.5 is noon on 29 February; in 2100 they
    // have 59, and day 60 is already 1 March.
    const DayCase cases[] = {
        {2001, 1.0, 1, 1, 0, 0, 0.0, "1.0 is 1 January 00:00"},
        {2000, 60.5, 2, 29, 12, 0, 0.0, "leap day of 2000"},
        {2100, 60.0, 3, 1, 0, 0, 0.0, "2100 has no leap day"},
        {2004, 366.75, 12, 31, 18, 0, 0.0, "last day of a leap year"},
        // The verification set's first epoch: 2000 day 179.78495062 = 27 June 18:50:19.733568.
        {2000, 179.78495062, 6, 27, 18, 50, 19.733568, "epoch of element set 00005"},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.why);
        int month, day, hour, minute;
        double seconds;
        SkyvaneSgp4DayOfYearToCalendar(c.year, c.dayOfYear, &month, &day, &hour, &minute, &seconds);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ(minute, c.minute);
        EXPECT_NEAR(seconds, c.seconds, 1e-5) << "seconds";
    }
}

TEST(Sgp4Calendar, DayOfYearRoundTripsThroughJulianDates)
{
    // Ordinal 4 then 3 gives the epoch; ordinal 5 then 3 at 1 January gives the
    // day of year back as the difference of the two dates + 1.
    for (int year : {1957, 1999, 2000, 2024, 2056, 2100}) {
        // 59.999 and 60.0 lie on either side of a midnight that opens 29 February in a leap year
        // and 1 March in a common one. 365.99999 is less than a second before midnight, in a
        // common year the one that ends the year.
        for (double dayOfYear : {1.0, 1.5, 59.999, 60.0, 200.123456789, 365.99999}) {
            SCOPED_TRACE(testing::Message() << year << " day " << dayOfYear);
            int month, day, hour, minute;
            double seconds, jd, jdFraction, startDay, startFraction;
            SkyvaneSgp4DayOfYearToCalendar(year, dayOfYear, &month, &day, &hour, &minute, &seconds);
            SkyvaneSgp4CalendarToJulian(year, month, day, hour, minute, seconds, &jd, &jdFraction);
            int backYear;
            SkyvaneSgp4JulianToCalendar(jd, jdFraction, &backYear, &month, &day, &hour, &minute, &seconds);
            // Late on 31 December, rounding up would show here as the following year.
            EXPECT_EQ(backYear, year);
            SkyvaneSgp4CalendarToJulian(backYear, 1, 1, 0, 0, 0.0, &startDay, &startFraction);
            // Day parts and fractions are subtracted separately to keep the small digits. Both day
            // parts end in .5, so their difference is whole: day 200.123456789 gives 199 +
            // 0.123456789, and the added 1 is there because 1 January 00:00 is day 1.0.
            const double back = (jd - startDay) + (jdFraction - startFraction) + 1.0;
            EXPECT_NEAR(back, dayOfYear, 1e-9) << "days";
        }
    }
}

TEST(Sgp4Calendar, AbsurdInputGivesNoCrashAndStaysVisible)
{
    int year = -1, month = -1, day = -1, hour = -1, minute = -1;
    double seconds = 0;
    for (double bad : {kNaN, kInf, -kInf, 1e300}) {
        SkyvaneSgp4DayOfYearToCalendar(2020, bad, &month, &day, &hour, &minute, &seconds);
        // The other outputs are integers and cannot hold a NaN, so the seconds have to reveal the
        // bad input, either by being non-finite or by being far beyond 60. What the integer fields
        // contain is left open.
        EXPECT_FALSE(std::isfinite(seconds) && std::fabs(seconds) < 1e6) << "day of year " << bad;
        SkyvaneSgp4JulianToCalendar(bad, 0.0, &year, &month, &day, &hour, &minute, &seconds);
        EXPECT_FALSE(std::isfinite(seconds) && std::fabs(seconds) < 1e6) << "Julian day " << bad;
        SkyvaneSgp4JulianToCalendar(2451545.0, bad, &year, &month, &day, &hour, &minute, &seconds);
        EXPECT_FALSE(std::isfinite(seconds) && std::fabs(seconds) < 1e6) << "Julian fraction " << bad;
    }
    double jd = 0, fraction = 0;
    // The integers are at or next to the limits of a 32-bit int, where plain int arithmetic on
    // them would overflow. The call has to return, and the NaN seconds must reach the fraction;
    // the day part is not checked.
    SkyvaneSgp4CalendarToJulian(2147483647, 2147483647, -2147483647, 2147483647, 2147483647, kNaN, &jd, &fraction);
    EXPECT_TRUE(std::isnan(fraction));
    // Null outputs are tolerated.
    SkyvaneSgp4CalendarToJulian(2000, 1, 1, 0, 0, 0.0, nullptr, nullptr);
    SkyvaneSgp4DayOfYearToCalendar(2000, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr);
    SkyvaneSgp4JulianToCalendar(2451545.0, 0.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(Sgp4Library, OrdinalTableNamesTheFiveFunctions)
{
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(1), reinterpret_cast<void*>(&SkyvaneSgp4Initialise));
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(2), reinterpret_cast<void*>(&SkyvaneSgp4Propagate));
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(3), reinterpret_cast<void*>(&SkyvaneSgp4CalendarToJulian));
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(4), reinterpret_cast<void*>(&SkyvaneSgp4DayOfYearToCalendar));
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(5), reinterpret_cast<void*>(&SkyvaneSgp4JulianToCalendar));
    // 0 and 6 are the neighbours of the valid range 1 to 5, so a lookup that is off by one at
    // either end fails here.
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(0), nullptr);
    EXPECT_EQ(SkyvaneSgp4GetProcByOrdinal(6), nullptr);
}

// The original Spacetrack Report #3 test set 88888 (near Earth).
skyvane::sgp4test::VerificationCase NearEarthCase()
{
    // The three numbers after the second element line are the start, stop and step of the run in
    // minutes. A mean motion of 16.058 revolutions per day is a period of about 90 minutes.
    return skyvane::sgp4test::ParseCase("1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
        "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058      0.0      1440.0        120.00");
}

// MOLNIYA 2-14, half-day resonant deep-space set.
skyvane::sgp4test::VerificationCase DeepSpaceCase()
{
    // 2.0049 revolutions per day is a period of about 718 minutes. The eccentricity field has an
    // implied leading decimal point, so 6877146 means 0.6877146.
    return skyvane::sgp4test::ParseCase("1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
        "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656      0.0      2880.0        120.00");
}

TEST(Sgp4Library, ZeroFilledRecordRefusesToPropagate)
{
    SkyvaneSgp4State state{};
    // The vectors start with recognisable values so that a write during a refused call can be
    // seen.
    double r[3] = {1, 2, 3}, v[3] = {4, 5, 6};
    EXPECT_FALSE(SkyvaneSgp4Propagate(&state, 0.0, r, v));
    EXPECT_EQ(SkyvaneSgp4LastError(&state), SKYVANE_SGP4_ERROR_NOT_INITIALISED);
    EXPECT_EQ(r[0], 1.0) << "vectors untouched on failure";
    EXPECT_FALSE(SkyvaneSgp4Propagate(nullptr, 0.0, r, v));
    // The eccentricity of 0.1 and the mean motion of 0.06 rad/min, a period of about 105 minutes,
    // describe an ordinary orbit, so the null record is the reason for the refusal.
    EXPECT_FALSE(SkyvaneSgp4Initialise(1, 'a', "0", 0, 0, 0, 0, 0.1, 0, 0, 0, 0.06, 0, nullptr));
}

TEST(Sgp4Library, BadElementsFailInitialisationWithTheirCode)
{
    const auto c = NearEarthCase();
    struct Bad {
        const char* what;
        int gravity;
        char mode;
        double ecco, noKozai, inclo, bstar, epoch;
        int code;
    };
    // Each row changes one input of a valid near-Earth set, so the code can only come from that
    // input. Code 1 covers bad eccentricity, non-finite values and unknown selectors, and code 2 a
    // mean motion that is not positive. In the last row 0.2 rad/min is a period of about 31
    // minutes, which puts the orbit's mean radius near half the Earth's and yields code 6.
    const Bad cases[] = {
        {"eccentricity 1", 1, 'a', 1.0, c.noKozaiRadPerMin, c.incloRad, c.bstar, c.epochDays1950, 1},
        {"negative eccentricity", 1, 'a', -0.1, c.noKozaiRadPerMin, c.incloRad, c.bstar, c.epochDays1950, 1},
        {"zero mean motion", 1, 'a', c.ecco, 0.0, c.incloRad, c.bstar, c.epochDays1950, 2},
        {"negative mean motion", 1, 'a', c.ecco, -0.06, c.incloRad, c.bstar, c.epochDays1950, 2},
        {"NaN inclination", 1, 'a', c.ecco, c.noKozaiRadPerMin, kNaN, c.bstar, c.epochDays1950, 1},
        {"infinite B*", 1, 'a', c.ecco, c.noKozaiRadPerMin, c.incloRad, kInf, c.epochDays1950, 1},
        {"NaN epoch", 1, 'a', c.ecco, c.noKozaiRadPerMin, c.incloRad, c.bstar, kNaN, 1},
        {"unknown constant set", 7, 'a', c.ecco, c.noKozaiRadPerMin, c.incloRad, c.bstar, c.epochDays1950, 1},
        {"unknown mode", 1, 'x', c.ecco, c.noKozaiRadPerMin, c.incloRad, c.bstar, c.epochDays1950, 1},
        {"mean motion of a suborbital object", 1, 'a', c.ecco, 0.2, c.incloRad, c.bstar, c.epochDays1950, 6},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        SkyvaneSgp4State state{};
        EXPECT_FALSE(SkyvaneSgp4Initialise(b.gravity, b.mode, "0", b.epoch, b.bstar, 0, 0, b.ecco, c.argpoRad,
            b.inclo, c.moRad, b.noKozai, c.nodeoRad, &state));
        // The code is read before the propagation attempt below, because that call reports through
        // the same record.
        EXPECT_EQ(SkyvaneSgp4LastError(&state), b.code);
        double r[3], v[3];
        EXPECT_FALSE(SkyvaneSgp4Propagate(&state, 10.0, r, v)) << "a refused record never propagates";
    }
}

TEST(Sgp4Library, TimesOutsideTheRangeFailInsteadOfIntegratingForever)
{
    for (const auto& c : {NearEarthCase(), DeepSpaceCase()}) {
        SCOPED_TRACE(c.catalogue);
        SkyvaneSgp4State state;
        ASSERT_TRUE(skyvane::sgp4test::InitialiseCase(c, 'a', state));
        double r[3], v[3];
        // NaN needs its own entry because it compares false with every limit, so a plain
        // greater-than test would let it through. 1.0e8 + 1.0 minutes is about 190 years and must
        // already be refused.
        for (double t : {kNaN, kInf, -kInf, 1.0e8 + 1.0, -1.0e12}) {
            EXPECT_FALSE(SkyvaneSgp4Propagate(&state, t, r, v)) << t;
            EXPECT_EQ(SkyvaneSgp4LastError(&state), SKYVANE_SGP4_ERROR_TIME_RANGE) << t;
        }
        // The record stays usable.
        EXPECT_TRUE(SkyvaneSgp4Propagate(&state, 100.0, r, v));
        // A successful call has to replace the error code left by the failed ones.
        EXPECT_EQ(SkyvaneSgp4LastError(&state), SKYVANE_SGP4_OK);
    }
}

// LES 9, one-day resonant (geosynchronous) set.
skyvane::sgp4test::VerificationCase OneDayResonantCase()
{
    // 1.00275745 revolutions per day is a period of about 1436 minutes, one turn of the Earth.
    return skyvane::sgp4test::ParseCase("1 08747U 76023B   13083.43215189 -.00000083  00000-0  00000+0 0  9027",
        "2 08747  12.8121 113.0062 0022389  16.0726 104.1377  1.00275745 81218");
}

TEST(Sgp4Library, ResonanceResumedTowardsTheEpochEqualsAFreshIntegration)
{
    // One record reused as a search uses it: times moving towards the epoch
    // from either side (with short looks back), so the resonance integrator
    // resumes at kept grid points, recent and sparse ones, instead of the
    // epoch. Every result must equal, to the bit, a record integrated afresh
    // from the epoch.
    std::vector<double> times;
    // Times are minutes from the epoch: 750 of them, from 90 days before it and moving closer in
    // steps of 173.
    for (double t = -90.0 * 1440.0; t < 0.0; t += 173.0)
        times.push_back(t);
    for (double t = 90.0 * 1440.0; t > 0.0; t -= 211.0) {
        times.push_back(t);
        // With steps of 211 the remainder falls below 211 once in each stretch of 5000 minutes.
        // The first hit is t = 125169, remainder 169, which adds 132169 before the walk goes on at
        // 124958.
        if (std::fmod(t, 5000.0) < 211.0)
            times.push_back(t + 7000.0);  // a look back, away from the epoch
    }
    for (const auto& c : {DeepSpaceCase(), OneDayResonantCase()}) {
        for (char mode : {'a', 'i'}) {
            SCOPED_TRACE(c.catalogue + " mode " + mode);
            // This record is initialised once per set and mode and keeps its integrator state
            // through the whole list. Moving it into the loop over times would leave nothing to
            // compare.
            SkyvaneSgp4State reused;
            ASSERT_TRUE(skyvane::sgp4test::InitialiseCase(c, mode, reused));
            for (double t : times) {
                SkyvaneSgp4State fresh;
                ASSERT_TRUE(skyvane::sgp4test::InitialiseCase(c, mode, fresh));
                double r1[3], v1[3], r2[3], v2[3];
                ASSERT_TRUE(SkyvaneSgp4Propagate(&reused, t, r1, v1)) << t;
                ASSERT_TRUE(SkyvaneSgp4Propagate(&fresh, t, r2, v2)) << t;
                for (int k = 0; k < 3; ++k) {
                    // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
                    ASSERT_EQ(std::memcmp(&r1[k], &r2[k], sizeof(double)), 0) << t << " " << r1[k] << " " << r2[k];
                    ASSERT_EQ(std::memcmp(&v1[k], &v2[k], sizeof(double)), 0) << t << " " << v1[k] << " " << v2[k];
                }
            }
        }
    }
}

TEST(Sgp4Library, NearEarthResultsDoNotDependOnTheMode)
{
    // The modes differ only in the deep-space terms.
    const auto c = NearEarthCase();
    SkyvaneSgp4State afspc, improved;
    ASSERT_TRUE(skyvane::sgp4test::InitialiseCase(c, 'a', afspc));
    ASSERT_TRUE(skyvane::sgp4test::InitialiseCase(c, 'i', improved));
    // The times run from a day before the epoch to a day after it, so both signs are covered.
    for (double t = -1440.0; t <= 1440.0; t += 97.0) {
        double r1[3], v1[3], r2[3], v2[3];
        ASSERT_TRUE(SkyvaneSgp4Propagate(&afspc, t, r1, v1));
        ASSERT_TRUE(SkyvaneSgp4Propagate(&improved, t, r2, v2));
        for (int k = 0; k < 3; ++k) {
            // Exact equality is intended: without deep-space terms both modes should do the same
            // arithmetic, and a tolerance would hide a mode-dependent term that had crept in.
            EXPECT_EQ(r1[k], r2[k]) << t;
            EXPECT_EQ(v1[k], v2[k]) << t;
        }
    }
}

TEST(Sgp4Library, RandomElementsNeverCrashHangOrReportNonFiniteSuccess)
{
    // Elements far outside what any catalogue holds, with the edge values mixed in.
    std::mt19937_64 random(20260101);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double edges[] = {0.0, -0.0, 1e-300, -1e-300, 1.0, -1.0, 1e300, kNaN, kInf, 0.99999999};
    // One draw in ten is an edge value and the rest are uniform between lo and hi. Initialisation
    // uses eight draws, so about 43 percent of the cases (0.9 to the 8th power) contain no edge
    // value.
    auto pick = [&](double lo, double hi) {
        if (unit(random) < 0.1)
            return edges[random() % (sizeof edges / sizeof edges[0])];
        return lo + (hi - lo) * unit(random);
    };
    int ready = 0;
    for (int i = 0; i < 20000; ++i) {
        SkyvaneSgp4State state{};
        const int gravity = static_cast<int>(random() % 3);
        const char mode = (random() & 1) ? 'a' : 'i';
        // C++ leaves the order in which these arguments are evaluated open, so the same seed and
        // case number can mean different elements under another compiler.
        const bool ok = SkyvaneSgp4Initialise(gravity, mode, "0", pick(-20000, 40000), pick(-1, 1), 0, 0,
            pick(-0.1, 1.1), pick(-7, 7), pick(-4, 4), pick(-7, 7), pick(-0.01, 0.1), pick(-7, 7), &state);
        // Refusing a set is an acceptable outcome; only sets reported as ready are held to the
        // checks below.
        if (!ok)
            continue;
        ++ready;
        for (double t : {pick(-1e5, 1e5), pick(-1e6, 1e6), 0.0}) {
            double r[3], v[3];
            // Propagation may fail as well. What may not happen is a true result with a NaN or
            // infinite component.
            if (SkyvaneSgp4Propagate(&state, t, r, v)) {
                for (int k = 0; k < 3; ++k) {
                    ASSERT_TRUE(std::isfinite(r[k]) && std::isfinite(v[k])) << "success with non-finite output, case " << i;
                }
            }
        }
    }
    // Without this floor the test would pass even if initialisation refused everything.
    EXPECT_GT(ready, 1000) << "the random sets should mostly initialise";
}

}  // namespace
