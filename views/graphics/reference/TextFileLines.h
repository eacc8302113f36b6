#pragma once
// Line-by-line reading of the shipped text files of the reference data.

#include <functional>
#include <string>
#include <string_view>

// Calls visit with each line of the file, without its line end ("\n" or
// "\r\n"); false when the file cannot be opened. A line holding a NUL is
// not visited (its fields would read up to the NUL only), and one warning
// says how many such lines the file holds and where the first is.
bool ForEachTextFileLine(const std::string& path, const std::function<void(std::string_view)>& visit);

// The same over text held in memory (tests, fuzz targets); lines holding a
// NUL are left out without a word.
void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& visit);

// The number in a fixed-width field: leading blanks skipped, the longest valid
// prefix, 0 when blank or not a number; a field past the line's end is blank.
double FieldDouble(std::string_view line, std::size_t position, std::size_t width);
long FieldLong(std::string_view line, std::size_t position, std::size_t width);
unsigned long FieldUnsigned(std::string_view line, std::size_t position, std::size_t width);
// The field as text (shorter when the line ends inside it).
std::string_view Field(std::string_view line, std::size_t position, std::size_t width);
// True when the field holds nothing but blanks (or lies past the line's end).
bool FieldIsBlank(std::string_view line, std::size_t position, std::size_t width);
// The text without trailing blanks.
std::string_view TrimTrailingBlanks(std::string_view text);
