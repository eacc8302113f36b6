/*
 * Turns the catalogue's decay and re-entry records into table rows. BuildDecayRows picks the
 * satellites by precedence and message date, copies their records and drops rows that
 * DecayRowProblem objects to; formatting, colouring and sorting then work on the copies alone. The
 * Shows... methods of DecayRow decide which TIP values apply, and the checks, the cell texts and
 * the sort order share them, so a cell left empty is also sorted as empty.
 */
#include "views/tables/DecayRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/StringTable.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/tables/RowTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Must stay equal to the defaults of tipLongitude and tipLatitude in DecayRow, because the
// comparisons with it are exact.
constexpr float kNoValue = std::numeric_limits<float>::max();
// A re-entry window is hours to days; anything beyond a year is a broken reply.
constexpr int kMaxWindowMinutes = 525600;
// About a hundred years of 365 days.
constexpr int kMaxListDays = 36500;

// A time counts as a date when it converts to a file time; the converted value itself isn't
// needed.
bool IsDate(const SystemTime& time)
{
    uint64_t ticks = 0;
    return SystemTimeToFileTime(time, ticks);
}

std::string DateText(const SystemTime& time, bool withTime, bool local)
{
    std::string text;
    FormatSystemTime(time, text, false, withTime, local);
    return text;
}

// Brings a difference of any size to -1, 0 or 1, for example -7 to -1.
int Sign(double difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

// The value a TIP column sorts by, or none when the cell is empty.
std::optional<double> TipSortValue(const DecayRow& row, int column)
{
    // The window has its own test because a row can have a window but no location, or the reverse.
    if (column == kDecayColumnWindow)
        return row.ShowsWindow() ? std::optional<double>(row.tipWindowMinutes) : std::nullopt;
    if (!row.ShowsLocation())
        return std::nullopt;
    return column == kDecayColumnLatitude ? row.tipLatitude : row.tipLongitude;
}

} // namespace

int DecayColumnTitleId(int column)
{
    switch (column) {
    case kDecayColumnSatellite:
        return IDS_DECAYS_COLUMN_SATELLITE;
    case kDecayColumnCatalogNumber:
        return IDS_DECAYS_COLUMN_CATALOG_NUMBER;
    case kDecayColumnMessage:
        return IDS_DECAYS_COLUMN_MESSAGE;
    case kDecayColumnMessageEpoch:
        return IDS_DECAYS_COLUMN_MESSAGE_EPOCH;
    case kDecayColumnDecayEpoch:
        return IDS_DECAYS_COLUMN_DECAY_EPOCH;
    case kDecayColumnLongitude:
        return IDS_DECAYS_COLUMN_LONGITUDE;
    case kDecayColumnLatitude:
        return IDS_DECAYS_COLUMN_LATITUDE;
    case kDecayColumnWindow:
        return IDS_DECAYS_COLUMN_WINDOW;
    default:
        return 0;
    }
}

// Strictly later: a message with the same time as its predicted re-entry doesn't count as after
// it.
bool DecayRow::TipAfterDecay() const { return CompareSystemTimes(tipMessageEpoch, tipDecayEpoch) > 0; }

bool DecayRow::ShowsTip() const
{
    return precedence == 3 || ((precedence == 1 || precedence == 2) && TipAfterDecay());
}

// Needs both coordinates; if one is missing, both cells stay empty.
bool DecayRow::ShowsLocation() const { return ShowsTip() && tipLongitude != kNoValue && tipLatitude != kNoValue; }

bool DecayRow::ShowsWindow() const { return ShowsTip() && tipWindowMinutes > 0; }

SystemTime DecayListCutoff(const SystemTime& nowUtc, int numDays)
{
    SystemTime cutoff = nowUtc;
    // Limiting the days first keeps a negative count from moving the cutoff into the future: -5
    // becomes 0, and 50000 becomes 36500.
    AddDaysToSystemTime(cutoff, -static_cast<double>(std::clamp(numDays, 0, kMaxListDays)));
    return cutoff;
}

bool IsDecayListed(int precedence, const SystemTime& messageEpoch, const SystemTime& cutoff)
{
    if (precedence == 3 || precedence == 4)
        return true;
    // The cutoff itself is included. With 7 days and a present time of 10 May 12:00, a decayed
    // object's message of 3 May 12:00 is listed and one from 11:59 that day is not. A precedence
    // outside 1 to 4 is not listed.
    return (precedence == 1 || precedence == 2) && CompareSystemTimes(messageEpoch, cutoff) >= 0;
}

std::string DecayRowProblem(const DecayRow& row)
{
    if (!IsDate(row.messageEpoch))
        return LoadStringText(IDS_DECAYS_BAD_MESSAGE_EPOCH);
    // Follows the choice FormatDecayCell makes for the decay column: a prediction shows
    // decayEpoch, and other rows show it unless the TIP message came after the re-entry.
    const bool decayDateShown = row.precedence == 3 || !row.TipAfterDecay();
    if (decayDateShown && !IsDate(row.decayEpoch))
        return LoadStringText(IDS_DECAYS_BAD_DECAY_EPOCH);
    if (!row.ShowsTip())
        return {};
    // Checked only when the message came after its predicted re-entry; otherwise unusable TIP
    // dates don't keep the satellite off the list.
    if (row.TipAfterDecay() && (!IsDate(row.tipMessageEpoch) || !IsDate(row.tipDecayEpoch)))
        return LoadStringText(IDS_DECAYS_BAD_TIP_EPOCH);
    // 525600 minutes still pass and 525601 are refused. Zero or less is no problem, as the cell is
    // then simply empty.
    if (row.tipWindowMinutes > kMaxWindowMinutes)
        return LoadStringText(IDS_DECAYS_BAD_TIP_WINDOW);
    // Two missing coordinates are fine, one is not: with longitude 10 and no latitude, the
    // latitude is still FLT_MAX, which is finite but above 90, so the row is refused. A NaN
    // differs from kNoValue and fails the isfinite test.
    const bool someLocation = row.tipLongitude != kNoValue || row.tipLatitude != kNoValue;
    if (someLocation && (!std::isfinite(row.tipLongitude) || !std::isfinite(row.tipLatitude) ||
                         std::fabs(row.tipLatitude) > 90.0f || std::fabs(row.tipLongitude) > 360.0f))
        return LoadStringText(IDS_DECAYS_BAD_TIP_LOCATION);
    return {};
}

std::shared_ptr<DecayRows> BuildDecayRows(const SatelliteCatalog& catalog, int numDays, const SystemTime& nowUtc,
                                          std::vector<DecayRejection>* rejected)
{
    auto rows = std::make_shared<DecayRows>();
    const SystemTime cutoff = DecayListCutoff(nowUtc, numDays);
    for (const CHeldPtr<Satellite>& satellite : catalog.GetSatellites()) {
        if (!satellite || satellite->IsDeleted())
            continue;
        DecayRow row;
        // These two values are enough to decide on listing, so they are read first. A satellite
        // that isn't listed is skipped without its record being checked, and so is never reported
        // as rejected.
        row.precedence = satellite->GetDecayPrecedence();
        row.messageEpoch = satellite->GetDecayMessageEpoch();
        if (!IsDecayListed(row.precedence, row.messageEpoch, cutoff))
            continue;
        row.number = satellite->GetId();
        row.name = satellite->GetName();
        row.decayEpoch = satellite->GetDecayEpoch();
        row.tipMessageEpoch = satellite->GetReentryMessageEpoch();
        row.tipDecayEpoch = satellite->GetReentryEpoch();
        row.tipLongitude = satellite->GetReentryLongitude();
        row.tipLatitude = satellite->GetReentryLatitude();
        row.tipWindowMinutes = satellite->GetReentryWindow();
        // The row is left out even when the caller passes no list for the reasons.
        if (std::string problem = DecayRowProblem(row); !problem.empty()) {
            if (rejected)
                rejected->push_back({row.number, std::move(problem)});
            continue;
        }
        DecayRows::Entry entry;
        entry.id = MakeSatelliteId(row.number);
        entry.instance = CSharedPtr<CSmartPtr>(satellite.Get());
        entry.row = std::move(row);
        rows->entries.push_back(std::move(entry));
    }
    return rows;
}

std::string FormatDecayCell(const DecayRow& row, int column)
{
    switch (column) {
    case kDecayColumnSatellite:
        return row.name;
    case kDecayColumnCatalogNumber:
        return std::to_string(row.number);
    case kDecayColumnMessage:
        switch (row.precedence) {
        case 4:
            return LoadStringText(IDS_DECAYS_FIRST_INDICATION);
        case 3:
            return LoadStringText(IDS_DECAYS_DECAY_PREDICTION);
        case 2:
            return LoadStringText(IDS_DECAYS_DECAYED);
        case 1:
            return LoadStringText(IDS_DECAYS_DECAYED_CONFIRMED);
        default:
            return {};
        }
    case kDecayColumnMessageEpoch:
        return DateText(row.messageEpoch, true, true);
    case kDecayColumnDecayEpoch:
        if (row.precedence == 3)
            return DateText(row.decayEpoch, true, true);
        // The TIP re-entry has a time of day and is shown in local time.
        if (row.TipAfterDecay())
            return DateText(row.tipDecayEpoch, true, true);
        // Only a date, so it isn't converted: midnight UTC on 5 March would become 4 March in a
        // zone west of Greenwich.
        return DateText(row.decayEpoch, false, false);
    case kDecayColumnLongitude:
    case kDecayColumnLatitude: {
        if (!row.ShowsLocation())
            return {};
        std::string text;
        if (column == kDecayColumnLongitude)
            FormatLongitude(row.tipLongitude, text, 1, true);
        else
            FormatLatitude(row.tipLatitude, text, 1, true);
        return text;
    }
    case kDecayColumnWindow:
        return row.ShowsWindow() ? std::to_string(row.tipWindowMinutes) : std::string();
    default:
        return {};
    }
}

std::string FormatDecayInfoTip(const DecayRow& row)
{
    return row.name + " (" + std::to_string(row.number) + ")";
}

std::optional<ColorRef> DecayRowBackground(const DecayRow& row, bool selected)
{
    if (row.precedence == 1 || row.precedence == 2)
        return selected ? MakeColor(0xFF, 0x00, 0x7F) : MakeColor(0xFF, 0x00, 0x00);
    if (row.precedence == 3)
        return selected ? MakeColor(0xFF, 0xFF, 0x7F) : MakeColor(0xFF, 0xFF, 0x00);
    return std::nullopt;
}

int CompareDecayRows(const DecayRow& a, const DecayRow& b, int column, bool reverse)
{
    int order = 0;
    switch (column) {
    case kDecayColumnSatellite:
        // Compares character codes, so case matters: "Zulu" comes before "alpha".
        order = Sign(static_cast<double>(a.name.compare(b.name)));
        break;
    case kDecayColumnCatalogNumber:
        // Compared rather than subtracted because the numbers are unsigned: 5 - 7 would wrap round
        // to a huge positive value.
        order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        break;
    case kDecayColumnMessage:
        order = Sign(a.precedence - b.precedence);
        break;
    case kDecayColumnMessageEpoch:
        order = CompareSystemTimes(a.messageEpoch, b.messageEpoch);
        break;
    case kDecayColumnDecayEpoch:
        order = CompareSystemTimes(a.decayEpoch, b.decayEpoch);
        break;
    // These columns return at once and pass reverse on, since negating the order at the end would
    // also bring the empty cells to the front.
    case kDecayColumnLongitude:
    case kDecayColumnLatitude:
    case kDecayColumnWindow:
        // Empty cells go last whichever way the column is sorted.
        return CompareRowValues(TipSortValue(a, column), TipSortValue(b, column), reverse);
    default:
        return 0;
    }
    return reverse ? -order : order;
}

void SortDecayRows(std::vector<DecayRows::Entry>& entries, int column, bool reverse)
{
    // Rows that compare equal keep their earlier order, so sorting by name and then by message
    // leaves the names in order within each message. Reversing happens inside the comparison, not
    // by turning the list round, so this holds for both directions.
    std::stable_sort(entries.begin(), entries.end(), [&](const DecayRows::Entry& a, const DecayRows::Entry& b) {
        return CompareDecayRows(a.row, b.row, column, reverse) < 0;
    });
}
