#pragma once
// The clock views' layout and settings as plain C++: what the digital and the
// analog clock draw, how big their text is, where the hands point. The views
// supply the measuring (a font of their family) and the formatting stays that
// of the engine (FormatDateTimePictures).

#include "model/core/SystemTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyvane::clocks {

// Label positions of the digital clock.
enum ClockLabelPosition : int { kLabelAbove = 0, kLabelBelow = 1, kLabelLeft = 2, kLabelRight = 3 };

struct ClockSettings {
    int labelPosition = kLabelLeft;
    std::uint32_t foregroundColor = 0xFFFFFF;  // COLORREF 0x00BBGGRR
    std::uint32_t backgroundColor = 0;
    std::string dateFormat = "MM/dd/yyyy";
    std::string timeFormat = "HH:mm:ss";
    std::string label;
    bool dateBeforeTime = false;
    bool operator==(const ClockSettings&) const = default;
};

struct AnalogClockSettings {
    std::uint32_t foregroundColor = 0xFFFFFF;
    std::uint32_t backgroundColor = 0;
    std::string dateFormat;
    std::string label;
    bool displaySecondHand = true;
    bool displayAmPm = false;
    bool operator==(const AnalogClockSettings&) const = default;
};

// The digital clock's string: the text alone without a label; otherwise the
// label above (0), below (1), before (2) or after (3) the text; any other
// position shows the text alone.
std::string ComposeClockString(std::string_view text, std::string_view label, int labelPosition);

// The analog clock's string: the label and the date line on two lines, even
// when one of them is empty.
std::string ComposeAnalogString(std::string_view label, std::string_view dateLine);

// The measured size of a string at a size in points; nullopt when it could
// not be measured.
struct TextSize {
    double width = 0;
    double height = 0;
};
using MeasureText = std::function<std::optional<TextSize>(const std::string& text, double points)>;

// The date of the year (at 22:00:00) whose date picture is widest, over
// months 1..12 and days 1..7: the widest month and weekday names. January 1
// when nothing could be measured; the first of equal widths wins.
SystemTime WidestDateOfYear(int year, std::string_view datePicture,
                            const std::function<std::optional<double>(const std::string&)>& measureWidth);

// The largest whole point size (from 1) at which the string fits width x
// height: grows one point while it fits, the last growth that did not fit is
// taken back. A measuring error stops at the size reached.
double FitFontSize(const std::string& text, double width, double height, const MeasureText& measure);

// The committed font size of 0 or less is added to the fitted size; a
// positive size changes nothing. Never below 1 point.
double ApplyCommittedFontSize(double fitted, int committedPoints);

// The hands' clock angles in degrees clockwise from 12 o'clock (milliseconds
// ignored).
struct HandAngles {
    double hour = 0;
    double minute = 0;
    double second = 0;
};
HandAngles ClockHandAngles(int hour, int minute, int second);

struct Point {
    double x = 0;
    double y = 0;
};
struct Segment {
    Point from;
    Point to;
};

// The face of a width x height window in client pixels (y downwards).
struct AnalogGeometry {
    double m = 0;  // min(width, height)
    Point center;
    double tickWidth = 0;
    double hourLength = 0, hourWidth = 0;
    double minuteLength = 0, minuteWidth = 0;
    double secondLength = 0, secondWidth = 0;
};
AnalogGeometry MakeAnalogGeometry(int width, int height);

// A point at radius r and clock angle a (degrees) from the centre.
Point ClockPoint(const Point& center, double r, double angleDegrees);

// The twelve hour ticks: one segment for each hour that is not a quarter,
// two parallel segments (0.75 pen widths either side) for 12, 3, 6 and 9.
std::vector<Segment> ClockTicks(const AnalogGeometry& g);

// The analog clock draws again only for a new minute, or a new second when
// the second hand is shown (the layout unchanged).
bool SameAnalogTime(const SystemTime& a, const SystemTime& b, bool withSeconds);

// A Qt date or time format (QLocale's letters) in the picture letters the
// clocks draw with and the documents store (model/astro/DateTimeFormat.h):
// the pages offer the locale's formats, so they must read the same when
// drawn. h becomes H without an AM/PM marker (Qt's h is 24-hour then),
// AP/ap/A/a become tt, letters the pictures have no field for (z, t as the
// zone) are dropped, quoted text is kept.
std::string QtFormatToClockPicture(std::string_view qtFormat);

}  // namespace skyvane::clocks
