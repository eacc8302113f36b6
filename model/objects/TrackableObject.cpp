/*
 * Supplies the shared behaviour of objects whose position can be computed, building everything on
 * the derived class's GetPositionVelocity. Geodetic position, look angles and range start from
 * that one call, and a failure there comes back as false. The look-angle variants funnel through
 * virtual calls into GetLookAnglesAndPosition, so an override further down also serves the
 * variants above it. Reference changes are announced with the object's id, and the name has a
 * mutex of its own.
 */
#include "model/objects/TrackableObject.h"

#include "model/core/Formatting.h"
#include "model/astro/Geometry.h"
#include "model/core/Notifications.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "model/astro/TimeHelpers.h"

#include <cmath>

int32_t TrackableObject::AddRef()
{
    // The announced user count and the returned reference count both come from this one result, so
    // a change on another thread cannot make them disagree.
    const uint64_t counts = AddCounts(kRefUnit);
    PostObjectUsageChanged(objectId_, Users(counts));
    return Refs(counts);
}

int32_t TrackableObject::Release()
{
    // The object may be gone once the count has dropped.
    const ObjectId id = objectId_;
    const uint64_t counts = DropCounts(kRefUnit);
    PostObjectUsageChanged(id, Users(counts));
    return Refs(counts);
}

void TrackableObject::MarkDeleted()
{
    CSmartPtr::MarkDeleted();
}

std::string TrackableObject::GetName() const
{
    // The copy is made under the lock; a returned reference could be read while SetName rewrites
    // the string.
    std::lock_guard lock(nameMutex_);
    return name_;
}

void TrackableObject::SetName(const std::string& name)
{
    std::lock_guard lock(nameMutex_);
    name_ = name;
}

namespace {

// Both formats must take three strings, a double and a string, in that order. Altitude arrives in
// metres: 420500 prints as 420.500.
void FormatTooltip(std::string& text, const char* format, const std::string& name, double longitudeDeg,
                   double latitudeDeg, double altitudeM)
{
    std::string longitude, latitude;
    FormatLongitude(longitudeDeg, longitude, 3, true);
    FormatLatitude(latitudeDeg, latitude, 3, true);
    text = StrFormat(format, name.c_str(), longitude.c_str(), latitude.c_str(), altitudeM / 1000.0,
                     LoadStringText(IDS_UNIT_KM));
}

} // namespace

void TrackableObject::FormatTooltipHtml(std::string& text, double longitudeDeg, double latitudeDeg,
                                        double altitudeM) const
{
    FormatTooltip(text, "%s<br />%s<br />%s<br />%1.3f %s", GetName(), longitudeDeg, latitudeDeg, altitudeM);
}

void TrackableObject::FormatTooltipText(std::string& text, double longitudeDeg, double latitudeDeg,
                                        double altitudeM) const
{
    FormatTooltip(text, "%s\n%s\n%s\n%1.3f %s", GetName(), longitudeDeg, latitudeDeg, altitudeM);
}

bool TrackableObject::GetGeodeticPosition(double julianDate, GeodeticPosition& position)
{
    double positionKm[3];
    if (!GetPositionVelocity(julianDate, positionKm, nullptr))
        return false;
    return position.FromCartesian(julianDate, positionKm);
}

bool TrackableObject::GetLookAngles(double julianDate, const GeodeticPosition& observer, double& elevationDeg,
                                    double& azimuthDeg, bool refraction)
{
    GeodeticPosition position;
    return GetLookAnglesAndPosition(julianDate, observer, elevationDeg, azimuthDeg, position, refraction);
}

bool TrackableObject::GetLookAnglesAndPosition(double julianDate, const GeodeticPosition& observer,
                                               double& elevationDeg, double& azimuthDeg, GeodeticPosition& position,
                                               bool refraction)
{
    // On failure the angles keep the caller's values.
    if (!GetGeodeticPosition(julianDate, position))
        return false;
    ComputeLookAngles(observer, position, elevationDeg, azimuthDeg, refraction);
    return true;
}

bool TrackableObject::GetLookAnglesFrom(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                        double& azimuthDeg, bool refraction)
{
    return GetLookAngles(julianDate, observer.position, elevationDeg, azimuthDeg, refraction);
}

bool TrackableObject::GetLookAnglesAndPositionFrom(double julianDate, const ObserverFrame& observer,
                                                   double& elevationDeg, double& azimuthDeg,
                                                   GeodeticPosition& position, bool refraction)
{
    return GetLookAnglesAndPosition(julianDate, observer.position, elevationDeg, azimuthDeg, position, refraction);
}

bool TrackableObject::GetRange(double julianDate, const GeodeticPosition& observer, double& rangeKm)
{
    double objectKm[3];
    if (!GetPositionVelocity(julianDate, objectKm, nullptr))
        return false;
    double observerKm[3];
    // The observer is placed at the same date because its inertial position turns with the Earth;
    // the range rate therefore includes that motion.
    observer.ToCartesian(julianDate, observerKm);
    rangeKm = PointDistance(objectKm, observerKm);
    return true;
}

// A forward difference: ranges of 1000 km and 1007 km one second apart give +7 km/s, receding. The
// range reported is the one at julianDate, and the step must not be zero, as it divides.
bool TrackableObject::GetRangeRate(double julianDate, const GeodeticPosition& observer, RangeInformation& range)
{
    // Cleared first, so a failed call cannot leave an earlier result marked valid.
    range.valid = false;
    double r1 = 0.0, r2 = 0.0;
    const double step = rangeRateStepSeconds_;
    if (!GetRange(julianDate, observer, r1) || !GetRange(julianDate + step * kSecondDays, observer, r2))
        return false;
    range.rangeRateKmPerSec = (r2 - r1) / step;
    range.rangeKm = r1;
    range.valid = true;
    return true;
}

// Rules nothing out by default and leaves the flag as the caller set it.
bool TrackableObject::CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous)
{
    return true;
}

void TrackableObject::GetEpoch(SystemTime& epoch)
{
    // Resets the fields not assigned below, so no time of day from the caller survives.
    epoch = SystemTime{};
    epoch.year = 2000;
    epoch.month = 1;
    epoch.day = 1;
}
