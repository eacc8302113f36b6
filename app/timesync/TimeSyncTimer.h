#pragma once
// The automated synchronisation's period and the timer that reaches it.
//
// A period is the unit's seconds x the number of units x 1000 ms, in 64 bits:
// 100 months (about 8.2 years) is far beyond the 2^31 - 1 ms a single timer
// can wait, so the timer re-arms for what is left until the whole period has
// passed, and only then fires.
//
// User-interface thread.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>

// The units in combo order; the key is what the settings store.
struct TimeSyncUnit {
    int key;
    int textId;
    std::int64_t seconds;
};
inline constexpr int kTimeSyncUnitCount = 5;
const TimeSyncUnit* TimeSyncUnits();  // kTimeSyncUnitCount entries
const TimeSyncUnit* FindTimeSyncUnit(int key);

inline constexpr int kMinTimeSyncIntervals = 1;
inline constexpr int kMaxTimeSyncIntervals = 100;

// The period in ms, or nothing for a unit that is not in the table.
std::optional<std::int64_t> TimeSyncPeriodMs(int unitKey, int count);

// The longest single wait of the timer.
inline constexpr std::int64_t kMaxTimerWaitMs = 2147483647;
// The next wait when `remainingMs` of the period are left.
std::int64_t NextTimerWaitMs(std::int64_t remainingMs);

// Timer IDT_TIME_SYNC: fires every period, however long.
class TimeSyncTimer final : public QObject {
    Q_OBJECT
public:
    explicit TimeSyncTimer(QObject* parent = nullptr);

    void Start(std::int64_t periodMs);
    void Stop();
    bool IsActive() const { return timer_.isActive(); }
    std::int64_t PeriodMs() const { return periodMs_; }
    // What is left of the period after the wait now running.
    std::int64_t RemainingAfterWaitMs() const { return remainingMs_; }
    // Ends the wait now running, as if it had elapsed (tests).
    void ElapseWaitForTest() { OnTimeout(); }

signals:
    void Fired();

private:
    void Arm();
    void OnTimeout();

    QTimer timer_;
    std::int64_t periodMs_ = 0;
    std::int64_t remainingMs_ = 0;
};
