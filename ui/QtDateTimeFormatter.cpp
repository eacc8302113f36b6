#include "ui/QtDateTimeFormatter.h"

#include "model/astro/TimeHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace {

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

// The user's number for a field, in the locale's digits.
QString Number(const QLocale& locale, int value, int width)
{
    QString text = locale.toString(value);
    const QString zero = locale.zeroDigit();
    while (text.size() < width)
        text.prepend(zero);
    return text;
}

enum class Kind { Date, Time };

// A picture with the letters of the other system's date and time pictures
// (d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g; h hh H HH m mm s ss t tt);
// text between single quotes is copied, '' is a quote, letters of the other
// kind are copied.
QString Expand(const QLocale& locale, const SystemTime& t, std::string_view picture, Kind kind)
{
    QString out;
    size_t i = 0;
    bool quoted = false;
    const QDate date = kind == Kind::Date ? ToDate(t) : QDate();
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += QLatin1Char('\'');
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        size_t run = 1;
        if (!quoted)
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
        if (quoted) {
            // Copy one UTF-8 sequence at a time.
            size_t n = 1;
            while (i + n < picture.size() && (static_cast<unsigned char>(picture[i + n]) & 0xC0) == 0x80)
                ++n;
            out += QString::fromUtf8(picture.data() + i, static_cast<qsizetype>(n));
            i += n;
            continue;
        }
        bool used = true;
        if (kind == Kind::Date) {
            switch (c) {
            case 'd':
                if (run <= 2)
                    out += Number(locale, t.day, static_cast<int>(run));
                else
                    out += locale.dayName(date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            case 'M':
                if (run <= 2)
                    out += Number(locale, t.month, static_cast<int>(run));
                else
                    out += locale.monthName(t.month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            case 'y':
                if (run <= 2)
                    out += Number(locale, t.year % 100, static_cast<int>(run));
                else
                    out += Number(locale, t.year, 4);
                break;
            case 'g':
                out += QStringLiteral("A.D.");
                break;
            default:
                used = false;
            }
        } else {
            const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
            switch (c) {
            case 'h':
                out += Number(locale, hour12, run == 1 ? 1 : 2);
                break;
            case 'H':
                out += Number(locale, t.hour, run == 1 ? 1 : 2);
                break;
            case 'm':
                out += Number(locale, t.minute, run == 1 ? 1 : 2);
                break;
            case 's':
                out += Number(locale, t.second, run == 1 ? 1 : 2);
                break;
            case 't': {
                const QString marker = t.hour < 12 ? locale.amText() : locale.pmText();
                out += run == 1 ? marker.left(1) : marker;
                break;
            }
            default:
                used = false;
            }
        }
        if (!used)
            out += QString::fromUtf8(picture.data() + i, static_cast<qsizetype>(run));
        i += run;
    }
    return out;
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
    if (!ValidTimeOfDay(time))
        return false;
    text = Expand(locale_, time, "HH:mm:ss", Kind::Time).toStdString();
    return true;
}

bool QtDateTimeFormatter::FormatDatePicture(const SystemTime& time, std::string_view picture,
                                            std::string& text) const
{
    if (!ValidDate(time))
        return false;
    text = Expand(locale_, time, picture, Kind::Date).toStdString();
    return true;
}

bool QtDateTimeFormatter::FormatTimePicture(const SystemTime& time, std::string_view picture,
                                            std::string& text) const
{
    if (!ValidTimeOfDay(time))
        return false;
    text = Expand(locale_, time, picture, Kind::Time).toStdString();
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
    local = result;
    return true;
}

void InstallQtDateTimeFormatter()
{
    // Lives until the process ends: engine threads may format at any time.
    static const QtDateTimeFormatter formatter;
    SetDateTimeFormatter(&formatter);
}
