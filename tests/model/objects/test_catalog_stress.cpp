// Satellites, the catalogue and groups used from several threads at once: the
// last release of a satellite on a worker while the catalogue deletes and
// replaces satellites, the first propagation from many threads, and element
// updates racing propagation. Also run under ThreadSanitizer.

#include "satellite_test_support.h"

#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace satellite_test;

namespace {

OrbitMeanElementsMessageNameId Named(const std::string& set, int32_t number, const std::string& epoch)
{
    OrbitMeanElementsMessageNameId record;
    static_cast<OrbitMeanElementsMessage&>(record) = ElementsOf(set);
    record.noradCatId = number;
    record.objectName = "S" + std::to_string(number);
    record.epoch = epoch;
    record.UpdateEpochJulianDate();
    return record;
}

TEST(CatalogStress, LastReleaseOnWorkersWhileTheCatalogueChanges)
{
    ReferenceCatalogs references;
    SatelliteCatalog catalog(&references);
    SatelliteGroupMap groups;
    constexpr int kNumbers = 200;
    for (int n = 1; n <= kNumbers; ++n)
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", n, "2024-01-01T12:00:00.000000"), true, false));

    std::atomic<bool> stop{false};
    std::atomic<long> propagated{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 rng(w);
            std::vector<CSharedPtr<Satellite>> held;
            while (!stop.load()) {
                const auto number = static_cast<uint32_t>(1 + rng() % kNumbers);
                CSharedPtr<Satellite> s = catalog.LookupShared(number);
                if (s) {
                    double r[3];
                    if (s->GetPositionVelocity(kEpoch + (rng() % 1000) / 1000.0, r, nullptr))
                        ++propagated;
                    (void)s->GetOwnerName();
                    held.push_back(std::move(s));
                }
                // Drop references in a different order, often the last one.
                if (held.size() > 8)
                    held.erase(held.begin() + static_cast<long>(rng() % held.size()));
            }
        });
    }

    // The workers are running before the changes start...
    while (propagated.load() < 50)
        std::this_thread::yield();
    // The "user-interface thread": deletes, re-adds and regroups.
    std::mt19937 rng(99);
    CSharedPtr<SatelliteGroup> group = groups.GetOrCreate("Stress");
    for (int round = 0; round < 300; ++round) {
        const auto number = static_cast<uint32_t>(1 + rng() % kNumbers);
        switch (round % 4) {
        case 0:
            catalog.Delete(number);
            break;
        case 1:
            catalog.UpdateFromElements(Named("ISS-LIKE", static_cast<int32_t>(number),
                                             "2024-01-0" + std::to_string(2 + round % 7) + "T00:00:00.000000"),
                                       true, false);
            break;
        case 2: {
            CSharedPtr<Satellite> s = catalog.LookupShared(number);
            if (s)
                group->AddSatellite(number, s.Get());
            break;
        }
        default:
            group->RemoveSatellite(number);
            groups.RefreshRecentLaunches(catalog, kEpoch);
            break;
        }
    }
    // ...and go on while everything is deleted.
    const long before = propagated.load();
    catalog.DeleteUnwanted(false, false, false, true, 0.0, kEpoch + 100.0);
    while (propagated.load() < before + 50 && catalog.GetCount() > 0)
        std::this_thread::yield();
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_GT(propagated.load(), 0);
    // What the group still holds stays usable after the catalogue let it go.
    group->ForEach([](uint32_t, Satellite* s) { EXPECT_FALSE(s->GetName().empty()); });
}

TEST(SatelliteStress, ManyThreadsAskForTheFirstPositionAtOnce)
{
    for (int repeat = 0; repeat < 20; ++repeat) {
        CSharedPtr<Satellite> s = MakeSatellite("MOLNIYA-LIKE");
        std::atomic<int> ready{0};
        std::vector<std::array<double, 3>> results(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < static_cast<int>(results.size())) {
                }
                double r[3] = {0, 0, 0};
                EXPECT_TRUE(s->GetPositionVelocity(kEpoch + 0.1, r, nullptr));
                results[i] = {r[0], r[1], r[2]};
            });
        }
        for (std::thread& t : threads)
            t.join();
        for (const auto& r : results)
            EXPECT_EQ(r, results[0]);
        EXPECT_EQ(s->GetSgp4InitialisationCount(), 1u) << "the state is built once for all threads";
    }
}

TEST(SatelliteStress, PositionsAlwaysBelongToOneWholeElementSet)
{
    CSharedPtr<Satellite> s = MakeSatellite("ISS-LIKE");
    const OrbitMeanElementsMessage a = ElementsOf("ISS-LIKE");
    const OrbitMeanElementsMessage b = ElementsOf("SUN-SYNC");
    const double t = kEpoch + 0.2;
    double ra[3], rb[3];
    {
        CSharedPtr<Satellite> pa(Satellite::CreateFromElements(nullptr, 1, "A", a, false));
        CSharedPtr<Satellite> pb(Satellite::CreateFromElements(nullptr, 2, "B", b, false));
        ASSERT_TRUE(pa->GetPositionVelocity(t, ra, nullptr));
        ASSERT_TRUE(pb->GetPositionVelocity(t, rb, nullptr));
    }
    std::atomic<bool> stop{false};
    std::atomic<long> mixed{0}, total{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                double r[3];
                if (!s->GetPositionVelocity(t, r, nullptr))
                    continue;
                ++total;
                const bool isA = r[0] == ra[0] && r[1] == ra[1] && r[2] == ra[2];
                const bool isB = r[0] == rb[0] && r[1] == rb[1] && r[2] == rb[2];
                if (!isA && !isB)
                    ++mixed;
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
        s->UpdateFromElements(i % 2 ? "A" : "B", i % 2 ? a : b, true);
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(mixed.load(), 0) << "positions from a state that did not match the elements, of " << total.load();
}

TEST(SatelliteStress, PositionRequestsRacingElementUpdatesNeverFail)
{
    // An update between a reader's initialisation and its propagation must
    // not send the reader round again (after three rounds it would give up
    // with a failure): the state is rebuilt under the propagator lock, where
    // no update can intervene. Every request succeeds, and each element set
    // is still initialised at most once.
    CSharedPtr<Satellite> s = MakeSatellite("ISS-LIKE");
    const OrbitMeanElementsMessage a = ElementsOf("ISS-LIKE");
    const OrbitMeanElementsMessage b = ElementsOf("SUN-SYNC");
    std::atomic<bool> stop{false};
    std::atomic<long> failed{0}, total{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                double r[3];
                ++total;
                if (!s->GetPositionVelocity(kEpoch + 0.2, r, nullptr))
                    ++failed;
            }
        });
    }
    constexpr int kUpdates = 5000;
    for (int i = 0; i < kUpdates; ++i)
        s->UpdateFromElements(i % 2 ? "A" : "B", i % 2 ? a : b, true);
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(failed.load(), 0) << "of " << total.load() << " requests";
    EXPECT_LE(s->GetSgp4InitialisationCount(), static_cast<uint32_t>(kUpdates + 1));
}

} // namespace

namespace {

TEST(CatalogStress, GroupsFilledFromInsideTheCatalogueWhileOthersRefreshThem)
{
    // The element-set worker fills a source group while it walks the
    // catalogue (catalogue lock, then group locks); the user-interface thread
    // refreshes the recent launches and reads names through the groups
    // (group locks, then the catalogue). Neither may wait for the other.
    ReferenceCatalogs references;
    SatelliteCatalog catalog(&references);
    SatelliteGroupMap groups;
    for (int n = 1; n <= 300; ++n) {
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", n, "2024-01-01T12:00:00.000000"), true, false));
        catalog.LookupShared(static_cast<uint32_t>(n))->SetLaunchDate(2023, 12, 1 + n % 28);
    }
    groups.GetOrCreate(SatelliteGroup::kRecentLaunchesName);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int round = 0; round < 200; ++round) {
            catalog.ForEach([&](uint32_t number, Satellite* satellite) {
                if (number % 3 == static_cast<uint32_t>(round % 3))
                    groups.GetOrCreate("Source " + std::to_string(round % 5))->AddSatellite(number, satellite);
            });
            groups.Remove("Source " + std::to_string((round + 2) % 5));
        }
        stop = true;
    });
    long names = 0;
    // At least one pass even when the worker is done before this thread runs.
    do {
        groups.RefreshRecentLaunches(catalog, kEpoch);
        groups.ForEach([&](const std::string&, SatelliteGroup* group) {
            group->ForEach([&](uint32_t, Satellite* satellite) { names += satellite->GetOwnerName().size() + 1; });
        });
    } while (!stop.load());
    worker.join();
    EXPECT_GT(names, 0);
    CSharedPtr<SatelliteGroup> recent = groups.LookupShared(SatelliteGroup::kRecentLaunchesName);
    EXPECT_GT(recent->GetCount(), 0u);
}

} // namespace
