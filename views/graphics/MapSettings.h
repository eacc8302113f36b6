#pragma once
// The world maps' settings record: the keys of the document's "Properties"
// element, their defaults and the order they are saved in.

#include <pugixml.hpp>

#include <cstdint>

struct MapSettings {
    uint32_t colorLonLat = 0x808080;
    uint32_t colorBoundaries = 0x808080;
    uint32_t colorNight = 0x808080;
    uint32_t colorDay = 0xFFFFFF;
    uint32_t colorBackground = 0x000000;
    uint32_t colorLand = 0x008000;
    uint32_t colorSeas = 0x800000;
    uint32_t colorTerminator = 0xFFFFFF;
    uint8_t showImage = 1;
    uint8_t dayNight = 1;
    uint8_t lonLat = 1;
    uint8_t boundaries = 0;
    uint8_t boundariesUnitedStates = 0;
    uint8_t coastlines = 0;
    uint8_t terminator = 1;
    uint8_t fillLand = 0;
    uint8_t fillSeas = 0;

    bool operator==(const MapSettings&) const = default;

    // The keys in the saved order; COLOR_BACKGROUND only when withBackground
    // (the cylindrical map has no area outside its outline). Load reads the
    // keys present and keeps the others; a flag is 1 for any value but 0.
    void Save(pugi::xml_node& properties, bool withBackground) const;
    void Load(const pugi::xml_node& properties, bool withBackground);
};
