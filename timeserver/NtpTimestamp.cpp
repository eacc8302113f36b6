/*
 * Converts NTP timestamps to and from calendar times, wire bytes and differences in seconds. Each
 * timestamp is one 64-bit integer, so a carry or borrow in the fraction reaches the seconds by
 * plain integer arithmetic. Calendar times enter through NtpDayNumber, which drops the era, and
 * leave through ToSystemTime, which picks the era again from the top bit.
 */
#include "timeserver/NtpTimestamp.h"

#include "model/astro/DateTimeFormat.h"
#include "model/core/Numbers.h"
#include "model/core/TextEncoding.h"
#include "timeserver/Clock.h"

#include <cmath>

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr std::uint64_t kEra = std::uint64_t{1} << 32;

// Whole part and fraction of a non-negative finite number of seconds as the
// 64-bit NTP step they make; the whole part is kept modulo 2^32.
std::uint64_t StepOf(double seconds)
{
    const double whole = std::floor(seconds);
    const double fraction = seconds - whole;
    // Reduced before the cast, because converting a double too large for the integer type is
    // undefined.
    const auto wholeWord = static_cast<std::uint64_t>(std::fmod(whole, 4294967296.0));
    // The fraction is below 1, so this word stays below 2^32 and cannot spill into the seconds:
    // 1.5 gives 1 and 2147483647.
    const auto fractionWord = static_cast<std::uint64_t>(fraction * NtpTimestamp::kFractionDivisor);
    return (wholeWord << 32) + fractionWord;
}

}  // namespace

long long NtpDayNumber(int year, int month, int day)
{
    const bool januaryOrFebruary = month <= 2;
    const long long y = januaryOrFebruary ? year - 1 : year;
    const long long c = y / 100;
    const long long r = y - 100 * c;
    // The two constants differ by 12 * 153, which makes January and February months 13 and 14 of
    // the previous year. For 1900-01-01 the sum is 1 - 693902 + 306 + 36159 + 657436 = 0.
    const long long k = januaryOrFebruary ? 1379 : -457;
    return day - 693902 + (153 * month + k) / 5 + (1461 * r) / 4 + (146097 * c) / 4;
}

NtpTimestamp NtpTimestamp::Now(const Clock& clock)
{
    const ClockReading reading = clock.Now();
    const NtpTimestamp whole = FromSystemTime(reading.utc);
    // Below 4294967 for up to 999,999 ns, so the fraction never overflows.
    const std::uint64_t below = std::uint64_t{reading.subMillisecondNs % 1000000u} * kFractionPerMillisecond / 1000000u;
    // At the most, 999 ms and 999,999 ns make 4290672033 + 4294962 = 4294966995, still under 2^32.
    return NtpTimestamp(whole.Value() + below);
}

NtpTimestamp NtpTimestamp::FromSystemTime(const SystemTime& utc)
{
    const long long d = NtpDayNumber(utc.year, utc.month, utc.day);
    const long long seconds = ((d * 24 + utc.hour) * 60 + utc.minute) * 60 + utc.second;
    // The narrowing keeps the seconds modulo 2^32: 1970-01-01 gives 25567 * 86400 = 2208988800,
    // while 2036-02-07 06:28:16 gives 0.
    return FromParts(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)),
                     static_cast<std::uint32_t>(utc.milliseconds) * kFractionPerMillisecond);
}

void NtpTimestamp::ToNetwork(std::uint8_t bytes[8]) const
{
    // Shifting from the top byte down makes the wire order independent of the machine's own byte
    // order.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(value_ >> (56 - 8 * i));
}

NtpTimestamp NtpTimestamp::FromNetwork(const std::uint8_t bytes[8])
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return NtpTimestamp(value);
}

SystemTime NtpTimestamp::ToSystemTime() const
{
    long long seconds = Seconds();
    // Seconds of 0 therefore become 2^32, which is day 49710 and 06:28:16, or 2036-02-07.
    if ((Seconds() & 0x80000000u) == 0)
        seconds += static_cast<long long>(kEra);
    // Rounding is needed for a round trip: 123 ms is stored as 123 * 4294967, which converts back
    // to slightly less than 123 and would truncate to 122.
    auto milliseconds = static_cast<unsigned>(Fraction() / kFractionDivisor * 1000.0 + 0.5);
    // The carry comes before the split into days, so that 23:59:59.9996 moves on to the next date.
    if (milliseconds >= 1000) {
        milliseconds -= 1000;
        ++seconds;
    }
    const long long days = seconds / kSecondsPerDay;
    const long long rest = seconds % kSecondsPerDay;

    // Invert the day number: days since 1 March 0000 in 400-year cycles.
    const long long shifted = days + 693901;  // 1900-01-01 is day 693901 after 0000-03-01
    // Seconds are at least 2^31 after the era rule, so no dividend is negative and truncating
    // division rounds down.
    const long long cycle = shifted / 146097;
    const long long dayOfCycle = shifted % 146097;
    const long long yearOfCycle = (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
    const long long dayOfYear = dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = cycle * 400 + yearOfCycle + (month <= 2 ? 1 : 0);

    SystemTime time = MakeSystemTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                     static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                                     static_cast<int>(rest % 60), static_cast<int>(milliseconds));
    // 1900-01-01 was a Monday.
    time.dayOfWeek = static_cast<uint16_t>((days + 1) % 7);
    return time;
}

double NtpTimestamp::SecondsSince(const NtpTimestamp& other) const
{
    const bool negative = value_ < other.value_;
    // Subtracting as integers keeps the low bits that a double of the full value would lose.
    // Swapping the operands only flips the sign of the result.
    const std::uint64_t difference = negative ? other.value_ - value_ : value_ - other.value_;
    const double magnitude = static_cast<double>(difference >> 32) +
                             static_cast<double>(difference & 0xFFFFFFFFu) / kFractionDivisor;
    return negative ? -magnitude : magnitude;
}

NtpTimestamp& NtpTimestamp::AddSeconds(double seconds)
{
    // Infinity or NaN must not reach the integer casts in StepOf.
    if (!std::isfinite(seconds))
        return *this;
    if (seconds >= 0)
        value_ += StepOf(seconds);
    else
        value_ -= StepOf(-seconds);
    return *this;
}

Bstr NtpTimestamp::Format(const DateTimeFormatter& formatter) const
{
    const SystemTime time = ToSystemTime();
    std::string date;
    std::string clockTime;
    formatter.FormatShortDate(time, date);
    formatter.FormatTime24(time, clockTime);
    // The milliseconds are padded to three digits: 7 becomes ".007".
    const std::string text = StrFormat("%s %s.%03d", date.c_str(), clockTime.c_str(), time.milliseconds);
    return Bstr(Utf8ToUtf16(text));
}
