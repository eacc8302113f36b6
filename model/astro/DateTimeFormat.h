#pragma once
// How dates and times are shown to the user, and in which zone.
//
// The engine composes texts (short date, a blank, 24-hour time; the clock views'
// date and time pictures) but the locale's rendering of each piece is behind
// this interface: the Qt layer installs one built on QLocale; without it the
// default below gives ISO-like texts with English names.
//
// Thread safety: every function here may be called from any thread. An
// installed formatter is used concurrently by all threads, so its operations
// must be const and free of shared mutable state.

#include "model/core/SystemTime.h"

#include <string>
#include <string_view>

class DateTimeFormatter {
public:
    virtual ~DateTimeFormatter() = default;

    // The user's short date of a UTC or local calendar time; false for a date
    // that is not valid (then the text is unchanged).
    virtual bool FormatShortDate(const SystemTime& time, std::string& text) const = 0;
    // The user's time of day in 24-hour form without an AM/PM marker.
    virtual bool FormatTime24(const SystemTime& time, std::string& text) const = 0;
    // The date or time written with a Windows-style picture ("dd.MM.yyyy",
    // "HH:mm:ss"; quoted text between single quotes is copied). Day of week is
    // derived from the date; the stored day-of-week field is ignored.
    virtual bool FormatDatePicture(const SystemTime& time, std::string_view picture, std::string& text) const = 0;
    virtual bool FormatTimePicture(const SystemTime& time, std::string_view picture, std::string& text) const = 0;
    // UTC calendar time -> the computer's local time (milliseconds kept);
    // false when the time is not valid or cannot be converted.
    virtual bool UtcToLocal(const SystemTime& utc, SystemTime& local) const = 0;
};

// The formatter used when no other is installed: short date "YYYY-MM-DD", time
// "HH:MM:SS", pictures with English month and day names, local time through
// the C library (localtime_r, so the TZ environment decides the zone). Valid
// years 1601-30827 for dates, as the platform's formatting accepts.
class DefaultDateTimeFormatter final : public DateTimeFormatter {
public:
    bool FormatShortDate(const SystemTime& time, std::string& text) const override;
    bool FormatTime24(const SystemTime& time, std::string& text) const override;
    bool FormatDatePicture(const SystemTime& time, std::string_view picture, std::string& text) const override;
    bool FormatTimePicture(const SystemTime& time, std::string_view picture, std::string& text) const override;
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const override;
};

// The formatter in use (the default until one is installed).
const DateTimeFormatter& GetDateTimeFormatter();
// Installs a formatter for the whole process; nullptr restores the default.
// The formatter must stay alive until the process ends or another is installed
// and no call can still be using it; the application installs one at start-up.
void SetDateTimeFormatter(const DateTimeFormatter* formatter);

// Display time zone of shown times (the TIME_ZONE setting): 0 UTC, 1 the
// computer's local time; any other value means UTC. The application sets it
// when it loads or changes its settings. Default 0.
constexpr int kDisplayTimeZoneUtc = 0;
constexpr int kDisplayTimeZoneLocal = 1;
int GetDisplayTimeZone();
void SetDisplayTimeZone(int zone);
