/*
 * Splits text from a file or from memory into lines and cuts fixed-width fields out of them for
 * the parsers. Both line readers drop a line end's carriage return and leave out lines with a NUL,
 * but only the file reader counts those and warns. The numeric field functions all go through
 * FieldText, whose copy gives the C-style conversions the terminated text they need.
 */
#include "views/graphics/reference/TextFileLines.h"

#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <fstream>

namespace {

// Fields are at most a few dozen characters; longer ones are cut here, which
// changes no number a field of the shipped layouts can hold.
constexpr std::size_t kMaxFieldChars = 63;

std::string FieldText(std::string_view line, std::size_t position, std::size_t width)
{
    const std::string_view field = Field(line, position, width);
    return std::string(field.substr(0, kMaxFieldChars));
}

std::string_view WithoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

bool ForEachTextFileLine(const std::string& path, const std::function<void(std::string_view)>& visit)
{
    // Binary mode passes the bytes unchanged on each platform, so WithoutCarriageReturn is what
    // removes the '\r' that getline leaves.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    std::size_t number = 0;
    std::size_t refused = 0;
    std::size_t first = 0;
    while (std::getline(file, line)) {
        ++number;
        // A field read up to a NUL would be another number than the file's.
        if (line.find('\0') != std::string::npos) {
            if (refused++ == 0)
                first = number;
            continue;
        }
        visit(WithoutCarriageReturn(line));
    }
    if (refused > 0)
        ReportWarning(FormatStringId(IDS_REFERENCE_LINES_NUL, path.c_str(), refused, first));
    return true;
}

void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& visit)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further '\n', end is npos and substr takes the whole rest. "a\nb\n" gives two
        // lines, a and b, with no empty third one.
        const std::string_view line = text.substr(0, end);
        if (line.find('\0') == std::string_view::npos)
            visit(WithoutCarriageReturn(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

std::string_view Field(std::string_view line, std::size_t position, std::size_t width)
{
    // substr throws when the position lies beyond the end, so short lines are answered here. A
    // width that reaches too far is merely cut: position 4, width 5 of a 6-character line gives 2
    // characters.
    if (position >= line.size())
        return {};
    return line.substr(position, width);
}

double FieldDouble(std::string_view line, std::size_t position, std::size_t width)
{
    return CStrToD(FieldText(line, position, width).c_str());
}

long FieldLong(std::string_view line, std::size_t position, std::size_t width)
{
    return CStrToL(FieldText(line, position, width).c_str());
}

unsigned long FieldUnsigned(std::string_view line, std::size_t position, std::size_t width)
{
    return CStrToUL(FieldText(line, position, width).c_str());
}

bool FieldIsBlank(std::string_view line, std::size_t position, std::size_t width)
{
    // A field past the end is an empty range, so the loop does not run and the answer is true.
    for (char c : Field(line, position, width))
        if (!IsBlankChar(c))
            return false;
    return true;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}
