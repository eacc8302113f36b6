/*
 * Reads the standard library's steady clock for elapsed time and its system clock for calendar
 * time, through one shared object that holds no state.
 */
#include "tracking/TrackingClock.h"

#include <chrono>

double SystemTrackingClock::MonotonicSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemTrackingClock::UtcSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const SystemTrackingClock& SystemTrackingClock::Instance() {
    static const SystemTrackingClock clock;
    return clock;
}
