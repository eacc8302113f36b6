/*
 * Turns a pair of angles into the controller's pointing text, and a reply line back into angles.
 * Rc2800pWholeDegrees gates the outgoing side: when it refuses either angle, FormatRc2800pPointing
 * produces no text. The incoming side reads numbers leniently through LeadingNumber and drops
 * those that are not finite. No state is kept between calls.
 */
#include "plugins/m2rc2800p/Rc2800pProtocol.h"

#include "model/core/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The leading number of `text` as wcstod reads it, in the C locale: white
// space, a sign, then digits; 0 when there is none.
double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlankChar(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars accepts a minus sign itself, so without this check "+-5" would read as -5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0; // a second sign is no number
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // The infinity returned here makes ParseRc2800pLine leave that axis unset.
    if (error == std::errc::result_out_of_range)
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (error != std::errc())
        return 0;
    (void)end;
    return negative ? -value : value;
}

} // namespace

std::optional<std::int32_t> Rc2800pWholeDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return std::nullopt;
    // 359.6 becomes 360.1 and gives 360; -1.6 becomes -1.1 and gives -1.
    const double shifted = std::trunc(degrees + 0.5);
    // Compared as doubles, because converting a value that does not fit the integer is undefined.
    if (shifted < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        shifted > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(shifted);
}

bool FormatRc2800pPointing(double azimuthDegrees, double elevationDegrees, bool azimuthFirst, std::string& text)
{
    const auto azimuth = Rc2800pWholeDegrees(azimuthDegrees);
    const auto elevation = Rc2800pWholeDegrees(elevationDegrees);
    if (!azimuth || !elevation)
        return false;
    char buffer[100];
    const int length = azimuthFirst
                           ? std::snprintf(buffer, sizeof buffer, "A\r%d\rE\r%d\r", static_cast<int>(*azimuth),
                                           static_cast<int>(*elevation))
                           : std::snprintf(buffer, sizeof buffer, "E\r%d\rA\r%d\r", static_cast<int>(*elevation),
                                           static_cast<int>(*azimuth));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return false;
    text.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

Rc2800pReport ParseRc2800pLine(std::string_view line)
{
    Rc2800pReport report;
    const std::size_t a = line.find("A=");
    if (a != std::string_view::npos) {
        line.remove_prefix(a + 2);
        const double value = LeadingNumber(line);
        if (std::isfinite(value))
            report.azimuth = value;
    }
    // The search continues after "A=" when there was one: "A=123.4 E=45" gives both angles, "E=45
    // A=123.4" the azimuth alone. Without "A=" the whole line is searched.
    const std::size_t e = line.find("E=");
    if (e != std::string_view::npos) {
        line.remove_prefix(e + 2);
        const double value = LeadingNumber(line);
        if (std::isfinite(value))
            report.elevation = value;
    }
    return report;
}
