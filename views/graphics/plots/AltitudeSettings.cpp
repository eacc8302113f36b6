/*
 * Writes the altitude plot's settings to XML attributes and reads them back. The flags and colours
 * go through one field table shared by Save and Load, while the altitude range is handled apart,
 * because its two ends are only valid together.
 */
#include "views/graphics/plots/AltitudeSettings.h"

#include "views/graphics/SettingsFields.h"
#include "views/graphics/plots/AltitudeGeometry.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The saved order; the altitude range follows.
constexpr SettingsField<AltitudeSettings> kAltitudeFields[] = {
    {"ALTITUDE", &AltitudeSettings::showAltitudeGrid},
    {"LON_LAT", &AltitudeSettings::showLonLatGrid},
    {"LONGITUDE", &AltitudeSettings::longitudeAxis},
    {"COLOR_BACKGROUND", nullptr, &AltitudeSettings::backgroundColor},
    {"COLOR_ALTITUDE_GRID", nullptr, &AltitudeSettings::altitudeGridColor},
    {"COLOR_LONLAT_GRID", nullptr, &AltitudeSettings::lonLatGridColor},
};

} // namespace

// Accepts a number only if it fills the whole text apart from surrounding blanks, so "12 km"
// fails. On failure value is left as it was.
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
    // std::from_chars takes no leading plus sign.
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
    SaveSettingsFields(*this, properties, kAltitudeFields);
    SetAttributeDoubleExact(properties, "ALTITUDE_MIN_KM", minimumAltitudeKm);
    SetAttributeDoubleExact(properties, "ALTITUDE_MAX_KM", maximumAltitudeKm);
}

void AltitudeSettings::Load(const pugi::xml_node& properties)
{
    LoadSettingsFields(*this, properties, kAltitudeFields, kInt32FlagSettingsReading);

    const pugi::xml_attribute minimum = properties.attribute("ALTITUDE_MIN_KM");
    const pugi::xml_attribute maximum = properties.attribute("ALTITUDE_MAX_KM");
    // With neither attribute present the current range stays.
    if (!minimum && !maximum)
        return;
    // A missing end keeps its current value and is checked together with the one read.
    double low = minimumAltitudeKm, high = maximumAltitudeKm;
    const bool read = (!minimum || ParseFiniteDouble(minimum.value(), low)) &&
                      (!maximum || ParseFiniteDouble(maximum.value(), high));
    // The ends are stored as a pair or not at all: a minimum of 50000 against a maximum of 40000
    // brings back both defaults, 0 and 40000.
    if (read && altitude_plot::IsUsableRange(low, high)) {
        minimumAltitudeKm = low;
        maximumAltitudeKm = high;
    } else {
        minimumAltitudeKm = altitude_plot::kDefaultMinimumKm;
        maximumAltitudeKm = altitude_plot::kDefaultMaximumKm;
    }
}
