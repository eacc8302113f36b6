/*
 * Turns one propagated state into look angles and their derivatives. The TEME position and
 * velocity are rotated to the Earth-fixed frame, the observer's position is taken off, and the
 * line of sight, velocity and acceleration are projected on east, north and up. The angles are
 * filled in first; the rates divide by the horizontal distance, so they follow only where that is
 * above zero. A caller has to look at motionKnown before it uses the rates or the orbit.
 */
#include "model/search/SkySample.h"

#include "model/objects/Satellite.h"

#include <cmath>

namespace {

// An Earth-fixed vector as east, north and up at the observer.
void ToLocal(const ObserverFrame& frame, const double earthFixed[3], double local[3])
{
    const double horizontal = earthFixed[0] * frame.cosLongitude + earthFixed[1] * frame.sinLongitude;
    local[0] = earthFixed[1] * frame.cosLongitude - earthFixed[0] * frame.sinLongitude;
    local[1] = earthFixed[2] * frame.cosLatitude - horizontal * frame.sinLatitude;
    local[2] = horizontal * frame.cosLatitude + earthFixed[2] * frame.sinLatitude;
}

} // namespace

bool SampleSky(Satellite& satellite, double t, const ObserverFrame& frame, bool refraction, SkySample& s)
{
    // Cleared before anything can return, since a reused sample would otherwise pass off its old
    // rates and orbit as current.
    s.motionKnown = false;
    double teme[3], temeVelocity[3];
    if (!satellite.GetPositionVelocity(t, teme, temeVelocity))
        return false;
    double ecef[3], turned[3];
    TemeToEarthFixed(t, teme, ecef, temeVelocity, turned);
    double elevation = 0.0;
    ComputeLookAnglesEarthFixed(frame, ecef, elevation, s.azimuth, false);
    s.elevation = refraction ? elevation + AtmosphericRefraction(elevation) : elevation;
    // Taken without refraction, to match the rates below, which are derivatives of the geometric
    // angle.
    s.geometric = elevation * kDegreesToRadians;
    // Earth-fixed velocity v = R v_teme - w x r and acceleration a = -GM r /
    // |r|^3 - w x (w x r) - 2 w x v; all as east, north and up.
    const double w = sky_motion::kEarthRotationRadPerSec;
    // w x r is (-w y, w x, 0), so taking it off adds w y to x and subtracts w x from y.
    const double velocity[3] = {turned[0] + w * ecef[1], turned[1] - w * ecef[0], turned[2]};
    const double radius = std::sqrt(ecef[0] * ecef[0] + ecef[1] * ecef[1] + ecef[2] * ecef[2]);
    const double gravity = sky_motion::kGmKm3PerSec2 / (radius * radius * radius);
    const double acceleration[3] = {-gravity * ecef[0] + w * w * ecef[0] + 2.0 * w * velocity[1],
                                    -gravity * ecef[1] + w * w * ecef[1] - 2.0 * w * velocity[0],
                                    -gravity * ecef[2]};
    const double line[3] = {ecef[0] - frame.earthFixedKm[0], ecef[1] - frame.earthFixedKm[1],
                            ecef[2] - frame.earthFixedKm[2]};
    double d[3], v[3], a[3];
    ToLocal(frame, line, d);
    ToLocal(frame, velocity, v);
    ToLocal(frame, acceleration, a);
    const double horizontal2 = d[0] * d[0] + d[1] * d[1];
    const double horizontal = std::sqrt(horizontal2);
    const double range2 = horizontal2 + d[2] * d[2];
    s.range = std::sqrt(range2);
    // Straight overhead the azimuth has no rate, so the sample succeeds with motionKnown false.
    // The negated test also stops a NaN.
    if (!(horizontal > 0.0))
        return true;
    // e = atan2(up, h), azimuth = atan2(east, north), h the horizontal
    // distance.
    const double h1 = (d[0] * v[0] + d[1] * v[1]) / horizontal;
    // h1 and h2 are the first and second derivatives of h. With d = (3, 4), v = (1, 0) and no
    // acceleration, h = 5, h1 = 0.6 and h2 = 1/5 - 0.36/5 = 0.128.
    const double h2 = (v[0] * v[0] + v[1] * v[1] + d[0] * a[0] + d[1] * a[1]) / horizontal - h1 * h1 / horizontal;
    s.elevationRate = (horizontal * v[2] - d[2] * h1) / range2;
    s.elevationBend =
        (horizontal * a[2] - d[2] * h2) / range2 - 2.0 * s.elevationRate * (horizontal * h1 + d[2] * v[2]) / range2;
    s.azimuthRate = (d[1] * v[0] - d[0] * v[1]) / horizontal2;
    s.motionKnown = std::isfinite(s.elevationRate) && std::isfinite(s.azimuthRate) &&
                    std::isfinite(s.elevationBend) && s.orbit.FromState(teme, temeVelocity);
    return true;
}
