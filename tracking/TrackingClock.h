#pragma once
// The clocks the tracking core reads: real elapsed time for the preposition
// throttle (monotonic, so a system clock set back does not stop it) and the
// calendar time of the rotor log lines. Tests replace both.

#include <cstdint>

class TrackingClock {
public:
    virtual ~TrackingClock() = default;
    // Seconds on a clock that never goes back.
    virtual double MonotonicSeconds() const = 0;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UtcSeconds() const = 0;
};

class SystemTrackingClock final : public TrackingClock {
public:
    double MonotonicSeconds() const override;
    std::int64_t UtcSeconds() const override;
    static const SystemTrackingClock& Instance();
};
