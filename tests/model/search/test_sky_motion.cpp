// The bounds the pass search steps by (model/search/SkyMotion.h) against
// dense samples of real tracks: a low orbit, two eccentric ones, a drifting
// and an inclined geosynchronous satellite. A bound that did not hold would
// let the mask walk step over a visible second; one loose by half would do
// no harm but cost samples, so each is held to within a factor of two of the
// track somewhere, and halving it fails here.

#include "satellite_test_support.h"

#include "model/astro/Geometry.h"
#include "model/elements/TwoLineElements.h"
#include "model/search/SkyMotion.h"
#include "model/search/SkySample.h"

#include "search_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The observer's distance from the Earth's centre.
double RadiusKm(const ObserverFrame& frame)
{
    return std::hypot(frame.earthFixedKm[0], frame.earthFixedKm[1], frame.earthFixedKm[2]);
}

struct Track {
    const char* set;
    const char* file; // or the two lines
    const char* line1 = nullptr;
    const char* line2 = nullptr;
};

const Track kTracks[] = {
    {"ISS-LIKE", "satellites/pass_cases.tle"},
    {"MOLNIYA-LIKE", "satellites/pass_cases.tle"},
    // Half-day resonance (tests/data/sgp4/benchmark_sets.tle).
    {"MOLNIYA 2-14", nullptr, "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
     "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"},
    {"GOES 13", "satellites/geosynchronous_2013.tle"},
    {"GORIZONT 27", "satellites/geosynchronous_2013.tle"},
};

CSharedPtr<Satellite> Load(const Track& track)
{
    if (!track.file) {
        OrbitMeanElementsMessage elements;
        uint32_t number = 0;
        if (!ParseTwoLineElements(track.line1, track.line2, elements, number))
            return CSharedPtr<Satellite>();
        return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, track.set, elements, false));
    }
    for (satellite_test::NamedSatellite& s : satellite_test::LoadSatellites(track.file))
        if (s.name == track.set)
            return s.satellite;
    return CSharedPtr<Satellite>();
}

// The Earth-fixed position (km) and velocity (km/s) at t.
bool EarthFixed(Satellite& satellite, double t, double position[3], double velocity[3])
{
    double teme[3], temeVelocity[3], turned[3];
    if (!satellite.GetPositionVelocity(t, teme, temeVelocity))
        return false;
    TemeToEarthFixed(t, teme, position, temeVelocity, turned);
    const double w = sky_motion::kEarthRotationRadPerSec;
    velocity[0] = turned[0] + w * position[1];
    velocity[1] = turned[1] - w * position[0];
    velocity[2] = turned[2];
    return true;
}

double Norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Within any stretch either side of a state the orbit's speed, distance and
// acceleration bounds hold, and the speed bound is within a factor of two of
// the fastest sample of every track (an eccentric one's over a stretch that
// holds its perigee).
TEST(SkyMotion, AnOrbitsBoundsHoldEitherSideOfItsState)
{
    for (const Track& track : kTracks) {
        SCOPED_TRACE(track.set);
        const CSharedPtr<Satellite> satellite = Load(track);
        ASSERT_TRUE(satellite);
        const double epoch = satellite->GetEpochJulianDate();
        // The perigee nearest 0.3 days after the epoch, to the minute.
        double perigee = epoch + 0.3, nearest = 1e9;
        for (double t = epoch + 0.3; t < epoch + 0.3 + satellite->GetPeriodDays(); t += 60.0 * kSecond) {
            double position[3], velocity[3];
            ASSERT_TRUE(EarthFixed(*satellite, t, position, velocity));
            if (Norm(position) < nearest) {
                nearest = Norm(position);
                perigee = t;
            }
        }
        double tightest = 0.0;
        for (const double start : {epoch + 0.3, perigee, epoch + 17.1}) {
            double teme[3], temeVelocity[3];
            ASSERT_TRUE(satellite->GetPositionVelocity(start, teme, temeVelocity));
            sky_motion::OrbitEnvelope orbit;
            ASSERT_TRUE(orbit.FromState(teme, temeVelocity));
            for (const double seconds : {60.0, 900.0, 3.0 * 3600.0, 86400.0}) {
                SCOPED_TRACE(seconds);
                sky_motion::OrbitEnvelope::Bounds bounds;
                if (!orbit.Within(seconds, bounds))
                    continue; // the elements may move too far: no bound is claimed
                double fastest = 0.0;
                for (int i = -100; i <= 100; ++i) {
                    const double t = start + i * seconds / 100.0 * kSecond;
                    double position[3], velocity[3], after[3], afterVelocity[3];
                    ASSERT_TRUE(EarthFixed(*satellite, t, position, velocity));
                    const double speed = Norm(velocity);
                    fastest = std::max(fastest, speed);
                    ASSERT_LE(speed, bounds.speed) << "at " << i;
                    ASSERT_GE(Norm(position), bounds.radiusLo) << "at " << i;
                    ASSERT_LE(Norm(position), bounds.radiusHi) << "at " << i;
                    // The velocity's change over a second, the propagator's
                    // velocity a little off its position's derivative.
                    if (i < 100) {
                        ASSERT_TRUE(EarthFixed(*satellite, t + kSecond, after, afterVelocity));
                        const double change[3] = {afterVelocity[0] - velocity[0], afterVelocity[1] - velocity[1],
                                                  afterVelocity[2] - velocity[2]};
                        ASSERT_LE(Norm(change), bounds.acceleration + 2.0 * sky_motion::kVelocitySlopKmPerSec)
                            << "at " << i;
                    }
                }
                tightest = std::max(tightest, fastest / bounds.speed);
            }
        }
        EXPECT_GT(tightest, 0.5) << "the speed bound is within a factor of two of the track";
    }
}

// The elevation's bend along passes of the low orbit from three places stays
// within its bound over the minute after each sample, and comes within a
// factor of four of it near the horizon (the rise search's top test, which
// takes its bound between two samples, is held to a factor of two by the
// grazing passes of PassSearchDetails).
TEST(SkyMotion, TheElevationBendHoldsThroughPasses)
{
    const CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    double tightest = 0.0;
    int checked = 0;
    for (const satellite_test::NamedObserver& place : satellite_test::kObservers) {
        SCOPED_TRACE(place.name);
        const ObserverFrame frame(place.position);
        const double observerRadius = RadiusKm(frame);
        for (double t = satellite_test::kEpoch; t < satellite_test::kEpoch + 1.0; t += 20.0 * kSecond) {
            SkySample s;
            ASSERT_TRUE(SampleSky(*satellite, t, frame, false, s));
            if (!(s.geometric > -0.2 && s.geometric < 0.8) || !s.motionKnown)
                continue;
            constexpr double kStretch = 60.0;
            sky_motion::OrbitEnvelope::Bounds bounds;
            ASSERT_TRUE(s.orbit.Within(kStretch, bounds));
            const double nearest = std::max(s.range - bounds.speed * kStretch, bounds.radiusLo - observerRadius);
            const double steepest = std::fabs(s.geometric) + bounds.speed * kStretch / nearest;
            const double bend = sky_motion::ElevationBend(
                bounds.speed, bounds.acceleration, nearest, steepest, kStretch,
                std::fabs(s.elevationRate) + sky_motion::kVelocitySlopKmPerSec / s.range);
            // The bend by second differences of the elevation a second apart.
            double most = 0.0;
            for (double u = t + kSecond; u < t + kStretch * kSecond; u += 5.0 * kSecond) {
                double e[3], a = 0.0;
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE(satellite->GetLookAnglesFrom(u + (k - 1) * kSecond, frame, e[k], a, false));
                most = std::max(most, std::fabs(e[0] - 2.0 * e[1] + e[2]) * kDegreesToRadians);
            }
            ASSERT_LE(most, bend) << Seconds(t - satellite_test::kEpoch);
            tightest = std::max(tightest, most / bend);
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    EXPECT_GT(tightest, 0.25) << "the bend bound is within a factor of four of the track";
}

// Between two samples below the horizon the highest point of the track lies
// under HighestApparentBetween: checked over every coarse step of a day of
// the low orbit whose samples top within 3 degrees of the horizon, with
// refraction (the apparent horizon 0.502 degrees below the geometric) and
// without.
TEST(SkyMotion, TheHighestPointBetweenTwoSamplesIsUnderItsBound)
{
    const CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    for (const bool refraction : {false, true}) {
        SCOPED_TRACE(refraction ? "refraction" : "no refraction");
        const sky_motion::ApparentHorizon horizon(refraction ? AtmosphericRefraction(0.0) : 0.0);
        int checked = 0;
        for (const satellite_test::NamedObserver& place : satellite_test::kObservers) {
            SCOPED_TRACE(place.name);
            const ObserverFrame frame(place.position);
            const double observerRadius = RadiusKm(frame);
            constexpr double kStep = 80.0; // a coarse step near the horizon
            for (double t = satellite_test::kEpoch; t < satellite_test::kEpoch + 1.0; t += kStep * kSecond) {
                double e1 = 0.0, e2 = 0.0, a = 0.0;
                GeodeticPosition p1, p2;
                ASSERT_TRUE(satellite->GetLookAnglesAndPositionFrom(t, frame, e1, a, p1, refraction));
                ASSERT_TRUE(satellite->GetLookAnglesAndPositionFrom(t + kStep * kSecond, frame, e2, a, p2, refraction));
                if (!(e1 < 0.0 && e2 < 0.0 && std::max(e1, e2) > -3.0))
                    continue;
                sky_motion::OrbitEnvelope::Bounds bounds;
                const auto lo = [](const GeodeticPosition& p) { return kPolarRadiusKm + 0.9999 * p.GetAltitudeKm(); };
                const auto hi = [](const GeodeticPosition& p) { return kEquatorialRadiusKm + p.GetAltitudeKm(); };
                ASSERT_TRUE(sky_motion::StretchBounds(0.02, lo(p1), hi(p1), lo(p2), hi(p2), kStep, bounds));
                const double bound = sky_motion::HighestApparentBetween(bounds, observerRadius, e1, e2, kStep, horizon);
                double highest = -90.0;
                for (double u = t; u <= t + kStep * kSecond; u += 0.5 * kSecond) {
                    double e = 0.0;
                    ASSERT_TRUE(satellite->GetLookAnglesFrom(u, frame, e, a, refraction));
                    highest = std::max(highest, e);
                }
                ASSERT_LE(highest, bound) << Seconds(t - satellite_test::kEpoch) << " samples " << e1 << ", " << e2;
                ++checked;
            }
        }
        EXPECT_GT(checked, 10);
    }
}

} // namespace
