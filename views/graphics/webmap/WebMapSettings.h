#pragma once
// The map options of one web map (plain record, copied member by member) and
// their document keys. Colours are COLORREF values (0x00BBGGRR) saved as
// decimal numbers. The zoom level is never saved.

#include <pugixml.hpp>

#include <cstdint>
#include <string>

struct WebMapSettings {
    uint32_t gridColor = 0x808080;
    uint32_t boundariesColor = 0x808080;
    uint32_t landColor = 0x007F00;
    uint32_t seasColor = 0x800000;
    uint32_t terminatorColor = 0xFFFFFF;
    std::string mapType = "ROADMAP";
    bool showGrid = true;
    bool showBoundaries = false;
    bool showInternalBoundaries = false;
    bool showTerminator = true;
    bool fillLand = false;
    bool fillSeas = false;
    int zoomLevel = 1;
    bool operator==(const WebMapSettings&) const = default;
};

inline constexpr int kWebMapMinZoom = 0;
inline constexpr int kWebMapMaxZoom = 12;
// The page's combo box lists these in this order.
inline constexpr const char* kWebMapTypes[] = {"ROADMAP", "SATELLITE", "HYBRID", "TERRAIN"};

// The twelve saved keys in their saved order; a missing or unreadable key
// leaves its value unchanged (a map type outside the four included: the page
// decides what it draws for it).
void SaveWebMapSettings(const WebMapSettings& settings, pugi::xml_node& properties);
void LoadWebMapSettings(WebMapSettings& settings, const pugi::xml_node& properties);
