#pragma once
// The rows of the SATCAT box-score view: one per owner code of a copy of the
// global or local box score, the "All" row with the sums among them, owner
// names resolved when the copy is taken. A SatcatTable is built on the view's
// worker and published as an immutable copy that the user-interface thread
// draws, sorts, prints and saves without a lock.
//
// Qt-free. Rows are identified by their index in the table (the owner code
// itself is the key: it never leaves the process, so codes of any length or
// encoding stay apart).

#include "model/core/SystemTime.h"
#include "model/objects/SATCATBoxScore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ReferenceCatalogs;

enum SatcatColumn : int {
    kSatcatColumnSourceCode = 0,
    kSatcatColumnSource = 1,
    kSatcatColumnPayloadOnOrbit = 2,
    kSatcatColumnPayloadDecayed = 3,
    kSatcatColumnPayloadTotal = 4,
    kSatcatColumnOtherOnOrbit = 5,
    kSatcatColumnOtherDecayed = 6,
    kSatcatColumnOtherTotal = 7,
    kSatcatColumnAllOnOrbit = 8,
    kSatcatColumnAllDecayed = 9,
    kSatcatColumnAllTotal = 10,
    kSatcatColumnCount = 11,
};

struct SatcatRow {
    std::string code;
    std::string name; // the owner's full name, the code itself when unknown
    SATCATOwnerCounts counts;

    bool IsAll() const { return code == SATCATBoxScore::kAllOwners; }
    // The value of a count column (0 for the others).
    uint64_t Count(int column) const;
};

class SatcatTable {
public:
    // The owners of the box score in its order; names from the owner table
    // (null: every name is its code).
    static std::shared_ptr<const SatcatTable> Build(const SATCATBoxScore& boxScore, bool global,
                                                    const std::function<std::string(const std::string&)>& ownerName);
    // The global or local box score of the catalogues.
    static std::shared_ptr<const SatcatTable> Load(const ReferenceCatalogs& references, bool global);

    std::vector<SatcatRow> rows;
    SystemTime updateTime{};
    bool global = true;

    const SatcatRow* Row(size_t index) const { return index < rows.size() ? &rows[index] : nullptr; }
    // The update date as a Julian date; false when the box score has none
    // (never downloaded).
    bool UpdateJulianDate(double& julianDate) const;
};

std::string SatcatColumnTitle(int column);
// "%d" counts; the code or name for the first two columns.
std::string FormatSatcatCell(const SatcatRow& row, int column);
// "name (code)" when the name is not empty, else the code; empty for an
// empty code.
std::string FormatSatcatInfoTip(const SatcatRow& row);

// Every column sorts. Code and name compare case-sensitively with "All" as
// the empty text; count columns numerically. <0, 0, >0; negated by reverse.
int CompareSatcatRows(const SatcatRow& a, const SatcatRow& b, int column, bool reverse);
// Row indexes of the table in the column's order (stable).
std::vector<uint32_t> SortedSatcatRows(const SatcatTable& table, int column, bool reverse);

// The "All" row is green (lighter when selected): true with its COLORREF;
// false for the other rows.
bool SatcatRowBackground(const SatcatRow& row, bool selected, uint32_t& colorRef);
