#pragma once
// Julian dates, calendar times and their small arithmetic and formatting.
//
// Every time inside the engine is a Julian date in UTC held in a double (days;
// the day starts at noon, so 0h UT falls on .5). Calendar times are SystemTime
// values (UTC unless a function says otherwise). Durations are days.
//
// All functions are free of state and may be called from any thread. The only
// settings read are the display time zone and the date/time formatter of
// model/DateTimeFormat.h. The day-of-week field is never computed by the
// Julian-date conversions (the file-time conversions set it, as the platform's
// do) and is ignored by every comparison.

#include "model/core/SystemTime.h"

#include <cstdint>
#include <string>
#include <string_view>

// --- The 100-ns "file time": ticks since 1601-01-01 00:00:00 UTC -------------

constexpr uint64_t kTicksPerDayFileTime = 864000000000ULL;

// Calendar time -> ticks. False (ticks unchanged) unless year 1601-30827,
// month 1-12, a day that exists in that month, hour < 24, minute < 60,
// second < 60 and milliseconds < 1000. Day of week ignored. Proleptic
// Gregorian calendar; no leap seconds.
bool SystemTimeToFileTime(const SystemTime& time, uint64_t& ticks);
// Ticks -> calendar time, day of week included. False (time unchanged) for
// ticks above 0x7FFFFFFFFFFFFFFF (beyond 30828-09-14).
bool FileTimeToSystemTime(uint64_t ticks, SystemTime& time);

// --- Julian dates ------------------------------------------------------------

// Calendar time (UTC) -> Julian date (days). Integer day number by the
// Fliegel-Van Flandern formula (Communications of the ACM 11, 1968, p. 657),
// plus the time of day. No range check: any field values give a number.
double SystemTimeToJulianDate(const SystemTime& time);

// Julian date (days, UTC) -> calendar time (Meeus, Astronomical Algorithms,
// ch. 7; Julian calendar before 1582-10-15). The time of day is truncated to
// the millisecond. The day of week is left as it was. A date that is not
// finite or whose year lies outside 1-65535 cannot be held: every field but
// the day of week is then set to 0, which every later conversion rejects.
SystemTime& JulianDateToSystemTime(SystemTime& time, double julianDate);

// The current UTC time (millisecond resolution) as a Julian date.
double CurrentJulianDate();

// Fills hour, minute, second and milliseconds from a fraction of a day:
// milliseconds = floor(fraction x 86,400,000) limited to 0..86,399,999; a
// count outside the 32-bit range or not a number gives 0.
void SetTimeOfDay(SystemTime& time, double dayFraction);

// Greenwich mean sidereal time, radians in [0, 2pi), of a Julian date taken
// as UT1 = UTC. IAU 1982 expression (Aoki et al. 1982, A&A 105, 359) in
// seconds of time: sidereal time at the preceding 0h UT plus the day fraction
// times 86636.555366976 s (the sidereal rate).
double GreenwichMeanSiderealTime(double julianDate);

// --- Arithmetic and comparison ----------------------------------------------

// Adds days (truncated to whole 100-ns ticks) through the file time. False,
// time unchanged, when the time does not convert, the result lies outside the
// file-time range, or days is not finite.
bool AddDaysToSystemTime(SystemTime& time, double days);

// days = (first - second) in days, negative when first is earlier. False with
// days = 0 when either time does not convert.
bool SystemTimeDifferenceDays(const SystemTime& first, const SystemTime& second, double& days);

// -1, 0 or 1 comparing year, month, day, hour, minute, second, milliseconds.
int CompareSystemTimes(const SystemTime& a, const SystemTime& b);
bool SystemTimesEqual(const SystemTime& a, const SystemTime& b);

// Truncation of a Julian date or duration (days): unit 0 whole seconds,
// 1 minutes, 2 hours, 3 days; any other unit returns the value unchanged.
double TruncateTime(double days, int unit);

// Milliseconds 500-999: advanced to the next whole second, carrying into the
// date. Any other milliseconds value (0-499, or 1000 and above) becomes 0. A
// time that does not convert to a file time is left unchanged.
void RoundSystemTimeToSecond(SystemTime& time);

// --- Formatting for display --------------------------------------------------
// Failures leave the text unchanged and return false.

// The user's short date, and with withTime a blank and the 24-hour time.
// round: RoundSystemTimeToSecond first. local: when the display time zone is
// 1, the UTC time is shown in the computer's local time.
bool FormatSystemTime(const SystemTime& time, std::string& text, bool round, bool withTime, bool local);
// A Julian date (UTC) as date and time.
bool FormatJulianDate(double julianDate, std::string& text, bool round, bool local);
// Seconds since 1970-01-01 00:00:00 UTC as date and time, not rounded.
bool FormatTime64(int64_t secondsSince1970, std::string& text, bool local);

// Date or time written with a Windows-style picture (see DateTimeFormatter).
bool FormatDatePicture(const SystemTime& time, std::string_view picture, std::string& text);
bool FormatTimePicture(const SystemTime& time, std::string_view picture, std::string& text);
// The clock views' composition: the text is emptied; with display time zone 1
// the time is shown in local time; a non-empty date picture gives the date
// part, a non-empty time picture the time part; the first part (the date when
// dateFirst is set), the separator when both parts are non-empty, the second
// part. True when at least one picture is non-empty.
bool FormatDateTimePictures(const SystemTime& time, std::string_view datePicture, std::string_view timePicture,
                            std::string_view separator, bool dateFirst, std::string& text);

// A duration in days as "m:ss" below one hour, else "h:mm:ss"; seconds are
// rounded (RoundToInt) before the split. A negative duration is its magnitude
// with one "-" in front.
void FormatDuration(double days, std::string& text);
