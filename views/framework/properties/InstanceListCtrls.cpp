/*
 * Fills the satellite and observer lists from a view's instance groups and turns clicks, keys and
 * selections into calls on that view or into clipboard records. Fill collects the rows under the
 * worker's group lock, then sets and sorts them once the lock is released. Each row carries its
 * object's id, and selecting, removing, opening the menu and copying all go through that id,
 * because row numbers shift as the list changes. The base class handles what both lists share and
 * asks the derived list whether an object still exists.
 */
#include "views/framework/properties/InstanceListCtrls.h"

#include "ui/AngleTexts.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "model/core/ClipboardBytes.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {


// Appends one record: the object's index as a 32-bit number, then whatever the instance writes of
// itself. The record is built in a buffer of its own, so a failed write returns false with out
// unchanged and never leaves an index without its data.
template <class Instance>
bool AppendRecord(std::vector<uint8_t>& out, uint32_t index, const Instance& instance)
{
    std::vector<uint8_t> record;
    ByteWriter(record).PutUInt32(index);
    if (!instance.WriteToStream(record))
        return false;
    out.insert(out.end(), record.begin(), record.end());
    return true;
}


} // namespace

// ---- InstanceListCtrl ---------------------------------------------------------------

InstanceListCtrl::InstanceListCtrl(ViewBase* view, QWidget* parent) : ObjectListCtrl(parent), view_(view) {}

void InstanceListCtrl::SelectOnly(ObjectId id)
{
    clearSelection();
    const int row = RowOf(id);
    if (row < 0)
        return;
    SelectRow(row);
    SetCurrentRow(row);
    ScrollToRow(row);
    // A page opened for this selection is laid out after this call, and the
    // scroll range of the list's old size cannot reach the row: scroll again
    // once the layout has run.
    QTimer::singleShot(0, this, [this, id] {
        // The id is looked up again because the row may have moved or gone before the timer fires.
        // With the list as the timer's context, the call is dropped if the list is destroyed
        // first.
        if (const int shown = RowOf(id); shown >= 0)
            ScrollToRow(shown);
    });
}

void InstanceListCtrl::RemoveItem(ObjectId id)
{
    const int row = RowOf(id);
    // An id without a row is no error: RemoveSelectedFromView calls this after the page may
    // already have dropped the row.
    if (row >= 0)
        RemoveRow(row);
}

void InstanceListCtrl::RemoveSelectedFromView(ViewBase& view)
{
    // Each removal deletes a row and shifts the others: start again from
    // the first selected row until a walk removes nothing.
    bool removed = true;
    // With rows A, B, C and the last two selected, the first walk removes B at row 1 and C moves
    // up to row 1; the second walk finds it there, and the third finds nothing and ends the loop.
    // Each round must really delete a row, or the same selected row would be found again without
    // end.
    while (removed) {
        removed = false;
        for (int row = 0; row < RowCount(); ++row) {
            if (!IsRowSelected(row))
                continue;
            // Read before the removal, after which this row number may stand for another object or
            // lie past the end.
            const ObjectId id = IdOfRow(row);
            view.RemoveObject(id, true);
            // The page drops the row; a list without a page drops it here.
            RemoveItem(id);
            removed = true;
            break;
        }
    }
}

void InstanceListCtrl::SelectAllRows()
{
    for (int row = 0; row < RowCount(); ++row)
        if (!IsRowSelected(row))
            SelectRow(row);
}

void InstanceListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The press keeps the selection and opens the view's list menu.
        const int row = RowAt(event->position().toPoint());
        if (row >= 0 && view_) {
            const ObjectId id = IdOfRow(row);
            // A row can outlast its object, so the menu opens only for one that still exists.
            if (ObjectExists(id)) {
                // The event's point is in the list's viewport, while the menu wants it in the
                // view's coordinates. Going through global coordinates works even when the two are
                // in different windows.
                const QPoint point = view_->mapFromGlobal(viewport()->mapToGlobal(event->position().toPoint()));
                view_->Objects().ShowInstanceListContextMenu(id, point);
            }
        }
        // Reached for a press on empty space or on a vanished object too, so a right press never
        // gets to the base class's handling.
        event->accept();
        return;
    }
    ObjectListCtrl::mousePressEvent(event);
}

// ---- SatelliteInstanceListCtrl --------------------------------------------------------

SatelliteInstanceListCtrl::SatelliteInstanceListCtrl(ViewBase* view, QWidget* parent) : InstanceListCtrl(view, parent)
{
    setObjectName(QStringLiteral("1057"));
}

void SatelliteInstanceListCtrl::InitColumns()
{
    InitColumnTitles({Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_CATALOG_NUMBER)});
}

void SatelliteInstanceListCtrl::Fill(ViewBase& view)
{
    std::vector<ObjectListRow> rows;
    {
        // Held while both groups are walked. The names are copied into the rows, so the list can
        // be set after the lock is released without touching the instances again.
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        SatelliteInstanceGroup& satellites = view.GetSatelliteGroup();
        satellites.ForEach([&](uint32_t number, SatelliteInstance& instance) {
            // A satellite deleted from the catalogue leaves the group here.
            if (Satellite* satellite = instance.GetSatellite(&satellites))
                rows.push_back({{QString::fromStdString(satellite->GetName()), QString::number(number)},
                                MakeSatelliteId(number)});
        });
        // Bodies have no catalog number to show, so their second column stays empty.
        SPICEBodyInstanceGroup& bodies = view.GetSPICEBodyGroup();
        bodies.ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
            if (SPICEBody* body = instance.GetBody(&bodies))
                rows.push_back({{QString::fromStdString(body->GetName()), QString()}, MakeSPICEBodyId(key)});
        });
    }
    SetRowsNewestFirst(std::move(rows));
    Sort();
}

void SatelliteInstanceListCtrl::SelectObject(ObjectId id)
{
    // The rows were filled with ids made from an index alone, so a sub-index is cleared before the
    // row is looked up.
    SelectOnly(ClearIdSubIndex(id));
}

bool SatelliteInstanceListCtrl::NumericSortKey(int row, int column, double& key) const
{
    // The name column has no numeric key.
    if (column != 1)
        return false;
    // By number; bodies after every satellite.
    const ObjectId id = IdOfRow(row);
    // The offset is 2 to the power 32, one more than the largest 32-bit index. Satellite 25544
    // gets the key 25544 and a body with index 10 gets 4294967306, so the two ranges cannot
    // overlap, and a double holds both exactly.
    key = (IsSatelliteId(id) ? 0.0 : 4294967296.0) + GetIdIndex(id);
    return true;
}

bool SatelliteInstanceListCtrl::ObjectExists(ObjectId id) const
{
    if (IsSatelliteId(id)) {
        SatelliteCatalog* catalog = CurrentViewServices().Satellites();
        Satellite* satellite = nullptr;
        // Being found is not enough: the catalogue can still return a satellite that is marked
        // deleted.
        return catalog && catalog->Lookup(GetIdIndex(id), satellite) && satellite && !satellite->IsDeleted();
    }
    if (IsSPICEBodyId(id)) {
        SPICEBodyCatalog* catalog = CurrentViewServices().Bodies();
        return catalog && catalog->Lookup(GetIdIndex(id)) != nullptr;
    }
    return false;
}

// Writes the selected satellites and bodies into two separate buffers, one for each clipboard
// format. Nothing is put on data until every record has been written, so each false return leaves
// data as it was.
bool SatelliteInstanceListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    ViewBase* view = View();
    const std::vector<ObjectId> ids = SelectedIds();
    if (!view || ids.empty())
        return false;
    std::vector<uint8_t> satellites;
    std::vector<uint8_t> bodies;
    bool written = false;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (const ObjectId id : ids) {
            if (IsSatelliteId(id)) {
                // A selected object that is no longer in the view's group is passed over, and the
                // rest are still copied.
                if (CSharedPtr<SatelliteInstance> instance = view->GetSatelliteGroup().Lookup(id)) {
                    if (!AppendRecord(satellites, GetIdIndex(id), *instance))
                        return false;
                    written = true;
                }
            } else if (IsSPICEBodyId(id)) {
                if (CSharedPtr<SPICEBodyInstance> instance = view->GetSPICEBodyGroup().Lookup(id)) {
                    // The cast makes AppendRecord work on the base type, so WriteToStream is
                    // looked up in TrackableObjectInstance.
                    if (!AppendRecord(bodies, GetIdIndex(id), static_cast<const TrackableObjectInstance&>(*instance)))
                        return false;
                    written = true;
                }
            }
        }
    }
    // True only when at least one selected object was still in the view; otherwise there is
    // nothing to offer.
    if (!written)
        return false;
    // Both formats are put even when one buffer is empty, as the one for bodies is when only
    // satellites are selected.
    data.Put(ClipboardFormat::SatelliteInstance, std::move(satellites));
    data.Put(ClipboardFormat::SpiceBodyInstance, std::move(bodies));
    return true;
}

void SatelliteInstanceListCtrl::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_I || event->key() == Qt::Key_B) && event->modifiers() == Qt::NoModifier) {
        const std::vector<ObjectId> ids = SelectedIds();
        // With no selection, several rows or no view, the key is left to the base class as well.
        if (ids.size() == 1 && View()) {
            if (event->key() == Qt::Key_I)
                View()->ShowObjectNssdcPage(ids.front());
            else
                View()->ShowObjectInformation(ids.front());
            event->accept();
            return;
        }
    }
    InstanceListCtrl::keyPressEvent(event);
}

void SatelliteInstanceListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    // Acts on the row under the pointer, whatever is selected. A double click on empty space or
    // with another button goes to the base class.
    if (row >= 0 && View() && event->button() == Qt::LeftButton) {
        View()->ShowObjectNssdcPage(IdOfRow(row));
        event->accept();
        return;
    }
    InstanceListCtrl::mouseDoubleClickEvent(event);
}

// ---- ObserverInstanceListCtrl ----------------------------------------------------------

ObserverInstanceListCtrl::ObserverInstanceListCtrl(ViewBase* view, QWidget* parent) : InstanceListCtrl(view, parent)
{
    setObjectName(QStringLiteral("1061"));
}

void ObserverInstanceListCtrl::InitColumns()
{
    InitColumnTitles({Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_LONGITUDE), Text(IDS_LIST_COLUMN_LATITUDE),
                      Text(IDS_LIST_COLUMN_ELEVATION)});
}

void ObserverInstanceListCtrl::Fill(ViewBase& view)
{
    std::vector<ObjectListRow> rows;
    ObserverDatabase& database = CurrentViewServices().Observers().Database();
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        view.GetObserverGroup().ForEach([&](uint32_t id, ObserverInstance&) {
            // The group gives only the id here; the texts come from the observer in the database.
            // The counted reference keeps the observer alive while they are read.
            CSharedPtr<Observer> observer = database.LookupRef(id);
            // Leaves out this observer only: the return ends the lambda's call, not the walk. The
            // view's group is not changed.
            if (!observer || observer->IsDeleted())
                return;
            // The texts must stay in the order of the titles in InitColumns, since NumericSortKey
            // picks its column by position.
            rows.push_back({{QString::fromStdString(observer->GetName()),
                             QString::fromStdString(observer->FormatLongitude()),
                             QString::fromStdString(observer->FormatLatitude()),
                             QString::fromStdString(observer->FormatAltitude())},
                            MakeObserverId(id)});
        });
    }
    SetRowsNewestFirst(std::move(rows));
    Sort();
}

void ObserverInstanceListCtrl::SelectObserver(uint32_t observerIndex)
{
    SelectOnly(MakeObserverId(observerIndex));
}

bool ObserverInstanceListCtrl::NumericSortKey(int row, int column, double& key) const
{
    // Name by text; positions, elevation by number.
    if (column < 1 || column > 3)
        return false;
    // The key is worked out from the text in the row, not from the observer, so the order follows
    // what the list shows.
    key = ObserverColumnNumber(column, RowText(row, column).toStdString());
    return true;
}

bool ObserverInstanceListCtrl::ObjectExists(ObjectId id) const
{
    if (!IsObserverId(id))
        return false;
    CSharedPtr<Observer> observer = CurrentViewServices().Observers().Database().LookupRef(GetIdIndex(id));
    return observer && !observer->IsDeleted();
}

bool ObserverInstanceListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    ViewBase* view = View();
    const std::vector<ObjectId> ids = SelectedIds();
    // The format is checked before any work, so the lock is not taken for a copy that could not be
    // offered.
    if (!view || ids.empty() || !data.IsRegistered(ClipboardFormat::ObserverInstance))
        return false;
    std::vector<uint8_t> records;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<ObserverInstance> instance;
            // An observer that has left the view adds no record, while a failed write ends the
            // copy before anything is put on data.
            if (view->GetObserverGroup().Lookup(instance, id) && instance)
                if (!AppendRecord(records, GetIdIndex(id), *instance))
                    return false;
        }
    }
    return data.Put(ClipboardFormat::ObserverInstance, std::move(records));
}
