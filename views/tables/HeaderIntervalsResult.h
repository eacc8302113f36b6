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
#include <set>
#include <string>
#include <utility>
#include <vector>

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
    std::map<ObjectId, std::string> names;
    // The rows' ids side by side, in row order, or empty: at a catalogue's
    // size the window looks rows up by id in these few megabytes rather
    // than reading through the rows (KeepRowIds, on the worker).
    std::vector<ObjectId> rowIds;

    ObjectId RowsHeader() const { return tabs.SelectedObject(); }
    virtual size_t RowCount() const = 0;
    virtual ObjectId RowId(size_t row) const = 0;

    // Keeps references to the snapshot's instances.
    void TakeInstances(const ViewObjectSnapshot& snapshot);
    // A snapshot again from the instances whose objects still exist (any
    // thread; the objects' references are taken here).
    ViewObjectSnapshot Resolve() const;

    bool HasRemoved() const override;

protected:
    // The ids of removed instances, which leave the lists here.
    std::set<ObjectId> DropRemoved();
};

template <class Row>
class HeaderIntervalsResult : public HeaderIntervalsResultBase {
public:
    std::vector<Row> rows;

    size_t RowCount() const override { return rows.size(); }
    size_t Footprint() const override
    {
        return rows.capacity() * sizeof(Row) + rowIds.capacity() * sizeof(ObjectId);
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
