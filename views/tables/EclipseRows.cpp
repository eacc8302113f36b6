/*
 * Turns the satellites' cached eclipses into table rows and settles how each row is shown and
 * ordered. The worker first brings the caches up to date, then either hands back the previous
 * result or copies the caches into a new one. Cell texts and comparisons both go through one
 * function that yields a column's value or none, which keeps what is shown and what is sorted in
 * step. A time of -1.0 marks a part that does not exist.
 */
#include "views/tables/EclipseRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/instances/SatelliteInstance.h"
#include "views/tables/RowTexts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Both ends must be known; -1.0 in either counts as no umbra, so a duration is never taken from a
// marker value.
bool HasUmbra(const EclipseInformation& e)
{
    return e.umbraStart != -1.0 && e.umbraEnd != -1.0;
}

// Without a following eclipse the sunlit time is unknown, and the columns that divide by the whole
// cycle have no value.
bool HasNext(const EclipseInformation& e)
{
    return e.sunlitAfter != -1.0;
}

// The value a column other than "Satellite" sorts by: the one its cell
// shows, none where the cell shows none (no eclipse, no umbra, no following
// eclipse), so such rows go last whichever the direction rather than
// comparing equal to every row.
std::optional<double> SortValue(EclipseColumn column, const EclipseRow& row)
{
    const EclipseInformation& e = row.eclipse;
    if (!e.valid)
        return std::nullopt;
    const double shadow = e.exit - e.entry;
    double value = 0.0;
    switch (column) {
    case EclipseColumn::Enter: value = e.entry; break;
    case EclipseColumn::Leave: value = e.exit; break;
    case EclipseColumn::Duration: value = shadow; break;
    case EclipseColumn::EnterUmbra:
    case EclipseColumn::LeaveUmbra:
    case EclipseColumn::UmbralDuration:
        if (!HasUmbra(e))
            return std::nullopt;
        value = column == EclipseColumn::EnterUmbra   ? e.umbraStart
                : column == EclipseColumn::LeaveUmbra ? e.umbraEnd
                                                      : e.umbraEnd - e.umbraStart;
        break;
    case EclipseColumn::InterEclipse:
    case EclipseColumn::Eclipsed:
        if (!HasNext(e))
            return std::nullopt;
        // The share of the cycle from this entry to the next: a shadow of 1 with sunlight of 3
        // after it gives 1 / 4 = 0.25.
        value = column == EclipseColumn::InterEclipse ? e.sunlitAfter : shadow / (shadow + e.sunlitAfter);
        break;
    case EclipseColumn::UmbralEclipsed:
        if (!HasNext(e) || !HasUmbra(e))
            return std::nullopt;
        // The divisor is the same cycle, but only the umbral part stands above it, so this share
        // needs both the umbra and a next eclipse.
        value = (e.umbraEnd - e.umbraStart) / (shadow + e.sunlitAfter);
        break;
    case EclipseColumn::Satellite: return std::nullopt;
    }
    // 0 / 0 arises when shadow and sunlight are both 0. A NaN compares false with everything and
    // would break the sort's ordering, so it counts as no value.
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

} // namespace

const std::array<int, kEclipseColumnCount>& EclipseColumnTitleIds()
{
    // Indexed by the enum's value, so the order here must follow EclipseColumn.
    static const std::array<int, kEclipseColumnCount> ids = {
        IDS_ECLIPSES_COLUMN_SATELLITE,   IDS_ECLIPSES_COLUMN_ENTER,          IDS_ECLIPSES_COLUMN_ENTER_UMBRA,
        IDS_ECLIPSES_COLUMN_LEAVE_UMBRA, IDS_ECLIPSES_COLUMN_LEAVE,          IDS_ECLIPSES_COLUMN_DURATION,
        IDS_ECLIPSES_COLUMN_UMBRAL_DURATION, IDS_ECLIPSES_COLUMN_INTER_ECLIPSE, IDS_ECLIPSES_COLUMN_ECLIPSED,
        IDS_ECLIPSES_COLUMN_UMBRAL_ECLIPSED};
    return ids;
}

int ClampEclipseCount(int count)
{
    return std::clamp(count, 1, kMaximumEclipseCount);
}

namespace {

// True when previous holds exactly the rows the satellites would give with
// unchanged caches: the same satellites in the same order, count rows each.
bool SameSatellites(const EclipseRowsResult& previous, const std::vector<Satellite*>& satellites,
                    const std::vector<const ViewObjectSnapshot::Entry<SatelliteInstance, Satellite>*>& entries,
                    int count)
{
    // The size is checked first, which makes the indexes below valid; count must be at least 1.
    // Satellite m owns the rows m * count to m * count + count - 1, so with count 50 and m 2 the
    // rows 100 to 149. Its first and last row stand for the whole block.
    const size_t rows = static_cast<size_t>(count);
    if (previous.entries.size() != satellites.size() * rows)
        return false;
    for (size_t m = 0; m < satellites.size(); ++m) {
        const EclipseRowsResult::Entry& first = previous.entries[m * rows];
        const EclipseRowsResult::Entry& last = previous.entries[m * rows + rows - 1];
        const auto* entry = entries[m];
        // The snapshot's id gets sub-index 0 before it is compared, because that is how the first
        // row's id was built.
        if (first.instance.Get() != entry->instance.Get() || last.instance.Get() != entry->instance.Get() ||
            first.row.subIndex != 0 || last.row.subIndex != count - 1 ||
            first.id != SetIdSubIndex(ClearIdSubIndex(entry->id), 0) ||
            first.row.catalogNumber != satellites[m]->GetCatalogNumber() || first.row.name != satellites[m]->GetName())
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const EclipseRowsResult> ComputeEclipseRows(const ViewObjectSnapshot& snapshot, double julianDate,
                                                            int count, const std::function<bool()>& stop,
                                                            SunEphemeris* sun, bool* changed,
                                                            std::shared_ptr<const EclipseRowsResult> previous)
{
    count = ClampEclipseCount(count);
    bool anyChange = false;
    bool stopped = false;
    // First every cache (cheap when nothing is due), then the rows.
    std::vector<Satellite*> satellites;
    // Parallel to satellites: the same index means the same object. The pointers lead into the
    // snapshot, which outlives them.
    std::vector<const ViewObjectSnapshot::Entry<SatelliteInstance, Satellite>*> entries;
    satellites.reserve(snapshot.satellites.size());
    entries.reserve(snapshot.satellites.size());
    for (const auto& entry : snapshot.satellites) {
        if (stop && stop()) {
            stopped = true;
            break;
        }
        if (!entry.instance)
            continue;
        Satellite* satellite = entry.instance->GetSatellite();
        if (!satellite)
            continue;
        // The update stands left of ||, so it runs for every satellite reached, even after an
        // earlier one reported a change.
        anyChange = entry.instance->UpdateEclipsesByCount(julianDate, *satellite, count, sun) || anyChange;
        satellites.push_back(satellite);
        entries.push_back(&entry);
    }
    if (changed)
        *changed = anyChange;
    // A stopped run has seen only part of the satellites, so it may not pass for the complete
    // previous result.
    if (!anyChange && !stopped && previous && SameSatellites(*previous, satellites, entries, count))
        return previous;

    auto result = std::make_shared<EclipseRowsResult>();
    result->julianDate = julianDate;
    result->entries.reserve(satellites.size() * static_cast<size_t>(count));
    for (size_t m = 0; m < satellites.size(); ++m) {
        Satellite* satellite = satellites[m];
        const auto& entry = *entries[m];
        // Fetched once per satellite, so all its rows come from the same list.
        const EclipsesInfoList list = entry.instance->GetEclipses();
        const std::string name = satellite->GetName();
        const uint32_t number = satellite->GetCatalogNumber();
        const ObjectId base = ClearIdSubIndex(entry.id);
        for (int k = 0; k < count; ++k) {
            EclipseRowsResult::Entry row;
            row.id = SetIdSubIndex(base, static_cast<uint32_t>(k));
            row.instance = CSharedPtr<CSmartPtr>(entry.instance.Get());
            row.row.id = row.id;
            row.row.catalogNumber = number;
            row.row.name = name;
            row.row.satelliteExists = true;
            row.row.subIndex = k;
            // A cache may hold fewer eclipses than asked for: with 3 of 50, rows 3 to 49 keep the
            // default eclipse but still exist. Each satellite thus has exactly count rows, which
            // SameSatellites relies on.
            if (static_cast<size_t>(k) < list.eclipses.size())
                row.row.eclipse = list.eclipses[static_cast<size_t>(k)];
            result->entries.push_back(std::move(row));
        }
    }
    return result;
}

std::string FormatEclipseCell(EclipseColumn column, const EclipseRow& row, bool local)
{
    if (column == EclipseColumn::Satellite)
        return row.satelliteExists ? row.name : kNoValueText;
    // The cell shows exactly the value the column sorts by.
    const std::optional<double> value = SortValue(column, row);
    if (!value)
        return kNoValueText;
    switch (column) {
    case EclipseColumn::Enter:
    case EclipseColumn::Leave:
    case EclipseColumn::EnterUmbra:
    case EclipseColumn::LeaveUmbra: return RowDateText(*value, local);
    case EclipseColumn::Duration:
    case EclipseColumn::UmbralDuration:
    case EclipseColumn::InterEclipse: return RowDurationText(*value);
    case EclipseColumn::Eclipsed:
    case EclipseColumn::UmbralEclipsed: {
        // SortValue gave a value, so the times used here exist and the division is not 0 / 0.
        // Shadow 1 and sunlight 3 show as 25.00.
        const EclipseInformation& e = row.eclipse;
        const double shadow = e.exit - e.entry;
        const double part = column == EclipseColumn::Eclipsed ? shadow : e.umbraEnd - e.umbraStart;
        return StrFormat("%2.2f", 100.0 * part / (shadow + e.sunlitAfter));
    }
    // Answered at the top; listed to keep the switch complete.
    case EclipseColumn::Satellite: break;
    }
    return kNoValueText;
}

int CompareEclipseRows(EclipseColumn column, const EclipseRow& a, const EclipseRow& b, bool reversed)
{
    // A column number outside the enum makes all rows equal, which leaves the order to the list's
    // tie-break.
    if (static_cast<int>(column) < 0 || static_cast<int>(column) >= kEclipseColumnCount)
        return 0;
    // The direction is passed down rather than applied to the result, because rows without a value
    // must stay last both ways.
    if (column != EclipseColumn::Satellite)
        return CompareRowValues(SortValue(column, a), SortValue(column, b), reversed);
    // A row whose satellite is gone has no name: last, as an empty cell.
    if (!a.satelliteExists || !b.satelliteExists)
        return a.satelliteExists ? -1 : (b.satelliteExists ? 1 : 0);
    // Only the order of two existing names is reversed; missing satellites were settled above.
    const int result = CompareNamesNoCase(a.name, b.name);
    return reversed ? -result : result;
}
