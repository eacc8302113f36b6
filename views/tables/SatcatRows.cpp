/*
 * Copies a box score into a table of rows and supplies what a view shows of it: titles, cell
 * texts, tips, a background colour and a row order. Load fetches the box score and passes it to
 * Build, which resolves the names and returns the table as const. Sorting leaves the rows in place
 * and returns indexes into them. Count cells get their text and their order from the same
 * SatcatRow::Count, so the two agree.
 */
#include "views/tables/SatcatRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/StringTable.h"
#include "model/objects/ReferenceCatalogs.h"

#include <algorithm>
#include <numeric>

uint64_t SatcatRow::Count(int column) const
{
    // Widened before adding, so the sums are done in 64 bits: 3000000000 + 3000000000 gives
    // 6000000000 instead of wrapping at 32 bits.
    const uint64_t payloadOn = counts.payloadsOnOrbit;
    const uint64_t payloadOff = counts.payloadsDecayed;
    const uint64_t otherOn = counts.othersOnOrbit;
    const uint64_t otherOff = counts.othersDecayed;
    switch (column) {
    case kSatcatColumnPayloadOnOrbit:
        return payloadOn;
    case kSatcatColumnPayloadDecayed:
        return payloadOff;
    case kSatcatColumnPayloadTotal:
        return payloadOn + payloadOff;
    case kSatcatColumnOtherOnOrbit:
        return otherOn;
    case kSatcatColumnOtherDecayed:
        return otherOff;
    case kSatcatColumnOtherTotal:
        return otherOn + otherOff;
    case kSatcatColumnAllOnOrbit:
        return payloadOn + otherOn;
    case kSatcatColumnAllDecayed:
        return payloadOff + otherOff;
    case kSatcatColumnAllTotal:
        return payloadOn + payloadOff + otherOn + otherOff;
    default:
        return 0;
    }
}

std::shared_ptr<const SatcatTable> SatcatTable::Build(const SATCATBoxScore& boxScore, bool global,
                                                      const std::function<std::string(const std::string&)>& ownerName)
{
    auto table = std::make_shared<SatcatTable>();
    table->global = global;
    table->updateTime = boxScore.GetUpdateTime();
    table->rows.reserve(boxScore.GetCount());
    boxScore.ForEach([&](const std::string& owner, const SATCATOwnerCounts& counts) {
        SatcatRow row;
        row.code = owner;
        // A missing ownerName and an empty answer both end in the code, so a row built here has an
        // empty name only if its code is empty.
        row.name = ownerName ? ownerName(owner) : owner;
        if (row.name.empty())
            row.name = owner;
        row.counts = counts;
        table->rows.push_back(std::move(row));
    });
    return table;
}

std::shared_ptr<const SatcatTable> SatcatTable::Load(const ReferenceCatalogs& references, bool global)
{
    SATCATBoxScore copy;
    references.GetBoxScore(copy, global);
    // Capturing by reference is enough because Build does not keep the function after it returns.
    return Build(copy, global, [&references](const std::string& code) { return references.GetOwnerName(code); });
}

bool SatcatTable::UpdateJulianDate(double& julianDate) const
{
    uint64_t ticks = 0;
    // The conversion serves only as a validity test and its ticks are dropped. On failure
    // julianDate keeps the caller's value.
    if (!SystemTimeToFileTime(updateTime, ticks))
        return false;
    julianDate = SystemTimeToJulianDate(updateTime);
    return true;
}

std::string SatcatColumnTitle(int column)
{
    // Indexed by SatcatColumn, so the order must follow the enum. A title left out at the end
    // would still compile and leave a 0 id.
    static constexpr int kTitles[kSatcatColumnCount] = {
        IDS_SATCAT_COLUMN_SOURCE_CODE,     IDS_SATCAT_COLUMN_SOURCE,         IDS_SATCAT_COLUMN_PAYLOAD_ON_ORBIT,
        IDS_SATCAT_COLUMN_PAYLOAD_DECAYED, IDS_SATCAT_COLUMN_PAYLOAD_TOTAL,  IDS_SATCAT_COLUMN_OTHER_ON_ORBIT,
        IDS_SATCAT_COLUMN_OTHER_DECAYED,   IDS_SATCAT_COLUMN_OTHER_TOTAL,    IDS_SATCAT_COLUMN_ALL_ON_ORBIT,
        IDS_SATCAT_COLUMN_ALL_DECAYED,     IDS_SATCAT_COLUMN_ALL_TOTAL,
    };
    if (column < 0 || column >= kSatcatColumnCount)
        return {};
    return LoadStringText(kTitles[column]);
}

std::string FormatSatcatCell(const SatcatRow& row, int column)
{
    switch (column) {
    case kSatcatColumnSourceCode:
        return row.code;
    case kSatcatColumnSource:
        return row.name;
    default:
        // Sums of four 32-bit counts may pass 2^31: written unsigned.
        return column > kSatcatColumnSource && column < kSatcatColumnCount ? std::to_string(row.Count(column))
                                                                            : std::string();
    }
}

std::string FormatSatcatInfoTip(const SatcatRow& row)
{
    if (row.code.empty())
        return {};
    if (row.name.empty())
        return row.code;
    return FormatStringId(IDS_SATCAT_INFO_TIP, row.name.c_str(), row.code.c_str());
}

namespace {

int CompareText(const std::string& a, const std::string& b)
{
    // compare promises only the sign of its result, so it is reduced to -1, 0 or 1. The bytes are
    // compared without regard to locale.
    const int result = a.compare(b);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

} // namespace

int CompareSatcatRows(const SatcatRow& a, const SatcatRow& b, int column, bool reverse)
{
    // A named string lets the conditionals below yield a reference on both sides, so no code or
    // name is copied during a sort.
    static const std::string kEmpty;
    int result = 0;
    switch (column) {
    case kSatcatColumnSourceCode:
        result = CompareText(a.IsAll() ? kEmpty : a.code, b.IsAll() ? kEmpty : b.code);
        break;
    case kSatcatColumnSource:
        result = CompareText(a.IsAll() ? kEmpty : a.name, b.IsAll() ? kEmpty : b.name);
        break;
    default: {
        // A column outside the enum counts 0 on both sides, which makes the rows equal.
        const uint64_t x = a.Count(column), y = b.Count(column);
        result = x < y ? -1 : x > y ? 1 : 0;
        break;
    }
    }
    return reverse ? -result : result;
}

std::vector<uint32_t> SortedSatcatRows(const SatcatTable& table, int column, bool reverse)
{
    std::vector<uint32_t> order(table.rows.size());
    std::iota(order.begin(), order.end(), 0u);
    if (column < 0 || column >= kSatcatColumnCount)
        return order;
    // The direction is applied inside the comparison, not by reversing the finished list, so rows
    // that tie stay in table order both ways.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return CompareSatcatRows(table.rows[a], table.rows[b], column, reverse) < 0;
    });
    return order;
}

bool SatcatRowBackground(const SatcatRow& row, bool selected, uint32_t& colorRef)
{
    if (!row.IsAll())
        return false;
    // The bytes are blue, green, red: 0x00FF00 is full green, and selection raises blue to 0x7F.
    colorRef = selected ? 0x7FFF00u : 0x00FF00u;
    return true;
}
