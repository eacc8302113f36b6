/*
 * Turns cell values into text and puts cells and names in order. Both formatters fall back to
 * kNoValueText, and the comparisons return exactly -1, 0 or 1. CompareNameThenId settles empty
 * names first, then asks CompareNamesNoCase, and turns to the ids only when that finds a tie.
 */
#include "views/tables/RowTexts.h"

#include "model/astro/TimeHelpers.h"

#include <algorithm>
#include <cmath>

std::string RowDateText(double julianDate, bool local)
{
    std::string text;
    if (!FormatJulianDate(julianDate, text, false, local))
        return kNoValueText;
    return text;
}

std::string RowDurationText(double days)
{
    if (!std::isfinite(days))
        return kNoValueText;
    std::string text;
    FormatDuration(days, text);
    return text;
}

int CompareRowValues(std::optional<double> a, std::optional<double> b, bool reverse)
{
    const bool hasA = a && !std::isnan(*a);
    const bool hasB = b && !std::isnan(*b);
    // Settled before reverse is looked at: no value against 5.0 gives 1 in both directions.
    if (!hasA || !hasB)
        return hasA ? -1 : (hasB ? 1 : 0);
    const int order = *a < *b ? -1 : (*b < *a ? 1 : 0);
    return reverse ? -order : order;
}

int CompareNamesNoCase(std::string_view a, std::string_view b)
{
    // Upper-case ASCII folds to lower case, so "_" (0x5F) stays before letters.
    const auto fold = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    // Given both ends, mismatch stops at the shorter name, so the tests below must rule out an end
    // before *x and *y are read.
    const auto [x, y] =
        std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [&](char l, char r) { return fold(l) == fold(r); });
    if (x == a.end())
        return y == b.end() ? 0 : -1;
    if (y == b.end())
        return 1;
    return fold(*x) < fold(*y) ? -1 : 1;
}

int CompareNameThenId(const std::string& nameA, ObjectId idA, const std::string& nameB, ObjectId idB)
{
    if (nameA.empty() || nameB.empty()) {
        // Two empty names tie whatever their ids.
        if (nameA.empty() == nameB.empty())
            return 0;
        return nameA.empty() ? 1 : -1;
    }
    if (const int byName = CompareNamesNoCase(nameA, nameB); byName != 0)
        return byName;
    if (idA == idB)
        return 0;
    return idA < idB ? -1 : 1;
}
