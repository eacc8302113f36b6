#pragma once
// Times shown in the computer's zone. A test makes its process's zone
// Asia/Kathmandu (UTC+5:45 all year since 1986: a whole-hour slip, a sign
// slip or a time left in UTC all show), reads a place once with the display
// zone in UTC and once in local time, and expects the second reading to be
// the first with every date and time moved 5 h 45 min on. Nothing depends on
// the machine's own zone: TZ is set for the test and put back after it.

#include "model/astro/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace localtime_test {

constexpr long kKathmanduOffsetSeconds = 5 * 3600 + 45 * 60;

// Every "YYYY-MM-DD hh:mm:ss" of a text moved by the given seconds; count
// receives how many there were.
inline std::string ShiftTimes(const std::string& text, long seconds, int* count = nullptr)
{
    static const std::regex kTime(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}))");
    std::string out;
    auto last = text.cbegin();
    int found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kTime), end; it != end; ++it) {
        const std::smatch& m = *it;
        std::tm tm{};
        tm.tm_year = std::stoi(m[1]) - 1900;
        tm.tm_mon = std::stoi(m[2]) - 1;
        tm.tm_mday = std::stoi(m[3]);
        tm.tm_hour = std::stoi(m[4]);
        tm.tm_min = std::stoi(m[5]);
        tm.tm_sec = std::stoi(m[6]);
        const time_t moved = timegm(&tm) + seconds;
        std::tm after{};
        gmtime_r(&moved, &after);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &after);
        out.append(last, m[0].first);
        out += buffer;
        last = m[0].second;
        ++found;
    }
    out.append(last, text.cend());
    if (count)
        *count = found;
    return out;
}

// Whether a text read in local time is the text read in UTC with every time
// moved to Kathmandu's, and the UTC reading showed a time at all.
inline ::testing::AssertionResult IsKathmanduTimeOf(const std::string& utc, const std::string& local)
{
    int count = 0;
    const std::string want = ShiftTimes(utc, kKathmanduOffsetSeconds, &count);
    if (count == 0)
        return ::testing::AssertionFailure() << "no time in the UTC reading \"" << utc << "\"";
    if (local != want)
        return ::testing::AssertionFailure() << "in local time \"" << local << "\", want \"" << want
                                             << "\" (in UTC \"" << utc << "\")";
    return ::testing::AssertionSuccess();
}

// The process's zone as Kathmandu for the scope's life, the display zone in
// UTC until ShowLocal; both are put back at the end.
class KathmanduZone {
public:
    KathmanduZone()
    {
        if (const char* zone = std::getenv("TZ"))
            oldZone_ = zone;
        ::setenv("TZ", "Asia/Kathmandu", 1);
        ::tzset();
        oldDisplay_ = GetDisplayTimeZone();
        SetDisplayTimeZone(kDisplayTimeZoneUtc);
    }
    ~KathmanduZone()
    {
        SetDisplayTimeZone(oldDisplay_);
        if (oldZone_)
            ::setenv("TZ", oldZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    KathmanduZone(const KathmanduZone&) = delete;
    KathmanduZone& operator=(const KathmanduZone&) = delete;

    // The display zone setting: local time or UTC.
    static void ShowLocal(bool local) { SetDisplayTimeZone(local ? kDisplayTimeZoneLocal : kDisplayTimeZoneUtc); }

private:
    std::optional<std::string> oldZone_;
    int oldDisplay_ = kDisplayTimeZoneUtc;
};

} // namespace localtime_test
