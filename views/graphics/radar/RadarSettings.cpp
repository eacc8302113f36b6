/*
 * Stores the radar's settings as attributes of an XML node and reads them back. Save and Load pass
 * the same key tables to the shared field helpers, so a key and its member are paired in one
 * place; the limiting magnitude is handled by itself between them. When loading, numbers go
 * through ReadWhole, and the checks after it decide whether a setting is replaced.
 */
#include "views/graphics/radar/RadarSettings.h"

#include "views/graphics/SettingsFields.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

// The saved order: the flags, the limiting magnitude, the colours.
constexpr SettingsField<RadarOptions> kRadarFlags[] = {
    {"ALT_AZ", &RadarOptions::showAltAzGrid},
    {"RA_DEC", &RadarOptions::showRaDecGrid},
    {"STARS", &RadarOptions::showStars},
    {"CONSTELLATIONS", &RadarOptions::showBoundaries},
    {"CONSTELLATION_LINES", &RadarOptions::showConstellationLines},
    {"CONSTELLATION_NAMES", &RadarOptions::showConstellationNames},
    {"POSITION", &RadarOptions::showCentralPosition},
    {"SHOWNEXTPASS", &RadarOptions::showNextPassOnly},
};
// Colour members stand in the third slot; the second, where the flag table has its members, stays
// null.
constexpr SettingsField<RadarColors> kRadarColors[] = {
    {"COLOR_BACKGROUND", nullptr, &RadarColors::background},
    {"COLOR_ALTAZ_GRID", nullptr, &RadarColors::altAzGrid},
    {"COLOR_RADEC_GRID", nullptr, &RadarColors::raDecGrid},
    {"COLOR_STARS", nullptr, &RadarColors::stars},
    {"COLOR_CONSTELLATION_LINES", nullptr, &RadarColors::constellationLines},
    {"COLOR_CONSTELLATION_NAMES", nullptr, &RadarColors::constellationNames},
    {"COLOR_CONSTELLATIONS", nullptr, &RadarColors::boundaries},
    {"COLOR_CENTRAL_POSITION", nullptr, &RadarColors::centralPosition},
    {"COLOR_HORIZON_MASK", nullptr, &RadarColors::horizonMask},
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
    // from_chars skips no leading blanks and stops at trailing ones, so both ends are trimmed
    // first.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    // from_chars takes a minus sign but not a plus.
    if (begin < end && *begin == '+')
        ++begin;
    // Text such as "12x" stores 12 before the end check fails, so callers use value only after a
    // true result.
    const auto [stop, error] = std::from_chars(begin, end, value);
    return begin != end && error == std::errc() && stop == end;
}

bool ReadWholeFlag(const pugi::xml_node& properties, const char* key, bool& flag)
{
    long long value = 0;
    if (!ReadWhole(properties, key, value))
        return false;
    // Any number but 0 sets the flag, -1 included.
    flag = value != 0;
    return true;
}

bool ReadWholeColor(const pugi::xml_node& properties, const char* key, uint32_t& color)
{
    long long value = 0;
    // The range is checked in 64 bits, before narrowing: 4294967296 would otherwise wrap to 0, a
    // valid colour.
    if (!ReadWhole(properties, key, value) || value < 0 || value > 0xFFFFFFFFLL)
        return false;
    color = uint32_t(value);
    return true;
}

// A radar document's numbers are whole decimals, nothing else.
constexpr SettingsReading kWholeNumbers{&ReadWholeFlag, &ReadWholeColor};

} // namespace

void RadarSettings::Save(pugi::xml_node& properties) const
{
    SaveSettingsFields(options, properties, kRadarFlags);
    SetAttributeInt(properties, "LIMITING_MAGNITUDE", limitingMagnitude);
    SaveSettingsFields(colors, properties, kRadarColors);
}

void RadarSettings::Load(const pugi::xml_node& properties)
{
    LoadSettingsFields(options, properties, kRadarFlags, kWholeNumbers);
    long long value = 0;
    // A number such as 3000000000 parses but does not fit an int, so the current magnitude stays.
    // 0 is accepted.
    if (ReadWhole(properties, "LIMITING_MAGNITUDE", value) && value >= 0 &&
        value <= std::numeric_limits<int>::max())
        limitingMagnitude = int(value);
    LoadSettingsFields(colors, properties, kRadarColors, kWholeNumbers);
}
