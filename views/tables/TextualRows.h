#pragma once
// What the textual values view computes and shows, without Qt: one row per
// satellite or solar-system body with its current values seen from the
// view's centre (identity, orbit number, the pass in progress or the next,
// look angles, range and range rate, sub-point, eclipse state), the cell
// texts formatted from those values when they are shown, and the row order.
//
// A row holds values and three short texts only: a result of 30,000 rows
// is freed without freeing hundreds of thousands of strings.
//
// Threads: ComputeTextualRow runs on the view's worker threads over counted
// references of a snapshot; the instances' caches have their own locks.
// TextualCellText and CompareTextualRows read a row only and run anywhere.

#include "model/astro/GeodeticPosition.h"
#include "model/core/SmartPtr.h"
#include "model/observers/HorizonMask.h"

#include <cstdint>
#include <string>

class TrackableObject;
class TrackableObjectInstance;
struct PassInformation;

// The columns in table order (also the default order).
struct TextualColumns {
    enum Column : int {
        kSatellite,
        kCatalogNumber,
        kOrbitNumber,
        kAos,
        kLos,
        kAosAzimuth,
        kLosAzimuth,
        kMaxElevation,
        kContactTime,
        kDuration,
        kElevation,
        kAzimuth,
        kRange,
        kRangeRate,
        kLongitude,
        kLatitude,
        kAltitude,
        kEclipse,
        kCount
    };
};

// One row: the values the cells show and the sort compares.
struct TextualValuesRow {
    static constexpr int kColumns = TextualColumns::kCount;
    std::string name;
    std::string idText;    // the catalogue number as the object formats it
    std::string orbitText; // the revolution number as the object formats it
    bool satellite = false;
    bool local = false; // times shown in the computer's zone
    uint32_t number = 0;
    int32_t revolution = 0;
    bool geodeticValid = false; // longitude, latitude and altitude
    bool positionValid = false; // the look angles
    double longitudeDeg = 0.0;
    double latitudeDeg = 0.0;
    double altitudeKm = 0.0;
    double elevationDeg = 0.0;
    double azimuthDeg = 0.0;
    int eclipse = 0; // 0 none known, 1 umbral, 2 penumbral, 3 sunlit
    bool rangeValid = false;
    double rangeKm = 0.0;
    double rangeRateKmPerSec = 0.0;
    // The pass in progress or the next, its part above the centre's mask
    // when it rises above one; an end beyond the search is not known (a
    // pass known by one end): its time and azimuth, the contact time, the
    // highest elevation and a duration counted to it show no value.
    bool passValid = false;
    bool aosKnown = true;
    bool losKnown = true;
    double aos = 0.0; // Julian dates (UTC)
    double los = 0.0;
    double aosAzimuthDeg = 0.0;
    double losAzimuthDeg = 0.0;
    double maxElevationDeg = 0.0;
    double viewTime = 0.0;
    bool inPass = false;
};

// What a recalculation works with: the view's time and centre, the
// refraction and time-zone settings, and the centre's horizon mask with its
// entries read once.
struct TextualRowContext {
    double julianDate = 0.0;
    bool centerValid = false;
    GeodeticPosition center;
    bool refraction = true;
    bool local = false;
    CSharedPtr<HorizonMask> mask;
    HorizonMaskEntryList maskEntries;
    bool hasMask = false;
};

// The row of an object at the context's time. The pass and the range come
// from the instance's caches while they hold (searched and stored
// otherwise); the instance's latest position is set to the row's.
void ComputeTextualRow(TrackableObject& object, TrackableObjectInstance& instance, const TextualRowContext& context,
                       TextualValuesRow& row);

// The pass columns of a row at the view time t from a pass record (nothing
// for a record without a pass).
void SetTextualPass(const PassInformation& pass, double t, TextualValuesRow& row);

// The text of a cell, as the values were formatted before: the "no value"
// text where the row has none.
std::string TextualCellText(const TextualValuesRow& row, int column);

// CompareRowValues (RowTexts.h) of the values whose flags are set: a value
// that is not a number counts as none.
int CompareOptionalValues(bool validA, bool validB, double a, double b, bool reverse);
// The order of two rows by a column: names without regard to ASCII case,
// every other column by its value through CompareOptionalValues.
int CompareTextualRows(const TextualValuesRow& a, const TextualValuesRow& b, int column, bool reverse);
