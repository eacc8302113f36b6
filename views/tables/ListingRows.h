#pragma once
// What the listing view computes and shows, without Qt: its step settings
// with their document keys and mends, the step times, the rows of one tab
// (one per row object and step) with the look angles, range and sub-point at
// each step, the cell texts and the row order.
//
// Threads: BuildListingRows runs on the view's worker (or a print or save
// thread) over counted references of a snapshot; the objects' positions are
// computed through their own locks. The rest reads values only.

#include "model/core/ObjectId.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/tables/HeaderIntervalsResult.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Step units: index = TIME_TYPE_INTERVAL.
enum ListingUnit : int { kListingSeconds = 0, kListingMinutes = 1, kListingHours = 2, kListingDays = 3 };

struct ListingSettings {
    int unit = kListingMinutes;
    double length = 10.0; // in units, finite and not 0
    int count = 100;      // 1-255
    bool satellitesOnHeader = false;

    // The step in days.
    double StepDays() const;
    // The time of step i from start (Julian date, UTC): start + i steps,
    // truncated to a whole number of the unit (a whole day of the Julian
    // date begins at 12:00 UTC). A time within half a millisecond below a
    // unit boundary counts as on it, so that a view time exactly on a
    // boundary is not truncated to the unit before.
    double StepTime(double start, int step) const;

    // The mends: a length that is not finite or is 0 becomes 10, a unit
    // outside 0-3 minutes, the count 1-255.
    void Mend();
    // "Properties" keys TIME_TYPE_INTERVAL, TIME_LENGTH_INTERVAL,
    // TIME_NUM_INTERVALS, SATELLITE_ON_HEADER. Missing keys keep the values;
    // text that is not a number reads as the default; the result is mended.
    void Read(const pugi::xml_node& properties);
    void Write(pugi::xml_node& properties) const;
};

// Units per day of a unit (86400, 1440, 24, 1); minutes for any other unit.
double ListingUnitsPerDay(int unit);
// The interval text of the page: a finite number other than 0; false, value
// unchanged, for anything else.
bool ParseListingLength(const std::string& text, double& value);

// The columns of the listing view, in column order.
enum ListingColumn : int {
    kListingColumnName,
    kListingColumnTime,
    kListingColumnElevation,
    kListingColumnAzimuth,
    kListingColumnRange,
    kListingColumnRangeRate,
    kListingColumnLongitude,
    kListingColumnLatitude,
    kListingColumnAltitude,
    kListingColumnCount
};

struct ListingRow {
    ObjectId id = 0;    // the row object with the step number as sub-index
    std::string name;   // the name column's text
    double time = 0.0;  // the step time, Julian date (UTC)
    bool lookValid = false;
    double elevation = 0.0; // degrees
    double azimuth = 0.0;
    double longitude = 0.0; // of the point below the object, degrees
    double latitude = 0.0;
    double altitudeKm = 0.0;
    bool rangeValid = false;
    double rangeKm = 0.0;
    double rangeRate = 0.0; // km/s, positive when receding

    // Shown highlighted: the object is above the observer's horizon.
    bool AboveHorizon() const { return lookValid && elevation > 0.0; }
};

// The values of one step of one pair.
void FillListingRow(TrackableObject& object, const GeodeticPosition& observer, double julianDate, bool refraction,
                    ListingRow& row);

// The rows of one tab: header is the tab's object (an observer, or with
// satellitesOnHeader a satellite or SPICE body); the rows are every other
// kind's object of the snapshot with steps 0 to count - 1 each, in snapshot
// order. stop is asked before each row object; true returns the rows so far.
std::vector<ListingRow> BuildListingRows(const ViewObjectSnapshot& snapshot, ObjectId header,
                                         const ListingSettings& settings, double start, bool refraction,
                                         const std::function<bool()>& stop = {});

// The text of a cell: the name; the step time rounded to the second (local:
// in the computer's zone); elevation and azimuth d:mm:ss; range and altitude
// "%3.1f" km, range rate "%3.3f" km/s; longitude and latitude d:m:s with the
// hemisphere letter; "---" for values that could not be computed.
std::string ListingCellText(const ListingRow& row, int column, bool local);

// The order of two rows: only the name (case-insensitive) and time columns
// sort; by time, rows of the same step keep ascending names whatever the
// direction. Other columns leave rows equal.
int CompareListingRows(const ListingRow& a, const ListingRow& b, int column, bool reverse);
// The rows in the order the table shows them for a column and direction:
// CompareListingRows, then the row id, as the list orders rows the column
// calls equal.
void SortListingRows(std::vector<ListingRow>& rows, int column, bool reverse);

// One recalculation of the listing view on its worker.
struct ListingRequest {
    double julianDate = 0.0; // the view time; the steps start at its truncation
    ListingSettings settings;
    bool refraction = false;
    HeaderTabs tabs;                     // the window's tabs at the commit
    bool tabsSatellitesOnHeader = false; // the kind those tabs were built for
    // The last result and whether its values may be kept: the values are
    // recomputed only when the first step's time, the step, the settings,
    // the tab, the refraction flag or the objects differ from it.
    std::shared_ptr<const ViewResult> previous;
    bool previousStillValid = true;
};

class ListingResult final : public HeaderIntervalsResult<ListingRow> {
public:
    ListingSettings settings;
    bool refraction = false;
    std::vector<double> stepTimes;   // every step's time
    std::vector<ObjectId> objectIds; // the snapshot's objects the values were computed for

    std::shared_ptr<const ViewResult> WithoutRemoved() const override;
};

// The tabs brought in line with the snapshot (rebuilt for another header
// kind) and the rows of the selected tab. Null when stop answered true.
std::shared_ptr<ListingResult> ComputeListing(const ViewObjectSnapshot& snapshot, const ListingRequest& request,
                                              const std::function<bool()>& stop = {});
