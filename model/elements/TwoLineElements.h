#pragma once
// The two-line element format: two 69-column lines per object, read into and
// written from the mean-elements record. The reader tolerates the blanks that
// hand-made and older sets leave in numeric columns, takes the
// letter-and-four-digit catalogue numbers above 99999 ("Alpha-5": A0001 is
// 100001, Z9999 is 339999; I and O are not used), and refuses any line whose
// checksum is wrong. Free functions without state; any thread.

#include "model/elements/OrbitMeanElementsMessage.h"

#include <cstdint>
#include <string>
#include <string_view>

// Why a pair of lines was refused, with the line (1 or 2) and the columns
// (1-based, inclusive) to show the user.
enum class TwoLineError {
    None = 0,
    Line1Format,          // not 69 characters, or the checksum digit is wrong
    Line2Format,
    Line1Fields,          // a field of line 1 does not read (letters in numbers, ...)
    Line2Fields,
    NotFinite,            // a number reads as infinite (overflowing exponent)
    Exponent,             // a drag-term exponent without its sign column (" 1234599")
    EpochDay,             // day of year outside 1-366.99...
    CatalogMismatch,      // the two lines name different objects
    CatalogNumber,        // the catalogue number is not 1-339999
};

struct TwoLineErrorInfo {
    TwoLineError error = TwoLineError::None;
    int line = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};

// Fills record from two lines. On success sets the valid flag and the
// catalogue number and returns true. Never clears the valid flag; on failure
// the record may hold part of the fields and catalogNumber is not written
// (except for a catalogue number outside 1-339999, which is written).
bool ParseTwoLineElements(std::string_view line1, std::string_view line2, OrbitMeanElementsMessage& record,
    uint32_t& catalogNumber, TwoLineErrorInfo* why = nullptr);

// Line 1 or 2 of a record, 69 characters with its checksum; the empty text
// when the line number is neither 1 nor 2, the catalogue number cannot be
// written (0 or 340000 and above), the epoch lies outside 1957-2056 (line 1)
// or a field does not fit its columns. The classification is always written
// as U; a launch year outside 1957-2056 or unknown leaves the designator blank.
std::string FormatTwoLineElementLine(int lineNumber, const OrbitMeanElementsMessage& record, uint32_t catalogNumber);

// Exactly 69 characters whose last is the checksum digit of the first 68.
bool IsValidTwoLineElementLine(std::string_view line);
// Sum of the digits, each '-' counting 1, modulo 10.
int ComputeTwoLineChecksum(std::string_view text);

// The five catalogue columns: digits, or a capital letter (not I or O) and
// exactly four digits, blanks allowed before them and nothing after; 0 when
// neither reads.
uint32_t ParseCatalogNumber(std::string_view text);
// Why a pair refused with TwoLineError::CatalogNumber names no satellite, for
// the message log: the five columns of line 1 and the rule they break.
std::string TwoLineCatalogNumberRefusal(std::string_view line1);
// Five columns: "%05d" below 100000, letter and four digits up to 339999,
// "00000" (no number) from 340000.
std::string FormatCatalogNumber(uint32_t number);

// Two-digit years: 57-99 are 1957-1999, 0-56 and negative values 2000 + year,
// 100 and above unchanged.
int ExpandTwoDigitYear(int year);

// The eight-column drag-term field: mantissa sign, five digits after an
// implied decimal point, exponent sign and digit (0.00012345 -> " 12345-3").
// The empty text for a value the field cannot hold (not finite, 1e9 and
// above), which makes the line it goes into empty.
std::string FormatTwoLineExponent(double value);
