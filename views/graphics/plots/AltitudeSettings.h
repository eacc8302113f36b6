#pragma once
// The altitude plot's own settings (colours, range, grid flags, horizontal
// axis) with their document keys. Plain C++; the view keeps an edited and a
// committed copy.

#include <pugixml.hpp>

#include <cstdint>

struct AltitudeSettings {
    uint32_t altitudeGridColor = 0x7F7F7F;
    uint32_t lonLatGridColor = 0x7F7F7F;
    uint32_t backgroundColor = 0x000000;
    double minimumAltitudeKm = 0;
    double maximumAltitudeKm = 40000;
    bool showAltitudeGrid = true;
    bool showLonLatGrid = true;
    bool longitudeAxis = true; // false: latitude

    bool operator==(const AltitudeSettings&) const = default;

    // "ALTITUDE", "LON_LAT", "LONGITUDE", "COLOR_BACKGROUND",
    // "COLOR_ALTITUDE_GRID", "COLOR_LONLAT_GRID", "ALTITUDE_MIN_KM",
    // "ALTITUDE_MAX_KM", in this order.
    void Save(pugi::xml_node& properties) const;
    // A missing key keeps the current value. The range is taken only as a
    // pair of decimal numbers whose minimum lies below the maximum; anything
    // else (one end not a number, empty or reversed) leaves 0..40000 km.
    void Load(const pugi::xml_node& properties);
};

// A whole decimal floating-point text (blanks around it allowed) as a finite
// number; false for anything else.
bool ParseFiniteDouble(const char* text, double& value);
