#pragma once
// The rows of the eclipses table without the window: what the worker
// computes for every satellite of the view (the instance's eclipse cache kept
// at the committed count, copied into the published rows), the cell texts
// with their "---" rules, the comparison of two rows by column, and the
// count's clamp. Qt-free.

#include "model/core/ObjectId.h"
#include "model/search/Eclipse.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SunEphemeris;

enum class EclipseColumn : int {
    Satellite = 0,
    Enter,
    EnterUmbra,
    LeaveUmbra,
    Leave,
    Duration,
    UmbralDuration,
    InterEclipse,
    Eclipsed,
    UmbralEclipsed,
};
inline constexpr int kEclipseColumnCount = 10;
// String ids of the column titles, in column order.
const std::array<int, kEclipseColumnCount>& EclipseColumnTitleIds();

inline constexpr int kDefaultEclipseCount = 50;
inline constexpr int kMaximumEclipseCount = 255;
// 1-255 (a document or the page may hold anything).
int ClampEclipseCount(int count);

// One row: a satellite and the position of one eclipse in its list.
struct EclipseRow {
    ObjectId id = kNoObjectId;   // the satellite's id with the eclipse's sub-index
    uint32_t catalogNumber = 0;
    std::string name;            // empty when the satellite is gone
    bool satelliteExists = false;
    int subIndex = 0;
    EclipseInformation eclipse;  // valid false when the cache holds none there
};
using EclipseRowsResult = ViewRows<EclipseRow>;

// Worker thread: for every satellite of the snapshot whose satellite exists,
// in group order, UpdateEclipsesByCount(julianDate, count) on its instance,
// then count rows (sub-indexes 0 to count - 1) copied from the cache. stop
// is asked between satellites; true stops at once (the rows so far are
// returned). changed, when given, is set when a cache changed. sun: the
// default ephemeris when null. previous: the complete result of the last
// call; when no cache changed and it holds the same satellites (instances,
// ids, names, numbers) with the same count, it is returned itself (its
// julianDate is then that of its computation): a recalculation with nothing
// new to search copies nothing.
std::shared_ptr<const EclipseRowsResult> ComputeEclipseRows(const ViewObjectSnapshot& snapshot, double julianDate,
                                                            int count, const std::function<bool()>& stop,
                                                            SunEphemeris* sun = nullptr, bool* changed = nullptr,
                                                            std::shared_ptr<const EclipseRowsResult> previous = nullptr);

// The cell's text: "---" unless a value is shown (see the .cpp for which
// column needs what). local: the display time zone is the computer's.
std::string FormatEclipseCell(EclipseColumn column, const EclipseRow& row, bool local);
// -1, 0 or 1 by the column (names without regard to case, other columns by
// the value the cell shows); reversed negates. A row whose cell shows no
// value (no satellite for "Satellite", no eclipse, no umbra or next eclipse
// where the column needs one) sorts after every row with one in both directions, and
// such rows are equal among themselves. The list breaks ties by row id.
int CompareEclipseRows(EclipseColumn column, const EclipseRow& a, const EclipseRow& b, bool reversed);
