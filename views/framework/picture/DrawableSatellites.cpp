/*
 * Decides whether an object's position can be drawn, and words the warnings for satellites that
 * cannot be.
 */
#include "views/framework/picture/DrawableSatellites.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <cmath>

// The position may already be written when the answer is false, so callers should use it only on
// true.
bool DrawablePosition(TrackableObject& object, double julianDate, bool aboveSurface, GeodeticPosition& position)
{
    if (!object.GetGeodeticPosition(julianDate, position))
        return false;
    // Anything else would make NaN markers, tracks and footprints.
    if (!std::isfinite(position.GetLongitude()) || !std::isfinite(position.GetLatitude()) ||
        !std::isfinite(position.GetAltitude()))
        return false;
    // Altitude 0 still counts as drawable; without aboveSurface, negative altitudes pass too.
    return !aboveSurface || position.GetAltitude() >= 0;
}

std::string MissingSatelliteWarning(const SatelliteInstance& instance)
{
    return FormatStringId(IDS_REMOVED_INVALID_SATELLITE, int(instance.GetCatalogNumber()));
}

std::string UnusableSatelliteWarning(const Satellite& satellite, bool named)
{
    // The named text takes the number first, then the name.
    if (named)
        return FormatStringId(IDS_REMOVED_INVALID_SATELLITE_NAMED, int(satellite.GetCatalogNumber()),
                              satellite.GetName().c_str());
    return FormatStringId(IDS_REMOVED_INVALID_SATELLITE, int(satellite.GetCatalogNumber()));
}
