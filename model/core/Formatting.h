#pragma once
// Angle texts in degrees-minutes-seconds, fixed-width numbers, a CSV line
// splitter, text-line and text-file readers and a server-address check.
//
// Free functions without state; any thread may call them. Numbers are written
// in the C locale whatever the process locale is. Texts are UTF-8.

#include "model/core/AtomicFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Angle texts. precision selects the form: 3 "d:mm:ss.hh", 2 "d:mm:ss",
// 1 "d:mm", 0 "d" (each rounded to its last unit, halves down), 4 "%1.*f" with
// the given decimals (azimuth and elevation only); any other precision gives
// the whole degrees without rounding by the minutes.

// Azimuth (degrees): above 360 gets -360, below 0 gets +360, once.
void FormatAzimuth(double degrees, std::string& text, int precision, int decimals);
// Elevation (degrees), negative values with a leading '-'.
void FormatElevation(double degrees, std::string& text, int precision, int decimals);
// Latitude (degrees) as "33°30'" and so on; with hemisphere the letter N or
// S is appended after a blank and the number is unsigned. Nothing is written
// for a NaN.
void FormatLatitude(double degrees, std::string& text, int precision, bool hemisphere);
// Longitude (degrees), first brought into [-180, 180]; letters E and W.
void FormatLongitude(double degrees, std::string& text, int precision, bool hemisphere);
// "%*.*f" with n for the width and the number of decimals.
std::string FormatFixedWidth(double value, int n);

// One CSV field: a text with a comma, a double quote or a line break, or
// with any character of alsoQuoted (a separator of the line the CSV text is
// part of, such as the remote replies' vertical bar), is enclosed in double
// quotes with its double quotes doubled.
std::string CsvField(std::string_view text, std::string_view alsoQuoted = {});
// Splits one CSV line into fields (double quotes group text containing
// commas; two double quotes inside quotes stand for one). The list is
// replaced. An empty text gives one empty field, a trailing comma a final
// empty field.
void SplitCsvLine(std::string_view text, std::vector<std::string>& fields);

// The next line of a text from position: up to the first CR at or after it
// (or, when there is none, the first LF) and the run of CR and LF characters
// that follows, trimmed of white space at both ends; position moves past the
// run. False, nothing moved, when no line end follows (a last line without a
// line end is not returned).
bool ReadTextLine(std::string_view text, std::string& line, size_t& position);

// A whole file as text: UTF-8 kept as it is (a byte-order mark dropped),
// anything else read as Windows-1252 and converted to UTF-8; NUL bytes are
// kept (the readers refuse what holds one, and read on after it). False,
// text unchanged, when the file cannot be opened
// or read, is no regular file (refused before it is opened for reading, see
// ReadRegularFile), is empty or is 4 GiB or larger (no read goes further);
// `why`, when given, then says which. UTF-8 is read once into memory that
// holds it from then on (not filled first, not copied; a byte-order mark is
// passed over in place), so the text of a large import costs one pass over
// its bytes besides the check that it is UTF-8.
inline constexpr uint64_t kMaxTextFileBytes = (uint64_t{1} << 32) - 1;
class TextFile {
public:
    std::string_view Text() const
    {
        if (converted_)
            return utf8_;
        std::string_view text = bytes_.View();
        text.remove_prefix(start_);
        return text;
    }

private:
    friend bool ReadTextFile(const std::string& path, TextFile& text, FileReadResult* why);
    FileBytes bytes_;
    size_t start_ = 0;      // after a byte-order mark
    bool converted_ = false; // read as Windows-1252: the text is utf8_
    std::string utf8_;
};
bool ReadTextFile(const std::string& path, TextFile& text, FileReadResult* why = nullptr);

// True for a dotted IPv4 address (four groups of one to three digits; values
// not checked) or a host name of at least two non-empty dot-separated labels
// free of blanks, control white space, ( ) [ ] < > @ , ; : \ and ".
bool IsValidServerAddress(std::string_view text);

