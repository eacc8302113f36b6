// Calendars, the leap-seconds model (ET - UTC from the pool's DELTET variables),
// str2et_c and et2utc_c.
#include "internal.hpp"
#include "spice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skyvane::spice::detail {
namespace {

// Division that rounds toward minus infinity, where plain C++ division rounds toward zero:
// floorDiv(-1, 4) is -1, not 0. The calendar formulas below count on this for years and day
// numbers below zero. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Julian day numbers (the day that starts at the noon of the civil date).
std::int64_t jdnGregorian(std::int64_t y, int m, int d)
{
    // a is 1 for January and February and 0 otherwise, which moves those months to the end of the
    // previous year. Years then start in March, so a leap day falls last and the month term (153 *
    // mm + 2) / 5 needs no leap case. For 2000-01-01, a = 1, yy = 6799 and mm = 10, and the sum
    // comes to 2451545.
    const std::int64_t a = floorDiv(14 - m, 12);
    const std::int64_t yy = y + 4800 - a;
    const std::int64_t mm = m + 12 * a - 3;
    return d + floorDiv(153 * mm + 2, 5) + 365 * yy + floorDiv(yy, 4) - floorDiv(yy, 100) + floorDiv(yy, 400) - 32045;
}

std::int64_t jdnJulian(std::int64_t y, int m, int d)
{
    const std::int64_t a = floorDiv(14 - m, 12);
    const std::int64_t yy = y + 4800 - a;
    const std::int64_t mm = m + 12 * a - 3;
    // The same March-based count, but every fourth year is a leap year, so there are no century
    // terms and the closing constant differs.
    return d + floorDiv(153 * mm + 2, 5) + 365 * yy + floorDiv(yy, 4) - 32083;
}

// Day counts in this code are relative to this day, so day 0 is 2000-01-01 and earlier days are
// negative.
constexpr std::int64_t kJdnJ2000Day = 2451545;        // 2000-01-01
constexpr std::int64_t kJdnGregorianStart = 2299161;  // 1582-10-15

// Chooses the calendar for a civil date: Gregorian from 1582-10-15 on, Julian before.
// civilFromDays makes the same cut through kJdnGregorianStart, and the two must agree for dates to
// survive a round trip.
bool isGregorian(std::int64_t y, int m, int d)
{
    return y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
}

// Follows the calendar in force: before 1582 each fourth year is a leap year, so 1500 counts as
// one, while 1900 does not. Year 0 and negative years follow the four-year rule too.
bool isLeapYear(std::int64_t y)
{
    if (y < 1582) return floorDiv(y, 4) * 4 == y;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must already be known to lie in 1..12, since it indexes the table directly; parseCalendar
// checks the month first.
int daysInMonth(std::int64_t y, int m)
{
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : len[m - 1];
}

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// ---- leap seconds -------------------------------------------------------------------

struct LeapModel {
    // Pool generation this model was built from; leapModel rebuilds when the pool reports another.
    // The default of 0 goes with ok = false, so a pool still at generation 0 yields no model.
    std::uint64_t generation = 0;
    bool ok = false;
    double deltaTA = 0, k = 0, eb = 0, m0 = 0, m1 = 0;
    // Runs parallel to epochs: deltas[i] applies from epochs[i] until the next entry. In a model
    // with ok set, both are non-empty and the epochs strictly increase.
    std::vector<double> deltas;   // TAI - UTC, seconds
    std::vector<double> epochs;   // UTC day starts, formal seconds past J2000
};

// ET - TT: the kernel's periodic term K sin(E), E = M + EB sin(M), M = M0 + M1 t.
double periodic(const LeapModel& lm, double t)
{
    // M is in radians and t in seconds past J2000. The result cannot exceed |K| in size, so a
    // caller may pass ET for t and be off by no more than that.
    const double m = lm.m0 + lm.m1 * t;
    return lm.k * std::sin(m + lm.eb * std::sin(m));
}

// Bounds of a leap-seconds model that the calendar code can work with: TAI - UTC
// within an hour, at most a minute between neighbouring entries (so a UTC day
// stays within a minute of 86400 s), and epochs within 10,000 years of J2000.
constexpr double kMaxDeltaAt = 3600.0;
constexpr double kMaxDeltaAtStep = 60.0;
// With days of 86400 s this comes to about 3.16e11 seconds either side of J2000.
constexpr double kMaxLeapEpoch = 10000.0 * 365.25 * kSecondsPerDay;
constexpr double kMaxDeltaTA = 3600.0;

}  // namespace

// Returns text naming the first fault in the pool's DELTET variables, or an empty string. A
// variable that is absent is no fault here; leapModel is what demands the full set. The range
// tests are written as !(x <= limit), a form that a NaN also fails.
std::string leapSecondsFault()
{
    auto numbers = [](const char* name, const PoolValue*& v) -> std::string {
        // v is set even when the text returned is empty: null then means the variable is absent,
        // which is why each range test below checks v first.
        v = poolFind(name);
        if (v == nullptr) return {};
        if (v->isString || v->numbers.empty()) return std::string(name) + " is not numeric";
        for (double x : v->numbers)
            if (!std::isfinite(x)) return std::string(name) + " holds a value that is not finite";
        return {};
    };
    const PoolValue* v = nullptr;
    std::string fault;
    if (!(fault = numbers("DELTET/DELTA_T_A", v)).empty()) return fault;
    if (v != nullptr && !(std::fabs(v->numbers[0]) <= kMaxDeltaTA)) return "DELTET/DELTA_T_A is out of range";
    if (!(fault = numbers("DELTET/K", v)).empty()) return fault;
    if (v != nullptr && !(std::fabs(v->numbers[0]) <= 1.0)) return "DELTET/K is out of range";
    if (!(fault = numbers("DELTET/EB", v)).empty()) return fault;
    if (v != nullptr && !(std::fabs(v->numbers[0]) < 1.0)) return "DELTET/EB is out of range";
    if (!(fault = numbers("DELTET/M", v)).empty()) return fault;
    // M0 and M1 are both needed by periodic, so a single value or a longer list is refused.
    if (v != nullptr && v->numbers.size() != 2) return "DELTET/M does not hold two values";
    if (!(fault = numbers("DELTET/DELTA_AT", v)).empty()) return fault;
    if (v == nullptr) return {};
    const std::vector<double>& at = v->numbers;
    // The list alternates count, date, count, date, so an odd length means some pair is broken,
    // and the loop below reads at[i + 1] without a further check.
    if (at.size() % 2 != 0) return "DELTET/DELTA_AT does not hold pairs of a count and a date";
    for (size_t i = 0; i < at.size(); i += 2) {
        // Entries are numbered from 1 by pair, so i = 4 is reported as entry 3.
        const std::string entry = "DELTET/DELTA_AT entry " + std::to_string(i / 2 + 1);
        if (!(std::fabs(at[i]) <= kMaxDeltaAt)) return entry + ": TAI - UTC " + fmtGeneral(at[i]) + " s is out of range";
        if (!(std::fabs(at[i + 1]) <= kMaxLeapEpoch)) return entry + ": the date is out of range";
        // The first pair has no predecessor. From the second on, at[i - 1] is the previous date
        // and at[i - 2] the previous count.
        if (i == 0) continue;
        if (!(at[i + 1] > at[i - 1])) return entry + ": the date is not later than the one before";
        if (!(std::fabs(at[i] - at[i - 2]) <= kMaxDeltaAtStep))
            return entry + ": TAI - UTC changes by more than " + fmtGeneral(kMaxDeltaAtStep) + " s";
    }
    return {};
}

namespace {

// Returns the model for the current pool, or null if variables are missing or faulty. The one
// static instance is refilled in place, so a returned pointer shows new contents after a pool
// change and should not be kept. There is no lock here; str2et_c and et2utc_c hold the state lock
// around their calls.
const LeapModel* leapModel()
{
    static LeapModel lm;
    if (lm.generation == poolGeneration())
        return lm.ok ? &lm : nullptr;
    lm = LeapModel();
    // Recorded before anything is checked, so a failure is remembered too and the pool is not
    // examined again until its generation changes.
    lm.generation = poolGeneration();
    if (!leapSecondsFault().empty())
        return nullptr;
    auto scalar = [](const char* name, double& out) {
        const PoolValue* v = poolFind(name);
        if (v == nullptr || v->isString || v->numbers.empty()) return false;
        out = v->numbers[0];
        return true;
    };
    const PoolValue* at = poolFind("DELTET/DELTA_AT");
    const PoolValue* m = poolFind("DELTET/M");
    bool good = scalar("DELTET/DELTA_T_A", lm.deltaTA) && scalar("DELTET/K", lm.k) &&
                scalar("DELTET/EB", lm.eb) && m != nullptr && !m->isString && m->numbers.size() == 2 &&
                at != nullptr && !at->isString && !at->numbers.empty() && at->numbers.size() % 2 == 0;
    if (good) {
        lm.m0 = m->numbers[0];
        lm.m1 = m->numbers[1];
        for (size_t i = 0; i < at->numbers.size(); i += 2) {
            lm.deltas.push_back(at->numbers[i]);
            lm.epochs.push_back(at->numbers[i + 1]);
            // deltaAtForDay and etToUtc stop scanning at the first entry that is too late, which
            // gives the right entry only while the dates rise.
            if (i > 0 && !(lm.epochs.back() > lm.epochs[lm.epochs.size() - 2])) good = false;
        }
    }
    lm.ok = good;
    return good ? &lm : nullptr;
}

// Signals the error itself when there is no model, so callers just return false and must not
// signal a second one.
const LeapModel* requireLeapModel()
{
    const LeapModel* lm = leapModel();
    if (lm == nullptr)
        signalError("SPICE(NOLEAPSECONDS)",
                    "The leap-seconds variables DELTET/DELTA_T_A, DELTET/K, DELTET/EB, DELTET/M and "
                    "DELTET/DELTA_AT are missing from the kernel pool or malformed. Load a leap-seconds kernel.");
    return lm;
}

// TAI - UTC in effect at the start of a UTC day.
double deltaAtForDay(const LeapModel& lm, std::int64_t day)
{
    // J2000 is at noon, so midnight at the start of day n is n * 86400 - 43200; day 0 starts at
    // -43200.
    const double start = double(day) * kSecondsPerDay - 43200.0;
    // Days before the first entry take that entry's count. etToUtc does the same, which keeps the
    // two directions consistent.
    double d = lm.deltas[0];
    for (size_t i = 0; i < lm.epochs.size() && lm.epochs[i] <= start; ++i) d = lm.deltas[i];
    return d;
}

// Length of a UTC day from the change of TAI - UTC across it. If the count goes from 31 to 32 at
// 1999-01-01, day -366 (1998-12-31) lasts 86400 + 32 - 31 = 86401 s.
double dayLength(const LeapModel& lm, std::int64_t day)
{
    return kSecondsPerDay + deltaAtForDay(lm, day + 1) - deltaAtForDay(lm, day);
}

// ---- parsing ------------------------------------------------------------------------

enum class TimeSystem { Utc, Tdb, Tdt };

// A time as read from text: day counts from 2000-01-01 and sod is seconds since that day's
// midnight. sod can reach 86400 or more for a calendar text that names a leap second. UTC applies
// when the text has no label.
struct Parsed {
    std::int64_t day = 0;
    double sod = 0;
    TimeSystem system = TimeSystem::Utc;
};

// An empty string is not a number here, and signs and decimal points are refused as well, so "12:"
// or "-5" fails where this is used.
bool isDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Accepts the full name or a leading part of it with at least three letters, which is the fewest
// that tell MAR from MAY and JUN from JUL. The word must already be upper case. Returns 1..12, or
// 0 for no match.
int monthFromWord(std::string_view w)
{
    static const char* const full[12] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                         "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    if (w.size() < 3) return 0;
    for (int i = 0; i < 12; ++i) {
        const std::string_view f(full[i]);
        if (w.size() <= f.size() && f.substr(0, w.size()) == w) return i + 1;
        if (w == "SEPT" && i == 8) return 9;
    }
    return 0;
}

bool stripSystem(std::string& s, TimeSystem& sys)
{
    // Tests for a label and also cuts it off when it matches, so the chain of calls below removes
    // at most one. The label must follow a blank and have text before it; otherwise s stays as it
    // is and sys keeps the caller's value.
    auto ends = [&](const char* label) {
        const std::string l(label);
        if (s.size() > l.size() && s.compare(s.size() - l.size(), l.size(), l) == 0 &&
            (s[s.size() - l.size() - 1] == ' ' || s[s.size() - l.size() - 1] == '\t')) {
            s.erase(s.size() - l.size());
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
            return true;
        }
        return false;
    };
    if (ends("UTC")) sys = TimeSystem::Utc;
    else if (ends("TDB") || ends("ET")) sys = TimeSystem::Tdb;
    else if (ends("TDT") || ends("TT")) sys = TimeSystem::Tdt;
    return true;
}

// "JD 2451545.25": the integer and fraction are kept apart so the day keeps its precision.
bool parseJulianDate(std::string_view num, Parsed& out)
{
    const size_t dot = num.find('.');
    std::string_view ip = num.substr(0, dot);
    std::string_view fp = dot == std::string_view::npos ? std::string_view() : num.substr(dot + 1);
    long long whole = 0;
    double frac = 0;
    bool negative = !ip.empty() && ip[0] == '-';
    if (!fp.empty() && !isDigits(fp)) {
        // Exponent forms: take the plain double.
        double jd;
        // The bound keeps the cast to an integer within range and also refuses a NaN.
        if (!parseDouble(num, jd) || !(std::fabs(jd) <= 1e9)) return false;
        whole = static_cast<long long>(std::floor(jd));
        frac = jd - double(whole);
    } else {
        if (ip.empty() || ip == "-" || ip == "+") whole = 0;
        else if (!parseInt(ip, whole)) return false;
        if (!fp.empty() && !parseDouble(std::string("0.") + std::string(fp), frac)) return false;
        // The sign has to be carried by the fraction as well: in "-0.5" the whole part reads as 0
        // and would lose it. "-2.5" becomes -2 and -0.5.
        if (negative) frac = -frac;
    }
    if (whole > 100000000LL || whole < -100000000LL) return false;
    // The civil day starts half a day before the Julian day number's noon.
    double dayFrac = frac + 0.5;
    // "2451545.25" gives day 0 and dayFrac 0.75, that is 18:00 on 2000-01-01. "2451544.5" gives
    // day -1 and dayFrac 1.0, which the floor below turns into day 0 at midnight.
    std::int64_t day = whole - kJdnJ2000Day;
    const double fl = std::floor(dayFrac);
    day += static_cast<std::int64_t>(fl);
    dayFrac -= fl;
    out.day = day;
    out.sod = dayFrac * kSecondsPerDay;
    return true;
}

// Writes its outputs only on success. seconds repeats the seconds field on its own, so that the
// caller can recognise a leap second. A lone "12" is noon, since missing minutes and seconds count
// as zero.
bool parseClock(std::string_view t, double& sod, double& seconds)
{
    // hh[:mm[:ss[.fff]]]
    if (std::count(t.begin(), t.end(), ':') > 2) return false;
    std::string_view parts[3];
    int n = 0;
    size_t pos = 0;
    while (n < 3) {
        const size_t c = t.find(':', pos);
        parts[n++] = t.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos);
        if (c == std::string_view::npos) { pos = t.size(); break; }
        pos = c + 1;
    }
    long long h = 0, m = 0;
    double s = 0;
    if (!isDigits(parts[0]) || !parseInt(parts[0], h) || h > 23) return false;
    if (n >= 2 && (!isDigits(parts[1]) || !parseInt(parts[1], m) || m > 59)) return false;
    // Seconds up to but not including 61 pass, because this function does not know the date;
    // whether a value of 60 or more is real is settled by parseCalendar and parseTime.
    if (n >= 3) {
        if (parts[2].empty() || parts[2][0] == '-' || parts[2][0] == '+' || !parseDouble(parts[2], s) || s < 0 || s >= 61)
            return false;
    }
    seconds = s;
    sod = double(h) * 3600 + double(m) * 60 + s;
    return true;
}

// Calendar and ISO texts. Returns an empty string on success, else what is wrong.
std::string parseCalendar(std::string s, Parsed& out, bool allowSystem)
{
    // The label has to go before the text is split, or it would be taken for a stray word.
    // parseKernelDate passes false, so a labelled kernel date is refused.
    if (allowSystem) stripSystem(s, out.system);
    // "1986-102 // 16:31:09" and ISO "T" between date and clock become blanks.
    for (size_t p; (p = s.find("//")) != std::string::npos;) s.replace(p, 2, 1, ' ');
    // Only a T between two digits is replaced, so the T in OCT or AUGUST stays. The text must
    // already be upper case.
    for (size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] == 'T' && s[i - 1] >= '0' && s[i - 1] <= '9' && s[i + 1] >= '0' && s[i + 1] <= '9') s[i] = ' ';
    // Tokens: words and numbers; blanks, commas, slashes and dashes separate them.
    std::vector<std::string> toks;
    std::string cur;
    auto flush = [&] { if (!cur.empty()) { toks.push_back(cur); cur.clear(); } };
    // A dash only separates here, so no token can carry a minus sign.
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == ',' || c == '/' || c == '-') flush();
        else cur.push_back(c);
    }
    flush();
    if (toks.empty()) return "no date";
    // The clock is the token with a colon, or a lone number after a full date.
    std::string clock;
    std::vector<std::string> date;
    // The clock has to come last: once one is seen, another token of either kind is an error.
    for (const std::string& t : toks) {
        if (t.find(':') != std::string::npos) {
            if (!clock.empty()) return "two clock fields";
            clock = t;
        } else if (!clock.empty()) {
            return "unexpected '" + t + "' after the time of day";
        } else {
            date.push_back(t);
        }
    }
    std::int64_t year = 0;
    int month = 0, dom = 0, doy = 0;
    std::vector<std::string> nums;
    int wordMonth = 0;
    size_t wordIndex = 0;
    for (size_t i = 0; i < date.size(); ++i) {
        const std::string& t = date[i];
        if (isDigits(t)) { nums.push_back(t); continue; }
        const int m = monthFromWord(t);
        if (m == 0 || wordMonth != 0) return "unrecognised word '" + t + "'";
        wordMonth = m;
        // Count of numbers seen before the month word, used below to tell "1999 JAN 5" from "JAN 5
        // 1999".
        wordIndex = nums.size();
    }
    auto yearLike = [](const std::string& t) { return t.size() >= 3 || std::stoll(t) > 31; };
    // The expansion goes by the number of digits, not the value: "49" is 2049 and "50" is 1950,
    // but "0050" is the year 50.
    auto toYear = [](const std::string& t) {
        long long y = std::stoll(t);
        if (t.size() <= 2) y += y >= 50 ? 1900 : 2000;   // two-digit years: 1950..2049
        return std::int64_t(y);
    };
    // Must run before the lambdas above are called: with at most six digits, stoll cannot overflow
    // and the casts to int fit.
    for (const std::string& t : nums)
        if (t.size() > 6) return "number '" + t + "' too long";
    size_t used = 0;
    if (wordMonth != 0) {
        if (nums.size() < 2) return "incomplete date";
        month = wordMonth;
        // Finds the year among the two numbers around the month word. "1999 JAN 5" takes the first
        // branch, "1 JAN 99" and "JAN 5 1999" the second, "1999 5 JAN" the third. "1 JAN 05" is
        // refused, since neither number has three digits or exceeds 31.
        const std::string& a = nums[0];
        const std::string& b = nums[1];
        if (wordIndex == 1 && yearLike(a)) { year = toYear(a); dom = int(std::stoll(b)); }
        else if (yearLike(b)) { dom = int(std::stoll(a)); year = toYear(b); }
        else if (yearLike(a)) { year = toYear(a); dom = int(std::stoll(b)); }
        else return "cannot tell the year from the day";
        used = 2;
    } else {
        if (nums.size() < 2 || nums[0].size() < 3) return "date must start with a year";
        year = toYear(nums[0]);
        // Without a month word, a year and just one more number is a day of the year, so "1986-05"
        // is 5 January. "1986-102 12" also lands there, because its second number has three
        // digits, and the 12 is left over as an hour.
        if (nums.size() >= 3 && nums[1].size() <= 2) {
            month = int(std::stoll(nums[1]));
            dom = int(std::stoll(nums[2]));
            used = 3;
        } else {
            doy = int(std::stoll(nums[1]));
            used = 2;
        }
    }
    if (used < nums.size()) {
        // A bare hour after the date ("2000-01-01T12").
        if (used + 1 == nums.size() && clock.empty() && nums[used].size() <= 2) clock = nums[used];
        else return "unexpected number '" + nums[used] + "'";
    }
    std::int64_t day;
    // doy stays 0 unless the day-of-year form was read. A text such as "2000-000" therefore goes
    // to the other branch, where month is still 0 and the date is refused.
    if (doy != 0) {
        if (doy < 1 || doy > (isLeapYear(year) ? 366 : 365)) return "day of year out of range";
        day = daysFromCivil(year, 1, 1) + doy - 1;
    } else {
        if (month < 1 || month > 12) return "month out of range";
        if (dom < 1 || dom > daysInMonth(year, month)) return "day of month out of range";
        day = daysFromCivil(year, month, dom);
    }
    // sec is kept beside sod for the leap-second test: 23:59:60 gives 86400 - 60 = 86340, the
    // start of the last minute, while 12:30:60 gives 44940 and is refused.
    double sod = 0, sec = 0;
    if (!clock.empty() && !parseClock(clock, sod, sec)) return "bad time of day '" + clock + "'";
    // Only the last minute of a day can hold a leap second; the caller checks the day.
    if (sec >= 60.0 && sod - sec != 86340.0) return "seconds out of range";
    out.day = day;
    out.sod = sod;
    return {};
}

}  // namespace

std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    return (isGregorian(y, m, d) ? jdnGregorian(y, m, d) : jdnJulian(y, m, d)) - kJdnJ2000Day;
}

// Inverse of daysFromCivil, in integer steps. In the Gregorian branch n counts 400-year cycles in
// quarters (centuries), i the years within one, and jj the March-based month. Day 0 gives n = 68,
// i = 99, jj = 11, then d = 1, m = 1 and y = 2000.
void civilFromDays(std::int64_t days, std::int64_t& y, int& m, int& d)
{
    const std::int64_t j = days + kJdnJ2000Day;
    if (j >= kJdnGregorianStart) {
        std::int64_t l = j + 68569;
        const std::int64_t n = floorDiv(4 * l, 146097);
        l = l - floorDiv(146097 * n + 3, 4);
        const std::int64_t i = floorDiv(4000 * (l + 1), 1461001);
        l = l - floorDiv(1461 * i, 4) + 31;
        const std::int64_t jj = floorDiv(80 * l, 2447);
        d = int(l - floorDiv(2447 * jj, 80));
        l = floorDiv(jj, 11);
        m = int(jj + 2 - 12 * l);
        y = 100 * (n - 49) + i + l;
    } else {
        // Julian dates have only the four-year cycle of 1461 days. The last such day, 2299160,
        // gives dd = 6382, e = 217 and mm = 7, which is 1582-10-04.
        const std::int64_t c = j + 32082;
        const std::int64_t dd = floorDiv(4 * c + 3, 1461);
        const std::int64_t e = c - floorDiv(1461 * dd, 4);
        const std::int64_t mm = floorDiv(5 * e + 2, 153);
        d = int(e - floorDiv(153 * mm + 2, 5) + 1);
        m = int(mm + 3 - 12 * floorDiv(mm, 10));
        y = dd - 4800 + floorDiv(mm, 10);
    }
}

// Yields formal seconds past J2000, where each day has 86400 s, the scale of LeapModel::epochs.
// 1999-JAN-1 is day -365 and gives -31579200. A leap second has no place on that scale, so a sod
// of a full day or more is refused.
bool parseKernelDate(std::string_view text, double& seconds)
{
    Parsed p;
    const std::string err = parseCalendar(upperTrim(text), p, false);
    if (!err.empty() || p.sod >= kSecondsPerDay) return false;
    seconds = double(p.day) * kSecondsPerDay + p.sod - 43200.0;
    return true;
}

bool utcToEt(const UtcTime& utc, double& et)
{
    const LeapModel* lm = requireLeapModel();
    if (lm == nullptr) return false;
    // The count is that of the start of the day, so inside a leap second, where sod is 86400 or
    // more, TAI runs on without a jump. With a count of 32 and DELTA_T_A of 32.184, noon UTC on
    // day 0 gives TT = 64.184.
    const double tai = (double(utc.day) * kSecondsPerDay - 43200.0) + utc.sod + deltaAtForDay(*lm, utc.day);
    const double tt = tai + lm->deltaTA;
    et = tt + periodic(*lm, tt);
    return true;
}

// TT needs the leap-seconds model as well, because the constants of the periodic term come from
// it.
bool ttToEt(double tt, double& et)
{
    const LeapModel* lm = requireLeapModel();
    if (lm == nullptr) return false;
    et = tt + periodic(*lm, tt);
    return true;
}

bool etToUtc(double et, UtcTime& utc)
{
    const LeapModel* lm = requireLeapModel();
    if (lm == nullptr) return false;
    // This limit also keeps the later conversions to an integer day in range.
    if (!std::isfinite(et) || std::fabs(et) > 1e14) {
        signalError("SPICE(INVALIDEPOCH)", "The ephemeris time " + fmtGeneral(et) + " is out of range.");
        return false;
    }
    // Invert ET = TT + periodic(TT) by fixed-point steps.
    double tt = et - periodic(*lm, et);
    // The first step evaluated the term at ET, off by up to |K| seconds; this one evaluates it at
    // the nearer TT just found.
    tt = et - periodic(*lm, tt);
    const double tai = tt - lm->deltaTA;
    size_t i = 0;
    bool found = false;
    for (size_t k = 0; k < lm->epochs.size(); ++k) {
        // Entry k begins at the TAI instant epochs[k] + deltas[k], with its own new count. During
        // an inserted second the search therefore still stops at the previous entry.
        if (lm->epochs[k] + lm->deltas[k] <= tai) { i = k; found = true; }
        else break;
    }
    const double u = tai - (found ? lm->deltas[i] : lm->deltas[0]);
    // The model's values are checked at load; this keeps the day count in range
    // whatever they are.
    if (!(std::fabs(u) <= 2e14)) {
        signalError("SPICE(INVALIDEPOCH)", "The ephemeris time " + fmtGeneral(et) + " has no UTC in the loaded leap-seconds model.");
        return false;
    }
    // With counts 31 then 32 at date E, TAI = E + 31.5 is before E + 32, so the old count applies
    // and u = E + 0.5. That is past E, hence second 86400.5 of the previous day. The first entry
    // inserts no second, as earlier days share its count.
    if (found && i + 1 < lm->epochs.size() && u >= lm->epochs[i + 1]) {
        // Inside an inserted leap second: the last second of the previous day.
        const double next = lm->epochs[i + 1] + 43200.0;
        utc.day = static_cast<std::int64_t>(std::llround(next / kSecondsPerDay)) - 1;
        utc.sod = kSecondsPerDay + (u - lm->epochs[i + 1]);
        return true;
    }
    // Moves the origin from noon to midnight, so that the floor gives the civil day, for negative
    // times too.
    const double v = u + 43200.0;
    utc.day = static_cast<std::int64_t>(std::floor(v / kSecondsPerDay));
    utc.sod = v - double(utc.day) * kSecondsPerDay;
    // Rounding in the division can lift v to the next whole day and leave a tiny negative
    // remainder.
    if (utc.sod < 0) utc.sod = 0;
    return true;
}

// Text for an ephemeris time as a TDB calendar date. It uses no leap-seconds model, so it works
// with an empty pool and signals no error.
std::string describeEt(double et)
{
    if (!std::isfinite(et) || std::fabs(et) > 1e14) return fmtGeneral(et) + " (TDB seconds past J2000)";
    const double v = et + 43200.0;
    const std::int64_t day = static_cast<std::int64_t>(std::floor(v / kSecondsPerDay));
    const double sod = v - double(day) * kSecondsPerDay;
    std::int64_t y;
    int m, d;
    civilFromDays(day, y, m, d);
    // Seconds and milliseconds are cut, not rounded, so 59.9996 shows as 59.999 and no carry into
    // the next minute is needed.
    const int whole = int(sod);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%lld %s %02d %02d:%02d:%02d.%03d TDB", static_cast<long long>(y), kMonths[m - 1], d,
                  whole / 3600, whole / 60 % 60, whole % 60, int((sod - whole) * 1000));
    return buf;
}

}  // namespace skyvane::spice::detail

using namespace skyvane::spice::detail;

namespace {

bool parseTime(const char* str, double& et)
{
    std::string s = upperSqueeze(str);
    Parsed p;
    auto fail = [&](const std::string& why) {
        signalError("SPICE(UNPARSEDTIME)", "The time text '" + std::string(str) + "' could not be read: " + why + ".");
        return false;
    };
    if (s.size() > 200) return fail("too long");
    // Julian dates: "JD 2451545.0", "JDTDB 2451545.0", "JD 2451545.0 TDB".
    if (s.compare(0, 2, "JD") == 0) {
        std::string rest = s.substr(2);
        if (rest.compare(0, 3, "TDB") == 0) { p.system = TimeSystem::Tdb; rest.erase(0, 3); }
        else if (rest.compare(0, 3, "TDT") == 0) { p.system = TimeSystem::Tdt; rest.erase(0, 3); }
        else if (rest.compare(0, 3, "UTC") == 0) { p.system = TimeSystem::Utc; rest.erase(0, 3); }
        // A label after the number is read later than one joined to JD, so it wins if both are
        // present.
        stripSystem(rest, p.system);
        const std::string num = upperTrim(rest);
        if (num.empty() || num.find(' ') != std::string::npos || !parseJulianDate(num, p))
            return fail("the Julian date '" + num + "' is not a number");
    } else {
        const std::string err = parseCalendar(s, p, true);
        if (!err.empty()) return fail(err);
    }
    switch (p.system) {
    case TimeSystem::Tdb:
        // TDB is ET itself, so this path works without a leap-seconds kernel; the other two
        // systems need one.
        et = double(p.day) * kSecondsPerDay - 43200.0 + p.sod;
        return true;
    case TimeSystem::Tdt:
        return ttToEt(double(p.day) * kSecondsPerDay - 43200.0 + p.sod, et);
    case TimeSystem::Utc: {
        const LeapModel* lm = requireLeapModel();
        if (lm == nullptr) return false;
        // Lets 23:59:60 through only on a day that has that second: sod 86400 is below a length of
        // 86401 but not below 86400. Julian dates skip the test, since their fraction is scaled to
        // 86400 s.
        if (p.sod >= dayLength(*lm, p.day) && s.compare(0, 2, "JD") != 0)
            return fail("the seconds exceed the length of that UTC day");
        return utcToEt(UtcTime{p.day, p.sod}, et);
    }
    }
    return false;
}

// The sign does not count toward the width, so pad(-44, 4) is "-0044". A longer number is not cut.
std::string pad(long long v, int width)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), '0');
    return v < 0 ? "-" + s : s;
}

}  // namespace

extern "C" {

// The lock is held for the whole call, which also guards the static model in leapModel. On failure
// *et is left as it was, and the error has already been signalled.
void str2et_c(ConstSpiceChar* str, SpiceDouble* et)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(str, "str", "str2et_c"))
        return;
    if (et == nullptr) {
        signalError("SPICE(NULLPOINTER)", "Pointer argument et of str2et_c is null.");
        return;
    }
    double v;
    if (parseTime(str, v))
        *et = v;
}

void et2utc_c(SpiceDouble et, ConstSpiceChar* format, SpiceInt prec, SpiceInt lenout, SpiceChar* utcstr)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(format, "format", "et2utc_c"))
        return;
    if (utcstr == nullptr || lenout < 2) {
        signalError(utcstr == nullptr ? "SPICE(NULLPOINTER)" : "SPICE(STRINGTOOSHORT)",
                    "The output string of et2utc_c is null or shorter than 2 characters.");
        return;
    }
    const std::string f = upperTrim(format);
    if (f != "C" && f != "D" && f != "J" && f != "ISOC" && f != "ISOD") {
        signalError("SPICE(INVALIDTIMEFORMAT)", "The et2utc_c format '" + std::string(format) +
                                                    "' is not one of C, D, J, ISOC, ISOD.");
        return;
    }
    // Fourteen digits is the most that fits: a day of 86400 s in units of 1e-14 s is 8.64e18, just
    // under the 64-bit limit of about 9.22e18.
    const int p = prec < 0 ? 0 : prec > 14 ? 14 : prec;
    UtcTime utc;
    if (!etToUtc(et, utc))
        return;
    long long scale = 1;
    for (int i = 0; i < p; ++i) scale *= 10;
    std::string out;
    if (f == "J") {
        // A civil day starts at half past the previous Julian day number: day 0 at midnight is
        // 2451544 + 0.5, and at noon frac reaches 1.0 and carries to 2451545.
        std::int64_t whole = utc.day + kJdnJ2000Day - 1;
        double frac = 0.5 + utc.sod / kSecondsPerDay;
        while (frac >= 1.0) { frac -= 1.0; ++whole; }
        long long units = std::llround(frac * double(scale));
        // Rounding may reach a full unit: 0.99996 with four digits becomes 10000 and has to carry
        // into the day. With no digits this rounds to the nearest whole day.
        if (units >= scale) { units -= scale; ++whole; }
        out = "JD " + std::to_string(whole);
        if (p > 0) out.append(1, '.').append(pad(units, p));
    } else {
        // Not null here, because etToUtc has just succeeded with the same model and nothing since
        // has touched the pool.
        const LeapModel* lm = requireLeapModel();
        std::int64_t day = utc.day;
        const double len = dayLength(*lm, day);
        // Rounds the whole time of day before splitting it, so carries come out right.
        // 23:59:59.9996 with three digits becomes 86400000 units: on an ordinary day that is
        // 00:00:00.000 of the next, on a day of 86401 s it is 23:59:60.000.
        long long units = std::llround(utc.sod * double(scale));
        const long long lenUnits = std::llround(len * double(scale));
        if (units >= lenUnits) { units -= lenUnits; ++day; }
        const long long secs = units / scale;
        const long long fracUnits = units % scale;
        long long hh, mm, ss;
        // Seconds past 86400 stay in minute 23:59 as second 60 and up; plain division would give
        // hour 24.
        if (secs >= 86400) { hh = 23; mm = 59; ss = 60 + (secs - 86400); }
        else { hh = secs / 3600; mm = secs / 60 % 60; ss = secs % 60; }
        std::int64_t y;
        int mo, d;
        civilFromDays(day, y, mo, d);
        const int doy = int(day - daysFromCivil(y, 1, 1)) + 1;
        std::string clock = pad(hh, 2) + ":" + pad(mm, 2) + ":" + pad(ss, 2);
        if (p > 0) clock.append(1, '.').append(pad(fracUnits, p));
        if (f == "C") out = pad(y, 4) + " " + kMonths[mo - 1] + " " + pad(d, 2) + " " + clock;
        else if (f == "D") out = pad(y, 4) + "-" + pad(doy, 3) + " // " + clock;
        else if (f == "ISOC") out = pad(y, 4) + "-" + pad(mo, 2) + "-" + pad(d, 2) + "T" + clock;
        else out = pad(y, 4) + "-" + pad(doy, 3) + "T" + clock;
    }
    copyOut(out, lenout, utcstr);
}

}  // extern "C"
