// The alerts product's reader and reporting rule on any reply, twice in a
// row through one tracker (the second pass meets the keys of the first), with
// every code ticked; also the validity-time reader on the raw bytes.

#include "views/spaceweather/SpaceWeatherProducts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    spaceweather::AlertTracker tracker;
    const auto all = [](const std::string&) { return true; };
    // 2024-05-10 18:00 UTC.
    constexpr int64_t now = 1715364000;
    const size_t first = tracker.Process(text, now, all).size();
    if (tracker.Process(text, now, all).size() > first)
        std::abort();
    (void)spaceweather::ReadValidityTime(text);
    (void)spaceweather::ReadIssueDateTime(text);
    return 0;
}
