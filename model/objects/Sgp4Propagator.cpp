#include "model/objects/Sgp4Propagator.h"

#include "model/astro/GeodeticPosition.h"

#include <algorithm>

namespace {

// rev/day -> rad/min, and the derivative factors of the propagator interface.
constexpr double kSgp4RevPerDayToRadPerMin = kTwoPi / 1440.0;
constexpr double kSgp4RevPerDay2ToRadPerMin2 = kTwoPi / (1440.0 * 1440.0);
constexpr double kSgp4RevPerDay3ToRadPerMin3 = kTwoPi / (1440.0 * 1440.0 * 1440.0);
// Julian date of 1949 December 31 00:00 UT, the propagator's epoch origin.
constexpr double kSgp4JulianDate1950 = 2433281.5;

// The state record starts zeroed, as the propagator expects.
bool InitialiseSgp4State(const OrbitMeanElementsMessage& e, SkyvaneSgp4State& state)
{
    std::memset(&state, 0, sizeof state);
    return SkyvaneSgp4Initialise(
        SKYVANE_SGP4_WGS72, SKYVANE_SGP4_MODE_AFSPC, "0", e.epochJulianDay - kSgp4JulianDate1950 + e.epochDayFraction,
        e.bstar, e.meanMotionDot * kSgp4RevPerDay2ToRadPerMin2, e.meanMotionDdot * kSgp4RevPerDay3ToRadPerMin3,
        e.eccentricity, e.argOfPericenter * kDegreesToRadians, e.inclination * kDegreesToRadians,
        e.meanAnomaly * kDegreesToRadians, e.meanMotion * kSgp4RevPerDayToRadPerMin,
        e.raOfAscNode * kDegreesToRadians, &state);
}

} // namespace

void Sgp4Propagator::BuildState(const OrbitMeanElementsMessage& elements, Sgp4StateBuild& build)
{
    build.ready = InitialiseSgp4State(elements, build.state);
}

bool Sgp4Propagator::InitializeThroughGate()
{
    std::lock_guard gate(initGate_);
    // The answer is whether the state could be built: an update may clear the
    // flag again the moment the lock is left, which is no failure.
    return Initialize();
}

void Sgp4Propagator::AdoptBuiltState(const Sgp4StateBuild& build)
{
    if (!build.ready)
        return;
    std::lock_guard lock(lock_);
    ++initialisations_;
    state_ = build.state;
    ComputeRiseBoundConstants();
    initialised_ = true;
}

bool Sgp4Propagator::Initialize()
{
    std::lock_guard lock(lock_);
    // Another thread may have rebuilt the state while this one waited for the
    // lock: once per element set.
    if (initialised_.load(std::memory_order_acquire))
        return true;
    if (!elements_.IsValid())
        return false;
    ++initialisations_;
    const bool ready = InitialiseSgp4State(elements_, state_);
    if (ready)
        ComputeRiseBoundConstants();
    initialised_ = ready;
    return ready;
}

void Sgp4Propagator::ComputeRiseBoundConstants()
{
    riseHorizonRad_ = 0.0;
    riseRateRadPerSec_ = 0.0;
    const double n = elements_.meanMotion * kTwoPi / 86400.0; // rad/s
    const double e = elements_.eccentricity;
    if (!(n > 0.0) || !(e >= 0.0) || !(e < 1.0))
        return;
    // Widest horizon circle (central angle) the orbit can have: seen from
    // apogee (semi-major axis from Kepler's third law, WGS-72 GM, 5 % over)
    // by an observer on a sphere inside the polar radius; 2.5 degrees more
    // cover refraction, the ellipsoid's tilt of the horizon and geodetic
    // against geocentric latitudes.
    const double apogeeKm = 1.05 * (1.0 + e) * std::cbrt(398600.8 / (n * n));
    riseHorizonRad_ = std::acos(std::min(1.0, 6350.0 / apogeeKm)) + 2.5 * kDegreesToRadians;
    // Fastest motion of the ground point: the orbital angular rate at perigee,
    // n (1 + e)^2 / (1 - e^2)^(3/2), 10 % over, plus the Earth's rotation.
    riseRateRadPerSec_ = 1.1 * n * (1.0 + e) * (1.0 + e) / std::pow(1.0 - e * e, 1.5) + 7.292115e-5;
}

bool Sgp4Propagator::GetRiseBound(double& horizonRad, double& rateRadPerSec) const
{
    std::lock_guard lock(lock_);
    if (!initialised_.load(std::memory_order_acquire))
        return false;
    horizonRad = riseHorizonRad_;
    rateRadPerSec = riseRateRadPerSec_;
    return true;
}
