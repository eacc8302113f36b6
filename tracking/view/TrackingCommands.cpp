// The tracking view's remote text commands: TRACK, TRACKING,
// TRACKING_STATUS and TRACKING_STATUS_EXT0. Anything they do not answer
// goes on to the base views' commands; the tracking itself is the
// controller's. User-interface thread.

#include "tracking/view/ViewTracking.h"

#include "model/core/Numbers.h"
#include "views/framework/ViewServices.h"

#include <QStringList>

namespace {

// "TRACKING_STATUS|id|jd|az|el|range|rate|lon|lat|alt|cmdAz|cmdEl|repAz|repEl".
std::string StatusFields(const char* keyword, const TrackingStatusValues& v)
{
    // Arguments are matched to the format by position only: one %s, one %d, then twelve %f. A
    // field added or moved must change in both places. %f prints six decimals, so the Julian date
    // steps by a millionth of a day, about 0.09 seconds.
    return StrFormat("%s|%d|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f", keyword, static_cast<int32_t>(v.id), v.julianDate,
                     v.azimuth, v.elevation, v.rangeKm, v.rangeRateKmPerSec, v.longitude, v.latitude, v.altitudeKm,
                     v.commandedAzimuth, v.commandedElevation, v.reportedAzimuth, v.reportedElevation);
}

} // namespace

bool ViewTracking::ExecuteCommand(const QString& arguments, QString& reply)
{
    QString own;
    // A handled command overwrites the reply even when it has nothing to say, so a successful
    // TRACK answers with an empty string. An unhandled one leaves the caller's reply untouched for
    // the base view.
    if (ExecuteTrackingCommand(arguments, own)) {
        reply = own;
        return true;
    }
    return ViewBaseTextual::ExecuteCommand(arguments, reply);
}

bool ViewTracking::ExecuteTrackingCommand(const QString& arguments, QString& reply)
{
    // value() gives an empty string past the end of the list, so a bare "TRACK" arrives below as
    // an empty name and is refused. "track| Moon " gives the keyword "track" and the name "Moon".
    const QStringList fields = arguments.split(QLatin1Char('|'));
    const QString keyword = fields.value(0).trimmed();
    if (keyword.compare(QLatin1String("TRACK"), Qt::CaseInsensitive) == 0)
        return ExecuteTrackCommand(fields.value(1).trimmed());
    if (keyword.compare(QLatin1String("TRACKING"), Qt::CaseInsensitive) == 0) {
        // Not a plain read: an object the view no longer holds is dropped from tracking here.
        const ObjectId tracked = controller_->ResolveTrackedObject();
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
    if (!controller_->GetTrackingStatus(values))
        return false;
    std::string text = StatusFields(extended ? "TRACKING_STATUS_EXT0" : "TRACKING_STATUS", values);
    // Appended last, so the first fourteen fields sit at the same positions in both replies.
    if (extended)
        text += StrFormat("|%d", values.belowMask ? 1 : 0);
    reply = QString::fromStdString(text);
    return true;
}

bool ViewTracking::ExecuteTrackCommand(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Must be read before either branch changes anything, since MarkTrackedObjectChange compares
    // against it.
    const ObjectId saved = controller_->DocumentTrackedObject();
    if (name.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) {
        // Tracking goes on until the timer fires, but the document's object becomes none at once,
        // so the change can be marked right away.
        controller_->ArmTrackingOff();
        MarkTrackedObjectChange(saved);
        return true;
    }
    const ObjectId id = FindObjectIdByName(name);
    if (id == kNoObjectId || !HoldsObject(id))
        return false;
    // A name is a choice of what to track: it calls a pending TRACK|OFF off.
    controller_->Track(id);
    MarkTrackedObjectChange(saved);
    return true;
}

void ViewTracking::MarkTrackedObjectChange(ObjectId saved)
{
    // Choosing the object already tracked leaves the document unmodified, unless a pending off had
    // made the saved value none.
    if (controller_->DocumentTrackedObject() != saved)
        CurrentViewServices().SetModified();
}
