#pragma once
// Close approaches between two catalogued satellites: every time within a span
// of days at which the two come closer than 10 km, with the miss distance, the
// relative speed and how old the two element sets are then.
//
// Positions are SGP4 positions (TEME, km) and velocities (km/s); times are
// Julian dates in UTC; day numbers are the integer parts of Julian dates.
//
// Two ways in:
//  - the per-pair search and its cache (UpdateCloseApproaches), which a
//    satellite instance of a near-collision view keeps per other satellite;
//  - ScreenCloseApproaches, all against all for a list of satellites over a
//    window, which shares one propagated grid per satellite between all pairs
//    and splits the pairs across threads.
//
// Threads: every function may run on any thread; they use the satellites'
// own propagator locks and keep their state in the caller's records. An info
// list belongs to its caller and is not shared without the caller's lock.

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/SmartPtr.h"
#include "model/core/SystemTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <thread>
#include <vector>

class Satellite;

// Approaches are reported below this distance.
inline constexpr double kNearCollisionDistanceKm = 10.0;

// One close approach; a plain value.
struct NearCollisionInformation {
    bool found = false;
    double timeJulianDate = 0.0;         // time of closest approach (UTC)
    double missDistanceKm = 0.0;
    double relativeSpeedKmPerSec = 0.0;  // |v1 - v2|
    // (time - own epoch) + (time - other epoch), 0 when negative.
    double combinedElementAgeDays = 0.0;
    SystemTime otherEpoch{};             // the other satellite's element-set epoch
};

// The results for one pair and what they were computed from.
struct NearCollisionsInfoList {
    MeanElements ownElements;
    MeanElements otherElements;
    std::vector<NearCollisionInformation> approaches; // increasing time
    // Covered whole Julian day numbers [startDay, endDay]; 0 and 0 when new.
    int32_t startDay = 0;
    int32_t endDay = 0;
};

// Per other satellite's catalogue number.
using NearCollisionsMasterList = std::map<uint32_t, NearCollisionsInfoList>;

// Radial band prefilter: false when the radial ranges of the two orbits do
// not overlap, each taken as [perigee radius - margin, apogee radius +
// margin]. The margin covers the reporting distance (10 km) plus how far an
// SGP4 position strays from the mean-element perigee and apogee radii
// (short-periodic terms, Kozai against Brouwer mean motion): 10 km + 50 km +
// 0.2 % of the semi-major axis, plus, with a window, the drift of the orbit
// between its epoch and the window (three times the decay that MEAN_MOTION_DOT
// implies, and 1e4 |B*| km a day). Satellites with very strong drag (|ndot| >
// 1e-3 rev/day^2 or |B*| > 1e-2) have no band and meet everything;
// satellites without valid elements meet nothing.
bool OrbitsCanMeet(Satellite& own, Satellite& other);
bool OrbitsCanMeet(Satellite& own, Satellite& other, double fromJulianDate, double toJulianDate);
// One satellite's band (km from the Earth's centre) for a window (NaN: the
// epoch alone); false without valid elements.
bool CloseApproachRadialBand(Satellite& satellite, double fromJulianDate, double toJulianDate, double& lowKm,
                             double& highKm);
// The fixed part of the margin (km); see OrbitsCanMeet.
double CloseApproachRadialMarginKm(double semiMajorAxisKm);

// The first approach below 10 km in [from, to): samples every min(period of
// own, period of other) / 6 days; a range rate turning from <= 0 to >= 0
// between samples brackets a minimum, refined by bisection (see the .cpp for
// the stopping rules); the end itself is the last sample, so consecutive
// windows miss nothing between them. On success out is filled and nextStart
// is the sample after the bracket. False when none is found, when to <= from, or when
// either period is 0 or not finite (the step would be 0).
bool FindCloseApproach(Satellite& own, Satellite& other, double from, double to, NearCollisionInformation& out,
                       double& nextStart);
// The same with a given sample step (days, at least 1e-5).
bool FindCloseApproachWithStep(Satellite& own, Satellite& other, double from, double to, double stepDays,
                               NearCollisionInformation& out, double& nextStart);
// Every approach in [from, to), each inserted in time order into the list.
// True when at least one was inserted.
bool FindCloseApproaches(Satellite& own, Satellite& other, double from, double to, NearCollisionsInfoList& list);
// Keeps the list current for the day window [startDay, endDay]: a list whose
// element snapshots differ from the satellites' current elements is emptied;
// approaches outside the window are dropped; only the days not yet covered
// are searched. True when the list changed. False, the list untouched, when
// the orbits cannot meet.
bool UpdateCloseApproaches(Satellite& own, Satellite& other, int32_t startDay, int32_t endDay,
                           NearCollisionsInfoList& list);

// --- All against all ---------------------------------------------------------

// What the screen assumes of every propagator, per satellite (a test checks
// SGP4 against them): it leaves the plane of its orbit at a given time with
// an acceleration of at most kScreenOutOfPlaneAccelerationKmPerSec2 (J2 at
// the Earth's surface comes to about 6e-5 km/s^2; drag acts in the plane),
// and its velocity differs from the rate of change of its positions by at
// most half of kScreenVelocitySlackKmPerSec (SGP4 strays by up to 2 m/s on
// transfer orbits).
inline constexpr double kScreenOutOfPlaneAccelerationKmPerSec2 = 1e-4;
inline constexpr double kScreenVelocitySlackKmPerSec = 1e-2;
// And its positions may jump by up to this much (the deep-space resonance
// integration restarts at the epoch), per pair.
inline constexpr double kScreenPositionSlackKm = 1.0;

struct ScreenedApproach {
    uint32_t first = 0;  // indexes into the satellite list, first < second
    uint32_t second = 0;
    NearCollisionInformation approach;
};

struct ScreenStatistics {
    uint64_t pairs = 0;          // pairs considered
    uint64_t pairsKept = 0;      // pairs the radial prefilter kept
    uint64_t candidates = 0;     // grid intervals refined with the propagator
    uint64_t propagations = 0;   // primaries on the grid and partners where sampled
    // A worker thread could not be started: the screen stopped with an error
    // report and no results (the threads that did start were joined).
    bool threadStartFailed = false;
};

// Starts one worker thread running the job; throws std::system_error when the
// system refuses one, as the std::thread constructor does.
using ScreenThreadStarter = std::function<std::thread(std::function<void()> job)>;

struct ScreenOptions {
    double gridStepSeconds = 60.0; // shared grid of positions
    double blockDays = 1.0 / 24.0; // grid kept in memory per block of time
    unsigned threads = 1;          // 0: every hardware thread
    // Only pairs whose first member is among the first primaryCount
    // satellites (0: all pairs): a view puts its own satellites first and
    // screens them against the whole catalogue.
    size_t primaryCount = 0;
    // Polled between blocks and pair ranges; true stops the screen early.
    std::function<bool()> cancel;
    // Null: std::thread. Tests inject a starter that fails.
    ScreenThreadStarter startThread;
};

// Every approach below 10 km among the satellites in [from, to), each pair
// once, sorted by (first, second, time). A pair's grid interval is refined
// only when the distance bound (d_k + d_k+1 - vmax h) / 2 allows 10 km and
// the range rate turns from negative to non-negative across it, vmax
// bounding the pair's relative speed; the refinement is the per-pair search
// with a step of one grid interval. Primaries in a kept pair are propagated
// on every grid time. Every other satellite of a kept pair (a partner) is
// propagated only at the grid times where one of its pairs may come within
// 10 km before the next grid time, by lower bounds on the pair's distance
// from its last sample (speed bound; linear motion with an acceleration
// bound; each satellite's distance from the other's orbit plane, which is
// small only near the line where the two planes meet), so that every grid
// interval that may hold an approach has both ends sampled: the result is
// that of sampling every grid time. Satellites in no kept pair are not
// propagated at all (propagations counts the rest's propagations).
// Satellites that do not propagate at some time take no part at that time.
// When a worker thread cannot be started the screen stops, reports an
// error, sets threadStartFailed and returns nothing.
std::vector<ScreenedApproach> ScreenCloseApproaches(std::span<Satellite* const> satellites, double from, double to,
                                                    const ScreenOptions& options = {},
                                                    ScreenStatistics* statistics = nullptr);
