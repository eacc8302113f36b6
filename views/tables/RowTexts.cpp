#include "views/tables/RowTexts.h"

#include "model/astro/TimeHelpers.h"

std::string RowDateText(double julianDate, bool local)
{
    std::string text;
    if (!FormatJulianDate(julianDate, text, false, local))
        return kNoValueText;
    return text;
}

std::string RowDurationText(double days)
{
    std::string text;
    FormatDuration(days, text);
    return text;
}
