#include "views/graphics/MapSettings.h"

#include "model/core/Xml.h"

namespace {

// One key of the record; a flag is a byte, a colour a COLORREF.
struct Field {
    const char* key;
    uint8_t MapSettings::* flag;
    uint32_t MapSettings::* color;
};

// The saved order.
constexpr Field kFields[] = {
    {"DAY_NIGHT", &MapSettings::dayNight, nullptr},
    {"BOUNDARIES", &MapSettings::boundaries, nullptr},
    {"BOUNDARIES_UNITEDSTATES", &MapSettings::boundariesUnitedStates, nullptr},
    {"COASTLINES", &MapSettings::coastlines, nullptr},
    {"LON_LAT", &MapSettings::lonLat, nullptr},
    {"FILL_SEAS", &MapSettings::fillSeas, nullptr},
    {"FILL_LAND", &MapSettings::fillLand, nullptr},
    {"TERMINATOR", &MapSettings::terminator, nullptr},
    {"COLOR_BOUNDARIES", nullptr, &MapSettings::colorBoundaries},
    {"COLOR_BACKGROUND", nullptr, &MapSettings::colorBackground},
    {"COLOR_LON_LAT", nullptr, &MapSettings::colorLonLat},
    {"COLOR_DAY", nullptr, &MapSettings::colorDay},
    {"COLOR_NIGHT", nullptr, &MapSettings::colorNight},
    {"COLOR_SEAS", nullptr, &MapSettings::colorSeas},
    {"COLOR_LAND", nullptr, &MapSettings::colorLand},
    {"COLOR_TERMINATOR", nullptr, &MapSettings::colorTerminator},
    {"SHOW_IMAGE", &MapSettings::showImage, nullptr},
};

bool Skipped(const Field& field, bool withBackground)
{
    return !withBackground && field.color == &MapSettings::colorBackground;
}

} // namespace

void MapSettings::Save(pugi::xml_node& properties, bool withBackground) const
{
    for (const Field& f : kFields) {
        if (Skipped(f, withBackground))
            continue;
        if (f.flag)
            SetAttributeInt(properties, f.key, this->*f.flag ? 1 : 0);
        else
            SetAttributeInt(properties, f.key, this->*f.color);
    }
}

void MapSettings::Load(const pugi::xml_node& properties, bool withBackground)
{
    for (const Field& f : kFields) {
        if (Skipped(f, withBackground))
            continue;
        if (f.flag) {
            // Any value but 0 is on: a byte cut from 256 would read as off.
            int value = 0;
            if (GetAttributeInt(properties, f.key, value))
                this->*f.flag = value != 0 ? 1 : 0;
        } else {
            uint32_t value = 0;
            if (GetAttributeDWord(properties, f.key, value))
                this->*f.color = value;
        }
    }
}
