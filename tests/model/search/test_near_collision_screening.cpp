// The day-by-day screening of a view's satellites against the catalogue: the
// window bookkeeping, the spacing clock, new and removed satellites, new
// element sets, cancelling and bad partners, on constructed approaches whose
// times and distances the per-pair search reproduces.
#include "model/search/NearCollisionScreening.h"
#include "model/objects/Satellite.h"
#include "test_near_kepler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

// Records what the scheduler stores, as a satellite instance would.
class FakeStore : public NearCollisionDayStore {
public:
    // The days kept run from firstDay to lastDay with both ends included: for 10 to 12 the days
    // 10, 11 and 12 stay. The return value tells whether anything held was dropped, and kept
    // receives the remaining day numbers in ascending order.
    bool TrimScreenedDays(int32_t firstDay, int32_t lastDay, const MeanElements& own, bool discardAll,
                          std::vector<int32_t>& kept) override
    {
        ++trims;
        bool dropped = false;
        // Stored approaches hold only for the element set they were computed with, so a different
        // set discards every day. An empty store reports no loss here, although its elements are
        // replaced.
        if (discardAll || !SameMeanElements(elements, own)) {
            dropped = !days.empty();
            days.clear();
            elements = own;
        }
        // The caller's vector may carry days from an earlier call, so it is emptied before the
        // remaining ones are listed.
        kept.clear();
        for (auto it = days.begin(); it != days.end();) {
            if (it->first < firstDay || it->first > lastDay) {
                // erase returns the following entry, so the iterator is advanced by hand only in
                // the other branch; doing both would skip a day.
                it = days.erase(it);
                dropped = true;
            } else {
                kept.push_back(it->first);
                ++it;
            }
        }
        return dropped;
    }
    // Storing a day again replaces its list instead of adding to it, so a repeated screen leaves
    // no duplicates. The elements are saved with it because the next trim compares against them.
    void StoreScreenedDay(int32_t day, const MeanElements& own, std::vector<ScreenedPartnerApproach> found) override
    {
        elements = own;
        days[day] = std::move(found);
        ++stores;
    }
    // Every stored approach with one partner, in time order.
    std::vector<NearCollisionInformation> With(uint32_t partner) const
    {
        std::vector<NearCollisionInformation> out;
        // The map walks the days in ascending order, which gives time order across days; within a
        // day the order is the one in which the approaches were stored.
        for (const auto& [day, list] : days)
            for (const auto& a : list)
                if (a.partner == partner)
                    out.push_back(a.approach);
        return out;
    }
    // Counts the approaches with all partners together. When it equals the number found with one
    // expected partner, nothing else was stored.
    size_t Count() const
    {
        size_t n = 0;
        for (const auto& entry : days)
            n += entry.second.size();
        return n;
    }

    // Keyed by whole Julian day number. A day with an empty list is still a held day: it was
    // screened and nothing was found.
    std::map<int32_t, std::vector<ScreenedPartnerApproach>> days;
    MeanElements elements;
    // The two counters let a test show that a run left the store alone, which the stored days by
    // themselves would not reveal.
    int trims = 0;
    int stores = 0;
};

// kepler::kEpoch is midnight: the day numbers are noon to noon.
constexpr double kViewDate = kepler::kEpoch + 0.25;
// Julian days begin at noon, so midnight has the fraction .5 and the view date .75. Rounding down
// gives the noon 18 hours before the view date, where the first screened day starts.
const int32_t kFirstDay = static_cast<int32_t>(std::floor(kViewDate));

// Taking mean motion times deltaSeconds off the mean anomaly makes the satellite reach each point
// of its orbit that much later. At about 7.5 km/s, a delay of 0.5 s is nearly 4 km along the
// track.
Orbit Crossing(double inclinationDeg, double deltaSeconds)
{
    Orbit o;
    o.semiMajorAxisKm = 7000.0;
    o.inclinationRad = inclinationDeg * kepler::kDeg;
    o.meanAnomalyAtEpochRad = -o.MeanMotionRadPerSec() * deltaSeconds;
    return o;
}

Orbit Eccentric(double tauSeconds)
{
    Orbit o;
    o.semiMajorAxisKm = 9000.0;
    o.eccentricity = 0.15;
    o.inclinationRad = 63.0 * kepler::kDeg;
    o.raanRad = 40.0 * kepler::kDeg;
    o.argPerigeeRad = 250.0 * kepler::kDeg;
    o.meanAnomalyAtEpochRad = 0.3 - o.MeanMotionRadPerSec() * tauSeconds;
    return o;
}

// A (1) and B (2) cross at the node 0.5 s apart; C (3) flies D's (4)
// eccentric orbit 1.5 s behind; background satellites 100.. on orbits that
// never come within 10 km of them (other radii, or the same radius with a
// node crossing many seconds apart).
struct Scene {
    // Owns the satellites, in ascending number, which is also the order of every snapshot.
    std::map<uint32_t, CSharedPtr<KeplerSatellite>> catalog;

    Scene()
    {
        Add(1, Crossing(10.0, 0.0));
        Add(2, Crossing(50.0, 0.5));
        Add(3, Eccentric(1.5));
        Add(4, Eccentric(0.0));
        for (uint32_t k = 0; k < 300; ++k) {
            Orbit o;
            // Odd k gives radii from 7000 to 7180 km, even k from 12000 to 12894 km. The eccentric
            // pair moves between 7650 and 10350 km and so stays clear of both groups; satellite 1
            // shares its radius with some odd ones, such as k = 7.
            o.semiMajorAxisKm = k % 2 ? 7000.0 + 30.0 * (k % 7) : 12000.0 + 3.0 * k;
            o.inclinationRad = (15.0 + 0.5 * k) * kepler::kDeg;
            o.raanRad = 0.37 * k + 0.5;
            o.meanAnomalyAtEpochRad = 0.71 * k + 1.0;
            Add(100 + k, o);
        }
    }
    // Adding a number that already exists replaces its satellite, which is how a test gives a
    // partner new elements.
    void Add(uint32_t number, const Orbit& orbit) { catalog[number] = KeplerSatellite::Make(number, orbit); }
    // The counter rises when the returned function is called, not when it is made, so it shows how
    // often a run asked for the catalogue. The function refers to this scene, which must outlive
    // it.
    NearCollisionScreening::CatalogSnapshot Snapshot()
    {
        return [this] {
            ++snapshots;
            std::vector<CHeldPtr<Satellite>> out;
            for (auto& [number, satellite] : catalog)
                out.emplace_back(satellite.Get());
            return out;
        };
    }
    // The number must already be in the catalogue, since the lookup would otherwise add an empty
    // entry. The target holds a plain pointer to the store, so the store must outlive it.
    NearCollisionTarget Target(uint32_t number, FakeStore& store)
    {
        return NearCollisionTarget{CSharedPtr<Satellite>(catalog[number].Get()), &store};
    }
    int snapshots = 0;
};

// Time moves only when a test changes now, so the spacing can be checked without waiting. The
// options read this object through a captured pointer; it has to live as long as the screening
// that uses them.
struct FakeClock {
    uint64_t now = 1000000;
    NearCollisionScreeningOptions Options()
    {
        NearCollisionScreeningOptions options;
        options.clockMs = [this] { return now; };
        options.threads = 2;
        return options;
    }
};

// The per-pair search over the same whole days: the reference.
std::vector<NearCollisionInformation> PairSearch(Satellite& a, Satellite& b, int32_t firstDay, int days)
{
    NearCollisionsInfoList list;
    // The day numbers serve directly as Julian dates, so the search runs from noon to noon over
    // the same edges as the stored days.
    FindCloseApproaches(a, b, firstDay, firstDay + days, list);
    return list.approaches;
}

// Compares by index, so both lists must be in the same order. Allowed differences are 1 s in time,
// 10 m in distance and 1 m/s in speed. A size mismatch leaves only this helper; the calling test
// goes on.
void ExpectSame(const std::vector<NearCollisionInformation>& got, const std::vector<NearCollisionInformation>& want,
                const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_LE(std::fabs(got[i].timeJulianDate - want[i].timeJulianDate) * 86400.0, 1.0) << what << " " << i;
        EXPECT_LE(std::fabs(got[i].missDistanceKm - want[i].missDistanceKm) * 1000.0, 10.0) << what << " " << i;
        EXPECT_NEAR(got[i].relativeSpeedKmPerSec, want[i].relativeSpeedKmPerSec, 1e-3) << what << " " << i;
    }
}

TEST(NearCollisionScreening, FirstRunListsTheConstructedApproachesOfEveryViewSatellite)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a, c;
    const NearCollisionTarget targets[] = {scene.Target(1, a), scene.Target(3, c)};
    std::vector<std::pair<int, int>> progress;
    const auto result = screening.Run(targets, kViewDate, 2, scene.Snapshot(), {},
                                      [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(result.outcome, NearCollisionScreening::Outcome::Done);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.daysToScreen, 2);
    EXPECT_EQ(result.daysScreened, 2);
    // Progress is reported once before the first day and once after each day, not per satellite.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(scene.snapshots, 1);
    EXPECT_EQ(a.days.size(), 2u);
    EXPECT_EQ(a.days.begin()->first, kFirstDay);

    const auto wantAB = PairSearch(*scene.catalog[1], *scene.catalog[2], kFirstDay, 2);
    const auto wantCD = PairSearch(*scene.catalog[3], *scene.catalog[4], kFirstDay, 2);
    // One orbit at 7000 km takes about 5830 s, so two days hold some 29 orbits with two node
    // passages each. The eccentric orbit takes about 8500 s, giving just over 20 orbits and one
    // approach in each.
    ASSERT_GE(wantAB.size(), 20u) << "the crossing meets at both nodes every orbit";
    ASSERT_GE(wantCD.size(), 20u) << "the copy meets near apogee every orbit";
    ExpectSame(a.With(2), wantAB, "A with B");
    ExpectSame(c.With(4), wantCD, "C with D");
    EXPECT_EQ(a.Count(), wantAB.size()) << "nothing from the background";
    EXPECT_EQ(c.Count(), wantCD.size());
    // The partner's epoch is the partner's.
    SystemTime epochB{};
    scene.catalog[2]->GetEpoch(epochB);
    EXPECT_EQ(a.With(2).front().otherEpoch.year, epochB.year);
}

TEST(NearCollisionScreening, TwoViewSatellitesThatMeetEachHoldTheApproach)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a, b;
    const NearCollisionTarget targets[] = {scene.Target(1, a), scene.Target(2, b)};
    screening.Run(targets, kViewDate, 1, scene.Snapshot());
    // The same meeting must be in both stores, and each copy must carry the epoch of the other
    // satellite, not that of its holder.
    const auto fromA = a.With(2), fromB = b.With(1);
    ASSERT_FALSE(fromA.empty());
    ExpectSame(fromB, fromA, "seen from B");
    for (const auto& r : fromB) {
        SystemTime epochA{};
        scene.catalog[1]->GetEpoch(epochA);
        EXPECT_EQ(r.otherEpoch.year, epochA.year);
        EXPECT_EQ(r.otherEpoch.day, epochA.day);
    }
}

TEST(NearCollisionScreening, RunsAtMostOnceInTheSpacing)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a;
    const NearCollisionTarget targets[] = {scene.Target(1, a)};
    EXPECT_EQ(screening.Run(targets, kViewDate, 1, scene.Snapshot()).outcome, NearCollisionScreening::Outcome::Done);
    const int trims = a.trims;
    // A second recalculation one second later, even a day further on, looks at nothing.
    clock.now += 1000;
    const auto early = screening.Run(targets, kViewDate + 1.0, 1, scene.Snapshot());
    EXPECT_EQ(early.outcome, NearCollisionScreening::Outcome::NotDue);
    // The spacing is 2500 ms: 1000 have passed since the first run, so 1500 remain.
    EXPECT_EQ(early.dueInMs, 1500u);
    EXPECT_EQ(a.trims, trims);
    EXPECT_EQ(scene.snapshots, 1);
    clock.now += 1500;
    const auto due = screening.Run(targets, kViewDate + 1.0, 1, scene.Snapshot());
    EXPECT_EQ(due.outcome, NearCollisionScreening::Outcome::Done);
    // The window is one day long and has moved by one day, so the held day falls out and its
    // successor is the only one to screen.
    EXPECT_EQ(due.daysScreened, 1);
    // Nothing new: due but without a catalogue snapshot.
    clock.now += 2500;
    const auto idle = screening.Run(targets, kViewDate + 1.0, 1, scene.Snapshot());
    EXPECT_EQ(idle.outcome, NearCollisionScreening::Outcome::Done);
    EXPECT_EQ(idle.daysToScreen, 0);
    EXPECT_FALSE(idle.changed);
    // The first run and the due run took one snapshot each; the idle run took none.
    EXPECT_EQ(scene.snapshots, 2);
}

TEST(NearCollisionScreening, AdvancingOneDayScreensOnlyTheNewDayAndMatchesAFullScreen)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a;
    const NearCollisionTarget targets[] = {scene.Target(1, a)};
    screening.Run(targets, kViewDate, 3, scene.Snapshot());
    clock.now += 2500;
    const auto next = screening.Run(targets, kViewDate + 1.0, 3, scene.Snapshot());
    // The window moves from days 0 to 2 to days 1 to 3, counted from kFirstDay. Days 1 and 2 are
    // already held, so only day 3 is missing.
    EXPECT_EQ(next.daysToScreen, 1);
    EXPECT_EQ(next.daysScreened, 1);
    ASSERT_EQ(a.days.size(), 3u);
    EXPECT_EQ(a.days.begin()->first, kFirstDay + 1) << "the day that left the window is dropped";
    EXPECT_EQ(a.days.rbegin()->first, kFirstDay + 3);

    FakeStore fresh;
    FakeClock other;
    // A new screening with an empty store and its own clock has nothing to reuse, so it must
    // compute all three days.
    NearCollisionScreening full(other.Options());
    const NearCollisionTarget again[] = {scene.Target(1, fresh)};
    full.Run(again, kViewDate + 1.0, 3, scene.Snapshot());
    ExpectSame(a.With(2), fresh.With(2), "incremental against full");
    ExpectSame(a.With(2), PairSearch(*scene.catalog[1], *scene.catalog[2], kFirstDay + 1, 3), "against the pair search");
}

TEST(NearCollisionScreening, ANewViewSatelliteIsScreenedAloneAndARemovedOneIsForgotten)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a, c;
    const NearCollisionTarget one[] = {scene.Target(1, a)};
    screening.Run(one, kViewDate, 2, scene.Snapshot());
    const int storesOfA = a.stores;
    clock.now += 2500;
    // A is still a target but already holds both days, so C is the only primary in this run. The
    // scene has 304 satellites, which makes 303 pairs a day.
    const NearCollisionTarget two[] = {scene.Target(1, a), scene.Target(3, c)};
    const auto added = screening.Run(two, kViewDate, 2, scene.Snapshot());
    EXPECT_EQ(added.daysScreened, 2);
    EXPECT_EQ(a.stores, storesOfA) << "A's days are kept";
    EXPECT_EQ(c.days.size(), 2u);
    // One primary against the catalogue (A among it): n - 1 pairs a day.
    EXPECT_EQ(added.statistics.pairs, 2u * (scene.catalog.size() - 1));
    ExpectSame(c.With(4), PairSearch(*scene.catalog[3], *scene.catalog[4], kFirstDay, 2), "C with D");
    // C leaves: A alone again needs nothing.
    clock.now += 2500;
    const auto removed = screening.Run(one, kViewDate, 2, scene.Snapshot());
    EXPECT_EQ(removed.daysToScreen, 0);
}

TEST(NearCollisionScreening, GpDataChangedRescreensWithThePartnersNewElements)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a;
    const NearCollisionTarget targets[] = {scene.Target(1, a)};
    screening.Run(targets, kViewDate, 1, scene.Snapshot());
    ASSERT_FALSE(a.With(2).empty());
    // B's new element set: the crossing now 1.2 s later (a different distance).
    scene.Add(2, Crossing(50.0, 1.2));
    clock.now += 2500;
    // The store compares only A's own elements, and those did not change, so replacing B leaves
    // the held day in place.
    const auto unchanged = screening.Run(targets, kViewDate, 1, scene.Snapshot());
    EXPECT_EQ(unchanged.daysToScreen, 0) << "without the notice nothing is screened";
    screening.NoteGPDataChanged();
    clock.now += 2500;
    const auto result = screening.Run(targets, kViewDate, 1, scene.Snapshot());
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.daysScreened, 1);
    ExpectSame(a.With(2), PairSearch(*scene.catalog[1], *scene.catalog[2], kFirstDay, 1), "A with the new B");
    // The notice is used up.
    clock.now += 2500;
    EXPECT_EQ(screening.Run(targets, kViewDate, 1, scene.Snapshot()).daysToScreen, 0);
}

TEST(NearCollisionScreening, CancellingLeavesTheDayToScreenNextTime)
{
    Scene scene;
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a;
    const NearCollisionTarget targets[] = {scene.Target(1, a)};
    int polls = 0;
    // The first three polls let the work go on and the fourth stops it, so the cancel arrives
    // after the run has begun.
    const auto cancelled = screening.Run(targets, kViewDate, 2, scene.Snapshot(), [&] { return ++polls > 3; });
    EXPECT_EQ(cancelled.outcome, NearCollisionScreening::Outcome::Cancelled);
    EXPECT_TRUE(a.days.empty()) << "a day cut short is not stored";
    // Moving past the spacing makes the next run due whether or not a cancelled run counts towards
    // it.
    clock.now += 2500;
    const auto resumed = screening.Run(targets, kViewDate, 2, scene.Snapshot());
    EXPECT_EQ(resumed.daysScreened, 2);
    ExpectSame(a.With(2), PairSearch(*scene.catalog[1], *scene.catalog[2], kFirstDay, 2), "after the cancel");
}

TEST(NearCollisionScreening, DecayedDeletedAndNonPropagatingPartnersTakeNoPart)
{
    Scene scene;
    // Copies of B, each of which would meet A like B.
    scene.Add(5, Crossing(50.0, 0.5));
    scene.Add(6, Crossing(50.0, 0.5));
    scene.Add(7, Crossing(50.0, 0.5));
    scene.catalog[5]->SetDecayDate(2025, 12, 1);
    scene.catalog[6]->MarkDeleted();
    // Propagation fails from ten days before the scene's epoch, so this copy has no position
    // anywhere in the window.
    scene.catalog[7]->FailAfter(kepler::kEpoch - 10.0);
    FakeClock clock;
    NearCollisionScreening screening(clock.Options());
    FakeStore a, none;
    // Besides A, the list holds a target without a satellite and one without a store. The run must
    // get past both and still finish A.
    const NearCollisionTarget targets[] = {scene.Target(1, a), NearCollisionTarget{{}, &none},
                                           NearCollisionTarget{scene.Target(1, a).satellite, nullptr}};
    const auto result = screening.Run(targets, kViewDate, 1, scene.Snapshot());
    EXPECT_EQ(result.outcome, NearCollisionScreening::Outcome::Done);
    // B flies the same orbit as the three copies and is found, so their absence below comes from
    // their state and not from the geometry.
    EXPECT_FALSE(a.With(2).empty());
    EXPECT_TRUE(a.With(5).empty()) << "decayed";
    EXPECT_TRUE(a.With(6).empty()) << "deleted";
    EXPECT_TRUE(a.With(7).empty()) << "does not propagate";
    EXPECT_EQ(none.trims, 0) << "a target without satellite is passed over";
}

TEST(NearCollisionScreening, IntervalIsClampedToOneToThirtyDays)
{
    struct Case {
        int given, used;
    };
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{30, 30}, Case{90, 30}, Case{INT32_MAX, 30}}) {
        EXPECT_EQ(NearCollisionScreening::ClampIntervalDays(c.given), c.used) << c.given;
    }
    // A target whose days are all held screens nothing; the window's length follows the clamp.
    Scene scene;
    FakeClock clock;
    NearCollisionScreeningOptions options = clock.Options();
    options.gridStepSeconds = 600.0; // only the bookkeeping matters here
    NearCollisionScreening screening(options);
    FakeStore far;
    // A satellite alone in its band: every day screens quickly.
    Orbit lonely;
    // This radius lies far above the outermost background orbit at 12894 km, so no partner comes
    // near.
    lonely.semiMajorAxisKm = 42164.0;
    scene.Add(50, lonely);
    const NearCollisionTarget targets[] = {scene.Target(50, far)};
    const auto result = screening.Run(targets, kViewDate, 90, scene.Snapshot());
    EXPECT_EQ(result.daysToScreen, 30);
    // Days without approaches are stored too; otherwise they would look unscreened and be computed
    // again in every run.
    EXPECT_EQ(far.days.size(), 30u);
}

} // namespace
