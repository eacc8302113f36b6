#pragma once
// The abstract base of everything whose position can be computed and whose
// passes over an observer can be predicted (satellites, solar-system bodies).
// A derived class supplies its inertial position and velocity at a Julian date,
// its period and its identity; this class builds the geodetic position, the
// look angles, range and range rate, and the pass search (AOS, LOS,
// culmination, refinement against a horizon mask).
//
// Units: times are Julian dates in UTC (days); angles at this interface are
// degrees; ranges km; range rates km/s; observer positions are
// GeodeticPosition values (radians, metres).
//
// Threads: every operation may run on any thread. The searches keep their
// state in locals and in the caller's records; position computation of a
// derived class is serialised by that class (a satellite's propagator lock).

#include "model/astro/GeodeticPosition.h"
#include "model/core/ObjectId.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/SmartPtr.h"
#include "model/core/SystemTime.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class HorizonMask;
class IntegerRegion;
struct ObserverFrame;

inline constexpr double kSecondDays = 1.0 / 86400.0; // one second in days
inline constexpr double kSiderealDayDays = 0.99726956633; // one turn of the Earth, in days

// Filled by TrackableObject::GetRangeRate.
struct RangeInformation {
    double rangeKm = 0.0;
    double rangeRateKmPerSec = 0.0; // positive when receding
    bool valid = false;
};

// One pass of an object over an observer; a plain value.
struct PassInformation {
    double searchStart = 0.0; // Julian date the search began from
    bool found = false;       // AOS and LOS both found
    bool azimuthIncreasing = true;
    double aosTime = 0.0;
    double losTime = 0.0;
    double aosAzimuth = 0.0; // degrees
    double losAzimuth = 0.0;
    // A pass with an end not known (IsOpenPass): the stretch the search saw
    // it up, from its rise or the earliest time it looked back to, to its
    // set or the latest time it looked ahead to. 0 for other passes.
    double knownFrom = 0.0;
    double knownTo = 0.0;
    double culminationTime = 0.0;
    double culminationElevation = 0.0; // degrees
    // The part of the pass above the observer's horizon mask.
    bool aboveMask = false;
    double maskAosTime = 0.0;
    double maskLosTime = 0.0;
    double maskAosAzimuth = 0.0;
    double maskLosAzimuth = 0.0;
    double maskAosElevation = 0.0;
    double maskLosElevation = 0.0;
    double maskCulminationTime = 0.0;
    double maskCulminationElevation = 0.0;
};

// A pass known by one end: FindNextPass found the other beyond what it
// searched (found false, that end's time and azimuth 0). Known by its rise,
// it lasts beyond anything searched; known by its set, it was up before.
// Checked against a horizon mask, the part above the mask may have an
// unknown end too (its mask time 0).
inline bool IsOpenPass(const PassInformation& pass)
{
    return !pass.found && (pass.aosTime == 0.0) != (pass.losTime == 0.0);
}
inline bool RiseIsUnknown(const PassInformation& pass)
{
    return IsOpenPass(pass) && pass.aosTime == 0.0;
}
inline bool SetIsUnknown(const PassInformation& pass)
{
    return IsOpenPass(pass) && pass.losTime == 0.0;
}

class TrackableObject : public CSmartPtr {
public:
    // Both post the object-usage notification (id, users after the change);
    // posting never blocks. Holds (CHeldPtr) are not announced.
    int32_t AddRef() override;
    int32_t Release() override;
    void MarkDeleted() override;

    // Identity.
    virtual uint32_t GetId() const { return 0; }
    virtual std::string GetIdString() const { return GetName(); }
    virtual void FormatId(std::string& text) const {}
    virtual void FormatRevolutionNumber(std::string& text, double julianDate) const {}
    ObjectId GetObjectId() const { return objectId_; }

    // 0 no state, 1 umbra, 2 penumbra, 3 sunlit.
    virtual int GetEclipseState(double julianDate) { return 0; }

    std::string GetName() const;
    void SetName(const std::string& name);

    // Tooltips: name, longitude and latitude (3 decimals, hemisphere letter),
    // altitude in km with 3 decimals. Longitude and latitude in degrees,
    // altitude in metres.
    virtual void FormatTooltipHtml(std::string& text, double longitudeDeg, double latitudeDeg, double altitudeM) const;
    virtual void FormatTooltipText(std::string& text, double longitudeDeg, double latitudeDeg, double altitudeM) const;

    // Orbit.
    virtual double GetPeriodDays() = 0;
    virtual double GetPeriodMinutes() = 0;
    virtual double GetEccentricity() { return 0.0; }
    virtual int32_t GetRevolutionNumber(double julianDate) { return 0; }

    // Inertial position (km) and velocity (km/s, may be null) at a Julian date
    // in the derived class's frame (TEME for satellites).
    virtual bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) = 0;
    // GetPositionVelocity, then the inertial-to-geodetic conversion at that date.
    virtual bool GetGeodeticPosition(double julianDate, GeodeticPosition& position);
    // Elevation and azimuth (degrees) seen from the observer; with refraction
    // the elevation is raised by the standard atmospheric refraction.
    virtual bool GetLookAngles(double julianDate, const GeodeticPosition& observer, double& elevationDeg,
                               double& azimuthDeg, bool refraction);
    virtual bool GetLookAnglesAndPosition(double julianDate, const GeodeticPosition& observer, double& elevationDeg,
                                          double& azimuthDeg, GeodeticPosition& position, bool refraction);
    // The same from an observer frame computed once (model/astro/Geometry.h):
    // the pass search samples through these. The base class calls the two
    // above with the frame's position; Satellite uses the frame directly.
    virtual bool GetLookAnglesFrom(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                   double& azimuthDeg, bool refraction);
    virtual bool GetLookAnglesAndPositionFrom(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                              double& azimuthDeg, GeodeticPosition& position, bool refraction);
    // A sample of the crossing search: the look angles and a position that
    // sizes its next step (altitude and ground point). By default
    // GetLookAnglesAndPositionFrom; Satellite converts to geodetic
    // coordinates in closed form (EcefToGeodeticClosedForm, within half a
    // metre), which moves the search's samples by microseconds at most.
    virtual bool SampleForSearch(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                 double& azimuthDeg, GeodeticPosition& position, bool refraction)
    {
        return GetLookAnglesAndPositionFrom(julianDate, observer, elevationDeg, azimuthDeg, position, refraction);
    }
    // Distance (km) between the object's and the observer's inertial positions.
    virtual bool GetRange(double julianDate, const GeodeticPosition& observer, double& rangeKm);
    // Range at t and its change over the range-rate step (seconds).
    virtual bool GetRangeRate(double julianDate, const GeodeticPosition& observer, RangeInformation& range);

    // --- Pass search (PassSearch.cpp) -------------------------------------
    // The pass in progress at t, or the next one: AOS and LOS where the
    // elevation crosses 0, culmination refined when asked. False when the
    // object cannot be seen from the observer or a crossing is not found
    // within 20 periods. An object keeping pace with the Earth is searched day
    // by day: days its elevation certainly keeps to one side of the horizon
    // (DaysOnOneSideOfHorizon) are passed over whole, so a drifting one is
    // followed for months at the cost of a few days. Its rise is searched
    // within 20 periods; the other end of a pass it has found, or is in,
    // within kGeosynchronousPassPeriods. A pass whose set lies beyond that is
    // still reported, by its rise, and a pass in progress whose rise lies
    // further back than that, by its set: the result is true with found
    // false, the unknown end's time and azimuth 0, knownFrom and knownTo the
    // stretch seen and the culmination of the part searched (IsOpenPass).
    // Crossings are reported on a fixed grid of times (a hundredth of a
    // second apart, the first grid time past the crossing), so a pass found
    // from any start has the same AOS and LOS to the last bit.
    static constexpr double kGeosynchronousPassPeriods = 400.0;
    virtual bool FindNextPass(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                              bool refraction, bool culmination);
    // The part of a found pass above the mask (mask AOS/LOS/culmination);
    // of an open pass, the part of the stretch known, an end of the pass
    // that is not known staying 0.
    virtual bool RefinePassWithHorizonMask(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                           const CSharedPtr<HorizonMask>& mask);
    // Refines (tm, em) to the highest elevation in (lo, hi) to about a second.
    virtual void FindCulmination(const GeodeticPosition& observer, double lo, double hi, double& culminationTime,
                                 double& culminationElevation, bool refraction);
    // RefinePassWithHorizonMask of a found pass or of an open one; false for
    // a record without a pass.
    virtual bool CheckPassAgainstMask(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                                      const CSharedPtr<HorizonMask>& mask);
    // The first pass from t0 on that is visible above the mask (any pass
    // without a mask), searching at most 20 days. An open pass counts when
    // its stretch known is visible; nothing is searched after one whose set
    // is not known.
    virtual bool FindPassFrom(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                              bool refraction, const CSharedPtr<HorizonMask>& mask);
    // The time the elevation crosses 0 (rising when startBelow, else setting),
    // forward or backward from t0, within 20 periods; updates the running
    // culmination with the coarse samples.
    virtual bool FindElevationCrossing(const GeodeticPosition& observer, double startTime, double& crossingTime,
                                       double& culminationTime, double& culminationElevation, double& azimuthDeg,
                                       bool startBelow, bool forward, bool refraction);
    // The same within spanPeriods periods of t0.
    bool FindElevationCrossingWithin(const GeodeticPosition& observer, double startTime, double& crossingTime,
                                     double& culminationTime, double& culminationElevation, double& azimuthDeg,
                                     bool startBelow, bool forward, bool refraction, double spanPeriods);
    // False when the orbit alone rules passes out for the observer. With the
    // geosynchronous flag set the orbit keeps pace with the Earth and the
    // answer is not final: FindNextPass then asks StaysOnOneSideOfHorizon.
    virtual bool CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous);
    // For an object that keeps pace with the Earth: true when its elevation
    // (with refraction when asked) stays above the horizon, or stays below it,
    // for one whole sidereal day from julianDate, so that no pass begins or
    // ends; false when it may cross (then its passes are searched). The base
    // class knows no bound on the motion and always answers false.
    virtual bool StaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction);
    // For an object keeping pace with the Earth: a span (days) from
    // julianDate, forward or backward, within which its elevation certainly
    // keeps to one side of the horizon, at least one sidereal day and at most
    // maxDays; *above (when given) says which side. 0 when it may cross
    // within the first sidereal day; then *sureDays (when given, forward
    // only, else 0) is the span from julianDate that still certainly keeps
    // to one side. The base class knows no bound: 0.
    virtual double DaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction,
                                          bool forward, double maxDays, bool* above = nullptr,
                                          double* sureDays = nullptr)
    {
        if (sureDays)
            *sureDays = 0.0;
        return 0.0;
    }
    // Coarse step per cos(elevation) and fine step per degree, in days.
    virtual double GetCoarseStepFactor(const GeodeticPosition& position) { return 0.03; }
    virtual double GetFineStepFactor(const GeodeticPosition& position) { return 0.001; }
    // A time (days) within which the object, at the given position and below
    // the observer's horizon, certainly cannot rise; the search for a rise may
    // step that far at once. 0 (no bound) by default.
    virtual double GetRiseLowerBoundDays(const ObserverFrame& observer, const GeodeticPosition& position)
    {
        return 0.0;
    }

    // The element snapshot (zeros for objects without mean elements).
    virtual MeanElements GetMeanElements() { return MeanElements{}; }
    // The element-set epoch (2000-01-01 00:00 for objects without one).
    virtual void GetEpoch(SystemTime& epoch);

    // The mask refinement on a region already copied from the mask; the
    // region test takes (azimuth x 60, elevation x 60) rounded. Public for the
    // callers that hold a mask's region rather than the mask.
    bool RefinePassWithRegion(const GeodeticPosition& observer, PassInformation& pass, bool refraction,
                              const IntegerRegion& region);

    double GetRangeRateStepSeconds() const { return rangeRateStepSeconds_; }

protected:
    TrackableObject() = default;
    ~TrackableObject() override = default;

    void SetObjectId(ObjectId id) { objectId_ = id; }
    void SetRangeRateStepSeconds(double seconds) { rangeRateStepSeconds_ = seconds; }

private:
    enum class CrossingSearch { Found, NotFound, Failed };
    // FindElevationCrossingWithin over a span in days; Failed when a sample
    // cannot be computed.
    CrossingSearch SearchElevationCrossing(const GeodeticPosition& observer, double startTime, double& crossingTime,
                                           double& culminationTime, double& culminationElevation, double& azimuthDeg,
                                           bool startBelow, bool forward, bool refraction, double spanDays);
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
    // sampled: every local maximum of the days looked at (all of a pass of a
    // month, else a month's worth spread over it and a golden-section search
    // for the best day around each that is better than its neighbours),
    // then refined to the second around the best sample.
    void FindLongPassCulmination(const GeodeticPosition& observer, double aos, double los, double& culminationTime,
                                 double& culminationElevation, bool refraction);

    mutable std::mutex nameMutex_; // the name may change while views read it
    std::string name_;
    ObjectId objectId_ = kNoObjectId;
    double rangeRateStepSeconds_ = 1.0;
};
