// The pass search of any trackable object: elevation crossings by a coarse
// step that grows away from the horizon, placed on a 10 ms grid; the
// culmination by a bracket narrowed onto the same grid; and the refinement
// of a pass against the observer's horizon mask.

#include "model/search/PassSearch.h"

#include "model/objects/Satellite.h"
#include "model/search/GoldenSection.h"
#include "model/search/HorizonWalk.h"
#include "model/search/LongPassTop.h"
#include "model/search/MaskPartWalk.h"
#include "model/search/SkyMotion.h"

#include "model/astro/Geometry.h"
#include "model/observers/HorizonMask.h"
#include "model/core/IntegerRegion.h"
#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Searches give up after this many coarse samples whatever the period says, so
// that an absurd element set (a period of years) cannot keep a view busy.
constexpr int kMaxCoarseSamples = 1000000;

// How far a crossing is searched, in periods of the object.
constexpr double kSearchPeriods = 20.0;

// Coarse samples of an object other than a satellite (a body) that top
// within this of the horizon (degrees) may step over a pass shorter than a
// step: the top between them is searched. The top lies within a step of the
// best sample, so at most the elevation's bend times half a step squared
// above it: 1.6 for a body's daily top (a swing of 90 degrees, steps of 0.03
// days). A satellite's samples are held to what its orbit allows instead
// (SkyMotion.h).
constexpr double kGrazingTopDeg = 3.0;

// A pass (or part above a mask) longer than this (days) has its top looked
// for among all its days (LongPassTop.h). Only objects keeping pace with the
// Earth, bodies seen from high latitudes and the slowest high orbits stay up
// this long. An object without a bound on its motion steps through such a
// pass kLongPassMaskStepDays at a time when refined against a mask, a shorter
// pass in 60 steps.
constexpr double kLongPassDays = 0.5;
constexpr double kLongPassMaskStepDays = 60.0 * kSecondDays;

// 4.32 s: the next masked search starts this long after a hidden pass ends.
constexpr double kMaskedRetryDays = 5e-5;

// Crossings lie on a grid of times a hundredth of a second apart (Julian
// date times this is a whole number): whichever side and start a search
// comes from, it reports the same time for the same crossing.
constexpr double kCrossingGridPerDay = 86400.0 / 0.01;

bool OnTargetSide(double elevationDeg, bool startBelow)
{
    return startBelow ? elevationDeg > 0.0 : elevationDeg < 0.0;
}

// The crossing inside the coarse step from early to late (elevations at both
// ends given, on either side of the horizon) narrowed to the first time of
// the crossing grid after it, with the azimuth there. On a failed sample the
// crossing time and azimuth are left as they were.
void PlaceCrossingOnGrid(TrackableObject& object, const ObserverFrame& frame, double early, double earlyElevation,
                         double late, double lateElevation, bool refraction, double& crossingTime, double& azimuthDeg)
{
    // Grid indices around the bracket; the ends keep the sides their
    // samples showed (no second crossing fits in a grid step). The late
    // end's side: above the horizon after a rise, below after a set.
    const bool riseInside = lateElevation > 0.0;
    long long lo = static_cast<long long>(std::floor(early * kCrossingGridPerDay));
    long long hi = static_cast<long long>(std::ceil(late * kCrossingGridPerDay));
    double loValue = earlyElevation, hiValue = lateElevation;
    bool haveHi = false;
    double hiAzimuth = 0.0;
    // Regula falsi (the Illinois form: an end kept twice has its value
    // halved) converges on a smooth elevation in a few samples; each is a
    // grid time strictly inside the bracket, so the bracket always shrinks.
    int kept = 0;
    while (hi - lo > 1) {
        long long middle = lo + (hi - lo) / 2;
        if (loValue != hiValue) {
            const double fraction = loValue / (loValue - hiValue);
            if (fraction > 0.0 && fraction < 1.0)
                middle = lo + static_cast<long long>(std::llround(fraction * static_cast<double>(hi - lo)));
        }
        middle = std::clamp(middle, lo + 1, hi - 1);
        double elevation = 0.0, azimuth = 0.0;
        if (!object.GetLookAnglesFrom(static_cast<double>(middle) / kCrossingGridPerDay, frame, elevation, azimuth,
                               refraction))
            return; // the bracket's own sample stands
        if ((elevation > 0.0) == riseInside) {
            hi = middle;
            hiValue = elevation;
            haveHi = true;
            hiAzimuth = azimuth;
            kept = kept < 0 ? kept - 1 : -1;
            if (kept <= -2)
                loValue /= 2.0;
        } else {
            lo = middle;
            loValue = elevation;
            kept = kept > 0 ? kept + 1 : 1;
            if (kept >= 2)
                hiValue /= 2.0;
        }
    }
    const double time = static_cast<double>(hi) / kCrossingGridPerDay;
    if (!haveHi) {
        double elevation = 0.0;
        if (!object.GetLookAnglesFrom(time, frame, elevation, hiAzimuth, refraction))
            return;
    }
    crossingTime = time;
    azimuthDeg = hiAzimuth;
}

} // namespace

PassSearch::PassSearch(TrackableObject& object) : object_(object), satellite_(dynamic_cast<Satellite*>(&object)) {}

double PassSearch::DaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction,
                                          bool forward, double maxDays, bool* above, double* sureDays)
{
    if (satellite_)
        return HorizonWalk(*satellite_).DaysOnOneSideOfHorizon(observer, julianDate, refraction, forward, maxDays,
                                                               above, sureDays);
    // Without a bound on the object's motion no sampling can rule a crossing
    // out: the crossing search decides.
    if (sureDays)
        *sureDays = 0.0;
    return 0.0;
}

bool PassSearch::FindElevationCrossing(const GeodeticPosition& observer, double startTime, double& crossingTime,
                                       double& culminationTime, double& culminationElevation,
                                       double& azimuthDeg, bool startBelow, bool forward, bool refraction)
{
    return FindElevationCrossingWithin(observer, startTime, crossingTime, culminationTime, culminationElevation,
                                       azimuthDeg, startBelow, forward, refraction, kSearchPeriods);
}

bool PassSearch::FindElevationCrossingFrom(const ObserverFrame& frame, double startTime, double& crossingTime,
                                           double& culminationTime, double& culminationElevation,
                                           double& azimuthDeg, bool startBelow, bool forward, bool refraction)
{
    return SearchElevationCrossing(frame, startTime, crossingTime, culminationTime, culminationElevation, azimuthDeg,
                                   startBelow, forward, refraction,
                                   kSearchPeriods * object_.GetPeriodDays()) == CrossingSearch::Found;
}

bool PassSearch::FindElevationCrossingWithin(const GeodeticPosition& observer, double startTime,
                                             double& crossingTime, double& culminationTime,
                                             double& culminationElevation, double& azimuthDeg, bool startBelow,
                                             bool forward, bool refraction, double spanPeriods)
{
    return SearchElevationCrossing(ObserverFrame(observer), startTime, crossingTime, culminationTime,
                                   culminationElevation, azimuthDeg, startBelow, forward, refraction,
                                   spanPeriods * object_.GetPeriodDays()) == CrossingSearch::Found;
}

PassSearch::CrossingSearch PassSearch::SearchElevationCrossing(
    const ObserverFrame& frame, double startTime, double& crossingTime, double& culminationTime,
    double& culminationElevation, double& azimuthDeg, bool startBelow, bool forward, bool refraction, double span)
{
    crossingTime = 0.0;
    azimuthDeg = 0.0;

    double t = startTime;
    double elevation = 0.0, azimuth = 0.0;
    GeodeticPosition position;
    if (!object_.SampleForSearch(t, frame, elevation, azimuth, position, refraction))
        return CrossingSearch::Failed;

    // A NaN or non-positive period gives no limit above the start: no search.
    if (!(startTime + span > startTime))
        return CrossingSearch::NotFound;
    const double limit = forward ? startTime + span : startTime - span;
    const double direction = forward ? 1.0 : -1.0;
    double previous = t;
    double previousElevation = elevation;

    // Coarse: step until the target side of the horizon is reached. The two
    // samples before this one (`previous` and `before`, as many as there
    // are), each with its altitude and whether the step to it was one no
    // rise can lie in.
    double before = t, beforeElevation = elevation, beforeAltitude = 0.0, previousAltitude = 0.0;
    double altitude = position.GetAltitudeKm();
    bool beforeProven = false, previousProven = false, provenStep = false;
    for (int samples = 0;; ++samples) {
        if (elevation > culminationElevation) {
            culminationTime = t;
            culminationElevation = elevation;
        }
        if (OnTargetSide(elevation, startBelow))
            break;
        // A pass shorter than a coarse step can lie between two samples
        // below the horizon: where the samples top near it, the top between
        // them decides.
        if (startBelow && samples > 0 && !(elevation > previousElevation) &&
            (samples == 1 || previousElevation > beforeElevation)) {
            const CoarseSample recent[3] = {{before, beforeElevation, beforeAltitude, beforeProven},
                                            {previous, previousElevation, previousAltitude, previousProven},
                                            {t, elevation, altitude, provenStep}};
            const int held = samples == 1 ? 2 : 3;
            const CrossingSearch grazing =
                SearchTopBetweenSamples(frame, recent + 3 - held, held, crossingTime, culminationTime,
                                        culminationElevation, azimuthDeg, refraction);
            if (grazing != CrossingSearch::NotFound)
                return grazing;
        }
        if ((forward ? t >= limit : t <= limit) || samples >= kMaxCoarseSamples)
            return CrossingSearch::NotFound;
        double step =
            std::max(60.0 * kSecondDays,
                     std::cos(elevation * kDegreesToRadians) * object_.GetCoarseStepFactor(position));
        // Far below the horizon an object may guarantee it cannot rise for a
        // while: no pass lies in that stretch, so it need not be sampled.
        provenStep = false;
        if (startBelow) {
            const double riseBound = object_.GetRiseLowerBoundDays(frame, position);
            provenStep = riseBound >= step;
            step = std::max(step, riseBound);
        }
        before = previous;
        beforeElevation = previousElevation;
        beforeAltitude = previousAltitude;
        beforeProven = previousProven;
        previous = t;
        previousElevation = elevation;
        previousAltitude = altitude;
        previousProven = provenStep;
        t += direction * step;
        if (!object_.SampleForSearch(t, frame, elevation, azimuth, position, refraction))
            return CrossingSearch::Failed;
        altitude = position.GetAltitudeKm();
    }
    crossingTime = t;
    azimuthDeg = azimuth;
    // The start itself on the target side: no step brackets a crossing.
    if (t == startTime)
        return CrossingSearch::Found;
    if (forward)
        PlaceCrossingOnGrid(object_, frame, previous, previousElevation, t, elevation, refraction, crossingTime,
                            azimuthDeg);
    else
        PlaceCrossingOnGrid(object_, frame, t, elevation, previous, previousElevation, refraction, crossingTime,
                            azimuthDeg);
    return CrossingSearch::Found;
}

double PassSearch::HighestBetweenSamples(double observerRadiusKm, const CoarseSample& a, const CoarseSample& b,
                                         bool refraction)
{
    if (!(riseEccentricity_ >= 0.0)) {
        // SGP4's osculating eccentricity keeps near its mean one: a quarter
        // more and 0.02 in hand.
        riseEccentricity_ = std::min(0.99, 1.25 * satellite_->GetEccentricity() + 0.02);
    }
    // The distance from the centre of a point at a geodetic altitude.
    const auto radiusLo = [](const CoarseSample& c) { return kPolarRadiusKm + 0.9999 * c.altitudeKm; };
    const auto radiusHi = [](const CoarseSample& c) { return kEquatorialRadiusKm + c.altitudeKm; };
    const double seconds = std::fabs(b.time - a.time) * 86400.0;
    sky_motion::OrbitEnvelope::Bounds bounds;
    if (!sky_motion::StretchBounds(riseEccentricity_, radiusLo(a), radiusHi(a), radiusLo(b), radiusHi(b), seconds,
                                   bounds))
        return std::numeric_limits<double>::infinity();
    // The horizon with refraction and without, worked out once for all
    // searches.
    static const sky_motion::ApparentHorizon kPlain(0.0), kRefracted(AtmosphericRefraction(0.0));
    return sky_motion::HighestApparentBetween(bounds, observerRadiusKm, a.elevation, b.elevation, seconds,
                                              refraction ? kRefracted : kPlain);
}

PassSearch::CrossingSearch PassSearch::SearchTopBetweenSamples(const ObserverFrame& frame,
                                                               const CoarseSample* coarse, int count,
                                                               double& crossingTime, double& culminationTime,
                                                               double& culminationElevation, double& azimuthDeg,
                                                               bool refraction)
{
    // The samples in time order; a stretch is looked into while what bounds
    // the track there lets it reach the horizon (a step no rise can lie in
    // excluded), at its middle, until every stretch is ruled out or a sample
    // lies above the horizon. So a top far below costs a sample or two, and
    // one that clears the horizon is found from any samples around it.
    constexpr int kMostPoints = 24;
    CoarseSample points[kMostPoints];
    int n = 0;
    const bool forward = coarse[count - 1].time > coarse[0].time;
    for (int i = 0; i < count; ++i)
        points[n++] = coarse[forward ? i : count - 1 - i];
    // points[i].provenStep: the stretch to points[i] from the sample before
    // it in search order; in time order that stretch ends (forward) or
    // starts (backward) there.
    const auto excluded = [&](int i) { return forward ? points[i + 1].provenStep : points[i].provenStep; };
    int seed = -1;
    const double observerRadiusKm =
        std::hypot(frame.earthFixedKm[0], frame.earthFixedKm[1], frame.earthFixedKm[2]);
    if (!satellite_) {
        // Nothing bounds the motion of another object: its top is searched
        // for when the samples top within kGrazingTopDeg of the horizon.
        seed = static_cast<int>(std::max_element(points, points + n, [](const CoarseSample& x, const CoarseSample& y) {
                                    return x.elevation < y.elevation;
                                }) - points);
        if (!(points[seed].elevation > -kGrazingTopDeg))
            return CrossingSearch::NotFound;
    }
    while (seed < 0) {
        int widest = -1;
        double highest = 0.0;
        for (int i = 0; i + 1 < n; ++i) {
            if (excluded(i))
                continue;
            const double top = HighestBetweenSamples(observerRadiusKm, points[i], points[i + 1], refraction);
            if (!(top < 0.0) && (widest < 0 || top > highest)) {
                widest = i;
                highest = top;
            }
        }
        if (widest < 0)
            return CrossingSearch::NotFound;
        if (n == kMostPoints) {
            // Near the horizon itself: the top between decides.
            seed = points[widest].elevation > points[widest + 1].elevation ? widest : widest + 1;
            break;
        }
        CoarseSample middle{(points[widest].time + points[widest + 1].time) / 2.0, 0.0, 0.0, false};
        double azimuth = 0.0;
        GeodeticPosition position;
        if (!object_.SampleForSearch(middle.time, frame, middle.elevation, azimuth, position, refraction))
            return CrossingSearch::Failed;
        middle.altitudeKm = position.GetAltitudeKm();
        middle.provenStep = forward ? points[widest + 1].provenStep : points[widest].provenStep;
        for (int i = n; i > widest + 1; --i)
            points[i] = points[i - 1];
        points[widest + 1] = middle;
        ++n;
        if (middle.elevation > 0.0)
            seed = widest + 1;
    }
    // The same top whatever the samples around it (FindCulmination's grid).
    double topTime = points[seed].time, top = points[seed].elevation;
    FindCulminationFrom(frame, points[0].time, points[n - 1].time, topTime, top, refraction);
    if (!(top > 0.0))
        return CrossingSearch::NotFound;
    if (top > culminationElevation) {
        culminationTime = topTime;
        culminationElevation = top;
    }
    // The crossing the search meets first lies between the top and the
    // nearest sample below the horizon on the search's side of it.
    int low = -1;
    for (int i = 0; i < n; ++i) {
        if (points[i].elevation > 0.0)
            continue;
        if (forward ? points[i].time < topTime : points[i].time > topTime) {
            if (low < 0 || (forward ? points[i].time > points[low].time : points[i].time < points[low].time))
                low = i;
        }
    }
    if (low < 0)
        return CrossingSearch::NotFound;
    crossingTime = topTime;
    double azimuth = 0.0, elevation = 0.0;
    if (!object_.GetLookAnglesFrom(topTime, frame, elevation, azimuth, refraction))
        return CrossingSearch::Failed;
    azimuthDeg = azimuth;
    if (forward)
        PlaceCrossingOnGrid(object_, frame, points[low].time, points[low].elevation, topTime, top, refraction,
                            crossingTime, azimuthDeg);
    else
        PlaceCrossingOnGrid(object_, frame, topTime, top, points[low].time, points[low].elevation, refraction,
                            crossingTime, azimuthDeg);
    return CrossingSearch::Found;
}

PassSearch::CrossingSearch PassSearch::SearchGeosynchronousCrossing(
    const GeodeticPosition& observer, double startTime, double& crossingTime, double& culminationTime,
    double& culminationElevation, double& azimuthDeg, bool startBelow, bool forward, bool refraction,
    double spanDays, double firstClearDays, bool& skipped)
{
    crossingTime = 0.0;
    azimuthDeg = 0.0;
    // Every day searched looks from the same place.
    const ObserverFrame frame(observer);
    const double direction = forward ? 1.0 : -1.0;
    double covered = 0.0;
    double clear = firstClearDays;
    while (covered < spanDays) {
        double t = startTime + direction * covered;
        double remaining = spanDays - covered;
        double sure = 0.0;
        if (clear < 0.0)
            clear = DaysOnOneSideOfHorizon(observer, t, refraction, forward, remaining, nullptr, &sure);
        if (clear > 0.0) {
            covered += clear;
            skipped = true;
            clear = -1.0;
            continue;
        }
        clear = -1.0;
        // Before a rise, the stretch of the day its samples kept below is not
        // searched again (the culmination of a pass lies after its rise).
        if (startBelow && sure > 0.0 && sure < remaining) {
            covered += sure;
            t = startTime + direction * covered;
            remaining = spanDays - covered;
        }
        // It may cross within this day: the day is searched as any object's.
        const double day = std::min(kSiderealDayDays, remaining);
        const CrossingSearch found = SearchElevationCrossing(frame, t, crossingTime, culminationTime,
                                                             culminationElevation, azimuthDeg, startBelow, forward,
                                                             refraction, day);
        if (found != CrossingSearch::NotFound)
            return found;
        covered += day;
    }
    return CrossingSearch::NotFound;
}

void PassSearch::FindLongPassCulmination(const GeodeticPosition& observer, double aos, double los,
                                         double& culminationTime, double& culminationElevation, bool refraction)
{
    LongPassTop(*this, object_, satellite_).Find(observer, aos, los, culminationTime, culminationElevation, refraction);
}

bool PassSearch::FindGeosynchronousPass(const GeodeticPosition& observer, double julianDate,
                                        PassInformation& pass, bool refraction, bool culmination)
{
    const double period = object_.GetPeriodDays();
    const double riseSpan = kSearchPeriods * period;
    const double passSpan = kGeosynchronousPassPeriods * period;
    if (!(riseSpan > 0.0))
        return false;
    // Most such objects keep to one side of the horizon for good: answered
    // from the daily figure alone, without a pass search.
    bool above = false;
    double sure = 0.0;
    const double clear = DaysOnOneSideOfHorizon(observer, julianDate, refraction, true, passSpan, &above,
                                                        &sure);
    if (clear > 0.0) {
        if (!above && clear >= riseSpan)
            return false;
        if (above && clear >= passSpan &&
            DaysOnOneSideOfHorizon(observer, julianDate, refraction, false, passSpan) >= passSpan)
            return false;
    } else {
        double elevation = 0.0, azimuth = 0.0;
        if (!object_.GetLookAnglesFrom(julianDate, ObserverFrame(observer), elevation, azimuth, refraction))
            return false;
        above = !(elevation < 0.0);
    }
    // What the first day ahead is known to do is not asked again; a day
    // that may cross is searched at once (asking would sample it twice).
    bool skipped = false;
    CrossingSearch set = CrossingSearch::NotFound;
    CrossingSearch rise = CrossingSearch::NotFound;
    // How far the search for a missing end looked: the pass is known up to
    // there.
    double setSearchedTo = 0.0;
    if (!above) {
        // Below at the start: what the first day's samples kept below need
        // not be searched again.
        const double from = clear > 0.0 || !(sure < riseSpan) ? 0.0 : sure;
        if (SearchGeosynchronousCrossing(observer, julianDate + from, pass.aosTime, pass.culminationTime,
                                         pass.culminationElevation, pass.aosAzimuth, true, true, refraction,
                                         riseSpan - from, clear, skipped) != CrossingSearch::Found)
            return false;
        rise = CrossingSearch::Found;
        skipped = false; // days before the rise are not part of the pass
        // The day from the rise starts at the horizon: it may cross.
        set = SearchGeosynchronousCrossing(observer, pass.aosTime, pass.losTime, pass.culminationTime,
                                           pass.culminationElevation, pass.losAzimuth, false, true, refraction,
                                           passSpan, 0.0, skipped);
        setSearchedTo = pass.aosTime + passSpan;
    } else {
        set = SearchGeosynchronousCrossing(observer, julianDate, pass.losTime, pass.culminationTime,
                                           pass.culminationElevation, pass.losAzimuth, false, true, refraction,
                                           passSpan, clear, skipped);
        setSearchedTo = julianDate + passSpan;
        // A day ahead that may cross is most likely a daily pass's: then the
        // rise is most likely within the day before, searched first.
        if (set != CrossingSearch::Failed)
            rise = SearchGeosynchronousCrossing(observer, julianDate, pass.aosTime, pass.culminationTime,
                                                pass.culminationElevation, pass.aosAzimuth, false, false, refraction,
                                                passSpan, clear > 0.0 ? -1.0 : 0.0, skipped);
    }
    if (set == CrossingSearch::Failed || rise == CrossingSearch::Failed)
        return false;
    // Up for the whole window both ways: no pass to report.
    if (set != CrossingSearch::Found && rise != CrossingSearch::Found)
        return false;
    if (rise != CrossingSearch::Found) {
        // Up since before the window: the pass is known by its set.
        pass.aosTime = 0.0;
        pass.aosAzimuth = 0.0;
        pass.knownFrom = julianDate - passSpan;
        pass.knownTo = pass.losTime;
        return true;
    }
    if (set != CrossingSearch::Found) {
        // The set lies beyond the window: the pass is known by its rise.
        pass.losTime = 0.0;
        pass.losAzimuth = 0.0;
        pass.knownFrom = pass.aosTime;
        pass.knownTo = setSearchedTo;
        return true;
    }
    if (culmination) {
        if (skipped)
            FindLongPassCulmination(observer, pass.aosTime, pass.losTime, pass.culminationTime,
                                    pass.culminationElevation, refraction);
        else
            FindCulmination(observer, pass.aosTime, pass.losTime, pass.culminationTime, pass.culminationElevation,
                            refraction);
    }
    return true;
}

bool PassSearch::FindNextPass(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                              bool refraction, bool culmination)
{
    // A satellite whose element set the propagator refuses: the rest of the
    // record is left as it was.
    if (satellite_ && !satellite_->EnsureSgp4Initialized()) {
        pass.searchStart = julianDate;
        pass.found = false;
        return false;
    }
    pass.aosTime = 0.0;
    pass.losTime = 0.0;
    pass.culminationTime = 0.0;
    pass.culminationElevation = 0.0;
    pass.knownFrom = 0.0;
    pass.knownTo = 0.0;
    pass.searchStart = julianDate;
    pass.found = false;
    pass.azimuthIncreasing = true;

    // Refraction lifts a track over the horizon that the orbit cannot
    // reach geometrically: such a satellite is asked again with the apparent
    // horizon.
    bool geosynchronous = false;
    if (!object_.CanBeVisibleFrom(observer, geosynchronous) && !geosynchronous &&
        !(refraction && satellite_ && satellite_->OrbitReachesLatitude(observer, true)))
        return false;
    const ObserverFrame frame(observer);
    if (geosynchronous) {
        if (!FindGeosynchronousPass(observer, julianDate, pass, refraction, culmination))
            return false;
    } else {
        double elevation = 0.0, azimuth = 0.0;
        if (!object_.GetLookAnglesFrom(julianDate, frame, elevation, azimuth, refraction))
            return false;
        if (elevation < 0.0) {
            if (!FindElevationCrossingFrom(frame, julianDate, pass.aosTime, pass.culminationTime,
                                           pass.culminationElevation, pass.aosAzimuth, true, true, refraction))
                return false;
            if (!FindElevationCrossingFrom(frame, pass.aosTime, pass.losTime, pass.culminationTime,
                                           pass.culminationElevation, pass.losAzimuth, false, true, refraction))
                return false;
        } else {
            if (!FindElevationCrossingFrom(frame, julianDate, pass.losTime, pass.culminationTime,
                                           pass.culminationElevation, pass.losAzimuth, false, true, refraction))
                return false;
            if (!FindElevationCrossingFrom(frame, julianDate, pass.aosTime, pass.culminationTime,
                                           pass.culminationElevation, pass.aosAzimuth, false, false, refraction))
                return false;
        }
        if (culmination) {
            // A pass shorter than a coarse step may hold no sample but its
            // rise's own grid time: its top is climbed to from inside.
            const double middle = (pass.aosTime + pass.losTime) / 2.0;
            double middleElevation = 0.0;
            if (!(pass.aosTime < pass.culminationTime && pass.culminationTime < pass.losTime) &&
                object_.GetLookAnglesFrom(middle, frame, middleElevation, azimuth, refraction)) {
                pass.culminationTime = middle;
                pass.culminationElevation = middleElevation;
            }
            FindCulminationFrom(frame, pass.aosTime, pass.losTime, pass.culminationTime,
                                pass.culminationElevation, refraction);
        }
    }
    const bool open = pass.knownTo > pass.knownFrom;
    pass.found = !open;

    // Direction of the azimuth early in the pass; the shortest way round
    // decides, so 350 -> 10 through north counts as increasing.
    // A pass with an end not known looks at its first known day.
    const double begin = open ? pass.knownFrom : pass.aosTime;
    const double end = open ? std::min(pass.knownTo, begin + kSiderealDayDays) : pass.losTime;
    double a1 = 0.0, a2 = 0.0, e = 0.0;
    if (object_.GetLookAnglesFrom(begin, frame, e, a1, refraction) &&
        object_.GetLookAnglesFrom(begin + (end - begin) / 100.0, frame, e, a2, refraction)) {
        const double d = a2 - a1;
        const double direct = std::fabs(d);
        const double plus = std::fabs(d + 360.0);
        const double minus = std::fabs(d - 360.0);
        if (direct <= plus && direct <= minus) {
            if (a1 > a2)
                pass.azimuthIncreasing = false;
        } else if (minus < plus) {
            pass.azimuthIncreasing = false;
        }
    }
    return true;
}

void PassSearch::FindCulmination(const GeodeticPosition& observer, double lo, double hi,
                                 double& culminationTime, double& culminationElevation, bool refraction)
{
    if (lo < culminationTime && culminationTime < hi)
        FindCulminationFrom(ObserverFrame(observer), lo, hi, culminationTime, culminationElevation, refraction);
}

void PassSearch::FindCulminationFrom(const ObserverFrame& frame, double lo, double hi, double& culminationTime,
                                     double& culminationElevation, bool refraction)
{
    if (!(lo < culminationTime && culminationTime < hi))
        return;
    bool failed = false;
    const auto elevationAt = [&](double t) {
        double elevation = 0.0, azimuth = 0.0;
        if (!object_.GetLookAnglesFrom(t, frame, elevation, azimuth, refraction))
            failed = true;
        return failed ? -90.0 : elevation;
    };
    // A bracket of the top nearest the seed: uphill from the seed in steps
    // that double, until the elevation falls again or an end is reached. A
    // seed next to an end (a pass shorter than a coarse step holds one
    // sample, which may lie by its rise or set) walks in from there.
    double x = culminationTime, fx = elevationAt(x);
    double step = std::min(kSecondDays, (hi - lo) / 4.0);
    double left = std::max(lo, x - step), right = std::min(hi, x + step);
    double fl = elevationAt(left), fr = elevationAt(right);
    for (int k = 0; k < 64 && !failed; ++k) {
        if (fr > fx && fr >= fl && right < hi) {
            left = x;
            fl = fx;
            x = right;
            fx = fr;
            step *= 2.0;
            right = std::min(hi, x + step);
            fr = elevationAt(right);
        } else if (fl > fx && fl > fr && left > lo) {
            right = x;
            fr = fx;
            x = left;
            fx = fl;
            step *= 2.0;
            left = std::max(lo, x - step);
            fl = elevationAt(left);
        } else {
            break;
        }
    }
    if (failed)
        return;
    // Narrowed to two grid steps, then the best time of the crossings' 10 ms
    // grid there: whatever the seed, the same time and elevation.
    const GoldenSectionBracket bracket = GoldenSectionNarrow(elevationAt, left, right, 2.0 / kCrossingGridPerDay);
    if (failed)
        return;
    left = bracket.lo;
    right = bracket.hi;
    const long long first = static_cast<long long>(std::ceil(std::max(lo, left - 1.0 / kCrossingGridPerDay) *
                                                             kCrossingGridPerDay));
    const long long last = static_cast<long long>(std::floor(std::min(hi, right + 1.0 / kCrossingGridPerDay) *
                                                             kCrossingGridPerDay));
    double bestTime = 0.0, best = -90.0;
    bool any = false;
    for (long long k = first; k <= last; ++k) {
        const double t = static_cast<double>(k) / kCrossingGridPerDay;
        const double e = elevationAt(t);
        if (failed)
            return;
        if (!any || e > best) {
            bestTime = t;
            best = e;
            any = true;
        }
    }
    if (!any) {
        // (lo, hi) holds no grid time: the middle of the bracket.
        bestTime = (left + right) / 2.0;
        best = elevationAt(bestTime);
        if (failed)
            return;
    }
    culminationTime = bestTime;
    culminationElevation = best;
}

bool PassSearch::RefinePassWithRegion(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                      const IntegerRegion& region, const HorizonMaskFloor& floor)
{
    pass.aboveMask = false;
    pass.maskAosTime = pass.maskLosTime = 0.0;
    pass.maskAosElevation = pass.maskLosElevation = 0.0;
    pass.maskAosAzimuth = pass.aosAzimuth;
    pass.maskLosAzimuth = pass.losAzimuth;
    // A pass with an end not known is refined on the stretch known; an
    // unknown end of the pass stays unknown (0) as an end of the part above
    // the mask.
    const bool open = IsOpenPass(pass);
    const double aos = open ? pass.knownFrom : pass.aosTime;
    const double los = open ? pass.knownTo : pass.losTime;
    pass.maskCulminationTime = aos;
    pass.maskCulminationElevation = 0.0;
    // Every sample also feeds the culmination above the mask.
    const ObserverFrame frame(observer);
    MaskPartWalk walk(object_, satellite_, frame, refraction, region, floor,
                      [&pass](double t, const MaskPartWalk::Sample& s) {
                          if (s.computed && s.elevation > pass.maskCulminationElevation) {
                              pass.maskCulminationTime = t;
                              pass.maskCulminationElevation = s.elevation;
                          }
                      });
    // The part runs from the first visible second after the rise to the last
    // before the set, one stretch with whatever dips below the mask lie
    // between (hours a day for a satellite drifting along the geostationary
    // belt).
    const double fixedStep =
        los - aos > kLongPassDays ? kLongPassMaskStepDays : std::max((los - aos) / 60.0, kSecondDays);
    const MaskPartWalk::Edge rise = walk.Walk(aos, los, fixedStep);
    if (!rise.found)
        return false;
    const MaskPartWalk::Edge set = walk.Walk(los, rise.visible, fixedStep);
    // The hidden second next to the part is its end, with its look angles;
    // the pass's own end (or 0, not known) when the part reaches it or that
    // second is hidden by the horizon rather than the mask.
    const auto partEnd = [&](const MaskPartWalk::Edge& edge, double& time, double& azimuth, double& elevation,
                             double passTime, double passAzimuth) {
        const MaskPartWalk::Sample& s = edge.hiddenSample;
        if (edge.atStart || !s.computed || !HorizonMask::RegionHolds(region, s.elevation, s.azimuth)) {
            time = passTime;
            azimuth = passAzimuth;
            elevation = 0.0;
        } else {
            time = edge.hidden;
            azimuth = s.azimuth;
            elevation = s.elevation;
        }
    };
    partEnd(rise, pass.maskAosTime, pass.maskAosAzimuth, pass.maskAosElevation, pass.aosTime, pass.aosAzimuth);
    partEnd(set, pass.maskLosTime, pass.maskLosAzimuth, pass.maskLosElevation, pass.losTime, pass.losAzimuth);
    pass.aboveMask = true;
    return true;
}

bool PassSearch::RefinePassWithHorizonMask(const GeodeticPosition& observer, PassInformation& pass,
                                           bool refraction, const CSharedPtr<HorizonMask>& mask)
{
    const CSharedPtr<HorizonMask> held(mask); // our own reference for the call
    IntegerRegion region = IntegerRegion::Rectangle(0, 0, 1, 1);
    std::shared_ptr<const HorizonMaskFloor> floor;
    if (held)
        held->CopyRegion(region, &floor);
    static const HorizonMaskFloor kNoFloor;
    return RefinePassWithRegion(observer, pass, refraction, region, floor ? *floor : kNoFloor);
}

bool PassSearch::CheckPassAgainstMask(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                      const CSharedPtr<HorizonMask>& mask)
{
    // An open pass is checked on the stretch known.
    if (IsOpenPass(pass) ? !(pass.knownTo > pass.knownFrom) : !pass.found || !(pass.losTime > pass.aosTime))
        return false;
    return RefinePassWithHorizonMask(observer, pass, refraction, mask);
}

void PassSearch::SeedMaskCulmination(const GeodeticPosition& observer, PassInformation& pass, double from,
                                      double to, bool refraction)
{
    // The top of the part above the mask is climbed to from its seed, which
    // finds the peak nearest it: the part of a long pass can hold a peak of
    // its own besides the slope up to the pass's top. The best of the
    // refinement's sample (when it lies in the part) and samples spread over
    // the part.
    double bestTime = 0.0, best = -90.0;
    const auto consider = [&](double t, double elevation) {
        if (from < t && t < to && elevation > best) {
            bestTime = t;
            best = elevation;
        }
    };
    consider(pass.maskCulminationTime, pass.maskCulminationElevation);
    constexpr int kSeedSamples = 64;
    const ObserverFrame frame(observer);
    for (int i = 1; i < kSeedSamples; ++i) {
        const double t = from + (to - from) * i / kSeedSamples;
        double elevation = 0.0, azimuth = 0.0;
        if (object_.GetLookAnglesFrom(t, frame, elevation, azimuth, refraction))
            consider(t, elevation);
    }
    if (best > -90.0) {
        pass.maskCulminationTime = bestTime;
        pass.maskCulminationElevation = best;
    }
}

bool PassSearch::FindPassFrom(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                              bool refraction, const CSharedPtr<HorizonMask>& mask)
{
    const CSharedPtr<HorizonMask> held(mask);
    const double start = julianDate;
    pass.found = false;
    pass.aboveMask = false;
    bool result = false;
    for (double t = start; t < start + 20.0;) {
        if (!FindNextPass(observer, t, pass, refraction, true))
            break;
        if (!held) {
            result = true;
            break;
        }
        if (CheckPassAgainstMask(observer, pass, refraction, held)) {
            // An end of the visible part that is not known lies beyond the
            // stretch searched.
            const double maskFrom = pass.maskAosTime != 0.0 ? pass.maskAosTime : pass.knownFrom;
            const double maskTo = pass.maskLosTime != 0.0 ? pass.maskLosTime : pass.knownTo;
            if (!(maskTo < start)) {
                // No point of the pass is higher than its top: when the top
                // lies in the part above the mask it is the part's top too,
                // the same to the last bit. Otherwise the part lies to one
                // side of it and its own top is searched for: a part of
                // days (which swings once a day, dips below the mask and
                // all) as a pass of days is, every day's tops looked at.
                if (pass.found && maskFrom <= pass.culminationTime && pass.culminationTime <= maskTo) {
                    pass.maskCulminationTime = pass.culminationTime;
                    pass.maskCulminationElevation = pass.culminationElevation;
                } else if (maskTo - maskFrom > kLongPassDays) {
                    // The refinement's best sample counts when it lies in
                    // the part (behind a tall mask it may lie outside).
                    if (!(maskFrom <= pass.maskCulminationTime && pass.maskCulminationTime <= maskTo)) {
                        pass.maskCulminationTime = maskFrom;
                        pass.maskCulminationElevation = -90.0;
                    }
                    FindLongPassCulmination(observer, maskFrom, maskTo, pass.maskCulminationTime,
                                            pass.maskCulminationElevation, refraction);
                } else {
                    SeedMaskCulmination(observer, pass, maskFrom, maskTo, refraction);
                    FindCulmination(observer, maskFrom, maskTo, pass.maskCulminationTime,
                                    pass.maskCulminationElevation, refraction);
                }
                result = true;
                break;
            }
        }
        // The pass is hidden: try the next one. LOS lies after t, so t grows;
        // after a pass whose set is not known nothing is searched.
        const double next = pass.losTime + kMaskedRetryDays;
        if (!(next > t))
            break;
        t = next;
    }
    pass.searchStart = start;
    return result;
}
