#include "views/graphics/radar/RadarSettings.h"

#include "model/core/Xml.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

struct FlagKey {
    const char* key;
    bool RadarOptions::* flag;
};
// The saved order.
constexpr FlagKey kFlags[] = {
    {"ALT_AZ", &RadarOptions::showAltAzGrid},
    {"RA_DEC", &RadarOptions::showRaDecGrid},
    {"STARS", &RadarOptions::showStars},
    {"CONSTELLATIONS", &RadarOptions::showBoundaries},
    {"CONSTELLATION_LINES", &RadarOptions::showConstellationLines},
    {"CONSTELLATION_NAMES", &RadarOptions::showConstellationNames},
    {"POSITION", &RadarOptions::showCentralPosition},
    {"SHOWNEXTPASS", &RadarOptions::showNextPassOnly},
};

struct ColorKey {
    const char* key;
    uint32_t RadarColors::* color;
};
constexpr ColorKey kColors[] = {
    {"COLOR_BACKGROUND", &RadarColors::background},
    {"COLOR_ALTAZ_GRID", &RadarColors::altAzGrid},
    {"COLOR_RADEC_GRID", &RadarColors::raDecGrid},
    {"COLOR_STARS", &RadarColors::stars},
    {"COLOR_CONSTELLATION_LINES", &RadarColors::constellationLines},
    {"COLOR_CONSTELLATION_NAMES", &RadarColors::constellationNames},
    {"COLOR_CONSTELLATIONS", &RadarColors::boundaries},
    {"COLOR_CENTRAL_POSITION", &RadarColors::centralPosition},
    {"COLOR_HORIZON_MASK", &RadarColors::horizonMask},
};

// The attribute as a whole decimal number (blanks around it allowed, a sign
// for the flags); false when missing or anything else.
bool ReadWhole(const pugi::xml_node& properties, const char* key, long long& value)
{
    const pugi::xml_attribute attribute = properties.attribute(key);
    if (!attribute)
        return false;
    const char* begin = attribute.value();
    const char* end = begin + std::strlen(begin);
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return begin != end && error == std::errc() && stop == end;
}

} // namespace

void RadarSettings::Save(pugi::xml_node& properties) const
{
    for (const FlagKey& f : kFlags)
        SetAttributeInt(properties, f.key, options.*f.flag ? 1 : 0);
    SetAttributeInt(properties, "LIMITING_MAGNITUDE", limitingMagnitude);
    for (const ColorKey& c : kColors)
        SetAttributeInt(properties, c.key, colors.*c.color);
}

void RadarSettings::Load(const pugi::xml_node& properties)
{
    long long value = 0;
    for (const FlagKey& f : kFlags)
        if (ReadWhole(properties, f.key, value))
            options.*f.flag = value != 0;
    if (ReadWhole(properties, "LIMITING_MAGNITUDE", value) && value >= 0 &&
        value <= std::numeric_limits<int>::max())
        limitingMagnitude = int(value);
    for (const ColorKey& c : kColors)
        if (ReadWhole(properties, c.key, value) && value >= 0 && value <= 0xFFFFFFFFLL)
            colors.*c.color = uint32_t(value);
}
