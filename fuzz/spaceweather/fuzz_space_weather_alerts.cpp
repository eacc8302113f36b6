// The alerts product's reader and reporting rule on any reply, twice in a
// row through one tracker (the second pass meets the keys of the first), with
// every code ticked: the second pass reports and refuses no more than the
// first, and no reported line holds a NUL; also the validity-time reader on
// the raw bytes.

#include "views/spaceweather/SpaceWeatherProducts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    spaceweather::AlertTracker tracker;
    const auto all = [](const std::string&) { return true; };
    // 2024-05-10 18:00 UTC.
    constexpr int64_t now = 1715364000;
    spaceweather::NulNotes firstNul, secondNul;
    const std::vector<std::string> first = tracker.Process(text, now, all, &firstNul);
    for (const std::string& line : first)
        if (line.find('\0') != std::string::npos)
            std::abort();
    if (tracker.Process(text, now, all, &secondNul).size() > first.size() ||
        secondNul.refused.size() > firstNul.refused.size())
        std::abort();
    (void)spaceweather::ReadValidityTime(text);
    (void)spaceweather::ReadIssueDateTime(text);
    return 0;
}
