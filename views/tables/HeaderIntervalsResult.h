#pragma once
// What the worker of a header-and-intervals view publishes: the tabs as the
// window is to show them (the worker applies the tabs' rules to the
// window's tabs of the commit, so that both agree on the selected tab), the
// rows of the selected tab with their values, and counted references to the
// instances of the snapshot, from which a print or save job computes every
// other tab's rows on its own thread. Rows and tabs of an object removed
// after the snapshot are left out when the result is published. Qt-free.

#include "model/core/SmartPtr.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/tables/HeaderTabs.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Names of objects in one block of text, found by id: a result holds tens of
// thousands, and a string each would cost the allocator that many blocks to
// make and to free again at every result (rows hold views into this).
class ObjectNameTable {
public:
    void Reserve(size_t objects);
    void Add(ObjectId id, std::string_view name)
    {
        ids_.push_back(id);
        text_.append(name);
        ends_.push_back(text_.size());
    }
    // Once every name is in (Find and views before it may not be valid).
    void Finish();
    // The name of id (the first added of that id); empty, found false, when
    // the table has none.
    std::string_view Find(ObjectId id, bool* found = nullptr) const;
    size_t Size() const { return ids_.size(); }
    size_t Footprint() const
    {
        return text_.capacity() + ids_.capacity() * sizeof(ObjectId) + ends_.capacity() * sizeof(size_t) +
               order_.capacity() * sizeof(uint32_t);
    }

private:
    std::string_view At(size_t index) const
    {
        const size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }

    std::string text_;
    std::vector<ObjectId> ids_;
    std::vector<size_t> ends_;
    std::vector<uint32_t> order_; // ids_ sorted, when they were not added so
};

// The plain names of the snapshot's objects. A computation makes them once
// for all its results: a name may cost a string of its own to read.
std::shared_ptr<const ObjectNameTable> ObjectNamesOf(const ViewObjectSnapshot& snapshot);

class HeaderIntervalsResultBase : public ViewResult {
public:
    bool satellitesOnHeader = false;
    int count = 0;
    HeaderTabs tabs; // after the rules; tabs.SelectedObject() is the rows' tab
    // The window's tab changes the tabs of the commit had seen.
    uint64_t tabsGeneration = 0;
    // The sort column and direction the worker put the rows in; -1: in the
    // order they were made (the window sorts them).
    int rowsSortColumn = -1;
    bool rowsSortReverse = false;
    // The snapshot's instances (instances count without notifications).
    std::vector<std::pair<ObjectId, CSharedPtr<SatelliteInstance>>> satellites;
    std::vector<std::pair<ObjectId, CSharedPtr<SPICEBodyInstance>>> bodies;
    std::vector<std::pair<ObjectId, CSharedPtr<ObserverInstance>>> observers;
    // Every object's plain name (the rows' info tips).
    std::shared_ptr<const ObjectNameTable> names;
    // What the rows' texts point into: names, or a table of their own.
    std::shared_ptr<const ObjectNameTable> rowNames;
    // The rows' ids side by side, in row order, or empty: at a catalogue's
    // size the window looks rows up by id in these few megabytes rather
    // than reading through the rows (KeepRowIds, on the worker).
    std::vector<ObjectId> rowIds;

    ObjectId RowsHeader() const { return tabs.SelectedObject(); }
    virtual size_t RowCount() const = 0;
    virtual ObjectId RowId(size_t row) const = 0;

    // Keeps references to the snapshot's instances, and their names: those
    // given (ObjectNamesOf the snapshot, shared by the results of one
    // computation), else made here.
    void TakeInstances(const ViewObjectSnapshot& snapshot, std::shared_ptr<const ObjectNameTable> snapshotNames = {});
    // A snapshot again from the instances whose objects still exist (any
    // thread; the objects' references are taken here).
    ViewObjectSnapshot Resolve() const;

    bool HasRemoved() const override;

protected:
    // The ids of removed instances, which leave the lists here.
    std::set<ObjectId> DropRemoved();
};

// The row storage of the last result a view let go of, for the next one it
// makes: at a catalogue's size a result's rows take a hundred megabytes, and
// a new block for every result would move the process's memory up and down
// by as much each time (any thread).
template <class Row>
class RowStoragePool {
public:
    struct Storage {
        std::vector<Row> rows;
        std::vector<ObjectId> rowIds;
    };

    // The spare storage, empty, with its capacity; none when there is none.
    Storage Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(spare_, Storage{});
    }
    // Keeps the storage when it holds more than the spare (the larger of
    // the two is the one the next result wants).
    void Give(Storage storage)
    {
        storage.rows.clear();
        storage.rowIds.clear();
        std::lock_guard lock(mutex_);
        if (storage.rows.capacity() > spare_.rows.capacity())
            std::swap(spare_, storage);
    }
    size_t SpareCapacity() const
    {
        std::lock_guard lock(mutex_);
        return spare_.rows.capacity();
    }

private:
    mutable std::mutex mutex_;
    Storage spare_;
};

// Capacity for rows wanted: the storage's own, unless it is more than twice
// as large (after a switch to a smaller tab its spare would stay unused).
template <class Row>
void ReserveRows(std::vector<Row>& rows, size_t wanted)
{
    rows.clear();
    if (rows.capacity() / 2 > wanted)
        std::vector<Row>().swap(rows);
    rows.reserve(wanted);
}

template <class Row>
class HeaderIntervalsResult : public HeaderIntervalsResultBase {
public:
    std::vector<Row> rows;
    // Where the rows' storage goes when this result goes, when set.
    std::shared_ptr<RowStoragePool<Row>> rowPool;

    ~HeaderIntervalsResult() override
    {
        if (rowPool)
            rowPool->Give({std::move(rows), std::move(rowIds)});
    }
    HeaderIntervalsResult(const HeaderIntervalsResult&) = default;
    HeaderIntervalsResult& operator=(const HeaderIntervalsResult&) = default;
    // Storage from the pool, for rows to be added.
    void TakeStorage(std::shared_ptr<RowStoragePool<Row>> pool)
    {
        rowPool = std::move(pool);
        if (!rowPool)
            return;
        auto storage = rowPool->Take();
        rows = std::move(storage.rows);
        rowIds = std::move(storage.rowIds);
    }

    size_t RowCount() const override { return rows.size(); }
    size_t Footprint() const override
    {
        return rows.capacity() * sizeof(Row) + rowIds.capacity() * sizeof(ObjectId) +
               (names ? names->Footprint() : 0) + (rowNames && rowNames != names ? rowNames->Footprint() : 0);
    }
    // Once the rows are final.
    void KeepRowIds()
    {
        rowIds.resize(rows.size());
        for (size_t row = 0; row < rows.size(); ++row)
            rowIds[row] = rows[row].id;
    }
    ObjectId RowId(size_t row) const override { return rows[row].id; }

    HeaderIntervalsResult() = default;
    // The tabs, instances and names of base, no rows.
    explicit HeaderIntervalsResult(const HeaderIntervalsResultBase& base) : HeaderIntervalsResultBase(base) {}

    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        // Only the rows that stay are copied: at a catalogue's size a whole
        // copy is a second's work, and a view being emptied keeps none.
        auto copy = std::make_shared<HeaderIntervalsResult>(static_cast<const HeaderIntervalsResultBase&>(*this));
        copy->KeepRowsOf(rows);
        return copy;
    }

protected:
    // Rows of removed objects go; the tabs follow their rules; no rows
    // when the rows' tab went.
    void FilterInPlace()
    {
        std::set<ObjectId> removed;
        if (DropRemovedTabs(removed))
            std::erase_if(rows, [&](const Row& row) { return removed.count(ClearIdSubIndex(row.id)) > 0; });
        else
            rows.clear();
        if (!rowIds.empty())
            KeepRowIds();
    }

private:
    // The same, the rows being those of source (this holds source's tabs).
    void KeepRowsOf(const std::vector<Row>& source)
    {
        std::set<ObjectId> removed;
        rows.clear();
        if (DropRemovedTabs(removed)) {
            rows.reserve(source.size());
            for (const Row& row : source)
                if (!removed.count(ClearIdSubIndex(row.id)))
                    rows.push_back(row);
        }
        if (!rowIds.empty())
            KeepRowIds();
    }

    // The removed instances and their tabs go; false when the rows' tab went.
    bool DropRemovedTabs(std::set<ObjectId>& removed)
    {
        const ObjectId header = RowsHeader();
        removed = DropRemoved();
        std::vector<HeaderTab> kept;
        for (const HeaderTab& tab : tabs.tabs)
            if (tab.id != 0 && !removed.count(tab.id))
                kept.push_back(tab);
        tabs.Sync(kept);
        return RowsHeader() == header;
    }
};
