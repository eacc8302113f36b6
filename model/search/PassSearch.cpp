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
    const double period = GetPeriodDays();
    crossingTime = 0.0;
    azimuthDeg = 0.0;

    // Every sample of the crossing looks from the same place.
    const ObserverFrame frame(observer);
    double t = startTime;
    double elevation = 0.0, azimuth = 0.0;
    GeodeticPosition position;
    if (!SampleForSearch(t, frame, elevation, azimuth, position, refraction))
        return false;

    // A NaN or non-positive period gives no limit above the start: no search.
    const double span = spanPeriods * period;
    if (!(startTime + span > startTime))
        return false;
    const double limit = forward ? startTime + span : startTime - span;
    const double direction = forward ? 1.0 : -1.0;

    // Coarse: step until the target side of the horizon is reached.
    for (int samples = 0;; ++samples) {
        if (elevation > culminationElevation) {
            culminationTime = t;
            culminationElevation = elevation;
        }
        if (OnTargetSide(elevation, startBelow))
            break;
        if ((forward ? t >= limit : t <= limit) || samples >= kMaxCoarseSamples)
            return false;
        double step =
            std::max(60.0 * kSecondDays, std::cos(elevation * kDegreesToRadians) * GetCoarseStepFactor(position));
        // Far below the horizon an object may guarantee it cannot rise for a
        // while: no pass lies in that stretch, so it need not be sampled.
        if (startBelow)
            step = std::max(step, GetRiseLowerBoundDays(frame, position));
        t += direction * step;
        if (!SampleForSearch(t, frame, elevation, azimuth, position, refraction))
            return false;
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
    return true;
}

bool TrackableObject::StaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction)
{
    // Without a bound on the object's motion between samples no sampling can
    // rule a crossing out: the pass search decides. Satellite has the bound.
    return false;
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

    // An object keeping pace with the Earth has no passes only when its
    // elevation keeps to one side of the horizon all day; an inclined or
    // drifting one rises and sets once a day for many observers, and its
    // passes are searched as any other's (the coarse and fine steps grow with
    // the altitude, which suits its slow motion across the sky).
    bool geosynchronous = false;
    if (!CanBeVisibleFrom(observer, geosynchronous) &&
        (!geosynchronous || StaysOnOneSideOfHorizon(observer, julianDate, refraction)))
        return false;
    const ObserverFrame frame(observer);
    double elevation = 0.0, azimuth = 0.0;
    if (!GetLookAnglesFrom(julianDate, frame, elevation, azimuth, refraction))
        return false;

    // Once the object is up, a drifting geosynchronous one stays up for as
    // long as its drift takes it across the sky: months, not 20 periods.
    const double passPeriods = geosynchronous ? kGeosynchronousPassPeriods : kSearchPeriods;
    if (elevation < 0.0) {
        if (!FindElevationCrossing(observer, julianDate, pass.aosTime, pass.culminationTime, pass.culminationElevation,
                                   pass.aosAzimuth, true, true, refraction))
            return false;
        if (!FindElevationCrossingWithin(observer, pass.aosTime, pass.losTime, pass.culminationTime,
                                         pass.culminationElevation, pass.losAzimuth, false, true, refraction,
                                         passPeriods))
            return false;
    } else {
        if (!FindElevationCrossingWithin(observer, julianDate, pass.losTime, pass.culminationTime,
                                         pass.culminationElevation, pass.losAzimuth, false, true, refraction,
                                         passPeriods))
            return false;
        if (!FindElevationCrossingWithin(observer, julianDate, pass.aosTime, pass.culminationTime,
                                         pass.culminationElevation, pass.aosAzimuth, false, false, refraction,
                                         passPeriods))
            return false;
    }

    if (culmination)
        FindCulmination(observer, pass.aosTime, pass.losTime, pass.culminationTime, pass.culminationElevation,
                        refraction);
    pass.found = true;

    // Direction of the azimuth early in the pass; the shortest way round
    // decides, so 350 -> 10 through north counts as increasing.
    double a1 = 0.0, a2 = 0.0, e = 0.0;
    if (GetLookAnglesFrom(pass.aosTime, frame, e, a1, refraction) &&
        GetLookAnglesFrom(pass.aosTime + (pass.losTime - pass.aosTime) / 100.0, frame, e, a2, refraction)) {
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
