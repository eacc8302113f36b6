/*
 * Computes a table of look angles, positions and ranges at a fixed number of time steps, for one
 * header object against the objects of the other side. ComputeListing mends the settings, brings
 * the tabs in line to learn the selected header, and then copies the previous rows or has
 * BuildListingRows make new ones. Each row carries its step number in the sub-index of its id,
 * which sorting by time reads back. Values stay numbers until ListingCellText formats them.
 */
#include "views/tables/ListingRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "views/tables/PassRows.h"
#include "views/tables/RowTexts.h"

#include <cmath>

namespace {

// Left at its initial values: Read and Mend take their fallbacks from here.
const ListingSettings kDefaults;

// Half a millisecond in days: below the clock's resolution, above the
// rounding error of a Julian date near 2.5 million days (about 40 us).
constexpr double kBoundaryToleranceDays = 0.5e-3 / 86400.0;

// Appends one row per step for a pair of object and observer. rowId is the id of whichever of the
// two is not on the header.
void AddSteps(TrackableObject& object, const GeodeticPosition& observer, ObjectId rowId, const std::string& name,
              const ListingSettings& settings, double start, bool refraction, std::vector<ListingRow>& rows)
{
    for (int i = 0; i < settings.count; ++i) {
        ListingRow row;
        // The rows of one object differ only in the sub-index, 0 to count - 1; clearing it gives
        // the object's id again, by which rows of removed objects are found.
        row.id = SetIdSubIndex(ClearIdSubIndex(rowId), static_cast<uint32_t>(i));
        row.name = name;
        FillListingRow(object, observer, settings.StepTime(start, i), refraction, row);
        rows.push_back(std::move(row));
    }
}

} // namespace

double ListingUnitsPerDay(int unit)
{
    switch (unit) {
    case kListingSeconds:
        return 86400.0;
    case kListingHours:
        return 24.0;
    case kListingDays:
        return 1.0;
    // Minutes, and any unit that is not known.
    default:
        return 1440.0;
    }
}

double ListingSettings::StepDays() const
{
    // 90 minutes are 90 / 1440 = 0.0625 days. A negative length gives a negative step, so the
    // times run backwards from the start.
    return length / ListingUnitsPerDay(unit);
}

double ListingSettings::StepTime(double start, int step) const
{
    const int truncation = (unit >= kListingSeconds && unit <= kListingDays) ? unit : kListingMinutes;
    // Each step is counted from start, so rounding errors do not add up. Without the tolerance a
    // step meant for 12:05 that comes out 40 us early, at 12:04:59.99996, would be cut to 12:04
    // when truncating to minutes.
    return TruncateTime(start + step * StepDays() + kBoundaryToleranceDays, truncation);
}

void ListingSettings::Mend()
{
    // A length of 0 would put every step at the same time, and an infinite or NaN one would give
    // no usable time.
    if (!std::isfinite(length) || length == 0.0)
        length = kDefaults.length;
    if (unit < kListingSeconds || unit > kListingDays)
        unit = kListingMinutes;
    // The count sizes the reserve in BuildListingRows and bounds the loops over the steps.
    count = ClampIntervalCount(count);
}

// A setting whose text is not found keeps its present value; one whose text does not parse takes
// the default.
void ListingSettings::Read(const pugi::xml_node& properties)
{
    std::string text;
    if (GetAttributeText(properties, "TIME_TYPE_INTERVAL", text)) {
        int value = 0;
        unit = ParseInt(text, value) ? value : kDefaults.unit;
    }
    if (GetAttributeText(properties, "TIME_LENGTH_INTERVAL", text)) {
        double value = 0.0;
        length = ParseDouble(text, value) ? value : kDefaults.length;
    }
    if (GetAttributeText(properties, "TIME_NUM_INTERVALS", text)) {
        // Parsed in 64 bits so that a number too large for int, such as 3000000000, is clamped
        // rather than refused.
        long long value = 0;
        count = ParseInt64(text, value) ? ClampIntervalCount(value) : kDefaults.count;
    }
    GetAttributeBool(properties, "SATELLITE_ON_HEADER", satellitesOnHeader);
    // Text that parses can still be unusable, such as a length of 0 or a unit outside the known
    // range.
    Mend();
}

void ListingSettings::Write(pugi::xml_node& properties) const
{
    SetAttributeInt(properties, "TIME_TYPE_INTERVAL", unit);
    SetAttributeDoubleExact(properties, "TIME_LENGTH_INTERVAL", length);
    SetAttributeInt(properties, "TIME_NUM_INTERVALS", count);
    SetAttributeInt(properties, "SATELLITE_ON_HEADER", satellitesOnHeader ? 1 : 0);
}

// Refuses the lengths that Mend would replace, and leaves value untouched when it does. Negative
// lengths pass.
bool ParseListingLength(const std::string& text, double& value)
{
    double parsed = 0.0;
    if (!ParseDouble(text, parsed) || !std::isfinite(parsed) || parsed == 0.0)
        return false;
    value = parsed;
    return true;
}

void FillListingRow(TrackableObject& object, const GeodeticPosition& observer, double julianDate, bool refraction,
                    ListingRow& row)
{
    row.time = julianDate;
    GeodeticPosition position;
    double elevation = 0.0;
    double azimuth = 0.0;
    // lookValid vouches for the angles and the position together; the range has a flag of its own,
    // since it comes from a second call that can fail alone.
    row.lookValid = object.GetLookAnglesAndPosition(julianDate, observer, elevation, azimuth, position, refraction);
    // Set before the early return, so that a row used again does not keep the flag of its earlier
    // values.
    row.rangeValid = false;
    if (!row.lookValid)
        return;
    row.elevation = elevation;
    row.azimuth = azimuth;
    row.longitude = position.GetLongitudeDeg();
    row.latitude = position.GetLatitudeDeg();
    row.altitudeKm = position.GetAltitudeKm();
    RangeInformation range;
    if (object.GetRangeRate(julianDate, observer, range) && range.valid) {
        row.rangeValid = true;
        row.rangeKm = range.rangeKm;
        row.rangeRate = range.rangeRateKmPerSec;
    }
}

// Makes the rows of one tab, object by object with the steps of each together. An unknown header,
// or one of the wrong kind for the settings, gives no rows. When stop answers true the rows made
// so far are returned, so the caller has to ask stop again to tell a partial table from a full
// one.
std::vector<ListingRow> BuildListingRows(const ViewObjectSnapshot& snapshot, ObjectId header,
                                         const ListingSettings& settings, double start, bool refraction,
                                         const std::function<bool()>& stop)
{
    std::vector<ListingRow> rows;
    header = ClearIdSubIndex(header);
    if (!settings.satellitesOnHeader) {
        const auto* observer = IsObserverId(header) ? FindSnapshotEntry(snapshot.observers, header) : nullptr;
        if (!observer || !observer->object)
            return rows;
        const GeodeticPosition position = observer->object->GetPosition();
        // Room for every row at once, so that adding them does not move the earlier ones: 3
        // satellites and 1 body at 10 steps take 40.
        rows.reserve((snapshot.satellites.size() + snapshot.bodies.size()) * static_cast<size_t>(settings.count));
        for (const auto& entry : snapshot.satellites) {
            // Asked once per object, not per step, so the steps of an object already begun are
            // finished first.
            if (stop && stop())
                return rows;
            if (entry.object)
                AddSteps(*entry.object, position, entry.id, entry.object->GetName(), settings, start, refraction,
                         rows);
        }
        for (const auto& entry : snapshot.bodies) {
            if (stop && stop())
                return rows;
            if (entry.object)
                AddSteps(*entry.object, position, entry.id, entry.object->GetName(), settings, start, refraction,
                         rows);
        }
        return rows;
    }
    // Satellites and SPICE bodies are both handled as TrackableObject, so one loop over the
    // observers serves either.
    TrackableObject* object = nullptr;
    if (IsSatelliteId(header)) {
        if (const auto* entry = FindSnapshotEntry(snapshot.satellites, header))
            object = entry->object.Get();
    } else if (IsSPICEBodyId(header)) {
        if (const auto* entry = FindSnapshotEntry(snapshot.bodies, header))
            object = entry->object.Get();
    }
    if (!object)
        return rows;
    rows.reserve(snapshot.observers.size() * static_cast<size_t>(settings.count));
    // The roles are turned round here: the object stays the same and each row is named after, and
    // has the id of, an observer.
    for (const auto& observer : snapshot.observers) {
        if (stop && stop())
            return rows;
        if (observer.object)
            AddSteps(*object, observer.object->GetPosition(), observer.id, observer.object->GetName(), settings,
                     start, refraction, rows);
    }
    return rows;
}

std::string ListingCellText(const ListingRow& row, int column, bool local)
{
    // The answer wherever no value can be shown: an invalid row, a missing range or an unknown
    // column.
    std::string text = kNoValueText;
    // These columns do not depend on lookValid: name and time are set in any case, and the range
    // columns go by rangeValid.
    switch (column) {
    case kListingColumnName:
        return row.name;
    case kListingColumnTime:
        FormatJulianDate(row.time, text, true, local);
        return text;
    case kListingColumnRange:
        return row.rangeValid ? StrFormat("%3.1f", row.rangeKm) : text;
    case kListingColumnRangeRate:
        return row.rangeValid ? StrFormat("%3.3f", row.rangeRate) : text;
    default:
        break;
    }
    if (!row.lookValid)
        return text;
    switch (column) {
    case kListingColumnElevation:
        FormatElevation(row.elevation, text, 2, 0);
        break;
    case kListingColumnAzimuth:
        FormatAzimuth(row.azimuth, text, 2, 0);
        break;
    case kListingColumnLongitude:
        FormatLongitude(row.longitude, text, 2, true);
        break;
    case kListingColumnLatitude:
        FormatLatitude(row.latitude, text, 2, true);
        break;
    case kListingColumnAltitude:
        // The 3 is only a minimum width: 1234.56 gives 1234.6.
        text = StrFormat("%3.1f", row.altitudeKm);
        break;
    default:
        break;
    }
    return text;
}

int CompareListingRows(const ListingRow& a, const ListingRow& b, int column, bool reverse)
{
    if (column == kListingColumnName) {
        const int result = CompareNamesNoCase(a.name, b.name);
        return reverse ? -result : result;
    }
    // Other columns compare as equal, which leaves SortListingRows to order the rows by id.
    if (column != kListingColumnTime)
        return 0;
    // Steps are compared rather than times, because truncation can make two steps equal:
    // half-minute steps from 12:00 are cut to 12:00, 12:00 and 12:01.
    const uint32_t stepA = GetIdSubIndex(a.id);
    const uint32_t stepB = GetIdSubIndex(b.id);
    if (stepA != stepB) {
        const int result = stepA < stepB ? -1 : 1;
        return reverse ? -result : result;
    }
    // Not turned round by reverse: within a step the names run upwards in both directions.
    return CompareNamesNoCase(a.name, b.name);
}

void SortListingRows(std::vector<ListingRow>& rows, int column, bool reverse)
{
    std::stable_sort(rows.begin(), rows.end(), [column, reverse](const ListingRow& a, const ListingRow& b) {
        const int order = CompareListingRows(a, b, column, reverse);
        // The id settles ties, so the order does not depend on how the rows came in, and under the
        // name column the steps of one object stay in sequence, reversed or not.
        return order != 0 ? order < 0 : a.id < b.id;
    });
}

std::shared_ptr<const ViewResult> ListingResult::WithoutRemoved() const
{
    // The whole result is copied, because the base class's version would make a plain
    // HeaderIntervalsResult, without the settings and step times.
    auto copy = std::make_shared<ListingResult>(*this);
    copy->FilterInPlace();
    // The values no longer match the objects they came from.
    copy->objectIds.clear();
    return copy;
}

std::shared_ptr<ListingResult> ComputeListing(const ViewObjectSnapshot& snapshot, const ListingRequest& request,
                                              const std::function<bool()>& stop)
{
    auto result = std::make_shared<ListingResult>();
    result->settings = request.settings;
    // Has to come before the step times, which use the unit, length and count.
    result->settings.Mend();
    result->refraction = request.refraction;
    // The truncated times decide below whether rows can be used again: with one-minute steps,
    // starts at 12:00:10 and 12:00:40 both give 12:00, 12:01 and so on, so nothing is recomputed
    // within that minute.
    for (int i = 0; i < result->settings.count; ++i)
        result->stepTimes.push_back(result->settings.StepTime(request.julianDate, i));
    result->julianDate = request.julianDate;
    result->satellitesOnHeader = result->settings.satellitesOnHeader;
    result->count = result->settings.count;
    result->tabs = request.tabs;
    const std::vector<HeaderTab> wanted = HeaderObjectsOf(snapshot, result->satellitesOnHeader, false);
    // When the request's tabs are of the other header kind none of them can stay, so the first new
    // one is selected; otherwise Sync keeps the user's selection and order. This must precede the
    // rows, as RowsHeader reads the selected tab.
    if (request.tabsSatellitesOnHeader != result->satellitesOnHeader)
        result->tabs.Rebuild(wanted);
    else
        result->tabs.Sync(wanted);
    result->TakeInstances(snapshot);
    // The ids are compared in order, so an object added, removed or moved since the previous
    // result prevents reuse of its rows.
    for (const auto& object : result->satellites)
        result->objectIds.push_back(object.first);
    for (const auto& object : result->bodies)
        result->objectIds.push_back(object.first);
    for (const auto& object : result->observers)
        result->objectIds.push_back(object.first);

    // Null when there is no previous result or it is of another type; the test below then fails.
    const auto* previous = dynamic_cast<const ListingResult*>(request.previous.get());
    // The ids tell which objects took part, not whether their data changed, so previousStillValid
    // has to vouch for that.
    const bool same = request.previousStillValid && previous && previous->stepTimes == result->stepTimes &&
                      previous->satellitesOnHeader == result->satellitesOnHeader &&
                      previous->refraction == result->refraction && previous->RowsHeader() == result->RowsHeader() &&
                      previous->objectIds == result->objectIds;
    if (same) {
        result->rows = previous->rows;
        return result;
    }
    result->rows = BuildListingRows(snapshot, result->RowsHeader(), result->settings, request.julianDate,
                                    result->refraction, stop);
    // The rows may be partial after a stop, so no result is returned rather than a table cut
    // short.
    if (stop && stop())
        return nullptr;
    return result;
}
