#pragma once
// The computer's clock as the time server reads and sets it. Setting sits behind
// this interface so that only the real clock can ever step the system time:
// the recording clock (the executable's --recording-clock switch) and the
// tests' fakes only note the time they were given.
//
// Thread safety: a clock is used by the one thread that serves calls.

#include "model/core/SystemTime.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// One reading of a clock: the UTC calendar time to the millisecond (truncated)
// and the rest below the millisecond, which keeps the measured delay of a fast
// exchange from coming out negative.
struct ClockReading {
    SystemTime utc;
    std::uint32_t subMillisecondNs = 0;  // 0-999,999
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading Now() const = 0;
    // Sets the clock to a UTC calendar time; 0 on success, else an errno value.
    virtual int SetUtc(const SystemTime& utc) = 0;
};

// CLOCK_REALTIME. Setting needs CAP_SYS_TIME (EPERM without it), made
// effective for the one call that sets the clock.
class RealClock final : public Clock {
public:
    ClockReading Now() const override;
    int SetUtc(const SystemTime& utc) override;
};

// Reads CLOCK_REALTIME but never sets it: each time it would set is kept and,
// when a report stream is given, written to it as one line
//   "Chronolink: recording clock: 2024-05-01 12:00:00.123 UTC (1714564800123 ms since 1970)"
// Harmless in any process: it can only prevent a change.
class RecordingClock final : public Clock {
public:
    explicit RecordingClock(std::FILE* report = nullptr) : report_(report) {}
    ClockReading Now() const override;
    int SetUtc(const SystemTime& utc) override;
    const std::vector<SystemTime>& Recorded() const { return recorded_; }

private:
    std::FILE* report_;
    std::vector<SystemTime> recorded_;
};

// The current CLOCK_REALTIME.
ClockReading CurrentUtcTime();

// Milliseconds since 1970-01-01 00:00:00 UTC of a calendar time (proleptic
// Gregorian, no range check beyond the fields' own).
long long UtcMillisecondsSince1970(const SystemTime& utc);
// The inverse; the day of week is filled in (0 = Sunday).
SystemTime UtcFromMillisecondsSince1970(long long milliseconds);

// True when the process holds CAP_SYS_TIME in its permitted set, so that the
// real clock can be set (it is raised into the effective set only for that).
bool HoldsSystemTimeCapability();

// The helper needs nothing of root but setting the clock: every capability
// but CAP_SYS_TIME leaves every set (the bounding and ambient sets too), and
// CAP_SYS_TIME stays only permitted, not effective; no program it might
// start can gain privileges. 0, or the errno value of the failed step.
int KeepOnlySystemTimeCapability();
