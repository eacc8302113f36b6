#pragma once
// The proleptic Gregorian calendar's rules, once for the propagator's date
// routines and the engine's time helpers: the leap-year rule, month lengths
// and the integer Julian day number (the day starting at noon) of a date and
// back (Fliegel & Van Flandern, Comm. ACM 11, 657, 1968; every integer
// division truncates towards zero). Header only: nothing of it is exported
// from the propagator library.

#include <cstdint>

inline bool IsGregorianLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of month 1-12 of a year.
inline int DaysInGregorianMonth(int64_t year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1] + (month == 2 && IsGregorianLeapYear(year) ? 1 : 0);
}

inline int64_t GregorianDayNumber(int64_t y, int64_t m, int64_t d)
{
    const int64_t c = (m - 14) / 12;
    return d - 32075 + 1461 * (y + 4800 + c) / 4 + 367 * (m - 2 - 12 * c) / 12 - 3 * ((y + 4900 + c) / 100) / 4;
}

// The inverse of GregorianDayNumber, in integers, proleptic Gregorian before
// 1582 too: the calendar of the propagator's dates and of the 1601-based file
// time. The engine's JulianDateToSystemTime (model/astro/TimeHelpers.cpp) is
// a second inverse on purpose, not a copy: it reads a real Julian date and
// names a date before 1582-10-15 in the Julian calendar, as astronomers date
// such instants, which the propagator and the file time never do. The two
// give the same date for every day from 1582-10-15 on.
inline void GregorianDateFromDayNumber(int64_t jdn, int64_t& year, int64_t& month, int64_t& day)
{
    int64_t l = jdn + 68569;
    const int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const int64_t j = 80 * l / 2447;
    day = l - 2447 * j / 80;
    l = j / 11;
    month = j + 2 - 12 * l;
    year = 100 * (n - 49) + i + l;
}
