#include "model/astro/ValidSystemTime.h"

#include "model/astro/TimeHelpers.h"
#include "platform/sgp4/CivilCalendar.h"

namespace {

// Julian date of the automation date's day 0, 1899-12-30 00:00 UTC.
constexpr double kAutomationEpochJulianDate = 2415018.5;

}  // namespace

bool IsValidSystemTime(const SystemTime& time, double& automationDate)
{
    // The automation date holds years 100-9999; every field must survive the
    // trip there and back, so it must already be in range.
    if (time.year < 100 || time.year > 9999 || time.month < 1 || time.month > 12)
        return false;
    if (time.day < 1 || time.day > DaysInGregorianMonth(time.year, time.month))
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
