/*
 * Turns SystemTime values into locale text and UTC into local time. Every method first checks the
 * parts it uses and returns false with its output untouched when they are out of range. The short
 * date goes through QLocale with the format prepared by the constructor; the other texts go
 * through the engine's picture expansion, which asks LocalePictureTexts for digits and names.
 */
#include "ui/QtDateTimeFormatter.h"

#include "model/astro/TimeHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace {

// Only the success of the conversion counts; the ticks are thrown away.
bool ValidDate(const SystemTime& t)
{
    uint64_t ticks = 0;
    return SystemTimeToFileTime(t, ticks);
}

bool ValidTimeOfDay(const SystemTime& t)
{
    return t.hour < 24 && t.minute < 60 && t.second < 60 && t.milliseconds < 1000;
}

QDate ToDate(const SystemTime& t) { return QDate(t.year, t.month, t.day); }

// The locale's digits, names and day periods for the engine's picture
// interpreter.
class LocalePictureTexts final : public PictureTexts {
public:
    explicit LocalePictureTexts(const QLocale& locale) : locale_(locale) {}
    std::string Number(int value, int width) const override
    {
        // Padded with the locale's own zero: 7 at width 2 gives "07" in Western digits. A longer
        // number is never cut, so 2026 at width 2 stays 2026.
        QString text = locale_.toString(value);
        const QString zero = locale_.zeroDigit();
        while (text.size() < width)
            text.prepend(zero);
        return text.toStdString();
    }
    std::string DayName(int dayOfWeek, bool abbreviated) const override
    {
        // Qt counts Monday 1 to Sunday 7.
        return locale_.dayName(dayOfWeek == 0 ? 7 : dayOfWeek, abbreviated ? QLocale::ShortFormat : QLocale::LongFormat)
            .toStdString();
    }
    std::string MonthName(int month, bool abbreviated) const override
    {
        return locale_.monthName(month, abbreviated ? QLocale::ShortFormat : QLocale::LongFormat).toStdString();
    }
    std::string DayPeriod(bool afternoon) const override
    {
        return (afternoon ? locale_.pmText() : locale_.amText()).toStdString();
    }

private:
    // Refers to the formatter's locale, so an object must not outlive it; the callers below make
    // one for a single expansion.
    const QLocale& locale_;
};

// Sunday 0 to Saturday 6.
int DayOfWeek(const SystemTime& t)
{
    // Qt's Sunday, 7, becomes 0, while Monday 1 to Saturday 6 stay as they are. Taken from the
    // date, so the dayOfWeek field of the input is never relied on.
    return ToDate(t).dayOfWeek() % 7;
}

} // namespace

namespace {

QLocale WithoutGrouping(QLocale locale)
{
    // Years are no amounts: 2026, never 2.026.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QtDateTimeFormatter::QtDateTimeFormatter(const QLocale& locale) : locale_(WithoutGrouping(locale))
{
    // A format such as d/M/yy becomes d/M/yyyy. One that already has yyyy must be skipped, since
    // replacing each yy in it would double the year to eight letters.
    shortDateFormat_ = locale_.dateFormat(QLocale::ShortFormat);
    // Two-digit years are ambiguous in tables spanning decades.
    if (!shortDateFormat_.contains(QStringLiteral("yyyy")))
        shortDateFormat_.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
}

bool QtDateTimeFormatter::FormatShortDate(const SystemTime& time, std::string& text) const
{
    if (!ValidDate(time))
        return false;
    text = locale_.toString(ToDate(time), shortDateFormat_).toStdString();
    return true;
}

bool QtDateTimeFormatter::FormatTime24(const SystemTime& time, std::string& text) const
{
    // The date fields are not checked, so a bare time of day can be formatted.
    if (!ValidTimeOfDay(time))
        return false;
    text = ExpandTimePicture(LocalePictureTexts(locale_), time, "HH:mm:ss");
    return true;
}

bool QtDateTimeFormatter::FormatDatePicture(const SystemTime& time, std::string_view picture,
                                            std::string& text) const
{
    if (!ValidDate(time))
        return false;
    text = ExpandDatePicture(LocalePictureTexts(locale_), time, DayOfWeek(time), picture);
    return true;
}

bool QtDateTimeFormatter::FormatTimePicture(const SystemTime& time, std::string_view picture,
                                            std::string& text) const
{
    if (!ValidTimeOfDay(time))
        return false;
    text = ExpandTimePicture(LocalePictureTexts(locale_), time, picture);
    return true;
}

bool QtDateTimeFormatter::UtcToLocal(const SystemTime& utc, SystemTime& local) const
{
    if (!ValidDate(utc) || !ValidTimeOfDay(utc))
        return false;
    const QDateTime when(ToDate(utc), QTime(utc.hour, utc.minute, utc.second, utc.milliseconds), QTimeZone::utc());
    const QDateTime there = when.toLocalTime();
    const QDate d = there.date();
    const QTime t = there.time();
    // The shift can leave SystemTime's years: 1601-01-01 02:00 UTC is still 1600 in a zone five
    // hours behind, and is refused.
    if (!d.isValid() || d.year() < 1601 || d.year() > 30827)
        return false;
    SystemTime result;
    result.year = static_cast<uint16_t>(d.year());
    result.month = static_cast<uint16_t>(d.month());
    result.day = static_cast<uint16_t>(d.day());
    result.dayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
    result.hour = static_cast<uint16_t>(t.hour());
    result.minute = static_cast<uint16_t>(t.minute());
    result.second = static_cast<uint16_t>(t.second());
    result.milliseconds = utc.milliseconds;
    // Assigned last and whole, so a refusal leaves local as it was and both arguments may be the
    // same object.
    local = result;
    return true;
}

void InstallQtDateTimeFormatter()
{
    // Lives until the process ends: engine threads may format at any time.
    static const QtDateTimeFormatter formatter;
    SetDateTimeFormatter(&formatter);
}
