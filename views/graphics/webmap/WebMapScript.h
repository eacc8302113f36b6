#pragma once
// The statements the web map's host sends its page, in their exact text
// forms. Every name, text, font name and path goes in as an escaped
// JavaScript string literal: a crafted satellite name from a downloaded
// element set must never end the literal and run script in the page that
// holds the host object. Plain C++ without Qt; any thread.

#include "views/graphics/MapOverlays.h"
#include "views/graphics/webmap/WebMapSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace webmap_script {

// The text escaped for the inside of a single- or double-quoted JavaScript
// literal: backslash, both quotes, control characters, U+2028 and U+2029 and
// "<" (so "</script" never appears). Invalid UTF-8 bytes become U+FFFD.
std::string EscapeJs(std::string_view text);
// "rrggbb" (lower case) of a COLORREF (red the low byte).
std::string ColorHex(uint32_t color);
// An HTML tool tip as the page's description: every "<br />" becomes a blank.
std::string DescriptionText(std::string_view html);

void AppendMinMaxZoom(std::string& batch, int minZoom, int maxZoom);
void AppendLookAt(std::string& batch, double latitudeDeg, double longitudeDeg);
void AppendLookAt(std::string& batch, double latitudeDeg, double longitudeDeg, double altitudeM);
void AppendStyles(std::string& batch, const WebMapSettings& settings);
void AppendGrid(std::string& batch, bool show, uint32_t color, int alpha);
// radius: a quarter of the equatorial circumference in metres.
void AppendTerminator(std::string& batch, bool show, double sunLatitudeDeg, double sunLongitudeDeg, uint32_t color,
                      int alpha);
inline constexpr double kTerminatorRadiusM = 6378.137 * 1000 * 3.14159265358979323846 / 2;
void AppendCommandEnd(std::string& batch);

// What the three object calls share.
struct ObjectCall {
    uint32_t key = 0;
    bool displayLabel = false;
    bool opaque = false;
    int fontSize = 0;
    std::string description; // HTML, before DescriptionText
    std::string name;
    double latitudeDeg = 0, longitudeDeg = 0, altitude = 0; // km (satellites, bodies) or m (observers)
    uint32_t color = 0, backgroundColor = 0;
    std::string svgPath;
    double symbolSize = 0;
    bool bold = false, italic = false;
    std::string fontName;
};
void AppendUpdateSatellite(std::string& batch, const ObjectCall& call, bool footprint, bool shadow,
                           double footprintOpacity, std::string_view radii);
void AppendUpdateSPICEBody(std::string& batch, const ObjectCall& call);
void AppendUpdateObserver(std::string& batch, const ObjectCall& call);
// track empty: the satellite has none.
void AppendSatelliteTrack(std::string& batch, uint32_t key, uint32_t color, std::string_view track);
// "deleteSatellite", "deleteSPICEBody", "deleteObserver".
void AppendDeleteObject(std::string& batch, const char* function, uint32_t key);
// One track point "%1.3f %1.3f:" (latitude, longitude).
void AppendTrackPoint(std::string& track, double latitudeDeg, double longitudeDeg);

// The overlay statements, each sent on its own at once.
std::string SymbolStatement(const std::string& name, const SymbolExtra& symbol, std::string_view svgPath);
// Empty for fewer than two points.
std::string LineStatement(const std::string& name, const LineExtra& line);
std::string TextStatement(const std::string& name, const TextExtra& text);
// function: "deleteSymbol", "deleteLine", "deleteText".
std::string DeleteOverlayStatement(const char* function, const std::string& name);
// saveKMZ for a ".kmz" path (any case), else saveKML.
std::string SaveStatement(const std::string& path);

} // namespace webmap_script
