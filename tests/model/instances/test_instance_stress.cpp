// Pass lists and instances used by view workers and the user-interface
// thread at once: workers refresh passes, tracks, eclipses and close
// approaches while readers copy them and the interface edits the style.
// Every reader must see whole lists. Runs under ThreadSanitizer (label
// "threads").
#include "model/search/PassesInfoList.h"
#include "model/instances/SatelliteInstance.h"
#include "model/search/PassSearch.h"
#include "satellite_test_support.h"
#include "test_near_kepler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

PassInformation Pass(double aos)
{
    PassInformation p;
    p.found = true;
    p.aosTime = aos;
    p.losTime = aos + 0.5;
    return p;
}

// One list replaced whole by a writer while readers copy it: each copy is
// entirely the old or entirely the new list.
TEST(InstanceStress, PassListReadersSeeWholeLists)
{
    PassesInfoList shared;
    PassesInfoList a, b;
    for (int k = 0; k < 5; ++k)
        a.AddPass(Pass(1 + k));
    a.SetStart(1.0);
    for (int k = 0; k < 3; ++k)
        b.AddPass(Pass(10 + k));
    b.SetStart(10.0);
    shared = a;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const PassesInfoList copy(shared);
                const std::vector<PassInformation> passes = copy.GetPasses();
                const bool isA = passes.size() == 5 && copy.GetStart() == 1.0 && passes[0].aosTime == 1.0;
                const bool isB = passes.size() == 3 && copy.GetStart() == 10.0 && passes[0].aosTime == 10.0;
                if (!isA && !isB)
                    torn.fetch_add(1);
                PassInformation p;
                shared.GetPass(2, p);
                shared.GetCount();
            }
        });
    }
    for (int k = 0; k < 3000; ++k)
        shared = (k % 2) ? a : b;
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(InstanceStress, WorkersRefreshWhileInterfaceReadsAndEdits)
{
    auto iss = satellite_test::MakeSatellite("ISS-LIKE");
    ASSERT_TRUE(iss);
    kepler::Orbit own;
    own.semiMajorAxisKm = 7000.0;
    own.inclinationRad = 0.3;
    kepler::Orbit other = own;
    other.inclinationRad = 1.1;
    other.meanAnomalyAtEpochRad = -own.MeanMotionRadPerSec() * 0.4;
    auto a = kepler::KeplerSatellite::Make(100, own);
    auto b = kepler::KeplerSatellite::Make(200, other);
    const double sunKm[3] = {149597870.7, 0.0, 0.0};
    SunEphemeris sun(SunEphemeris::Fixed(sunKm));

    CSharedPtr<SatelliteInstance> passes(new SatelliteInstance(iss.Get(), nullptr));
    CSharedPtr<SatelliteInstance> kepler(new SatelliteInstance(a.Get(), nullptr));
    const GeodeticPosition observer = satellite_test::Observer(-0.1, 51.5, 20.0);
    const double t0 = 2460311.0;
    std::atomic<bool> stop{false};
    std::atomic<int> disorder{0};

    std::vector<std::thread> threads;
    // Two workers, as two views' workers would, each moving its own time.
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (int k = 0; k < 40; ++k) {
                const double t = t0 + 0.05 * k + 0.01 * w;
                passes->UpdatePassesForSpan(t, 1 + w, observer, *iss, 0.5, (k % 3) == 0, {});
                passes->UpdatePassesByCount(t, 10 + w, observer, *iss, 3, false, {});
                passes->UpdateTrackPositions(*iss, t, t + 0.03, 1e-3, w == 0);
                kepler->UpdateEclipses(t, *a, 0.3, &sun);
                kepler->UpdateNearCollisions(*a, *b, static_cast<int32_t>(own.epoch) + (k % 2), 1);
                CachedPassInformation c;
                c.valid = true;
                c.observer = observer;
                c.pass = Pass(t);
                passes->SetCachedPass(c);
                CachedPositionRecord r;
                r.valid = true;
                r.julianDate = t;
                passes->SetCachedPosition(r);
                passes->SetSelectionRange(true, k, -k, 1000.0 * k, 10.0, 20.0);
            }
        });
    }
    // Readers: the user-interface thread's tables, tooltips and maps.
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                PassesInfoList list;
                if (passes->GetPassList(1, list)) {
                    const auto all = list.GetPasses();
                    for (size_t k = 1; k < all.size(); ++k)
                        if (all[k].aosTime < all[k - 1].aosTime)
                            disorder.fetch_add(1);
                }
                PassInformation p;
                passes->GetPass(2, 0, p);
                passes->GetPassCount(10);
                EclipseInformation e;
                for (int k = 0; k < kepler->GetEclipseCount(); ++k)
                    kepler->GetEclipse(k, e);
                const auto summary = kepler->GetNearCollisions();
                for (size_t k = 1; k < summary.size(); ++k)
                    if (summary[k].approach.timeJulianDate < summary[k - 1].approach.timeJulianDate)
                        disorder.fetch_add(1);
                NearCollisionSummary s;
                kepler->LookupNearCollision(0, s);
                CachedPassInformation c;
                passes->GetCachedPass(observer, t0, c, false, nullptr, SystemTime{});
                CachedPositionRecord pos;
                passes->GetCachedPosition(observer, t0, pos, SystemTime{});
                double lon = 0;
                passes->GetSelectionRange(&lon, nullptr, nullptr, nullptr, nullptr);
                GeodeticPosition g;
                passes->GetTrackPosition(true, 3, g);
                passes->GetElevations();
                passes->GetAttributes();
            }
        });
    }
    // The interface edits the style and the selection mark.
    threads.emplace_back([&] {
        int k = 0;
        while (!stop.load()) {
            passes->SetElevationsText((k % 2) ? "10 20" : "5:15:25");
            auto attributes = passes->GetAttributes();
            attributes.color = static_cast<uint32_t>(k);
            passes->SetAttributes(attributes);
            passes->SetSelected(k % 2);
            pugi::xml_document doc;
            pugi::xml_node e = doc.append_child("ID25544");
            passes->SaveXml(e);
            ++k;
        }
    });
    threads[0].join();
    threads[1].join();
    stop = true;
    for (size_t k = 2; k < threads.size(); ++k)
        threads[k].join();
    EXPECT_EQ(disorder.load(), 0);
    EXPECT_GT(passes->GetPassCount(1), 0u);
    EXPECT_GT(kepler->GetNearCollisionCount(), 0);
    EXPECT_GT(kepler->GetEclipseCount(), 0);
}

// The pass at a time asked of one instance from several threads at once
// (the textual view's workers, the DDE server's and the command server's
// searches), at times inside and past the cached pass: every answer is the
// pass a search from that time finds. A pass found from another time inside
// it may end on another sample of the search's one-second grid.
TEST(InstanceStress, CachedOrSearchedPassFromManyThreads)
{
    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance());
    constexpr int kThreads = 4;
    constexpr int kTimes = 40;
    std::vector<double> times;
    for (int k = 0; k < kTimes; ++k)
        times.push_back(satellite_test::kEpoch + k * 0.011);
    std::vector<PassInformation> want(times.size());
    for (size_t k = 0; k < times.size(); ++k)
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, times[k], want[k], true, nullptr));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < kThreads; ++r) {
        threads.emplace_back([&, r] {
            for (int round = 0; round < 3; ++round) {
                for (size_t k = 0; k < times.size(); ++k) {
                    const size_t at = (k + static_cast<size_t>(r) * 7) % times.size();
                    CachedPassInformation record;
                    if (!instance->GetOrFindPass(*satellite, observer, times[at], true, {}, nullptr, record) ||
                        std::fabs(record.pass.losTime - want[at].losTime) > 2.0 * kSecondDays ||
                        times[at] > record.pass.losTime)
                        wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The screen worker and an output drawing the same satellite at dates far
// apart: each draws the track its own update stored, whatever the other
// stored in between.
TEST(InstanceStress, EachDrawingKeepsTheTrackItStored)
{
    kepler::Orbit orbit;
    orbit.semiMajorAxisKm = 7000.0;
    orbit.inclinationRad = 0.8;
    auto satellite = kepler::KeplerSatellite::Make(3, orbit);
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
    constexpr double kStep = 1e-3;
    std::atomic<int> foreign{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (int k = 0; k < 200; ++k) {
                const double t = orbit.epoch + 0.5 * w + 0.0005 * k;
                const PositionsInfoList track = instance->UpdateTrackPositions(*satellite, t, t + 0.02, kStep, true);
                if (track.IsEmpty() || !(track.GetFirstTime() > t) || track.GetFirstTime() > t + kStep + 1e-9)
                    foreign.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(foreign.load(), 0);
}

} // namespace
