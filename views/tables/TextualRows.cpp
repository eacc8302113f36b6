/*
 * Computes what one object shows at one time, then turns that row into cell texts and a sort
 * order. ComputeTextualRow fills the row in stages, from names through position and look angles to
 * pass and range, and stops where a stage the later ones need fails. Validity flags in the row
 * record how far it got. TextualCellText and CompareTextualRows read only the row, so neither
 * needs the object again. The sort key table also decides whether a pass cell has a value, which
 * keeps those cells and their sorting in agreement.
 */
#include "views/tables/TextualRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/CachedRange.h"
#include "model/instances/TrackableObjectInstance.h"
#include "model/objects/PassPart.h"
#include "model/objects/TrackableObject.h"
#include "model/search/Eclipse.h"
#include "views/tables/RowTexts.h"


namespace {

using Column = TextualColumns::Column;

std::string NoValue()
{
    return LoadStringText(IDS_TEXTUAL_NO_VALUE);
}

// Lets a formatter that writes into a string be used as an expression. The extra arguments follow
// that string: Formatted(FormatAzimuth, x, 2, 0) calls FormatAzimuth(x, text, 2, 0).
template <typename Format, typename... Args>
std::string Formatted(Format format, double value, Args... args)
{
    std::string text;
    format(value, text, args...);
    return text;
}

std::string Date(const TextualValuesRow& row, double julianDate)
{
    std::string text;
    // A date the formatter rejects shows the no-value text instead of whatever was left in the
    // string.
    return FormatJulianDate(julianDate, text, false, row.local) ? text : NoValue();
}

std::string Duration(double days)
{
    std::string text;
    FormatDuration(days, text);
    return text;
}

// Whether the row's pass is still to come: the duration counts to its AOS,
// else to its LOS.
bool CountsToAos(const TextualValuesRow& row)
{
    // The comparison is strict, so at the very moment of the AOS the count already runs to the
    // LOS.
    return row.aosKnown && row.viewTime < row.aos;
}

// The days to the AOS of a pass to come, or left until the LOS of one in
// progress.
double DaysToGo(const TextualValuesRow& row)
{
    // With the AOS at 10.25 and the LOS at 11.0, a view time of 10.0 gives 0.25 days to the AOS,
    // and 10.5 gives 0.5 days to the LOS.
    return CountsToAos(row) ? row.aos - row.viewTime : row.los - row.viewTime;
}

// Does not check which ends of the pass are known; TextualCellText asks HasValue first, so an
// unknown end is not formatted here.
std::string PassText(const TextualValuesRow& row, int column)
{
    switch (column) {
    case Column::kAos: return Date(row, row.aos);
    case Column::kLos: return Date(row, row.los);
    case Column::kAosAzimuth: return Formatted(FormatAzimuth, row.aosAzimuthDeg, 2, 0);
    case Column::kLosAzimuth: return Formatted(FormatAzimuth, row.losAzimuthDeg, 2, 0);
    case Column::kMaxElevation: return Formatted(FormatElevation, row.maxElevationDeg, 0, 0);
    case Column::kContactTime: return Duration(row.los - row.aos);
    case Column::kDuration: return Duration(DaysToGo(row));
    default: return NoValue();
    }
}

std::string EclipseText(int eclipse)
{
    // ComputeTextualRow stores 0 for an object that is not a satellite, which ends in the default
    // and shows no value.
    switch (eclipse) {
    case 1: return LoadStringText(IDS_TEXTUAL_ECLIPSE_UMBRAL);
    case 2: return LoadStringText(IDS_TEXTUAL_ECLIPSE_PENUMBRAL);
    case 3: return LoadStringText(IDS_TEXTUAL_ECLIPSE_NONE);
    default: return NoValue();
    }
}

void ComputePass(TrackableObject& object, TrackableObjectInstance& instance, const TextualRowContext& context,
                 TextualValuesRow& row)
{
    CachedPassInformation cached;
    // A null pointer tells the search that there are no mask entries; otherwise it points into the
    // context, which must outlive the call.
    const HorizonMaskEntryList* entries = context.hasMask ? &context.maskEntries : nullptr;
    // A pass known by one end shows that end, as the passes tables do.
    if (instance.GetOrFindPass(object, context.center, context.julianDate, context.refraction, context.mask,
                               entries, cached, TrackableObjectInstance::OpenPasses::Given))
        SetTextualPass(cached.pass, context.julianDate, row);
}

// Range and range rate, cached for this centre and time.
void ComputeRange(TrackableObject& object, TrackableObjectInstance& instance, const TextualRowContext& context,
                  TextualValuesRow& row)
{
    RangeInformation range;
    if (GetOrComputeRange(instance, object, context.center, context.julianDate, range)) {
        row.rangeValid = true;
        row.rangeKm = range.rangeKm;
        row.rangeRateKmPerSec = range.rangeRateKmPerSec;
    }
}

// Whether the row has the column's value (the name column aside).
bool HasValue(const TextualValuesRow& row, int column);
// True when the row has the column's value but it is not a number: the
// cell then shows no value, as the column sorts it.
bool ValueIsNaN(const TextualValuesRow& row, int column);

} // namespace

// The caller sets row.satellite beforehand, as it is read here but not written. The geodetic, pass
// and range flags are only ever raised, so a row reused from an earlier time keeps them unless the
// caller resets it first.
void ComputeTextualRow(TrackableObject& object, TrackableObjectInstance& instance, const TextualRowContext& context,
                       TextualValuesRow& row)
{
    const double t = context.julianDate;
    // Kept in the row because the duration is worked out later, when the cell is drawn or sorted
    // and the context is no longer at hand.
    row.viewTime = t;
    row.local = context.local;
    row.name = object.GetName();
    object.FormatId(row.idText);
    object.FormatRevolutionNumber(row.orbitText, t);
    if (row.satellite)
        row.revolution = object.GetRevolutionNumber(t);

    GeodeticPosition position;
    // Without a position the row keeps its name, id and orbit texts, and the instance's selection
    // range is not updated.
    if (!object.GetGeodeticPosition(t, position))
        return;
    row.geodeticValid = true;
    row.longitudeDeg = position.GetLongitudeDeg();
    row.latitudeDeg = position.GetLatitudeDeg();
    row.altitudeKm = position.GetAltitude() / 1000.0;
    double elevation = 0.0;
    double azimuth = 0.0;
    // Without a valid centre GetLookAngles is not called at all, and both angles stay 0 with
    // positionValid false.
    const bool angles =
        context.centerValid && object.GetLookAngles(t, context.center, elevation, azimuth, context.refraction);
    row.positionValid = angles;
    row.elevationDeg = elevation;
    row.azimuthDeg = azimuth;
    // Called before the return below so that the instance gets the ground position even without
    // look angles; the flag tells it which case it has. The altitude goes in as the object gives
    // it, not in the row's kilometres.
    instance.SetSelectionRange(angles, row.longitudeDeg, row.latitudeDeg, position.GetAltitude(), elevation, azimuth);
    if (!angles)
        return;
    row.eclipse = row.satellite ? SatelliteEclipseState(object, t) : 0;
    // The pass: the cached one while it still holds, else a new search.
    ComputePass(object, instance, context, row);
    ComputeRange(object, instance, context, row);
}

void SetTextualPass(const PassInformation& pass, double t, TextualValuesRow& row)
{
    // Everything below is taken from this part, not from the pass itself; an invalid part leaves
    // the row's pass fields as they were.
    const PassPart part = ShownPassPart(pass);
    if (!part.valid)
        return;
    row.passValid = true;
    row.aosKnown = part.aosKnown;
    row.losKnown = part.losKnown;
    row.aos = part.aos;
    row.los = part.los;
    row.aosAzimuthDeg = part.aosAzimuth;
    row.losAzimuthDeg = part.losAzimuth;
    row.maxElevationDeg = part.maxElevation;
    // An unknown end sets no limit on its side. With the AOS at 10.0 and no known LOS, t = 10.5 is
    // in the pass; with a LOS at 10.5 it is not, since the LOS itself no longer counts.
    row.inPass = (!part.aosKnown || part.aos <= t) && (!part.losKnown || t < part.los);
}

std::string TextualCellText(const TextualValuesRow& row, int column)
{
    // Checked ahead of the switch so that no formatter receives a NaN from a column that has a
    // value. The name column passes through, as HasValue is false for it.
    if (ValueIsNaN(row, column))
        return NoValue();
    switch (column) {
    case Column::kSatellite: return row.name;
    case Column::kCatalogNumber: return row.idText;
    case Column::kOrbitNumber: return row.orbitText;
    case Column::kLongitude:
        return row.geodeticValid ? Formatted(FormatLongitude, row.longitudeDeg, 2, true) : NoValue();
    case Column::kLatitude:
        return row.geodeticValid ? Formatted(FormatLatitude, row.latitudeDeg, 2, true) : NoValue();
    case Column::kAltitude: return row.geodeticValid ? StrFormat("%3.3f", row.altitudeKm) : NoValue();
    case Column::kElevation:
        return row.positionValid ? Formatted(FormatElevation, row.elevationDeg, 2, 0) : NoValue();
    case Column::kAzimuth: return row.positionValid ? Formatted(FormatAzimuth, row.azimuthDeg, 2, 0) : NoValue();
    case Column::kEclipse: return row.positionValid ? EclipseText(row.eclipse) : NoValue();
    case Column::kRange: return row.rangeValid ? StrFormat("%3.3f", row.rangeKm) : NoValue();
    case Column::kRangeRate: return row.rangeValid ? StrFormat("%3.3f", row.rangeRateKmPerSec) : NoValue();
    case Column::kAos:
    case Column::kLos:
    case Column::kAosAzimuth:
    case Column::kLosAzimuth:
    case Column::kMaxElevation:
    case Column::kContactTime:
    case Column::kDuration: return HasValue(row, column) ? PassText(row, column) : NoValue();
    default: return {};
    }
}

// A side whose flag is false is compared as missing, and its number is ignored whatever it holds.
int CompareOptionalValues(bool validA, bool validB, double a, double b, bool reverse)
{
    return CompareRowValues(validA ? std::optional<double>(a) : std::nullopt,
                            validB ? std::optional<double>(b) : std::nullopt, reverse);
}

namespace {

// What a column other than the name sorts by: whether the row has a value,
// and the value.
struct SortKey {
    // Must be asked before the value is trusted: the value function returns a number even for a
    // row that has none.
    bool (*has)(const TextualValuesRow& row);
    double (*value)(const TextualValuesRow& row);
};

using Row = TextualValuesRow;
bool IsSatellite(const Row& r)
{
    return r.satellite;
}
bool HasPosition(const Row& r)
{
    return r.positionValid;
}
bool HasRange(const Row& r)
{
    return r.rangeValid;
}
bool HasAos(const Row& r)
{
    return r.passValid && r.aosKnown;
}
bool HasLos(const Row& r)
{
    return r.passValid && r.losKnown;
}
bool HasWholePass(const Row& r)
{
    return HasAos(r) && HasLos(r);
}
// With only an AOS known, at 10.25, there is a count at 10.0 but none at 10.5, when the missing
// LOS would be needed.
bool HasDaysToGo(const Row& r)
{
    return r.passValid && (CountsToAos(r) || r.losKnown);
}

// Indexed by column number, so the entries must stand in the order of the Column values. A missing
// entry at the end would still compile and leave null pointers that HasValue would call.
constexpr SortKey kSortKeys[TextualValuesRow::kColumns] = {
    {nullptr, nullptr}, // the name: compared as text
    {IsSatellite, [](const Row& r) { return static_cast<double>(r.number); }},
    {IsSatellite, [](const Row& r) { return static_cast<double>(r.revolution); }},
    {HasAos, [](const Row& r) { return r.aos; }},
    {HasLos, [](const Row& r) { return r.los; }},
    {HasAos, [](const Row& r) { return r.aosAzimuthDeg; }},
    {HasLos, [](const Row& r) { return r.losAzimuthDeg; }},
    {HasWholePass, [](const Row& r) { return r.maxElevationDeg; }},
    {HasWholePass, [](const Row& r) { return r.los - r.aos; }},
    {HasDaysToGo, DaysToGo},
    {HasPosition, [](const Row& r) { return r.elevationDeg; }},
    {HasPosition, [](const Row& r) { return r.azimuthDeg; }},
    {HasRange, [](const Row& r) { return r.rangeKm; }},
    {HasRange, [](const Row& r) { return r.rangeRateKmPerSec; }},
    {HasPosition, [](const Row& r) { return r.longitudeDeg; }},
    {HasPosition, [](const Row& r) { return r.latitudeDeg; }},
    {HasPosition, [](const Row& r) { return r.altitudeKm; }},
    {HasPosition, [](const Row& r) { return static_cast<double>(r.eclipse); }},
};

bool HasValue(const TextualValuesRow& row, int column)
{
    // The range test comes first because the name's entry holds null pointers and other columns
    // lie outside the table.
    return column > Column::kSatellite && column < TextualValuesRow::kColumns && kSortKeys[column].has(row);
}

bool ValueIsNaN(const TextualValuesRow& row, int column)
{
    return HasValue(row, column) && std::isnan(kSortKeys[column].value(row));
}

} // namespace

int CompareTextualRows(const TextualValuesRow& x, const TextualValuesRow& y, int column, bool reverse)
{
    if (column == Column::kSatellite) {
        const int sign = CompareNamesNoCase(x.name, y.name);
        // Names have no missing values, so reversing is a plain change of sign; the other columns
        // pass reverse on to the comparison instead.
        return reverse ? -sign : sign;
    }
    // A column outside the table makes all rows equal, so sorting by it gives no order.
    if (column < 0 || column >= TextualValuesRow::kColumns)
        return 0;
    const SortKey& key = kSortKeys[column];
    // Both value functions run even when a row lacks the value, so they must do no more than read
    // or combine plain fields of the row.
    return CompareOptionalValues(key.has(x), key.has(y), key.value(x), key.value(y), reverse);
}
