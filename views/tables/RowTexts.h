#pragma once
// The texts the table rows share, without Qt: the placeholder of a cell that
// has no value, dates and durations as every table shows them, and the
// orders of cells and names.
// Any thread: the formatters read only their arguments and the time settings.

#include "model/core/ObjectId.h"

#include <optional>
#include <string>
#include <string_view>

// A cell that has no value.
inline constexpr char kNoValueText[] = "---";

// A Julian date (UTC) as the user's short date and 24-hour time, unrounded,
// in local time when local is set; kNoValueText when it cannot be shown.
std::string RowDateText(double julianDate, bool local);

// A span in days as "m:ss", or "h:mm:ss" from one hour (FormatDuration);
// kNoValueText for one that is not a finite number.
std::string RowDurationText(double days);

// The order of two cells of a sorted column: -1, 0 or 1 as a sorts before,
// with or after b, reversed for reverse. A cell without a value (none, or
// not a number) sorts after every cell with one whichever the direction,
// and such cells are equal among themselves: a strict weak ordering, which
// std::stable_sort and a neighbour-only sortedness check both need.
int CompareRowValues(std::optional<double> a, std::optional<double> b, bool reverse);

// Two names, -1, 0 or 1, the order of every name column that ignores case:
// ASCII letters without regard to case, every other byte as it is (UTF-8 in
// code-point order), a name before a longer one it begins. The same in every
// locale: strcasecmp follows the process locale, and under a Turkish one
// leaves "I" unfolded, so "ISS" would sort before "AQUA".
int CompareNamesNoCase(std::string_view a, std::string_view b);

// A non-empty name before an empty one, names by CompareNamesNoCase, equal
// names by id (smaller first). -1, 0 or 1.
int CompareNameThenId(const std::string& nameA, ObjectId idA, const std::string& nameB, ObjectId idB);
