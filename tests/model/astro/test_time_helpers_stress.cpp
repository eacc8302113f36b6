// The formatter and the display time zone are process-wide settings read by
// every thread that formats a time; the application changes them on its own
// thread. Run under ThreadSanitizer (label "threads").

#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class FixedFormatter final : public DateTimeFormatter {
public:
    bool FormatShortDate(const SystemTime&, std::string& text) const override { return (text = "date", true); }
    bool FormatTime24(const SystemTime&, std::string& text) const override { return (text = "time", true); }
    bool FormatDatePicture(const SystemTime&, std::string_view, std::string& text) const override
    {
        return (text = "dp", true);
    }
    bool FormatTimePicture(const SystemTime&, std::string_view, std::string& text) const override
    {
        return (text = "tp", true);
    }
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const override { return (local = utc, true); }
};

} // namespace

TEST(TimeHelpersStress, FormattingWhileTheSettingsChange)
{
    static const FixedFormatter fixed;
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            SystemTime t;
            t.year = 2024;
            t.month = 3;
            t.day = 5;
            t.hour = 12;
            int rounds = 0;
            // At least a few rounds even when the main thread finishes first.
            while (!stop.load() || rounds < 100) {
                ++rounds;
                std::string text;
                if (!FormatJulianDate(2451545.0, text, true, true))
                    ++unexpected;
                // Either formatter's text; the default's date depends on the zone.
                if (text != "date time" && !(text.size() == 19 && text[4] == '-' && text[10] == ' '))
                    ++unexpected;
                FormatDateTimePictures(t, "d", "H", " ", true, text);
                if (text != "dp tp" && !(text.size() >= 3 && text.find(' ') != std::string::npos))
                    ++unexpected;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        SetDateTimeFormatter(i % 2 ? &fixed : nullptr);
        SetDisplayTimeZone(i % 3 == 0 ? kDisplayTimeZoneLocal : kDisplayTimeZoneUtc);
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    SetDateTimeFormatter(nullptr);
    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    EXPECT_EQ(unexpected.load(), 0);
}
