// The tracking view's remote text commands: TRACK, TRACKING,
// TRACKING_STATUS and TRACKING_STATUS_EXT0. Anything they do not answer
// goes on to the base views' commands. User-interface thread.

#include "tracking/view/ViewTracking.h"

#include "model/core/Numbers.h"
#include "model/objects/Satellite.h"

#include <QStringList>

namespace {

// "TRACKING_STATUS|id|jd|az|el|range|rate|lon|lat|alt|cmdAz|cmdEl|repAz|repEl".
std::string StatusFields(const char* keyword, const TrackingStatusValues& v)
{
    return StrFormat("%s|%d|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f", keyword, static_cast<int32_t>(v.id), v.julianDate,
                     v.azimuth, v.elevation, v.rangeKm, v.rangeRateKmPerSec, v.longitude, v.latitude, v.altitudeKm,
                     v.commandedAzimuth, v.commandedElevation, v.reportedAzimuth, v.reportedElevation);
}

} // namespace

bool ViewTracking::ExecuteCommand(const QString& arguments, QString& reply)
{
    QString own;
    if (ExecuteTrackingCommand(arguments, own)) {
        reply = own;
        return true;
    }
    return ViewBaseTextual::ExecuteCommand(arguments, reply);
}

bool ViewTracking::ExecuteTrackingCommand(const QString& arguments, QString& reply)
{
    const QStringList fields = arguments.split(QLatin1Char('|'));
    const QString keyword = fields.value(0).trimmed();
    if (keyword.compare(QLatin1String("TRACK"), Qt::CaseInsensitive) == 0)
        return ExecuteTrackCommand(fields.value(1).trimmed());
    if (keyword.compare(QLatin1String("TRACKING"), Qt::CaseInsensitive) == 0) {
        const ObjectId tracked = ResolveTrackedObject();
        if (tracked == kNoObjectId)
            return false;
        if (IsSatelliteId(tracked))
            reply = QString::fromStdString(StrFormat("%d", static_cast<int>(GetIdIndex(tracked))));
        else
            reply = QString::fromStdString(ObjectName(tracked));
        return true;
    }
    const bool status = keyword.compare(QLatin1String("TRACKING_STATUS"), Qt::CaseInsensitive) == 0;
    const bool extended = keyword.compare(QLatin1String("TRACKING_STATUS_EXT0"), Qt::CaseInsensitive) == 0;
    if (!status && !extended)
        return false;
    TrackingStatusValues values;
    if (!GetTrackingStatus(values))
        return false;
    std::string text = StatusFields(extended ? "TRACKING_STATUS_EXT0" : "TRACKING_STATUS", values);
    if (extended)
        text += StrFormat("|%d", values.belowMask ? 1 : 0);
    reply = QString::fromStdString(text);
    return true;
}

bool ViewTracking::ExecuteTrackCommand(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (name.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) {
        ArmTrackingOff();
        return true;
    }
    const ObjectId id = FindObjectIdByName(name);
    if (id == kNoObjectId || !HoldsObject(id))
        return false;
    // The host's change of the tracked object cancels a pending TRACK|OFF.
    SendTrackedObjectTLE(id);
    RequestRecalc();
    return true;
}

ObjectId ViewTracking::ResolveTrackedObject()
{
    const ObjectId tracked = host_->TrackedObject();
    if (tracked == kNoObjectId)
        return kNoObjectId;
    if (!HoldsObject(tracked)) {
        SendTrackedObjectTLE(kNoObjectId);
        RequestRecalc();
        return kNoObjectId;
    }
    return tracked;
}

bool ViewTracking::GetTrackingStatus(TrackingStatusValues& values)
{
    const ObjectId tracked = resolvedTracked_.load();
    if (tracked == kNoObjectId || !IsSatelliteId(tracked))
        return false;
    Committed state;
    {
        std::lock_guard lock(SettingsLock());
        state.julianDate = committed_.julianDate;
        state.center = committed_.center;
        state.centerValid = committed_.centerValid;
        state.refraction = committed_.refraction;
        state.settings.reportWithoutOffsets = committed_.settings.reportWithoutOffsets;
        state.mask = committed_.mask;
        state.hasMask = committed_.hasMask;
    }
    CSharedPtr<SatelliteInstance> instance;
    {
        std::lock_guard lock(InstanceGroupLock());
        instance = GetSatelliteGroup().Lookup(tracked);
    }
    Satellite* satellite = instance ? instance->GetSatellite() : nullptr;
    if (!satellite || !state.centerValid)
        return false;

    values.id = tracked;
    values.julianDate = state.julianDate;
    GeodeticPosition position;
    if (!satellite->GetLookAnglesAndPosition(state.julianDate, state.center, values.elevation, values.azimuth,
                                             position, state.refraction))
        return false;
    values.longitude = position.GetLongitudeDeg();
    values.latitude = position.GetLatitudeDeg();
    values.altitudeKm = position.GetAltitudeKm();
    RangeInformation range;
    if (satellite->GetRangeRate(state.julianDate, state.center, range)) {
        values.rangeKm = range.rangeKm;
        values.rangeRateKmPerSec = range.rangeRateKmPerSec;
    }
    const AntennaPositionMemory& memory = host_->Positions();
    const bool withoutOffsets = state.settings.reportWithoutOffsets != 0;
    values.commandedAzimuth =
        (withoutOffsets ? memory.commandedAzimuthWithoutOffsets : memory.commandedAzimuth).load();
    values.commandedElevation =
        (withoutOffsets ? memory.commandedElevationWithoutOffsets : memory.commandedElevation).load();
    values.reportedAzimuth = memory.reportedAzimuth.load();
    values.reportedElevation = memory.reportedElevation.load();
    values.belowMask = state.hasMask && state.mask && state.mask->IsBelowMask(values.elevation, values.azimuth);
    return true;
}
