/*
 * Reads and sets the system clock, converts between calendar times and milliseconds since 1970,
 * and limits the process to the one capability that setting needs. Both clocks read CLOCK_REALTIME
 * through CurrentUtcTime; they differ only in SetUtc. The capability code works in two stages:
 * KeepOnlySystemTimeCapability leaves CAP_SYS_TIME permitted but not effective, and
 * RealClock::SetUtc later makes it effective just around clock_settime.
 */
#include "timeserver/Clock.h"

#include "timeserver/ChronolinkStrings.h"

#include <cerrno>
#include <ctime>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr long long kMillisecondsPerDay = 86400000LL;

// Days since 1970-01-01 of a proleptic Gregorian date (civil-calendar
// arithmetic on 400-year cycles of 146097 days starting on a 1 March).
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // January and February count as the end of the previous year, which puts a leap day last and
    // keeps it out of the month formula. For 2024-05-01 the steps give era 5, yearOfEra 24,
    // dayOfYear 61 and dayOfEra 8827, hence 730485 + 8827 - 719468 = 19844.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // falls in era -1 as yearOfEra 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void CivilFromDays(long long days, int& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters only on day 146096,
    // the final day of a cycle: without it the result would be year 400 instead of 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months counted from March as 0, so 10 and 11 are January and February of the next calendar
    // year.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

using CapabilityData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

// Fills the caller's array, as an array parameter is a pointer. Version 3 spreads each set over
// two 32-bit words, and pid 0 means the calling thread.
bool ReadCapabilities(CapabilityData data)
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    return syscall(SYS_capget, &header, data) == 0;
}

int WriteCapabilities(CapabilityData data)
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    return syscall(SYS_capset, &header, data) == 0 ? 0 : errno;
}

bool Permitted(const CapabilityData data, int capability)
{
    return (data[CAP_TO_INDEX(capability)].permitted & CAP_TO_MASK(capability)) != 0;
}

// CAP_SYS_TIME in or out of the effective set (while it is permitted).
void SetSystemTimeEffective(bool effective)
{
    CapabilityData data{};
    // Without the permitted bit nothing is changed, and clock_settime is left to report EPERM.
    if (!ReadCapabilities(data) || !Permitted(data, CAP_SYS_TIME))
        return;
    auto& word = data[CAP_TO_INDEX(CAP_SYS_TIME)].effective;
    word = effective ? word | CAP_TO_MASK(CAP_SYS_TIME) : word & ~CAP_TO_MASK(CAP_SYS_TIME);
    WriteCapabilities(data);
}

}  // namespace

long long UtcMillisecondsSince1970(const SystemTime& utc)
{
    const long long days = DaysFromCivil(utc.year, utc.month, utc.day);
    return days * kMillisecondsPerDay + ((utc.hour * 60LL + utc.minute) * 60LL + utc.second) * 1000LL +
           utc.milliseconds;
}

SystemTime UtcFromMillisecondsSince1970(long long milliseconds)
{
    long long days = milliseconds / kMillisecondsPerDay;
    long long rest = milliseconds % kMillisecondsPerDay;
    // Before 1970 the remainder is negative and must be moved into the day before: -1 ms becomes
    // day -1 with 86399999 ms, that is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += kMillisecondsPerDay;
        --days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    SystemTime time = MakeSystemTime(year, static_cast<int>(month), static_cast<int>(day),
                                     static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                                     static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
    // 1970-01-01 was a Thursday.
    time.dayOfWeek = static_cast<uint16_t>(((days % 7) + 7 + 4) % 7);
    return time;
}

ClockReading CurrentUtcTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    ClockReading reading;
    // With tv_nsec 123456789 the calendar time gets 123 ms and subMillisecondNs the remaining
    // 456789.
    reading.utc = UtcFromMillisecondsSince1970(static_cast<long long>(now.tv_sec) * 1000LL + now.tv_nsec / 1000000);
    reading.subMillisecondNs = static_cast<std::uint32_t>(now.tv_nsec % 1000000);
    return reading;
}

ClockReading RealClock::Now() const { return CurrentUtcTime(); }

int RealClock::SetUtc(const SystemTime& utc)
{
    const long long ms = UtcMillisecondsSince1970(utc);
    timespec target{};
    target.tv_sec = static_cast<time_t>(ms / 1000);
    target.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    SetSystemTimeEffective(true);
    // errno is saved here because the system calls that drop the capability again could overwrite
    // it.
    const int result = clock_settime(CLOCK_REALTIME, &target) != 0 ? errno : 0;
    SetSystemTimeEffective(false);
    return result;
}

ClockReading RecordingClock::Now() const { return CurrentUtcTime(); }

int RecordingClock::SetUtc(const SystemTime& utc)
{
    // Kept even without a report stream. The result is 0, as for a successful set, though Now()
    // goes on reading the unchanged system clock.
    recorded_.push_back(utc);
    if (report_) {
        std::fprintf(report_, "%s: recording clock: %04u-%02u-%02u %02u:%02u:%02u.%03u UTC (%lld ms since 1970)\n",
                     ChronolinkString(IDS_PROJNAME), unsigned{utc.year}, unsigned{utc.month}, unsigned{utc.day},
                     unsigned{utc.hour}, unsigned{utc.minute}, unsigned{utc.second}, unsigned{utc.milliseconds},
                     UtcMillisecondsSince1970(utc));
        std::fflush(report_);
    }
    return 0;
}

bool HoldsSystemTimeCapability()
{
    CapabilityData data{};
    // Tests the permitted set, not the effective one, which is empty of CAP_SYS_TIME between
    // settings. A failed read counts as not held.
    return ReadCapabilities(data) && Permitted(data, CAP_SYS_TIME);
}

int KeepOnlySystemTimeCapability()
{
    // Cannot be undone, and is inherited by child processes and across exec.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    CapabilityData data{};
    if (!ReadCapabilities(data))
        return errno;
    // The bounding set first: dropping from it needs CAP_SETPCAP, which goes
    // below. Where it cannot be dropped (no CAP_SETPCAP), no program started
    // later can gain from it anyway.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
        if (capability != CAP_SYS_TIME)
            prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0); // EINVAL where ambient sets do not exist
    // Uses the sets read at the start. If CAP_SYS_TIME was not permitted then, `kept` stays empty
    // and the call can still succeed with no capability left.
    const bool systemTime = Permitted(data, CAP_SYS_TIME);
    CapabilityData kept{};
    if (systemTime)
        kept[CAP_TO_INDEX(CAP_SYS_TIME)].permitted = CAP_TO_MASK(CAP_SYS_TIME);
    // Effective and inheritable are zero in `kept`, so this one call clears them along with the
    // other permitted bits.
    return WriteCapabilities(kept);
}
