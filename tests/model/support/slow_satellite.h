#pragma once
// A satellite whose pass searches wait until the test lets them go (or
// five seconds, unless told otherwise), for the tests that show a long search keeps the event loop
// turning: it counts its searches and, given a lock, notes whether that lock
// was free while it searched.

#include "model/objects/Satellite.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace satellite_test {

class SlowSatellite : public Satellite {
public:
    SlowSatellite(const std::shared_ptr<SatelliteRegistry>& registry, uint32_t number,
                  const OrbitMeanElementsMessage& elements)
        : Satellite(registry, number, "SLOW", elements, false)
    {
    }
    // Each pass search asks first whether the orbit can be seen.
    bool CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous) override
    {
        ++searches;
        const auto until = std::chrono::steady_clock::now() + holdLimit;
        while (!released.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (lock) {
            std::unique_lock held(*lock, std::try_to_lock);
            lockFree = held.owns_lock();
        }
        return Satellite::CanBeVisibleFrom(observer, geosynchronous);
    }

    std::atomic<bool> released{false};
    std::atomic<int> searches{0};
    // How long a search waits at most for its release; set before it starts.
    std::chrono::milliseconds holdLimit{5000};
    // Set before the search starts.
    std::recursive_mutex* lock = nullptr;
    std::atomic<bool> lockFree{false};
};

} // namespace satellite_test
