#include "model/astro/ValidSystemTime.h"

#include "model/astro/TimeHelpers.h"

namespace {

// Julian date of the automation date's day 0, 1899-12-30 00:00 UTC.
constexpr double kAutomationEpochJulianDate = 2415018.5;

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

bool IsValidSystemTime(const SystemTime& time, double& automationDate)
{
    // The automation date holds years 100-9999; every field must survive the
    // trip there and back, so it must already be in range.
    if (time.year < 100 || time.year > 9999 || time.month < 1 || time.month > 12)
        return false;
    if (time.day < 1 || time.day > DaysInMonth(time.year, time.month))
        return false;
    if (time.hour > 23 || time.minute > 59 || time.second > 59)
        return false;
    SystemTime midnight = time;
    midnight.hour = midnight.minute = midnight.second = midnight.milliseconds = 0;
    const double days = SystemTimeToJulianDate(midnight) - kAutomationEpochJulianDate;
    const double fraction = (time.hour * 3600.0 + time.minute * 60.0 + time.second) / 86400.0;
    automationDate = days >= 0.0 ? days + fraction : days - fraction;
    return true;
}
