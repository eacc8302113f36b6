#include "views/tables/PassRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/objects/PassPart.h"
#include "views/framework/worker/ParallelChunks.h"
#include "views/tables/RowTexts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>

namespace {

// Objects whose rows are made, and rows whose sort keys are, between two
// looks at the stop request.
constexpr size_t kRowsStopStride = 256;
constexpr uint32_t kSortStopStride = 65536;

// Whether the column shows a value of the row's pass: a pass with an end
// not known shows the time and azimuth of the end that is.
bool ShowsValue(const PassRow& row, int column)
{
    if (!row.hasPass)
        return false;
    if (row.valid)
        return true;
    if (column == kPassColumnAos || column == kPassColumnAosAzimuth)
        return row.aosKnown;
    if (column == kPassColumnLos || column == kPassColumnLosAzimuth)
        return row.losKnown;
    return false;
}

// Rank of a row in a column whatever the direction: a value, a pass without
// one, no pass. Ranking the middle case apart keeps the order a strict weak
// one (treating it as equal to both would not be transitive).
int PassRank(const PassRow& row, int column)
{
    if (!row.hasPass)
        return 2;
    return ShowsValue(row, column) ? 0 : 1;
}

double ColumnValue(const PassRow& row, int column)
{
    switch (column) {
    case kPassColumnAos:
        return row.aos;
    case kPassColumnLos:
        return row.los;
    case kPassColumnAosAzimuth:
        return row.aosAzimuth;
    case kPassColumnLosAzimuth:
        return row.losAzimuth;
    case kPassColumnMaxElevation:
        return row.maxElevation;
    case kPassColumnDuration:
        return row.los - row.aos;
    default:
        return 0.0;
    }
}

void FillPass(const TrackableObjectInstance& instance, uint32_t observerIndex, int interval, PassRow& row)
{
    PassInformation pass{};
    row.hasPass = instance.GetPass(observerIndex, interval, pass);
    if (!row.hasPass)
        return;
    const PassPart part = ShownPassPart(pass);
    if (!part.valid)
        return;
    row.aos = part.aos;
    row.los = part.los;
    row.aosAzimuth = part.aosAzimuth;
    row.losAzimuth = part.losAzimuth;
    row.maxElevation = part.maxElevation;
    // An end the search did not reach shows "---", the other its values.
    row.aosKnown = part.aosKnown;
    row.losKnown = part.losKnown;
    row.valid = part.Whole();
}

template <class Entry>
void AddObjectRows(const Entry& entry, const ViewObjectSnapshot::Entry<ObserverInstance, Observer>& observer,
                   int count, const ObjectNameTable& names, std::vector<PassRow>& rows)
{
    if (!entry.instance || !entry.object)
        return;
    const ObjectId id = ClearIdSubIndex(entry.id);
    const std::string_view name = names.Find(id);
    for (int i = 0; i < count; ++i) {
        PassRow& row = rows.emplace_back();
        row.id = SetIdSubIndex(id, static_cast<uint32_t>(i));
        row.name = name;
        FillPass(*entry.instance, observer.object->GetId(), i, row);
    }
}

// PassRank, with a value that is not a number ranked as a pass without one:
// compared, it would be equal to every row.
int ValueRank(const PassRow& row, int column, double value)
{
    const int rank = PassRank(row, column);
    return rank == 0 && std::isnan(value) ? 1 : rank;
}

} // namespace

int ClampIntervalCount(long long count)
{
    return static_cast<int>(std::clamp<long long>(count, kMinIntervalCount, kMaxIntervalCount));
}

unsigned PassSearchThreads(size_t objects)
{
    // A thread is worth starting for a few dozen objects at least.
    return ChunkThreads(objects, 32);
}

bool UpdatePassCaches(const ViewObjectSnapshot& snapshot, double julianDate, int count, bool refraction,
                      const std::function<bool()>& stop,
                      const std::function<void(size_t done, bool changedSoFar)>& progress)
{
    std::atomic<bool> changed{false};
    auto update = [&](TrackableObjectInstance& instance, TrackableObject& object) {
        for (const auto& observer : snapshot.observers) {
            if (!observer.object)
                continue;
            if (instance.UpdatePassesByCount(julianDate, observer.object->GetId(), observer.object->GetPosition(),
                                             object, count, refraction, observer.object->GetHorizonMask()))
                changed.store(true, std::memory_order_relaxed);
        }
    };
    // Satellites are spread over the cores in small chunks taken in order,
    // so the first rows are complete early; each satellite's search runs on
    // one thread, under its own locks.
    ChunkRun run;
    run.count = snapshot.satellites.size();
    run.threads = PassSearchThreads(run.count);
    run.stop = stop;
    run.body = [&](size_t i) {
        const auto& entry = snapshot.satellites[i];
        if (entry.instance && entry.object)
            update(*entry.instance, *entry.object);
    };
    if (progress)
        run.watch = [&](size_t done) { progress(done, changed.load(std::memory_order_relaxed)); };
    run.watchInterval = kProgressInterval;
    if (!RunInChunks(run))
        return changed.load();
    // The bodies go through SPICE, which serialises them anyway.
    for (const auto& entry : snapshot.bodies) {
        if (stop && stop())
            return changed.load();
        if (entry.instance && entry.object)
            update(*entry.instance, *entry.object);
    }
    return changed.load();
}

PassRows BuildPassRows(const ViewObjectSnapshot& snapshot, ObjectId header, bool satellitesOnHeader, int count,
                       const std::function<bool()>& stop, std::shared_ptr<const ObjectNameTable> names,
                       std::vector<PassRow> storage)
{
    PassRows made;
    made.rows = std::move(storage);
    made.rows.clear();
    count = std::clamp(count, 0, kMaxIntervalCount);
    header = ClearIdSubIndex(header);
    if (!satellitesOnHeader) {
        const auto* observer = IsObserverId(header) ? FindSnapshotEntry(snapshot.observers, header) : nullptr;
        if (!observer || !observer->object)
            return made;
        made.names = names ? std::move(names) : ObjectNamesOf(snapshot);
        std::vector<PassRow>& rows = made.rows;
        ReserveRows(rows, (snapshot.satellites.size() + snapshot.bodies.size()) * static_cast<size_t>(count));
        size_t objects = 0;
        const auto addRows = [&](const auto& entries) {
            for (const auto& entry : entries) {
                if (objects++ % kRowsStopStride == 0 && stop && stop())
                    return false;
                AddObjectRows(entry, *observer, count, *made.names, rows);
            }
            return true;
        };
        if (!addRows(snapshot.satellites) || !addRows(snapshot.bodies))
            return {};
        return made;
    }
    const TrackableObjectInstance* instance = nullptr;
    if (IsSatelliteId(header)) {
        if (const auto* entry = FindSnapshotEntry(snapshot.satellites, header); entry && entry->object)
            instance = entry->instance.Get();
    } else if (IsSPICEBodyId(header)) {
        if (const auto* entry = FindSnapshotEntry(snapshot.bodies, header); entry && entry->object)
            instance = entry->instance.Get();
    }
    if (!instance)
        return made;
    // The rows are the observers, shown with their horizon masks.
    auto observerNames = std::make_shared<ObjectNameTable>();
    observerNames->Reserve(snapshot.observers.size());
    for (const auto& observer : snapshot.observers)
        if (observer.object)
            observerNames->Add(ClearIdSubIndex(observer.id), observer.object->GetDisplayName());
    observerNames->Finish();
    made.names = observerNames;
    ReserveRows(made.rows, snapshot.observers.size() * static_cast<size_t>(count));
    for (const auto& observer : snapshot.observers) {
        if (!observer.object)
            continue;
        const ObjectId id = ClearIdSubIndex(observer.id);
        const std::string_view name = observerNames->Find(id);
        for (int i = 0; i < count; ++i) {
            PassRow& row = made.rows.emplace_back();
            row.id = SetIdSubIndex(id, static_cast<uint32_t>(i));
            row.name = name;
            FillPass(*instance, observer.object->GetId(), i, row);
        }
    }
    return made;
}

std::string PassCellText(const PassRow& row, int column, bool local)
{
    if (column == kPassColumnName)
        return std::string(row.name);
    if (!ShowsValue(row, column))
        return kNoValueText;
    std::string text = kNoValueText;
    switch (column) {
    case kPassColumnAos:
        text = RowDateText(row.aos, local);
        break;
    case kPassColumnLos:
        text = RowDateText(row.los, local);
        break;
    case kPassColumnAosAzimuth:
        FormatAzimuth(row.aosAzimuth, text, 2, 0);
        break;
    case kPassColumnLosAzimuth:
        FormatAzimuth(row.losAzimuth, text, 2, 0);
        break;
    case kPassColumnMaxElevation:
        FormatElevation(row.maxElevation, text, 0, 0);
        break;
    case kPassColumnDuration:
        text = RowDurationText(row.los - row.aos);
        break;
    default:
        break;
    }
    return text;
}

int ComparePassRows(const PassRow& a, const PassRow& b, int column, bool reverse)
{
    int result = 0;
    if (column == kPassColumnName) {
        result = a.name.compare(b.name);
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
        return reverse ? -result : result;
    }
    const double x = ColumnValue(a, column);
    const double y = ColumnValue(b, column);
    const int rankA = ValueRank(a, column, x);
    const int rankB = ValueRank(b, column, y);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    if (rankA != 0)
        return 0;
    if (x < y)
        result = -1;
    else if (y < x)
        result = 1;
    return reverse ? -result : result;
}

bool SortPassRows(std::vector<PassRow>& rows, int column, bool reverse, const std::function<bool()>& stop)
{
    if (rows.size() < 2)
        return true;
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    if (column == kPassColumnName) {
        std::stable_sort(order.begin(), order.end(), [&rows, reverse](uint32_t a, uint32_t b) {
            return ComparePassRows(rows[a], rows[b], kPassColumnName, reverse) < 0;
        });
    } else {
        // The rank, the value (negated for the reverse order) and the place
        // as one key: a plain sort of small records, ties kept in place.
        struct Key {
            double value;
            int rank;
            uint32_t index;
        };
        std::vector<Key> keys(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            if (i % kSortStopStride == 0 && stop && stop())
                return false;
            double value = ColumnValue(rows[i], column);
            const int rank = ValueRank(rows[i], column, value);
            if (rank != 0)
                value = 0.0;
            keys[i] = {reverse ? -value : value, rank, i};
        }
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (a.value != b.value)
                return a.value < b.value;
            return a.index < b.index;
        });
        for (size_t i = 0; i < keys.size(); ++i)
            order[i] = keys[i].index;
    }
    if (stop && stop())
        return false;
    // Rows moved along each cycle of the order, in place: a second vector of
    // rows would be as large as the result.
    for (uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        PassRow held = std::move(rows[start]);
        uint32_t at = start;
        while (order[at] != start) {
            const uint32_t from = order[at];
            rows[at] = std::move(rows[from]);
            order[at] = at;
            at = from;
        }
        rows[at] = std::move(held);
        order[at] = at;
    }
    return true;
}

std::shared_ptr<PassesResult> PassesResultFromCaches(const ViewObjectSnapshot& snapshot, const PassesRequest& request,
                                                     const std::function<bool()>& stop,
                                                     std::shared_ptr<const ObjectNameTable> names)
{
    const int count = ClampIntervalCount(request.count);
    auto result = std::make_shared<PassesResult>();
    result->TakeStorage(request.rowPool);
    result->julianDate = request.julianDate;
    result->satellitesOnHeader = request.satellitesOnHeader;
    result->count = count;
    result->tabs = request.tabs;
    const std::vector<HeaderTab> wanted = HeaderObjectsOf(snapshot, request.satellitesOnHeader, true);
    if (request.tabsSatellitesOnHeader != request.satellitesOnHeader)
        result->tabs.Rebuild(wanted);
    else
        result->tabs.Sync(wanted);
    result->TakeInstances(snapshot, std::move(names));
    PassRows made = BuildPassRows(snapshot, result->RowsHeader(), request.satellitesOnHeader, count, stop,
                                  request.satellitesOnHeader ? nullptr : result->names, std::move(result->rows));
    if (stop && stop())
        return nullptr;
    result->rowNames = std::move(made.names);
    result->rows = std::move(made.rows);
    if (request.sortColumn >= 0) {
        if (!SortPassRows(result->rows, request.sortColumn, request.sortReverse, stop))
            return nullptr;
        result->rowsSortColumn = request.sortColumn;
        result->rowsSortReverse = request.sortReverse;
        result->KeepRowIds();
    }
    return result;
}

std::shared_ptr<PassesResult> ComputePasses(const ViewObjectSnapshot& snapshot, const PassesRequest& request,
                                            const std::function<bool()>& stop, const PassesProgress& progress,
                                            const std::function<bool(bool)>& rowsWanted)
{
    const int count = ClampIntervalCount(request.count);
    // Every result of the computation shows the names of one snapshot, read
    // once, when the first rows are made.
    std::shared_ptr<const ObjectNameTable> names;
    const auto snapshotNames = [&] {
        if (!names)
            names = ObjectNamesOf(snapshot);
        return names;
    };
    std::function<void(size_t, bool)> watch;
    if (progress) {
        // The rows so far at the first report, then now and then: each
        // publication costs the window a new sort of every row. While no
        // list has changed the rows shown stay (a slow recalculation must
        // not replace them with the same rows, or with fewer).
        auto lastRows = std::chrono::steady_clock::time_point{};
        bool first = true;
        watch = [&, lastRows, first](size_t, bool changedSoFar) mutable {
            const auto now = std::chrono::steady_clock::now();
            if (changedSoFar && (first || now - lastRows >= kPartialRowsInterval)) {
                first = false;
                lastRows = now;
                progress(PassesResultFromCaches(snapshot, request, stop, snapshotNames()));
            } else {
                progress(nullptr);
            }
        };
    }
    const bool changed = UpdatePassCaches(snapshot, request.julianDate, count, request.refraction, stop, watch);
    if ((stop && stop()) || (rowsWanted && !rowsWanted(changed)))
        return nullptr;
    return PassesResultFromCaches(snapshot, request, stop, snapshotNames());
}

PassRows PassRowsInOrder(const ViewObjectSnapshot& snapshot, ObjectId header, bool satellitesOnHeader, int count,
                         int sortColumn, bool sortReverse)
{
    PassRows made = BuildPassRows(snapshot, header, satellitesOnHeader, count);
    if (sortColumn >= 0)
        SortPassRows(made.rows, sortColumn, sortReverse);
    return made;
}
