#include "views/graphics/plots/AltitudeSettings.h"

#include "model/core/Xml.h"
#include "views/graphics/plots/AltitudeGeometry.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

bool ParseFiniteDouble(const char* text, double& value)
{
    if (!text)
        return false;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || stop != end || begin == end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

void AltitudeSettings::Save(pugi::xml_node& properties) const
{
    SetAttributeInt(properties, "ALTITUDE", showAltitudeGrid ? 1 : 0);
    SetAttributeInt(properties, "LON_LAT", showLonLatGrid ? 1 : 0);
    SetAttributeInt(properties, "LONGITUDE", longitudeAxis ? 1 : 0);
    SetAttributeInt(properties, "COLOR_BACKGROUND", backgroundColor);
    SetAttributeInt(properties, "COLOR_ALTITUDE_GRID", altitudeGridColor);
    SetAttributeInt(properties, "COLOR_LONLAT_GRID", lonLatGridColor);
    SetAttributeDoubleExact(properties, "ALTITUDE_MIN_KM", minimumAltitudeKm);
    SetAttributeDoubleExact(properties, "ALTITUDE_MAX_KM", maximumAltitudeKm);
}

void AltitudeSettings::Load(const pugi::xml_node& properties)
{
    int flag = 0;
    if (GetAttributeInt(properties, "ALTITUDE", flag))
        showAltitudeGrid = flag != 0;
    if (GetAttributeInt(properties, "LON_LAT", flag))
        showLonLatGrid = flag != 0;
    if (GetAttributeInt(properties, "LONGITUDE", flag))
        longitudeAxis = flag != 0;
    uint32_t color = 0;
    if (GetAttributeDWord(properties, "COLOR_BACKGROUND", color))
        backgroundColor = color;
    if (GetAttributeDWord(properties, "COLOR_ALTITUDE_GRID", color))
        altitudeGridColor = color;
    if (GetAttributeDWord(properties, "COLOR_LONLAT_GRID", color))
        lonLatGridColor = color;

    const pugi::xml_attribute minimum = properties.attribute("ALTITUDE_MIN_KM");
    const pugi::xml_attribute maximum = properties.attribute("ALTITUDE_MAX_KM");
    if (!minimum && !maximum)
        return;
    double low = minimumAltitudeKm, high = maximumAltitudeKm;
    const bool read = (!minimum || ParseFiniteDouble(minimum.value(), low)) &&
                      (!maximum || ParseFiniteDouble(maximum.value(), high));
    if (read && altitude_plot::IsUsableRange(low, high)) {
        minimumAltitudeKm = low;
        maximumAltitudeKm = high;
    } else {
        minimumAltitudeKm = altitude_plot::kDefaultMinimumKm;
        maximumAltitudeKm = altitude_plot::kDefaultMaximumKm;
    }
}
