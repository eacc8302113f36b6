// A view's few satellites screened against many: the screen samples the
// partners only where a pair may come within 10 km, and must still find
// exactly what the per-pair search (UpdateCloseApproaches) finds, pair by
// pair: constructed approaches (a phase-shifted copy of an eccentric orbit,
// planes crossing at a node, nearly coplanar planes, a meeting at the edge
// of both radial ranges, misses just under and just over 10 km) among random
// background satellites, with Kepler motion and with SGP4. And SGP4 keeps
// to the motion bounds the screen relies on.
#include "model/search/NearCollision.h"
#include "model/objects/Satellite.h"
#include "test_near_kepler.h"
#include "test_sgp4_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

constexpr double kSgp4Epoch = sgp4shell::kEpoch;
constexpr double kGm = 398600.8;

// Per primary (the first primaryCount satellites), every approach the
// per-pair search finds with each later satellite over [startDay, endDay],
// against the screen's, to 1 s and 10 m; the same count on both sides.
// Returns the number of approaches compared.
size_t ExpectScreenMatchesPairSearch(const std::vector<Satellite*>& list, size_t primaryCount, int32_t startDay,
                                     int32_t endDay, const std::string& what)
{
    std::vector<ScreenedApproach> pairwise;
    for (size_t i = 0; i < primaryCount; ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            NearCollisionsInfoList found;
            UpdateCloseApproaches(*list[i], *list[j], startDay, endDay, found);
            for (const auto& a : found.approaches)
                pairwise.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j), a});
        }
    }
    for (unsigned threads : {1u, 4u}) {
        for (double block : {1.0 / 24.0, 0.3}) {
            ScreenOptions options;
            options.primaryCount = primaryCount;
            options.threads = threads;
            options.blockDays = block;
            ScreenStatistics stats;
            const auto screened = ScreenCloseApproaches(list, startDay, endDay, options, &stats);
            const std::string where = what + ", " + std::to_string(threads) + " threads, blocks of " +
                                      std::to_string(block) + " days";
            EXPECT_EQ(screened.size(), pairwise.size()) << where;
            for (const ScreenedApproach& p : pairwise) {
                const auto it = std::find_if(screened.begin(), screened.end(), [&](const ScreenedApproach& s) {
                    return s.first == p.first && s.second == p.second &&
                           std::fabs(s.approach.timeJulianDate - p.approach.timeJulianDate) * 86400.0 < 1.0;
                });
                EXPECT_NE(it, screened.end()) << where << ": pair " << p.first << "/" << p.second << " at "
                                              << p.approach.timeJulianDate << " ("
                                              << p.approach.missDistanceKm << " km) missed";
                if (it != screened.end()) {
                    EXPECT_LE(std::fabs(it->approach.missDistanceKm - p.approach.missDistanceKm) * 1000.0, 10.0)
                        << where << ": pair " << p.first << "/" << p.second;
                }
            }
            for (const ScreenedApproach& s : screened) {
                const bool listed = std::any_of(pairwise.begin(), pairwise.end(), [&](const ScreenedApproach& p) {
                    return s.first == p.first && s.second == p.second &&
                           std::fabs(s.approach.timeJulianDate - p.approach.timeJulianDate) * 86400.0 < 1.0;
                });
                EXPECT_TRUE(listed) << where << ": pair " << s.first << "/" << s.second << " at "
                                    << s.approach.timeJulianDate << " only in the screen";
            }
        }
    }
    return pairwise.size();
}

// Circular or eccentric Kepler orbits with radii between 6900 and 8400 km in
// random planes: every band meets the constructed ones'.
std::vector<CSharedPtr<KeplerSatellite>> KeplerBackground(size_t count, uint32_t firstNumber)
{
    std::mt19937_64 rng(2501);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<CSharedPtr<KeplerSatellite>> sats;
    for (size_t k = 0; k < count; ++k) {
        Orbit o;
        o.semiMajorAxisKm = 6900.0 + 1500.0 * u(rng);
        o.eccentricity = u(rng) < 0.8 ? 0.002 * u(rng) : 0.05 * u(rng);
        o.inclinationRad = kepler::kPi * u(rng);
        o.raanRad = 2.0 * kepler::kPi * u(rng);
        o.argPerigeeRad = 2.0 * kepler::kPi * u(rng);
        o.meanAnomalyAtEpochRad = 2.0 * kepler::kPi * u(rng);
        sats.push_back(KeplerSatellite::Make(firstNumber + static_cast<uint32_t>(k), o));
    }
    return sats;
}

// Two circular orbits of radius R in planes crossing at angle I along the x
// axis, A at the node at the epoch, B delta seconds later; closest
// 2 R sin(gamma / 2) apart (see test_near_collision.cpp).
double CrossingDistance(double radius, double angleRad, double n, double deltaSeconds)
{
    const double cosI = std::cos(angleRad);
    const double cosGamma = ((1.0 + cosI) * std::cos(n * deltaSeconds) + (1.0 - cosI)) / 2.0;
    return 2.0 * radius * std::sin(std::acos(std::min(1.0, cosGamma)) / 2.0);
}

struct SieveCrossing {
    double radius, angleDeg, deltaSeconds, inclinationDeg, raanDeg;
};

TEST(NearCollisionSieve, ConstructedApproachesAmongKeplerBackgroundMatchThePairSearch)
{
    std::vector<CSharedPtr<KeplerSatellite>> primaries, partners;
    uint32_t number = 1;
    // A phase-shifted copy of an eccentric orbit, 1.2 s behind: close all the
    // time, closest at every apogee.
    {
        Orbit a;
        a.semiMajorAxisKm = 7500.0;
        a.eccentricity = 0.1;
        a.inclinationRad = 63.0 * kepler::kDeg;
        a.raanRad = 40.0 * kepler::kDeg;
        a.argPerigeeRad = 250.0 * kepler::kDeg;
        a.meanAnomalyAtEpochRad = 0.3;
        Orbit b = a;
        b.meanAnomalyAtEpochRad = a.meanAnomalyAtEpochRad - a.MeanMotionRadPerSec() * 1.2;
        primaries.push_back(KeplerSatellite::Make(number++, a));
        partners.push_back(KeplerSatellite::Make(1000 + number, b));
    }
    // Crossing planes: steep, retrograde, nearly coplanar (0.1 and 0.03
    // degrees, on either side of where the plane bound gives up), and misses
    // of about 9.7 km (listed) and 10.4 km (not listed).
    const double n7000 = [] {
        Orbit o;
        o.semiMajorAxisKm = 7000.0;
        return o.MeanMotionRadPerSec();
    }();
    const SieveCrossing crossings[] = {
        {7000.0, 40.0, 0.4, 10.0, 0.0},
        {7200.0, 170.0, 1.3, 5.0, 30.0},
        {7000.0, 0.1, 0.5, 51.6, 80.0},
        {7000.0, 0.03, 0.8, 97.5, 120.0},
        {7000.0, 40.0, 9.7 / (7000.0 * n7000 * std::cos(20.0 * kepler::kDeg)), 20.0, 200.0},
        {7000.0, 40.0, 10.4 / (7000.0 * n7000 * std::cos(20.0 * kepler::kDeg)), 30.0, 260.0},
    };
    std::vector<double> crossingDistances;
    for (const SieveCrossing& c : crossings) {
        Orbit a;
        a.semiMajorAxisKm = c.radius;
        a.inclinationRad = c.inclinationDeg * kepler::kDeg;
        a.raanRad = c.raanDeg * kepler::kDeg;
        a.meanAnomalyAtEpochRad = 0.0; // at the node at the epoch
        Orbit b = a;
        b.inclinationRad = a.inclinationRad + c.angleDeg * kepler::kDeg;
        b.meanAnomalyAtEpochRad = -a.MeanMotionRadPerSec() * c.deltaSeconds;
        crossingDistances.push_back(
            CrossingDistance(c.radius, c.angleDeg * kepler::kDeg, a.MeanMotionRadPerSec(), c.deltaSeconds));
        primaries.push_back(KeplerSatellite::Make(number++, a));
        partners.push_back(KeplerSatellite::Make(1000 + number, b));
    }
    EXPECT_LT(crossingDistances[4], 10.0);
    EXPECT_GT(crossingDistances[5], 10.0);
    // At the edge of both radial ranges: an eccentric orbit's apogee point
    // (on the x axis) met 0.3 s apart by a circular orbit of the apogee's
    // radius through it.
    {
        Orbit a;
        a.semiMajorAxisKm = 7500.0;
        a.eccentricity = 0.1;
        a.inclinationRad = 10.0 * kepler::kDeg;
        a.argPerigeeRad = kepler::kPi; // apogee on +x
        a.meanAnomalyAtEpochRad = 2.0;
        const double apogeeTime = (kepler::kPi - a.meanAnomalyAtEpochRad) / a.MeanMotionRadPerSec(); // s
        Orbit b;
        b.semiMajorAxisKm = a.semiMajorAxisKm * (1.0 + a.eccentricity);
        b.inclinationRad = 60.0 * kepler::kDeg; // node on +x
        b.meanAnomalyAtEpochRad = -b.MeanMotionRadPerSec() * (apogeeTime + 0.3);
        primaries.push_back(KeplerSatellite::Make(number++, a));
        partners.push_back(KeplerSatellite::Make(1000 + number, b));
    }
    const auto background = KeplerBackground(300, 5000);
    std::vector<Satellite*> list;
    for (const auto& s : primaries)
        list.push_back(s.Get());
    for (const auto& s : partners)
        list.push_back(s.Get());
    for (const auto& s : background)
        list.push_back(s.Get());

    const int32_t day = static_cast<int32_t>(std::floor(kepler::kEpoch));
    const size_t compared = ExpectScreenMatchesPairSearch(list, primaries.size(), day, day + 1, "Kepler");
    // Every constructed pair but the 10.4 km miss meets at least once.
    ScreenOptions options;
    options.primaryCount = primaries.size();
    const auto screened = ScreenCloseApproaches(list, day, day + 1.0, options);
    for (size_t k = 0; k < primaries.size(); ++k) {
        const uint32_t partner = static_cast<uint32_t>(primaries.size() + k);
        const bool met = std::any_of(screened.begin(), screened.end(), [&](const ScreenedApproach& a) {
            return a.first == k && a.second == partner;
        });
        EXPECT_EQ(met, k != 6) << "constructed pair " << k;
    }
    EXPECT_GE(compared, 20u);
}

// Low orbits with drag in one crowded shell, propagated with SGP4: the view's
// five satellites against 250 others.
TEST(NearCollisionSieve, Sgp4ShellPrimariesMatchThePairSearch)
{
    const auto sats = sgp4shell::CrowdedShell(255, 77);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    const int32_t day = static_cast<int32_t>(std::floor(kSgp4Epoch));
    EXPECT_GE(ExpectScreenMatchesPairSearch(list, 5, day, day + 1, "SGP4 shell"), 1u);
}

// Element sets across the catalogue's kinds of orbit, SGP4 and its deep-space
// branch: low with strong drag, eccentric, transfer, Molniya, navigation,
// geostationary.
std::vector<CSharedPtr<Satellite>> MixedElementSets()
{
    struct Kind {
        double perigeeKm, apogeeKm, inclinationDeg, bstar;
    };
    const Kind kinds[] = {{300.0, 320.0, 51.6, 5e-4},  {500.0, 510.0, 97.5, 1e-4},   {700.0, 2500.0, 63.0, 1e-4},
                          {250.0, 35800.0, 27.0, 1e-4}, {600.0, 39500.0, 63.4, 0.0},  {20100.0, 20300.0, 55.0, 0.0},
                          {35780.0, 35795.0, 0.1, 0.0}, {1200.0, 1250.0, 86.4, 1e-5}, {200.0, 220.0, 28.5, 1e-3}};
    std::vector<CSharedPtr<Satellite>> sats;
    uint32_t number = 1;
    for (const Kind& k : kinds) {
        for (double angle : {0.0, 110.0, 230.0}) {
            const double rp = 6378.137 + k.perigeeKm, ra = 6378.137 + k.apogeeKm;
            const double a = 0.5 * (rp + ra);
            OrbitMeanElementsMessage m;
            m.valid = true;
            m.eccentricity = (ra - rp) / (ra + rp);
            m.meanMotion = std::sqrt(kGm / (a * a * a)) * 86400.0 / (2.0 * kepler::kPi);
            m.inclination = k.inclinationDeg;
            m.raOfAscNode = angle;
            m.argOfPericenter = 360.0 - angle;
            m.meanAnomaly = angle / 2.0;
            m.bstar = k.bstar;
            m.epochJulianDay = std::floor(kSgp4Epoch - 0.5) + 0.5;
            m.epochDayFraction = kSgp4Epoch - m.epochJulianDay;
            m.epoch = "2024-01-01T12:00:00.000000";
            sats.emplace_back(Satellite::CreateFromElements(nullptr, number++, "MIXED", m, false));
        }
    }
    return sats;
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The screen's bounds on a propagator: velocity against the positions' rate
// of change, distance from the orbit plane of a sample over the next half
// hour, and the acceleration against gravity at the band's lowest radius;
// the deep-space integrator's restart at the epoch moves a position by less
// than the position slack.
TEST(NearCollisionSieve, Sgp4KeepsToTheScreensMotionBounds)
{
    const auto sats = MixedElementSets();
    for (const auto& s : sats) {
        double low = 0.0, high = 0.0;
        ASSERT_TRUE(CloseApproachRadialBand(*s, kSgp4Epoch, kSgp4Epoch + 3.0, low, high));
        const double lowest = std::max(low, 6000.0);
        const double accelerationBound = 1.1 * 5.972e24 * 6.6742e-11 * 1e-9 / (lowest * lowest);
        double before[3], after[3], v[3];
        ASSERT_TRUE(s->GetPositionVelocity(kSgp4Epoch - 1e-9, before, v));
        ASSERT_TRUE(s->GetPositionVelocity(kSgp4Epoch + 1e-9, after, v));
        const double jump[3] = {after[0] - before[0], after[1] - before[1], after[2] - before[2]};
        EXPECT_LE(std::sqrt(Dot(jump, jump)), kScreenPositionSlackKm) << "satellite " << s->GetCatalogNumber();
        for (double start = kSgp4Epoch + 0.01; start < kSgp4Epoch + 3.0; start += 0.37) {
            double r0[3], v0[3];
            if (!s->GetPositionVelocity(start, r0, v0))
                break; // decayed
            // Velocity against a central difference over +-0.5 s, and the
            // second difference against the acceleration bound.
            const double dt = 0.5;
            double rm[3], rp[3], vm[3], vp[3];
            ASSERT_TRUE(s->GetPositionVelocity(start - dt / 86400.0, rm, vm));
            ASSERT_TRUE(s->GetPositionVelocity(start + dt / 86400.0, rp, vp));
            double slack = 0.0, acceleration = 0.0;
            for (int c = 0; c < 3; ++c) {
                slack += std::pow((rp[c] - rm[c]) / (2.0 * dt) - v0[c], 2.0);
                acceleration += std::pow((rp[c] - 2.0 * r0[c] + rm[c]) / (dt * dt), 2.0);
            }
            EXPECT_LE(std::sqrt(slack), 0.5 * kScreenVelocitySlackKmPerSec)
                << "satellite " << s->GetCatalogNumber() << " at " << start;
            EXPECT_LE(std::sqrt(acceleration), accelerationBound)
                << "satellite " << s->GetCatalogNumber() << " at " << start;
            double normal[3] = {r0[1] * v0[2] - r0[2] * v0[1], r0[2] * v0[0] - r0[0] * v0[2],
                                r0[0] * v0[1] - r0[1] * v0[0]};
            const double norm = std::sqrt(Dot(normal, normal));
            for (double& c : normal)
                c /= norm;
            for (double tau = 10.0; tau <= 1900.0; tau += 10.0) {
                double r[3], rv[3];
                if (!s->GetPositionVelocity(start + tau / 86400.0, r, rv))
                    break;
                const double off = std::fabs(Dot(normal, r));
                const double allowed =
                    0.5 * kScreenOutOfPlaneAccelerationKmPerSec2 * tau * tau + 0.5 * kScreenVelocitySlackKmPerSec * tau;
                ASSERT_LE(off, allowed) << "satellite " << s->GetCatalogNumber() << " from " << start << " after "
                                        << tau << " s";
            }
        }
    }
}

} // namespace
