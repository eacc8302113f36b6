/*
 * Turns angles into command lines and reply lines into values, and holds the arithmetic for stuck
 * detection and calibration timing. The Scan helpers share one convention: each takes the string
 * view by reference and eats what it matched from the front, so a parser is a chain of calls that
 * stops at the first failure. Nothing here keeps state between calls except the axis state, which
 * compares each report with the one before it.
 */
#include "plugins/m2rc2800pnew/Rc2800pNewProtocol.h"

#include "model/core/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

void SkipSpace(std::string_view& s)
{
    while (!s.empty() && IsBlankChar(s.front()))
        s.remove_prefix(1);
}

// %1s: white space, then one character that is not.
bool ScanLetter(std::string_view& s, char& letter)
{
    SkipSpace(s);
    if (s.empty())
        return false;
    letter = s.front();
    s.remove_prefix(1);
    return true;
}

bool ScanLiteral(std::string_view& s, char c)
{
    if (s.empty() || s.front() != c)
        return false;
    s.remove_prefix(1);
    return true;
}

// A signed number after white space, in the C locale.
template <class T>
bool ScanNumber(std::string_view& s, T& value)
{
    SkipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars takes no leading plus sign, so the sign is consumed by hand above. A number too
    // large for T is an error here, not a clamped value.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc())
        return false;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    if (negative)
        value = -value;
    return true;
}

} // namespace

std::optional<std::string> FormatRc2800pNewAxis(char axis, double degrees)
{
    if (!std::isfinite(degrees))
        return std::nullopt;
    // The command buffer holds 100 bytes with its terminator.
    char buffer[100];
    buffer[0] = axis;
    // The limit leaves room for the carriage return and one spare byte: at most 97 characters of
    // number, so a value such as 1e200 yields nothing.
    const auto [end, error] = std::to_chars(buffer + 1, buffer + sizeof buffer - 2, degrees, std::chars_format::fixed, 1);
    if (error != std::errc())
        return std::nullopt;
    *end = '\r';
    return std::string(buffer, end + 1);
}

std::vector<std::string> SplitRc2800pNewLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t end = text.find('\r'); end != std::string_view::npos; end = text.find('\r')) {
        if (end > 0)
            lines.emplace_back(text.substr(0, end + 1));
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<Rc2800pNewReply> ParseRc2800pNewLine(std::string_view s)
{
    Rc2800pNewReply reply;
    float position = 0;
    int status = 0;
    // For "A=123.5 S=1 M" this takes 'A', '=' and 123.5. The status must parse as an integer too,
    // though its value is then discarded.
    if (!ScanLetter(s, reply.axis) || !ScanLiteral(s, '=') || !ScanNumber(s, position))
        return std::nullopt;
    SkipSpace(s);
    if (!ScanLiteral(s, 'S') || !ScanLiteral(s, '=') || !ScanNumber(s, status) || !ScanLetter(s, reply.flag))
        return std::nullopt;
    // from_chars accepts "inf" and "nan", hence the finite check.
    if ((reply.axis != 'A' && reply.axis != 'E') || !std::isfinite(position))
        return std::nullopt;
    reply.position = position;
    return reply;
}

void Rc2800pNewAxisState::Report(double position, char flag)
{
    if ((flag == 'M' || flag == 'm') && commanded != -999.99) {
        // With 180 commanded and 100 reported before, another 100 counts as stuck (80 >= 80),
        // while 101 resets the count (79 < 80).
        if (std::fabs(commanded - position) >= std::fabs(commanded - reported)) {
            if (stuck < std::numeric_limits<std::int32_t>::max())
                ++stuck;
        }
        else
            stuck = 0;
    } else {
        stuck = 0;
    }
    reported = position;
}

bool Rc2800pNewCalibrationDue(std::int32_t schedule, std::int64_t secondsSinceLast)
{
    // The comparison is strict: at 300 seconds schedule 1 is not yet due, at 301 it is.
    switch (schedule) {
    case 1: return secondsSinceLast > 300;
    case 2: return secondsSinceLast > 86400;
    case 3: return secondsSinceLast > 604800;
    default: return false;
    }
}
