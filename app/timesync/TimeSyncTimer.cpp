/*
 * Turns a unit and a count into a period and fires after each one, however many timer waits it
 * takes. Start makes the whole period remain, Arm takes off one wait and starts the single-shot
 * timer, and OnTimeout arms again until nothing remains.
 */
#include "app/timesync/TimeSyncTimer.h"

#include "model/core/StringIds.h"

#include <algorithm>

namespace {

constexpr TimeSyncUnit kUnits[kTimeSyncUnitCount] = {
    {0, IDS_INTERVAL_MINUTES, 60},
    {1, IDS_INTERVAL_HOURS, 3600},
    {2, IDS_INTERVAL_DAYS, 86400},
    {3, IDS_INTERVAL_WEEKS, 604800},
    {4, IDS_INTERVAL_MONTHS, 2592000},  // 30 days
};

}  // namespace

const TimeSyncUnit* TimeSyncUnits() { return kUnits; }

const TimeSyncUnit* FindTimeSyncUnit(int key)
{
    for (const TimeSyncUnit& unit : kUnits)
        if (unit.key == key)
            return &unit;
    return nullptr;
}

std::optional<std::int64_t> TimeSyncPeriodMs(int unitKey, int count)
{
    const TimeSyncUnit* unit = FindTimeSyncUnit(unitKey);
    if (!unit)
        return std::nullopt;
    // 100 months give 2592000 x 100 x 1000 = 259200000000 ms. The count is not checked against its
    // limits here.
    return unit->seconds * std::int64_t{count} * 1000;
}

std::int64_t NextTimerWaitMs(std::int64_t remainingMs) { return std::clamp<std::int64_t>(remainingMs, 0, kMaxTimerWaitMs); }

TimeSyncTimer::TimeSyncTimer(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TimeSyncTimer::OnTimeout);
}

void TimeSyncTimer::Start(std::int64_t periodMs)
{
    // At least 1, because a period of 0 marks a stopped timer.
    periodMs_ = std::max<std::int64_t>(periodMs, 1);
    remainingMs_ = periodMs_;
    Arm();
}

void TimeSyncTimer::Stop()
{
    timer_.stop();
    periodMs_ = remainingMs_ = 0;
}

void TimeSyncTimer::Arm()
{
    const std::int64_t wait = NextTimerWaitMs(remainingMs_);
    // Taken off in advance: with 3000000000 ms left, the wait is 2147483647 and 852516353 stay for
    // the next one.
    remainingMs_ -= wait;
    timer_.start(static_cast<int>(wait));
}

void TimeSyncTimer::OnTimeout()
{
    if (periodMs_ <= 0)
        return;
    if (remainingMs_ > 0) {
        Arm();
        return;
    }
    remainingMs_ = periodMs_;
    // The next period is armed before Fired goes out, so a slot that calls Stop or Start has the
    // last word.
    Arm();
    emit Fired();
}
