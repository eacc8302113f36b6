#include "views/graphics/reference/ConstellationData.h"

#include "model/core/Numbers.h"
#include "views/graphics/reference/TextFileLines.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

// A figure's star: the token's unsigned decimal value; a token that is not a
// number, or one that does not fit 16 bits (which would wrap onto another
// star), is HR 0, no star.
std::uint16_t HRNumberToken(std::string_view token)
{
    std::string text(token.substr(0, 32));
    if (!text.empty() && text[0] == '-')
        return 0;
    const unsigned long value = CStrToUL(text.c_str());
    return value > 0xFFFF ? 0 : static_cast<std::uint16_t>(value);
}

// The scan of "%f %f %s": two numbers and a word, each after optional blanks.
// False when a field is missing, the word is longer than 9 characters or a
// number is not finite.
bool ScanBoundaryLine(std::string_view line, float& hours, float& degrees, std::string& word)
{
    constexpr std::size_t kMaxWordChars = 9;
    const std::string text(line); // the number conversions need a terminated text
    const char* p = text.c_str();
    char* end = nullptr;
    const double ra = CStrToD(p, &end);
    if (end == p)
        return false;
    p = end;
    const double dec = CStrToD(p, &end);
    if (end == p)
        return false;
    p = end;
    while (IsBlankChar(*p))
        ++p;
    const char* wordStart = p;
    while (*p && !IsBlankChar(*p))
        ++p;
    const std::size_t length = static_cast<std::size_t>(p - wordStart);
    if (length == 0 || length > kMaxWordChars)
        return false;
    hours = static_cast<float>(ra);
    degrees = static_cast<float>(dec);
    if (!std::isfinite(hours) || !std::isfinite(degrees))
        return false;
    word.assign(wordStart, length);
    return true;
}

} // namespace

// --- Stick figures ----------------------------------------------------------------

void ConstellationLines::ParseLine(std::string_view rawLine)
{
    const std::string_view line = TrimBlanks(rawLine);
    if (!line.empty() && line[0] == '#') {
        ConstellationLineEntry entry;
        entry.abbreviation = std::string(Field(line, 2, 3));
        entry.name = std::string(TrimBlanks(Field(line, 6, std::string_view::npos)));
        entries_.push_back(std::move(entry));
        return;
    }
    if (entries_.empty())
        return; // before the first figure
    std::vector<std::uint16_t> polyline;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        if (i > start)
            polyline.push_back(HRNumberToken(line.substr(start, i - start)));
    }
    polyline.shrink_to_fit();
    entries_.back().polylines.push_back(std::move(polyline));
}

// --- Labels -----------------------------------------------------------------------

void ConstellationNames::ParseLine(std::string_view line)
{
    constexpr std::size_t kMinLineChars = 18;
    if (line.size() < kMinLineChars)
        return;
    ConstellationNameEntry entry;
    entry.rightAscension = FieldDouble(line, 0, 5) * 15.0;
    entry.declination = FieldDouble(line, 7, 6);
    entry.abbreviation = std::string(Field(line, 15, 3));
    entry.name = std::string(Field(line, 19, 30));
    entries_.push_back(std::move(entry));
}

// --- Boundaries -------------------------------------------------------------------

void ConstellationBoundaries::ParseLine(std::string_view line)
{
    float hours = 0.0F;
    float degrees = 0.0F;
    std::string abbreviation;
    if (!ScanBoundaryLine(line, hours, degrees, abbreviation))
        return;
    if (entries_.empty() || ::strcasecmp(entries_.back().abbreviation.c_str(), abbreviation.c_str()) != 0) {
        if (!entries_.empty())
            entries_.back().vertices.shrink_to_fit();
        entries_.push_back({abbreviation, {}});
    }
    entries_.back().vertices.push_back({static_cast<double>(hours) * 15.0, static_cast<double>(degrees)});
}
