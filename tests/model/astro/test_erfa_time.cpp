// Julian dates, calendar conversions and Greenwich mean sidereal time against
// ERFA (eraCal2jd, eraJd2cal, eraGmst82: the same IAU 1982 expression) on
// dates from 1900 to 2100.

#include "model/astro/TimeHelpers.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kDayTolerance = 1e-9;     // days
constexpr double kGmstTolerance = 1e-9;    // radians
constexpr double kMillisecond = 1.0 / 86400000.0;  // days

SystemTime TimeOf(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return MakeSystemTime(y, mo, d, h, mi, s, ms);
}

std::string TimeText(const SystemTime& t)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds);
    return buffer;
}

double DayFraction(const SystemTime& t)
{
    return (((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.milliseconds) / 86400000.0;
}

// Edge dates (century years, leap days, ends of days and years) and 3000
// pseudo-random instants at whole milliseconds, all within 1900-2100.
std::vector<SystemTime> DateTable()
{
    std::vector<SystemTime> table = {
        TimeOf(1900, 1, 1, 0, 0, 0, 0),        TimeOf(1900, 2, 28, 23, 59, 59, 999),
        TimeOf(1900, 3, 1, 0, 0, 0, 0),        TimeOf(1957, 10, 4, 19, 28, 34, 0),
        TimeOf(1999, 12, 31, 23, 59, 59, 999), TimeOf(2000, 1, 1, 12, 0, 0, 0),
        TimeOf(2000, 2, 29, 12, 0, 0, 0),      TimeOf(2000, 3, 1, 0, 0, 0, 1),
        TimeOf(2016, 12, 31, 23, 59, 59, 0),   TimeOf(2100, 2, 28, 23, 59, 59, 999),
        TimeOf(2100, 3, 1, 0, 0, 0, 0),        TimeOf(2100, 12, 31, 23, 59, 59, 999),
    };
    std::mt19937 random(20261212);
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (table.size() < 3012) {
        const int year = 1900 + static_cast<int>(random() % 201);
        const int month = 1 + static_cast<int>(random() % 12);
        int day = 1 + static_cast<int>(random() % static_cast<unsigned>(kDays[month - 1]));
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (month == 2 && day == 29 && !leap)
            day = 28;
        table.push_back(TimeOf(year, month, day, static_cast<int>(random() % 24), static_cast<int>(random() % 60),
                             static_cast<int>(random() % 60), static_cast<int>(random() % 1000)));
    }
    return table;
}

} // namespace

TEST(ErfaTime, CalendarToJulianDate)
{
    double worst = 0;
    for (const SystemTime& t : DateTable()) {
        double djm0 = 0, djm = 0;
        ASSERT_EQ(eraCal2jd(t.year, t.month, t.day, &djm0, &djm), 0) << TimeText(t);
        const double want = djm0 + djm + DayFraction(t);
        const double got = SystemTimeToJulianDate(t);
        worst = std::max(worst, std::fabs(got - want));
        ASSERT_NEAR(got, want, kDayTolerance)
            << TimeText(t) << ": want " << want << " got " << got << " diff " << got - want << " days";
    }
    RecordProperty("worst_difference_days", ::testing::PrintToString(worst));
}

TEST(ErfaTime, JulianDateToCalendar)
{
    // The calendar time holds whole milliseconds and the conversion truncates,
    // so the time of day lies up to 1 ms below ERFA's fraction, never above;
    // the date must match exactly.
    std::mt19937 random(7);
    for (const SystemTime& t : DateTable()) {
        const double jd = SystemTimeToJulianDate(t) + static_cast<double>(random() % 1000) / 1000.0 * kMillisecond;
        int y = 0, m = 0, d = 0;
        double fd = 0;
        ASSERT_EQ(eraJd2cal(jd, 0.0, &y, &m, &d, &fd), 0) << jd;
        SystemTime got;
        JulianDateToSystemTime(got, jd);
        ASSERT_TRUE(got.year == y && got.month == m && got.day == d)
            << "jd " << jd << ": want " << y << "-" << m << "-" << d << " got " << TimeText(got);
        const double below = fd - DayFraction(got);
        ASSERT_GE(below, -kDayTolerance) << "jd " << jd << " got " << TimeText(got) << " fraction want " << fd
                                         << " got " << DayFraction(got) << " diff " << -below << " days";
        ASSERT_LT(below, kMillisecond + kDayTolerance)
            << "jd " << jd << " got " << TimeText(got) << " fraction want " << fd << " got " << DayFraction(got)
            << " diff " << -below << " days";
    }
}

TEST(ErfaTime, JulianDateToCalendarExactOnBinaryFractions)
{
    // Fractions k/1024 of a day are exact in binary and in milliseconds
    // (k x 84375 ms), so the truncation must give ERFA's value exactly.
    for (int day = 2415020; day <= 2488069; day += 211) {
        for (int k = 0; k < 1024; k += 73) {
            const double jd = day + 0.5 + k / 1024.0;
            int y = 0, m = 0, d = 0;
            double fd = 0;
            ASSERT_EQ(eraJd2cal(jd, 0.0, &y, &m, &d, &fd), 0);
            SystemTime got;
            JulianDateToSystemTime(got, jd);
            ASSERT_TRUE(got.year == y && got.month == m && got.day == d)
                << "jd " << jd << ": want " << y << "-" << m << "-" << d << " got " << TimeText(got);
            const double gotFraction = DayFraction(got);
            ASSERT_NEAR(gotFraction, fd, kDayTolerance)
                << "jd " << jd << " got " << TimeText(got) << " want " << fd << " diff " << gotFraction - fd << " days";
        }
    }
}

TEST(ErfaTime, GreenwichMeanSiderealTimeMatchesGmst82)
{
    // Same IAU 1982 polynomial; ERFA evaluates T at the instant, we at the
    // preceding 0h plus the rate term, which differ by under 4e-10 rad here.
    const double twoPi = 2 * std::numbers::pi;
    double worst = 0;
    for (const SystemTime& t : DateTable()) {
        const double jd = SystemTimeToJulianDate(t);
        const double want = eraGmst82(jd, 0.0);
        const double got = GreenwichMeanSiderealTime(jd);
        ASSERT_GE(got, 0.0);
        ASSERT_LT(got, twoPi);
        const double diff = std::remainder(got - want, twoPi);
        worst = std::max(worst, std::fabs(diff));
        ASSERT_LE(std::fabs(diff), kGmstTolerance)
            << TimeText(t) << " (jd " << jd << "): want " << want << " got " << got << " diff " << diff << " rad";
    }
    RecordProperty("worst_difference_rad", ::testing::PrintToString(worst));
}
