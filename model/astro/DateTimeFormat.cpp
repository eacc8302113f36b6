/*
 * Renders calendar dates and times as text and holds two process-wide settings, the formatter in
 * use and the display zone. One picture interpreter walks a pattern and asks a PictureTexts object
 * for numbers and names, so another formatter can reuse it with its own language. The default
 * formatter checks the fields it needs, works out the day of week from the date and supplies
 * English texts. The formatter pointer is stored with release and loaded with acquire order, so a
 * thread that sees a new formatter also sees what was written to it before it was installed.
 */
#include "model/astro/DateTimeFormat.h"

#include "model/core/Numbers.h"
#include "model/astro/TimeHelpers.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November", "December"};
constexpr const char* kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first because days are numbered from Sunday 0 throughout, as in tm_wday.
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// 1601-01-01, the first day of the file-time count, was a Monday.
constexpr int kFileTimeEpochDayOfWeek = 1;
// The span is 369 years with 89 leap days: 134774 days of 86400 seconds.
constexpr int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
// A file-time tick is 100 nanoseconds.
constexpr uint64_t kTicksPerSecond = 10000000;

// Looks at the time fields only, so a time can be formatted even when the date fields hold nothing
// valid. A second of 60 is refused.
bool TimeOfDayValid(const SystemTime& t)
{
    return t.hour < 24 && t.minute < 60 && t.second < 60 && t.milliseconds < 1000;
}

// A whole valid date and time; the day of week (Sunday 0) comes from the date.
bool DateValid(const SystemTime& t, int& dayOfWeek)
{
    uint64_t ticks = 0;
    if (!SystemTimeToFileTime(t, ticks))
        return false;
    // Whole days since the epoch, shifted by the epoch's own weekday. 1970-01-01 is day 134774,
    // and (134774 + 1) % 7 = 4, a Thursday.
    dayOfWeek = static_cast<int>((ticks / kTicksPerDayFileTime + kFileTimeEpochDayOfWeek) % 7);
    return true;
}

// English names and plain digits: the default formatter's texts.
class EnglishPictureTexts final : public PictureTexts {
public:
    // Only widths 2 and 4 or more pad with zeros; others write the bare number. 7 with width 2
    // gives "07". Padding never cuts, so a five-digit year keeps all its digits.
    std::string Number(int value, int width) const override
    {
        return StrFormat(width >= 4 ? "%04d" : width == 2 ? "%02d" : "%d", value);
    }
    std::string DayName(int dayOfWeek, bool abbreviated) const override
    {
        return (abbreviated ? kDayAbbrev : kDayNames)[dayOfWeek];
    }
    std::string MonthName(int month, bool abbreviated) const override
    {
        return (abbreviated ? kMonthAbbrev : kMonthNames)[month - 1];
    }
    std::string DayPeriod(bool afternoon) const override { return afternoon ? "PM" : "AM"; }
};

constinit const EnglishPictureTexts kEnglishTexts;

enum class PictureKind { Date, Time };

// Scans left to right: quotes switch plain copying on and off, and outside them a run of equal
// characters is one unit, either replaced or copied whole. "dd.MM.yyyy" for 5 March 2024 splits
// into dd, a dot, MM, a dot and yyyy, giving "05.03.2024". An unclosed quote copies the rest of
// the picture.
std::string ExpandPicture(const PictureTexts& texts, const SystemTime& t, int dayOfWeek, std::string_view picture,
                          PictureKind kind)
{
    std::string out;
    size_t i = 0;
    bool quoted = false;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            // The doubled quote is tested before the toggle, inside quoted text as well, so
            // 'o''clock' writes o'clock.
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += '\'';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        if (quoted) {
            out += c;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        // Longer runs of a number letter count as two, so "HHH" is written like "HH".
        const int width = run == 1 ? 1 : 2;
        bool used = true;
        if (kind == PictureKind::Date) {
            switch (c) {
            case 'd':
                // Three letters give the abbreviated name, four or more the full one.
                out += run <= 2 ? texts.Number(t.day, width) : texts.DayName(dayOfWeek, run == 3);
                break;
            case 'M':
                out += run <= 2 ? texts.Number(t.month, width) : texts.MonthName(t.month, run == 3);
                break;
            case 'y':
                // For 2005, "y" writes 5, "yy" writes 05, and three or more letters write 2005.
                out += run <= 2 ? texts.Number(t.year % 100, width) : texts.Number(t.year, 4);
                break;
            case 'g':
                out += "A.D.";
                break;
            default:
                used = false;
            }
        } else {
            // Hours 0 and 12 both show as 12 on a 12-hour clock; 13 shows as 1.
            const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
            switch (c) {
            case 'h':
                out += texts.Number(hour12, width);
                break;
            case 'H':
                out += texts.Number(t.hour, width);
                break;
            case 'm':
                out += texts.Number(t.minute, width);
                break;
            case 's':
                out += texts.Number(t.second, width);
                break;
            case 't': {
                const std::string marker = texts.DayPeriod(t.hour >= 12);
                // One letter: the marker's first character (a whole UTF-8 sequence).
                size_t n = marker.empty() ? 0 : 1;
                // UTF-8 continuation bytes have the top bits 10, and stepping over them keeps a
                // multi-byte first character whole. "PM" stops at n = 1, while a three-byte
                // character gives n = 3.
                while (run == 1 && n < marker.size() && (static_cast<unsigned char>(marker[n]) & 0xC0) == 0x80)
                    ++n;
                out += run == 1 ? marker.substr(0, n) : marker;
                break;
            }
            default:
                used = false;
            }
        }
        if (!used)
            out.append(picture.substr(i, run));
        i += run;
    }
    return out;
}

// Constant-initialised, so a formatter is there before any static constructor runs.
constinit const DefaultDateTimeFormatter kDefaultFormatter;
// Never null: it starts at the default, and SetDateTimeFormatter replaces nullptr by the default,
// so readers dereference it without a test.
constinit std::atomic<const DateTimeFormatter*> gFormatter{&kDefaultFormatter};
// A lone number that announces no other data, so relaxed order is enough for it.
constinit std::atomic<int> gDisplayTimeZone{kDisplayTimeZoneUtc};

} // namespace

std::string ExpandDatePicture(const PictureTexts& texts, const SystemTime& time, int dayOfWeek,
                              std::string_view picture)
{
    return ExpandPicture(texts, time, dayOfWeek, picture, PictureKind::Date);
}

std::string ExpandTimePicture(const PictureTexts& texts, const SystemTime& time, std::string_view picture)
{
    // The 0 is a filler, since the time branch never reads the day of week.
    return ExpandPicture(texts, time, 0, picture, PictureKind::Time);
}

bool DefaultDateTimeFormatter::FormatShortDate(const SystemTime& time, std::string& text) const
{
    int dayOfWeek = 0;
    if (!DateValid(time, dayOfWeek))
        return false;
    text = StrFormat("%04d-%02d-%02d", time.year, time.month, time.day);
    return true;
}

bool DefaultDateTimeFormatter::FormatTime24(const SystemTime& time, std::string& text) const
{
    if (!TimeOfDayValid(time))
        return false;
    text = StrFormat("%02d:%02d:%02d", time.hour, time.minute, time.second);
    return true;
}

bool DefaultDateTimeFormatter::FormatDatePicture(const SystemTime& time, std::string_view picture,
                                                 std::string& text) const
{
    int dayOfWeek = 0;
    if (!DateValid(time, dayOfWeek))
        return false;
    text = ExpandDatePicture(kEnglishTexts, time, dayOfWeek, picture);
    return true;
}

bool DefaultDateTimeFormatter::FormatTimePicture(const SystemTime& time, std::string_view picture,
                                                 std::string& text) const
{
    if (!TimeOfDayValid(time))
        return false;
    text = ExpandTimePicture(kEnglishTexts, time, picture);
    return true;
}

// Goes through Unix seconds so that the C library applies the zone's rules for that moment,
// daylight saving included. local is written only on success, and it may be the same object as
// utc.
bool DefaultDateTimeFormatter::UtcToLocal(const SystemTime& utc, SystemTime& local) const
{
    uint64_t ticks = 0;
    if (!SystemTimeToFileTime(utc, ticks))
        return false;
    // The subtraction is done in signed arithmetic because times before 1970 come out negative.
    const time_t seconds = static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds);
    std::tm tm{};
    if (!localtime_r(&seconds, &tm))
        return false;
    // Starting from a copy carries the milliseconds over, which the division into whole seconds
    // dropped.
    SystemTime result = utc;
    const long year = static_cast<long>(tm.tm_year) + 1900;
    // The zone offset can push a time at the edge out of range: 1601-01-01 00:00 UTC falls in 1600
    // west of Greenwich.
    if (year < 1601 || year > 30827)
        return false;
    result.year = static_cast<uint16_t>(year);
    result.month = static_cast<uint16_t>(tm.tm_mon + 1);
    result.day = static_cast<uint16_t>(tm.tm_mday);
    result.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    result.hour = static_cast<uint16_t>(tm.tm_hour);
    result.minute = static_cast<uint16_t>(tm.tm_min);
    // tm_sec may be 60 in a leap second, which TimeOfDayValid would refuse.
    result.second = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    local = result;
    return true;
}

const DateTimeFormatter& GetDateTimeFormatter()
{
    return *gFormatter.load(std::memory_order_acquire);
}

bool DateTimeFormatterInstalled()
{
    return gFormatter.load(std::memory_order_acquire) != &kDefaultFormatter;
}

// Only the pointer is swapped; the previous formatter is not deleted and stays its owner's
// concern.
void SetDateTimeFormatter(const DateTimeFormatter* formatter)
{
    gFormatter.store(formatter ? formatter : &kDefaultFormatter, std::memory_order_release);
}

int GetDisplayTimeZone()
{
    return gDisplayTimeZone.load(std::memory_order_relaxed);
}

void SetDisplayTimeZone(int zone)
{
    gDisplayTimeZone.store(zone, std::memory_order_relaxed);
}
