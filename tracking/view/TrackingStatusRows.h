#pragma once
// The tracking view's status table turned on its side: 16 fixed rows (their
// titles' string ids), one column per object, each cell formatted from the
// caches the last update filled. Plain C++ so the worker formats the cells
// and tests call it without a window.
//
// Any thread: the functions keep no state.

#include "model/astro/Geometry.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/ObjectId.h"
#include "tracking/MovePlanner.h"

#include <array>
#include <string>

inline constexpr int kTrackingRowCount = 16;

// Entry 0 is the header row (the object's name), entries 1-16 the list's
// rows, in table order.
const std::array<int, kTrackingRowCount + 1>& TrackingRowTitleIds();

// What one object's column is made from; each part may be missing.
struct TrackingCellInputs {
    std::string name;
    std::string catalogueText; // "%d" for a satellite, "---" for a body on screen
    std::string orbitText;
    bool hasPass = false;
    PassSummary pass;
    bool hasRange = false;
    double rangeKm = 0;
    double rangeRateKmPerSec = 0;
    bool hasPosition = false;
    GeodeticPosition position;
    double elevationDeg = 0;
    double azimuthDeg = 0;
};

// The text of row `rowId` (a title string id) for one object at the update's
// time; "---" where its data is missing. local: times in the display zone.
std::string FormatStatusCell(int rowId, const TrackingCellInputs& inputs, double julianDate, bool local);

// In pass: inside [AOS, LOS) of the followed half when there is a pass; a
// satellite without one when it stands above the horizon; never for an
// object without a current position or a body without a pass.
bool TrackingInPass(const TrackingCellInputs& inputs, bool isBody, double julianDate);

// The cell background by the three facts; `selectedColor` and
// `normalColor` are the application's selected and the view's normal colour.
ColorRef TrackingCellBackground(bool selected, bool tracked, bool inPass, ColorRef selectedColor,
                                ColorRef normalColor);
