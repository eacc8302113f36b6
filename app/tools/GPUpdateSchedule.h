#pragma once
// The schedule of automatic GP updates: a period and the UTC time the next
// update is due. The timer is re-armed in steps of at most a minute against
// that due time, so a period of any length (also beyond the 24.8 days a
// single timer can wait) fires when it is due, and a machine that slept past
// the due time catches up once when it wakes.
//
// User-interface thread.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class GPUpdateSchedule final : public QObject {
    Q_OBJECT
public:
    // The longest single wait before the due time is checked again.
    static constexpr int kMaxStepMs = 60000;

    // clock: seconds since 1970 UTC (the system clock when empty); due: what
    // to do when an update is due.
    GPUpdateSchedule(std::function<int64_t()> clock, std::function<void()> due, QObject* parent = nullptr);

    // Schedules the first update one period from now; a period of 0 or less
    // stops the schedule.
    void Start(int64_t periodSeconds);
    void Stop();
    bool IsActive() const { return periodSeconds_ > 0; }
    int64_t PeriodSeconds() const { return periodSeconds_; }
    // The UTC time of the next update (seconds since 1970); 0 when stopped.
    int64_t DueTime() const { return dueTime_; }
    int64_t Now() const;
    // The wait the timer is armed with (ms), or -1.
    int ArmedIntervalMs() const { return timer_.isActive() ? timer_.interval() : -1; }

    // What the timer runs: when the due time has come, the next one is set
    // one period after the due time (or after now, when the machine slept
    // through a whole period, so a sleep catches up once) and due() runs;
    // then the timer is re-armed.
    void CheckDue();

private:
    void Arm();

    std::function<int64_t()> clock_;
    std::function<void()> due_;
    QTimer timer_;
    int64_t periodSeconds_ = 0;
    int64_t dueTime_ = 0;
};
