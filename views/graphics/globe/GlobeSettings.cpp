/*
 * Writes a globe's settings as attributes of an XML node and reads them back, driven by two tables
 * that pair a key with a member pointer, bools in the first slot and colours in the second. The
 * integer angle fits neither slot, so both methods handle it by hand between the two tables.
 */
#include "views/graphics/globe/GlobeSettings.h"

#include "views/graphics/SettingsFields.h"

namespace {

using GlobeField = SettingsField<GlobeSettings>;

// The saved order; VIEW_ANGLE sits between the background and the
// boundaries' colour.
constexpr GlobeField kGlobeBefore[] = {
    {"DAY_NIGHT", &GlobeSettings::dayNight},
    {"BOUNDARIES", &GlobeSettings::boundaries},
    {"BOUNDARIES_UNITEDSTATES", &GlobeSettings::boundariesUnitedStates},
    {"COASTLINES", &GlobeSettings::coastlines},
    {"LON_LAT", &GlobeSettings::lonLat},
    {"FILL_SEAS", &GlobeSettings::fillSeas},
    {"FILL_LAND", &GlobeSettings::fillLand},
    {"TERMINATOR", &GlobeSettings::terminator},
    {"COLOR_BACKGROUND", nullptr, &GlobeSettings::colorBackground},
};
constexpr GlobeField kGlobeAfter[] = {
    {"COLOR_BOUNDARIES", nullptr, &GlobeSettings::colorBoundaries},
    {"COLOR_LON_LAT", nullptr, &GlobeSettings::colorLonLat},
    {"COLOR_DAY", nullptr, &GlobeSettings::colorDay},
    {"COLOR_NIGHT", nullptr, &GlobeSettings::colorNight},
    {"COLOR_SEAS", nullptr, &GlobeSettings::colorSeas},
    {"COLOR_LAND", nullptr, &GlobeSettings::colorLand},
    {"COLOR_TERMINATOR", nullptr, &GlobeSettings::colorTerminator},
    {"SHOW_IMAGE", &GlobeSettings::showImage},
};

} // namespace

void GlobeSettings::Save(pugi::xml_node& properties) const
{
    // The angle's place in the document comes from this call order, so these three calls must stay
    // in sequence.
    SaveSettingsFields(*this, properties, kGlobeBefore);
    SetAttributeInt(properties, "VIEW_ANGLE", viewAngle);
    SaveSettingsFields(*this, properties, kGlobeAfter);
}

void GlobeSettings::Load(const pugi::xml_node& properties)
{
    LoadSettingsFields(*this, properties, kGlobeBefore);
    // Reading into a local keeps a failed read away from viewAngle, whatever the call leaves in
    // its output.
    int angle = 0;
    if (GetAttributeInt(properties, "VIEW_ANGLE", angle))
        viewAngle = angle;
    LoadSettingsFields(*this, properties, kGlobeAfter);
}
