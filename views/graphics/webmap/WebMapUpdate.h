#pragma once
// One full update of the web map: the statements for the view's objects,
// the grid, the terminator and the styles, built on the view's worker from a
// snapshot and published whole. Plain C++ without Qt (the symbols' SVG paths
// come in with the inputs); any one thread per state.

#include "views/framework/worker/ViewObjects.h"
#include "views/graphics/webmap/WebMapSettings.h"

#include <array>
#include <functional>
#include <string>

struct WebMapUpdateInputs {
    double julianDate = 0;
    double centerLatitudeDeg = 0, centerLongitudeDeg = 0;
    WebMapSettings settings;
    int gridAlpha = 0, terminatorAlpha = 0, footprintAlpha = 0;
    bool sunKnown = false;
    double sunLatitudeDeg = 0, sunLongitudeDeg = 0;
    int fontSize = 12;
    bool fontBold = false, fontItalic = false;
    std::string fontName;
    double satelliteSymbolSize = 1; // ScaleSymbolSize of the satellites' offset
    int observerSymbolSize = 1;
    bool refraction = false;
    std::array<std::string, 12> svgPaths; // by marker shape
};

// What the page was sent last; the view keeps it from one update to the next.
struct WebMapSentState {
    bool firstUpdatePending = true;
    WebMapSettings settings;
    int gridAlpha = -1, terminatorAlpha = -1;
};

// The statements of one update, ended by "commandEnd();"; the first update
// begins with the zoom range and always sends styles, grid and terminator.
// sent is brought up to date. stop, when set, is asked between objects: a
// stopped update gives "" and leaves sent unchanged.
std::string BuildWebMapUpdate(const ViewObjectSnapshot& snapshot, const WebMapUpdateInputs& inputs,
                              WebMapSentState& sent, const std::function<bool()>& stop = {});

// The footprint radii text of a satellite at altitudeM: one "%1.0f" radius in
// metres per elevation (degrees) joined by ",", or the horizon's radius for
// none.
std::string FootprintRadiiText(double altitudeM, const std::vector<double>& elevationsDeg, bool refraction);
