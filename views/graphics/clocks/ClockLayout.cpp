/*
 * Works out what the clock views draw without painting anything: text and its font size, hand
 * angles, the face's geometry, and clock pictures made from Qt formats. Text is measured through
 * functions the caller passes in; FitFontSize finds a size and ApplyCommittedFontSize adjusts it
 * and sets the lower limit. MakeAnalogGeometry scales the face from the window's shorter side, and
 * ClockTicks turns that into lines through ClockPoint. No state is kept between calls.
 */
#include "views/graphics/clocks/ClockLayout.h"

#include "model/astro/TimeHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skyvane::clocks {

std::string ComposeClockString(std::string_view text, std::string_view label, int labelPosition)
{
    if (label.empty())
        return std::string(text);
    switch (labelPosition) {
    case kLabelAbove: return std::string(label) + "\n" + std::string(text);
    case kLabelBelow: return std::string(text) + "\n" + std::string(label);
    case kLabelLeft: return std::string(label) + " " + std::string(text);
    case kLabelRight: return std::string(text) + " " + std::string(label);
    default: return std::string(text);
    }
}

std::string ComposeAnalogString(std::string_view label, std::string_view dateLine)
{
    return std::string(label) + "\n" + std::string(dateLine);
}

SystemTime WidestDateOfYear(int year, std::string_view datePicture,
                            const std::function<std::optional<double>(const std::string&)>& measureWidth)
{
    SystemTime widest = MakeSystemTime(year, 1, 1, 22);
    // Lies below any real width, so the first measured date is taken even at width 0.
    double widestWidth = -1;
    std::string text;
    for (int month = 1; month <= 12; ++month) {
        // Seven days in a row meet each weekday once, so each month name is tried with each
        // weekday name, 84 dates in all.
        for (int day = 1; day <= 7; ++day) {
            SystemTime t = MakeSystemTime(year, month, day, 22);
            if (!FormatDatePicture(t, datePicture, text))
                continue;
            auto width = measureWidth(text);
            if (width && *width > widestWidth) {
                widestWidth = *width;
                widest = t;
            }
        }
    }
    return widest;
}

double FitFontSize(const std::string& text, double width, double height, const MeasureText& measure)
{
    double points = 1;
    // A bound keeps a measurer that never reports overflow from looping.
    for (int i = 0; i < 4096; ++i) {
        auto size = measure(text, points);
        if (!size)
            break;
        if (size->width > width || size->height > height) {
            // When 12 points fit and 13 do not, 12 is returned. A text too big even at 1 point
            // gives 0, which ApplyCommittedFontSize lifts to 1.
            points -= 1;
            break;
        }
        points += 1;
    }
    return points;
}

double ApplyCommittedFontSize(double fitted, int committedPoints)
{
    // A fitted 20 with a committed -3 gives 17; a fitted 2 with -3 gives -1, which is raised to 1.
    if (committedPoints <= 0)
        fitted += committedPoints;
    return std::max(fitted, 1.0);
}

HandAngles ClockHandAngles(int hour, int minute, int second)
{
    // Each hand builds on the faster one, so the order counts. At 3:30:30 the second hand is at
    // 180, the minute hand at 180 + 3 = 183 and the hour hand at 90 + 15.25 = 105.25.
    HandAngles a;
    a.second = (second % 60) * 6.0;
    a.minute = (minute % 60) * 6.0 + a.second / 60.0;
    a.hour = (hour % 12) * 30.0 + a.minute / 12.0;
    return a;
}

AnalogGeometry MakeAnalogGeometry(int width, int height)
{
    AnalogGeometry g;
    g.m = std::min(width, height);
    g.center = {width / 2.0, height / 2.0};
    g.tickWidth = g.m / 40.0;
    g.hourLength = 0.3 * g.m;
    g.hourWidth = g.m / 30.0;
    g.minuteLength = 0.4 * g.m;
    g.minuteWidth = g.m / 45.0;
    g.secondLength = 0.47 * g.m;
    // Below 180 pixels the quotient would drop under 1, so the hand stays one pixel wide.
    g.secondWidth = g.m >= 180 ? g.m / 180.0 : 1.0;
    return g;
}

Point ClockPoint(const Point& center, double r, double angleDegrees)
{
    // Cosine and sine start at 3 o'clock, clock angles at 12, hence the 90 degrees. As y grows
    // downwards, larger angles run clockwise: 90 gives the point r to the right of the centre.
    const double a = (angleDegrees - 90.0) * std::numbers::pi / 180.0;
    return {center.x + r * std::cos(a), center.y + r * std::sin(a)};
}

std::vector<Segment> ClockTicks(const AnalogGeometry& g)
{
    std::vector<Segment> ticks;
    const double outer = 0.47 * g.m;
    for (int i = 0; i < 12; ++i) {
        const double angle = 30.0 * i;
        if (i % 3 != 0) {
            ticks.push_back({ClockPoint(g.center, outer, angle), ClockPoint(g.center, 0.46 * g.m, angle)});
            continue;
        }
        // Quarters: two lines either side of the radius, sideways to it.
        const double offset = 0.75 * g.tickWidth;
        // The ticks at 12 and 6 run vertically and move apart in x, those at 3 and 9 in y. With m
        // = 400 the tick width is 10 and each line lies 7.5 from the radius.
        const bool vertical = i == 0 || i == 6;
        for (double side : {-offset, offset}) {
            Segment s{ClockPoint(g.center, outer, angle), ClockPoint(g.center, 0.43 * g.m, angle)};
            if (vertical) {
                s.from.x += side;
                s.to.x += side;
            } else {
                s.from.y += side;
                s.to.y += side;
            }
            ticks.push_back(s);
        }
    }
    return ticks;
}

bool SameAnalogTime(const SystemTime& a, const SystemTime& b, bool withSeconds)
{
    // The date is compared too, so a jump of exactly one day still counts as a new time.
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           (!withSeconds || a.second == b.second);
}

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when the format shows an AM/PM marker outside quoted text.
bool HasAmPm(std::string_view f)
{
    // A doubled quote flips this twice and so leaves it as it was.
    bool quoted = false;
    for (char c : f) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (c == 'a' || c == 'A'))
            return true;
    }
    return false;
}

}  // namespace

std::string QtFormatToClockPicture(std::string_view f)
{
    // Settled for the whole format first, because the marker can follow the hour it affects: "h:mm
    // AP" becomes "h:mm tt", but "h:mm" becomes "H:mm".
    const bool ampm = HasAmPm(f);
    std::string out;
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '\'') {
            // Quoted text (with '' for a quote) is the same in both; an
            // unbalanced quote runs to the end and is closed.
            size_t j = i + 1;
            while (j < f.size() && f[j] != '\'')
                ++j;
            // The piece copied includes its opening quote. A doubled quote ends one piece and
            // opens the next, so it comes out unchanged.
            out.append(f.substr(i, j - i));
            out += '\'';
            i = j < f.size() ? j + 1 : j;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < f.size() && f[i + run] == c)
            ++run;
        // Moves past the run before the switch, so that the AM/PM case can look at the letter that
        // follows.
        i += run;
        switch (c) {
        case 'd':
        case 'M': out.append(std::min<size_t>(run, 4), c); break;
        // Three or more letters all give the four-letter year.
        case 'y': out += run == 1 ? "y" : run == 2 ? "yy" : "yyyy"; break;
        case 'h': out.append(std::min<size_t>(run, 2), ampm ? 'h' : 'H'); break;
        case 'H':
        case 'm':
        case 's': out.append(std::min<size_t>(run, 2), c); break;
        case 'a':
        case 'A':
            // AP, ap, A or a: the locale's marker.
            if (i < f.size() && (f[i] == 'p' || f[i] == 'P'))
                ++i;
            out += "tt";
            break;
        // "HH:mm:ss.zzz" becomes "HH:mm:ss", the dot going with the milliseconds.
        case 'z':
        case 't':
            // Milliseconds and the zone have no picture: their separator goes too.
            while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
                out.pop_back();
            break;
        default:
            // Qt copies other letters; the clock's picture could read them
            // as fields, so they go between quotes.
            out += '\'';
            out.append(run, c);
            out += '\'';
            break;
        }
    }
    // A dropped zone leaves its blank behind.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace skyvane::clocks
