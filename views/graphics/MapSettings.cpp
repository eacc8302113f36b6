/*
 * Writes and reads the settings record by walking three field tables in a fixed order. The middle
 * table holds only the background colour, so one flag can leave that key out while the others keep
 * their places. Save and Load go through the same tables, so a key added to one of them is both
 * saved and loaded.
 */
#include "views/graphics/MapSettings.h"

#include "views/graphics/SettingsFields.h"

namespace {

using MapField = SettingsField<MapSettings, uint8_t>;

// The saved order; a map without a background has no COLOR_BACKGROUND.
constexpr MapField kMapBeforeBackground[] = {
    {"DAY_NIGHT", &MapSettings::dayNight},
    {"BOUNDARIES", &MapSettings::boundaries},
    {"BOUNDARIES_UNITEDSTATES", &MapSettings::boundariesUnitedStates},
    {"COASTLINES", &MapSettings::coastlines},
    {"LON_LAT", &MapSettings::lonLat},
    {"FILL_SEAS", &MapSettings::fillSeas},
    {"FILL_LAND", &MapSettings::fillLand},
    {"TERMINATOR", &MapSettings::terminator},
    {"COLOR_BOUNDARIES", nullptr, &MapSettings::colorBoundaries},
};
constexpr MapField kMapBackground[] = {
    {"COLOR_BACKGROUND", nullptr, &MapSettings::colorBackground},
};
// Each row names a flag or a colour: a colour row has null where the flag member would stand.
constexpr MapField kMapAfterBackground[] = {
    {"COLOR_LON_LAT", nullptr, &MapSettings::colorLonLat},
    {"COLOR_DAY", nullptr, &MapSettings::colorDay},
    {"COLOR_NIGHT", nullptr, &MapSettings::colorNight},
    {"COLOR_SEAS", nullptr, &MapSettings::colorSeas},
    {"COLOR_LAND", nullptr, &MapSettings::colorLand},
    {"COLOR_TERMINATOR", nullptr, &MapSettings::colorTerminator},
    {"SHOW_IMAGE", &MapSettings::showImage},
};

} // namespace

void MapSettings::Save(pugi::xml_node& properties, bool withBackground) const
{
    SaveSettingsFields(*this, properties, kMapBeforeBackground);
    if (withBackground)
        SaveSettingsFields(*this, properties, kMapBackground);
    SaveSettingsFields(*this, properties, kMapAfterBackground);
}

void MapSettings::Load(const pugi::xml_node& properties, bool withBackground)
{
    // Any value but 0 is on: a byte cut from 256 would read as off.
    LoadSettingsFields(*this, properties, kMapBeforeBackground, kInt32FlagSettingsReading);
    // Without a background a COLOR_BACKGROUND key in the document is not looked at, and
    // colorBackground keeps its value.
    if (withBackground)
        LoadSettingsFields(*this, properties, kMapBackground, kInt32FlagSettingsReading);
    LoadSettingsFields(*this, properties, kMapAfterBackground, kInt32FlagSettingsReading);
}
