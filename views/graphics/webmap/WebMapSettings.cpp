#include "views/graphics/webmap/WebMapSettings.h"

#include "model/core/Xml.h"

namespace {

// One row per saved key, in the saved order (the map type comes last).
struct Field {
    const char* key;
    bool WebMapSettings::*flag;
    uint32_t WebMapSettings::*color;
};
constexpr Field kFields[] = {
    {"BOUNDARIES", &WebMapSettings::showBoundaries, nullptr},
    {"BOUNDARIES_UNITEDSTATES", &WebMapSettings::showInternalBoundaries, nullptr},
    {"LON_LAT", &WebMapSettings::showGrid, nullptr},
    {"FILL_SEAS", &WebMapSettings::fillSeas, nullptr},
    {"FILL_LAND", &WebMapSettings::fillLand, nullptr},
    {"TERMINATOR", &WebMapSettings::showTerminator, nullptr},
    {"COLOR_BOUNDARIES", nullptr, &WebMapSettings::boundariesColor},
    {"COLOR_LON_LAT", nullptr, &WebMapSettings::gridColor},
    {"COLOR_SEAS", nullptr, &WebMapSettings::seasColor},
    {"COLOR_LAND", nullptr, &WebMapSettings::landColor},
    {"COLOR_TERMINATOR", nullptr, &WebMapSettings::terminatorColor},
};

} // namespace

void SaveWebMapSettings(const WebMapSettings& settings, pugi::xml_node& properties)
{
    for (const Field& f : kFields) {
        if (f.flag)
            SetAttributeInt(properties, f.key, settings.*f.flag ? 1 : 0);
        else
            SetAttributeInt(properties, f.key, settings.*f.color);
    }
    SetAttributeText(properties, "MAP_TYPE", settings.mapType);
}

void LoadWebMapSettings(WebMapSettings& settings, const pugi::xml_node& properties)
{
    for (const Field& f : kFields) {
        if (f.flag)
            GetAttributeBool(properties, f.key, settings.*f.flag);
        else
            GetAttributeColor(properties, f.key, settings.*f.color);
    }
    GetAttributeText(properties, "MAP_TYPE", settings.mapType);
}
