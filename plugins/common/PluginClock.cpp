/*
 * Gives either the system time or a simulated time, and shortens timer periods, from one
 * process-wide state behind a mutex. SetPluginTestClock anchors a start time to the steady clock,
 * and PluginUtcNow scales the time elapsed since then. The timer divisor is set apart from the
 * rate, so changing one leaves the other as it was.
 */
#include "plugins/common/PluginClock.h"

#include <cmath>
#include <mutex>

namespace {

struct ClockState {
    std::mutex mutex;
    bool testClock = false;
    std::chrono::system_clock::time_point start;
    std::chrono::steady_clock::time_point startedAt;
    double rate = 1.0;
    double divisor = 1.0;
};

ClockState& State()
{
    static ClockState state;
    return state;
}

} // namespace

std::chrono::system_clock::time_point PluginUtcNow()
{
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.testClock)
        return std::chrono::system_clock::now();
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - s.startedAt;
    // With rate 10, two real seconds give 2,000,000 * 10 microseconds, so the result is start plus
    // 20 seconds; rate 0 freezes the clock at start.
    return s.start + std::chrono::microseconds(static_cast<std::int64_t>(elapsed.count() * s.rate));
}

std::chrono::milliseconds PluginTimerPeriod(std::chrono::milliseconds nominal)
{
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.divisor <= 1.0)
        return nominal;
    const auto shortened = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(nominal.count() / s.divisor)));
    // 1000 ms with divisor 3 becomes 333 ms; 1 ms with divisor 10 rounds to 0 and is raised to 1.
    return std::max(shortened, std::chrono::milliseconds(1));
}

void SetPluginTestClock(std::int64_t startUnixMicroseconds, double rate)
{
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.testClock = true;
    s.start = std::chrono::system_clock::time_point(std::chrono::microseconds(startUnixMicroseconds));
    s.startedAt = std::chrono::steady_clock::now();
    s.rate = std::isfinite(rate) && rate >= 0 ? rate : 1.0;
}

void SetPluginTimerDivisor(double divisor)
{
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.divisor = std::isfinite(divisor) && divisor >= 1.0 ? divisor : 1.0;
}

void RestorePluginClock()
{
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.testClock = false;
    s.rate = 1.0;
    s.divisor = 1.0;
}
