#pragma once
// What the space-weather tests share: times in seconds since 1970 and as the
// alert lines show them, and one day member of a scales product.

#include "model/astro/TimeHelpers.h"
#include "views/spaceweather/SpaceWeatherProducts.h"

#include <gtest/gtest.h>

#include <string>

namespace swdata {

inline int64_t Seconds(int year, int month, int day, int hour, int minute)
{
    const std::optional<int64_t> seconds = spaceweather::UtcSeconds(MakeSystemTime(year, month, day, hour, minute));
    EXPECT_TRUE(seconds.has_value());
    return seconds.value_or(0);
}

// A time as the report lines show it (short date and 24-hour time, UTC).
inline std::string Shown(int64_t seconds)
{
    std::string text;
    EXPECT_TRUE(FormatTime64(seconds, text, false));
    return text;
}

// One day member of the scales product, stamped 2024-05-10 16:54:00.
inline std::string Day(const std::string& key, const std::string& members)
{
    return "\"" + key + "\":{\"DateStamp\":\"2024-05-10\",\"TimeStamp\":\"16:54:00\"" + members + "}";
}

} // namespace swdata
