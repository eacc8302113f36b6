#include "views/tables/RowTexts.h"

#include "model/astro/TimeHelpers.h"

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
    if (!hasA || !hasB)
        return hasA ? -1 : (hasB ? 1 : 0);
    const int order = *a < *b ? -1 : (*b < *a ? 1 : 0);
    return reverse ? -order : order;
}
