#pragma once
// The display settings of a globe, their document keys, defaults and saved
// order. Plain C++: the view keeps an edited and a committed copy.

#include <pugixml.hpp>

#include <cstdint>

struct GlobeSettings {
    uint32_t colorLonLat = 0x808080;
    uint32_t colorBoundaries = 0x808080;
    uint32_t colorNight = 0x808080;
    uint32_t colorDay = 0xFFFFFF;
    uint32_t colorBackground = 0;
    uint32_t colorLand = 0x008000;
    uint32_t colorSeas = 0x800000;
    uint32_t colorTerminator = 0xFFFFFF;
    bool showImage = true;
    bool dayNight = true;
    bool lonLat = true;
    bool boundaries = false;
    bool boundariesUnitedStates = false;
    bool coastlines = false;
    bool terminator = true;
    bool fillLand = false;
    bool fillSeas = false;
    int viewAngle = 33;

    bool operator==(const GlobeSettings&) const = default;

    // The attributes in the saved order (booleans 0/1, colours as COLORREF
    // numbers).
    void Save(pugi::xml_node& properties) const;
    // Absent or unreadable attributes leave their field as it is. The angle
    // is taken as stored when it is a whole number in int's range (the page
    // and the drawing clamp it).
    void Load(const pugi::xml_node& properties);
};
