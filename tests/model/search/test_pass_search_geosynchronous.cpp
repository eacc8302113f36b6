// Passes of satellites that keep pace with the Earth. A geosynchronous orbit
// with a few degrees of inclination, or one drifting slowly in longitude,
// rises and sets once a day for many observers; only a satellite whose
// elevation keeps to one side of the horizon all day has no passes, and that
// answer still comes at once.
//
// Element sets: the revised Spacetrack Report #3 verification set
// (SGP4-VER.TLE, Vallado et al., AIAA 2006-6753): 24208 (ITALSAT 2, 3.9 deg
// inclination, drifting 1.8 deg a day), 14128 (11.4 deg inclination, drifting
// 5 deg a day), and the geostationary 25954 and 28626.
//
// Why the reference scan may step 60 s and refine to 1 s: the elevation of
// these satellites changes by less than 0.005 deg/s and bends by less than
// 1e-7 deg/s^2 (a daily swing of at most about 15 deg), so a pass or a gap
// reaching even 0.001 deg beyond the horizon lasts several minutes and two
// crossings never fall between two samples a minute apart. Inside each minute
// with a sign change the 1-second samples then place the crossing exactly as
// a 1-second scan of the whole window would.

#include "satellite_test_support.h"

#include "model/astro/Geometry.h"
#include "model/core/IntegerRegion.h"
#include "model/core/Numbers.h"
#include "model/objects/PassPart.h"
#include "model/instances/SatelliteInstance.h"
#include "model/observers/HorizonMask.h"
#include "model/search/HorizonWalk.h"
#include "model/search/PassSearch.h"

#include "search_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

using TleCase = satellite_test::TleCase;

constexpr double kMinute = 60.0 * kSecond;

const TleCase kItalsat2 = {"ITALSAT 2", "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
                           "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119"};
const TleCase kDrifting = {"14128", "1 14128U 83058A   06176.02844893 -.00000158  00000-0  10000-3 0  9627",
                           "2 14128  11.4384  35.2134 0011562  26.4582 333.5652  0.98870114 46093"};
const TleCase kGeostationary1 = {"25954", "1 25954U 99060A   04039.68057285 -.00000108  00000-0  00000-0 0  6847",
                                 "2 25954   0.0004 243.8136 0001765  15.5294  22.7134  1.00271289 15615"};
const TleCase kGeostationary2 = {"28626", "1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
                                 "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891"};

// A satellite drifting eastwards 0.7 deg a day along the geostationary belt,
// as GOES 13 drifted on its way to 61.5 E. No published element set of the
// drift is at hand, so this one is constructed: catalogue number and
// designator of GOES 13, epoch 2019-06-01 00:00 UTC, inclination 0.02 deg
// and eccentricity 0.0001 (so that the daily wobble of the elevation, under
// 0.05 deg, is smaller than the drift's 0.6 deg a day and the elevation
// crosses the horizon once each way), mean motion (360.98565 + 0.7) / 360 =
// 1.00468230 rev/day, and the mean anomaly chosen (python3-sgp4, WGS-72) so
// that the sub-satellite point lies at 69.0 W at the epoch. From 30 N 12.46 E
// it rises after about 2.2 days and sets some 235 days later.
const TleCase kDriftingGoes13 = {"GOES 13 DRIFT",
                                 "1 29155U 06018A   19152.00000000 -.00000000  00000-0  00000-0 0  9996",
                                 "2 29155   0.0200  90.0000 0001000   0.0000  90.2072  1.00468230 47001"};

CSharedPtr<CountingSatellite> Make(const TleCase& set)
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    EXPECT_TRUE(ParseTwoLineElements(set.line1, set.line2, elements, number)) << set.name;
    return CSharedPtr<CountingSatellite>(new CountingSatellite(number, elements));
}

// The sub-satellite longitude (degrees) at the element epoch.
double SubSatelliteLongitude(Satellite& satellite)
{
    GeodeticPosition position;
    EXPECT_TRUE(satellite.GetGeodeticPosition(satellite.GetEpochJulianDate(), position));
    return position.GetLongitudeDeg();
}

struct CrossingPass {
    double aos = 0.0; // the rising crossing, to 1 ms
    double los = 0.0; // the setting crossing
    double maxElevation = -90.0;
};

double Elevation(Satellite& satellite, const GeodeticPosition& observer, double t, bool refraction)
{
    double elevation = 0.0, azimuth = 0.0;
    EXPECT_TRUE(satellite.GetLookAngles(t, observer, elevation, azimuth, refraction));
    return elevation;
}

// The crossing inside (from, from + 1 min]: the first 1-second sample on the
// other side, then bisection within that second (to 1 ms), so that the
// search's sample, which lies within a second of the crossing on either
// side, is compared with the crossing itself.
double BisectCrossing(Satellite& satellite, const GeodeticPosition& observer, double from, bool refraction)
{
    const bool above = Elevation(satellite, observer, from, refraction) > 0.0;
    for (int s = 1; s <= 60; ++s) {
        double hi = from + s * kSecond;
        if ((Elevation(satellite, observer, hi, refraction) > 0.0) == above)
            continue;
        double lo = hi - kSecond;
        while (hi - lo > 1e-3 * kSecond) {
            const double mid = (lo + hi) / 2.0;
            ((Elevation(satellite, observer, mid, refraction) > 0.0) == above ? lo : hi) = mid;
        }
        return hi;
    }
    ADD_FAILURE() << "no crossing inside the minute";
    return from + kMinute;
}

// Every whole pass in [from, to], its crossings as a 1-second scan brackets
// them.
std::vector<CrossingPass> ScanCrossingPasses(Satellite& satellite, const GeodeticPosition& observer, double from,
                                             double to, bool refraction)
{
    std::vector<CrossingPass> passes;
    CrossingPass current;
    bool up = Elevation(satellite, observer, from, refraction) > 0.0;
    bool haveAos = false;
    for (double t = from; t < to; t += kMinute) {
        const double next = Elevation(satellite, observer, t + kMinute, refraction);
        if (up)
            current.maxElevation = std::max(current.maxElevation, next);
        if ((next > 0.0) == up)
            continue;
        const double crossing = BisectCrossing(satellite, observer, t, refraction);
        if (!up) {
            current = CrossingPass{};
            current.aos = crossing;
            current.maxElevation = next;
            haveAos = true;
        } else if (haveAos) {
            current.los = crossing;
            passes.push_back(current);
        }
        up = !up;
    }
    return passes;
}

struct InclinedCase {
    const TleCase* set;
    double latitudeDeg;
    double longitudeFromSatelliteDeg; // east of the sub-satellite point at the epoch
    bool refraction;
    double lowestPeakDeg; // the passes of the window reach at least this
};

// From high latitudes (the issue was first seen from 78.2 N), from 51.5 N far
// to the side, and from the south.
const InclinedCase kInclinedCases[] = {
    {&kItalsat2, 78.2, 0.0, false, 6.5},   {&kItalsat2, 78.2, 40.0, false, 3.5},
    {&kItalsat2, -80.0, 0.0, false, 4.5},  {&kItalsat2, 51.5, 80.0, false, 0.5},
    {&kItalsat2, 70.0, -70.0, true, 0.5},  {&kDrifting, 51.5, 70.0, false, 2.0},
    {&kDrifting, -76.0, 40.0, false, 3.0}, {&kDrifting, -78.2, 0.0, true, 5.0},
};

class InclinedGeosynchronousPasses : public ::testing::TestWithParam<InclinedCase> {};

TEST_P(InclinedGeosynchronousPasses, DailyPassesAgreeWithTheScan)
{
    // Fault: every satellite within 0.06 rev/day of one sidereal day counted
    // as geostationary and got no pass at all.
    const InclinedCase& c = GetParam();
    CSharedPtr<CountingSatellite> satellite = Make(*c.set);
    ASSERT_TRUE(satellite);
    GeodeticPosition observer;
    observer.SetLatitudeDeg(c.latitudeDeg);
    observer.SetLongitudeDeg(SubSatelliteLongitude(*satellite) + c.longitudeFromSatelliteDeg);
    observer.SetAltitude(0.0);
    SCOPED_TRACE(c.set->name + " from " + std::to_string(c.latitudeDeg) + " deg latitude, " +
                 std::to_string(c.longitudeFromSatelliteDeg) + " deg east" + (c.refraction ? ", refraction" : ""));

    bool geosynchronous = false;
    satellite->CanBeVisibleFrom(observer, geosynchronous);
    EXPECT_TRUE(geosynchronous) << "the case is a satellite the geosynchronous check flags";

    const double start = satellite->GetEpochJulianDate() + 0.1;
    const double end = start + 3.0;
    const std::vector<CrossingPass> scan =
        ScanCrossingPasses(*satellite, observer, start - 1.5, end + 1.5, c.refraction);

    size_t compared = 0;
    for (double t = start; t < end;) {
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, t, pass, c.refraction, true))
            << "no pass after " << Seconds(t - start) << " from the start";
        ASSERT_TRUE(pass.found);
        if (pass.aosTime > end)
            break;
        const CrossingPass* want = nullptr;
        for (const CrossingPass& p : scan)
            if (p.aos < pass.losTime && p.los > pass.aosTime)
                want = &p;
        ASSERT_NE(want, nullptr) << "the search found a pass at " << Seconds(pass.aosTime - start)
                                 << " that the scan does not see";
        EXPECT_LE(std::fabs(pass.aosTime - want->aos), kSecond * (1.0 + 1e-6))
            << "AOS: want " << Seconds(want->aos - start) << ", got " << Seconds(pass.aosTime - start);
        EXPECT_LE(std::fabs(pass.losTime - want->los), kSecond * (1.0 + 1e-6))
            << "LOS: want " << Seconds(want->los - start) << ", got " << Seconds(pass.losTime - start);
        EXPECT_NEAR(pass.culminationElevation, want->maxElevation, 0.01) << "maximum elevation, deg";
        EXPECT_GE(want->maxElevation, c.lowestPeakDeg) << "the case's passes are real rises and sets";
        ++compared;
        t = pass.losTime + kMinute;
    }
    // A day apart, give or take the drift: three days hold two or three.
    EXPECT_GE(compared, 2u);
    // Every pass of the scan inside the window was found.
    size_t inWindow = 0;
    for (const CrossingPass& p : scan)
        inWindow += p.los > start && p.aos < end ? 1 : 0;
    EXPECT_EQ(compared, inWindow);
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    std::string name = c.set->name + "_" + std::to_string(static_cast<int>(std::lround(c.latitudeDeg * 10))) + "_" +
                       std::to_string(static_cast<int>(c.longitudeFromSatelliteDeg)) +
                       (c.refraction ? "_refraction" : "");
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Observers, InclinedGeosynchronousPasses, ::testing::ValuesIn(kInclinedCases),
                         CaseName<InclinedCase>);

TEST(GeosynchronousPasses, AMaskedSearchFindsTheDailyPassAboveTheMask)
{
    // The same daily pass through FindPassFrom, without a mask and above a
    // mask 2 degrees high all round.
    CSharedPtr<CountingSatellite> satellite = Make(kItalsat2);
    GeodeticPosition observer;
    observer.SetLatitudeDeg(78.2);
    observer.SetLongitudeDeg(SubSatelliteLongitude(*satellite));
    const double start = satellite->GetEpochJulianDate() + 0.1;
    PassInformation plain, next;
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, plain, false, CSharedPtr<HorizonMask>()));
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, next, false, true));
    EXPECT_EQ(plain.aosTime, next.aosTime);
    EXPECT_EQ(plain.losTime, next.losTime);
    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, {{0.0f, 2.0f}, {360.0f, 2.0f}}));
    mask->RebuildRegion();
    PassInformation masked;
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, masked, false, mask));
    EXPECT_TRUE(masked.aboveMask);
    EXPECT_GT(masked.maskAosTime, plain.aosTime);
    EXPECT_LT(masked.maskLosTime, plain.losTime);
    EXPECT_NEAR(masked.maskAosElevation, 2.0, 0.05);
    EXPECT_NEAR(masked.maskCulminationElevation, plain.culminationElevation, 0.01);
}

struct SteadyCase {
    const TleCase* set;
    double latitudeDeg;
    double longitudeFromSatelliteDeg;
    bool refraction;
    bool up; // always up, else never
};

// Geostationary satellites seen high, low (0.3 deg), just below the horizon
// and from beyond it; inclined ones from where they never set or never rise.
const SteadyCase kSteadyCases[] = {
    {&kGeostationary1, 0.0, 0.0, false, true},     {&kGeostationary1, 78.2, 40.0, false, true},
    {&kGeostationary1, -80.0, 40.0, false, false}, {&kGeostationary1, 51.5, 100.0, false, false},
    {&kGeostationary1, 81.55, 0.0, false, false},  {&kGeostationary1, 81.55, 0.0, true, true},
    {&kGeostationary2, 51.5, 0.0, true, true},     {&kGeostationary2, 85.0, 0.0, false, false},
    {&kItalsat2, 0.0, 0.0, false, true},           {&kItalsat2, 51.5, 40.0, true, true},
    {&kItalsat2, 70.0, 100.0, false, false},       {&kDrifting, 0.0, 40.0, false, true},
};

class SteadyGeosynchronousObjects : public ::testing::TestWithParam<SteadyCase> {};

// Every crossing of the horizon in [from, to], by a scan every ten minutes
// refined to a millisecond (BisectCrossing): enough to see the first crossing after
// a day or more on one side, which is a drift's slow approach.
std::vector<double> ScanCrossings(Satellite& satellite, const GeodeticPosition& observer, double from, double to,
                                  bool refraction, size_t atMost)
{
    std::vector<double> crossings;
    bool up = Elevation(satellite, observer, from, refraction) > 0.0;
    for (double t = from; t < to && crossings.size() < atMost; t += 10.0 * kMinute) {
        if ((Elevation(satellite, observer, t + 10.0 * kMinute, refraction) > 0.0) == up)
            continue;
        for (double m = t; m < t + 10.0 * kMinute; m += kMinute) {
            if ((Elevation(satellite, observer, m + kMinute, refraction) > 0.0) == up)
                continue;
            crossings.push_back(BisectCrossing(satellite, observer, m, refraction));
            up = !up;
        }
    }
    return crossings;
}

TEST_P(SteadyGeosynchronousObjects, AnswerFromTheDailyFigures)
{
    // A day on one side of the horizon is no answer by itself: a drifting
    // satellite may cross on a later day. Where it never crosses within the
    // search's reach the answer still comes without a pass search; where it
    // does, the pass reported is the real one after the quiet days.
    const SteadyCase& c = GetParam();
    CSharedPtr<CountingSatellite> satellite = Make(*c.set);
    GeodeticPosition observer;
    observer.SetLatitudeDeg(c.latitudeDeg);
    observer.SetLongitudeDeg(SubSatelliteLongitude(*satellite) + c.longitudeFromSatelliteDeg);
    SCOPED_TRACE(c.set->name + " from " + std::to_string(c.latitudeDeg) + " deg latitude, " +
                 std::to_string(c.longitudeFromSatelliteDeg) + " deg east" + (c.refraction ? ", refraction" : ""));
    const double start = satellite->GetEpochJulianDate() + 0.1;
    // What the case says, by a minute-by-minute look at the day.
    for (double t = start; t <= start + kSiderealDayDays; t += kMinute)
        ASSERT_EQ(Elevation(*satellite, observer, t, c.refraction) > 0.0, c.up) << Seconds(t - start);
    satellite->propagations = 0;

    PassInformation pass;
    const bool found = PassSearch(*satellite).FindNextPass(observer, start, pass, c.refraction, true);
    EXPECT_EQ(pass.searchStart, start);
    if (!found) {
        EXPECT_FALSE(pass.found);
        EXPECT_FALSE(PassSearch(*satellite).FindPassFrom(observer, start, pass, c.refraction,
                                                         CSharedPtr<HorizonMask>()));
        EXPECT_EQ(satellite->propagations.load(), 0) << "the pass search did not scan";
        // Nothing within the reach of the search: a rise within 20 periods,
        // a set within the pass window.
        const double reach = (c.up ? PassSearch::kGeosynchronousPassPeriods : 20.0) *
                             satellite->GetPeriodDays();
        EXPECT_TRUE(ScanCrossings(*satellite, observer, start, start + reach, c.refraction, 1).empty());
        return;
    }
    // The first crossing after the start is the one reported: the set of a
    // satellite that is up, the rise of one that is not.
    const double reported = c.up ? pass.losTime : pass.aosTime;
    if (c.up && SetIsUnknown(pass)) {
        EXPECT_TRUE(ScanCrossings(*satellite, observer, start,
                                  start + PassSearch::kGeosynchronousPassPeriods * satellite->GetPeriodDays(),
                                  c.refraction, 1)
                        .empty())
            << "a set within the window was not found";
        return;
    }
    const std::vector<double> crossings =
        ScanCrossings(*satellite, observer, start, reported + kSiderealDayDays, c.refraction, 1);
    ASSERT_FALSE(crossings.empty());
    EXPECT_GT(crossings[0] - start, kSiderealDayDays) << "the first day keeps to its side";
    EXPECT_LE(std::fabs(reported - crossings[0]), kSecond * (1.0 + 1e-6))
        << "want " << Seconds(crossings[0] - start) << ", got " << Seconds(reported - start);
}

INSTANTIATE_TEST_SUITE_P(Observers, SteadyGeosynchronousObjects, ::testing::ValuesIn(kSteadyCases),
                         CaseName<SteadyCase>);

// Regression: the setting of a drifting geosynchronous satellite lies months
// after its rising, and the set was searched within 20 periods only, so the
// pass was lost although the rise was found. Checked against the scan from the
// top (60 s steps refined to 1 s, safe here for the same reasons: the
// elevation moves under 0.005 deg/s), over the whole 240 days. The sampled
// ends of the search then lie within a second of the crossings, as in the
// daily cases above.
TEST(GeosynchronousPasses, ADriftingSatelliteSetsMonthsAfterItRises)
{
    CSharedPtr<CountingSatellite> satellite = Make(kDriftingGoes13);
    ASSERT_TRUE(satellite);
    GeodeticPosition observer;
    observer.SetLatitudeDeg(30.0);
    observer.SetLongitudeDeg(12.46);
    const double epoch = satellite->GetEpochJulianDate();
    EXPECT_NEAR(SubSatelliteLongitude(*satellite), -69.0, 0.05) << "the constructed set as documented";
    bool geosynchronous = false;
    satellite->CanBeVisibleFrom(observer, geosynchronous);
    ASSERT_TRUE(geosynchronous);

    const std::vector<CrossingPass> scan = ScanCrossingPasses(*satellite, observer, epoch, epoch + 240.0, false);
    // Near its setting the daily wobble brings it back over the horizon once
    // for a few hours; the long pass is the first.
    ASSERT_GE(scan.size(), 1u);
    const CrossingPass& want = scan[0];
    ASSERT_GT(want.los - want.aos, 200.0) << "up for months";

    // From half a day before the rise, and from inside the pass on its last
    // day (the rise then lies months back). In between, when it is up all
    // day, it answers as a geostationary satellite does: no pass.
    for (const double start : {want.aos - 0.5, want.los - 0.5}) {
        SCOPED_TRACE("search from " + std::to_string(start - want.aos) + " days after the rise");
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, pass, false, true));
        ASSERT_TRUE(pass.found);
        EXPECT_LE(std::fabs(pass.aosTime - want.aos), kSecond * (1.0 + 1e-6))
            << "AOS: want " << Seconds(want.aos - epoch) << ", got " << Seconds(pass.aosTime - epoch);
        EXPECT_LE(std::fabs(pass.losTime - want.los), kSecond * (1.0 + 1e-6))
            << "LOS: want " << Seconds(want.los - epoch) << ", got " << Seconds(pass.losTime - epoch);
        EXPECT_NEAR(pass.culminationElevation, want.maxElevation, 0.01) << "maximum elevation, deg";
    }
}

// Regression: the GOES 13 set above seen from 30 N 13.46 E at the turn of
// 2018, some 520 days before its epoch, when its drift carries it eastwards
// over that observer's western horizon (the first rise on 27 December 2017).
// Going back, SGP4's lunar-solar terms give it an inclination of about a
// degree, so its elevation swings by nearly a degree a day: it rises, sets
// half a day later and rises again for good. From a start whose first
// sidereal day keeps below the horizon (the peak of the day before the rise
// comes within 0.07 degrees of it, so the start is two days earlier)
// the search answered "no pass", and every rise and set of the 48 hours from
// the first rise was lost.
TEST(GeosynchronousPasses, ARiseAfterAQuietDayAndTheDailyPassesAfterItAreFound)
{
    CSharedPtr<CountingSatellite> satellite = Make(kDriftingGoes13);
    GeodeticPosition observer;
    observer.SetLatitudeDeg(30.0);
    observer.SetLongitudeDeg(13.46);
    const double december2017 = 2458088.5; // 2017-12-01 00:00 UTC
    const std::vector<double> first = ScanCrossings(*satellite, observer, december2017, december2017 + 62.0, false, 1);
    ASSERT_EQ(first.size(), 1u) << "the set crosses this horizon at the turn of 2018";
    ASSERT_LT(Elevation(*satellite, observer, first[0] - kMinute, false), 0.0) << "a rise";
    const double start = first[0] - 2.0;
    ASSERT_TRUE(HorizonWalk(*satellite).StaysOnOneSideOfHorizon(observer, start, false)) << "the first day keeps below";

    // The 48 hours from just before the first rise.
    const double windowStart = first[0] - kMinute;
    const double windowEnd = windowStart + 2.0;
    const std::vector<double> want = ScanCrossings(*satellite, observer, windowStart, windowEnd, false, 100);
    EXPECT_EQ(want.size(), 3u) << "a rise, a set and a rise";

    std::vector<double> got;
    for (double t = start; t < windowEnd;) {
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, t, pass, false, true))
            << "no pass after " << Seconds(t - start) << " from the start";
        got.push_back(pass.aosTime);
        if (!pass.found)
            break;
        got.push_back(pass.losTime);
        t = pass.losTime + kMinute;
    }
    for (const double crossing : want) {
        const bool matched = std::any_of(got.begin(), got.end(), [&](double g) {
            return std::fabs(g - crossing) <= kSecond * (1.0 + 1e-6);
        });
        EXPECT_TRUE(matched) << "the crossing " << Seconds(crossing - start) << " after the start";
    }
}

// A drifting satellite whose set lies beyond the pass window (here a drift
// of 0.3 deg a day: up for about 530 days) is reported by its rise, as a pass
// whose set is not known; pass lists keep it as their last pass and search
// nothing after it.
TEST(GeosynchronousPasses, APassWhoseSetLiesBeyondTheWindowIsReportedByItsRise)
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    ASSERT_TRUE(ParseTwoLineElements(kDriftingGoes13.line1, kDriftingGoes13.line2, elements, number));
    elements.meanMotion = (360.98565 + 0.3) / 360.0;
    CSharedPtr<CountingSatellite> satellite(new CountingSatellite(number, elements));
    GeodeticPosition observer;
    observer.SetLatitudeDeg(30.0);
    observer.SetLongitudeDeg(12.46);
    const double epoch = satellite->GetEpochJulianDate();
    const std::vector<double> rise = ScanCrossings(*satellite, observer, epoch, epoch + 20.0, false, 1);
    ASSERT_EQ(rise.size(), 1u);

    PassInformation pass;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, epoch, pass, false, true));
    EXPECT_TRUE(IsOpenPass(pass));
    EXPECT_FALSE(pass.found);
    EXPECT_EQ(pass.losTime, 0.0);
    EXPECT_EQ(pass.losAzimuth, 0.0);
    EXPECT_LE(std::fabs(pass.aosTime - rise[0]), kSecond * (1.0 + 1e-6))
        << "AOS: want " << Seconds(rise[0] - epoch) << ", got " << Seconds(pass.aosTime - epoch);
    EXPECT_TRUE(
        ScanCrossings(*satellite, observer, rise[0] + kMinute,
                      rise[0] + PassSearch::kGeosynchronousPassPeriods * satellite->GetPeriodDays(), false, 1)
            .empty())
        << "no set within the window";
    // From inside the pass the same rise is found looking back.
    PassInformation inside;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, rise[0] + 30.0, inside, false, true));
    EXPECT_TRUE(IsOpenPass(inside));
    EXPECT_LE(std::fabs(inside.aosTime - rise[0]), kSecond * (1.0 + 1e-6));

    // Pass lists: one pass, and nothing searched again later.
    const CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
    EXPECT_TRUE(instance->UpdatePassesByCount(epoch, 1, observer, *satellite, 3, false, CSharedPtr<HorizonMask>()));
    EXPECT_EQ(instance->GetPassCount(1), 1u);
    EXPECT_TRUE(instance->UpdatePassesForSpan(epoch, 2, observer, *satellite, 30.0, false, CSharedPtr<HorizonMask>()));
    EXPECT_EQ(instance->GetPassCount(2), 1u);
    satellite->propagations = 0;
    EXPECT_FALSE(instance->UpdatePassesByCount(epoch + 1.0, 1, observer, *satellite, 3, false,
                                               CSharedPtr<HorizonMask>()));
    EXPECT_FALSE(instance->UpdatePassesForSpan(epoch + 1.0, 2, observer, *satellite, 30.0, false,
                                               CSharedPtr<HorizonMask>()));
    EXPECT_EQ(instance->GetPassCount(1), 1u);
    EXPECT_EQ(instance->GetPassCount(2), 1u);
    EXPECT_EQ(satellite->propagations.load(), 0) << "nothing is searched after a pass that does not end";
}

// The elevation of such a satellite changes by hundredths of a degree a
// minute, so narrowing a crossing by steps sized for a low orbit took
// hundreds of samples each. Counted: the samples of one search from inside a
// daily pass and of one from before a quiet day, as the pass lists make them.
TEST(GeosynchronousPasses, ACrossingIsNarrowedInAFewSamples)
{
    struct {
        const TleCase* set;
        double latitudeDeg;
        double longitudeDeg; // NaN: the sub-satellite longitude at the epoch
        double start;        // 0: the epoch + 0.1 day
    } const cases[] = {
        {&kItalsat2, 78.2, std::nan(""), 0.0},
        {&kDriftingGoes13, 30.0, 13.46, 2458107.75949 - 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set->name);
        CSharedPtr<CountingSatellite> satellite = Make(*c.set);
        GeodeticPosition observer;
        observer.SetLatitudeDeg(c.latitudeDeg);
        observer.SetLongitudeDeg(std::isnan(c.longitudeDeg) ? SubSatelliteLongitude(*satellite) : c.longitudeDeg);
        const double start = c.start > 0.0 ? c.start : satellite->GetEpochJulianDate() + 0.1;
        satellite->propagations = 0;
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, pass, false, true));
        EXPECT_TRUE(pass.found);
        EXPECT_GT(pass.losTime, pass.aosTime);
        // Two coarse searches of under a day each (a sample every 11
        // minutes), a dozen samples to narrow each crossing and the
        // culmination's: the fine walk alone took over 600.
        EXPECT_LT(satellite->propagations.load(), 400) << "samples";
    }
}

TEST(GeosynchronousPasses, AOneSidedDayIsNeverClaimedForADayThatCrosses)
{
    // Soundness of the quick answer on a grid of observers around the
    // satellites: whenever it says the elevation keeps to one side, a scan of
    // the day every minute agrees (fine enough: see the top).
    for (const TleCase* set : {&kItalsat2, &kDrifting, &kGeostationary1}) {
        CSharedPtr<CountingSatellite> satellite = Make(*set);
        const double longitude = SubSatelliteLongitude(*satellite);
        const double start = satellite->GetEpochJulianDate() + 0.3;
        int claimed = 0, crossing = 0;
        for (double latitude = -84.0; latitude <= 84.0; latitude += 12.0) {
            for (double east = -100.0; east <= 100.0; east += 20.0) {
                GeodeticPosition observer;
                observer.SetLatitudeDeg(latitude);
                observer.SetLongitudeDeg(longitude + east);
                double low = 90.0, high = -90.0;
                for (double t = start; t <= start + kSiderealDayDays; t += kMinute) {
                    const double e = Elevation(*satellite, observer, t, false);
                    low = std::min(low, e);
                    high = std::max(high, e);
                }
                const bool crosses = low <= 0.0 && high > 0.0;
                crossing += crosses ? 1 : 0;
                if (HorizonWalk(*satellite).StaysOnOneSideOfHorizon(observer, start, false)) {
                    ++claimed;
                    EXPECT_FALSE(crosses) << set->name << " from " << latitude << " deg, " << east
                                          << " deg east: elevation " << low << " to " << high << " deg";
                }
            }
        }
        EXPECT_GT(claimed, 50) << set->name << ": the quick answer is given for most of the grid";
        if (set != &kGeostationary1) {
            EXPECT_GT(crossing, 5) << set->name << ": the grid holds observers it rises and sets for";
        }
    }
}

// The spans the pass search passes over, from observers near the edge of
// the drifting satellites' reach and at times around their rises and sets:
// the days claimed one-sided, or the part of a day that crosses which the
// search is told not to look at again, never hold a crossing of a scan every
// minute (fine enough: see the top).
TEST(GeosynchronousPasses, TheSpansPassedOverNeverHoldACrossing)
{
    struct Case {
        const TleCase* set;
        double latitudeDeg;
        double longitudeDeg;
        bool east; // longitudeDeg east of the sub-satellite longitude at the epoch
        double startDays; // after the epoch
    } const cases[] = {
        // Before the rise and the set of the tests above (rise 527.74 days
        // before the epoch from 13.46 E; set 237.3 days after it from 12.46 E).
        {&kDriftingGoes13, 30.0, 13.46, false, -532.0},
        {&kDriftingGoes13, 30.0, 13.46, false, -530.5},
        {&kDriftingGoes13, 30.0, 13.46, false, -528.4},
        {&kDriftingGoes13, 30.0, 12.46, false, 236.4},
        {&kDriftingGoes13, 30.0, 81.5, true, 0.2},
        {&kDriftingGoes13, -60.0, 20.0, true, 3.0},
        {&kDriftingGoes13, 0.0, -80.0, true, 1.1},
        {&kItalsat2, 70.0, 30.0, true, 0.1},
        {&kDrifting, 60.0, -40.0, true, 0.4},
        {&kGeostationary1, 81.0, 0.0, true, 0.3},
    };
    int longSpans = 0, sureParts = 0;
    for (const Case& c : cases) {
        CSharedPtr<CountingSatellite> satellite = Make(*c.set);
        GeodeticPosition observer;
        observer.SetLatitudeDeg(c.latitudeDeg);
        observer.SetLongitudeDeg(c.longitudeDeg + (c.east ? SubSatelliteLongitude(*satellite) : 0.0));
        const double start = satellite->GetEpochJulianDate() + c.startDays;
        bool above = false;
        double sure = 0.0;
        const double days =
            HorizonWalk(*satellite).DaysOnOneSideOfHorizon(observer, start, false, true, 8.0, &above, &sure);
        const double span = days > 0.0 ? days : sure;
        longSpans += days > kSiderealDayDays ? 1 : 0;
        sureParts += days > 0.0 || sure > 0.0 ? 1 : 0;
        const bool first = Elevation(*satellite, observer, start, false) > 0.0;
        if (days > 0.0) {
            EXPECT_EQ(first, above) << c.set->name << " " << c.startDays;
        }
        for (double t = start; t <= start + span; t += kMinute) {
            if ((Elevation(*satellite, observer, t, false) > 0.0) != first) {
                ADD_FAILURE() << c.set->name << " from " << c.latitudeDeg << " deg at " << c.startDays
                              << " days: a crossing " << (t - start) << " days into a span of " << span;
                break;
            }
        }
    }
    EXPECT_GE(longSpans, 1) << "days passed over beyond the first";
    EXPECT_GE(sureParts, 4) << "spans claimed";
}

// --- The catalogue of March 2013 ---------------------------------------------------------
//
// Real element sets (tests/data/satellites/geosynchronous_2013.tle); the
// cases below came from a survey of all 415 from sixteen places at three
// start times, each checked against the scans here (10-minute steps to find
// a crossing, 1-minute steps and bisection to place it, as at the top).

CSharedPtr<CountingSatellite> MakeFrom2013(const std::string& name)
{
    for (const TleCase& set : satellite_test::ReadThreeLineFile("satellites/geosynchronous_2013.tle"))
        if (set.name == name)
            return Make(set);
    ADD_FAILURE() << name << " is not in the 2013 catalogue";
    return CSharedPtr<CountingSatellite>();
}

GeodeticPosition Place(double latitudeDeg, double longitudeDeg)
{
    GeodeticPosition observer;
    observer.SetLatitudeDeg(latitudeDeg);
    observer.SetLongitudeDeg(longitudeDeg);
    return observer;
}

// A crossing is reported at the first time of the 10 ms grid after it; the
// scan's bisection places it to 1 ms.
constexpr double kGridToleranceS = 0.011;

struct UpSinceBeforeCase {
    const char* set;
    const char* place;
    double latitudeDeg, longitudeDeg;
    double afterEpochDays;
};

// Each is up at the start, has been up for more than 400 periods and sets
// within days; daily passes follow.
const UpSinceBeforeCase kUpSinceBeforeCases[] = {
    // 13.7 deg inclined, drifting 0.49 deg a day: sets 7.2 days after its epoch.
    {"GORIZONT 27", "Tokyo", 35.7, 139.7, 0.0},
    // Station-kept when the set was made; propagated 240 days on, its
    // inclination has grown and it begins to dip below 8 months' horizon.
    {"BONUM-1", "Heidelberg", 49.4, 8.7, 240.0},
    {"METEOSAT-8 (MSG-1)", "Svalbard", 78.2, 15.6, 240.0},
};

class UpSinceBeforeTheWindow : public ::testing::TestWithParam<UpSinceBeforeCase> {};

// Regression: the set was found, the rise behind it was not (it lies more
// than 400 periods back), and the search answered "no pass": the passes
// table showed nothing for the satellite until it had set, and nothing of
// the passes after it either.
TEST_P(UpSinceBeforeTheWindow, APassInProgressIsKnownByItsSetAndTheListGoesOn)
{
    const UpSinceBeforeCase& c = GetParam();
    SCOPED_TRACE(std::string(c.set) + " from " + c.place);
    CSharedPtr<CountingSatellite> satellite = MakeFrom2013(c.set);
    ASSERT_TRUE(satellite);
    const GeodeticPosition observer = Place(c.latitudeDeg, c.longitudeDeg);
    const double start = satellite->GetEpochJulianDate() + c.afterEpochDays;
    const double window = PassSearch::kGeosynchronousPassPeriods * satellite->GetPeriodDays();

    PassInformation pass;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, pass, false, true));
    EXPECT_TRUE(RiseIsUnknown(pass));
    EXPECT_FALSE(pass.found);
    EXPECT_EQ(pass.aosTime, 0.0);
    EXPECT_EQ(pass.aosAzimuth, 0.0);
    EXPECT_EQ(pass.knownFrom, start - window);
    EXPECT_EQ(pass.knownTo, pass.losTime);
    // The set is the first crossing after the start...
    const std::vector<double> set = ScanCrossings(*satellite, observer, start, start + 20.0, false, 1);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_NEAR(pass.losTime, set[0], kGridToleranceS * kSecond)
        << "LOS: want " << Seconds(set[0] - start) << ", got " << Seconds(pass.losTime - start);
    double elevation = 0.0, azimuth = 0.0;
    ASSERT_TRUE(satellite->GetLookAngles(pass.losTime, observer, elevation, azimuth, false));
    EXPECT_EQ(pass.losAzimuth, azimuth);
    // ...and it was up all the window before.
    EXPECT_GT(Elevation(*satellite, observer, pass.knownFrom, false), 0.0);
    EXPECT_TRUE(ScanCrossings(*satellite, observer, pass.knownFrom, start, false, 1).empty())
        << "a rise within the 400 periods before the start";

    // The passes table by count: that pass, then the daily passes after it.
    const CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
    EXPECT_TRUE(instance->UpdatePassesByCount(start, 1, observer, *satellite, 3, false, CSharedPtr<HorizonMask>()));
    ASSERT_EQ(instance->GetPassCount(1), 3u);
    PassInformation listed[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(instance->GetPass(1, i, listed[i]));
    EXPECT_EQ(listed[0].losTime, pass.losTime);
    EXPECT_TRUE(RiseIsUnknown(listed[0]));
    const std::vector<double> after =
        ScanCrossings(*satellite, observer, pass.losTime + kMinute, pass.losTime + 4.0, false, 4);
    ASSERT_EQ(after.size(), 4u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(listed[i].found) << i;
        EXPECT_NEAR(listed[i].aosTime, after[2 * (i - 1)], kGridToleranceS * kSecond) << "AOS of pass " << i;
        EXPECT_NEAR(listed[i].losTime, after[2 * (i - 1) + 1], kGridToleranceS * kSecond) << "LOS of pass " << i;
    }
    // The views that need both ends (sky plot, tracking, the pass text
    // command and the DDE item) see no pass at all, and nothing is cached.
    CachedPassInformation record;
    record.valid = true;
    EXPECT_FALSE(instance->GetOrFindPass(*satellite, observer, start, false, CSharedPtr<HorizonMask>(), nullptr,
                                         record));
    EXPECT_FALSE(record.valid);
    SystemTime epoch{};
    satellite->GetEpoch(epoch);
    EXPECT_FALSE(instance->GetCachedPass(observer, start, record, false, nullptr, epoch));
    // The span list of the passes summary has it too, and keeps it until
    // its set.
    EXPECT_TRUE(instance->UpdatePassesForSpan(start, 2, observer, *satellite, 1.0, false, CSharedPtr<HorizonMask>()));
    PassInformation spanned;
    ASSERT_TRUE(instance->GetPass(2, 0, spanned));
    EXPECT_EQ(spanned.losTime, pass.losTime);
}

INSTANTIATE_TEST_SUITE_P(Catalogue2013, UpSinceBeforeTheWindow, ::testing::ValuesIn(kUpSinceBeforeCases),
                         [](const ::testing::TestParamInfo<UpSinceBeforeCase>& info) {
                             std::string name = std::string(info.param.set) + "_" + info.param.place;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// --- The part of a long pass above a horizon mask -----------------------------------
//
// The scan of the mask tests: samples a minute apart with the search's own
// test of the mask (its region in whole arc-minutes), each crossing placed
// to the second by samples a second apart over the 20 minutes before the
// first visible sample (which also see a visible stretch of seconds the
// minutes stepped over there). The elevation of these satellites moves by
// under 0.07 degrees a minute, so a stretch above a flat mask that the
// minutes step over grazes the mask's row.

bool VisibleAboveMask(Satellite& satellite, const GeodeticPosition& observer, const IntegerRegion& region, double t)
{
    double e = 0.0, a = 0.0;
    return satellite.GetLookAngles(t, observer, e, a, false) && e >= 0.0 &&
           !region.Contains(RoundToInt(a * 60.0), RoundToInt(e * 60.0));
}

struct MaskCrossing {
    bool visible = false; // a visible sample between from and to
    double edge = 0.0;    // the hidden second next to the first visible one; 0: from itself is visible
    double firstVisible = 0.0;
};

// From `from` towards `to` (either way): the first crossing of the mask.
MaskCrossing ScanMaskCrossing(Satellite& satellite, const GeodeticPosition& observer, const IntegerRegion& region,
                              double from, double to)
{
    MaskCrossing crossing;
    const double direction = to > from ? 1.0 : -1.0;
    const auto beyond = [&](double t) { return direction > 0.0 ? t > to : t < to; };
    if (VisibleAboveMask(satellite, observer, region, from)) {
        crossing.visible = true;
        crossing.firstVisible = from;
        return crossing;
    }
    double t = from;
    while (!beyond(t) && !VisibleAboveMask(satellite, observer, region, t))
        t += direction * kMinute;
    if (beyond(t))
        return crossing;
    crossing.visible = true;
    double edge = t - direction * 20.0 * kMinute;
    if (direction > 0.0 ? edge < from : edge > from)
        edge = from;
    for (double next = edge + direction * kSecond; (direction > 0.0 ? next < t : next > t) &&
                                                   !VisibleAboveMask(satellite, observer, region, next);
         next += direction * kSecond)
        edge = next;
    crossing.edge = edge;
    crossing.firstVisible = edge + direction * kSecond;
    return crossing;
}

CSharedPtr<HorizonMask> FlatMask(float elevationDeg)
{
    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, {{0.0f, elevationDeg}, {360.0f, elevationDeg}}));
    mask->RebuildRegion();
    return mask;
}

// A mask of 3 to 9 degrees, 6 + 3 sin 3A (an entry every degree).
CSharedPtr<HorizonMask> WavyMask()
{
    HorizonMaskEntryList entries(361);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].azimuth = static_cast<float>(i);
        entries[i].elevation = static_cast<float>(6.0 + 3.0 * std::sin(static_cast<double>(i) * 3.0 * M_PI / 180.0));
    }
    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    mask->RebuildRegion();
    return mask;
}

// Whether the satellite dips below the mask between from and to (minutes).
bool DipsBelowMask(Satellite& satellite, const GeodeticPosition& observer, const IntegerRegion& region, double from,
                   double to)
{
    for (double t = from; t < to; t += kMinute)
        if (!VisibleAboveMask(satellite, observer, region, t))
            return true;
    return false;
}

const TleCase kFengyun2F = {"FENGYUN 2F", "1 38049U 12002A   18019.70952044 -.00000354  00000-0  00000-0 0  9992",
                            "2 38049   2.1555  78.2144 0002473 252.1998 155.6140  1.00260018 22107"};

// Checks the part of `pass` above `mask` against the scan: it starts at the
// first crossing after the rise (the pass's rise, or not known, when the
// pass starts above the mask) and ends at the last before the set.
void CheckPartAgainstScan(Satellite& satellite, const GeodeticPosition& observer, const CSharedPtr<HorizonMask>& mask,
                          const PassInformation& pass)
{
    IntegerRegion region;
    mask->CopyRegion(region);
    const bool open = IsOpenPass(pass);
    const double from = open ? pass.knownFrom : pass.aosTime;
    const double to = open ? pass.knownTo : pass.losTime;
    ASSERT_TRUE(pass.aboveMask);
    const MaskCrossing rise = ScanMaskCrossing(satellite, observer, region, from, to);
    ASSERT_TRUE(rise.visible);
    const double wantRise = rise.edge != 0.0 ? rise.edge : pass.aosTime;
    EXPECT_LE(std::fabs(pass.maskAosTime - wantRise), kSecond * (1.0 + 1e-6))
        << "the part's rise " << Seconds(pass.maskAosTime - wantRise) << " after the first crossing";
    // The set of a found pass lies below the horizon: its last second
    // visible is the part's end when the mask does not hide it.
    const MaskCrossing set = ScanMaskCrossing(satellite, observer, region, to, from);
    ASSERT_TRUE(set.visible);
    const double wantSet = set.edge != 0.0 && !(set.edge == to && !open) ? set.edge : pass.losTime;
    EXPECT_LE(std::fabs(pass.maskLosTime - wantSet), kSecond * (1.0 + 1e-6))
        << "the part's set " << Seconds(pass.maskLosTime - wantSet) << " after the last crossing";
    const PassPart shown = ShownPassPart(pass);
    EXPECT_EQ(shown.aosKnown, pass.maskAosTime != 0.0);
    EXPECT_EQ(shown.aos, pass.maskAosTime);
    EXPECT_EQ(shown.losKnown, pass.maskLosTime != 0.0);
    EXPECT_EQ(shown.los, pass.maskLosTime);
}

// Regression: the part of a pass of months above a horizon mask was looked
// for with 60 samples over the pass (days apart) and placed at the last
// crossing before the first visible sample: FENGYUN 2F, drifting westwards
// by 0.05 degrees a day, rises over 30 N 32.5666 E on 26 January 2018 and
// stays up for more than the 400 days searched, first above a flat mask of
// 5 degrees on 3 March 2018 (15:44:29, where its elevation reaches the
// mask's row, 4 degrees 59.5 minutes), yet the Summary table and the Passes
// view showed its rise above the mask on 13 March. The same pass behind a
// mask of 4 degrees 17 minutes, which it first grazes at the top of its
// daily swing on 23 February (up for less than half an hour that day, under
// a tenth of an arc-minute over the mask's row), and a found pass of seven
// months of a satellite drifting eastwards by 0.67 degrees a day, whose
// part started 40 hours late and ended 41 hours early.
TEST(GeosynchronousPasses, ThePartOfALongPassAboveAMaskRunsFromTheFirstCrossingToTheLast)
{
    const struct {
        const char* what;
        const TleCase* set;
        const char* catalogued; // a set of the 2013 catalogue instead
        double latitudeDeg, longitudeDeg;
        double start; // Julian date, or days after the epoch when below 1e6
        float maskDeg;
        bool open; // the pass is known by its rise
    } cases[] = {
        {"a drifting set", &kFengyun2F, nullptr, 30.0, 32.5666, 2458138.5 + 17.0 / 24.0, 5.0f, true},
        {"a mask grazed at a daily maximum", &kFengyun2F, nullptr, 30.0, 32.5666, 2458138.5 + 17.0 / 24.0,
         257.0f / 60.0f, true},
        {"a long found pass", nullptr, "INTELSAT 701 (IS-701)", 30.0, -98.85, 0.0, 5.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSharedPtr<CountingSatellite> satellite = c.set ? Make(*c.set) : MakeFrom2013(c.catalogued);
        ASSERT_TRUE(satellite);
        const GeodeticPosition observer = Place(c.latitudeDeg, c.longitudeDeg);
        const double start = c.start > 1e6 ? c.start : satellite->GetEpochJulianDate() + c.start;
        const CSharedPtr<HorizonMask> mask = FlatMask(c.maskDeg);
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, pass, false, mask));
        EXPECT_EQ(IsOpenPass(pass), c.open);
        ASSERT_GT((c.open ? pass.knownTo : pass.losTime) - pass.aosTime, 200.0) << "a pass of months";
        CheckPartAgainstScan(*satellite, observer, mask, pass);
        // One stretch from the first visible second to the last: it holds
        // dips below the mask.
        IntegerRegion region;
        mask->CopyRegion(region);
        EXPECT_TRUE(DipsBelowMask(*satellite, observer, region, pass.maskAosTime, pass.maskAosTime + 3.0));
        if (std::string(c.what) == "a mask grazed at a daily maximum") {
            const MaskCrossing back =
                ScanMaskCrossing(*satellite, observer, region, pass.maskAosTime + 1.0 / 24.0, pass.maskAosTime);
            EXPECT_LT(back.firstVisible - pass.maskAosTime, 0.5 / 24.0) << "a short first stretch";
            EXPECT_GT(back.firstVisible - pass.maskAosTime, 2.0 * kMinute);
        }
    }
}

// The highest elevation of a pass by a scan every `step` (2 minutes unless
// said), its best sample narrowed by ternary search within the samples
// either side. Why 2 minutes are enough: the elevation swings once a day, so near any daily top it lies
// within A (2 pi / 1436 min)^2 / 2 of it a minute away (A the swing, under
// 15 deg: 1.4e-4 deg); the narrowing then gives the top itself.
double ScanHighestElevation(Satellite& satellite, const GeodeticPosition& observer, double from, double to,
                            double step = 2.0 * kMinute)
{
    double best = -90.0, bestTime = from;
    for (double t = from; t <= to; t += step) {
        const double e = Elevation(satellite, observer, t, false);
        if (e > best) {
            best = e;
            bestTime = t;
        }
    }
    double lo = std::max(from, bestTime - step), hi = std::min(to, bestTime + step);
    while (hi - lo > 0.01 * kSecond) {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (Elevation(satellite, observer, a, false) < Elevation(satellite, observer, b, false))
            lo = a;
        else
            hi = b;
    }
    return std::max(best, Elevation(satellite, observer, (lo + hi) / 2.0, false));
}

// Regression: the top of a part of days above a mask whose pass's top is not
// known to lie in it was climbed to from 64 samples spread over the part,
// days apart, and found a lower daily top: RADUGA 32 from Tokyo behind a mask of
// 3 to 9 degrees (6 + 3 sin 3A), up for more than the 400 days searched,
// showed 20.5 degrees above the mask where it reaches 25.1. The scan: samples
// 4 minutes apart (the daily swing of under 15 degrees bends by under 1.2e-7
// degrees/s^2, so every top lies within 0.002 degrees of a sample), the best
// narrowed by ternary search.
TEST(GeosynchronousPasses, TheTopOfAPartOfDaysAboveAMaskIsTheHighestOfItsDays)
{
    CSharedPtr<CountingSatellite> satellite = MakeFrom2013("RADUGA 32");
    ASSERT_TRUE(satellite);
    const GeodeticPosition observer = Place(35.68, 139.69);
    const CSharedPtr<HorizonMask> mask = WavyMask();
    const double start = satellite->GetEpochJulianDate();
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, pass, false, mask));
    ASSERT_TRUE(pass.aboveMask);
    const double from = pass.maskAosTime != 0.0 ? pass.maskAosTime : pass.knownFrom;
    const double to = pass.maskLosTime != 0.0 ? pass.maskLosTime : pass.knownTo;
    ASSERT_GT(to - from, 300.0) << "a part of months";
    ASSERT_TRUE(IsOpenPass(pass)) << "a pass known by one end: the part's own top is searched for";
    const double best = ScanHighestElevation(*satellite, observer, from, to, 4.0 * kMinute);
    EXPECT_NEAR(pass.maskCulminationElevation, best, 0.005) << "the part's top, deg";
    EXPECT_GE(pass.maskCulminationTime, from);
    EXPECT_LE(pass.maskCulminationTime, to);
    EXPECT_NEAR(Elevation(*satellite, observer, pass.maskCulminationTime, false), pass.maskCulminationElevation, 1e-9);
}

// A masked search checks a pass known by its set on the part known: GORIZONT
// 27 from Tokyo swings between about 2 and 20 degrees each day before it
// sets, 7.2 days after the start. Behind a 2-degree mask it is above the
// mask from before the part known; the part ends at the last crossing of
// the mask before the set, dips and all. Behind a 12-degree mask the part
// is that of its daily tops.
TEST(GeosynchronousPasses, AMaskedSearchChecksAPassKnownByItsSetOnThePartKnown)
{
    CSharedPtr<CountingSatellite> satellite = MakeFrom2013("GORIZONT 27");
    ASSERT_TRUE(satellite);
    const GeodeticPosition observer = Place(35.7, 139.7);
    const double start = satellite->GetEpochJulianDate();
    PassInformation plain;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, plain, false, true));
    ASSERT_TRUE(RiseIsUnknown(plain));

    for (const float level : {2.0f, 12.0f}) {
        SCOPED_TRACE(std::to_string(level) + " degrees");
        const CSharedPtr<HorizonMask> mask = FlatMask(level);
        PassInformation masked;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, masked, false, mask));
        EXPECT_TRUE(masked.aboveMask);
        EXPECT_TRUE(RiseIsUnknown(masked));
        EXPECT_EQ(masked.losTime, plain.losTime);
        CheckPartAgainstScan(*satellite, observer, mask, masked);
        if (level == 2.0f) {
            EXPECT_EQ(masked.maskAosTime, 0.0) << "above the mask since before the part known";
        }
        EXPECT_GT(masked.maskLosTime, start + 6.0);
        EXPECT_LT(masked.maskLosTime, plain.losTime);
        EXPECT_NEAR(masked.maskLosElevation, level, 1.0 / 60.0);
        IntegerRegion region;
        mask->CopyRegion(region);
        EXPECT_TRUE(DipsBelowMask(*satellite, observer, region, start, masked.maskLosTime));
        EXPECT_GT(masked.maskCulminationElevation, level);
    }
}

// The mask of 25 entries every 15 degrees rising from 2 degrees at north to
// 9.5 (and back at north), whose line a drifting satellite meets at every
// height between.
CSharedPtr<HorizonMask> SlopingMask()
{
    HorizonMaskEntryList entries(25);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].azimuth = static_cast<float>(15.0 * static_cast<double>(i));
        entries[i].elevation = static_cast<float>(2.0 + 7.5 * static_cast<double>(i) / 24.0);
    }
    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    mask->RebuildRegion();
    return mask;
}

double Utc(int year, int month, int day, int hour, int minute, int second)
{
    const int y = month <= 2 ? year - 1 : year, m = month <= 2 ? month + 12 : month;
    return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + 2 - y / 100 + y / 400 - 1524.5 +
           (hour + (minute + second / 60.0) / 60.0) / 24.0;
}

// An end of the part above a mask: `hidden` lies in the mask's region and the
// second towards the part (inward: +1 after the rise, -1 before the set) is
// above the mask.
void ExpectPartEnd(Satellite& satellite, const GeodeticPosition& observer, const IntegerRegion& region, double hidden,
                   double inward, const char* what)
{
    double e = 0.0, a = 0.0;
    ASSERT_TRUE(satellite.GetLookAngles(hidden, observer, e, a, false));
    EXPECT_TRUE(HorizonMask::RegionHolds(region, e, a)) << what << ": the end lies behind the mask";
    EXPECT_TRUE(VisibleAboveMask(satellite, observer, region, hidden + inward * kSecond))
        << what << ": the second next to it is above the mask";
}

// Regression: the part above a mask of a pass was found by samples a minute
// apart over a long pass and 60 over a short one, and each end walked to by
// the second from the sample next to the first (last) visible one: a visible
// stretch between samples was stepped over. Behind the sloping mask COSMOS
// 2085 from Tokyo, up for 600 days, first clears it 31 s before the part
// started; BEIDOU IGSO 4 and 5 from Cape Town, passes of 13 and 14 hours, are
// above it 28 and 33 s after the parts ended. EUTELSAT 25A from 15 S 77.2628
// W (searched from 2013-03-24 21:35:21) and SDO from 0 N 178.3476 E graze the
// line near both ends. The ends: the scan of each second
// (bench/search/pass_edge_survey --edges) places them here.
TEST(GeosynchronousPasses, EveryVisibleSecondBehindASlopingMaskIsInThePart)
{
    const struct {
        const char* name;
        double latitudeDeg, longitudeDeg;
        double start; // 0: the epoch
        double rise, set; // the part's ends by the scan
    } cases[] = {
        {"COSMOS 2085", 35.68, 139.69, 0.0, Utc(2012, 5, 8, 4, 57, 7), Utc(2013, 12, 29, 2, 41, 37)},
        {"BEIDOU IGSO 4", -33.92, 18.42, Utc(2013, 3, 26, 0, 0, 0), Utc(2013, 3, 26, 7, 34, 23),
         Utc(2013, 3, 26, 19, 58, 3)},
        {"BEIDOU IGSO 5", -33.92, 18.42, Utc(2013, 3, 25, 12, 0, 0), Utc(2013, 3, 25, 15, 27, 39),
         Utc(2013, 3, 26, 1, 50, 54)},
        {"EUTELSAT 25A", -15.0, -77.2628, Utc(2013, 3, 24, 21, 35, 21), Utc(2013, 4, 3, 23, 50, 39),
         Utc(2013, 11, 17, 6, 19, 2)},
        {"SDO", 0.0, 178.3476, 0.0, Utc(2013, 3, 24, 7, 2, 14), Utc(2013, 3, 24, 10, 26, 11)},
    };
    const CSharedPtr<HorizonMask> mask = SlopingMask();
    IntegerRegion region;
    mask->CopyRegion(region);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSharedPtr<CountingSatellite> satellite = MakeFrom2013(c.name);
        ASSERT_TRUE(satellite);
        const GeodeticPosition observer = Place(c.latitudeDeg, c.longitudeDeg);
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite)
                        .FindPassFrom(observer, c.start != 0.0 ? c.start : satellite->GetEpochJulianDate(), pass,
                                      false, mask));
        ASSERT_TRUE(pass.aboveMask);
        EXPECT_NEAR(pass.maskAosTime, c.rise, 1.5 * kSecond) << Seconds(pass.maskAosTime - c.rise) << " from the scan's";
        EXPECT_NEAR(pass.maskLosTime, c.set, 1.5 * kSecond) << Seconds(pass.maskLosTime - c.set) << " from the scan's";
        ExpectPartEnd(*satellite, observer, region, pass.maskAosTime, 1.0, "the rise");
        ExpectPartEnd(*satellite, observer, region, pass.maskLosTime, -1.0, "the set");
    }
}

// Regression: GOES 13 of the 2013 sets, at 75 W, never clears a 3-9 degree
// mask from London: the refinement sampled its pass of 84 days every minute,
// 120,000 samples, to answer "hidden". Far below the mask's floor the walk
// steps by what its motion allows, hours or a day at a time.
TEST(GeosynchronousPasses, APassHiddenBehindTheMaskAllAlongIsPassedOverInLongSteps)
{
    CSharedPtr<CountingSatellite> satellite = MakeFrom2013("GOES 13");
    ASSERT_TRUE(satellite);
    const GeodeticPosition london = Place(51.5074, -0.1278);
    const CSharedPtr<HorizonMask> mask = WavyMask();
    PassInformation plain;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(london, satellite->GetEpochJulianDate(), plain, false, false));
    const double from = IsOpenPass(plain) ? plain.knownFrom : plain.aosTime;
    const double to = IsOpenPass(plain) ? plain.knownTo : plain.losTime;
    ASSERT_GT(to - from, 60.0) << "a pass of months";
    EXPECT_LT(ScanHighestElevation(*satellite, london, from, from + 2.0, 10.0 * kMinute), 2.0)
        << "under the mask's lowest point";
    const long searched = satellite->propagations;
    PassInformation masked = plain;
    EXPECT_FALSE(PassSearch(*satellite).CheckPassAgainstMask(london, masked, false, mask));
    EXPECT_FALSE(masked.aboveMask);
    EXPECT_LT(satellite->propagations - searched, 1000) << "samples for a pass of " << to - from << " days";
}

// Regression: the highest point of a pass of months, or of its part above a
// mask, was looked for among days spread over it and a golden-section search
// over the start of a day, which compares equal days holding the same top
// and settles on a daily top other than the highest: KOREASAT 6 from Tokyo
// behind a flat 5-degree mask showed 41.6128 degrees where it reaches
// 41.6306; GORIZONT 27, drifting over 0 N 11.3029 W, 89.8668 for 89.9970 near
// the zenith; HGS-1 from Quito behind the sloping mask 89.9309 for 89.9589.
// The daily tops of a satellite at rest over the equator wobble by
// hundredths of a degree twice a month (BEIDOU G1 from Tokyo), and near the
// zenith a second top of the day rises (DIRECTV 2 from 0 N 81.19 E,
// INTELSAT 5 from 0 N 8.43 E, SKYNET 5D from Singapore): the tops of every
// day are followed. The tops:
// the scans of bench/search/pass_edge_survey, and one of every 10 s of the
// days about the search's.
TEST(GeosynchronousPasses, TheTopOfAPassOfMonthsIsTheHighestOfAllItsDays)
{
    const struct {
        const char* set;
        double latitudeDeg, longitudeDeg;
        int mask; // 0: none, 1: flat 5 degrees, 2: sloping
        double top;
    } cases[] = {
        {"KOREASAT 6", 35.68, 139.69, 1, 41.6306},
        {"GORIZONT 27", 0.0, -11.302897878, 1, 89.9970},
        {"HGS-1 (ASIASAT 3)", -0.18, -78.47, 2, 89.9589},
        {"BEIDOU G1", 35.68, 139.69, 0, 50.43291},
        {"DIRECTV 2 (DBS 2)", 0.0, 81.19, 0, 88.87779},
        {"INTELSAT 5 (IS-5)", 0.0, 8.43, 0, 89.94633},
        // Drifting 3.9 degrees a day over the equator: the elevation climbs
        // all day for weeks, no top of a day to follow.
        {"INTELSAT 709 (IS-709)", 0.0, 82.443641, 0, 89.38553},
        {"SKYNET 5D", 1.35, 103.82, 0, 88.42792},
        // Drifting 5 degrees a day past Cape Town: its daily tops come an
        // hour and a half earlier each day, further than a Newton step from
        // a sidereal day on, and the best whole day looked at ends falling
        // from the highest top (50.6993 for 50.8879).
        {"NIMIQ 1", -33.92, 18.42, 0, 50.88789},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        CSharedPtr<CountingSatellite> satellite = MakeFrom2013(c.set);
        ASSERT_TRUE(satellite);
        const GeodeticPosition observer = Place(c.latitudeDeg, c.longitudeDeg);
        const double start = satellite->GetEpochJulianDate();
        PassInformation pass;
        double top = 0.0, at = 0.0, from = 0.0, to = 0.0;
        if (c.mask == 0) {
            ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, pass, false, true));
            ASSERT_TRUE(pass.found);
            top = pass.culminationElevation;
            at = pass.culminationTime;
            from = pass.aosTime;
            to = pass.losTime;
        } else {
            ASSERT_TRUE(PassSearch(*satellite)
                            .FindPassFrom(observer, start, pass, false, c.mask == 1 ? FlatMask(5.0f) : SlopingMask()));
            ASSERT_TRUE(pass.aboveMask);
            top = pass.maskCulminationElevation;
            at = pass.maskCulminationTime;
            from = pass.maskAosTime != 0.0 ? pass.maskAosTime : pass.knownFrom;
            to = pass.maskLosTime != 0.0 ? pass.maskLosTime : pass.knownTo;
        }
        ASSERT_GT(to - from, 20.0) << "a part of weeks";
        EXPECT_NEAR(top, c.top, 0.002) << "degrees";
        EXPECT_NEAR(Elevation(*satellite, observer, at, false), top, 1e-9);
        const double want =
            ScanHighestElevation(*satellite, observer, std::max(from, at - 0.6), std::min(to, at + 0.6), 10.0 * kSecond);
        EXPECT_NEAR(top, want, 0.002);
    }
}

struct LongPassCase {
    const char* set;
    const char* place;
    double latitudeDeg, longitudeDeg;
    double afterEpochDays;
};

// Passes of weeks and months whose highest point the search placed too low
// (by 0.19, 0.11 and 0.14 degrees): the daily maxima over the pass have more
// than one top, and a golden-section search over them found a lower one.
const LongPassCase kLongPassCases[] = {
    // 5.6 deg inclined, drifting 5 deg a day: up for 21 days.
    {"DIRECTV 2 (DBS 2)", "Anchorage", 61.2, -149.9, 0.0},
    // Drifting 3.9 deg a day: up for 40 days.
    {"INTELSAT 709 (IS-709)", "New York", 40.7, -74.0, 240.0},
    // 13.7 deg inclined: up for 509 days, passing near the zenith.
    {"GORIZONT 27", "Singapore", 1.3, 103.8, 0.0},
};

class LongGeosynchronousPasses : public ::testing::TestWithParam<LongPassCase> {};

TEST_P(LongGeosynchronousPasses, TheHighestPointIsTheHighestOfAllTheTops)
{
    const LongPassCase& c = GetParam();
    SCOPED_TRACE(std::string(c.set) + " from " + c.place);
    CSharedPtr<CountingSatellite> satellite = MakeFrom2013(c.set);
    ASSERT_TRUE(satellite);
    const GeodeticPosition observer = Place(c.latitudeDeg, c.longitudeDeg);
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, satellite->GetEpochJulianDate() + c.afterEpochDays,
                                                    pass, false, true));
    ASSERT_TRUE(pass.found);
    ASSERT_GT(pass.losTime - pass.aosTime, 20.0) << "a pass of weeks";
    const double want = ScanHighestElevation(*satellite, observer, pass.aosTime, pass.losTime);
    EXPECT_NEAR(pass.culminationElevation, want, 0.002) << "maximum elevation, deg";
    EXPECT_NEAR(Elevation(*satellite, observer, pass.culminationTime, false), pass.culminationElevation, 1e-9)
        << "the culmination is the elevation at its time";
}

INSTANTIATE_TEST_SUITE_P(Catalogue2013, LongGeosynchronousPasses, ::testing::ValuesIn(kLongPassCases),
                         [](const ::testing::TestParamInfo<LongPassCase>& info) {
                             std::string name = std::string(info.param.set) + "_" + info.param.place;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
