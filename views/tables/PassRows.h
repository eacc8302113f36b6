#pragma once
// What the passes view computes and shows, without Qt: the pass caches of
// every pair of an object and an observer of a snapshot, the rows of one tab
// (one per row object and pass number) with their values, the cell texts and
// the row order.
//
// Threads: UpdatePassCaches and BuildPassRows run on the view's worker (or a
// print or save thread) over counted references of a snapshot; the caches
// have their own locks. PassCellText and ComparePassRows read a row only and
// run anywhere.

#include "model/core/ObjectId.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/tables/HeaderIntervalsResult.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The pass and step counts of the header-and-intervals views.
inline constexpr int kMinIntervalCount = 1;
inline constexpr int kMaxIntervalCount = 255;
int ClampIntervalCount(long long count);

// The columns of the passes view, in column order.
enum PassColumn : int {
    kPassColumnName,
    kPassColumnAos,
    kPassColumnLos,
    kPassColumnAosAzimuth,
    kPassColumnLosAzimuth,
    kPassColumnMaxElevation,
    kPassColumnDuration,
    kPassColumnCount
};

// One row: a row object's pass with the row's number, as the cache holds it.
// The values are those of the part above the observer's horizon mask when
// the pass rises above it, else those of the pass above the horizon.
// A row holds no string: its name is a view of the name table of its rows
// (PassRows::names, a result's rowNames), which must outlive it.
struct PassRow {
    ObjectId id = 0;        // the row object with the pass number as sub-index
    std::string_view name;  // the name column's text
    bool hasPass = false;   // the cache holds a pass with this number
    bool valid = false;     // the chosen description is valid: both ends known
    // An end the search did not reach is not known (a pass with an end beyond
    // the search, IsOpenPass): its time and azimuth show "---".
    bool aosKnown = false;
    bool losKnown = false;
    double aos = 0.0;       // Julian dates (UTC)
    double los = 0.0;
    double aosAzimuth = 0.0; // degrees
    double losAzimuth = 0.0;
    double maxElevation = 0.0; // degrees
};

// Keeps, for every object of the snapshot and every observer, the object
// instance's pass list for that observer filled with count passes from
// julianDate (refraction and the observer's horizon mask as given). The
// satellites' searches are spread over the cores the process may use (see
// PassSearchThreads), in snapshot order; the SPICE bodies follow on the
// calling thread. stop is asked before each object (from several threads
// at once: it must be safe to call so); true stops at once. With progress,
// the calling thread only watches: about every kProgressInterval it is
// called with how many satellites are done and whether a list changed so
// far; their lists are stored whole, so rows read meanwhile are consistent
// (the rest still empty or as they were). True when a list changed.
inline constexpr std::chrono::milliseconds kProgressInterval{250};
bool UpdatePassCaches(const ViewObjectSnapshot& snapshot, double julianDate, int count, bool refraction,
                      const std::function<bool()>& stop = {},
                      const std::function<void(size_t done, bool changedSoFar)>& progress = {});
// How many threads search the pass lists of that many objects: the cores of
// the process's affinity, fewer for a few objects.
unsigned PassSearchThreads(size_t objects);

// The rows of one tab read from the caches: header is the tab's object (an
// observer, or with satellitesOnHeader a satellite or SPICE body); the rows
// are every other kind's object of the snapshot (observers, or satellites
// then SPICE bodies) with passes 0 to count - 1 each, in snapshot order.
// No rows when the header object is not in the snapshot, and none once
// stop answers true (asked now and then on the way). The rows' names point
// into names: the table given (the plain names of the snapshot's objects,
// HeaderIntervalsResultBase::TakeInstances) when the rows are satellites and
// bodies, else one made here. The rows cost one block, however many.
struct PassRows {
    std::shared_ptr<const ObjectNameTable> names;
    std::vector<PassRow> rows;
};
// storage: a vector whose capacity the rows may use.
PassRows BuildPassRows(const ViewObjectSnapshot& snapshot, ObjectId header, bool satellitesOnHeader, int count,
                       const std::function<bool()>& stop = {}, std::shared_ptr<const ObjectNameTable> names = {},
                       std::vector<PassRow> storage = {});

// The text of a cell: the name, or the pass's times (short date and 24-hour
// time, not rounded; local: in the computer's zone), azimuths as d:mm:ss,
// the maximum elevation in whole degrees and the duration; "---" where the
// row has no valid pass, and for a pass with an end not known every cell but
// the time and azimuth of the end that is.
std::string PassCellText(const PassRow& row, int column, bool local);

// The rows of one tab as its table would show them under a sort: made
// from the caches and put in the worker's order (SortPassRows; a column
// below 0 leaves them as made). Printing and CSV lay every tab but the one
// shown out so (on the job's thread), "---" rows and all.
PassRows PassRowsInOrder(const ViewObjectSnapshot& snapshot, ObjectId header, bool satellitesOnHeader, int count,
                         int sortColumn, bool sortReverse);
// Rows written as CSV lines as they are formatted, one line each with the
// columns in the given order (a null row: empty fields). csv: a writer
// with Field(text) and EndLine(), such as TextualCsvFile.
template <class CsvWriter>
void WritePassRowsCsv(const std::vector<const PassRow*>& rows, const std::vector<int>& columnOrder, bool local,
                      CsvWriter& csv)
{
    for (const PassRow* row : rows) {
        for (int column : columnOrder)
            csv.Field(row ? PassCellText(*row, column, local) : std::string());
        csv.EndLine();
    }
}

// The order of two rows by a column: negative, 0 or positive. Names compare
// ordinally; rows with a valid pass come before rows whose pass is not valid
// and those before rows without a pass, in both directions; reverse inverts
// the rest.
int ComparePassRows(const PassRow& a, const PassRow& b, int column, bool reverse);
// The rows in the order of ComparePassRows for the column and direction,
// rows that compare equal in the order they were in (a value that is not a
// number counts as a pass without a valid description). On the worker: at
// a catalogue's size this is a second or so of work. False, with the rows
// in the order they were, when stop answered true on the way.
bool SortPassRows(std::vector<PassRow>& rows, int column, bool reverse, const std::function<bool()>& stop = {});

// One recalculation of the passes view on its worker.
struct PassesRequest {
    double julianDate = 0.0;
    int count = 50;
    bool satellitesOnHeader = false;
    bool refraction = false;
    HeaderTabs tabs;              // the window's tabs at the commit
    bool tabsSatellitesOnHeader = false; // the kind those tabs were built for
    // The rows' order (SortPassRows); a column below 0 leaves them as made.
    int sortColumn = -1;
    bool sortReverse = false;
    // Where results take their row storage from and give it back to; none
    // makes new.
    std::shared_ptr<RowStoragePool<PassRow>> rowPool;
};
using PassesResult = HeaderIntervalsResult<PassRow>;

// The tabs brought in line with the snapshot (rebuilt for another header
// kind) and the rows of the selected tab, from the caches as they are, in
// the request's order. Null once stop answers true: a view being closed
// must not wait for a million rows it will never show. names: the
// snapshot's (ObjectNamesOf), which the rows point into; made here when
// null. With them, a result costs the allocator a few blocks, however many
// rows it holds.
std::shared_ptr<PassesResult> PassesResultFromCaches(const ViewObjectSnapshot& snapshot, const PassesRequest& request,
                                                     const std::function<bool()>& stop = {},
                                                     std::shared_ptr<const ObjectNameTable> names = {});

// Called on the computing thread while a long search runs: with the rows
// so far (first at once, then every kPartialRowsInterval), or with null in
// between (nothing new to show, but the computation is alive).
using PassesProgress = std::function<void(std::shared_ptr<PassesResult>)>;
inline constexpr std::chrono::seconds kPartialRowsInterval{2};

// The caches updated, then PassesResultFromCaches. Null when stop answered
// true, or when rowsWanted, asked with whether any list changed, answers
// false (the rows shown are still right).
std::shared_ptr<PassesResult> ComputePasses(const ViewObjectSnapshot& snapshot, const PassesRequest& request,
                                            const std::function<bool()>& stop = {},
                                            const PassesProgress& progress = {},
                                            const std::function<bool(bool)>& rowsWanted = {});
