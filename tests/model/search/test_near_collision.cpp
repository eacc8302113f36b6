// Close approaches: synthetic pairs whose closest approaches are known in
// closed form, element sets propagated with SGP4 against a dense scan, the
// radial prefilter, the per-pair cache and bad input.
#include "model/search/NearCollision.h"
#include "model/objects/Satellite.h"
#include "model/elements/TwoLineElements.h"
#include "satellite_test_support.h"
#include "test_near_kepler.h"

#include "search_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

struct ExpectedApproach {
    double time = 0.0;     // Julian date
    double distance = 0.0; // km
};

// Every approach found over [from, to) must match one expected approach to
// 1 s and 10 m, and every expected one inside the window must be found.
void ExpectApproaches(const std::vector<NearCollisionInformation>& found, const std::vector<ExpectedApproach>& expected,
                      const std::string& what)
{
    EXPECT_EQ(found.size(), expected.size()) << what;
    for (size_t i = 0; i < std::min(found.size(), expected.size()); ++i) {
        const double dt = (found[i].timeJulianDate - expected[i].time) * 86400.0;
        const double dd = (found[i].missDistanceKm - expected[i].distance) * 1000.0;
        EXPECT_LE(std::fabs(dt), 1.0) << what << " approach " << i << ": want " << expected[i].time << " got "
                                      << found[i].timeJulianDate << " difference " << dt << " s";
        EXPECT_LE(std::fabs(dd), 10.0) << what << " approach " << i << ": want " << expected[i].distance
                                       << " km got " << found[i].missDistanceKm << " km difference " << dd << " m";
        EXPECT_TRUE(found[i].found);
    }
}

std::vector<NearCollisionInformation> SearchAll(Satellite& a, Satellite& b, double from, double to)
{
    NearCollisionsInfoList list;
    FindCloseApproaches(a, b, from, to, list);
    return list.approaches;
}

// The phase-shifted copy: B flies A's eccentric orbit tau seconds behind, so
// B(t) = A(t - tau). The chord |A(t) - A(t - tau)| is symmetric about the
// apse line, so it is shortest when the midpoint t - tau/2 passes apogee (the
// slowest point) and the two positions are mirror images: distance
// 2 b sin(E), E the eccentric anomaly at mean anomaly pi + n tau / 2.
struct PhaseCase {
    double a, e, tauSeconds;
};

TEST(NearCollisionSynthetic, PhaseShiftedCopyMeetsAtApogeeMidpoint)
{
    const PhaseCase cases[] = {{7500.0, 0.1, 1.2}, {7000.0, 0.02, 1.0}, {12000.0, 0.3, 2.0}};
    for (const PhaseCase& c : cases) {
        Orbit oa;
        oa.semiMajorAxisKm = c.a;
        oa.eccentricity = c.e;
        oa.inclinationRad = 63.0 * kepler::kDeg;
        oa.raanRad = 40.0 * kepler::kDeg;
        oa.argPerigeeRad = 250.0 * kepler::kDeg;
        oa.meanAnomalyAtEpochRad = 0.3;
        Orbit ob = oa;
        const double n = oa.MeanMotionRadPerSec();
        ob.meanAnomalyAtEpochRad = oa.meanAnomalyAtEpochRad - n * c.tauSeconds;
        auto A = KeplerSatellite::Make(1, oa);
        auto B = KeplerSatellite::Make(2, ob);

        const double from = kepler::kEpoch, to = kepler::kEpoch + 1.0;
        const double E = kepler::EccentricAnomaly(kepler::kPi + n * c.tauSeconds / 2.0, c.e);
        const double chord = 2.0 * c.a * std::sqrt(1.0 - c.e * c.e) * std::fabs(std::sin(E));
        ASSERT_LT(chord, 10.0) << "case a=" << c.a;
        std::vector<ExpectedApproach> expected;
        // Mean anomaly of A at t - tau/2 equals pi (mod 2 pi).
        const double first = from + ((kepler::kPi - oa.meanAnomalyAtEpochRad) / n + c.tauSeconds / 2.0) / 86400.0;
        const double period = oa.PeriodSeconds() / 86400.0;
        for (double t = first - 3 * period; t < to; t += period)
            if (t > from + 2 * kSecond && t < to - 2 * kSecond)
                expected.push_back({t, chord});
        ExpectApproaches(SearchAll(*A, *B, from, to), expected,
                         "phase copy a=" + std::to_string(c.a) + " e=" + std::to_string(c.e));
    }
}

// Two circular orbits of radius R whose planes cross along the x axis at
// angle I; A passes the node at t0, B delta seconds later. With the
// arguments of latitude uA = n (t - t0), uB = uA - n delta:
// cos(gamma) = cos uA cos uB + cos I sin uA sin uB
//            = ((1 + cos I) cos(n delta) + (1 - cos I) cos(uA + uB)) / 2,
// largest when uA + uB = 0 (mod 2 pi): closest at t0 + delta / 2 and at every
// half period after, 2 R sin(gamma / 2) apart.
struct CrossingCase {
    double radius, angleDeg, deltaSeconds;
};

TEST(NearCollisionSynthetic, CrossingPlanesMeetAtTheNode)
{
    const CrossingCase cases[] = {
        {7000.0, 40.0, 0.4}, {7000.0, 40.0, -0.7}, {6900.0, 90.0, 0.5}, {7200.0, 170.0, 1.3}, {26560.0, 55.0, 1.5}};
    for (const CrossingCase& c : cases) {
        Orbit oa;
        oa.semiMajorAxisKm = c.radius;
        oa.inclinationRad = 10.0 * kepler::kDeg;
        oa.meanAnomalyAtEpochRad = 0.0; // at the node at the epoch
        Orbit ob = oa;
        ob.inclinationRad = oa.inclinationRad + c.angleDeg * kepler::kDeg;
        const double n = oa.MeanMotionRadPerSec();
        ob.meanAnomalyAtEpochRad = -n * c.deltaSeconds;
        auto A = KeplerSatellite::Make(1, oa);
        auto B = KeplerSatellite::Make(2, ob);

        const double cosI = std::cos(c.angleDeg * kepler::kDeg);
        const double cosGamma = ((1.0 + cosI) * std::cos(n * c.deltaSeconds) + (1.0 - cosI)) / 2.0;
        const double distance = 2.0 * c.radius * std::sin(std::acos(cosGamma) / 2.0);
        ASSERT_LT(distance, 10.0);
        const double from = kepler::kEpoch - 0.01, to = kepler::kEpoch + 1.0;
        const double half = oa.PeriodSeconds() / 2.0 / 86400.0;
        std::vector<ExpectedApproach> expected;
        for (double t = kepler::kEpoch + c.deltaSeconds / 2.0 * kSecond; t < to; t += half)
            expected.push_back({t, distance});
        ExpectApproaches(SearchAll(*A, *B, from, to), expected,
                         "crossing R=" + std::to_string(c.radius) + " I=" + std::to_string(c.angleDeg) +
                             " delta=" + std::to_string(c.deltaSeconds));
        // The reported record carries the relative speed and element ages.
        const auto found = SearchAll(*A, *B, from, to);
        ASSERT_FALSE(found.empty());
        const double speed = 2.0 * n * c.radius * std::sin(c.angleDeg * kepler::kDeg / 2.0);
        EXPECT_NEAR(found[0].relativeSpeedKmPerSec, speed, 1e-3 * speed + 1e-4) << "km/s";
        const double age = 2.0 * (found[0].timeJulianDate - kepler::kEpoch);
        EXPECT_NEAR(found[0].combinedElementAgeDays, std::max(0.0, age), 1e-9) << "days";
    }
}

// A pair that never comes within 10 km (the same crossing, 5 s apart: about
// 37 km at the node) reports nothing.
TEST(NearCollisionSynthetic, MissBeyondTenKilometresIsNotReported)
{
    Orbit oa;
    oa.semiMajorAxisKm = 7000.0;
    oa.inclinationRad = 0.2;
    Orbit ob = oa;
    ob.inclinationRad = 0.9;
    ob.meanAnomalyAtEpochRad = -oa.MeanMotionRadPerSec() * 5.0;
    auto A = KeplerSatellite::Make(1, oa);
    auto B = KeplerSatellite::Make(2, ob);
    EXPECT_TRUE(SearchAll(*A, *B, kepler::kEpoch - 0.01, kepler::kEpoch + 1.0).empty());
}

// --- Element sets propagated with SGP4 against a dense scan -----------------

using Set = satellite_test::NamedSatellite;

// Element sets of tests/data/approaches/pairs.tle: the ISS-like set of the
// pass tests and companions made from it (see the file's comments), so that
// real SGP4 motion (drag, J2) brings pairs within 10 km.
std::vector<Set> LoadPairsFile() { return satellite_test::LoadSatellites("approaches/pairs.tle"); }

double Distance(Satellite& a, Satellite& b, double t)
{
    double r1[3], r2[3];
    if (!a.GetPositionVelocity(t, r1, nullptr) || !b.GetPositionVelocity(t, r2, nullptr))
        return NAN;
    return std::sqrt((r1[0] - r2[0]) * (r1[0] - r2[0]) + (r1[1] - r2[1]) * (r1[1] - r2[1]) +
                     (r1[2] - r2[2]) * (r1[2] - r2[2]));
}

// Dense scan: the distance every second; each sampled local minimum is
// refined by golden-section search over the two seconds around it. The step
// is safe because the distance between two orbiting objects has its extrema
// minutes apart (about half an orbit for crossing orbits, one orbit for
// companions), thousands of samples, so every minimum shows as a sampled
// local minimum and the distance is unimodal within a second of it.
std::vector<ExpectedApproach> ScanMinima(Satellite& a, Satellite& b, double from, double to, double belowKm)
{
    std::vector<ExpectedApproach> minima;
    const int64_t count = static_cast<int64_t>((to - from) * 86400.0);
    std::vector<double> d(static_cast<size_t>(count) + 1);
    for (int64_t k = 0; k <= count; ++k)
        d[static_cast<size_t>(k)] = Distance(a, b, from + static_cast<double>(k) * kSecond);
    for (int64_t k = 2; k + 2 <= count; ++k) {
        const double dk = d[static_cast<size_t>(k)];
        if (!(dk <= d[static_cast<size_t>(k - 1)] && dk < d[static_cast<size_t>(k + 1)]) || dk > belowKm + 20.0)
            continue;
        double lo = from + static_cast<double>(k - 1) * kSecond, hi = from + static_cast<double>(k + 1) * kSecond;
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        for (int i = 0; i < 60; ++i) {
            const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
            if (Distance(a, b, x1) < Distance(a, b, x2))
                hi = x2;
            else
                lo = x1;
        }
        const double t = 0.5 * (lo + hi);
        const double dm = Distance(a, b, t);
        if (dm < belowKm)
            minima.push_back({t, dm});
    }
    return minima;
}

// Each search result matches a scanned minimum (1 s, 10 m) and every scanned
// minimum below 10 km is found. Minima within 5 m of the 10 km line may fall
// either way.
void CompareWithScan(const std::vector<NearCollisionInformation>& found, const std::vector<ExpectedApproach>& scanned,
                     const std::string& what)
{
    for (const ExpectedApproach& s : scanned) {
        if (s.distance > kNearCollisionDistanceKm - 0.005)
            continue;
        const auto it = std::find_if(found.begin(), found.end(), [&](const NearCollisionInformation& f) {
            return std::fabs(f.timeJulianDate - s.time) * 86400.0 <= 1.0;
        });
        EXPECT_NE(it, found.end()) << what << ": missed the approach of " << s.distance << " km at " << s.time;
        if (it != found.end()) {
            EXPECT_LE(std::fabs(it->missDistanceKm - s.distance) * 1000.0, 10.0)
                << what << ": want " << s.distance << " km got " << it->missDistanceKm << " km difference "
                << (it->missDistanceKm - s.distance) * 1000.0 << " m";
        }
    }
    for (const NearCollisionInformation& f : found) {
        const auto it = std::find_if(scanned.begin(), scanned.end(), [&](const ExpectedApproach& s) {
            return std::fabs(f.timeJulianDate - s.time) * 86400.0 <= 1.0;
        });
        EXPECT_NE(it, scanned.end()) << what << ": reported " << f.missDistanceKm << " km at " << f.timeJulianDate
                                     << " which the scan does not show";
        if (it != scanned.end()) {
            EXPECT_LE(std::fabs(it->distance - f.missDistanceKm) * 1000.0, 10.0)
                << what << ": want " << it->distance << " km got " << f.missDistanceKm << " km";
        }
    }
}

class NearCollisionElementSets : public ::testing::Test {
protected:
    static constexpr double kFrom = 2460311.0; // 2024-01-01 12:00 UTC, the sets' epoch
    static constexpr double kTo = kFrom + 1.0;
    static void SetUpTestSuite() { sets_ = LoadPairsFile(); }
    static void TearDownTestSuite() { sets_.clear(); scans_.clear(); }
    // The scan of pair (i, j), computed once for both tests.
    static const std::vector<ExpectedApproach>& Scan(size_t i, size_t j)
    {
        const auto key = std::make_pair(i, j);
        auto it = scans_.find(key);
        if (it == scans_.end())
            it = scans_.emplace(key, ScanMinima(*sets_[i].satellite, *sets_[j].satellite, kFrom, kTo,
                                                kNearCollisionDistanceKm + 0.005)).first;
        return it->second;
    }
    static std::vector<Set> sets_;
    static std::map<std::pair<size_t, size_t>, std::vector<ExpectedApproach>> scans_;
};

std::vector<Set> NearCollisionElementSets::sets_;
std::map<std::pair<size_t, size_t>, std::vector<ExpectedApproach>> NearCollisionElementSets::scans_;

TEST_F(NearCollisionElementSets, PairSearchAgreesWithOneSecondScan)
{
    const std::vector<Set>& sets = sets_;
    ASSERT_GE(sets.size(), 4u);
    int approaches = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        for (size_t j = i + 1; j < sets.size(); ++j) {
            Satellite& a = *sets[i].satellite;
            Satellite& b = *sets[j].satellite;
            const std::string what = sets[i].name + " / " + sets[j].name;
            const std::vector<ExpectedApproach>& scanned = Scan(i, j);
            std::vector<NearCollisionInformation> found;
            if (OrbitsCanMeet(a, b))
                found = SearchAll(a, b, kFrom, kTo);
            else
                EXPECT_TRUE(scanned.empty()) << what << ": the prefilter rejected a pair that meets";
            CompareWithScan(found, scanned, what);
            approaches += static_cast<int>(found.size());
            if (!found.empty())
                std::printf("%s: %zu approaches, scan %zu\n", what.c_str(), found.size(), scanned.size());
        }
    }
    // The file is made so that pairs do meet; a vacuous comparison proves nothing.
    EXPECT_GE(approaches, 10);
}

TEST_F(NearCollisionElementSets, AllAgainstAllScreenAgreesWithPairSearch)
{
    const std::vector<Set>& sets = sets_;
    std::vector<Satellite*> list;
    for (const Set& s : sets)
        list.push_back(s.satellite.Get());
    for (unsigned threads : {1u, 3u}) {
        ScreenOptions options;
        options.threads = threads;
        options.blockDays = 0.1; // block edges inside the day
        ScreenStatistics stats;
        const std::vector<ScreenedApproach> screened = ScreenCloseApproaches(list, kFrom, kTo, options, &stats);
        EXPECT_EQ(stats.pairs, list.size() * (list.size() - 1) / 2);
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                std::vector<NearCollisionInformation> fromScreen;
                for (const ScreenedApproach& s : screened)
                    if (s.first == i && s.second == j)
                        fromScreen.push_back(s.approach);
                const std::vector<ExpectedApproach>& scanned = Scan(i, j);
                CompareWithScan(fromScreen, scanned,
                                "screen (" + std::to_string(threads) + " threads) " + sets[i].name + " / " +
                                    sets[j].name);
            }
        }
    }
}

// --- Prefilter ------------------------------------------------------------------

// The prefilter's band must hold every SGP4 position: over a window from a
// day before to two days after the epoch the radius of each set stays inside
// the band with 10 km to spare, so a pair it rejects stays more than 10 km
// apart. Samples every 20 s (a radius extremum lasts minutes).
TEST(NearCollisionPrefilter, BandHoldsEverySgp4Radius)
{
    std::vector<CSharedPtr<Satellite>> sats;
    for (const auto& [name, c] : satellite_test::TleCases())
        sats.push_back(satellite_test::MakeSatellite(name));
    for (const Set& s : LoadPairsFile())
        sats.push_back(s.satellite);
    int checked = 0;
    for (auto& s : sats) {
        if (!s)
            continue;
        const double epoch = s->GetEpochJulianDate();
        double low = 0.0, high = 0.0;
        if (!CloseApproachRadialBand(*s, epoch - 1.0, epoch + 2.0, low, high))
            continue;
        ++checked;
        for (double t = epoch - 1.0; t < epoch + 2.0; t += 20.0 * kSecond) {
            double r[3];
            if (!s->GetPositionVelocity(t, r, nullptr))
                continue;
            const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            ASSERT_GE(radius, low + kNearCollisionDistanceKm) << s->GetName() << " at " << t;
            ASSERT_LE(radius, high - kNearCollisionDistanceKm) << s->GetName() << " at " << t;
        }
    }
    EXPECT_GE(checked, 8);
}

// Regression: radial ranges 5 km apart were rejected when the margin was 10 m,
// although such orbits can come within 10 km.
TEST(NearCollisionPrefilter, KeepsOrbitsWhoseRadialRangesAreKilometresApart)
{
    Orbit inner, outer;
    inner.semiMajorAxisKm = 7000.0;
    outer.semiMajorAxisKm = 7005.0;
    outer.inclinationRad = 1.0;
    auto A = KeplerSatellite::Make(1, inner);
    auto B = KeplerSatellite::Make(2, outer);
    EXPECT_TRUE(OrbitsCanMeet(*A, *B));
    EXPECT_TRUE(OrbitsCanMeet(*B, *A));
    // They do meet: 5 km apart where the planes cross, when timed to.
    EXPECT_FALSE(SearchAll(*A, *B, kepler::kEpoch, kepler::kEpoch + 0.5).empty());
    Orbit far = inner;
    far.semiMajorAxisKm = 9000.0;
    auto C = KeplerSatellite::Make(3, far);
    EXPECT_FALSE(OrbitsCanMeet(*A, *C));
    EXPECT_FALSE(OrbitsCanMeet(*C, *A));
}

// --- Bad input --------------------------------------------------------------------

// Regression: a period of 0 gave a step of 0 and the search never ended.
TEST(NearCollisionBadInput, PeriodZeroEndsAtOnce)
{
    auto zero = satellite_test::MakeSatellite("ZERO-MEAN-MOTION");
    auto iss = satellite_test::MakeSatellite("ISS-LIKE");
    ASSERT_TRUE(zero && iss);
    EXPECT_EQ(zero->GetPeriodDays(), 0.0);
    NearCollisionInformation out;
    double next = 0.0;
    EXPECT_FALSE(FindCloseApproach(*zero, *iss, 2460311.0, 2460312.0, out, next));
    EXPECT_FALSE(FindCloseApproach(*iss, *zero, 2460311.0, 2460312.0, out, next));
    NearCollisionsInfoList list;
    EXPECT_FALSE(UpdateCloseApproaches(*iss, *zero, 2460311, 2460313, list));
    EXPECT_FALSE(OrbitsCanMeet(*iss, *zero));
    EXPECT_FALSE(FindCloseApproachWithStep(*iss, *iss, 2460311.0, 2460312.0, 0.0, out, next));
    EXPECT_FALSE(FindCloseApproachWithStep(*iss, *iss, 2460311.0, 2460312.0, NAN, out, next));
    EXPECT_FALSE(FindCloseApproachWithStep(*iss, *iss, NAN, 2460312.0, 0.01, out, next));
    EXPECT_FALSE(FindCloseApproachWithStep(*iss, *iss, 2460311.0, INFINITY, 0.01, out, next));
    EXPECT_FALSE(FindCloseApproach(*iss, *iss, 2460312.0, 2460311.0, out, next)); // to before from
}

// Positions that cannot be propagated end no search and make no approach.
TEST(NearCollisionBadInput, UnpropagatedSamplesAreSkipped)
{
    Orbit oa;
    oa.semiMajorAxisKm = 7000.0;
    oa.inclinationRad = 0.2;
    Orbit ob = oa;
    ob.inclinationRad = 0.9;
    ob.meanAnomalyAtEpochRad = -oa.MeanMotionRadPerSec() * 0.4;
    auto A = KeplerSatellite::Make(1, oa);
    auto B = KeplerSatellite::Make(2, ob);
    const auto all = SearchAll(*A, *B, kepler::kEpoch - 0.01, kepler::kEpoch + 1.0);
    B->FailAfter(kepler::kEpoch + 0.5);
    const auto cut = SearchAll(*A, *B, kepler::kEpoch - 0.01, kepler::kEpoch + 1.0);
    ASSERT_FALSE(cut.empty());
    for (const auto& c : cut)
        EXPECT_LE(c.timeJulianDate, kepler::kEpoch + 0.5);
    EXPECT_LT(cut.size(), all.size());
    // Satellites without elements never meet and are never screened.
    std::vector<Satellite*> list{A.Get(), B.Get()};
    EXPECT_TRUE(ScreenCloseApproaches(list, NAN, 1.0).empty());
    EXPECT_TRUE(ScreenCloseApproaches(list, kepler::kEpoch, kepler::kEpoch - 1).empty());
}

// --- The per-pair cache ------------------------------------------------------------

class NearCollisionCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        Orbit oa;
        oa.semiMajorAxisKm = 7000.0;
        oa.inclinationRad = 0.2;
        oa.epoch = 2461041.0;
        Orbit ob = oa;
        ob.inclinationRad = 0.9;
        ob.meanAnomalyAtEpochRad = -oa.MeanMotionRadPerSec() * 0.4;
        A = KeplerSatellite::Make(1, oa);
        B = KeplerSatellite::Make(2, ob);
    }
    CSharedPtr<KeplerSatellite> A, B;
    static constexpr int32_t kDay = 2461041; // integer part of the epoch
};

TEST_F(NearCollisionCache, WindowInsideCachedOneComputesNothingAndTrims)
{
    NearCollisionsInfoList list;
    EXPECT_TRUE(UpdateCloseApproaches(*A, *B, kDay, kDay + 3, list));
    const size_t full = list.approaches.size();
    ASSERT_GT(full, 20u);
    EXPECT_EQ(list.startDay, kDay);
    EXPECT_EQ(list.endDay, kDay + 3);
    for (size_t i = 1; i < full; ++i)
        EXPECT_LT(list.approaches[i - 1].timeJulianDate, list.approaches[i].timeJulianDate);
    A->ResetCalls();
    B->ResetCalls();
    EXPECT_TRUE(UpdateCloseApproaches(*A, *B, kDay + 1, kDay + 2, list)); // removed some
    EXPECT_EQ(A->Calls() + B->Calls(), 0u);
    EXPECT_EQ(list.startDay, kDay + 1);
    EXPECT_EQ(list.endDay, kDay + 2);
    ASSERT_FALSE(list.approaches.empty());
    for (const auto& a : list.approaches) {
        EXPECT_GE(a.timeJulianDate, kDay + 1.0);
        EXPECT_LE(a.timeJulianDate, kDay + 2.0);
    }
    EXPECT_FALSE(UpdateCloseApproaches(*A, *B, kDay + 1, kDay + 2, list)); // nothing to do
}

TEST_F(NearCollisionCache, MovingOneDayForwardSearchesOnlyTheNewDay)
{
    NearCollisionsInfoList list;
    UpdateCloseApproaches(*A, *B, kDay, kDay + 2, list);
    const size_t before = list.approaches.size();
    A->ResetCalls();
    EXPECT_TRUE(UpdateCloseApproaches(*A, *B, kDay + 1, kDay + 3, list));
    const uint64_t oneDayCalls = A->Calls();
    EXPECT_GT(oneDayCalls, 0u);
    NearCollisionsInfoList fresh;
    A->ResetCalls();
    UpdateCloseApproaches(*A, *B, kDay + 1, kDay + 3, fresh);
    // The fresh list searched two days; the moved window one.
    EXPECT_LT(oneDayCalls * 3, A->Calls() * 2) << "one-day calls " << oneDayCalls << " two-day " << A->Calls();
    ASSERT_EQ(list.approaches.size(), fresh.approaches.size());
    for (size_t i = 0; i < list.approaches.size(); ++i)
        EXPECT_NEAR(list.approaches[i].timeJulianDate, fresh.approaches[i].timeJulianDate, 1e-6) << "days";
    EXPECT_GT(before, 0u);
}

TEST_F(NearCollisionCache, NewElementsDiscardEverything)
{
    NearCollisionsInfoList list;
    UpdateCloseApproaches(*A, *B, kDay, kDay + 1, list);
    ASSERT_FALSE(list.approaches.empty());
    // An element set that differs in one digit: the snapshot no longer matches.
    OrbitMeanElementsMessage changed = KeplerSatellite::ElementsOf(B->GetOrbit());
    changed.bstar = 1e-5;
    ASSERT_TRUE(B->UpdateFromElements(B->GetName(), changed, true));
    A->ResetCalls();
    EXPECT_TRUE(UpdateCloseApproaches(*A, *B, kDay, kDay + 1, list));
    EXPECT_GT(A->Calls(), 0u) << "the day was searched again";
    EXPECT_TRUE(SameMeanElements(list.otherElements, B->GetMeanElements()));
    EXPECT_FALSE(list.approaches.empty());
}

TEST_F(NearCollisionCache, OrbitsThatCannotMeetLeaveTheListAlone)
{
    Orbit far;
    far.semiMajorAxisKm = 20000.0;
    auto C = KeplerSatellite::Make(3, far);
    NearCollisionsInfoList list;
    list.startDay = 5;
    list.endDay = 6;
    list.approaches.push_back(NearCollisionInformation{true, 1.0, 2.0, 3.0, 4.0, {}});
    EXPECT_FALSE(UpdateCloseApproaches(*A, *C, kDay, kDay + 1, list));
    EXPECT_EQ(list.startDay, 5);
    EXPECT_EQ(list.approaches.size(), 1u);
}

} // namespace
