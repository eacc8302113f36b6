/*
 * Turns an observer's shown position text back into a signed number a list can sort by. Each text
 * is tried in the degree-sign form first, read strictly from left to right through a shared
 * position. Only when that fails does it go to the engine's colon-form reader, whose answer is
 * returned as it is.
 */
#include "ui/AngleTexts.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/observers/Observer.h"

#include <cctype>
#include <cstring>

namespace {

constexpr std::string_view kDegreeSign = "\xC2\xB0";

// Reads the digits at pos; false when there are none.
bool ReadNumber(std::string_view text, size_t& pos, int& value)
{
    // Nine digits at most keep the value within an int; a tenth stays unread, so the caller's next
    // sign does not match.
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 9)
        value = value * 10 + (text[pos++] - '0');
    return pos > start;
}

bool Take(std::string_view text, size_t& pos, std::string_view what)
{
    // A position at the end of the text is allowed: substr then gives an empty view, which matches
    // no sign.
    if (text.substr(pos, what.size()) != what)
        return false;
    pos += what.size();
    return true;
}

// "D°", "D°MM'", "D°MM'SS\"", "D°MM'SS.hh\"", each with an optional
// hemisphere letter after blanks; false when the text is not one of them.
bool ReadDegreeSignForm(std::string_view text, char negativeLetter, double& degrees)
{
    size_t pos = 0;
    int d = 0, m = 0, s = 0, h = 0;
    if (!ReadNumber(text, pos, d) || !Take(text, pos, kDegreeSign))
        return false;
    // ReadNumber zeroes its value even on failure, so parts left out add nothing to the sum.
    if (ReadNumber(text, pos, m)) {
        if (!Take(text, pos, "'"))
            return false;
        if (ReadNumber(text, pos, s)) {
            if (Take(text, pos, ".") && !ReadNumber(text, pos, h))
                return false;
            if (!Take(text, pos, "\""))
                return false;
        }
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    char letter = 0;
    if (pos < text.size())
        letter = text[pos++];
    // One character may follow the blanks; anything more rejects the text.
    if (pos != text.size())
        return false;
    // The fraction counts hundredths of a second: 10°30'00.50" gives 10 + 0.5 + 50/360000, about
    // 10.50014.
    degrees = d + m / 60.0 + s / 3600.0 + h / 360000.0;
    if (letter != 0 && letter == negativeLetter)
        degrees = -degrees;
    return true;
}

double ShownDeg(std::string_view text, int negativeLetterId, double (*colonForm)(std::string_view))
{
    double degrees = 0.0;
    if (ReadDegreeSignForm(text, LoadStringText(negativeLetterId)[0], degrees))
        return degrees;
    return colonForm(text);
}

} // namespace

double ShownLatitudeDeg(std::string_view text) { return ShownDeg(text, IDS_LATITUDE_SOUTH, ParseLatitudeDms); }

double ShownLongitudeDeg(std::string_view text) { return ShownDeg(text, IDS_LONGITUDE_WEST, ParseLongitudeDms); }

double ObserverColumnNumber(int column, std::string_view text)
{
    switch (column) {
    case 1: return ShownLongitudeDeg(text);
    case 2: return ShownLatitudeDeg(text);
    default: return StringToDouble(text);
    }
}
