#pragma once
// The radar sky plot's own settings: nine colours, eight display options and
// the limiting magnitude, with their document keys, defaults and saved
// order. Plain C++; the view keeps an edited and a committed copy.

#include <pugixml.hpp>

#include <cstdint>

struct RadarColors {
    uint32_t altAzGrid = 0xFFFFFF;
    uint32_t raDecGrid = 0xFFFFFF;
    uint32_t background = 0x000000;
    uint32_t stars = 0xFFFFFF;
    uint32_t boundaries = 0x808080;
    uint32_t constellationLines = 0x808080;
    uint32_t constellationNames = 0x808080;
    uint32_t centralPosition = 0xFFFFFF;
    uint32_t horizonMask = 0x646464;
    bool operator==(const RadarColors&) const = default;
};

struct RadarOptions {
    bool showStars = false;
    bool showBoundaries = false;
    bool showConstellationLines = false;
    bool showConstellationNames = false;
    bool showAltAzGrid = true;
    bool showRaDecGrid = false;
    bool showCentralPosition = false;
    bool showNextPassOnly = true;
    bool operator==(const RadarOptions&) const = default;
};

struct RadarSettings {
    RadarColors colors;
    RadarOptions options;
    int limitingMagnitude = 6;
    bool operator==(const RadarSettings&) const = default;

    // "ALT_AZ", "RA_DEC", "STARS", "CONSTELLATIONS", "CONSTELLATION_LINES",
    // "CONSTELLATION_NAMES", "POSITION", "SHOWNEXTPASS",
    // "LIMITING_MAGNITUDE", then the nine "COLOR_..." keys, each a decimal
    // integer (the flags 0 or 1).
    void Save(pugi::xml_node& properties) const;
    // A missing key keeps the current value; so does a value that is not a
    // whole decimal number (a colour within 0..0xFFFFFFFF, the magnitude not
    // negative).
    void Load(const pugi::xml_node& properties);
};
