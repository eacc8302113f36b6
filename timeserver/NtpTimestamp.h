#pragma once
// A 64-bit NTP timestamp: whole seconds since 1900-01-01 00:00:00 UTC in the
// high 32 bits, the fraction of a second in the low 32 bits. On the wire it is
// two big-endian 32-bit words, seconds first (RFC 4330 section 3).
//
// The fraction converts to seconds with the divisor 2^32 - 1 (not 2^32) and
// milliseconds to a fraction with the factor 4294967, as the time server has
// always done; the difference from RFC 4330's 2^32 stays below 1 ns.
//
// Seconds are read with RFC 4330's era rule: a value with the top bit set
// counts from 1900 (1968-2036), one with it clear from 2036-02-07 06:28:16
// (2036-2104), so the clock is never set to 1900 after the wrap.
//
// A plain value; safe to copy between threads.

#include "model/core/SystemTime.h"
#include "platform/com/Bstr.h"

#include <cstdint>

class Clock;
class DateTimeFormatter;

// Days since 1900-01-01 of a proleptic Gregorian date (year >= 1900): with
// y = year - 1 for January and February, else year, c = y / 100, r = y % 100,
//   d = day - 693902 + (153 * month + k) / 5 + (1461 * r) / 4 + (146097 * c) / 4
// where k = 1379 for January and February and -457 otherwise, all divisions
// truncating.
long long NtpDayNumber(int year, int month, int day);

class NtpTimestamp {
public:
    static constexpr double kFractionDivisor = 4294967295.0;  // 2^32 - 1
    static constexpr std::uint32_t kFractionPerMillisecond = 4294967;

    constexpr NtpTimestamp() = default;
    constexpr explicit NtpTimestamp(std::uint64_t value) : value_(value) {}
    static constexpr NtpTimestamp FromParts(std::uint32_t seconds, std::uint32_t fraction)
    {
        return NtpTimestamp((std::uint64_t{seconds} << 32) | fraction);
    }

    constexpr std::uint64_t Value() const { return value_; }
    constexpr std::uint32_t Seconds() const { return static_cast<std::uint32_t>(value_ >> 32); }
    constexpr std::uint32_t Fraction() const { return static_cast<std::uint32_t>(value_); }

    // The clock's current time: FromSystemTime of its calendar time, plus the
    // part below the millisecond at the same 4294967 units per millisecond.
    static NtpTimestamp Now(const Clock& clock);
    // A UTC calendar time: seconds ((d * 24 + hour) * 60 + minute) * 60 + second
    // with d = NtpDayNumber, kept modulo 2^32 (the era); fraction
    // milliseconds * 4294967.
    static NtpTimestamp FromSystemTime(const SystemTime& utc);

    // To and from the 8 wire bytes (big-endian seconds, then fraction).
    void ToNetwork(std::uint8_t bytes[8]) const;
    static NtpTimestamp FromNetwork(const std::uint8_t bytes[8]);

    // UTC calendar time with weekday (0 = Sunday) and milliseconds
    // = fraction / (2^32 - 1) * 1000 rounded half up; 1000 carries into the next
    // second. Years 1968-2104 by the era rule.
    SystemTime ToSystemTime() const;

    // this - other in seconds: the 64-bit difference taken in the direction
    // that is not negative, as high word + low word / (2^32 - 1), sign restored.
    double SecondsSince(const NtpTimestamp& other) const;

    // Adds `seconds` (may be negative): the whole part into the high word and
    // the fraction * (2^32 - 1), truncated, into the low word; for a negative
    // value both parts of -seconds are subtracted. Arithmetic is modulo 2^64;
    // a value that is not finite changes nothing.
    NtpTimestamp& AddSeconds(double seconds);

    // "<short date> <24-hour time>.<milliseconds %03d>" of the UTC calendar time
    // (not converted to local time), in the user's formats as `formatter`
    // gives them. A part the formatter refuses stays empty.
    Bstr Format(const DateTimeFormatter& formatter) const;

    friend constexpr bool operator==(const NtpTimestamp& a, const NtpTimestamp& b) { return a.value_ == b.value_; }

private:
    std::uint64_t value_ = 0;
};
