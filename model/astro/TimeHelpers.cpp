/*
 * Converts times between calendar fields, counts of 100 ns ticks since 1601 and Julian dates, and
 * turns them into text. Adding days, taking differences and rounding up go through
 * SystemTimeToFileTime, which rejects fields outside the calendar, and ticks carry correctly
 * across months and years; SystemTimeToJulianDate does not check its fields. Text comes from the
 * formatter returned by GetDateTimeFormatter, and a time is moved into the display zone only just
 * before it is formatted, so the arithmetic works on the time as passed in.
 */
#include "model/astro/TimeHelpers.h"

#include "model/astro/DateTimeFormat.h"
#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "platform/sgp4/CivilCalendar.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <numbers>

namespace {

constexpr int64_t kJulianDayNumber1601 = 2305814;  // 1601-01-01
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
constexpr double kMillisecondsPerDay = 86400000.0;

SystemTime LocalForDisplay(const SystemTime& time, bool& ok)
{
    ok = true;
    if (GetDisplayTimeZone() != kDisplayTimeZoneLocal)
        return time;
    SystemTime local = time;
    ok = GetDateTimeFormatter().UtcToLocal(time, local);
    return local;
}

} // namespace

bool SystemTimeToFileTime(const SystemTime& time, uint64_t& ticks)
{
    // The month is tested before DaysInGregorianMonth uses it. dayOfWeek is ignored, the year
    // limit keeps the count below kMaxFileTime, and ticks is written only on success.
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > DaysInGregorianMonth(time.year, time.month) || time.hour > 23 || time.minute > 59 ||
        time.second > 59 || time.milliseconds > 999)
        return false;
    const int64_t days = GregorianDayNumber(time.year, time.month, time.day) - kJulianDayNumber1601;
    const int64_t ms = ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 + time.milliseconds;
    ticks = static_cast<uint64_t>(days) * kTicksPerDayFileTime + static_cast<uint64_t>(ms) * kTicksPerMillisecond;
    return true;
}

bool FileTimeToSystemTime(uint64_t ticks, SystemTime& time)
{
    if (ticks > kMaxFileTime)
        return false;
    const int64_t days = static_cast<int64_t>(ticks / kTicksPerDayFileTime);
    int64_t ms = static_cast<int64_t>((ticks % kTicksPerDayFileTime) / kTicksPerMillisecond);
    int64_t y = 0, m = 0, d = 0;
    GregorianDateFromDayNumber(days + kJulianDayNumber1601, y, m, d);
    time.year = static_cast<uint16_t>(y);
    time.month = static_cast<uint16_t>(m);
    time.day = static_cast<uint16_t>(d);
    // 1601-01-01 was a Monday (1).
    time.dayOfWeek = static_cast<uint16_t>((days + 1) % 7);
    time.milliseconds = static_cast<uint16_t>(ms % 1000);
    ms /= 1000;
    time.second = static_cast<uint16_t>(ms % 60);
    ms /= 60;
    time.minute = static_cast<uint16_t>(ms % 60);
    time.hour = static_cast<uint16_t>(ms / 60);
    return true;
}

double SystemTimeToJulianDate(const SystemTime& time)
{
    const int64_t n = GregorianDayNumber(time.year, time.month, time.day);
    const double hours = time.hour + time.minute / 60.0 + time.second / 3600.0 + time.milliseconds / 3600000.0;
    // Julian days begin at noon and calendar days at midnight, hence the half day: 2000-01-01
    // 12:00 gives 2451545 + 0.5 - 0.5 = 2451545.0.
    return static_cast<double>(n) + hours / 24.0 - 0.5;
}

// Meeus' inverse rather than GregorianDateFromDayNumber of
// platform/sgp4/CivilCalendar.h, on purpose: a Julian date of an instant
// before 1582-10-15 is named in the Julian calendar, as astronomers date it,
// where that one (the propagator's and the file time's calendar) stays
// proleptic Gregorian. From 1582-10-15 on both give the same date, and the
// round trip with SystemTimeToJulianDate (proleptic Gregorian day numbers)
// holds; before it, a date comes back as the Julian calendar's.
SystemTime& JulianDateToSystemTime(SystemTime& time, double julianDate)
{
    // dayOfWeek is not computed by this function: the caller's value survives success and failure
    // alike, while failure zeroes the other fields.
    const auto fail = [&time]() -> SystemTime& {
        const uint16_t dayOfWeek = time.dayOfWeek;
        time = SystemTime{};
        time.dayOfWeek = dayOfWeek;
        return time;
    };
    if (!std::isfinite(julianDate))
        return fail();
    // Adding half a day moves the start of the day from noon to midnight, so z numbers the
    // calendar day and f is the time within it: 2451545.0 gives z = 2451545 and f = 0.5, noon.
    const double z = std::floor(julianDate + 0.5);
    const double f = julianDate + 0.5 - z;
    double a = z;
    if (z >= 2299161) {
        // Gregorian correction
        const double alpha = std::floor((z - 1867216.25) / 36524.25);
        a = z + 1 + alpha - std::floor(alpha / 4);
    }
    // The year is counted from March, which puts the leap day last. For z = 2451545: a = 2451558,
    // b = 2453082, c = 6715, d = 2452653 and e = 14, so the day is 429 - 428 = 1, the month 1 and
    // the year 6715 - 4715 = 2000.
    const double b = a + 1524;
    const double c = std::floor((b - 122.1) / 365.25);
    const double d = std::floor(365.25 * c);
    const double e = std::floor((b - d) / 30.6001);
    const double day = b - d - std::floor(30.6001 * e);
    const double month = e < 14 ? e - 1 : e - 13;
    const double year = month > 2 ? c - 4716 : c - 4715;
    if (!(year >= 1 && year <= 65535))
        return fail();
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    SetTimeOfDay(time, f);
    return time;
}

double CurrentJulianDate()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t ms = (static_cast<int64_t>(now.tv_sec) + kUnixEpochSeconds) * 1000 + now.tv_nsec / 1000000;
    SystemTime time;
    FileTimeToSystemTime(static_cast<uint64_t>(ms) * kTicksPerMillisecond, time);
    return SystemTimeToJulianDate(time);
}

void SetTimeOfDay(SystemTime& time, double dayFraction)
{
    const double scaled = std::floor(dayFraction * kMillisecondsPerDay);
    // Outside the 32-bit range (or NaN) the count is the most negative int,
    // which like every negative count gives midnight.
    int64_t ms = 0;
    if (scaled >= 0 && scaled <= 2147483647.0)
        ms = static_cast<int64_t>(scaled);
    // The date is not advanced here, so a fraction of exactly 1 ends at 23:59:59.999 rather than
    // at the next midnight.
    if (ms > 86399999)
        ms = 86399999;
    time.hour = static_cast<uint16_t>(ms / 3600000);
    ms %= 3600000;
    time.minute = static_cast<uint16_t>(ms / 60000);
    ms %= 60000;
    time.second = static_cast<uint16_t>(ms / 1000);
    time.milliseconds = static_cast<uint16_t>(ms % 1000);
}

double GreenwichMeanSiderealTime(double julianDate)
{
    // fraction of the UT day since 0h
    const double f = std::fmod(julianDate + 0.5, 1.0);
    // Julian centuries of the preceding 0h UT from J2000.0
    const double t = (julianDate - f - 2451545.0) / 36525.0;
    // Sidereal seconds at 0h UT, plus f days at the faster sidereal rate of about 86636.555
    // seconds per UT day. For 2451545.0, f is 0.5 and s about 67310.548, an angle of about 280.46
    // degrees.
    double s = 24110.54841 + t * (8640184.812866 + t * (0.093104 - 6.2e-6 * t)) + f * 86636.555366976;
    s = std::fmod(s, 86400.0);
    if (s < 0)
        s += 86400.0;
    const double angle = s * kTwoPi / 86400.0;
    // Rounding can land exactly on 2 pi; the range is [0, 2 pi).
    return angle >= kTwoPi ? 0.0 : angle;
}

bool AddDaysToSystemTime(SystemTime& time, double days)
{
    uint64_t ticks = 0;
    if (!SystemTimeToFileTime(time, ticks))
        return false;
    const double delta = std::trunc(days * static_cast<double>(kTicksPerDayFileTime));
    // Beyond +-2^63 ticks no result can be in range (and the cast would be undefined).
    if (!(delta > -9.2e18 && delta < 9.2e18))
        return false;
    const int64_t step = static_cast<int64_t>(delta);
    // Tested before the addition, because an instant before 1601 would wrap round to a huge
    // unsigned count.
    if (step < 0 && static_cast<uint64_t>(-step) > ticks)
        return false;
    const uint64_t result = ticks + static_cast<uint64_t>(step);
    if (result > kMaxFileTime)
        return false;
    // time changes only here, with dayOfWeek recomputed: 2024-02-28 12:00 plus 1.5 days gives
    // 2024-03-01 00:00.
    return FileTimeToSystemTime(result, time);
}

bool SystemTimeDifferenceDays(const SystemTime& first, const SystemTime& second, double& days)
{
    uint64_t a = 0, b = 0;
    if (!SystemTimeToFileTime(first, a) || !SystemTimeToFileTime(second, b)) {
        days = 0;
        return false;
    }
    // Signed, so an earlier first time gives a negative difference.
    days = static_cast<double>(static_cast<int64_t>(a) - static_cast<int64_t>(b)) /
           static_cast<double>(kTicksPerDayFileTime);
    return true;
}

int CompareSystemTimes(const SystemTime& a, const SystemTime& b)
{
    // Listed from the largest unit to the smallest, so the first difference decides. dayOfWeek is
    // left out, and times that differ only in it compare equal.
    const uint16_t fa[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds};
    const uint16_t fb[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.milliseconds};
    for (size_t i = 0; i < std::size(fa); ++i) {
        if (fa[i] < fb[i])
            return -1;
        if (fa[i] > fb[i])
            return 1;
    }
    return 0;
}

bool SystemTimesEqual(const SystemTime& a, const SystemTime& b)
{
    return CompareSystemTimes(a, b) == 0;
}

double TruncateTime(double days, int unit)
{
    // Units are 0 second, 1 minute, 2 hour and 3 day; another value returns the input. floor also
    // lowers negative spans, -0.3 day becoming -1, and on a Julian date unit 3 cuts to noon, not
    // midnight.
    switch (unit) {
    case 0:
        return std::floor(days * 86400.0) / 86400.0;
    case 1:
        return std::floor(days * 1440.0) / 1440.0;
    case 2:
        return std::floor(days * 24.0) / 24.0;
    case 3:
        return std::floor(days);
    default:
        return days;
    }
}

void RoundSystemTimeToSecond(SystemTime& time)
{
    // Going through ticks carries into the larger fields: 2023-12-31 23:59:59.600 plus 400 ms
    // becomes 2024-01-01 00:00:00. A time that cannot be converted keeps its milliseconds.
    if (time.milliseconds >= 500 && time.milliseconds <= 999) {
        uint64_t ticks = 0;
        if (!SystemTimeToFileTime(time, ticks))
            return;
        FileTimeToSystemTime(ticks + (1000 - time.milliseconds) * kTicksPerMillisecond, time);
        return;
    }
    time.milliseconds = 0;
}

bool FormatSystemTime(const SystemTime& time, std::string& text, bool round, bool withTime, bool local)
{
    SystemTime shown = time;
    // Rounding comes first so that a carry past midnight also shows in the date. text is written
    // only once the parts asked for have succeeded.
    if (round)
        RoundSystemTimeToSecond(shown);
    if (local) {
        bool ok = true;
        shown = LocalForDisplay(shown, ok);
        if (!ok)
            return false;
    }
    const DateTimeFormatter& formatter = GetDateTimeFormatter();
    std::string date;
    if (!formatter.FormatShortDate(shown, date))
        return false;
    if (!withTime) {
        text = date;
        return true;
    }
    std::string clock;
    if (!formatter.FormatTime24(shown, clock))
        return false;
    text = date + " " + clock;
    return true;
}

bool FormatJulianDate(double julianDate, std::string& text, bool round, bool local)
{
    SystemTime time;
    JulianDateToSystemTime(time, julianDate);
    return FormatSystemTime(time, text, round, true, local);
}

bool FormatTime64(int64_t secondsSince1970, std::string& text, bool local)
{
    // The run time's local-time conversion works in UTC (the process zone is UTC).
    if (secondsSince1970 < -kUnixEpochSeconds ||
        secondsSince1970 > static_cast<int64_t>(kMaxFileTime / 10000000) - kUnixEpochSeconds)
        return false;
    // The range test has to come first so that neither the sum nor the product can overflow. 0
    // gives 116444736000000000 ticks, which is 1970-01-01 00:00:00.
    const uint64_t ticks = static_cast<uint64_t>(secondsSince1970 + kUnixEpochSeconds) * 10000000ULL;
    SystemTime time;
    if (!FileTimeToSystemTime(ticks, time))
        return false;
    return FormatSystemTime(time, text, false, true, local);
}

bool FormatDatePicture(const SystemTime& time, std::string_view picture, std::string& text)
{
    return GetDateTimeFormatter().FormatDatePicture(time, picture, text);
}

bool FormatTimePicture(const SystemTime& time, std::string_view picture, std::string& text)
{
    return GetDateTimeFormatter().FormatTimePicture(time, picture, text);
}

bool FormatDateTimePictures(const SystemTime& time, std::string_view datePicture, std::string_view timePicture,
                            std::string_view separator, bool dateFirst, std::string& text)
{
    // text is cleared before the pictures are read, so they must not be views into it.
    text.clear();
    bool ok = true;
    const SystemTime shown = LocalForDisplay(time, ok);
    std::string datePart, timePart;
    if (!datePicture.empty())
        FormatDatePicture(shown, datePicture, datePart);
    if (!timePicture.empty())
        FormatTimePicture(shown, timePicture, timePart);
    const std::string& firstPart = dateFirst ? datePart : timePart;
    const std::string& secondPart = dateFirst ? timePart : datePart;
    text = firstPart;
    // A part left empty, whether not asked for or not formatted, drops the separator too.
    if (!firstPart.empty() && !secondPart.empty())
        text.append(separator);
    text += secondPart;
    // True when a picture was given, even if formatting it produced nothing.
    return !datePicture.empty() || !timePicture.empty();
}

void FormatDuration(double days, std::string& text)
{
    const int rounded = RoundToInt(days * 86400.0);
    // A negative span gets one sign in front, not one on every field.
    const char* sign = rounded < 0 ? "-" : "";
    // Widened before the sign changes, since the negative of the smallest int does not fit an int.
    const long long seconds = rounded < 0 ? -static_cast<long long>(rounded) : rounded;
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 - 60 * hours;
    // Hours are not split into days: 1.25 days gives 30:00:00, 90 seconds give 1:30 and -0.001 day
    // gives -1:26.
    if (hours <= 0)
        text = StrFormat("%s%lld:%02lld", sign, minutes, seconds % 60);
    else
        text = StrFormat("%s%lld:%02lld:%02lld", sign, hours, minutes, seconds % 60);
}
