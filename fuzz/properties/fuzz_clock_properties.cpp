// What the digital and the analog clock read of their "Properties": their
// settings, then the time offset and the font. The clock's text built from
// what was read (the date and time pictures, the label around it, the widest
// date of the year and the fitted font size over a measurer of the text's
// length) ends, whatever the pictures and the label hold.

#include "property_fuzz.h"

#include "model/astro/TimeHelpers.h"
#include "views/graphics/clocks/ClockLayout.h"
#include "views/graphics/clocks/ClockProperties.h"

#include <optional>
#include <string>

using namespace property_fuzz;
using namespace skyvane::clocks;

namespace {

// Every byte one unit wide and one high per point.
std::optional<TextSize> Measure(const std::string& text, double points)
{
    std::size_t lines = 1, longest = 0, current = 0;
    for (const char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    return TextSize{static_cast<double>(longest) * points * 0.6, static_cast<double>(lines) * points * 1.2};
}

std::optional<double> Width(const std::string& text)
{
    return static_cast<double>(text.size());
}

void Compose(const std::string& datePicture, const std::string& timePicture, bool dateFirst, const std::string& label,
             int labelPosition)
{
    const SystemTime widest = WidestDateOfYear(2026, datePicture, Width);
    Check(widest.month >= 1 && widest.month <= 12);
    std::string text;
    FormatDateTimePictures(widest, datePicture, timePicture, " ", dateFirst, text);
    const std::string shown = ComposeClockString(text, label, labelPosition);
    const double points = FitFontSize(shown, 400, 200, Measure);
    Check(points >= 0 && points <= 4097);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        ClockSettings digital;
        LoadClockSettings(properties, digital);
        AnalogClockSettings analog;
        LoadAnalogClockSettings(properties, analog);
        ReadTimeOffset(properties);
        const FontSettings font = ReadFont(properties);
        Check(ApplyCommittedFontSize(10, font.size) >= 1);

        Compose(digital.dateFormat, digital.timeFormat, digital.dateBeforeTime, digital.label, digital.labelPosition);
        Compose(analog.dateFormat, analog.displayAmPm ? "tt" : "", true, analog.label, kLabelAbove);
        (void)ComposeAnalogString(analog.label, analog.dateFormat);
    });
    return 0;
}
