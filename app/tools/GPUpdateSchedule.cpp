/*
 * Start sets a due time, Arm starts the single-shot timer towards it, and each timeout runs
 * CheckDue, which arms again while a period is set.
 */
#include "app/tools/GPUpdateSchedule.h"

#include <algorithm>
#include <ctime>

GPUpdateSchedule::GPUpdateSchedule(std::function<int64_t()> clock, std::function<void()> due, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), due_(std::move(due))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &GPUpdateSchedule::CheckDue);
}

int64_t GPUpdateSchedule::Now() const
{
    return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
}

void GPUpdateSchedule::Start(int64_t periodSeconds)
{
    Stop();
    if (periodSeconds <= 0)
        return;
    periodSeconds_ = periodSeconds;
    dueTime_ = Now() + periodSeconds;
    Arm();
}

void GPUpdateSchedule::Stop()
{
    timer_.stop();
    periodSeconds_ = 0;
    dueTime_ = 0;
}

void GPUpdateSchedule::CheckDue()
{
    if (!IsActive())
        return;
    const int64_t now = Now();
    if (now >= dueTime_) {
        // With period 3600 and due time 10000, a check at 10005 gives 13600; a check at 20000
        // finds 13600 already past and gives 23600.
        dueTime_ += periodSeconds_;
        if (dueTime_ <= now)
            dueTime_ = now + periodSeconds_;
        if (due_)
            due_();
    }
    // due() may have stopped the schedule.
    if (IsActive())
        Arm();
}

void GPUpdateSchedule::Arm()
{
    // A due time already past gives a wait of 0, not a negative one.
    const int64_t remainingMs = std::max<int64_t>(0, dueTime_ - Now()) * 1000;
    timer_.start(static_cast<int>(std::min<int64_t>(remainingMs, kMaxStepMs)));
}
