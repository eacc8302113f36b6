// The tooltips of satellites and bodies at the position a view stored in its
// instance of them. They live here, not beside the objects, because the
// instances sit below the objects in the engine's folder order.

#include "model/bodies/SPICEBody.h"
#include "model/instances/TrackableObjectInstance.h"
#include "model/objects/Satellite.h"

namespace {

// The object's tooltip at the instance's latest position; empty without one.
std::string TooltipAtInstance(const TrackableObject& object, const TrackableObjectInstance& instance)
{
    double longitudeDeg = 0.0, latitudeDeg = 0.0, altitudeM = 0.0;
    if (!instance.GetSelectionRange(&longitudeDeg, &latitudeDeg, &altitudeM, nullptr, nullptr))
        return {};
    std::string text;
    object.FormatTooltipText(text, longitudeDeg, latitudeDeg, altitudeM);
    return text;
}

} // namespace

std::string Satellite::FormatTooltipAtInstance(const TrackableObjectInstance& instance) const
{
    return TooltipAtInstance(*this, instance);
}

std::string SPICEBody::FormatTooltipAtInstance(const TrackableObjectInstance& instance) const
{
    return TooltipAtInstance(*this, instance);
}
