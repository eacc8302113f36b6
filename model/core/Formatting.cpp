/*
 * Turns angles into degree, minute and second texts, quotes and splits CSV fields, reads lines and
 * whole files as text, and checks the shape of a server address. The angle formatters share one
 * path: bring the value into range where the kind of angle needs it, split its magnitude with
 * SplitDegrees, print it with ColonForm or DegreeSignForm, then add the sign or hemisphere letter.
 * ReadTextFile hands over a file's contents as UTF-8, and ReadTextLine walks such a text through a
 * position the caller keeps between calls. No state is kept here between calls.
 */
#include "model/core/Formatting.h"

#include "model/core/AtomicFile.h"
#include "model/core/TextEncoding.h"

#include "model/core/Numbers.h"
#include "model/core/StringTable.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kDegreeSign = "\xC2\xB0";

struct Sexagesimal {
    int degrees;
    int minutes;
    int seconds;
    int hundredths;
};

// Digits of |x| degrees from hundredths of an arc-second; each form rounds its
// last shown unit, a carry running into the larger units.
Sexagesimal SplitDegrees(double absDegrees, int precision)
{
    // One degree is 3600 seconds, so 360000 hundredths; from here on the work is in whole numbers
    // and a carry is exact.
    const int t = RoundToInt(absDegrees * 360000.0);
    const int hundredths = t % 100;
    int s = t / 100;
    // Strictly greater, so a half rounds down. A carry may run all the way up: 0:59:59.99 at
    // precision 2 has s = 3599, which becomes 3600, then m = 60 and d = 1, printed as 1:00:00.
    if (precision < 3 && hundredths > 50)
        ++s;
    int m = s / 60;
    if (precision < 2 && s % 60 > 30)
        ++m;
    int d = m / 60;
    if (precision == 0 && m % 60 > 30)
        ++d;
    // The remainders are taken after the carries, so minutes and seconds stay below 60. Units
    // below the chosen precision are still filled in but not rounded to it; the printing forms
    // leave them out.
    return {d, m % 60, s % 60, hundredths};
}

std::string ColonForm(const Sexagesimal& v, int precision)
{
    switch (precision) {
    case 3:
        return StrFormat("%d:%02d:%02d.%02d", v.degrees, v.minutes, v.seconds, v.hundredths);
    case 2:
        return StrFormat("%d:%02d:%02d", v.degrees, v.minutes, v.seconds);
    case 1:
        return StrFormat("%d:%02d", v.degrees, v.minutes);
    default:
        return StrFormat("%d", v.degrees);
    }
}

std::string DegreeSignForm(const Sexagesimal& v, int precision)
{
    switch (precision) {
    case 3:
        return StrFormat("%d%s%02d'%02d.%02d\"", v.degrees, kDegreeSign, v.minutes, v.seconds, v.hundredths);
    case 2:
        return StrFormat("%d%s%02d'%02d\"", v.degrees, kDegreeSign, v.minutes, v.seconds);
    case 1:
        return StrFormat("%d%s%02d'", v.degrees, kDegreeSign, v.minutes);
    default:
        return StrFormat("%d%s", v.degrees, kDegreeSign);
    }
}

void FormatGeographic(double degrees, std::string& text, int precision, bool hemisphere, int negativeLetter,
                      int positiveLetter)
{
    std::string out;
    // The split sees the magnitude alone, so the sign has to come from degrees itself: -33.5 at
    // precision 1 gives 33°30' with the south or west letter, or -33°30' without a letter.
    const std::string number = DegreeSignForm(SplitDegrees(std::fabs(degrees), precision), precision);
    if (hemisphere)
        out = StrFormat("%s %s", number.c_str(), LoadStringText(degrees >= 0 ? positiveLetter : negativeLetter));
    else
        out = degrees < 0 ? "-" + number : number;
    text = out;
}



bool IsDigits(std::string_view s, size_t minimum, size_t maximum)
{
    if (s.size() < minimum || s.size() > maximum)
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// An empty label fails, which is how a leading, trailing or doubled dot in an address is refused.
// Bytes above 0x7F are not in the excluded set and pass.
bool IsHostLabel(std::string_view label)
{
    static constexpr std::string_view kExcluded = " \f\n\r\t\v()[]<>@,;:\\\".";
    if (label.empty())
        return false;
    for (const char c : label)
        if (kExcluded.find(c) != std::string_view::npos)
            return false;
    return true;
}

// Gives at least one part, and keeps empty ones: "a..b" yields "a", "" and "b". The parts are
// views into text and must not outlive it.
std::vector<std::string_view> SplitDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

} // namespace

void FormatAzimuth(double degrees, std::string& text, int precision, int decimals)
{
    double x = degrees;
    // One turn at most is added or taken: 370 becomes 10, -10 becomes 350, and exactly 360 stays
    // 360. This happens before rounding, so 359.9999 at precision 1 carries up to 360:00.
    if (x > 360.0)
        x -= 360.0;
    else if (x < 0.0)
        x += 360.0;
    if (precision == 4) {
        text = StrFormat("%1.*f", decimals, x);
        return;
    }
    text = ColonForm(SplitDegrees(std::fabs(x), precision), precision);
}

void FormatElevation(double degrees, std::string& text, int precision, int decimals)
{
    if (precision == 4) {
        text = StrFormat("%1.*f", decimals, degrees);
        return;
    }
    const std::string number = ColonForm(SplitDegrees(std::fabs(degrees), precision), precision);
    // The minus goes in front of the finished text because whole degrees cannot carry it: -0.5 has
    // 0 degrees and must still read -0:30.
    text = degrees < 0 ? "-" + number : number;
}

void FormatLatitude(double degrees, std::string& text, int precision, bool hemisphere)
{
    if (std::isnan(degrees))
        return;
    // 61332 "S", 61333 "N"
    FormatGeographic(degrees, text, precision, hemisphere, IDS_LATITUDE_SOUTH, IDS_LATITUDE_NORTH);
}

void FormatLongitude(double degrees, std::string& text, int precision, bool hemisphere)
{
    if (std::isnan(degrees))
        return;
    // fmod keeps the sign and leaves less than a full turn, so one correction of 360 is enough:
    // 550 becomes 190 and then -170, a western longitude. Both -180 and 180 stay as they are.
    double x = std::fmod(degrees, 360.0);
    if (x < -180.0)
        x += 360.0;
    else if (x > 180.0)
        x -= 360.0;
    // 61334 "W", 61335 "E"
    FormatGeographic(x, text, precision, hemisphere, IDS_LONGITUDE_WEST, IDS_LONGITUDE_EAST);
}

std::string FormatFixedWidth(double value, int n)
{
    return StrFormat("%*.*f", n, n, value);
}

std::string CsvField(std::string_view text, std::string_view alsoQuoted)
{
    // With alsoQuoted empty the second search finds nothing, so the standard characters alone
    // decide.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos &&
        text.find_first_of(alsoQuoted) == std::string_view::npos)
        return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void SplitCsvLine(std::string_view text, std::vector<std::string>& fields)
{
    // AfterQuote means a quote was seen inside quotes and the next character decides its meaning.
    // For "a""b",c the second quote waits, the third makes it a literal quote and returns to
    // Quoted, and the comma after b" ends the field a"b.
    enum class State { Plain, Quoted, AfterQuote };
    fields.clear();
    State state = State::Plain;
    std::string field;
    for (const char c : text) {
        switch (state) {
        case State::Plain:
            if (c == ',') {
                fields.push_back(std::move(field));
                // A moved-from string has unspecified contents, so it is cleared before the next
                // field is collected.
                field.clear();
            } else if (c == '"') {
                // A quote opens a quoted stretch anywhere in a field, not just at its start:
                // x"1,2"y is the single field x1,2y.
                state = State::Quoted;
            } else {
                field += c;
            }
            break;
        case State::Quoted:
            if (c == '"')
                state = State::AfterQuote;
            else
                field += c;
            break;
        case State::AfterQuote:
            if (c == ',') {
                fields.push_back(std::move(field));
                field.clear();
                state = State::Plain;
            } else if (c == '"') {
                field += '"';
                state = State::Quoted;
            } else {
                // The previous quote closed the stretch, so the rest of the field is plain and a
                // comma separates again.
                field += c;
                state = State::Plain;
            }
            break;
        }
    }
    // The last field has no comma after it. This also gives the one empty field of an empty text,
    // and keeps what was collected when a quote is never closed.
    fields.push_back(std::move(field));
}

bool ReadTextLine(std::string_view text, std::string& line, size_t& position)
{
    if (position > text.size())
        return false;
    size_t end = text.find('\r', position);
    if (end == std::string_view::npos)
        end = text.find('\n', position);
    if (end == std::string_view::npos)
        return false;
    // The whole run of line ends is consumed, so empty lines vanish: "a\n\nb\n" gives a, then b. A
    // line holding just blanks is still returned, as an empty one.
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
        ++end;
    // The slice still holds its line-end characters; the trimming below takes them off, which
    // relies on IsBlankChar counting CR and LF as blank.
    std::string_view content = text.substr(position, end - position);
    while (!content.empty() && IsBlankChar(content.front()))
        content.remove_prefix(1);
    while (!content.empty() && IsBlankChar(content.back()))
        content.remove_suffix(1);
    line.assign(content);
    position = end;
    return true;
}

bool ReadTextFile(const std::string& path, TextFile& text, FileReadResult* why)
{
    FileBytes bytes;
    const FileReadResult read = ReadRegularFile(path, kMaxTextFileBytes, bytes);
    if (why)
        *why = read;
    // An empty file also returns false, but with why->Ok() true, which lets a caller tell it from
    // a failed read.
    if (!read.Ok() || bytes.Empty())
        return false;
    // A NUL stays: the readers refuse what holds one, where it stands, and
    // the text after it is read.
    std::string_view view = bytes.View();
    const size_t start = view.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    view.remove_prefix(start);
    const bool utf8 = IsWellFormedUtf8(view);
    // The conversion reads view, which points into bytes, so it must come before bytes is let go.
    // All four members are set, so a reused TextFile keeps nothing of its earlier file.
    text.utf8_ = utf8 ? std::string() : Windows1252ToUtf8(view);
    text.converted_ = !utf8;
    text.start_ = start;
    // Converted, the bytes read are no longer needed.
    text.bytes_ = utf8 ? std::move(bytes) : FileBytes();
    return true;
}

bool IsValidServerAddress(std::string_view text)
{
    const std::vector<std::string_view> parts = SplitDots(text);
    if (parts.size() == 4) {
        bool dotted = true;
        for (const auto part : parts)
            dotted = dotted && IsDigits(part, 1, 3);
        if (dotted)
            return true;
    }
    // A bare name such as localhost has one part and is refused.
    if (parts.size() < 2)
        return false;
    for (const auto part : parts)
        if (!IsHostLabel(part))
            return false;
    return true;
}

