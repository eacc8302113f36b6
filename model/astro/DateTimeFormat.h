#pragma once
// How dates and times are shown to the user, and in which zone.
//
// The engine composes texts (short date, a blank, 24-hour time; the clock views'
// date and time pictures) but the locale's rendering of each piece is behind
// this interface: the Qt layer installs one built on QLocale; without it the
// default below gives ISO-like texts with English names (tests and tools;
// the program checks at start-up that its own is installed).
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

// What a date or time picture's letters write, in a language: numbers (in the
// language's digits, zero-padded to a width), day and month names, the
// AM/PM markers. All UTF-8.
class PictureTexts {
public:
    virtual ~PictureTexts() = default;
    virtual std::string Number(int value, int width) const = 0;
    // dayOfWeek: Sunday 0 to Saturday 6; month 1-12.
    virtual std::string DayName(int dayOfWeek, bool abbreviated) const = 0;
    virtual std::string MonthName(int month, bool abbreviated) const = 0;
    virtual std::string DayPeriod(bool afternoon) const = 0;
};

// The one interpreter of date and time pictures (d dd ddd dddd, M MM MMM
// MMMM, y yy yyyy, g; h hh H HH m mm s ss t tt): text between single quotes
// is copied, '' is a quote, letters of the other kind and any other byte are
// copied. dayOfWeek (Sunday 0) is used by a date picture's day names only.
std::string ExpandDatePicture(const PictureTexts& texts, const SystemTime& time, int dayOfWeek,
                              std::string_view picture);
std::string ExpandTimePicture(const PictureTexts& texts, const SystemTime& time, std::string_view picture);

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
// True while one other than the default is installed: the program's start
// reports its absence as an error (the default's English texts would
// otherwise stand in without a word).
bool DateTimeFormatterInstalled();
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
