// The pass search of trackable objects against a brute-force scan of our own
// look angles, with and without horizon masks, and its quick answers for
// objects that cannot be seen (never rising, geostationary, always up, bad
// element sets).
//
// Why a 1-second scan is dense enough: it must see every pass the search is
// compared with and place each horizon crossing within a second. A pass that
// reaches at least 1 degree lasts well over a minute for these orbits (the
// ISS-like set climbs at most about 1 degree per second, the 12-hour set far
// slower), so no such pass fits between two samples, and the elevation is
// monotonic across each crossing, so the first sample on the far side lies
// within a second of it. Grazing passes below 1 degree are not compared: the
// search's coarse step (60-70 s for low orbits) may step over them by design.
//
// Maximum elevation: the scan's best 1-second sample is refined by samples
// 10 ms apart within a second either side (a top lies within half a second
// of the best 1-second sample of a single-topped curve), so the scan knows
// the top to well under a thousandth of a degree even at the zenith, where
// the elevation moves 0.1 degrees in 0.4 s. The search's culmination lies on
// the same 10 ms grid: within 0.005 degrees and a second of the scan's.

#include "satellite_test_support.h"

#include "model/astro/Geometry.h"
#include "model/observers/HorizonMask.h"
#include "model/core/IntegerRegion.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/search/PassSearch.h"

#include "search_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Tolerances (the brute-force scan's resolution): crossing times 1 s; the
// culmination 1 s and 0.005 deg.
constexpr double kTimeToleranceS = 1.0 + 1e-6;
constexpr double kCulminationToleranceS = 1.0 + 1e-6;
constexpr double kElevationToleranceDeg = 0.005;

struct ScanPass {
    double aos = 0.0; // first sample above the horizon
    double los = 0.0; // first sample below it after the pass
    double culmination = 0.0;
    double maxElevation = -90.0;
    bool azimuthIncreasing = true;
};

// The best 1-second sample of a pass refined by samples 10 ms apart within a
// second either side.
void RefineTop(TrackableObject& object, const GeodeticPosition& observer, bool refraction, ScanPass& pass)
{
    const double from = pass.culmination - kSecond;
    for (int k = 0; k <= 200; ++k) {
        const double t = from + k * 0.01 * kSecond;
        double elevation = 0.0, azimuth = 0.0;
        if (object.GetLookAngles(t, observer, elevation, azimuth, refraction) && elevation > pass.maxElevation) {
            pass.maxElevation = elevation;
            pass.culmination = t;
        }
    }
}

// Every pass in [from, to] on a 1-second grid of our own look angles.
std::vector<ScanPass> ScanPasses(TrackableObject& object, const GeodeticPosition& observer, double from, double to,
                                 bool refraction)
{
    std::vector<ScanPass> passes;
    bool up = false;
    ScanPass current;
    double firstAzimuth = 0.0;
    bool haveDirection = false;
    const long samples = std::lround((to - from) / kSecond);
    for (long i = 0; i <= samples; ++i) {
        const double t = from + i * kSecond;
        double elevation = 0.0, azimuth = 0.0;
        if (!object.GetLookAngles(t, observer, elevation, azimuth, refraction))
            break;
        if (elevation > 0.0) {
            if (!up) {
                current = ScanPass{};
                current.aos = t;
                firstAzimuth = azimuth;
                haveDirection = false;
                up = true;
            }
            if (!haveDirection && t > current.aos) {
                double d = azimuth - firstAzimuth;
                if (d > 180.0)
                    d -= 360.0;
                if (d < -180.0)
                    d += 360.0;
                current.azimuthIncreasing = d >= 0.0;
                haveDirection = true;
            }
            if (elevation > current.maxElevation) {
                current.maxElevation = elevation;
                current.culmination = t;
            }
        } else if (up && elevation < 0.0) {
            current.los = t;
            RefineTop(object, observer, refraction, current);
            passes.push_back(current);
            up = false;
        }
    }
    return passes;
}

#define EXPECT_TIME_NEAR(got, want, what)                                                                              \
    EXPECT_LE(std::fabs((got) - (want)), kTimeToleranceS * kSecond)                                                    \
        << what << ": want " << Seconds((want)-satellite_test::kEpoch) << " after the epoch, got "                     \
        << Seconds((got)-satellite_test::kEpoch) << ", difference " << Seconds((got) - (want))

struct PassCase {
    const char* satellite;
    double windowDays;
};

class PassSearchAgainstScan : public ::testing::TestWithParam<std::tuple<PassCase, int, bool>> {};

TEST_P(PassSearchAgainstScan, AosLosAndCulminationMatchTheScan)
{
    const auto& [passCase, observerIndex, refraction] = GetParam();
    const satellite_test::NamedObserver& observer = satellite_test::kObservers[observerIndex];
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite(passCase.satellite);
    ASSERT_TRUE(satellite);
    SCOPED_TRACE(std::string(passCase.satellite) + " from " + observer.name + (refraction ? " with refraction" : ""));

    const double start = satellite_test::kEpoch + 0.3;
    const double end = start + passCase.windowDays;
    // The scan starts a day early so that a pass in progress at the start is
    // seen whole,
    // and a day late, so that the last pass found is seen whole too.
    const std::vector<ScanPass> scan = ScanPasses(*satellite, observer.position, start - 1.0, end + 1.0, refraction);

    std::vector<PassInformation> found;
    for (double t = start; t < end;) {
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer.position, t, pass, refraction, true))
            << "no pass after " << Seconds(t - satellite_test::kEpoch);
        ASSERT_TRUE(pass.found);
        EXPECT_EQ(pass.searchStart, t);
        EXPECT_LT(pass.aosTime, pass.losTime);
        EXPECT_GT(pass.losTime, t) << "the pass returned has ended before the search start";
        if (pass.aosTime > end)
            break;
        found.push_back(pass);
        t = pass.losTime + 60.0 * kSecond;
    }

    size_t compared = 0;
    for (const ScanPass& want : scan) {
        if (want.los <= start || want.los >= end)
            continue;
        const PassInformation* got = nullptr;
        for (const PassInformation& pass : found)
            if (pass.aosTime < want.los && pass.losTime > want.aos)
                got = &pass;
        if (!got) {
            EXPECT_LT(want.maxElevation, 1.0) << "a pass of " << want.maxElevation << " deg at "
                                              << Seconds(want.aos - satellite_test::kEpoch) << " was not found";
            continue;
        }
        ++compared;
        EXPECT_TIME_NEAR(got->aosTime, want.aos, "AOS");
        EXPECT_TIME_NEAR(got->losTime, want.los, "LOS");
        EXPECT_LE(std::fabs(got->culminationTime - want.culmination), kCulminationToleranceS * kSecond)
            << "culmination: want " << Seconds(want.culmination - satellite_test::kEpoch) << " after the epoch, got "
            << Seconds(got->culminationTime - satellite_test::kEpoch);
        EXPECT_NEAR(got->culminationElevation, want.maxElevation, kElevationToleranceDeg)
            << "maximum elevation (deg) of the pass at " << Seconds(want.aos - satellite_test::kEpoch);
        EXPECT_EQ(got->azimuthIncreasing, want.azimuthIncreasing) << "azimuth direction, pass at "
                                                                  << Seconds(want.aos - satellite_test::kEpoch);
        double e = 0.0, a = 0.0;
        ASSERT_TRUE(satellite->GetLookAngles(got->aosTime, observer.position, e, a, refraction));
        EXPECT_NEAR(got->aosAzimuth, a, 1e-9) << "AOS azimuth is the azimuth at the AOS time";
    }
    // Every found pass is a real one.
    for (const PassInformation& pass : found) {
        bool matched = false;
        for (const ScanPass& want : scan)
            matched = matched || (pass.aosTime < want.los && pass.losTime > want.aos);
        EXPECT_TRUE(matched) << "the search found a pass at " << Seconds(pass.aosTime - satellite_test::kEpoch)
                             << " that the scan does not see";
    }
    EXPECT_GE(compared, 2u) << "too few passes in the window to compare";
}

INSTANTIATE_TEST_SUITE_P(
    IssAndMolniya, PassSearchAgainstScan,
    ::testing::Combine(::testing::Values(PassCase{"ISS-LIKE", 1.0}, PassCase{"MOLNIYA-LIKE", 2.5}),
                       ::testing::Values(0, 1, 2), ::testing::Values(false)),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).satellite;
        name += std::string("_") + satellite_test::kObservers[std::get<1>(info.param)].name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The rise search may skip stretches where a satellite is far below the
// horizon: more orbits and days show it never skips a pass.
INSTANTIATE_TEST_SUITE_P(
    MoreOrbits, PassSearchAgainstScan,
    ::testing::Values(std::tuple{PassCase{"SUN-SYNC", 2.0}, 0, false}, std::tuple{PassCase{"SUN-SYNC", 2.0}, 1, false},
                      std::tuple{PassCase{"SUN-SYNC", 2.0}, 2, false},
                      std::tuple{PassCase{"LOW-INCLINATION", 2.0}, 0, false}),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).satellite;
        name += std::string("_") + satellite_test::kObservers[std::get<1>(info.param)].name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

INSTANTIATE_TEST_SUITE_P(WithRefraction, PassSearchAgainstScan,
                         ::testing::Combine(::testing::Values(PassCase{"ISS-LIKE", 1.0}), ::testing::Values(1),
                                            ::testing::Values(true)));

// --- Horizon masks -----------------------------------------------------------

CSharedPtr<HorizonMask> MakeMask(const HorizonMaskEntryList& entries)
{
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    mask->RebuildRegion();
    return mask;
}

struct VisibleStretch {
    double first = 0.0; // first visible sample
    double last = 0.0;  // last visible sample
};

TEST(PassSearchWithMask, PassStartsAndEndsWhereTheScanCrossesTheMask)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const CSharedPtr<HorizonMask> mask =
        MakeMask({{0.0f, 6.0f}, {90.0f, 15.0f}, {150.0f, 4.0f}, {220.0f, 20.0f}, {300.0f, 9.0f}, {360.0f, 6.0f}});
    IntegerRegion region;
    mask->CopyRegion(region);
    const auto inRegion = [&](double t) {
        double e = 0.0, a = 0.0;
        satellite->GetLookAngles(t, observer, e, a, false);
        return region.Contains(RoundToInt(a * 60.0), RoundToInt(e * 60.0));
    };
    const auto visible = [&](double t) {
        double e = 0.0, a = 0.0;
        satellite->GetLookAngles(t, observer, e, a, false);
        return e >= 0.0 && !region.Contains(RoundToInt(a * 60.0), RoundToInt(e * 60.0));
    };

    const double start = satellite_test::kEpoch + 0.3;
    int checked = 0;
    for (double t = start; t < start + 1.5;) {
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, t, pass, false, mask));
        ASSERT_TRUE(pass.found && pass.aboveMask);
        EXPECT_EQ(pass.searchStart, t);
        EXPECT_LE(pass.aosTime, pass.maskAosTime);
        EXPECT_LT(pass.maskAosTime, pass.maskLosTime);
        EXPECT_LE(pass.maskLosTime, pass.losTime);

        // The scan's visible stretch of this pass, on a 1-second grid.
        VisibleStretch want;
        bool seen = false;
        for (double s = pass.aosTime; s <= pass.losTime; s += kSecond) {
            if (visible(s)) {
                if (!seen)
                    want.first = s;
                want.last = s;
                seen = true;
            }
        }
        ASSERT_TRUE(seen);
        // The mask AOS is the last sample inside the mask before the visible
        // stretch, so the crossing lies within the second after it; the mask
        // LOS is the first sample inside it afterwards.
        if (pass.maskAosTime > pass.aosTime) {
            EXPECT_TRUE(inRegion(pass.maskAosTime));
            EXPECT_FALSE(inRegion(pass.maskAosTime + kSecond));
            EXPECT_LE(std::fabs(pass.maskAosTime + kSecond - want.first), kTimeToleranceS * kSecond)
                << "mask AOS: scan's first visible sample " << Seconds(want.first - satellite_test::kEpoch) << ", got "
                << Seconds(pass.maskAosTime - satellite_test::kEpoch);
        }
        if (pass.maskLosTime < pass.losTime) {
            EXPECT_TRUE(inRegion(pass.maskLosTime));
            EXPECT_FALSE(inRegion(pass.maskLosTime - kSecond));
            EXPECT_LE(std::fabs(pass.maskLosTime - kSecond - want.last), kTimeToleranceS * kSecond)
                << "mask LOS: scan's last visible sample " << Seconds(want.last - satellite_test::kEpoch) << ", got "
                << Seconds(pass.maskLosTime - satellite_test::kEpoch);
        }
        double e = 0.0, a = 0.0;
        satellite->GetLookAngles(pass.maskCulminationTime, observer, e, a, false);
        EXPECT_NEAR(pass.maskCulminationElevation, e, 1e-9);
        // Both tops lie on the same 10 ms grid.
        EXPECT_EQ(pass.maskCulminationTime, pass.culminationTime)
            << "a pass seen above the mask at its top culminates there";
        EXPECT_EQ(pass.maskCulminationElevation, pass.culminationElevation);
        ++checked;
        t = pass.losTime + 60.0 * kSecond;
    }
    EXPECT_GE(checked, 3);
}

// Regression: a pass of up to half a day was refined against the mask by 60
// samples each way and a walk back by the second from the first (last)
// visible one, so a stretch above the mask between samples was stepped over:
// behind a mask rising from 2 degrees at north to 9.5 (25 entries every 15
// degrees), the ISS-like set's part from Quito on 2 January 2024 ended 122 s
// early, and the Molniya-like set's from Tokyo started 15 s late. Each part
// against a scan of every second of its pass.
TEST(PassSearchWithMask, EveryVisibleSecondOfAShortPassIsInThePart)
{
    HorizonMaskEntryList entries(25);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {static_cast<float>(15.0 * static_cast<double>(i)),
                      static_cast<float>(2.0 + 7.5 * static_cast<double>(i) / 24.0)};
    const CSharedPtr<HorizonMask> mask = MakeMask(entries);
    IntegerRegion region;
    mask->CopyRegion(region);
    const struct {
        const char* set;
        double longitudeDeg, latitudeDeg;
        double start;
    } cases[] = {
        {"ISS-LIKE", -78.47, -0.18, satellite_test::kEpoch + 1.0 + 3.0 / 24.0},
        {"MOLNIYA-LIKE", 139.69, 35.68, satellite_test::kEpoch + 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite(c.set);
        const GeodeticPosition observer = satellite_test::Observer(c.longitudeDeg, c.latitudeDeg, 0.0);
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, c.start, pass, false, mask));
        ASSERT_TRUE(pass.found && pass.aboveMask);
        ASSERT_LT(pass.losTime - pass.aosTime, 0.5);
        const auto look = [&](double t, double& e, double& a) { satellite->GetLookAngles(t, observer, e, a, false); };
        // The scan: the first and last visible second on the grid from the
        // rise, and the hidden seconds next to them.
        double first = 0.0, last = 0.0;
        for (double t = pass.aosTime; t <= pass.losTime; t += kSecond) {
            double e = 0.0, a = 0.0;
            look(t, e, a);
            if (e >= 0.0 && !HorizonMask::RegionHolds(region, e, a)) {
                if (first == 0.0)
                    first = t;
                last = t;
            }
        }
        ASSERT_NE(first, 0.0);
        EXPECT_NEAR(pass.maskAosTime, first - kSecond, 1.0 * kSecond + 1e-9)
            << Seconds(pass.maskAosTime - (first - kSecond)) << " from the scan's";
        EXPECT_NEAR(pass.maskLosTime, last + kSecond, 1.0 * kSecond + 1e-9)
            << Seconds(pass.maskLosTime - (last + kSecond)) << " from the scan's";
    }
}

// Each end of the part above the mask carries its own look angles: where it
// meets the mask, the satellite's azimuth and elevation at that time; where
// the pass rises or sets in the clear, the pass's own end at elevation 0.
TEST(PassSearchWithMask, SetAzimuthsAreTheSettingEnds)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const struct {
        const char* what;
        HorizonMaskEntryList entries;
    } masks[] = {
        {"a ridge all round", {{0.0f, 6.0f}, {90.0f, 15.0f}, {150.0f, 4.0f}, {220.0f, 20.0f}, {300.0f, 9.0f}, {360.0f, 6.0f}}},
        {"a clear horizon", {{0.0f, 0.0f}, {360.0f, 0.0f}}},
        {"one mountain", {{0.0f, 0.0f}, {100.0f, 0.0f}, {140.0f, 30.0f}, {180.0f, 0.0f}, {360.0f, 0.0f}}},
    };
    int atTheMask = 0, inTheClear = 0;
    for (const auto& m : masks) {
        SCOPED_TRACE(m.what);
        const CSharedPtr<HorizonMask> mask = MakeMask(m.entries);
        const double start = satellite_test::kEpoch + 0.3;
        for (double t = start; t < start + 1.5;) {
            PassInformation pass;
            ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, t, pass, false, mask));
            ASSERT_TRUE(pass.found && pass.aboveMask);
            SCOPED_TRACE(Seconds(pass.aosTime - satellite_test::kEpoch));
            // The pass's own ends run from rise to set round the sky.
            ASSERT_GT(std::fabs(std::remainder(pass.losAzimuth - pass.aosAzimuth, 360.0)), 1.0);
            const struct {
                const char* end;
                double time, azimuth, elevation;
                bool clear;
                double passAzimuth;
            } ends[] = {
                {"rise", pass.maskAosTime, pass.maskAosAzimuth, pass.maskAosElevation,
                 pass.maskAosTime == pass.aosTime, pass.aosAzimuth},
                {"set", pass.maskLosTime, pass.maskLosAzimuth, pass.maskLosElevation,
                 pass.maskLosTime == pass.losTime, pass.losAzimuth},
            };
            for (const auto& end : ends) {
                SCOPED_TRACE(end.end);
                if (end.clear) {
                    ++inTheClear;
                    EXPECT_EQ(end.azimuth, end.passAzimuth);
                    EXPECT_EQ(end.elevation, 0.0);
                } else {
                    ++atTheMask;
                    double e = 0.0, a = 0.0;
                    ASSERT_TRUE(satellite->GetLookAngles(end.time, observer, e, a, false));
                    EXPECT_NEAR(end.azimuth, a, 1e-9);
                    EXPECT_NEAR(end.elevation, e, 1e-9);
                }
            }
            t = pass.losTime + 60.0 * kSecond;
        }
    }
    EXPECT_GE(atTheMask, 4);
    EXPECT_GE(inTheClear, 4);
}

TEST(PassSearchWithMask, PassesHiddenByTheMaskAreSkipped)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    // 30 degrees all round: only high passes count.
    const CSharedPtr<HorizonMask> mask = MakeMask({{0.0f, 30.0f}, {360.0f, 30.0f}});
    const double start = satellite_test::kEpoch + 0.3;
    PassInformation masked, plain;
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, masked, false, mask));
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, start, plain, false, CSharedPtr<HorizonMask>()));
    EXPECT_FALSE(plain.aboveMask);
    EXPECT_GT(masked.maskCulminationElevation, 30.0);
    EXPECT_GE(masked.aosTime, plain.aosTime);
    // Every pass before the one returned stays below 30 degrees.
    for (double t = start; t < masked.aosTime;) {
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, t, pass, false, true));
        if (pass.aosTime >= masked.aosTime)
            break;
        EXPECT_LT(pass.culminationElevation, 30.0 + kElevationToleranceDeg)
            << "skipped pass at " << Seconds(pass.aosTime - satellite_test::kEpoch);
        t = pass.losTime + 5e-5;
    }
}

TEST(PassSearchWithMask, AMaskOverTheWholeSkyEndsAfterTwentyDays)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr));
    mask->RebuildRegion(); // no entries: everything lies below the mask
    PassInformation pass;
    const double start = satellite_test::kEpoch + 0.3;
    EXPECT_FALSE(PassSearch(*satellite).FindPassFrom(observer, start, pass, false, mask));
    EXPECT_EQ(pass.searchStart, start);
    EXPECT_FALSE(pass.aboveMask);
    EXPECT_GE(pass.aosTime, start + 19.0) << "the search went on to about 20 days";
}

// --- Objects that cannot be seen ------------------------------------------------

CSharedPtr<CountingSatellite> MakeCounting(const std::string& name)
{
    uint32_t number = 0;
    const OrbitMeanElementsMessage elements = satellite_test::ElementsOf(name, &number);
    return CSharedPtr<CountingSatellite>(new CountingSatellite(number, elements));
}

TEST(PassSearchQuickAnswers, GeostationaryGivesNoPassAndSetsTheFlag)
{
    CSharedPtr<CountingSatellite> geo = MakeCounting("GEO-LIKE");
    bool geosynchronous = false;
    EXPECT_FALSE(geo->CanBeVisibleFrom(satellite_test::kObservers[0].position, geosynchronous));
    EXPECT_TRUE(geosynchronous);
    PassInformation pass;
    EXPECT_FALSE(
        PassSearch(*geo).FindNextPass(satellite_test::kObservers[0].position, satellite_test::kEpoch + 1.0, pass,
                                      false, true));
    EXPECT_FALSE(pass.found);
    EXPECT_FALSE(PassSearch(*geo).FindPassFrom(satellite_test::kObservers[0].position, satellite_test::kEpoch + 1.0,
                                               pass, false, CSharedPtr<HorizonMask>()));
    EXPECT_EQ(geo->propagations, 0) << "no propagation for a geostationary satellite";
}

TEST(PassSearchQuickAnswers, OrbitThatCannotReachTheLatitudeNeverRises)
{
    CSharedPtr<CountingSatellite> low = MakeCounting("LOW-INCLINATION");
    bool geosynchronous = true;
    EXPECT_FALSE(low->CanBeVisibleFrom(satellite_test::kObservers[2].position, geosynchronous))
        << "69.6 N from a 20 deg orbit";
    EXPECT_FALSE(geosynchronous);
    PassInformation pass;
    EXPECT_FALSE(
        PassSearch(*low).FindNextPass(satellite_test::kObservers[2].position, satellite_test::kEpoch + 1.0, pass,
                                      false, true));
    EXPECT_EQ(pass.searchStart, satellite_test::kEpoch + 1.0);
    EXPECT_EQ(low->propagations, 0);
    EXPECT_TRUE(low->CanBeVisibleFrom(satellite_test::kObservers[0].position, geosynchronous))
        << "the equator is reached";

    CSharedPtr<CountingSatellite> iss = MakeCounting("ISS-LIKE");
    EXPECT_FALSE(
        PassSearch(*iss).FindNextPass(satellite_test::Observer(0.0, 85.0, 0.0), satellite_test::kEpoch, pass, false,
                                      true));
    EXPECT_FALSE(
        PassSearch(*iss).FindNextPass(satellite_test::Observer(0.0, -85.0, 0.0), satellite_test::kEpoch, pass, false,
                                      true));
    EXPECT_EQ(iss->propagations, 0);
}

// A point that stays 500 km above the observer: always up.
class HoveringObject : public TrackableObject {
public:
    explicit HoveringObject(const GeodeticPosition& below)
    {
        SetName("hovering");
        above_ = below;
        above_.SetAltitude(500000.0);
    }
    double GetPeriodDays() override { return 1.0; }
    double GetPeriodMinutes() override { return 1440.0; }
    bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) override
    {
        ++samples;
        above_.ToCartesian(julianDate, positionKm);
        if (velocityKmPerSec)
            velocityKmPerSec[0] = velocityKmPerSec[1] = velocityKmPerSec[2] = 0.0;
        return true;
    }
    long samples = 0;

private:
    GeodeticPosition above_;
};

TEST(PassSearchQuickAnswers, AnObjectThatIsAlwaysUpHasNoPassAndTheSearchIsBounded)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<HoveringObject> object(new HoveringObject(observer));
    PassInformation pass;
    EXPECT_FALSE(PassSearch(*object).FindNextPass(observer, satellite_test::kEpoch, pass, false, true));
    EXPECT_FALSE(pass.found);
    // 20 periods at the smallest coarse step (60 s), plus the first sample.
    EXPECT_LE(object->samples, 20 * 1440 + 10);
    EXPECT_FALSE(PassSearch(*object).FindPassFrom(observer, satellite_test::kEpoch, pass, false,
                                                  CSharedPtr<HorizonMask>()));
    EXPECT_EQ(pass.searchStart, satellite_test::kEpoch);
}

TEST(PassSearchQuickAnswers, ElementSetsThePropagatorRefusesFailQuickly)
{
    for (const char* name : {"ZERO-MEAN-MOTION", "DECAYED"}) {
        SCOPED_TRACE(name);
        CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite(name);
        ASSERT_TRUE(satellite) << "the record itself is valid";
        double r[3], v[3];
        EXPECT_FALSE(satellite->GetPositionVelocity(satellite_test::kEpoch, r, v));
        EXPECT_FALSE(satellite->EnsureSgp4Initialized());
        bool geosynchronous = true;
        EXPECT_FALSE(satellite->CanBeVisibleFrom(satellite_test::kObservers[1].position, geosynchronous));
        EXPECT_FALSE(geosynchronous);
        PassInformation pass;
        EXPECT_FALSE(
            PassSearch(*satellite).FindNextPass(satellite_test::kObservers[1].position, satellite_test::kEpoch, pass,
                                                false, true));
        EXPECT_FALSE(PassSearch(*satellite).FindPassFrom(satellite_test::kObservers[1].position,
                                                         satellite_test::kEpoch, pass,
                                             false, CSharedPtr<HorizonMask>()));
        double e = 0.0, a = 0.0;
        EXPECT_FALSE(
            satellite->GetLookAngles(satellite_test::kEpoch, satellite_test::kObservers[1].position, e, a, false));
        RangeInformation range;
        EXPECT_FALSE(satellite->GetRangeRate(satellite_test::kEpoch, satellite_test::kObservers[1].position, range));
        EXPECT_FALSE(range.valid);
    }
}

TEST(PassSearchQuickAnswers, ASatelliteThatDecaysDuringTheSearchEndsIt)
{
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("DECAYING");
    ASSERT_TRUE(satellite);
    double r[3];
    ASSERT_TRUE(satellite->GetPositionVelocity(satellite_test::kEpoch, r, nullptr)) << "propagates at its epoch";
    EXPECT_FALSE(satellite->GetPositionVelocity(satellite_test::kEpoch + 60.0, r, nullptr))
        << "decayed two months later";
    // Whatever the search finds before the decay, it ends within 20 days.
    for (const satellite_test::NamedObserver& observer : satellite_test::kObservers) {
        for (double start : {satellite_test::kEpoch, satellite_test::kEpoch + 5.0, satellite_test::kEpoch + 60.0}) {
            PassInformation pass;
            const bool found = PassSearch(*satellite).FindPassFrom(observer.position, start, pass, false,
                                                                   CSharedPtr<HorizonMask>());
            if (found) {
                EXPECT_TRUE(satellite->GetPositionVelocity(pass.losTime, r, nullptr));
            }
        }
    }
}

// --- Details of the search -------------------------------------------------------------

TEST(PassSearchDetails, ASearchStartingDuringAPassReturnsThatPass)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    PassInformation first;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, satellite_test::kEpoch + 0.3, first, false, true));
    const double middle = (first.aosTime + first.losTime) / 2.0;
    PassInformation during;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, middle, during, false, true));
    EXPECT_EQ(during.searchStart, middle);
    EXPECT_LT(during.aosTime, middle);
    EXPECT_EQ(during.aosTime, first.aosTime);
    EXPECT_EQ(during.losTime, first.losTime);
}

// Regression: a view searching from inside a pass (the sky plot at its
// time) and one searching from before it (the passes table, after the pass
// before) showed its times two seconds apart. The crossing was the last
// sample of a walk whose steps depended on where the search began, on the
// far side of the horizon for a backward search. Each crossing is the first
// time of a fixed 10 ms grid after it, whatever the start.
TEST(PassSearchDetails, ThePassIsTheSameFromAnyStart)
{
    const struct {
        const char* satellite;
        int observer;
        double afterEpochDays;
        bool oneTop; // a low orbit's pass: the elevation has a single top
    } cases[] = {
        {"ISS-LIKE", 1, 0.3, true},
        {"ISS-LIKE", 2, 1.1, true},
        {"MOLNIYA-LIKE", 0, 0.3, false},
        {"SUN-SYNC", 2, 0.5, true},
    };
    const double grid = 0.01 * kSecond;
    for (const auto& c : cases) {
        const GeodeticPosition observer = satellite_test::kObservers[c.observer].position;
        CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite(c.satellite);
        SCOPED_TRACE(std::string(c.satellite) + " from " + satellite_test::kObservers[c.observer].name);
        PassInformation before;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, satellite_test::kEpoch + c.afterEpochDays, before,
                                                        false, true));
        ASSERT_TRUE(before.found);
        // The crossings themselves: above from AOS on, below from LOS on.
        double e = 0.0, a = 0.0;
        ASSERT_TRUE(satellite->GetLookAngles(before.aosTime, observer, e, a, false));
        EXPECT_GT(e, 0.0);
        EXPECT_EQ(before.aosAzimuth, a);
        ASSERT_TRUE(satellite->GetLookAngles(before.aosTime - grid, observer, e, a, false));
        EXPECT_LE(e, 0.0);
        ASSERT_TRUE(satellite->GetLookAngles(before.losTime, observer, e, a, false));
        EXPECT_LE(e, 0.0);
        EXPECT_EQ(before.losAzimuth, a);
        ASSERT_TRUE(satellite->GetLookAngles(before.losTime - grid, observer, e, a, false));
        EXPECT_GT(e, 0.0);
        const double length = before.losTime - before.aosTime;
        for (const double from : {before.aosTime - 600.0 * kSecond, before.aosTime - 1.0 * kSecond,
                                  before.aosTime + 0.01 * length, before.aosTime + 0.37 * length,
                                  before.aosTime + 0.81 * length, before.losTime - 1.0 * kSecond}) {
            SCOPED_TRACE("search from " + Seconds(from - before.aosTime) + " after AOS");
            PassInformation again;
            ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, from, again, false, true));
            EXPECT_EQ(again.aosTime, before.aosTime) << Seconds(again.aosTime - before.aosTime);
            EXPECT_EQ(again.losTime, before.losTime) << Seconds(again.losTime - before.losTime);
            EXPECT_EQ(again.aosAzimuth, before.aosAzimuth);
            EXPECT_EQ(again.losAzimuth, before.losAzimuth);
            // The top is refined from the best coarse sample, which the
            // start moves, onto the 10 ms grid: the same top where there is
            // one.
            if (c.oneTop) {
                EXPECT_EQ(again.culminationTime, before.culminationTime)
                    << Seconds(again.culminationTime - before.culminationTime);
                EXPECT_EQ(again.culminationElevation, before.culminationElevation) << "degrees";
            }
        }
    }
}

TEST(PassSearchDetails, CulminationOutsideTheBracketChangesNothing)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const struct {
        double lo, hi, tm;
    } cases[] = {{satellite_test::kEpoch, satellite_test::kEpoch + 0.01, satellite_test::kEpoch},
                 {satellite_test::kEpoch, satellite_test::kEpoch + 0.01, satellite_test::kEpoch + 0.01},
                 {satellite_test::kEpoch, satellite_test::kEpoch + 0.01, satellite_test::kEpoch - 1}};
    for (const auto& c : cases) {
        double tm = c.tm, em = -12.5;
        PassSearch(*satellite).FindCulmination(observer, c.lo, c.hi, tm, em, false);
        EXPECT_EQ(tm, c.tm);
        EXPECT_EQ(em, -12.5);
    }
}

TEST(PassSearchDetails, RangeRateIsNegativeWhileApproachingAndPositiveAfterCulmination)
{
    const GeodeticPosition observer = satellite_test::kObservers[1].position;
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, satellite_test::kEpoch + 0.3, pass, false, true));
    RangeInformation before, after;
    ASSERT_TRUE(satellite->GetRangeRate(pass.aosTime + 10 * kSecond, observer, before));
    ASSERT_TRUE(satellite->GetRangeRate(pass.losTime - 10 * kSecond, observer, after));
    EXPECT_TRUE(before.valid && after.valid);
    EXPECT_LT(before.rangeRateKmPerSec, -1.0);
    EXPECT_GT(after.rangeRateKmPerSec, 1.0);
    // Range: the straight-line distance between the inertial positions.
    double sat[3], obs[3];
    ASSERT_TRUE(satellite->GetPositionVelocity(pass.culminationTime, sat, nullptr));
    observer.ToCartesian(pass.culminationTime, obs);
    double range = 0.0;
    ASSERT_TRUE(satellite->GetRange(pass.culminationTime, observer, range));
    EXPECT_NEAR(range, std::sqrt((sat[0] - obs[0]) * (sat[0] - obs[0]) + (sat[1] - obs[1]) * (sat[1] - obs[1]) +
                                 (sat[2] - obs[2]) * (sat[2] - obs[2])),
                1e-9);
    // At culmination the range is smallest: its rate is near zero.
    RangeInformation top;
    ASSERT_TRUE(satellite->GetRangeRate(pass.culminationTime, observer, top));
    EXPECT_LT(std::fabs(top.rangeRateKmPerSec), 0.1) << "km/s at culmination";
    EXPECT_NEAR(top.rangeKm, range, 1e-9);
}

} // namespace

namespace {

// A scripted sky track: elevation 40 cos(2 pi (t - tc) / P) - 20 degrees (up
// for |t - tc| < P / 6, top 20 degrees at tc; another swing and level when
// given), azimuth a0 + rate (t - tc) degrees per day, wrapped into [0, 360). The pass search sees only these
// look angles, so its crossings and culmination have exact answers. It moves
// as slowly as the Sun does (0.0025 deg/s at the horizon), the speed the base
// class's step factors (0.03 days, 0.001 days per degree) are made for.
class ScriptedObject : public TrackableObject {
public:
    ScriptedObject(double center, double azimuthAtCenter, double azimuthRate, double swing = 40.0,
                   double level = -20.0)
        : center_(center), azimuth0_(azimuthAtCenter), rate_(azimuthRate), swing_(swing), level_(level)
    {
    }
    static constexpr double kPeriod = 1.0;
    double GetPeriodDays() override { return kPeriod; }
    double GetPeriodMinutes() override { return kPeriod * 1440.0; }
    bool GetPositionVelocity(double, double positionKm[3], double velocityKmPerSec[3]) override
    {
        positionKm[0] = 7000.0;
        positionKm[1] = positionKm[2] = 0.0;
        return true;
    }
    bool GetLookAngles(double t, const GeodeticPosition&, double& elevation, double& azimuth, bool) override
    {
        elevation = swing_ * std::cos(2.0 * M_PI * (t - center_) / kPeriod) + level_;
        azimuth = std::fmod(azimuth0_ + rate_ * (t - center_), 360.0);
        if (azimuth < 0.0)
            azimuth += 360.0;
        return true;
    }
    bool GetLookAnglesAndPosition(double t, const GeodeticPosition& observer, double& elevation, double& azimuth,
                                  GeodeticPosition& position, bool refraction) override
    {
        position = GeodeticPosition(0.0, 0.0, 500000.0);
        return GetLookAngles(t, observer, elevation, azimuth, refraction);
    }

private:
    double center_, azimuth0_, rate_, swing_, level_;
};

TEST(PassSearchDetails, CrossingsCulminationAndAzimuthDirectionOfAScriptedTrack)
{
    const double center = satellite_test::kEpoch + 0.5;
    const double halfWidth = ScriptedObject::kPeriod / 6.0; // cos = 1/2
    const struct {
        double azimuthAtCenter;
        double ratePerDay; // degrees per day
        bool increasing;
    } cases[] = {
        {0.0, 3000.0, true},    // 350 -> 10 through north: increasing
        {0.0, -3000.0, false},  // 10 -> 350 through north: decreasing
        {90.0, 3000.0, true},   // 80 -> 100
        {90.0, -3000.0, false}, // 100 -> 80
        {180.0, 0.0, true},    // no change counts as increasing
    };
    for (const auto& c : cases) {
        CSharedPtr<ScriptedObject> object(new ScriptedObject(center, c.azimuthAtCenter, c.ratePerDay));
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*object).FindNextPass(GeodeticPosition(), center - 0.4, pass, false, true));
        EXPECT_EQ(pass.azimuthIncreasing, c.increasing) << "azimuth " << c.azimuthAtCenter << " at "
                                                        << c.ratePerDay << " deg/day";
        // Within the last fine step (a second or two here) after the crossing.
        EXPECT_LE(pass.aosTime - (center - halfWidth), 2.0 * kSecond) << Seconds(pass.aosTime - (center - halfWidth));
        EXPECT_LE(pass.losTime - (center + halfWidth), 2.0 * kSecond) << Seconds(pass.losTime - (center + halfWidth));
        EXPECT_GE(pass.aosTime, center - halfWidth) << "AOS is the first sample above the horizon";
        EXPECT_GE(pass.losTime, center + halfWidth) << "LOS is the first sample below it";
        EXPECT_TIME_NEAR(pass.culminationTime, center, "scripted culmination");
        EXPECT_NEAR(pass.culminationElevation, 20.0, 1e-4) << "degrees";
    }
}


// An object without a bound on its motion (a body) steps 0.03 days at the
// horizon: a pass shorter than that can lie between two samples below it.
// This one tops 0.05 degrees up and lasts 16 minutes; from most starts no
// sample lies inside it, and the best sample lies up to 0.3 degrees below
// the horizon: the top between the samples is searched where they top
// within a few tenths of a degree (a margin of a tenth steps over it from
// some starts).
TEST(PassSearchDetails, ABodysGrazingPassIsFoundFromEveryStartBeforeItsRise)
{
    const double center = satellite_test::kEpoch + 0.5;
    constexpr double kSwing = 80.0, kTop = 0.05;
    CSharedPtr<ScriptedObject> object(new ScriptedObject(center, 180.0, 10.0, kSwing, kTop - kSwing));
    const double halfWidth = std::acos((kSwing - kTop) / kSwing) * ScriptedObject::kPeriod / (2.0 * M_PI);
    for (int j = 0; j < 24; ++j) {
        const double start = center - 0.3 - 0.03 * j / 24.0;
        SCOPED_TRACE(testing::Message() << "start " << Seconds(center - start) << " before the top");
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*object).FindNextPass(GeodeticPosition(), start, pass, false, true));
        EXPECT_NEAR(pass.aosTime, center - halfWidth, 0.02 * kSecond) << Seconds(pass.aosTime - (center - halfWidth));
        EXPECT_NEAR(pass.losTime, center + halfWidth, 0.02 * kSecond) << Seconds(pass.losTime - (center + halfWidth));
        EXPECT_NEAR(pass.culminationElevation, kTop, 1e-6) << "degrees";
    }
}

} // namespace

namespace {

TEST(PassSearchWithMask, AVisibleStretchShorterThanTheScanStepEndsTheRefinement)
{
    // The mask leaves a notch a few seconds wide exactly where one sample of
    // the coarse scan (every 1/60 of the pass) falls; the scan back from LOS
    // may see no later visible sample. The refinement must still finish, with
    // the stretch around that sample.
    const double center = satellite_test::kEpoch + 0.5;
    CSharedPtr<ScriptedObject> object(new ScriptedObject(center, 180.0, 3000.0));
    const GeodeticPosition observer;
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*object).FindNextPass(observer, center - 0.4, pass, false, true));
    const double step = (pass.losTime - pass.aosTime) / 60.0;
    const double sampleTime = pass.aosTime + 30 * step;
    double e = 0.0, notch = 0.0;
    object->GetLookAngles(sampleTime, observer, e, notch, false);
    ASSERT_GT(e, 10.0);
    const auto f = [](double x) { return static_cast<float>(x); };
    CSharedPtr<HorizonMask> mask = MakeMask({{0.0f, 60.0f},
                                             {f(notch - 0.2), 60.0f},
                                             {f(notch - 0.1), 0.0f},
                                             {f(notch + 0.1), 0.0f},
                                             {f(notch + 0.2), 60.0f},
                                             {360.0f, 60.0f}});
    PassInformation refined = pass;
    ASSERT_TRUE(PassSearch(*object).CheckPassAgainstMask(observer, refined, false, mask));
    EXPECT_TRUE(refined.aboveMask);
    EXPECT_LT(refined.maskAosTime, sampleTime);
    EXPECT_GT(refined.maskLosTime, sampleTime);
    EXPECT_LT(refined.maskLosTime - refined.maskAosTime, 30.0 * kSecond)
        << "the notch is about 6 s wide: " << Seconds(refined.maskLosTime - refined.maskAosTime);
}


// Regression: an azimuth within half an arc-minute of 360 degrees fell in the
// region's column 21600, which lies outside it, so a pass crossing north
// behind a mask higher than it ever climbs showed a part above the mask of a
// second or two where a sample of the refinement fell there (a grazing pass
// of a retrograde orbit from Sydney at 0.09 degrees behind a 6-degree mask).
// Here the scripted pass culminates at 20 degrees at azimuth 359.995, where
// the refinement's middle sample falls, behind a flat mask of 30 degrees;
// the same pass at azimuth 0.005 was hidden already.
TEST(PassSearchWithMask, AzimuthsNextToNorthAreNorth)
{
    const double center = satellite_test::kEpoch + 0.5;
    const CSharedPtr<HorizonMask> mask = MakeMask({{0.0f, 30.0f}, {360.0f, 30.0f}});
    for (const double azimuth : {359.995, 0.005}) {
        CSharedPtr<ScriptedObject> object(new ScriptedObject(center, azimuth, 0.01));
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*object).FindNextPass(GeodeticPosition(), center - 0.4, pass, false, true));
        ASSERT_NEAR(pass.culminationTime, center, kSecond);
        EXPECT_FALSE(PassSearch(*object).CheckPassAgainstMask(GeodeticPosition(), pass, false, mask))
            << "azimuth " << azimuth << ": a part from " << Seconds(pass.maskAosTime - center) << " to "
            << Seconds(pass.maskLosTime - center) << " after the top";
        PassInformation masked;
        EXPECT_FALSE(PassSearch(*object).FindPassFrom(GeodeticPosition(), center - 0.4, masked, false, mask));
    }
}
} // namespace

namespace {

TEST(PassSearchQuickAnswers, EveryFixtureSetEndsItsSearchesWithConsistentResults)
{
    // Good and bad element sets alike: every search returns, and a pass it
    // reports is ordered and lies at or after the start.
    const CSharedPtr<HorizonMask> mask = MakeMask({{0.0f, 10.0f}, {360.0f, 10.0f}});
    for (const auto& [name, tle] : satellite_test::TleCases()) {
        CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite(name);
        ASSERT_TRUE(satellite) << name;
        for (const satellite_test::NamedObserver& observer : satellite_test::kObservers) {
            for (const CSharedPtr<HorizonMask>& m : {CSharedPtr<HorizonMask>(), mask}) {
                PassInformation pass;
                const double start = satellite_test::kEpoch + 0.25;
                if (PassSearch(*satellite).FindPassFrom(observer.position, start, pass, true, m)) {
                    EXPECT_TRUE(pass.found) << name;
                    EXPECT_LT(pass.aosTime, pass.losTime) << name;
                    EXPECT_GT(pass.losTime, start) << name;
                    if (m) {
                        EXPECT_TRUE(pass.aboveMask) << name;
                        EXPECT_LE(pass.aosTime, pass.maskAosTime) << name;
                        EXPECT_LE(pass.maskLosTime, pass.losTime) << name;
                        EXPECT_GE(pass.maskCulminationElevation, 10.0) << name;
                    }
                }
                EXPECT_EQ(pass.searchStart, start) << name;
            }
        }
    }
}

} // namespace

namespace {

// --- The highest point against a dense scan ------------------------------------------

// Published sets (tests/data/satellites/culmination_cases.tle).
CSharedPtr<Satellite> CulminationSet(const std::string& name)
{
    for (satellite_test::NamedSatellite& s : satellite_test::LoadSatellites("satellites/culmination_cases.tle"))
        if (s.name == name)
            return s.satellite;
    ADD_FAILURE() << name << " is not in culmination_cases.tle";
    return CSharedPtr<Satellite>();
}

struct DenseTop {
    double time = 0.0;
    double elevation = -90.0;
};

// The top of [aos, los] by samples a step apart (a second unless given), the
// best refined by samples 10 ms apart within a step either side.
DenseTop ScanTop(Satellite& satellite, const GeodeticPosition& observer, double aos, double los,
                 double step = kSecond)
{
    DenseTop top;
    const auto look = [&](double t) {
        double elevation = 0.0, azimuth = 0.0;
        if (satellite.GetLookAngles(t, observer, elevation, azimuth, false) && elevation > top.elevation) {
            top.elevation = elevation;
            top.time = t;
        }
    };
    for (double t = aos; t <= los; t += step)
        look(t);
    const double from = std::max(aos, top.time - step), to = std::min(los, top.time + step);
    for (double t = from; t <= to; t += 0.01 * kSecond)
        look(t);
    return top;
}

struct TopCase {
    const char* what;
    const char* set;
    double longitudeDeg, latitudeDeg;
    double from;         // the pass is the first from here
    double maxElevation; // its top, published or by construction (0: not given)
};

// The top of a pass is the same, and the scan's, whatever the search starts
// from: before the pass (where the list's search after the pass before
// starts), a second either side of its rise, inside it, and just before its
// set, where a short pass's only coarse sample may lie.
void CheckTopFromEveryStart(const TopCase& c, const GeodeticPosition& observer)
{
    SCOPED_TRACE(c.what);
    CSharedPtr<Satellite> satellite = CulminationSet(c.set);
    ASSERT_TRUE(satellite);
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, c.from, pass, false, true));
    ASSERT_TRUE(pass.found);
    const DenseTop want = ScanTop(*satellite, observer, pass.aosTime, pass.losTime);
    if (c.maxElevation != 0.0) {
        EXPECT_NEAR(want.elevation, c.maxElevation, 0.05) << "the pass meant";
    }
    const double length = pass.losTime - pass.aosTime;
    for (const double start : {c.from, pass.aosTime - 600.0 * kSecond, pass.aosTime - kSecond,
                               pass.aosTime + kSecond, pass.aosTime + 0.3 * length, pass.aosTime + 0.5 * length,
                               pass.aosTime + 0.9 * length, pass.losTime - kSecond, pass.losTime - 0.3 * kSecond}) {
        SCOPED_TRACE("search from " + Seconds(start - pass.aosTime) + " after AOS");
        PassInformation got;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, start, got, false, true));
        ASSERT_EQ(got.aosTime, pass.aosTime);
        EXPECT_NEAR(got.culminationElevation, want.elevation, 0.005) << "maximum elevation, deg";
        EXPECT_LE(std::fabs(got.culminationTime - want.time), kCulminationToleranceS * kSecond)
            << "culmination " << Seconds(got.culminationTime - want.time) << " from the scan's";
        EXPECT_EQ(got.culminationTime, pass.culminationTime) << Seconds(got.culminationTime - pass.culminationTime);
        EXPECT_EQ(got.culminationElevation, pass.culminationElevation);
    }
}

// Regression: the top was refined to about a second (0.1 degrees low near
// the zenith), and not at all when the best coarse sample lay within a
// second of an end: NOAA 19's 101-second pass over London showed 0.004
// degrees, 49 s from its top of 0.15 degrees, and another figure from
// other starts of the list.
TEST(PassCulmination, TheTopOfHighGrazingAndShortPassesIsTheDenseScans)
{
    // NOAA 19 from London, 21 January 2018 08:43:46-08:45:28 UTC: shorter
    // than the coarse step, a top of 0.15 degrees.
    CheckTopFromEveryStart({"a short grazing pass", "NOAA 19", -0.1278, 51.5074, 2458139.80010, 0.15},
                           satellite_test::Observer(-0.1278, 51.5074, 0.0));
    // SO-50 passing over the observer's head: the observer stands where it
    // is overhead 0.3 days after its epoch.
    CSharedPtr<Satellite> so50 = CulminationSet("SAUDISAT 1C (SO-50)");
    ASSERT_TRUE(so50);
    const double overhead = so50->GetEpochJulianDate() + 0.3;
    GeodeticPosition below;
    ASSERT_TRUE(so50->GetGeodeticPosition(overhead, below));
    CheckTopFromEveryStart({"a pass through the zenith", "SAUDISAT 1C (SO-50)", below.GetLongitudeDeg(),
                            below.GetLatitudeDeg(), overhead - 0.01, 90.0},
                           satellite_test::Observer(below.GetLongitudeDeg(), below.GetLatitudeDeg(), 0.0));
}

// Every pass of two days of both sets from London, high and grazing, against
// the scan.
TEST(PassCulmination, EveryPassOfTwoDaysFromLondon)
{
    const GeodeticPosition london = satellite_test::Observer(-0.1278, 51.5074, 0.0);
    for (const char* name : {"NOAA 19", "SAUDISAT 1C (SO-50)"}) {
        SCOPED_TRACE(name);
        CSharedPtr<Satellite> satellite = CulminationSet(name);
        ASSERT_TRUE(satellite);
        const double start = satellite->GetEpochJulianDate();
        int compared = 0;
        for (double t = start; t < start + 2.0;) {
            PassInformation pass;
            ASSERT_TRUE(PassSearch(*satellite).FindNextPass(london, t, pass, false, true));
            const DenseTop want = ScanTop(*satellite, london, pass.aosTime, pass.losTime);
            EXPECT_NEAR(pass.culminationElevation, want.elevation, 0.005)
                << "pass at " << Seconds(pass.aosTime - start) << " after the epoch";
            EXPECT_LE(std::fabs(pass.culminationTime - want.time), kCulminationToleranceS * kSecond);
            ++compared;
            t = pass.losTime + 5e-5;
        }
        EXPECT_GE(compared, 8);
    }
}

// Regression: the top of the part above a mask was climbed to from the best
// of the samples the mask refinement took near its ends, which can lie below
// the nearer of two peaks: a 10-hour pass of a 12-hour orbit over a roof mask
// showed 23 degrees where it reaches 52.5.
TEST(PassCulmination, TheTopAboveAMaskIsTheHighestOfTwoPeaks)
{
    CSharedPtr<Satellite> satellite;
    for (satellite_test::NamedSatellite& s : satellite_test::LoadSatellites("eclipses/real_sets.tle"))
        if (s.name == "COSMOS 1024 DEB")
            satellite = s.satellite;
    ASSERT_TRUE(satellite);
    const GeodeticPosition observer = satellite_test::Observer(1.5, 2.5, 3.5);
    const CSharedPtr<HorizonMask> mask = MakeMask({{0.0f, 10.0f}, {90.0f, 20.5f}, {180.0f, 5.0f}, {360.0f, 30.0f}});
    const double start = satellite->GetEpochJulianDate();
    int compared = 0, twoPeaked = 0;
    for (double t = start; t < start + 30.0;) {
        PassInformation pass;
        if (!PassSearch(*satellite).FindPassFrom(observer, t, pass, false, mask))
            break;
        ASSERT_TRUE(pass.found && pass.aboveMask);
        const DenseTop want = ScanTop(*satellite, observer, pass.maskAosTime, pass.maskLosTime, 10.0 * kSecond);
        EXPECT_NEAR(pass.maskCulminationElevation, want.elevation, 0.005)
            << "pass at " << Seconds(pass.aosTime - start) << " after the epoch";
        EXPECT_LE(std::fabs(pass.maskCulminationTime - want.time), kCulminationToleranceS * kSecond);
        // A peak of the part above the mask other than its top, a degree lower
        // or more, over a minute of samples either side.
        const auto elevationAt = [&](double at) {
            double e = 0.0, a = 0.0;
            satellite->GetLookAngles(at, observer, e, a, false);
            return e;
        };
        for (double s = pass.maskAosTime + 60.0 * kSecond; s < pass.maskLosTime - 60.0 * kSecond; s += 60.0 * kSecond) {
            const double e = elevationAt(s);
            if (std::fabs(s - want.time) > 600.0 * kSecond && e < want.elevation - 1.0 &&
                e > elevationAt(s - 60.0 * kSecond) && e > elevationAt(s + 60.0 * kSecond)) {
                ++twoPeaked;
                break;
            }
        }
        ++compared;
        t = pass.losTime + 5e-5;
    }
    EXPECT_GE(compared, 20);
    EXPECT_GE(twoPeaked, 3) << "passes with a second, lower peak above the mask";
}

// A part above the mask that lies to one side of its pass's top (a wall over
// the southern sky hides where passes culminate) has its own top, at the end
// nearer the pass's; a part that holds the pass's top has that top, to the
// last bit.
TEST(PassCulmination, APartAboveTheMaskAwayFromThePassTopHasItsOwnTop)
{
    const GeodeticPosition london = satellite_test::Observer(-0.1278, 51.5074, 0.0);
    const CSharedPtr<HorizonMask> wall = MakeMask(
        {{0.0f, 0.0f}, {100.0f, 0.0f}, {101.0f, 25.0f}, {259.0f, 25.0f}, {260.0f, 0.0f}, {360.0f, 0.0f}});
    int aside = 0, holding = 0;
    for (const char* name : {"NOAA 19", "SAUDISAT 1C (SO-50)"}) {
        SCOPED_TRACE(name);
        CSharedPtr<Satellite> satellite = CulminationSet(name);
        ASSERT_TRUE(satellite);
        const double start = satellite->GetEpochJulianDate();
        for (double t = start; t < start + 3.0;) {
            PassInformation pass;
            ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(london, t, pass, false, wall));
            ASSERT_TRUE(pass.found && pass.aboveMask);
            t = pass.losTime + 5e-5;
            SCOPED_TRACE("pass at " + Seconds(pass.aosTime - start) + " after the epoch");
            const double from = pass.maskAosTime, to = pass.maskLosTime;
            if (from <= pass.culminationTime && pass.culminationTime <= to) {
                EXPECT_EQ(pass.maskCulminationTime, pass.culminationTime);
                EXPECT_EQ(pass.maskCulminationElevation, pass.culminationElevation);
                ++holding;
                continue;
            }
            ++aside;
            // Within the part, on the crossings' grid, by the end nearer the
            // pass's top: no sample of the part is higher.
            EXPECT_GE(pass.maskCulminationTime, from);
            EXPECT_LE(pass.maskCulminationTime, to);
            const double nearEnd = pass.culminationTime < from ? from : to;
            EXPECT_LE(std::fabs(pass.maskCulminationTime - nearEnd), 0.01 * kSecond);
            EXPECT_LT(pass.maskCulminationElevation, pass.culminationElevation);
            const DenseTop want = ScanTop(*satellite, london, from, to);
            EXPECT_NEAR(pass.maskCulminationElevation, want.elevation, 0.005)
                << "scan's top " << want.elevation << " at " << Seconds(want.time - from) << " into the part";
        }
    }
    EXPECT_GE(aside, 3) << "parts to one side of their pass's top";
    EXPECT_GE(holding, 3) << "parts holding their pass's top";
}

} // namespace

namespace {

// --- A grazing pass from every start before it -------------------------------------

struct GrazingCase {
    const char* what;
    const char* set; // a set of `file`, or of kGeneratedGrazingSets
    const char* file;
    double longitudeDeg, latitudeDeg;
    double around;       // a time inside the pass
    double maxElevation; // its top, by a dense scan
    bool refraction = false;
};

// Sets of the benchmarks' generated catalogue (tests/model/support/
// catalog_fixture.h), their elements written out whole: passes of seconds
// that top thousandths of a degree over the horizon.
struct GeneratedSet {
    const char* name;
    double meanMotion, eccentricity, inclination, raan, argOfPericenter, meanAnomaly, bstar, meanMotionDot;
    const char* epoch;
};
const GeneratedSet kGeneratedGrazingSets[] = {
    {"OBJECT 28", 14.951865942987704, 0.0033256715741508003, 121.57852122661745, 62.435324432918641,
     109.46095712606589, 166.2755294952731, -1.0061924569377795e-05, 5.148202091197607e-06,
     "2023-12-28T09:21:45.355370"},
    {"OBJECT 373 DEB", 16.221125500800291, 0.0020919766582004921, 77.963241188798378, 309.90091934702349,
     275.69785729951946, 36.701419079130254, 6.6229997750518084e-06, 6.230439725648505e-06,
     "2023-12-12T11:40:56.591560"},
    {"OBJECT 455", 15.113242870998645, 0.0064129098731196292, 99.157584198381755, 339.56263617524428,
     216.40532271785182, 176.51592132713691, -2.269910675117446e-05, 2.3704236572952316e-06,
     "2023-12-25T03:46:57.977646"},
    {"OBJECT 53 DEB", 16.272869768756607, 0.010620925497239369, 34.952049352671963, 94.265807731384896,
     261.95830852083049, 82.395194633683104, 5.3201573185524652e-05, 1.9916601525487344e-06,
     "2023-12-29T23:36:11.920384"},
    {"OBJECT 158", 13.804838836351376, 0.0030137844078531499, 158.65470430153164, 302.73125091920411,
     297.58844996168409, 50.583384222419234, 4.4230063353049716e-05, -1.9377064075523406e-06,
     "2023-12-16T12:09:01.319000"},
    {"OBJECT 1795", 16.047173386137654, 0.00029280899283208145, 17.240916793220901, 108.47378741295557,
     39.544249323878937, 165.71701813231149, -1.2696132918545919e-05, -4.0000000748756737e-07,
     "2023-12-21T06:54:06.639002"},
};

CSharedPtr<Satellite> GrazingSatellite(const GrazingCase& c)
{
    if (c.file) {
        for (satellite_test::NamedSatellite& s : satellite_test::LoadSatellites(c.file))
            if (s.name == c.set)
                return s.satellite;
        return CSharedPtr<Satellite>();
    }
    for (const GeneratedSet& g : kGeneratedGrazingSets) {
        if (std::string(g.name) != c.set)
            continue;
        OrbitMeanElementsMessageNameId r;
        r.meanMotion = g.meanMotion;
        r.eccentricity = g.eccentricity;
        r.inclination = g.inclination;
        r.raOfAscNode = g.raan;
        r.argOfPericenter = g.argOfPericenter;
        r.meanAnomaly = g.meanAnomaly;
        r.bstar = g.bstar;
        r.meanMotionDot = g.meanMotionDot;
        r.epoch = g.epoch;
        r.noradCatId = 1;
        r.objectName = g.name;
        r.valid = true;
        r.UpdateDerivedFields();
        return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, 1, g.name, r, false));
    }
    return CSharedPtr<Satellite>();
}

// The pass around `around`, by samples 10 ms apart over the 4 minutes about
// it: first and last sample above the horizon and the top. The search's
// crossings lie on a grid of the same spacing, so each is within two grid
// steps of the scan's sample.
struct DenseGrazingPass {
    double firstUp = 0.0, lastUp = 0.0;
    double top = -90.0;
};

DenseGrazingPass ScanGrazingPass(Satellite& satellite, const GeodeticPosition& observer, double around,
                                 bool refraction)
{
    DenseGrazingPass pass;
    for (double t = around - 120.0 * kSecond; t <= around + 120.0 * kSecond; t += 0.01 * kSecond) {
        double e = 0.0, a = 0.0;
        if (!satellite.GetLookAngles(t, observer, e, a, refraction) || !(e > 0.0))
            continue;
        if (pass.firstUp == 0.0)
            pass.firstUp = t;
        pass.lastUp = t;
        pass.top = std::max(pass.top, e);
    }
    return pass;
}

// The pass of `c` from an hour before it, from starts down to a hundredth of
// a second before its rise and from inside it: the same pass each time, and
// the masked search behind a mask at the horizon finds it too.
void CheckGrazingPassFromEveryStart(const GrazingCase& c)
{
    SCOPED_TRACE(c.what);
    const CSharedPtr<Satellite> satellite = GrazingSatellite(c);
    ASSERT_TRUE(satellite);
    const bool refraction = c.refraction;
    const GeodeticPosition observer = satellite_test::Observer(c.longitudeDeg, c.latitudeDeg, 0.0);
    const DenseGrazingPass want = ScanGrazingPass(*satellite, observer, c.around, refraction);
    ASSERT_NEAR(want.top, c.maxElevation, 0.005) << "the pass meant";
    const double length = want.lastUp - want.firstUp;
    ASSERT_LT(length, 110.0 * kSecond);

    // From an hour before it (after the pass before): the pass.
    PassInformation reference;
    ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, want.firstUp - 3600.0 * kSecond, reference,
                                                    refraction, true));
    ASSERT_TRUE(reference.found);
    EXPECT_LE(std::fabs(reference.aosTime - want.firstUp), 0.021 * kSecond)
        << "AOS " << Seconds(reference.aosTime - want.firstUp) << " from the scan's";
    EXPECT_LE(std::fabs(reference.losTime - want.lastUp), 0.021 * kSecond)
        << "LOS " << Seconds(reference.losTime - want.lastUp) << " from the scan's";
    EXPECT_NEAR(reference.culminationElevation, want.top, 0.005);

    const double rise = reference.aosTime;
    const double before[] = {3600.0 * kSecond, 600.0 * kSecond, 60.0 * kSecond, 30.0 * kSecond,
                             7.0 * kSecond,    1.23 * kSecond,  0.01 * kSecond, 0.3 * length,
                             0.7 * length,     length};
    for (const double ahead : before) {
        SCOPED_TRACE("search from " + Seconds(ahead) + " before the rise");
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, rise - ahead, pass, refraction, true));
        EXPECT_EQ(pass.aosTime, reference.aosTime) << Seconds(pass.aosTime - rise) << " after the rise";
        EXPECT_EQ(pass.losTime, reference.losTime);
        EXPECT_EQ(pass.culminationTime, reference.culminationTime);
        EXPECT_EQ(pass.culminationElevation, reference.culminationElevation);
        // The masked search the Summary table and the tracking decision
        // make, behind a mask at the horizon.
        PassInformation masked;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, rise - ahead, masked, refraction,
                                                        MakeMask({{0.0f, 0.0f}, {360.0f, 0.0f}})));
        EXPECT_EQ(masked.aosTime, reference.aosTime) << Seconds(masked.aosTime - rise) << " after the rise";
    }
    for (const double inside : {0.5 * length, length - kSecond}) {
        PassInformation pass;
        ASSERT_TRUE(PassSearch(*satellite).FindNextPass(observer, rise + inside, pass, refraction, true));
        EXPECT_EQ(pass.aosTime, reference.aosTime);
        EXPECT_EQ(pass.losTime, reference.losTime);
    }
}

// Regression: a pass shorter than the search's coarse step (the step grows to
// 60-100 s for low orbits near the horizon) was found from starts far before
// it, where a coarse sample happened to fall inside it, and stepped over from
// a start seconds before its rise: the next pass, hours later, came instead.
// Each start before the rise must give the pass itself.
TEST(PassSearchDetails, AGrazingPassIsFoundFromEveryStartBeforeItsRise)
{
    const GrazingCase cases[] = {
        // A pass of 56 s reaching 0.072 degrees: the observer stands where
        // the ISS-like set's pass of 2024-01-01 19:11:31 UTC grazes its
        // horizon (found with python3-sgp4, perpendicular to the ground
        // track).
        {"ISS-like, 56 s", "ISS-LIKE", "satellites/pass_cases.tle", -143.3366, -34.6693, 2460311.29999, 0.072},
        // NOAA 19 from London, 21 January 2018 08:43:46-08:45:28 UTC: 101 s,
        // 0.16 degrees, as long as the coarse step there.
        {"NOAA 19 over London", "NOAA 19", "satellites/culmination_cases.tle", -0.1278, 51.5074, 2458139.864,
         0.159},
        // Passes of 3 to 11 s topping under 0.003 degrees, whose coarse
        // samples top between about -1 and -0.1 degrees: the top between
        // them clears the horizon by no more than the orbit's bound on the
        // elevation's bend allows; with half that bound each is stepped over
        // from some start.
        {"10.6 s from Sydney", "OBJECT 28", nullptr, 151.21, -33.87, 2460308.22735 + 5.0 / 86400.0, 0.0023},
        {"2.9 s from London", "OBJECT 373 DEB", nullptr, -0.1278, 51.5074, 2460291.508576 + 1.5 / 86400.0,
         0.0003},
        {"7.4 s from Tokyo", "OBJECT 455", nullptr, 139.69, 35.68, 2460305.397616 + 3.5 / 86400.0, 0.0012},
    };
    for (const GrazingCase& c : cases)
        CheckGrazingPassFromEveryStart(c);
}

// Regression: with refraction the search first asked whether the orbit
// reaches over the geometric horizon (inclination plus the horizon's
// half-angle seen from apogee), so a pass that only refraction lifts over
// the horizon, at the edge of the orbit's reach, was never found. Sets of the
// generated catalogue 0.14 to 0.4 degrees short of that reach, their passes
// 0.09 to 0.26 degrees high with refraction.
TEST(PassSearchDetails, APassThatRefractionLiftsAtTheEdgeOfTheOrbitsReachIsFound)
{
    const GrazingCase cases[] = {
        {"OBJECT 53 DEB from London, 93.7 s", "OBJECT 53 DEB", nullptr, -0.1278, 51.5074, 2460308.74731, 0.2597,
         true},
        {"OBJECT 158 (retrograde) from London, 105.8 s", "OBJECT 158", nullptr, -0.1278, 51.5074, 2460295.89281,
         0.1507, true},
        {"OBJECT 1795 from Sydney, 56.2 s", "OBJECT 1795", nullptr, 151.21, -33.87, 2460299.85979, 0.0899, true},
    };
    for (const GrazingCase& c : cases) {
        const CSharedPtr<Satellite> satellite = GrazingSatellite(c);
        ASSERT_TRUE(satellite);
        const GeodeticPosition observer = satellite_test::Observer(c.longitudeDeg, c.latitudeDeg, 0.0);
        bool geosynchronous = false;
        EXPECT_FALSE(satellite->CanBeVisibleFrom(observer, geosynchronous)) << c.what << ": beyond geometric reach";
        PassInformation pass;
        EXPECT_FALSE(PassSearch(*satellite).FindNextPass(observer, c.around - 0.1, pass, false, true))
            << c.what << ": no pass without refraction";
        CheckGrazingPassFromEveryStart(c);
    }
}

} // namespace
