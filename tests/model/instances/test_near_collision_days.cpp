// The screened days a satellite instance keeps for a near-collision view:
// storing, trimming to the window, new element sets, and the summary that
// the view reads through LookupNearCollision and GetNearCollisionCount.
#include "model/instances/SatelliteInstance.h"
#include "model/search/NearCollisionScreening.h"
#include "test_near_kepler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

// Checks how a satellite instance keeps near-collision results by day and turns them into one
// summary ordered by time. The fixture tests store hand-made approaches under a day number and a
// set of elements, then trim or overwrite them and read back both the summary and the list of
// days. Stored days belong to one element set, so a change of elements discards them. The last
// test lets the screening scheduler fill the instance and compares the summary with a direct
// search on the same pair.
ScreenedPartnerApproach Approach(uint32_t partner, double time, double distance)
{
    ScreenedPartnerApproach a;
    a.partner = partner;
    a.approach.found = true;
    a.approach.timeJulianDate = time;
    a.approach.missDistanceKm = distance;
    return a;
}

// Member order matters: the instance and the elements are both initialised from own, so it has to
// be declared first.
struct NearCollisionDays : ::testing::Test {
    CSharedPtr<KeplerSatellite> own = KeplerSatellite::Make(10, Orbit{});
    CSharedPtr<SatelliteInstance> instance{new SatelliteInstance(own.Get(), nullptr)};
    MeanElements elements = own->GetMeanElements();

    std::vector<double> Times() const
    {
        std::vector<double> times;
        // Reads by index up to the count, as a view would. EXPECT is used because ASSERT needs a
        // function returning void.
        for (int k = 0; k < instance->GetNearCollisionCount(); ++k) {
            NearCollisionSummary s;
            EXPECT_TRUE(instance->LookupNearCollision(k, s));
            times.push_back(s.approach.timeJulianDate);
        }
        return times;
    }
};

TEST_F(NearCollisionDays, StoredDaysMakeTheSummaryInTimeOrder)
{
    // Day 101 is stored before day 100 on purpose, so the ascending times below show that the
    // summary is sorted and not left in storing order.
    instance->StoreScreenedDay(101, elements, {Approach(7, 101.2, 3.0), Approach(8, 101.7, 1.0)});
    instance->StoreScreenedDay(100, elements, {Approach(9, 100.5, 2.0)});
    EXPECT_EQ(Times(), (std::vector<double>{100.5, 101.2, 101.7}));
    NearCollisionSummary s;
    ASSERT_TRUE(instance->LookupNearCollision(1, s));
    EXPECT_EQ(s.otherNumber, 7);
    EXPECT_DOUBLE_EQ(s.approach.missDistanceKm, 3.0);
    // Three entries occupy indices 0 to 2, so 3 is just past the end. A failed look-up must also
    // clear the record, which still held partner 7 from the call above.
    EXPECT_FALSE(instance->LookupNearCollision(3, s));
    EXPECT_EQ(s.otherNumber, 0);
    EXPECT_FALSE(s.approach.found);
    // A day stored again replaces what it held.
    instance->StoreScreenedDay(101, elements, {});
    EXPECT_EQ(Times(), (std::vector<double>{100.5}));
    // Day 101 now has no approaches but still counts as screened, which keeps "nothing found"
    // distinct from "not yet looked at".
    EXPECT_EQ(instance->GetScreenedDays(), (std::vector<int32_t>{100, 101}));
}

TEST_F(NearCollisionDays, TrimKeepsTheWindowAndDropsEverythingForNewElements)
{
    for (int32_t day = 100; day < 105; ++day)
        instance->StoreScreenedDay(day, elements, {Approach(7, day + 0.5, 1.0)});
    std::vector<int32_t> kept;
    // Both ends of the window are kept: of days 100 to 104, only 100 and 104 go. The result tells
    // whether anything was dropped.
    EXPECT_TRUE(instance->TrimScreenedDays(101, 103, elements, false, kept));
    EXPECT_EQ(kept, (std::vector<int32_t>{101, 102, 103}));
    EXPECT_EQ(Times(), (std::vector<double>{101.5, 102.5, 103.5}));
    EXPECT_FALSE(instance->TrimScreenedDays(101, 103, elements, false, kept)) << "nothing left to drop";
    // Still three, not six: the output vector is refilled by the call, not appended to.
    EXPECT_EQ(kept.size(), 3u);

    MeanElements changed = elements;
    changed.eccentricity += 0.001;
    EXPECT_TRUE(instance->TrimScreenedDays(101, 103, changed, false, kept));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(instance->GetNearCollisionCount(), 0);

    instance->StoreScreenedDay(101, changed, {Approach(7, 101.5, 1.0)});
    // Elements and window both match here, so the flag alone causes the day to be dropped.
    EXPECT_TRUE(instance->TrimScreenedDays(101, 103, changed, true, kept)) << "discard all";
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(instance->GetNearCollisionCount(), 0);
}

TEST_F(NearCollisionDays, AStoreWithOtherElementsReplacesEveryDay)
{
    instance->StoreScreenedDay(100, elements, {Approach(7, 100.5, 1.0)});
    MeanElements changed = elements;
    changed.inclination += 1.0;
    // Day 100 was computed from the old inclination, so keeping it beside day 101 would mix
    // results of two orbits in one summary.
    instance->StoreScreenedDay(101, changed, {Approach(7, 101.5, 1.0)});
    EXPECT_EQ(instance->GetScreenedDays(), (std::vector<int32_t>{101}));
    EXPECT_EQ(Times(), (std::vector<double>{101.5}));
}

// The scheduler feeding a real instance: the view reads the constructed
// crossing through the summary with the pair search's times and distances.
TEST(NearCollisionDaysScreened, TheViewReadsTheConstructedApproach)
{
    Orbit oa;
    oa.semiMajorAxisKm = 7000.0;
    oa.inclinationRad = 10.0 * kepler::kDeg;
    Orbit ob = oa;
    ob.inclinationRad = 50.0 * kepler::kDeg;
    // Half a second of mean motion puts b slightly behind a on an orbit of equal size, so they
    // pass close by where the planes cross, twice per revolution. At 7000 km that is roughly 29
    // times a day, well above the 10 required below.
    ob.meanAnomalyAtEpochRad = -oa.MeanMotionRadPerSec() * 0.5;
    auto a = KeplerSatellite::Make(1, oa);
    auto b = KeplerSatellite::Make(2, ob);
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(a.Get(), nullptr));
    uint64_t now = 0;
    NearCollisionScreeningOptions options;
    // The clock stands still at 0, so the run does not depend on how fast the machine is.
    options.clockMs = [&] { return now; };
    options.threads = 2;
    NearCollisionScreening screening(options);
    const NearCollisionTarget targets[] = {{CSharedPtr<Satellite>(a.Get()), instance.Get()}};
    const auto result = screening.Run(targets, kepler::kEpoch, 1, [&] {
        return std::vector<CHeldPtr<Satellite>>{CHeldPtr<Satellite>(a.Get()), CHeldPtr<Satellite>(b.Get())};
    });
    EXPECT_EQ(result.outcome, NearCollisionScreening::Outcome::Done);
    // Screened days are whole Julian day numbers, so the reference search starts at the epoch
    // rounded down and covers one day.
    const int32_t day = static_cast<int32_t>(std::floor(kepler::kEpoch));
    NearCollisionsInfoList reference;
    FindCloseApproaches(*a, *b, day, day + 1, reference);
    // Equal sizes must be certain before the loop, which uses one index for both lists.
    ASSERT_EQ(instance->GetNearCollisionCount(), static_cast<int>(reference.approaches.size()));
    ASSERT_GT(reference.approaches.size(), 10u);
    for (int k = 0; k < instance->GetNearCollisionCount(); ++k) {
        NearCollisionSummary s;
        ASSERT_TRUE(instance->LookupNearCollision(k, s));
        EXPECT_EQ(s.otherNumber, 2);
        // Differences in days times 86400 are seconds, and kilometres times 1000 are metres, so
        // the limits are 1 s and 10 m.
        EXPECT_LE(std::fabs(s.approach.timeJulianDate - reference.approaches[k].timeJulianDate) * 86400.0, 1.0);
        EXPECT_LE(std::fabs(s.approach.missDistanceKm - reference.approaches[k].missDistanceKm) * 1000.0, 10.0);
    }
}

} // namespace
