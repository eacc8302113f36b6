/*
 * Translates between the host's azimuths and the controller's signed scale, formats the position
 * commands and parses single reply tokens. The functions keep no state, and an empty optional
 * tells the caller that there is nothing usable to send or report. The two azimuth mappings belong
 * together and must be given the same center, or a reported position will not match the one
 * commanded.
 */
#include "plugins/m2rc2800prk/Rc2800PrkProtocol.h"

#include "model/core/Numbers.h"

#include <charconv>
#include <cmath>

namespace {

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One decimal in the C locale, at least `digits` integer digits after an
// optional sign.
std::optional<std::string> FixedOneDecimal(double value, int digits)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[96];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // A number too long for the buffer, such as 1e300, ends here.
    if (error != std::errc())
        return std::nullopt;
    std::string text(buffer, end);
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    const std::size_t integer = text.find('.') - sign;
    // Zeros go in after the sign: -5 with three digits starts as "-5.0" and becomes "-005.0".
    if (integer < static_cast<std::size_t>(digits))
        text.insert(sign, static_cast<std::size_t>(digits) - integer, '0');
    return text;
}

// wcstod of the text: white space, a sign, a number; 0 when there is none.
double LeadingNumber(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    // from_chars does not accept a leading plus, so the sign is taken off by hand.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The infinity makes ParseRc2800PrkToken leave the position out while keeping the status.
    if (error == std::errc::result_out_of_range)
        return HUGE_VAL;
    if (error != std::errc())
        return 0;
    (void)end;
    return negative ? -value : value;
}

} // namespace

double Rc2800PrkAzimuthToController(double a, std::int32_t center)
{
    a = std::fabs(a) < 0.01 ? 0.0 : std::round(a * 10.0) / 10.0; // std::round: halves away from zero
    // North-centred: 90 stays 90, -90 becomes 270, 190 becomes -190 and -200 becomes -160.
    if (center == 0) {
        if (a < -180)
            return -360 - a;
        if (a < 0)
            return a + 360;
        if (a < 180)
            return a;
        return -a;
    }
    // South-centred: -90 becomes -270, 200 stays 200 and 370 becomes -10.
    if (a < 0)
        return -360 - a;
    if (a <= 360)
        return a;
    return 360 - a;
}

// Reverses the mapping above: north-centred -190 gives 190 and 270 gives -90, south-centred -10
// gives 370 and -270 gives -90.
double Rc2800PrkAzimuthToHost(double x, std::int32_t center)
{
    if (center == 0) {
        if (x >= 180)
            return x - 360;
        if (x >= 0)
            return x;
        if (x > -180)
            return -360 - x;
        return -x;
    }
    if (x >= 0)
        return x;
    if (x >= -180)
        return 360 - x;
    return -360 - x;
}

std::optional<std::string> FormatRc2800PrkPosition(double value)
{
    const auto number = FixedOneDecimal(value, 3);
    // The 5 counts the fixed characters around the number, "AP0" and the closing "\r;".
    if (!number || number->size() + 5 >= 100)
        return std::nullopt;
    return "AP0" + *number + "\r;";
}

std::optional<std::string> FormatRc2800PrkRunAwayStop(double value)
{
    const auto number = FixedOneDecimal(value, 1);
    // One integer digit means no zero padding here, so 5 is sent as "5.0"; the fixed text takes 10
    // characters.
    if (!number || number->size() + 10 >= 100)
        return std::nullopt;
    return "St0;\rAP0" + *number + "\r;";
}

std::optional<Rc2800PrkReply> ParseRc2800PrkToken(std::string_view token)
{
    while (!token.empty() && IsBlankChar(token.front()))
        token.remove_prefix(1);
    // The shortest token accepted has three characters, such as "AE;", with the closing semicolon
    // included.
    if (token.size() < 3 || !IsAsciiAlnum(token[0]))
        return std::nullopt;
    Rc2800PrkReply reply;
    switch (token[1]) {
    case 'S': reply.status = kRc2800PrkStopped; break;
    case 'R': reply.status = kRc2800PrkRunning; break;
    case 'C': reply.status = kRc2800PrkCalibrating; break;
    case 'O': reply.status = kRc2800PrkPositionOnly; break;
    case 'E': reply.status = kRc2800PrkError; return reply;
    default: return std::nullopt;
    }
    // Reading stops at the first character that is not part of the number, so the semicolon may
    // stay: "AS123.4;" gives 123.4. Without a number the position is 0, not absent.
    const double value = LeadingNumber(token.substr(2));
    if (std::isfinite(value))
        reply.position = value;
    return reply;
}
