// The status table's mouse, keys, menus, drags and column moves: clicks
// select objects (columns), a right click opens the object's menu, drags
// carry the selected objects, and a shown object dropped on the table moves
// its column. User-interface thread.

#include "tracking/view/ViewTracking.h"

#include "model/core/Report.h"
#include "tracking/view/TrackingListCtrl.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "views/framework/ViewServices.h"
#include "views/framework/objects/ViewObjectMenus.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// Gives the index part of each id, joined by commas: indexes 3 and 7 become "3,7". The text does
// not say which kind of object it lists, so a call must pass ids of one kind. No ids give an empty
// text, which callers read as "nothing selected".
std::string JoinIndexes(const std::vector<ObjectId>& ids)
{
    std::string text;
    for (ObjectId id : ids) {
        if (!text.empty())
            text += ',';
        text += std::to_string(GetIdIndex(id));
    }
    return text;
}

// Menu 176: "&Track", then the framework's object commands.
struct TrackingMenuItem {
    int command; // 0: separator
    int textId;
};
// The order here is the order on screen. An entry with command 0 becomes a separator and its text
// id is not read.
constexpr TrackingMenuItem kTrackingObjectMenu[] = {
    {command_id::kTrack, IDS_TRACKING_MENU_TRACK},
    {0, 0},
    {command_id::kCopyObject, IDS_OBJMENU_COPY_SELECTED},
    {command_id::kEditObject, IDS_OBJMENU_EDIT_E},
    {command_id::kBasicInformation, IDS_OBJMENU_BASIC_INFORMATION},
    {command_id::kNssdcInformation, IDS_OBJMENU_NSSDC_INFORMATION},
    {0, 0},
    {command_id::kDeleteObject, IDS_OBJMENU_DELETE_KEY},
};

// "Name (Key)" as a menu item: the key after a tab.
QString MenuItemText(int textId)
{
    QString text = Text(textId);
    // The last bracket counts, so brackets inside the name itself stay. "Copy (Ctrl^C)" has it at
    // 5: the name is "Copy", the rest "Ctrl^C)" loses its closing bracket, and the item reads
    // "Copy", a tab, "Ctrl+C".
    const int open = text.lastIndexOf(QLatin1Char('('));
    // A text that does not end in a bracket, or has no name before it, is returned unchanged.
    if (open > 0 && text.endsWith(QLatin1Char(')')))
        text = text.left(open).trimmed() + QLatin1Char('\t') +
               text.mid(open + 1).chopped(1).replace(QLatin1Char('^'), QLatin1Char('+'));
    return text;
}

} // namespace

// ---- Columns and their objects ---------------------------------------------------------

bool ViewTracking::GetColumnObject(int column, ObjectId& id, CSharedPtr<TrackableObjectInstance>& instance) const
{
    // The id is filled in even when the result is false; only a true result promises an instance.
    id = ColumnObject(column);
    if (id == kNoObjectId)
        return false;
    // The lock covers the lookup only. Callers go on with the instance after it is released,
    // through the shared pointer they get.
    std::lock_guard lock(HandOver().Worker().GroupLock());
    auto& self = const_cast<ViewTracking&>(*this);
    if (IsSatelliteId(id))
        instance = CSharedPtr<TrackableObjectInstance>(self.GetSatelliteGroup().Lookup(id).Get());
    else if (IsSPICEBodyId(id))
        instance = CSharedPtr<TrackableObjectInstance>(self.GetSPICEBodyGroup().Lookup(id).Get());
    // An id of neither kind leaves the instance as it came in, so callers must pass an empty
    // pointer for this test to hold.
    return static_cast<bool>(instance);
}

// Takes a point in the table viewport's coordinates and gives the object column under it. Column
// 0, the space outside the cells and points outside the viewport give -1.
int ViewTracking::ObjectColumnAt(const QPoint& viewportPoint) const
{
    auto* list = const_cast<ViewTracking*>(this)->TrackingList();
    if (!list->viewport()->rect().contains(viewportPoint))
        return -1;
    const QModelIndex index = list->indexAt(viewportPoint);
    if (!index.isValid() || index.column() < 1 || index.column() >= GetColumnCount())
        return -1;
    return index.column();
}

// The column a key press acts on: the one under the pointer goes before the current cell's, so the
// pointer resting on a column overrides the arrows.
int ViewTracking::KeyObjectColumn() const
{
    auto* list = const_cast<ViewTracking*>(this)->TrackingList();
    const int column = ObjectColumnAt(list->viewport()->mapFromGlobal(QCursor::pos()));
    if (column >= 1)
        return column;
    // From the keyboard: the current cell's column (the arrows move it).
    const QModelIndex current = list->currentIndex();
    if (current.isValid() && current.column() >= 1 && current.column() < GetColumnCount())
        return current.column();
    return -1;
}

// Turns a horizontal position in the view into the column index where a dropped column would be
// inserted: one more than the number of object columns whose middle lies left of it. With column
// middles at 150, 250 and 350, a position of 260 passes two of them and gives 3, in front of the
// third object; 360 gives 4, behind the last. Without object columns the result is -1.
int ViewTracking::GetDividerIndexAt(int x) const
{
    if (columns_.empty())
        return -1;
    auto* list = const_cast<ViewTracking*>(this)->TrackingList();
    const QHeaderView* header = list->horizontalHeader();
    // Section positions are relative to the header's viewport, so the view's x has to be mapped
    // there before they are compared.
    const int headerX = header->viewport()->mapFrom(this, QPoint(x, 0)).x();
    int left = 0;
    for (int column = 1; column < GetColumnCount(); ++column)
        if (header->sectionViewportPosition(column) + header->sectionSize(column) / 2 < headerX)
            ++left;
    return 1 + left;
}

// Selects the objects from the anchor to the given one and deselects those outside. Both ends are
// zero-based object indexes, one less than the table column: anchor 4 and index 1 select columns 2
// to 5. The anchor itself stays, so the next Shift click starts from the same end.
void ViewTracking::SelectColumnRange(int objectIndex)
{
    const int low = std::min(anchor_, objectIndex);
    const int high = std::max(anchor_, objectIndex);
    for (int column = 1; column < GetColumnCount(); ++column) {
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        if (GetColumnObject(column, id, instance))
            instance->SetSelected(column - 1 >= low && column - 1 <= high);
    }
}

// Collects the selected ids of one kind, satellites or SPICE bodies, under the group lock. The
// caller gets its own list and can use it after the lock is gone.
std::vector<ObjectId> ViewTracking::SelectedObjects(bool satellites) const
{
    std::vector<ObjectId> ids;
    std::lock_guard lock(HandOver().Worker().GroupLock());
    auto& self = const_cast<ViewTracking&>(*this);
    if (satellites) {
        self.GetSatelliteGroup().ForEach([&ids](uint32_t key, SatelliteInstance& instance) {
            if (instance.IsSelected())
                ids.push_back(MakeSatelliteId(key));
        });
    } else {
        self.GetSPICEBodyGroup().ForEach([&ids](uint32_t key, SPICEBodyInstance& instance) {
            if (instance.IsSelected())
                ids.push_back(MakeSPICEBodyId(key));
        });
    }
    // Sorted by id, so the order does not depend on how the group is walked, nor does it follow
    // the columns.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string ViewTracking::GetSelectedSatellitesText() const
{
    return JoinIndexes(SelectedObjects(true));
}

std::string ViewTracking::GetSelectedSPICEBodiesText() const
{
    return JoinIndexes(SelectedObjects(false));
}

// With no satellite selected it returns false and leaves the data untouched. Selected SPICE bodies
// are not put here; StartObjectDrag handles those itself.
bool ViewTracking::PutSelectedSatellitesOnDataSource(ClipboardData& data) const
{
    const std::string text = GetSelectedSatellitesText();
    return !text.empty() && PutSatelliteTextOnDataSource(data, text);
}

// ---- Menus -----------------------------------------------------------------------------

bool ViewTracking::ShowTrackingObjectMenu(ObjectId id, const QPoint& point)
{
    // Without a name no menu is shown, and false lets the caller handle the event otherwise. Once
    // the menu was shown the result is true, whether or not a command was chosen.
    const QString title = QString::fromStdString(ObjectName(id));
    if (title.isEmpty())
        return false;
    // UpdateCommand and OnCommand below get only a command number, so the object has to be set
    // before either is called.
    Objects().SetCurrentObjectId(id);
    Objects().SetContextObjectId(id);
    QToolTip::hideText();
    QMenu menu(this);
    QAction* titleItem = menu.addAction(title);
    titleItem->setObjectName(QLatin1String(kContextMenuTitleName));
    titleItem->setEnabled(false);
    menu.addSeparator();
    for (const TrackingMenuItem& item : kTrackingObjectMenu) {
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(MenuItemText(item.textId));
        action->setData(item.command);
        bool enabled = true;
        bool checked = false;
        if (UpdateCommand(item.command, enabled, checked)) {
            action->setEnabled(enabled);
            // Checkable only while checked: a command that is not on looks like a plain item
            // rather than an empty check box.
            action->setCheckable(checked);
            action->setChecked(checked);
        }
    }
    const QPoint global = mapToGlobal(point);
    QPointer<ViewTracking> guard(this);
    // A launcher that is set takes the place of the menu's own exec and returns the chosen action
    // in the same way.
    const auto& runner = GetViewObjectLaunchers().trackMenu;
    QAction* chosen = runner ? runner(menu, global) : menu.exec(global);
    if (guard && chosen && chosen->isEnabled()) {
        bool ok = false;
        // The title carries no data, so its conversion fails and no command runs for it.
        const int command = chosen->data().toInt(&ok);
        if (ok && command > 0)
            OnCommand(command);
    }
    return true;
}

// ---- Mouse -----------------------------------------------------------------------------

bool ViewTracking::eventFilter(QObject* watched, QEvent* event)
{
    // The list is tested first because events can arrive while there is none. What OnListMouse
    // consumes goes no further; everything else takes the base class's path.
    if (List() && watched == List()->viewport() && OnListMouse(event))
        return true;
    return ViewBaseTextual::eventFilter(watched, event);
}

// Selection and drags span three events. A press changes the selection and notes where it was, a
// move past the start distance turns it into a drag, and a release finishes a plain click. True
// means consumed: the table does not see the event.
bool ViewTracking::OnListMouse(QEvent* event)
{
    TrackingListCtrl* list = TrackingList();
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        SetStatusText({});
        if (!(mouse->buttons() & Qt::LeftButton)) {
            QToolTip::hideText();
            return false;
        }
        // Pressed on an object column, the drag starts wherever the pointer
        // has gone by then (a quick hand leaves the column first).
        const QPoint point = mouse->position().toPoint();
        // While a header divider is being dragged the moves belong to the resize and must not
        // start an object drag.
        if (!pressOnObject_ || list->IsDraggingDivider())
            return false;
        // Small moves are consumed too, so the table does not start a selection of its own. With a
        // start distance of 10, 6 across and 3 down make 9 and still wait.
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Both are cleared before the drag: one press starts one drag, and the release that
        // follows must not shrink the dragged selection to one column.
        pressOnObject_ = false;
        soleSelectionOnRelease_ = 0;
        StartObjectDrag();
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        const int column = ObjectColumnAt(point);
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        // Each press starts afresh, so a column left from an earlier press cannot be selected by
        // this one's release.
        soleSelectionOnRelease_ = 0;
        if (column < 1 || !GetColumnObject(column, id, instance)) {
            pressOnObject_ = false;
            if (mouse->button() != Qt::RightButton)
                return false;
            // Column 0 and below the rows: the framework's view menu.
            ShowTableViewMenu(list->viewport()->mapTo(this, point));
            return true;
        }
        // The right button opens the menu for the object under it and leaves the selection as it
        // is.
        if (mouse->button() == Qt::RightButton)
            return ShowTrackingObjectMenu(id, list->viewport()->mapTo(this, point));
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressOnObject_ = true;
        pressPoint_ = point;
        if (mouse->modifiers() & Qt::ShiftModifier) {
            SelectColumnRange(column - 1);
            instance->SetSelected(true);
        } else if (mouse->modifiers() & Qt::ControlModifier) {
            // Ctrl toggles this object alone; the others and the anchor stay.
            instance->SetSelected(!instance->IsSelected());
        } else if (instance->IsSelected()) {
            // A drag takes the whole selection; a click selects this alone.
            anchor_ = column - 1;
            soleSelectionOnRelease_ = column;
        } else {
            SelectColumnAlone(column, *instance);
        }
        list->viewport()->update();
        update();
        // The list still moves its current cell.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        pressOnObject_ = false;
        // Taken and zeroed in one step, so it works for one release. With columns 1 and 3
        // selected, a press on 3 stores 3 and the release leaves only 3 selected; had a drag
        // started, it would be 0 and both would stay.
        const int column = std::exchange(soleSelectionOnRelease_, 0);
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        if (column >= 1 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            GetColumnObject(column, id, instance)) {
            SelectColumnAlone(column, *instance);
            list->viewport()->update();
            update();
        }
        return false;
    }
    // Qt sends this in place of the second press, so the press state is not set and no drag can
    // start from it.
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        const int column = ObjectColumnAt(mouse->position().toPoint());
        if (column < 1 || !GetColumnObject(column, id, instance))
            return false;
        ShowObjectNssdcPage(id);
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // The right press showed its menu already.
        if (menu->reason() == QContextMenuEvent::Mouse)
            return true;
        // From here on the menu was asked for by other means than the mouse, so the object comes
        // from KeyObjectColumn.
        const int column = KeyObjectColumn();
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        if (column >= 1 && GetColumnObject(column, id, instance)) {
            const QModelIndex current = list->currentIndex();
            // The menu opens at the current cell even when the pointer chose the object; without a
            // current cell it opens at the viewport's corner.
            const QPoint at = current.isValid() ? list->visualRect(current).center() : QPoint();
            if (ShowTrackingObjectMenu(id, list->viewport()->mapTo(this, at)))
                return true;
        }
        ShowTableViewMenu(list->viewport()->mapTo(this, QPoint()));
        return true;
    }
    default: return false;
    }
}

// Makes this the only selected object and the start of the next Shift range. Both groups are
// cleared because the columns mix satellites and bodies, and the instance is selected last or the
// clearing would undo it. One lock spans all of it, so no other holder sees the selection empty in
// between.
void ViewTracking::SelectColumnAlone(int column, TrackableObjectInstance& instance)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    GetSatelliteGroup().SetAllSelected(false);
    GetSPICEBodyGroup().SetAllSelected(false);
    anchor_ = column - 1;
    instance.SetSelected(true);
}

// A drag carries one kind of object. Satellites go first: with two satellites and a body selected,
// only the satellites travel, and bodies are taken when no satellite is selected. If nothing could
// be put, no drag starts.
void ViewTracking::StartObjectDrag()
{
    ClipboardData data;
    std::string text = GetSelectedSatellitesText();
    bool put = false;
    if (!text.empty()) {
        put = PutSatelliteTextOnDataSource(data, text);
    } else {
        text = GetSelectedSPICEBodiesText();
        put = !text.empty() && PutSpiceBodyTextOnDataSource(data, text);
    }
    if (put)
        DragClipboardData(this, data);
}

// ---- Keys and tips ---------------------------------------------------------------------

bool ViewTracking::OnListKey(QKeyEvent* event)
{
    // Shift does not count here, so Shift+B works like B; with Ctrl or Alt the letters go on to
    // the base class.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    switch (event->key()) {
    case Qt::Key_Delete: {
        // The ids are gathered before the first removal, so removing objects does not disturb the
        // list being walked, and the lock is already released.
        std::vector<ObjectId> ids = SelectedObjects(true);
        const std::vector<ObjectId> bodies = SelectedObjects(false);
        ids.insert(ids.end(), bodies.begin(), bodies.end());
        for (ObjectId id : ids)
            RemoveObject(id);
        return true;
    }
    case Qt::Key_B:
    case Qt::Key_I: {
        if (!plain)
            break;
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        if (GetColumnObject(KeyObjectColumn(), id, instance)) {
            if (event->key() == Qt::Key_B)
                ShowObjectInformation(id);
            else
                ShowObjectNssdcPage(id);
        }
        // The key is used up even when no object was found.
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: return false; // the list moves its current cell
    default: break;
    }
    return ViewBaseTextual::OnListKey(event);
}

QString ViewTracking::GetCellToolTip(const ViewResult&, size_t row, int, const QRect&, const QPoint&) const
{
    if (row >= kTrackingRowCount)
        return {};
    // Title 0 belongs to no row, so row 0 shows title 1. The tip depends on the row alone and is
    // the same in each column.
    return Text(TrackingRowTitleIds()[row + 1]);
}

// ---- Drops on the table ----------------------------------------------------------------

void ViewTracking::OnDragOverView(const ClipboardData& data, const QPoint& point)
{
    // The mark promises a place for one column, so it shows for exactly one object of either kind.
    // One satellite and one body make 2 and clear a mark shown before.
    const size_t count = GetSatellitesFromData(data).size() + GetSPICEBodiesFromData(data).size();
    if (count == 1)
        TrackingList()->SetInsertionMark(GetDividerIndexAt(point.x()));
    else
        TrackingList()->SetInsertionMark(-1);
}

void ViewTracking::OnDragLeaveView()
{
    TrackingList()->SetInsertionMark(-1);
}

// Moves the object's column by inserting a second one at the target and then removing the old one.
// The object list and the table's model must change in the same steps, or columns would show the
// wrong objects.
void ViewTracking::OnMoveColumn(ObjectId id, int x)
{
    TrackingListCtrl* list = TrackingList();
    list->SetInsertionMark(-1);
    const int target = GetDividerIndexAt(x);
    const int source = ColumnOf(id);
    // Dropping it just right of itself leaves it where it stands too.
    if (target < 0 || source < 1 || target == source || target == source + 1)
        return;
    // Read before the model changes, since the width has to be carried over to the inserted
    // column.
    const int width = list->columnWidth(source);
    // Painting stays off while the object has two columns; each way out after this line must turn
    // it on again.
    list->setUpdatesEnabled(false);
    const int insertAt = target;
    // The list has no entry for column 0, so its positions are one less than the table's.
    columns_.insert(columns_.begin() + (insertAt - 1), id);
    list->Model().InsertColumnAt(insertAt);
    // Inserting left of the old column pushes that one step right. From 4 to 2: insert at 2,
    // remove 5, and the column ends at 2. From 2 to 5: insert at 5, remove 2, and it ends at 4.
    const int removeAt = insertAt < source ? source + 1 : source;
    columns_.erase(columns_.begin() + (removeAt - 1));
    list->Model().RemoveColumnAt(removeAt);
    const int moved = insertAt < source ? insertAt : insertAt - 1;
    list->SetColumnWidthQuietly(moved, width);
    ShowColumns();
    list->setUpdatesEnabled(true);
    list->viewport()->update();
    CurrentViewServices().SetModified();
}
