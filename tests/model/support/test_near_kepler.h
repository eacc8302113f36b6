// Test satellites that move on exact two-body (Kepler) orbits instead of
// SGP4, so that searches can be checked against geometry worked out by hand:
// the close-approach and eclipse tests share them.
#pragma once

#include "model/objects/Satellite.h"
#include "model/core/SmartPtr.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>

namespace kepler {

// GM (km^3/s^2) as Satellite::SemiMajorAxisFromPeriod uses it, so the radial
// band of the close-approach prefilter matches these orbits.
constexpr double kGm = 5.972e24 * 6.6742e-11 * 1e-9;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kEpoch = 2461041.5; // 2026-01-01 00:00 UTC

struct Orbit {
    double semiMajorAxisKm = 7000.0;
    double eccentricity = 0.0;
    double inclinationRad = 0.0;
    double raanRad = 0.0;
    double argPerigeeRad = 0.0;
    double meanAnomalyAtEpochRad = 0.0;
    double epoch = kEpoch;

    double MeanMotionRadPerSec() const { return std::sqrt(kGm / (semiMajorAxisKm * semiMajorAxisKm * semiMajorAxisKm)); }
    double PeriodSeconds() const { return 2.0 * kPi / MeanMotionRadPerSec(); }
};

// Eccentric anomaly of a mean anomaly (Newton, to machine precision).
inline double EccentricAnomaly(double meanAnomaly, double e)
{
    double E = e < 0.8 ? meanAnomaly : kPi;
    for (int i = 0; i < 50; ++i) {
        const double f = E - e * std::sin(E) - meanAnomaly;
        const double step = f / (1.0 - e * std::cos(E));
        E -= step;
        if (std::fabs(step) < 1e-15)
            break;
    }
    return E;
}

// Position (km) and velocity (km/s) in the orbit's perifocal frame turned
// into the inertial frame: R3(-raan) R1(-i) R3(-argp).
inline void State(const Orbit& o, double julianDate, double r[3], double v[3])
{
    const double n = o.MeanMotionRadPerSec();
    const double M = o.meanAnomalyAtEpochRad + n * (julianDate - o.epoch) * 86400.0;
    const double e = o.eccentricity;
    const double a = o.semiMajorAxisKm;
    const double E = EccentricAnomaly(std::remainder(M, 2.0 * kPi), e);
    const double b = a * std::sqrt(1.0 - e * e);
    const double cosE = std::cos(E), sinE = std::sin(E);
    const double xp = a * (cosE - e), yp = b * sinE;
    const double Edot = n / (1.0 - e * cosE);
    const double vxp = -a * sinE * Edot, vyp = b * cosE * Edot;
    const double cO = std::cos(o.raanRad), sO = std::sin(o.raanRad);
    const double ci = std::cos(o.inclinationRad), si = std::sin(o.inclinationRad);
    const double cw = std::cos(o.argPerigeeRad), sw = std::sin(o.argPerigeeRad);
    const double p[3] = {cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si};
    const double q[3] = {-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si};
    for (int k = 0; k < 3; ++k) {
        r[k] = xp * p[k] + yp * q[k];
        if (v)
            v[k] = vxp * p[k] + vyp * q[k];
    }
}

// A satellite whose elements describe the orbit (for its period, radii and
// element snapshot) and whose positions are the exact Kepler ones.
class KeplerSatellite : public Satellite {
public:
    static CSharedPtr<KeplerSatellite> Make(uint32_t number, const Orbit& orbit)
    {
        return CSharedPtr<KeplerSatellite>(new KeplerSatellite(number, orbit));
    }

    bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) override
    {
        calls_.fetch_add(1, std::memory_order_relaxed);
        if (failAfter_ > 0.0 && julianDate > failAfter_)
            return false;
        State(orbit_, julianDate, positionKm, velocityKmPerSec);
        return true;
    }
    const Orbit& GetOrbit() const { return orbit_; }
    uint64_t Calls() const { return calls_.load(); }
    void ResetCalls() { calls_ = 0; }
    // Positions after this date fail (0: never).
    void FailAfter(double julianDate) { failAfter_ = julianDate; }

    static OrbitMeanElementsMessage ElementsOf(const Orbit& o)
    {
        OrbitMeanElementsMessage m;
        m.valid = true;
        m.meanMotion = o.MeanMotionRadPerSec() * 86400.0 / (2.0 * kPi);
        m.eccentricity = o.eccentricity;
        m.inclination = o.inclinationRad / kDeg;
        m.raOfAscNode = o.raanRad / kDeg;
        m.argOfPericenter = o.argPerigeeRad / kDeg;
        m.meanAnomaly = o.meanAnomalyAtEpochRad / kDeg;
        m.epochJulianDay = std::floor(o.epoch - 0.5) + 0.5;
        m.epochDayFraction = o.epoch - m.epochJulianDay;
        m.epoch = "2026-01-01T00:00:00.000000";
        return m;
    }

protected:
    KeplerSatellite(uint32_t number, const Orbit& orbit)
        : Satellite(nullptr, number, "KEPLER " + std::to_string(number), ElementsOf(orbit), true), orbit_(orbit)
    {
    }

private:
    Orbit orbit_;
    std::atomic<uint64_t> calls_{0};
    double failAfter_ = 0.0;
};

} // namespace kepler
