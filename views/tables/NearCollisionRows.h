#pragma once
// The near-collision table without the window: what the worker publishes
// for every satellite of the view (its stored approaches with the partners'
// names, copied from the instance's summary), the cell texts, the
// comparison of two approaches by column with empty positions always last,
// the order of the positions, and the clamps of the two settings. Qt-free.

#include "model/core/ObjectId.h"
#include "model/instances/SatelliteInstance.h"
#include "model/search/NearCollisionScreening.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SatelliteCatalog;

enum class NearCollisionColumn : int {
    Satellite = 0,
    CatalogNumber,
    Time,
    Distance,
    Velocity,
    Epoch,
    Age,
};
inline constexpr int kNearCollisionColumnCount = 7;
const std::array<int, kNearCollisionColumnCount>& NearCollisionColumnTitleIds();

inline constexpr int kDefaultCalcIntervalDays = 7;
inline constexpr int kDefaultNumberToReport = 50;
int ClampCalcIntervalDays(int days);     // 1-30
int ClampNumberToReport(int number);     // 1-255

// One stored approach with what the table shows of its partner.
struct NearCollisionRecord {
    NearCollisionSummary summary;
    bool partnerKnown = false; // the partner is in the catalogue
    std::string partnerName;
};

// One satellite of the view (one tab) and every approach it holds.
struct NearCollisionSatellite {
    ObjectId id = kNoObjectId;
    uint32_t catalogNumber = 0;
    std::string name;
    std::vector<NearCollisionRecord> records; // the instance's summary order
};

// The published result: the satellites in group order, and the progress of
// the screen that produced it.
class NearCollisionResult final : public ViewResult {
public:
    bool HasRemoved() const override;
    std::shared_ptr<const ViewResult> WithoutRemoved() const override;

    struct Entry {
        CSharedPtr<SatelliteInstance> instance;
        NearCollisionSatellite satellite;
    };
    std::vector<Entry> satellites;
    // The screen's outcome (NotDue when it was not due).
    NearCollisionScreening::Result screening;
    // Rows of the list: the committed number to report.
    int rowCount = 0;

    const NearCollisionSatellite* Find(ObjectId id) const;
};

// Worker thread: the records of every satellite of the snapshot whose
// satellite exists, with the partners looked up in the catalogue (null: no
// partner known).
std::shared_ptr<NearCollisionResult> CollectNearCollisions(const ViewObjectSnapshot& snapshot,
                                                           const SatelliteCatalog* catalog);

// "---" unless a value is shown: the partner's name and number need the
// partner known, the other columns a found record. local: the display time
// zone is the computer's.
std::string FormatNearCollisionCell(NearCollisionColumn column, const NearCollisionRecord* record, bool local);
// Null or a record not found counts as empty: an empty record comes after a
// filled one in either direction, two empty ones are equal; otherwise the
// column's key decides (-1, 0 or 1), negated when reversed, an empty cell
// (partner not in the catalogue, a value that is not a number) again last.
int CompareNearCollisions(NearCollisionColumn column, const NearCollisionRecord* a, const NearCollisionRecord* b,
                          bool reversed);
// The id of the row at a position: a filled position carries its
// partner's id with the position as sub-index (so that drags, copies, menus
// and the catalogue page reach the partner), an empty one the position
// alone.
ObjectId NearCollisionRowId(const NearCollisionRecord* record, size_t position);
// The positions 0 to count - 1 (count may exceed the records: the positions
// past them are empty) in the order the table shows them: the column's,
// then the row ids of the positions the column calls equal.
std::vector<int> SortNearCollisionPositions(const std::vector<NearCollisionRecord>& records, int count,
                                            NearCollisionColumn column, bool reversed);
