/*
 * Ties each saved map option to its document key in one table, which the save and the load both
 * hand to the shared field helpers, so a row added there takes effect in both directions. A row
 * fills one member pointer, for a flag, a colour or the map type, and leaves the slots before it
 * null.
 */
#include "views/graphics/webmap/WebMapSettings.h"

#include "views/graphics/SettingsFields.h"

namespace {

// One row per saved key, in the saved order (the map type comes last).
constexpr SettingsField<WebMapSettings> kWebMapFields[] = {
    {"BOUNDARIES", &WebMapSettings::showBoundaries},
    {"BOUNDARIES_UNITEDSTATES", &WebMapSettings::showInternalBoundaries},
    {"LON_LAT", &WebMapSettings::showGrid},
    {"FILL_SEAS", &WebMapSettings::fillSeas},
    {"FILL_LAND", &WebMapSettings::fillLand},
    {"TERMINATOR", &WebMapSettings::showTerminator},
    {"COLOR_BOUNDARIES", nullptr, &WebMapSettings::boundariesColor},
    {"COLOR_LON_LAT", nullptr, &WebMapSettings::gridColor},
    {"COLOR_SEAS", nullptr, &WebMapSettings::seasColor},
    {"COLOR_LAND", nullptr, &WebMapSettings::landColor},
    {"COLOR_TERMINATOR", nullptr, &WebMapSettings::terminatorColor},
    {"MAP_TYPE", nullptr, nullptr, &WebMapSettings::mapType},
};

} // namespace

void SaveWebMapSettings(const WebMapSettings& settings, pugi::xml_node& properties)
{
    SaveSettingsFields(settings, properties, kWebMapFields);
}

void LoadWebMapSettings(WebMapSettings& settings, const pugi::xml_node& properties)
{
    LoadSettingsFields(settings, properties, kWebMapFields);
}
