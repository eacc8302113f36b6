#pragma once
// The abstract base of everything whose position can be computed and whose
// passes over an observer can be predicted (satellites, solar-system bodies).
// A derived class supplies its inertial position and velocity at a Julian date,
// its period and its identity; this class builds the geodetic position, the
// look angles, range and range rate, and answers what the pass search
// (model/search/PassSearch.h) asks of an object.
//
// Units: times are Julian dates in UTC (days); angles at this interface are
// degrees; ranges km; range rates km/s; observer positions are
// GeodeticPosition values (radians, metres).
//
// Threads: every operation may run on any thread; position computation of a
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

    // --- What the pass search asks (model/search/PassSearch.h) ----------
    // False when the orbit alone rules passes out for the observer. With the
    // geosynchronous flag set the orbit keeps pace with the Earth and the
    // answer is not final: the search then walks its days (a satellite's
    // model/search/HorizonWalk.h).
    virtual bool CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous);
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

    double GetRangeRateStepSeconds() const { return rangeRateStepSeconds_; }

protected:
    TrackableObject() = default;
    ~TrackableObject() override = default;

    void SetObjectId(ObjectId id) { objectId_ = id; }
    void SetRangeRateStepSeconds(double seconds) { rangeRateStepSeconds_ = seconds; }

private:
    mutable std::mutex nameMutex_; // the name may change while views read it
    std::string name_;
    ObjectId objectId_ = kNoObjectId;
    double rangeRateStepSeconds_ = 1.0;
};
