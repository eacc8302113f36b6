/*
 * Joins the position stored in the instance with the text the object makes of it.
 */
#include "model/instances/InstanceTooltips.h"

#include "model/instances/TrackableObjectInstance.h"
#include "model/objects/TrackableObject.h"

std::string FormatTooltipAtInstance(const TrackableObject& object, const TrackableObjectInstance& instance)
{
    double longitudeDeg = 0.0, latitudeDeg = 0.0, altitudeM = 0.0;
    // The last two outputs are passed as null because the text needs only the position.
    if (!instance.GetSelectionRange(&longitudeDeg, &latitudeDeg, &altitudeM, nullptr, nullptr))
        return {};
    std::string text;
    object.FormatTooltipText(text, longitudeDeg, latitudeDeg, altitudeM);
    return text;
}
