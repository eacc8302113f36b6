#pragma once
// The pass search of a trackable object over an observer: elevation crossings,
// the culmination and the refinement of a pass against the observer's horizon
// mask. The object answers what the search asks of it (positions, look
// angles, whether its orbit can be seen, how far it may step); a search is a
// short-lived value made for one object.
//
// Units: times are Julian dates in UTC (days), angles degrees, observer
// positions GeodeticPosition values (radians, metres).
//
// Threads: any thread; the search keeps its state in locals and in the
// caller's records, the object serialises its own position computation.

#include "model/core/SmartPtr.h"
#include "model/objects/TrackableObject.h"

class HorizonMask;
class HorizonMaskFloor;
class IntegerRegion;
class Satellite;

class PassSearch {
public:
    // How far the other end of a pass of an object keeping pace with the
    // Earth is searched, in its periods (see FindNextPass).
    static constexpr double kGeosynchronousPassPeriods = 400.0;

    explicit PassSearch(TrackableObject& object);

    // The pass in progress at t, or the next one: AOS and LOS where the
    // elevation crosses 0, culmination refined when asked. False when the
    // object cannot be seen from the observer or a crossing is not found
    // within 20 periods. An object keeping pace with the Earth is searched day
    // by day: days its elevation certainly keeps to one side of the horizon
    // (a satellite's HorizonWalk) are passed over whole, so a drifting one is
    // followed for months at the cost of a few days. Its rise is searched
    // within 20 periods; the other end of a pass it has found, or is in,
    // within kGeosynchronousPassPeriods. A pass whose set lies beyond that is
    // still reported, by its rise, and a pass in progress whose rise lies
    // further back than that, by its set: the result is true with found
    // false, the unknown end's time and azimuth 0, knownFrom and knownTo the
    // stretch seen and the culmination of the part searched (IsOpenPass).
    // Crossings are reported on a fixed grid of times (a hundredth of a
    // second apart, the first grid time past the crossing), so a pass found
    // from any start has the same AOS and LOS to the last bit. A satellite
    // whose element set cannot be propagated gives false with only
    // searchStart and found set. With refraction a satellite's orbit can be
    // seen where it reaches over the apparent horizon
    // (Satellite::OrbitReachesLatitude).
    bool FindNextPass(const GeodeticPosition& observer, double julianDate, PassInformation& pass, bool refraction,
                      bool culmination);
    // The part of a found pass above the mask (mask AOS/LOS/culmination);
    // of an open pass, the part of the stretch known, an end of the pass
    // that is not known staying 0.
    bool RefinePassWithHorizonMask(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                   const CSharedPtr<HorizonMask>& mask);
    // Refines (tm, em) to the top nearest tm in [lo, hi], placed on the 10 ms
    // grid of the crossings: the same top from any tm below it. Nothing
    // changes when tm lies outside (lo, hi) or a sample fails.
    void FindCulmination(const GeodeticPosition& observer, double lo, double hi, double& culminationTime,
                         double& culminationElevation, bool refraction);
    // The same from an observer frame the caller has made already.
    void FindCulminationFrom(const ObserverFrame& frame, double lo, double hi, double& culminationTime,
                             double& culminationElevation, bool refraction);
    // RefinePassWithHorizonMask of a found pass or of an open one; false for
    // a record without a pass.
    bool CheckPassAgainstMask(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                              const CSharedPtr<HorizonMask>& mask);
    // The first pass from t0 on that is visible above the mask (any pass
    // without a mask), searching at most 20 days. An open pass counts when
    // its stretch known is visible; nothing is searched after one whose set
    // is not known.
    bool FindPassFrom(const GeodeticPosition& observer, double julianDate, PassInformation& pass, bool refraction,
                      const CSharedPtr<HorizonMask>& mask);
    // The time the elevation crosses 0 (rising when startBelow, else setting),
    // forward or backward from t0, within 20 periods; updates the running
    // culmination with the coarse samples.
    bool FindElevationCrossing(const GeodeticPosition& observer, double startTime, double& crossingTime,
                               double& culminationTime, double& culminationElevation, double& azimuthDeg,
                               bool startBelow, bool forward, bool refraction);
    // The same within spanPeriods periods of t0.
    bool FindElevationCrossingWithin(const GeodeticPosition& observer, double startTime, double& crossingTime,
                                     double& culminationTime, double& culminationElevation, double& azimuthDeg,
                                     bool startBelow, bool forward, bool refraction, double spanPeriods);
    // The mask refinement on a region and its floor already copied from the
    // mask (HorizonMask::CopyRegion); a direction is tested as
    // HorizonMask::RegionHolds tests it. The part starts at the first whole
    // second from the rise that is above the mask and ends at the last before
    // the set (model/search/MaskPartWalk.h).
    bool RefinePassWithRegion(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                              const IntegerRegion& region, const HorizonMaskFloor& floor);

private:
    enum class CrossingSearch { Found, NotFound, Failed };
    // A seed for FindCulmination of the part above the mask, from..to, of a
    // pass whose top lies outside it (or is not known).
    void SeedMaskCulmination(const GeodeticPosition& observer, PassInformation& pass, double from, double to,
                             bool refraction);
    // HorizonWalk::DaysOnOneSideOfHorizon of a satellite; 0 (no day known to
    // keep its side, *sureDays 0) for any other object.
    double DaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction, bool forward,
                                  double maxDays, bool* above = nullptr, double* sureDays = nullptr);
    // FindElevationCrossing from an observer frame already made (the pass
    // search's samples all look from one).
    bool FindElevationCrossingFrom(const ObserverFrame& frame, double startTime, double& crossingTime,
                                   double& culminationTime, double& culminationElevation, double& azimuthDeg,
                                   bool startBelow, bool forward, bool refraction);
    // FindElevationCrossingWithin over a span in days, from an observer
    // frame; Failed when a sample cannot be computed.
    CrossingSearch SearchElevationCrossing(const ObserverFrame& frame, double startTime, double& crossingTime,
                                           double& culminationTime, double& culminationElevation, double& azimuthDeg,
                                           bool startBelow, bool forward, bool refraction, double spanDays);
    // A coarse sample of a crossing search below the horizon: time,
    // elevation, altitude (km) and whether the step to it was one no rise can
    // lie in (GetRiseLowerBoundDays).
    struct CoarseSample {
        double time;
        double elevation;
        double altitudeKm;
        bool provenStep;
    };
    // The highest a satellite's elevation can reach between two coarse
    // samples (degrees), from what its orbit allows (model/search/SkyMotion.h).
    double HighestBetweenSamples(double observerRadiusKm, const CoarseSample& a, const CoarseSample& b,
                                 bool refraction);
    // A top above the horizon between coarse samples below it: count (2 or
    // 3) samples in search order, the highest next to last. Found with the
    // crossing placed as any crossing, the top fed to the culmination;
    // NotFound when no stretch between them can reach the horizon.
    CrossingSearch SearchTopBetweenSamples(const ObserverFrame& frame, const CoarseSample* coarse, int count,
                                           double& crossingTime, double& culminationTime,
                                           double& culminationElevation, double& azimuthDeg, bool refraction);
    // The same for an object keeping pace with the Earth, day by day, passing
    // over the days it certainly keeps to its side of the horizon.
    // firstClearDays: what DaysOnOneSideOfHorizon already said of startTime
    // (negative: not asked yet; 0: the first day is searched without asking,
    // as when it is known to cross). *skipped is set when a day was passed
    // over.
    CrossingSearch SearchGeosynchronousCrossing(const GeodeticPosition& observer, double startTime,
                                                double& crossingTime, double& culminationTime,
                                                double& culminationElevation, double& azimuthDeg, bool startBelow,
                                                bool forward, bool refraction, double spanDays,
                                                double firstClearDays, bool& skipped);
    // FindNextPass for an object keeping pace with the Earth (AOS, LOS and
    // culmination); an end beyond the window is left 0 and the stretch known
    // is given.
    bool FindGeosynchronousPass(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                                bool refraction, bool culmination);
    // The highest elevation of a pass of days whose days were not all
    // sampled: the best of all its days' tops (model/search/LongPassTop.h),
    // placed on the crossings' grid.
    void FindLongPassCulmination(const GeodeticPosition& observer, double aos, double los, double& culminationTime,
                                 double& culminationElevation, bool refraction);

    TrackableObject& object_;
    Satellite* const satellite_; // the object when it is a satellite
    // What the rise search's top test takes of a satellite's orbit, asked
    // once (negative: not yet).
    double riseEccentricity_ = -1.0;
};
