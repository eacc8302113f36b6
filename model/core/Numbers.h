#pragma once
// Locale-independent number parsing and printf-style formatting.
//
// The user-interface layer sets the process locale from the environment, so a
// comma decimal separator could otherwise reach files, protocols and parsers.
// Everything here works in the "C" locale whatever the process or thread uses.
// Safe to call from any thread.

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

// printf into a std::string, always with '.' as the decimal separator.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);

// strtod / strtol / strtoul with C-locale rules (leading blanks skipped, longest
// valid prefix, *end set like the C functions, hexadecimal, "inf" and "nan"
// read as they read them). Null text gives 0. Decimal numbers are read with
// std::from_chars (the same correctly rounded values, several times faster
// than the C library and without its locale); the rest, and values out of
// range, go to the C library.
double CStrToD(const char* text, char** end = nullptr);
long CStrToL(const char* text, char** end = nullptr, int base = 10);
unsigned long CStrToUL(const char* text, char** end = nullptr, int base = 10);
// The same as CStrToD on a text that need not end in a NUL and is never read
// past its end; *used (when given) is the length read, 0 when no number.
double CStrToD(std::string_view text, size_t* used = nullptr);
unsigned long CStrToUL(std::string_view text);

// Whole-text conversions: true only when the text (surrounding blanks allowed)
// is exactly one finite number in range; the out value is unchanged otherwise.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, int& value);
bool ParseInt64(std::string_view text, long long& value);

// A number that picks an object (a catalogue number, an observer id, a body
// key): true only when the whole text, blanks around it allowed, is decimal
// digits (no sign or exponent), optionally followed by a point and zeros only,
// whose value lies in low..high; value unchanged otherwise. "25544.0" (as
// spreadsheets and data-frame tools write a column of whole numbers with
// gaps) is 25544; "2.5544E+04", "25544.9", "25544abc" and "+25544" are
// refused: read by their leading digits they would name another object, and
// a spreadsheet's exponent form may already have rounded the number.
bool ParseUnsignedDigits(std::string_view text, uint32_t low, uint32_t high, uint32_t& value);

// Appends exactly what printf("%0*lld", width, value) writes, without the
// printf machinery: the element-set readers format texts for every record.
void AppendZeroPadded(std::string& text, long long value, int width);

// Shortest text that reads back to exactly the same double ("%.17g" at worst).
std::string FormatDoubleExact(double value);
// "%lg": six significant digits.
std::string FormatDoubleG6(double value);

// Halves away from zero: truncation plus 1 when the fraction is >= 0.5, minus 1
// when it is <= -0.5. Values beyond the int range give INT_MAX / INT_MIN, NaN
// gives 0. Inline and without branches on the fraction: timelines round
// every bar end of a screen, and the fraction is as good as random.
inline int RoundToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    const double whole = std::trunc(x);
    const double fraction = x - whole;
    return static_cast<int>(whole) + static_cast<int>(fraction >= 0.5) - static_cast<int>(fraction <= -0.5);
}

// Space, tab, CR, LF, VT or FF: the one blank test of the readers and parsers.
// Inline: the element-set readers call it for every character.
inline bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text without leading and trailing blanks (space, tab, CR, LF, VT, FF).
std::string_view TrimBlanks(std::string_view text);
