// Date routines of the propagator library (ordinals 3-5). The report's own
// routines hold only between 1900 and 2100; these give the same dates there
// and the proleptic Gregorian calendar outside (integer day numbers after
// Fliegel & Van Flandern, Comm. ACM 11, 657, 1968).

#include <cmath>
#include <cstdint>

#include "platform/sgp4/CivilCalendar.h"
#include "platform/sgp4/sgp4.h"

namespace {

// Hours, minutes and seconds of a fraction of a day in [0, 1).
void TimeOfDay(double fraction, int* hour, int* minute, double* seconds)
{
    double temp = fraction * 24.0;
    const double h = std::floor(temp);
    temp = (temp - h) * 60.0;
    const double m = std::floor(temp);
    *hour = static_cast<int>(h);
    *minute = static_cast<int>(m);
    *seconds = (temp - m) * 60.0;
}

// Keeps int conversions defined for absurd inputs.
constexpr double kMaxDays = 1.0e9;

}  // namespace

extern "C" SKYVANE_SGP4_API void SkyvaneSgp4CalendarToJulian(int year, int month, int day, int hour,
    int minute, double seconds, double* julianDay, double* julianFraction)
{
    // The civil day starts half a day before its noon day number.
    double jd = static_cast<double>(GregorianDayNumber(year, month, day)) - 0.5;
    double fraction = (seconds + minute * 60.0 + hour * 3600.0) / 86400.0;
    if (std::fabs(fraction) > 1.0 && std::fabs(fraction) < kMaxDays) {
        const double whole = std::floor(fraction);
        jd += whole;
        fraction -= whole;
    }
    if (julianDay != nullptr)
        *julianDay = jd;
    if (julianFraction != nullptr)
        *julianFraction = fraction;
}

extern "C" SKYVANE_SGP4_API void SkyvaneSgp4DayOfYearToCalendar(int year, double dayOfYear, int* month,
    int* day, int* hour, int* minute, double* seconds)
{
    int outMonth = 1, outDay = 1, outHour = 0, outMinute = 0;
    double outSeconds = dayOfYear;  // NaN or absurd input stays visible downstream
    if (std::isfinite(dayOfYear) && std::fabs(dayOfYear) < kMaxDays) {
        const double wholeDays = std::floor(dayOfYear);
        const int64_t dayOfYearWhole = static_cast<int64_t>(wholeDays);
        // Days past the end of December stay in December, as the report does.
        int64_t daysBefore = 0;
        int m = 1;
        while (m < 12) {
            const int length = DaysInGregorianMonth(year, m);
            if (dayOfYearWhole <= daysBefore + length)
                break;
            daysBefore += length;
            ++m;
        }
        outMonth = m;
        outDay = static_cast<int>(dayOfYearWhole - daysBefore);
        TimeOfDay(dayOfYear - wholeDays, &outHour, &outMinute, &outSeconds);
    }
    if (month != nullptr)
        *month = outMonth;
    if (day != nullptr)
        *day = outDay;
    if (hour != nullptr)
        *hour = outHour;
    if (minute != nullptr)
        *minute = outMinute;
    if (seconds != nullptr)
        *seconds = outSeconds;
}

extern "C" SKYVANE_SGP4_API void SkyvaneSgp4JulianToCalendar(double julianDay, double julianFraction,
    int* year, int* month, int* day, int* hour, int* minute, double* seconds)
{
    int64_t y = 0, mo = 0, d = 0;
    int h = 0, mi = 0;
    double s = julianDay + julianFraction;  // NaN stays visible
    if (std::isfinite(julianDay) && std::isfinite(julianFraction) && std::fabs(julianDay) < kMaxDays
        && std::fabs(julianFraction) < kMaxDays) {
        // Day number whose noon is at or before the date, and the time since the midnight before it.
        const double whole = std::floor(julianDay);
        double sinceMidnight = (julianDay - whole) + 0.5 + julianFraction;
        const double carry = std::floor(sinceMidnight);
        sinceMidnight -= carry;
        const int64_t jdn = static_cast<int64_t>(whole) + static_cast<int64_t>(carry);
        GregorianDateFromDayNumber(jdn, y, mo, d);
        TimeOfDay(sinceMidnight, &h, &mi, &s);
    }
    if (year != nullptr)
        *year = static_cast<int>(y);
    if (month != nullptr)
        *month = static_cast<int>(mo);
    if (day != nullptr)
        *day = static_cast<int>(d);
    if (hour != nullptr)
        *hour = h;
    if (minute != nullptr)
        *minute = mi;
    if (seconds != nullptr)
        *seconds = s;
}

extern "C" SKYVANE_SGP4_API void* SkyvaneSgp4GetProcByOrdinal(int ordinal)
{
    switch (ordinal) {
    case 1:
        return reinterpret_cast<void*>(&SkyvaneSgp4Initialise);
    case 2:
        return reinterpret_cast<void*>(&SkyvaneSgp4Propagate);
    case 3:
        return reinterpret_cast<void*>(&SkyvaneSgp4CalendarToJulian);
    case 4:
        return reinterpret_cast<void*>(&SkyvaneSgp4DayOfYearToCalendar);
    case 5:
        return reinterpret_cast<void*>(&SkyvaneSgp4JulianToCalendar);
    default:
        return nullptr;
    }
}
