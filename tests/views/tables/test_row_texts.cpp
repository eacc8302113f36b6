// The texts every table row shares: the placeholder of an empty cell, dates
// as the engine formats them (the placeholder where it cannot) and durations.
#include "views/tables/RowTexts.h"

#include "model/astro/TimeHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(RowTexts, NoValueIsThreeDashes)
{
    EXPECT_EQ(std::string(kNoValueText), "---");
}

TEST(RowTexts, DateIsTheEngineTextOrTheNoValuePlaceholder)
{
    const double cases[] = {2451545.0, 2460000.25, 2461387.999994, std::nan(""),
                            std::numeric_limits<double>::infinity()};
    for (const double julianDate : cases) {
        for (const bool local : {false, true}) {
            std::string want = kNoValueText;
            FormatJulianDate(julianDate, want, false, local);
            EXPECT_EQ(RowDateText(julianDate, local), want) << "JD " << julianDate << " local " << local;
        }
    }
    EXPECT_EQ(RowDateText(std::nan(""), false), "---");
    EXPECT_NE(RowDateText(2451545.0, false), "---");
}

TEST(RowTexts, DurationIsMinutesOrHoursWithSeconds)
{
    const struct {
        double seconds;
        const char* want;
    } cases[] = {{0, "0:00"}, {90, "1:30"}, {3599.4, "59:59"}, {3661, "1:01:01"}, {-90, "-1:30"}, {90061, "25:01:01"}};
    for (const auto& c : cases)
        EXPECT_EQ(RowDurationText(c.seconds / 86400.0), c.want) << c.seconds << " s";
}
