#pragma once
// How fast a satellite can move across an observer's sky: bounds on its
// Earth-fixed speed and acceleration from its orbit, and from them on how far
// its elevation can climb in a while. The pass search steps by them: a stretch
// of a track that cannot reach the horizon, or a mask's line, is not sampled
// (model/search/MaskPartWalk.h), and a top between two samples below the
// horizon is looked for only where one could clear it (PassSearch.cpp).
//
// Units: km, km/s, seconds; angles in radians unless named ...Deg.
//
// The bounds hold for the motion of an orbit perturbed by at most
// PerturbationBound (J2 and the Moon and Sun, what SGP4 adds to a point mass,
// with a wide margin), its velocity taken within kVelocitySlopKmPerSec of the
// derivative of its position (SGP4's velocity is not quite that). Pure
// functions; any thread.

namespace sky_motion {

// The Earth's rotation rate (rad/s), and GM (km^3/s^2) and J2 of WGS-72, the
// constants of the propagator.
constexpr double kEarthRotationRadPerSec = 7.292115146706979e-5;
constexpr double kGmKm3PerSec2 = 398600.8;
constexpr double kJ2 = 1.082616e-3;
// How far SGP4's velocity may lie from the derivative of its position (1.4e-4
// km/s at most over the test sets).
constexpr double kVelocitySlopKmPerSec = 5e-4;

// The largest acceleration (km/s^2) beyond a point mass's that the propagator
// gives an orbit coming no nearer the centre than radiusKm: 1e-7 plus ten
// times J2's.
double PerturbationBound(double radiusKm);

// The range (km) to a point at radiusKm from the centre seen at
// elevationRad above the horizon of a point at observerRadiusKm (a sphere):
// the least range of any point that far out at that elevation or below.
double RangeAtElevation(double radiusKm, double observerRadiusKm, double elevationRad);

// The orbit of a state (its osculating elements) and how far the motion can
// depart from it over a while.
class OrbitEnvelope {
public:
    // From an inertial position (km) and velocity (km/s) whose z axis is the
    // Earth's (TEME). False for a state on no closed orbit.
    bool FromState(const double positionKm[3], const double velocityKmPerSec[3]);

    struct Bounds {
        double speed = 0.0;        // Earth-fixed speed (km/s), slop included
        double acceleration = 0.0; // Earth-fixed acceleration (km/s^2), Coriolis included
        double radiusLo = 0.0;     // distance from the centre (km)
        double radiusHi = 0.0;
    };
    // The bounds within `seconds` of the state, either way: the osculating
    // elements move by at most what PerturbationBound can do to them in that
    // time (Gauss's equations), and the speed is the most any orbit within
    // those elements has. False when the elements could move too far for
    // the bounds to mean anything.
    bool Within(double seconds, Bounds& bounds) const;

    double SemiMajorAxisKm() const { return a_; }
    double Eccentricity() const { return e_; }

private:
    double a_ = 0.0, e_ = 0.0, inclination_ = 0.0, angularMomentum_ = 0.0;
};

// The bounds over a stretch of a track `seconds` long whose ends lie between
// radius1Lo and radius1Hi and between radius2Lo and radius2Hi from the
// centre, on an orbit of eccentricity at most eccentricityHi (no elements of
// its own needed: the pass search's coarse samples give the altitudes).
// False when the radii leave no room for an orbit.
bool StretchBounds(double eccentricityHi, double radius1Lo, double radius1Hi, double radius2Lo, double radius2Hi,
                   double seconds, OrbitEnvelope::Bounds& bounds);

// The horizon the samples of a track are bounded against: refraction adds
// refractionDeg below it, so a sample's geometric elevation is f -
// refractionDeg and the apparent horizon lies at -refractionDeg. What the
// bound needs of it is worked out once (a search bounds tens of thousands of
// stretches against the same horizon).
struct ApparentHorizon {
    explicit ApparentHorizon(double refractionDeg);
    double refractionDeg;
    double geometricRad;     // the apparent horizon's geometric elevation
    double rangeCos, rangeSin; // of geometricRad 0.2 degrees higher (the geodetic margin)
};

// Whether a track within `bounds` can reach the horizon between two samples
// of its elevation, f1 and f2 (apparent degrees, below the horizon),
// `seconds` apart, seen from observerRadiusKm: the highest the samples allow
// (HighestBetween) with the bend bound of the elevations the track cannot
// climb beyond in that time. Returns that highest apparent elevation
// (degrees), +infinity when nothing bounds it.
double HighestApparentBetween(const OrbitEnvelope::Bounds& bounds, double observerRadiusKm, double f1, double f2,
                              double seconds, const ApparentHorizon& horizon);

// The Earth-fixed speed bound (km/s) of any orbit with semi-major axis a,
// eccentricity at most eHi (at least eLo) and inclination whose cosine is at
// least cosInclinationLo: the largest of |v - w x r|^2 = 2 GM / r - GM / a -
// 2 w h_z + w^2 (x^2 + y^2) over the orbit, slop not included.
double EarthFixedSpeedBound(double a, double eLo, double eHi, double cosInclinationLo);

// A bound (rad/s^2) on the elevation's second derivative over a stretch of
// `seconds` of a track within `speed` and `acceleration` that stays at least
// `range` away and within `elevationAbs` (rad) of the horizon, whose
// elevation changes at `rate` (rad/s, in size) somewhere in the stretch:
// |e''| <= A / (range cos e) + 2 |range'| |e'| / range + |tan e| (V / range)^2,
// the least of that with 2 |range'| |range e'| <= V^2 and with |e'| <= rate +
// |e''| seconds.
double ElevationBend(double speed, double acceleration, double range, double elevationAbs, double seconds,
                     double rate);

// The highest a function with |f''| <= bend can reach between samples f1 and
// f2 `seconds` apart (the chord's and a parabola's, as units go in).
double HighestBetween(double f1, double f2, double seconds, double bend);

} // namespace sky_motion
