// A near-collision view's worker screening day after day into its satellite
// instances while the user-interface thread reads the summaries and element
// sets change ("GP data changed" from another thread). Readers must see whole
// records in time order. Runs under ThreadSanitizer (label "threads").
#include "model/instances/SatelliteInstance.h"
#include "model/search/NearCollisionScreening.h"
#include "test_near_kepler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

TEST(NearCollisionScreeningStress, ReadersSeeWholeSummariesWhileTheWorkerScreens)
{
    std::vector<CSharedPtr<KeplerSatellite>> satellites;
    for (uint32_t k = 0; k < 12; ++k) {
        Orbit o;
        o.semiMajorAxisKm = 7000.0;
        // Planes crossing on one node line, each 0.3 s behind the one before.
        o.inclinationRad = (10.0 + 7.0 * k) * kepler::kDeg;
        o.meanAnomalyAtEpochRad = -o.MeanMotionRadPerSec() * 0.3 * k;
        satellites.push_back(KeplerSatellite::Make(k + 1, o));
    }
    std::vector<CSharedPtr<SatelliteInstance>> instances;
    std::vector<NearCollisionTarget> targets;
    for (uint32_t k = 0; k < 3; ++k) {
        instances.emplace_back(new SatelliteInstance(satellites[k].Get(), nullptr));
        targets.push_back({CSharedPtr<Satellite>(satellites[k].Get()), instances.back().Get()});
    }
    std::atomic<uint64_t> now{0};
    NearCollisionScreeningOptions options;
    options.clockMs = [&] { return now.load(); };
    options.threads = 2;
    options.gridStepSeconds = 120.0;
    NearCollisionScreening screening(options);
    auto snapshot = [&] {
        std::vector<CHeldPtr<Satellite>> out;
        for (auto& s : satellites)
            out.emplace_back(s.Get());
        return out;
    };

    std::atomic<bool> stop{false};
    std::atomic<int> disorder{0}, reads{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                for (const auto& instance : instances) {
                    const auto all = instance->GetNearCollisions();
                    for (size_t k = 1; k < all.size(); ++k)
                        if (all[k - 1].approach.timeJulianDate > all[k].approach.timeJulianDate)
                            disorder.fetch_add(1);
                    NearCollisionSummary s;
                    if (instance->LookupNearCollision(instance->GetNearCollisionCount() - 1, s) && !s.approach.found)
                        disorder.fetch_add(1);
                    instance->GetScreenedDays();
                }
                reads.fetch_add(1);
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop.load()) {
            screening.NoteGPDataChanged();
            std::this_thread::yield();
        }
    });

    std::atomic<int> cancelPolls{0};
    for (int step = 0; step < 7; ++step) {
        now += 2500;
        const double viewDate = kepler::kEpoch + 0.4 * step;
        // Every third run is cancelled part way (not the last).
        const auto result = screening.Run(targets, viewDate, 2, snapshot,
                                          [&] { return step % 3 == 2 && cancelPolls.fetch_add(1) > 5; });
        EXPECT_NE(result.outcome, NearCollisionScreening::Outcome::NotDue);
        EXPECT_NE(result.outcome, NearCollisionScreening::Outcome::Failed);
    }
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(disorder.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(instances[0]->GetNearCollisionCount(), 0);
}

} // namespace
