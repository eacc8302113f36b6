#pragma once
// Broken-down UTC calendar time with 16-bit fields, the shape the element-set
// formats, the stores and the time helpers exchange. The day of week is carried
// along but never computed by the engine; comparisons ignore it.

#include <cstdint>

struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1-12
    uint16_t dayOfWeek = 0;  // 0 = Sunday; informational only
    uint16_t day = 0;        // 1-31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// A calendar time from its fields, day of week 0. No range check: callers
// that take outside values check them first.
constexpr SystemTime MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                    int milliseconds = 0)
{
    SystemTime time;
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    time.hour = static_cast<uint16_t>(hour);
    time.minute = static_cast<uint16_t>(minute);
    time.second = static_cast<uint16_t>(second);
    time.milliseconds = static_cast<uint16_t>(milliseconds);
    return time;
}
