#include "views/graphics/globe/GlobeSettings.h"

#include "model/core/Xml.h"

namespace {

struct Field {
    const char* key;
    bool GlobeSettings::* flag;
    uint32_t GlobeSettings::* color;
};

// The saved order; VIEW_ANGLE sits between the background and the
// boundaries' colour.
constexpr Field kBefore[] = {
    {"DAY_NIGHT", &GlobeSettings::dayNight, nullptr},
    {"BOUNDARIES", &GlobeSettings::boundaries, nullptr},
    {"BOUNDARIES_UNITEDSTATES", &GlobeSettings::boundariesUnitedStates, nullptr},
    {"COASTLINES", &GlobeSettings::coastlines, nullptr},
    {"LON_LAT", &GlobeSettings::lonLat, nullptr},
    {"FILL_SEAS", &GlobeSettings::fillSeas, nullptr},
    {"FILL_LAND", &GlobeSettings::fillLand, nullptr},
    {"TERMINATOR", &GlobeSettings::terminator, nullptr},
    {"COLOR_BACKGROUND", nullptr, &GlobeSettings::colorBackground},
};
constexpr Field kAfter[] = {
    {"COLOR_BOUNDARIES", nullptr, &GlobeSettings::colorBoundaries},
    {"COLOR_LON_LAT", nullptr, &GlobeSettings::colorLonLat},
    {"COLOR_DAY", nullptr, &GlobeSettings::colorDay},
    {"COLOR_NIGHT", nullptr, &GlobeSettings::colorNight},
    {"COLOR_SEAS", nullptr, &GlobeSettings::colorSeas},
    {"COLOR_LAND", nullptr, &GlobeSettings::colorLand},
    {"COLOR_TERMINATOR", nullptr, &GlobeSettings::colorTerminator},
    {"SHOW_IMAGE", &GlobeSettings::showImage, nullptr},
};

template <std::size_t N>
void SaveFields(const GlobeSettings& s, pugi::xml_node& properties, const Field (&fields)[N])
{
    for (const Field& f : fields) {
        if (f.flag)
            SetAttributeInt(properties, f.key, s.*f.flag ? 1 : 0);
        else
            SetAttributeInt(properties, f.key, s.*f.color);
    }
}

template <std::size_t N>
void LoadFields(GlobeSettings& s, const pugi::xml_node& properties, const Field (&fields)[N])
{
    for (const Field& f : fields) {
        if (f.flag) {
            bool value = false;
            if (GetAttributeBool(properties, f.key, value))
                s.*f.flag = value;
        } else {
            uint32_t value = 0;
            if (GetAttributeColor(properties, f.key, value))
                s.*f.color = value;
        }
    }
}

} // namespace

void GlobeSettings::Save(pugi::xml_node& properties) const
{
    SaveFields(*this, properties, kBefore);
    SetAttributeInt(properties, "VIEW_ANGLE", viewAngle);
    SaveFields(*this, properties, kAfter);
}

void GlobeSettings::Load(const pugi::xml_node& properties)
{
    LoadFields(*this, properties, kBefore);
    int angle = 0;
    if (GetAttributeInt(properties, "VIEW_ANGLE", angle))
        viewAngle = angle;
    LoadFields(*this, properties, kAfter);
}
