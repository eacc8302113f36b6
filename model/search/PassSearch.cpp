// The generic pass search of TrackableObject: elevation crossings by a coarse
// step that grows away from the horizon and a fine step that shrinks towards
// it, culmination by shrinking brackets, and the refinement of a pass against
// the observer's horizon mask.

#include "model/objects/TrackableObject.h"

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

// 4.32 s: the next masked search starts this long after a hidden pass ends.
constexpr double kMaskedRetryDays = 5e-5;

bool OnTargetSide(double elevationDeg, bool startBelow)
{
    return startBelow ? elevationDeg > 0.0 : elevationDeg < 0.0;
}

} // namespace

bool TrackableObject::FindElevationCrossing(const GeodeticPosition& observer, double startTime, double& crossingTime,
                                            double& culminationTime, double& culminationElevation,
                                            double& azimuthDeg, bool startBelow, bool forward, bool refraction)
{
    return FindElevationCrossingWithin(observer, startTime, crossingTime, culminationTime, culminationElevation,
                                       azimuthDeg, startBelow, forward, refraction, kSearchPeriods);
}

bool TrackableObject::FindElevationCrossingWithin(const GeodeticPosition& observer, double startTime,
                                                  double& crossingTime, double& culminationTime,
                                                  double& culminationElevation, double& azimuthDeg, bool startBelow,
                                                  bool forward, bool refraction, double spanPeriods)
{
    return SearchElevationCrossing(observer, startTime, crossingTime, culminationTime, culminationElevation,
                                   azimuthDeg, startBelow, forward, refraction,
                                   spanPeriods * GetPeriodDays()) == CrossingSearch::Found;
}

TrackableObject::CrossingSearch TrackableObject::SearchElevationCrossing(
    const GeodeticPosition& observer, double startTime, double& crossingTime, double& culminationTime,
    double& culminationElevation, double& azimuthDeg, bool startBelow, bool forward, bool refraction, double span,
    bool halving)
{
    crossingTime = 0.0;
    azimuthDeg = 0.0;

    // Every sample of the crossing looks from the same place.
    const ObserverFrame frame(observer);
    double t = startTime;
    double elevation = 0.0, azimuth = 0.0;
    GeodeticPosition position;
    if (!SampleForSearch(t, frame, elevation, azimuth, position, refraction))
        return CrossingSearch::Failed;

    // A NaN or non-positive period gives no limit above the start: no search.
    if (!(startTime + span > startTime))
        return CrossingSearch::NotFound;
    const double limit = forward ? startTime + span : startTime - span;
    const double direction = forward ? 1.0 : -1.0;

    // Coarse: step until the target side of the horizon is reached.
    double previous = t;
    for (int samples = 0;; ++samples) {
        if (elevation > culminationElevation) {
            culminationTime = t;
            culminationElevation = elevation;
        }
        if (OnTargetSide(elevation, startBelow))
            break;
        if ((forward ? t >= limit : t <= limit) || samples >= kMaxCoarseSamples)
            return CrossingSearch::NotFound;
        double step =
            std::max(60.0 * kSecondDays, std::cos(elevation * kDegreesToRadians) * GetCoarseStepFactor(position));
        // Far below the horizon an object may guarantee it cannot rise for a
        // while: no pass lies in that stretch, so it need not be sampled.
        if (startBelow)
            step = std::max(step, GetRiseLowerBoundDays(frame, position));
        previous = t;
        t += direction * step;
        if (!SampleForSearch(t, frame, elevation, azimuth, position, refraction))
            return CrossingSearch::Failed;
    }

    if (halving) {
        // The crossing lies between the last coarse sample off the target
        // side and the first on it: halve the gap down to a second and keep
        // the end on the target side.
        double off = previous;
        double on = t;
        double onAzimuth = azimuth;
        while (std::fabs(on - off) > kSecondDays) {
            const double middle = (off + on) / 2.0;
            if (!SampleForSearch(middle, frame, elevation, azimuth, position, refraction))
                break;
            if (OnTargetSide(elevation, startBelow)) {
                on = middle;
                onAzimuth = azimuth;
            } else {
                off = middle;
            }
        }
        crossingTime = on;
        azimuthDeg = onAzimuth;
        return CrossingSearch::Found;
    }

    // Fine: walk back towards the start while still on the target side; the
    // last such sample is the crossing.
    double rememberedTime = t;
    double rememberedAzimuth = azimuth;
    while (OnTargetSide(elevation, startBelow)) {
        rememberedTime = t;
        rememberedAzimuth = azimuth;
        const double step = std::max(kSecondDays, std::fabs(elevation) * GetFineStepFactor(position));
        const double next = t - direction * step;
        if (forward ? next < startTime : next > startTime)
            break;
        t = next;
        // A failed sample leaves the last values, which end the walk or not.
        SampleForSearch(t, frame, elevation, azimuth, position, refraction);
    }
    crossingTime = rememberedTime;
    azimuthDeg = rememberedAzimuth;
    return CrossingSearch::Found;
}

TrackableObject::CrossingSearch TrackableObject::SearchGeosynchronousCrossing(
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
                                                             refraction, day, true);
        if (found != CrossingSearch::NotFound)
            return found;
        covered += day;
    }
    return CrossingSearch::NotFound;
}

void TrackableObject::FindLongPassCulmination(const GeodeticPosition& observer, double aos, double los,
                                              double& culminationTime, double& culminationElevation, bool refraction)
{
    constexpr int kSamplesPerDay = 96;
    const double sampleDays = kSiderealDayDays / kSamplesPerDay;
    const double lastDay = los - kSiderealDayDays;
    if (lastDay > aos) {
        const ObserverFrame frame(observer);
        // The highest sample of the day from start; every sample also counts
        // for the culmination.
        const auto dailyMaximum = [&](double start) {
            double highest = -90.0;
            for (int k = 0; k < kSamplesPerDay; ++k) {
                const double t = start + k * sampleDays;
                double elevation = 0.0, azimuth = 0.0;
                if (!GetLookAnglesFrom(t, frame, elevation, azimuth, refraction))
                    continue;
                highest = std::max(highest, elevation);
                if (elevation > culminationElevation) {
                    culminationTime = t;
                    culminationElevation = elevation;
                }
            }
            return highest;
        };
        constexpr double kGolden = 0.6180339887498949;
        double lo = aos, hi = lastDay;
        double left = hi - kGolden * (hi - lo), right = lo + kGolden * (hi - lo);
        double leftMaximum = dailyMaximum(left), rightMaximum = dailyMaximum(right);
        while (hi - lo > kSiderealDayDays) {
            if (leftMaximum > rightMaximum) {
                hi = right;
                right = left;
                rightMaximum = leftMaximum;
                left = hi - kGolden * (hi - lo);
                leftMaximum = dailyMaximum(left);
            } else {
                lo = left;
                left = right;
                leftMaximum = rightMaximum;
                right = lo + kGolden * (hi - lo);
                rightMaximum = dailyMaximum(right);
            }
        }
    }
    // The daily figure is smooth: the peak lies within a sample of the best.
    FindCulmination(observer, std::max(aos, culminationTime - sampleDays), std::min(los, culminationTime + sampleDays),
                    culminationTime, culminationElevation, refraction);
}

bool TrackableObject::StaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction)
{
    // Without a bound on the object's motion between samples no sampling can
    // rule a crossing out: the pass search decides. Satellite has the bound.
    return false;
}

bool TrackableObject::FindGeosynchronousPass(const GeodeticPosition& observer, double julianDate,
                                             PassInformation& pass, bool refraction, bool culmination, bool& open)
{
    const double period = GetPeriodDays();
    const double riseSpan = kSearchPeriods * period;
    const double passSpan = kGeosynchronousPassPeriods * period;
    if (!(riseSpan > 0.0))
        return false;
    // Most such objects keep to one side of the horizon for good: answered
    // from the daily figure alone, without a pass search.
    bool above = false;
    double sure = 0.0;
    const double clear = DaysOnOneSideOfHorizon(observer, julianDate, refraction, true, passSpan, &above, &sure);
    if (clear > 0.0) {
        if (!above && clear >= riseSpan)
            return false;
        if (above && clear >= passSpan &&
            DaysOnOneSideOfHorizon(observer, julianDate, refraction, false, passSpan) >= passSpan)
            return false;
    } else {
        double elevation = 0.0, azimuth = 0.0;
        if (!GetLookAnglesFrom(julianDate, ObserverFrame(observer), elevation, azimuth, refraction))
            return false;
        above = !(elevation < 0.0);
    }
    // What the first day ahead is known to do is not asked again; a day
    // that may cross is searched at once (asking would sample it twice).
    bool skipped = false;
    CrossingSearch set = CrossingSearch::NotFound;
    if (!above) {
        // Below at the start: what the first day's samples kept below need
        // not be searched again.
        const double from = clear > 0.0 || !(sure < riseSpan) ? 0.0 : sure;
        if (SearchGeosynchronousCrossing(observer, julianDate + from, pass.aosTime, pass.culminationTime,
                                         pass.culminationElevation, pass.aosAzimuth, true, true, refraction,
                                         riseSpan - from, clear, skipped) != CrossingSearch::Found)
            return false;
        skipped = false; // days before the rise are not part of the pass
        // The day from the rise starts at the horizon: it may cross.
        set = SearchGeosynchronousCrossing(observer, pass.aosTime, pass.losTime, pass.culminationTime,
                                           pass.culminationElevation, pass.losAzimuth, false, true, refraction,
                                           passSpan, 0.0, skipped);
    } else {
        set = SearchGeosynchronousCrossing(observer, julianDate, pass.losTime, pass.culminationTime,
                                           pass.culminationElevation, pass.losAzimuth, false, true, refraction,
                                           passSpan, clear, skipped);
        // A day ahead that may cross is most likely a daily pass's: then the
        // rise is most likely within the day before, searched first.
        if (set == CrossingSearch::Failed ||
            SearchGeosynchronousCrossing(observer, julianDate, pass.aosTime, pass.culminationTime,
                                         pass.culminationElevation, pass.aosAzimuth, false, false, refraction,
                                         passSpan, clear > 0.0 ? -1.0 : 0.0, skipped) != CrossingSearch::Found)
            return false;
    }
    if (set == CrossingSearch::Failed)
        return false;
    open = set == CrossingSearch::NotFound;
    if (open) {
        // The set lies beyond the window: the pass is known by its rise.
        pass.losTime = 0.0;
        pass.losAzimuth = 0.0;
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

bool TrackableObject::FindNextPass(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                                   bool refraction, bool culmination)
{
    pass.aosTime = 0.0;
    pass.losTime = 0.0;
    pass.culminationTime = 0.0;
    pass.culminationElevation = 0.0;
    pass.reserved1 = 0.0;
    pass.reserved2 = 0.0;
    pass.searchStart = julianDate;
    pass.found = false;
    pass.azimuthIncreasing = true;

    bool geosynchronous = false;
    if (!CanBeVisibleFrom(observer, geosynchronous) && !geosynchronous)
        return false;
    const ObserverFrame frame(observer);
    bool open = false;
    if (geosynchronous) {
        if (!FindGeosynchronousPass(observer, julianDate, pass, refraction, culmination, open))
            return false;
    } else {
        double elevation = 0.0, azimuth = 0.0;
        if (!GetLookAnglesFrom(julianDate, frame, elevation, azimuth, refraction))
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
    pass.found = !open;

    // Direction of the azimuth early in the pass; the shortest way round
    // decides, so 350 -> 10 through north counts as increasing.
    // A pass whose set is not known looks at its first day.
    const double end = open ? pass.aosTime + kSiderealDayDays : pass.losTime;
    double a1 = 0.0, a2 = 0.0, e = 0.0;
    if (GetLookAnglesFrom(pass.aosTime, frame, e, a1, refraction) &&
        GetLookAnglesFrom(pass.aosTime + (end - pass.aosTime) / 100.0, frame, e, a2, refraction)) {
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

void TrackableObject::FindCulmination(const GeodeticPosition& observer, double lo, double hi,
                                      double& culminationTime, double& culminationElevation, bool refraction)
{
    if (!(lo < culminationTime && culminationTime < hi))
        return;
    const ObserverFrame frame(observer);
    double probe = culminationTime;
    double azimuth = 0.0;
    for (;;) {
        if (probe - kSecondDays < lo || probe + kSecondDays > hi)
            return;
        double l = 0.0, m = 0.0, h = 0.0;
        if (!GetLookAnglesFrom(probe, frame, l, azimuth, refraction) ||
            !GetLookAnglesFrom(probe - kSecondDays, frame, m, azimuth, refraction) ||
            !GetLookAnglesFrom(probe + kSecondDays, frame, h, azimuth, refraction))
            return;
        if (l > m && h > l) {
            // Still rising: the peak lies later.
            if (h > culminationElevation) {
                culminationTime = probe + kSecondDays;
                culminationElevation = h;
            }
            lo = probe + kSecondDays;
            probe = (lo + hi) / 2.0;
        } else if (m > l && l > h) {
            // Already falling: the peak lies earlier.
            if (m > culminationElevation) {
                culminationTime = probe - kSecondDays;
                culminationElevation = m;
            }
            hi = probe - kSecondDays;
            probe = (lo + hi) / 2.0;
        } else {
            if (l >= m && l >= h && l > culminationElevation) {
                culminationTime = probe;
                culminationElevation = l;
            }
            return;
        }
    }
}

bool TrackableObject::RefinePassWithRegion(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                           const IntegerRegion& region)
{
    pass.aboveMask = false;
    pass.maskAosTime = pass.maskLosTime = 0.0;
    pass.maskAosElevation = pass.maskLosElevation = 0.0;
    pass.maskAosAzimuth = pass.aosAzimuth;
    pass.maskLosAzimuth = pass.losAzimuth;
    pass.maskCulminationTime = pass.aosTime;
    pass.maskCulminationElevation = 0.0;

    const double aos = pass.aosTime;
    const double los = pass.losTime;
    struct Sample {
        bool computed = false;
        double elevation = 0.0;
        double azimuth = 0.0;
    };
    // Every sample also feeds the culmination above the mask.
    const ObserverFrame frame(observer);
    const auto sampleAt = [&](double t) {
        Sample s;
        s.computed = GetLookAnglesFrom(t, frame, s.elevation, s.azimuth, refraction);
        if (s.computed && s.elevation > pass.maskCulminationElevation) {
            pass.maskCulminationTime = t;
            pass.maskCulminationElevation = s.elevation;
        }
        return s;
    };
    const auto inRegion = [&](const Sample& s) {
        return region.Contains(RoundToInt(s.azimuth * 60.0), RoundToInt(s.elevation * 60.0));
    };
    // A sample that cannot be computed counts as hidden.
    const auto visible = [&](const Sample& s) { return s.computed && s.elevation >= 0.0 && !inRegion(s); };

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
        pass.maskAosTime = aos;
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
        pass.maskLosTime = los;
        pass.maskLosAzimuth = pass.losAzimuth;
        pass.maskLosElevation = 0.0;
        foundLos = true;
    }
    pass.aboveMask = foundAos && foundLos;
    return pass.aboveMask;
}

bool TrackableObject::RefinePassWithHorizonMask(const GeodeticPosition& observer, PassInformation& pass,
                                                bool refraction, const CSharedPtr<HorizonMask>& mask)
{
    const CSharedPtr<HorizonMask> held(mask); // our own reference for the call
    IntegerRegion region = IntegerRegion::Rectangle(0, 0, 1, 1);
    if (held)
        held->CopyRegion(region);
    return RefinePassWithRegion(observer, pass, refraction, region);
}

bool TrackableObject::CheckPassAgainstMask(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                           const CSharedPtr<HorizonMask>& mask)
{
    if (!pass.found || !(pass.losTime > pass.aosTime))
        return false;
    return RefinePassWithHorizonMask(observer, pass, refraction, mask);
}

bool TrackableObject::FindPassFrom(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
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
        if (CheckPassAgainstMask(observer, pass, refraction, held) && !(pass.maskLosTime < start)) {
            FindCulmination(observer, pass.maskAosTime, pass.maskLosTime, pass.maskCulminationTime,
                            pass.maskCulminationElevation, refraction);
            result = true;
            break;
        }
        // The pass is hidden: try the next one. LOS lies after t, so t grows.
        const double next = pass.losTime + kMaskedRetryDays;
        if (!(next > t))
            break;
        t = next;
    }
    pass.searchStart = start;
    return result;
}
