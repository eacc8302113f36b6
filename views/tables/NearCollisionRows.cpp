/*
 * Copies the approaches stored on each satellite instance into records, then formats, compares and
 * orders those records for a table. CollectNearCollisions resolves the partners' names once, so
 * the later steps work from the records alone and need no catalogue. Sorting moves positions
 * rather than records: SortNearCollisionPositions maps each position to a record, or to null past
 * their end, and CompareNearCollisions and NearCollisionRowId accept that null. Cell texts and
 * comparisons use the same tests for a missing value, so a cell showing "---" also sorts as empty.
 */
#include "views/tables/NearCollisionRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/tables/RowTexts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {


bool Filled(const NearCollisionRecord* record)
{
    // The null test has to come first, because positions past the records arrive here as null.
    return record && record->summary.approach.found;
}

// "%1.1f", or no value for one that is not a number (which sorts last).
std::string NumberText(double value)
{
    // A value that is not a number would otherwise be printed as text such as "nan".
    return std::isnan(value) ? std::string(kNoValueText) : StrFormat("%1.1f", value);
}

// Two values of a column, as CompareRowValues: an empty one (a partner not
// in the catalogue, a value that is not a number) last in both directions.
int CompareKeys(NearCollisionColumn column, const NearCollisionRecord& a, const NearCollisionRecord& b,
                bool reversed)
{
    const NearCollisionInformation& x = a.summary.approach;
    const NearCollisionInformation& y = b.summary.approach;
    int order = 0;
    // Cases that return have already dealt with the direction; cases that break leave an ascending
    // order for the negation at the end.
    switch (column) {
    case NearCollisionColumn::Satellite: {
        // Returning here skips the negation, which would otherwise move unknown partners to the
        // top in a reversed sort.
        if (!a.partnerKnown || !b.partnerKnown)
            return a.partnerKnown ? -1 : (b.partnerKnown ? 1 : 0);
        order = CompareNamesNoCase(a.partnerName, b.partnerName);
        break;
    }
    case NearCollisionColumn::CatalogNumber: {
        // Shown only for a partner in the catalogue.
        if (!a.partnerKnown || !b.partnerKnown)
            return a.partnerKnown ? -1 : (b.partnerKnown ? 1 : 0);
        // Compared rather than subtracted, since an unsigned difference wraps: 5 against 25544
        // gives -1, or 1 when reversed.
        const auto p = static_cast<uint32_t>(a.summary.otherNumber), q = static_cast<uint32_t>(b.summary.otherNumber);
        order = p < q ? -1 : (q < p ? 1 : 0);
        break;
    }
    case NearCollisionColumn::Time: return CompareRowValues(x.timeJulianDate, y.timeJulianDate, reversed);
    case NearCollisionColumn::Distance: return CompareRowValues(x.missDistanceKm, y.missDistanceKm, reversed);
    case NearCollisionColumn::Velocity:
        return CompareRowValues(x.relativeSpeedKmPerSec, y.relativeSpeedKmPerSec, reversed);
    case NearCollisionColumn::Epoch: order = CompareSystemTimes(x.otherEpoch, y.otherEpoch); break;
    case NearCollisionColumn::Age:
        return CompareRowValues(x.combinedElementAgeDays, y.combinedElementAgeDays, reversed);
    }
    return reversed ? -order : order;
}

} // namespace

const std::array<int, kNearCollisionColumnCount>& NearCollisionColumnTitleIds()
{
    // The entries must stay in the order of NearCollisionColumn, whose values serve as the index.
    static const std::array<int, kNearCollisionColumnCount> ids = {
        IDS_HEADER_COLUMN_SATELLITE, IDS_NEAR_COLLISIONS_COLUMN_NUMBER,   IDS_NEAR_COLLISIONS_COLUMN_TIME,
        IDS_NEAR_COLLISIONS_COLUMN_DISTANCE, IDS_NEAR_COLLISIONS_COLUMN_VELOCITY, IDS_NEAR_COLLISIONS_COLUMN_EPOCH,
        IDS_NEAR_COLLISIONS_COLUMN_AGE};
    return ids;
}

int ClampCalcIntervalDays(int days)
{
    return NearCollisionScreening::ClampIntervalDays(days);
}

int ClampNumberToReport(int number)
{
    // 0 becomes 1 and 300 becomes 255. At most 255 rows means positions 0 to 254, which fit the
    // eight bits NearCollisionRowId keeps.
    return std::clamp(number, 1, 255);
}

bool NearCollisionResult::HasRemoved() const
{
    return std::any_of(satellites.begin(), satellites.end(),
                       [](const Entry& e) { return e.instance && e.instance->IsDeleted(); });
}

std::shared_ptr<const ViewResult> NearCollisionResult::WithoutRemoved() const
{
    // A new result is filled because this one is const and may be shared with readers. The row
    // count is kept, so dropping a satellite does not change the number of positions.
    auto copy = std::make_shared<NearCollisionResult>();
    copy->julianDate = julianDate;
    copy->screening = screening;
    copy->rowCount = rowCount;
    for (const Entry& e : satellites)
        if (!(e.instance && e.instance->IsDeleted()))
            copy->satellites.push_back(e);
    return copy;
}

const NearCollisionSatellite* NearCollisionResult::Find(ObjectId id) const
{
    // Stored ids have their sub-index cleared, so the caller's id must have none either. The
    // returned pointer refers into this result and must not outlive it.
    for (const Entry& e : satellites)
        if (e.satellite.id == id)
            return &e.satellite;
    return nullptr;
}

std::shared_ptr<NearCollisionResult> CollectNearCollisions(const ViewObjectSnapshot& snapshot,
                                                           const SatelliteCatalog* catalog)
{
    // Only the satellites are filled here; the date, screening outcome and row count keep their
    // defaults until the caller sets them.
    auto result = std::make_shared<NearCollisionResult>();
    for (const auto& entry : snapshot.satellites) {
        if (!entry.instance)
            continue;
        Satellite* satellite = entry.instance->GetSatellite();
        if (!satellite)
            continue;
        NearCollisionResult::Entry e;
        e.instance = entry.instance;
        e.satellite.id = ClearIdSubIndex(entry.id);
        e.satellite.catalogNumber = satellite->GetCatalogNumber();
        e.satellite.name = satellite->GetName();
        for (const NearCollisionSummary& s : entry.instance->GetNearCollisions()) {
            NearCollisionRecord r;
            r.summary = s;
            // A number of 0 or a failed lookup still yields a record, only with its partner
            // unknown.
            if (catalog && s.otherNumber != 0) {
                if (const CHeldPtr<Satellite> partner = catalog->LookupHeld(static_cast<uint32_t>(s.otherNumber))) {
                    r.partnerKnown = true;
                    r.partnerName = partner->GetName();
                }
            }
            e.satellite.records.push_back(std::move(r));
        }
        result->satellites.push_back(std::move(e));
    }
    return result;
}

std::string FormatNearCollisionCell(NearCollisionColumn column, const NearCollisionRecord* record, bool local)
{
    if (!record)
        return kNoValueText;
    const NearCollisionInformation& a = record->summary.approach;
    // The partner columns are answered before the test for a found approach, as they do not depend
    // on it.
    switch (column) {
    case NearCollisionColumn::Satellite: return record->partnerKnown ? record->partnerName : kNoValueText;
    case NearCollisionColumn::CatalogNumber:
        return record->partnerKnown ? StrFormat("%d", record->summary.otherNumber) : kNoValueText;
    default: break;
    }
    if (!a.found)
        return kNoValueText;
    // The placeholder stays in place for a column outside the enum.
    std::string text = kNoValueText;
    switch (column) {
    case NearCollisionColumn::Time: text = RowDateText(a.timeJulianDate, local); break;
    case NearCollisionColumn::Distance: text = NumberText(a.missDistanceKm); break;
    case NearCollisionColumn::Velocity: text = NumberText(a.relativeSpeedKmPerSec); break;
    case NearCollisionColumn::Epoch: FormatSystemTime(a.otherEpoch, text, false, true, local); break;
    case NearCollisionColumn::Age: text = NumberText(a.combinedElementAgeDays); break;
    default: break;
    }
    return text;
}

int CompareNearCollisions(NearCollisionColumn column, const NearCollisionRecord* a, const NearCollisionRecord* b,
                          bool reversed)
{
    const bool fa = Filled(a), fb = Filled(b);
    if (fa != fb)
        return fa ? -1 : 1; // the filled one first in either direction
    if (!fa)
        return 0;
    if (static_cast<int>(column) < 0 || static_cast<int>(column) >= kNearCollisionColumnCount)
        return 0;
    // Both pointers are non-null here, since Filled was true for each.
    return CompareKeys(column, *a, *b, reversed);
}

ObjectId NearCollisionRowId(const NearCollisionRecord* record, size_t position)
{
    // Partner 25544 at position 3 gets that satellite's id with sub-index 3, so the same partner
    // at two positions still has distinct ids.
    if (record && record->summary.approach.found && record->summary.otherNumber > 0)
        return SetIdSubIndex(MakeSatelliteId(static_cast<uint32_t>(record->summary.otherNumber)),
                             static_cast<uint32_t>(position) & 0xFFu);
    return static_cast<ObjectId>(position);
}

std::vector<int> SortNearCollisionPositions(const std::vector<NearCollisionRecord>& records, int count,
                                            NearCollisionColumn column, bool reversed)
{
    // A negative count gives an empty list instead of a huge size after the cast.
    std::vector<int> positions(static_cast<size_t>(std::max(count, 0)));
    std::iota(positions.begin(), positions.end(), 0);
    auto at = [&](int p) -> const NearCollisionRecord* {
        return p >= 0 && static_cast<size_t>(p) < records.size() ? &records[static_cast<size_t>(p)] : nullptr;
    };
    std::stable_sort(positions.begin(), positions.end(), [&](int x, int y) {
        const int order = CompareNearCollisions(column, at(x), at(y), reversed);
        if (order != 0)
            return order < 0;
        // Ties are broken by ascending row id whatever the direction. With two records and a count
        // of 4, positions 2 and 3 are empty, compare equal and stay last as ids 2 and 3.
        return NearCollisionRowId(at(x), static_cast<size_t>(x)) < NearCollisionRowId(at(y), static_cast<size_t>(y));
    });
    return positions;
}
