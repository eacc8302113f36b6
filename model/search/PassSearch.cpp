// The pass search of any trackable object: elevation crossings by a coarse
// step that grows away from the horizon, placed on a 10 ms grid; the
// culmination by a bracket narrowed onto the same grid; and the refinement
// of a pass against the observer's horizon mask.

#include "model/search/PassSearch.h"

#include "model/objects/Satellite.h"
#include "model/search/HorizonWalk.h"

#include "model/astro/Geometry.h"
#include "model/observers/HorizonMask.h"
#include "model/core/IntegerRegion.h"
#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Searches give up after this many coarse samples whatever the period says, so
// that an absurd element set (a period of years) cannot keep a view busy.
constexpr int kMaxCoarseSamples = 1000000;

// How far a crossing is searched, in periods of the object.
constexpr double kSearchPeriods = 20.0;

// Coarse samples below the horizon that top within this of it (degrees) may
// step over a pass shorter than a step: the top between them is searched.
// The top lies within a step of the best sample, so at most the elevation's
// bend times half a step squared above it: about a degree for a low orbit
// (its grazing tops bend by under 6e-4 degrees/s^2 over steps of 60-80 s),
// 1.6 for a body's daily top (a swing of 90 degrees, steps of 0.03 days).
constexpr double kGrazingTopDeg = 3.0;

// A pass longer than this (days) is refined against a horizon mask by samples
// kLongPassMaskStepDays apart rather than 60 over the pass, which would lie
// more than 12 minutes, hours or days apart. Only objects keeping pace with
// the Earth, bodies seen from high latitudes and the slowest high orbits
// stay up this long; their elevation swings about once a day, so a stretch
// above a flat mask lasts from minutes to hours, and a shorter one is the
// flicker of the mask's arc-minute edge.
constexpr double kLongPassDays = 0.5;
constexpr double kLongPassMaskStepDays = 60.0 * kSecondDays;

// 4.32 s: the next masked search starts this long after a hidden pass ends.
constexpr double kMaskedRetryDays = 5e-5;

// Crossings lie on a grid of times a hundredth of a second apart (Julian
// date times this is a whole number): whichever side and start a search
// comes from, it reports the same time for the same crossing.
constexpr double kCrossingGridPerDay = 86400.0 / 0.01;

// Golden-section search for the maximum of f bracketed by [lo, hi], until
// the bracket is no wider than width: the larger of the last two values. The
// bracket is narrowed in place.
template <class F>
double GoldenSectionNarrow(F&& f, double& lo, double& hi, double width)
{
    constexpr double kGolden = 0.6180339887498949;
    double left = hi - kGolden * (hi - lo), right = lo + kGolden * (hi - lo);
    double leftValue = f(left), rightValue = f(right);
    while (hi - lo > width) {
        if (leftValue > rightValue) {
            hi = right;
            right = left;
            rightValue = leftValue;
            left = hi - kGolden * (hi - lo);
            leftValue = f(left);
        } else {
            lo = left;
            left = right;
            leftValue = rightValue;
            right = lo + kGolden * (hi - lo);
            rightValue = f(right);
        }
    }
    return std::max(leftValue, rightValue);
}

template <class F>
double GoldenSectionMaximum(F&& f, double lo, double hi, double width)
{
    return GoldenSectionNarrow(f, lo, hi, width);
}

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

bool PassSearch::FindElevationCrossingWithin(const GeodeticPosition& observer, double startTime,
                                             double& crossingTime, double& culminationTime,
                                             double& culminationElevation, double& azimuthDeg, bool startBelow,
                                             bool forward, bool refraction, double spanPeriods)
{
    return SearchElevationCrossing(observer, startTime, crossingTime, culminationTime, culminationElevation,
                                   azimuthDeg, startBelow, forward, refraction,
                                   spanPeriods * object_.GetPeriodDays()) == CrossingSearch::Found;
}

PassSearch::CrossingSearch PassSearch::SearchElevationCrossing(
    const GeodeticPosition& observer, double startTime, double& crossingTime, double& culminationTime,
    double& culminationElevation, double& azimuthDeg, bool startBelow, bool forward, bool refraction, double span)
{
    crossingTime = 0.0;
    azimuthDeg = 0.0;

    // Every sample of the crossing looks from the same place.
    const ObserverFrame frame(observer);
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

    // Coarse: step until the target side of the horizon is reached.
    double previous = t;
    double previousElevation = elevation;
    // The sample before `previous` (none yet at the start).
    double before = t;
    double beforeElevation = elevation;
    for (int samples = 0;; ++samples) {
        if (elevation > culminationElevation) {
            culminationTime = t;
            culminationElevation = elevation;
        }
        if (OnTargetSide(elevation, startBelow))
            break;
        // A pass shorter than a coarse step can lie between two samples
        // below the horizon: where the samples top near the horizon, the top
        // between them decides.
        if (startBelow && samples > 0 && !(elevation > previousElevation) && previousElevation > -kGrazingTopDeg &&
            (samples == 1 || previousElevation > beforeElevation)) {
            const CrossingSearch grazing =
                SearchTopBetweenSamples(observer, frame, samples > 1, before, beforeElevation, previous,
                                        previousElevation, t, crossingTime, culminationTime, culminationElevation,
                                        azimuthDeg, refraction);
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
        if (startBelow)
            step = std::max(step, object_.GetRiseLowerBoundDays(frame, position));
        before = previous;
        beforeElevation = previousElevation;
        previous = t;
        previousElevation = elevation;
        t += direction * step;
        if (!object_.SampleForSearch(t, frame, elevation, azimuth, position, refraction))
            return CrossingSearch::Failed;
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

PassSearch::CrossingSearch PassSearch::SearchTopBetweenSamples(
    const GeodeticPosition& observer, const ObserverFrame& frame, bool haveBefore, double before,
    double beforeElevation, double peak, double peakElevation, double after, double& crossingTime,
    double& culminationTime, double& culminationElevation, double& azimuthDeg, bool refraction)
{
    // The top lies between the samples either side of the highest; at the
    // start there is none before it, and a probe a second on tells whether
    // the elevation climbs from there at all (a search from just after a
    // set starts on the way down).
    double seed = peak, seedElevation = peakElevation;
    double low = haveBefore ? before : peak;
    double lowElevation = haveBefore ? beforeElevation : peakElevation;
    if (!haveBefore) {
        seed = peak + (after > peak ? kSecondDays : -kSecondDays);
        double azimuth = 0.0;
        if (!object_.GetLookAnglesFrom(seed, frame, seedElevation, azimuth, refraction))
            return CrossingSearch::Failed;
        if (!(seedElevation > peakElevation))
            return CrossingSearch::NotFound;
    }
    // The same top whatever the samples around it (FindCulmination's grid).
    double topTime = seed, top = seedElevation;
    FindCulmination(observer, std::min(low, after), std::max(low, after), topTime, top, refraction);
    if (!(top > 0.0))
        return CrossingSearch::NotFound;
    if (top > culminationElevation) {
        culminationTime = topTime;
        culminationElevation = top;
    }
    // The rise lies between the last sample below before the top and the
    // top: the peak sample when the top lies beyond it.
    if ((after > peak) == (topTime > peak) && haveBefore) {
        low = peak;
        lowElevation = peakElevation;
    }
    crossingTime = topTime;
    double azimuth = 0.0, elevation = 0.0;
    if (!object_.GetLookAnglesFrom(topTime, frame, elevation, azimuth, refraction))
        return CrossingSearch::Failed;
    azimuthDeg = azimuth;
    if (after > peak)
        PlaceCrossingOnGrid(object_, frame, low, lowElevation, topTime, top, refraction, crossingTime, azimuthDeg);
    else
        PlaceCrossingOnGrid(object_, frame, topTime, top, low, lowElevation, refraction, crossingTime, azimuthDeg);
    return CrossingSearch::Found;
}

PassSearch::CrossingSearch PassSearch::SearchGeosynchronousCrossing(
    const GeodeticPosition& observer, double startTime, double& crossingTime, double& culminationTime,
    double& culminationElevation, double& azimuthDeg, bool startBelow, bool forward, bool refraction,
    double spanDays, double firstClearDays, bool& skipped)
{
    crossingTime = 0.0;
    azimuthDeg = 0.0;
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
        const CrossingSearch found = SearchElevationCrossing(observer, t, crossingTime, culminationTime,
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
    // The elevation of such an object swings once a day about a level that
    // its drift moves over the weeks; over months that level may have more
    // than one top, and so may a day. So each day looked at is sampled every
    // two hours and every local maximum of its samples narrowed to ten
    // minutes (the best of a day is its highest); a pass of up to kDenseDays
    // days has every day looked at, a longer one kDenseDays days spread over
    // it, and around each day better than its neighbours a golden-section
    // search over the start of the day finds the best day (to a quarter of
    // a day: the best of a day moves by hundredths of a degree from one day
    // to the next in a slow drift). Every sample also
    // counts for the culmination, which is refined to a second at the end.
    constexpr int kDenseDays = 32;
    constexpr int kDaySamples = 12;
    constexpr double kNarrowedDays = 10.0 / 1440.0;
    const ObserverFrame frame(observer);
    const double lastStart = std::max(aos, los - kSiderealDayDays);
    const auto sample = [&](double t) {
        double elevation = 0.0, azimuth = 0.0;
        if (!object_.GetLookAnglesFrom(t, frame, elevation, azimuth, refraction))
            return -90.0;
        if (elevation > culminationElevation) {
            culminationTime = t;
            culminationElevation = elevation;
        }
        return elevation;
    };
    // The highest elevation from the maximum bracketed by [lo, hi].
    const auto narrow = [&](double lo, double hi, double highest) {
        return std::max(highest, GoldenSectionMaximum(sample, lo, hi, kNarrowedDays));
    };
    // The highest elevation of the day from start.
    const auto dayMaximum = [&](double start) {
        const double end = std::min(los, start + kSiderealDayDays);
        const double step = (end - start) / kDaySamples;
        double values[kDaySamples + 1];
        for (int k = 0; k <= kDaySamples; ++k)
            values[k] = sample(start + k * step);
        double highest = -90.0;
        for (int k = 0; k <= kDaySamples; ++k) {
            const bool aboveLeft = k == 0 || values[k] > values[k - 1];
            const bool aboveRight = k == kDaySamples || values[k] >= values[k + 1];
            if (aboveLeft && aboveRight)
                highest = narrow(start + std::max(0, k - 1) * step, start + std::min(kDaySamples, k + 1) * step,
                                 std::max(highest, values[k]));
        }
        return highest;
    };

    const double span = lastStart - aos;
    const int dense = static_cast<int>(std::ceil(span / kSiderealDayDays)) + 1;
    if (dense <= kDenseDays) {
        // Days side by side, the last ending at the set.
        for (int k = 0; k < dense; ++k)
            dayMaximum(std::min(aos + k * kSiderealDayDays, lastStart));
    } else {
        const double spacing = span / (kDenseDays - 1);
        double values[kDenseDays];
        for (int k = 0; k < kDenseDays; ++k)
            values[k] = dayMaximum(aos + k * spacing);
        for (int k = 0; k < kDenseDays; ++k) {
            const bool aboveLeft = k == 0 || values[k] > values[k - 1];
            const bool aboveRight = k == kDenseDays - 1 || values[k] >= values[k + 1];
            if (!aboveLeft || !aboveRight)
                continue;
            GoldenSectionMaximum(dayMaximum, aos + std::max(0, k - 1) * spacing,
                                 aos + std::min(kDenseDays - 1, k + 1) * spacing, kSiderealDayDays / 4.0);
        }
    }
    // Within the narrowing's ten minutes of the best sample.
    FindCulmination(observer, std::max(aos, culminationTime - 2.0 * kNarrowedDays),
                    std::min(los, culminationTime + 2.0 * kNarrowedDays), culminationTime, culminationElevation,
                    refraction);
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

    bool geosynchronous = false;
    if (!object_.CanBeVisibleFrom(observer, geosynchronous) && !geosynchronous)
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
            if (!FindElevationCrossing(observer, julianDate, pass.aosTime, pass.culminationTime,
                                       pass.culminationElevation, pass.aosAzimuth, true, true, refraction))
                return false;
            if (!FindElevationCrossing(observer, pass.aosTime, pass.losTime, pass.culminationTime,
                                       pass.culminationElevation, pass.losAzimuth, false, true, refraction))
                return false;
        } else {
            if (!FindElevationCrossing(observer, julianDate, pass.losTime, pass.culminationTime,
                                       pass.culminationElevation, pass.losAzimuth, false, true, refraction))
                return false;
            if (!FindElevationCrossing(observer, julianDate, pass.aosTime, pass.culminationTime,
                                       pass.culminationElevation, pass.aosAzimuth, false, false, refraction))
                return false;
        }
        if (culmination)
            FindCulmination(observer, pass.aosTime, pass.losTime, pass.culminationTime, pass.culminationElevation,
                            refraction);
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
    if (!(lo < culminationTime && culminationTime < hi))
        return;
    const ObserverFrame frame(observer);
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
    GoldenSectionNarrow(elevationAt, left, right, 2.0 / kCrossingGridPerDay);
    if (failed)
        return;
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
                                      const IntegerRegion& region)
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
    struct Sample {
        bool computed = false;
        double elevation = 0.0;
        double azimuth = 0.0;
    };
    // Every sample also feeds the culmination above the mask.
    const ObserverFrame frame(observer);
    const auto sampleAt = [&](double t) {
        Sample s;
        s.computed = object_.GetLookAnglesFrom(t, frame, s.elevation, s.azimuth, refraction);
        if (s.computed && s.elevation > pass.maskCulminationElevation) {
            pass.maskCulminationTime = t;
            pass.maskCulminationElevation = s.elevation;
        }
        return s;
    };
    // An azimuth within half an arc-minute of 360 degrees is north, the
    // region's first column: its column 21600 lies outside the region, and
    // would show a pass crossing north through any mask for a second.
    const auto inRegion = [&](const Sample& s) {
        const int32_t column = RoundToInt(s.azimuth * 60.0);
        return region.Contains(column >= HorizonMask::kPlaneWidth ? column - HorizonMask::kPlaneWidth : column,
                               RoundToInt(s.elevation * 60.0));
    };
    // A sample that cannot be computed counts as hidden.
    const auto visible = [&](const Sample& s) { return s.computed && s.elevation >= 0.0 && !inRegion(s); };

    // A long pass is sampled every minute, across its stretches above the
    // mask and its dips below it. Its part runs from the first crossing of
    // the mask after the rise to the last before the set (one stretch, dips
    // and all), each placed to the second by a walk from the hidden sample
    // next to the first (last) visible one. A shorter pass keeps its 60
    // samples each way and the walk back from its first visible sample.
    if (los - aos > kLongPassDays) {
        // The first visible sample, and the hidden one before it.
        double hiddenBefore = aos, firstVisible = 0.0;
        bool haveVisible = false;
        for (long long k = 0;; ++k) {
            const double t = std::min(los, aos + static_cast<double>(k) * kLongPassMaskStepDays);
            if (visible(sampleAt(t))) {
                firstVisible = t;
                haveVisible = true;
                break;
            }
            hiddenBefore = t;
            if (!(t < los))
                break;
        }
        if (!haveVisible)
            return false;
        // The last visible sample, and the hidden one after it.
        double hiddenAfter = los, lastVisible = firstVisible;
        for (long long k = 0;; ++k) {
            const double t = std::max(firstVisible, los - static_cast<double>(k) * kLongPassMaskStepDays);
            if (!(t > firstVisible) || visible(sampleAt(t))) {
                lastVisible = t;
                break;
            }
            hiddenAfter = t;
        }
        // An end visible at the pass's own end is that end: the pass's rise
        // or set, or not known (0) for an end the search did not reach.
        const auto passAos = [&] {
            pass.maskAosTime = pass.aosTime;
            pass.maskAosAzimuth = pass.aosAzimuth;
            pass.maskAosElevation = 0.0;
        };
        const auto passLos = [&] {
            pass.maskLosTime = pass.losTime;
            pass.maskLosAzimuth = pass.losAzimuth;
            pass.maskLosElevation = 0.0;
        };
        // The hidden time next to the visible stretch is the end of the part,
        // with its look angles; the pass's own end when that time is hidden
        // by the horizon rather than the mask (the set itself).
        const auto hiddenEnd = [&](double t, const Sample& s, bool rising) {
            if (!s.computed || !inRegion(s)) {
                rising ? passAos() : passLos();
                return;
            }
            (rising ? pass.maskAosTime : pass.maskLosTime) = t;
            (rising ? pass.maskAosAzimuth : pass.maskLosAzimuth) = s.azimuth;
            (rising ? pass.maskAosElevation : pass.maskLosElevation) = s.elevation;
        };
        // From a hidden sample a second at a time towards the visible one:
        // the last hidden second, with its sample.
        const auto walkToVisible = [&](double from, double visibleAt, bool rising) {
            const double step = rising ? kSecondDays : -kSecondDays;
            double t = from;
            Sample hidden = sampleAt(t);
            for (double next = t + step; rising ? next < visibleAt : next > visibleAt; next += step) {
                const Sample s = sampleAt(next);
                if (visible(s))
                    break;
                t = next;
                hidden = s;
            }
            hiddenEnd(t, hidden, rising);
        };
        if (firstVisible == aos)
            passAos();
        else
            walkToVisible(hiddenBefore, firstVisible, true);
        if (lastVisible == los)
            passLos();
        else
            walkToVisible(hiddenAfter, lastVisible, false);
        pass.aboveMask = true;
        return true;
    }

    // At most 60 samples each way find a visible stretch.
    const double step = std::max((los - aos) / 60.0, kSecondDays);
    double provisionalAos = 0.0;
    bool haveAos = false;
    for (double t = aos; t < los; t += step) {
        if (visible(sampleAt(t))) {
            provisionalAos = t;
            haveAos = true;
            break;
        }
    }
    if (!haveAos)
        return false;
    // A stretch shorter than the scan step is seen only at its first sample.
    double provisionalLos = provisionalAos;
    for (double t = los; t > provisionalAos; t -= step) {
        if (visible(sampleAt(t))) {
            provisionalLos = t;
            break;
        }
    }

    // To the second: the last hidden sample before the visible stretch and the
    // first after it, or the pass's own ends.
    bool foundAos = false;
    for (double t = provisionalAos; t >= aos; t -= kSecondDays) {
        const Sample s = sampleAt(t);
        if (s.computed && inRegion(s)) {
            pass.maskAosTime = t;
            pass.maskAosAzimuth = s.azimuth;
            pass.maskAosElevation = s.elevation;
            foundAos = true;
            break;
        }
    }
    if (!foundAos) {
        pass.maskAosTime = pass.aosTime;
        pass.maskAosAzimuth = pass.aosAzimuth;
        pass.maskAosElevation = 0.0;
        foundAos = true;
    }
    bool foundLos = false;
    for (double t = provisionalLos; t <= los; t += kSecondDays) {
        const Sample s = sampleAt(t);
        if (s.computed && inRegion(s)) {
            pass.maskLosTime = t;
            pass.maskLosAzimuth = s.azimuth;
            pass.maskLosElevation = s.elevation;
            foundLos = true;
            break;
        }
    }
    if (!foundLos) {
        pass.maskLosTime = pass.losTime;
        pass.maskLosAzimuth = pass.losAzimuth;
        pass.maskLosElevation = 0.0;
        foundLos = true;
    }
    pass.aboveMask = foundAos && foundLos;
    return pass.aboveMask;
}

bool PassSearch::RefinePassWithHorizonMask(const GeodeticPosition& observer, PassInformation& pass,
                                           bool refraction, const CSharedPtr<HorizonMask>& mask)
{
    const CSharedPtr<HorizonMask> held(mask); // our own reference for the call
    IntegerRegion region = IntegerRegion::Rectangle(0, 0, 1, 1);
    if (held)
        held->CopyRegion(region);
    return RefinePassWithRegion(observer, pass, refraction, region);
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
