#include "views/tables/RowTexts.h"

#include "model/astro/TimeHelpers.h"

#include <cmath>
#include <strings.h>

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

int CompareNameThenId(const std::string& nameA, ObjectId idA, const std::string& nameB, ObjectId idB)
{
    if (nameA.empty() || nameB.empty()) {
        if (nameA.empty() == nameB.empty())
            return 0;
        return nameA.empty() ? 1 : -1;
    }
    const int byName = strcasecmp(nameA.c_str(), nameB.c_str());
    if (byName != 0)
        return byName < 0 ? -1 : 1;
    if (idA == idB)
        return 0;
    return idA < idB ? -1 : 1;
}
