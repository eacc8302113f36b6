#pragma once
// The Earth's shadow: the eclipse state of a satellite at a time, the search
// for its next eclipse (entry, exit and the umbral part), and the eclipse
// cache of one satellite instance.
//
// Frames: satellite positions are SGP4 output, TEME (true equator, mean
// equinox of date), km. The Sun's apparent geocentric J2000 position from the
// SPICE layer is turned into the same frame (SunJ2000ToTemeMatrix) before the
// two are compared: compared in different frames the Sun would be about a
// third of a degree off in the 2020s and shadow entry and exit seconds off.
//
// Times: Julian dates in UTC (days).
//
// Threads: SunEphemeris is shared by every thread (its node cache has a
// lock); SunTrack is a local copy that a single search reads without locks.
// The searches keep their state in locals and the caller's records; an
// EclipsesInfoList belongs to its instance (see SatelliteInstance).

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/SmartPtr.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class SPICEBody;
class TrackableObject;

// Eclipse states.
inline constexpr int kEclipseStateNone = 0;
inline constexpr int kEclipseStateUmbra = 1;
inline constexpr int kEclipseStatePenumbra = 2;
inline constexpr int kEclipseStateSunlit = 3;

// Radii of the shadow test (km): the Earth's mean radius (IUGG) and the Sun's.
inline constexpr double kShadowEarthRadiusKm = 6371.0088;
inline constexpr double kShadowSunRadiusKm = 695500.0;

// Search steps (days): 43.2 s coarse, 0.432 s fine; an eclipse lasts at most
// 0.75 days from its entry.
inline constexpr double kEclipseCoarseStepDays = 5e-4;
inline constexpr double kEclipseFineStepDays = 5e-6;
inline constexpr double kEclipseMaximumLengthDays = 0.75;

// Conical shadow test of one satellite position against one Sun position, both
// geocentric in one frame (km). With d = sun - satellite, the apparent radii
// thetaE = asin(Re / |r|) and thetaS = asin(Rs / |d|) and the angle theta
// between the directions to the Earth's centre and to the Sun:
// penumbra (2) when |thetaE - thetaS| < theta < thetaE + thetaS, else umbra
// (1) when thetaE > thetaS and theta < thetaE - thetaS, else sunlit (3). A
// position inside the Earth, at the Sun, or not finite gives 0.
// marginRad, when given: how far theta is from the penumbra's edge,
// theta - (thetaE + thetaS) (positive outside the shadow); umbraMarginRad:
// from the umbra's, theta - (thetaE - thetaS) (positive outside the umbra).
int ConicalShadowState(const double satelliteKm[3], const double sunKm[3], double* marginRad = nullptr,
                       double* umbraMarginRad = nullptr);

// m with r_TEME = m r_J2000 at an instant given as TDB seconds past J2000 and
// its UTC Julian date (taken as UT1): R3(-GMST) R3(GAST) N P, i.e. the
// equation of the equinoxes applied after IAU 1976 precession and IAU 1980
// nutation (model/BodyFrames.h); GMST as the satellites' Earth rotation
// (GreenwichMeanSiderealTime), so that both reach the same Earth-fixed frame.
void SunJ2000ToTemeMatrix(double tdbSeconds, double utcJulianDate, double m[3][3]);

// A stretch of the Sun's TEME position (km) on nodes every step days,
// interpolated with four-point Lagrange polynomials (error below a metre for
// hourly nodes). A plain value; reading it takes no lock.
class SunTrack {
public:
    // Position at a Julian date; false outside the nodes held.
    bool GetPosition(double julianDate, double sunKm[3]) const;
    bool Covers(double julianDate) const;

private:
    friend class SunEphemeris;
    double stepDays_ = 0.0;
    int64_t firstNode_ = 0;
    std::vector<double> nodes_; // x, y, z per node
};

// The Sun's TEME position for the shadow test, cached on hourly nodes so that
// thousands of satellites share a few calls into the ephemeris.
class SunEphemeris {
public:
    // Sun position in TEME (km) at a UTC Julian date; false on failure.
    using Source = std::function<bool(double julianDate, double sunTemeKm[3])>;

    explicit SunEphemeris(Source source, double nodeStepDays = 1.0 / 24.0);

    // The nodes covering [from, to] copied into track; false when a node
    // cannot be computed or the range is not finite or wider than 400 days.
    bool GetTrack(double from, double to, SunTrack& track);
    // Interpolated position at one date.
    bool GetPosition(double julianDate, double sunTemeKm[3]);

    // The apparent position of a SPICE body (the Sun) turned from J2000 to
    // TEME; holds a reference on the body. Every call runs under SpiceLock.
    static Source FromSpiceBody(SPICEBody* sun);
    // A Sun that never moves (tests, benchmarks).
    static Source Fixed(const double sunTemeKm[3]);

private:
    bool NodeLocked(int64_t index, double out[3]);

    Source source_;
    double stepDays_;
    std::mutex mutex_;
    std::unordered_map<int64_t, std::array<double, 3>> cache_;
};

// The ephemeris that SatelliteEclipseState, FindEclipse and the satellite
// instances' eclipse lists use; set by the application once the Sun exists.
// Without one every state is 0 ("no eclipse"), and the first use is an
// error in the message log (once until an ephemeris is set). Any thread.
void SetDefaultSunEphemeris(std::shared_ptr<SunEphemeris> ephemeris);
std::shared_ptr<SunEphemeris> GetDefaultSunEphemeris();
// True when one is set; no report.
bool DefaultSunEphemerisInstalled();

// The state of an object (geocentric TEME positions) at a date against a
// Sun track; 0 when the position or the Sun is not available.
int EclipseStateAt(TrackableObject& object, const SunTrack& sun, double julianDate);
// The state of a satellite at a date against the default Sun ephemeris; 0
// without one and for an object that is not a satellite.
int SatelliteEclipseState(TrackableObject& object, double julianDate);

// One eclipse; a plain value.
struct EclipseInformation {
    double searchStart = 0.0; // Julian date the search began from
    double entry = 0.0;       // into shadow (penumbra or umbra)
    double exit = 0.0;        // back into sunlight
    double umbraStart = -1.0; // -1 without an umbral part
    double umbraEnd = -1.0;
    double sunlitAfter = -1.0; // days from exit to the next entry; -1 until known
    bool valid = false;
};

// The eclipse cache of one satellite instance.
struct EclipsesInfoList {
    double start = 0.0;         // Julian date from which the list is valid
    double searchedUntil = 0.0; // 0 when no search ran since the last reset
    MeanElements elements;      // the element snapshot it was computed with
    std::vector<EclipseInformation> eclipses;
};

// The eclipse in progress at start, or the next one whose entry is no later
// than limit. Entry: the first in-shadow instant; exit: the first sunlit one
// after the shadow; umbra start and end: the first and last umbral instants.
// Each is found to the fine step and then placed on a fixed grid of
// hundredths of a second (UTC), so that searches from different starts
// give the same edges exactly. The umbral part is scanned at the fine step
// from either end. False when the state cannot be computed or no transition
// is found within its window.
bool FindEclipse(TrackableObject& object, SunEphemeris& sun, double start, double limit, EclipseInformation& e);
// The same, telling a search that failed (a position of the object or of the
// Sun could not be computed) from one that found nothing before limit;
// clearUntil: no eclipse begins between start and there (start, or the
// sunlit stretch before the sample that failed).
enum class EclipseSearch { Found, NotFound, Failed };
EclipseSearch SearchEclipse(TrackableObject& object, SunEphemeris& sun, double start, double limit,
                            EclipseInformation& e, double& clearUntil);
// With the process-wide ephemeris; false without one.
bool FindEclipse(TrackableObject& object, double start, double limit, EclipseInformation& e);

// Keeps the cache current for [t, t + span days] (spans beyond 366 days are
// cut to 366); true when it changed.
bool UpdateEclipses(EclipsesInfoList& list, double t, TrackableObject& object, double spanDays, SunEphemeris& sun);
// Keeps at least count eclipses from t on, each search looking at most
// kEclipseSearchAheadDays past the last eclipse found (or t); true when it
// searched or the list changed. searchedUntil: no eclipse beyond the last
// one listed begins before it. A search that finds nothing is not repeated
// for the same element set until the year ahead of the last eclipse (or of
// t) reaches kEclipseSearchExtendDays past searchedUntil; the next search
// then starts there.
inline constexpr double kEclipseSearchAheadDays = 365.0;
inline constexpr double kEclipseSearchExtendDays = 30.0;
bool UpdateEclipsesByCount(EclipsesInfoList& list, double t, TrackableObject& object, int count, SunEphemeris& sun);
// True when UpdateEclipsesByCount with these arguments (elements: the
// object's current ones) would neither change the list nor search: a
// recalculation moments later costs a look at the list and no copy.
bool EclipsesByCountCurrent(const EclipsesInfoList& list, double t, const MeanElements& elements, int count);
