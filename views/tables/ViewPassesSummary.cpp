/*
 * Turns the passes a worker computes into a table with one timeline chart per row, and routes the
 * list's mouse, keyboard, clipboard and print requests for it. CommitEditedSettings leaves the
 * settings under the settings lock, Compute copies them on the worker, and the resulting
 * PassesSummaryResult feeds cells, charts, tooltips and sorting. Rows go by three numbers: the
 * position in the sorted list, the index in the result, and a key that names the row. RowObjects
 * leads from a list position to the observer and object ids that the menus, keys and selection
 * work with. HookList must have run on the current list before double clicks and the copy shortcut
 * reach eventFilter.
 */
#include "views/tables/ViewPassesSummary.h"

#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "model/core/StringTable.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>

#include <algorithm>
#include <set>

// ---- Own page --------------------------------------------------------------------------------

ViewPassesSummaryPP::ViewPassesSummaryPP(ViewPassesSummary* view) : SummaryHoursPage(view, IDS_PASSES_SUMMARY_TITLE)
{
}

// ---- View ------------------------------------------------------------------------------------

ViewPassesSummary::ViewPassesSummary(const pugi::xml_node* element)
{
    SetCapabilities({.acceptsSatellites = true, .acceptsObservers = true, .acceptsBodies = true, .prints = true});
    SetHelpTopic(QStringLiteral("ViewsPassesSummary.htm"));
    // Gives the printed bands a colour even before the first OnResult, which refreshes it.
    buttonFace_ = QApplication::palette().color(QPalette::Button).rgb();
    page_ = std::make_unique<ViewPassesSummaryPP>(this);
    if (element)
        LoadFromXml(*element);
}

ViewPassesSummary::~ViewPassesSummary()
{
    // The job thread, the worker and the list call this view's members.
    ShutDownTable();
    // The sheet goes before the page it shows.
    Sheet().DestroyPropertySheet();
}

QString ViewPassesSummary::GetTitlePrefix() const
{
    return Text(IDS_PASSES_SUMMARY_TITLE);
}

// The pointer form of dynamic_cast gives null for another kind of result instead of throwing, so
// callers test the pointer.
const PassesSummaryResult* ViewPassesSummary::AsResult(const ViewResult& result)
{
    return dynamic_cast<const PassesSummaryResult*>(&result);
}

const PassesSummaryResult* ViewPassesSummary::Shown() const
{
    // List() is not const, hence the cast. The returned pointer owns nothing: it is good only
    // while the model holds this result, so use it at once and don't keep it.
    auto* self = const_cast<ViewPassesSummary*>(this);
    const std::shared_ptr<const ViewResult>& result = self->List()->Model().Result();
    return result ? AsResult(*result) : nullptr;
}

bool ViewPassesSummary::ReadyToOutput(ViewOutputKind) const
{
    // Asks the handover's current result, not the list's model as Shown() does. Either an observer
    // or an object is enough: one observer and no objects still prints.
    const std::shared_ptr<const ViewResult>& result = HandOver().CurrentResult();
    const PassesSummaryResult* r = result ? AsResult(*result) : nullptr;
    return r && (!r->observers.empty() || !r->objects.empty());
}

// ---- Table -----------------------------------------------------------------------------------

QString ViewPassesSummary::GetColumnHeading(int column) const
{
    switch (column) {
    case kPassesSummaryColumnObserver: return Text(IDS_PASSES_SUMMARY_COLUMN_OBSERVER);
    case kPassesSummaryColumnSatellite: return Text(IDS_TEXTUAL_SATELLITE);
    case kPassesSummaryColumnPasses: return Text(IDS_PASSES_SUMMARY_COLUMN_PASSES);
    default: return {};
    }
}

bool ViewPassesSummary::IsColumnSortable(int column) const
{
    return column == kPassesSummaryColumnObserver || column == kPassesSummaryColumnSatellite;
}

size_t ViewPassesSummary::GetRowCount(const ViewResult& result) const
{
    const PassesSummaryResult* r = AsResult(result);
    return r ? r->rows.size() : 0;
}

ObjectId ViewPassesSummary::GetRowId(const ViewResult& result, size_t row) const
{
    // The cast is unchecked and the index too, so row must be below GetRowCount. The key names the
    // row, which can stand for two objects; it must not be used as the id of an observer or
    // satellite.
    return static_cast<const PassesSummaryResult&>(result).rows[row].key;
}

QString ViewPassesSummary::GetCellText(const ViewResult& result, size_t row, int column) const
{
    const auto& r = static_cast<const PassesSummaryResult&>(result);
    // The passes column has no text and falls to the default, since PaintCell draws its content.
    switch (column) {
    case kPassesSummaryColumnObserver: return QString::fromStdString(r.ObserverNameOf(row));
    case kPassesSummaryColumnSatellite: return QString::fromStdString(r.ObjectNameOf(row));
    default: return {};
    }
}

int ViewPassesSummary::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    return ComparePassesSummaryRows(static_cast<const PassesSummaryResult&>(result), a, b, SortColumn(),
                                    SortReverse());
}

void ViewPassesSummary::PaintChart(QPainter& painter, const QRect& cell, const PassesSummaryResult& result, size_t row,
                                   int shownRow, bool selected) const
{
    // shownRow is the position on screen and only affects the style; row is the index in the
    // result and picks the passes.
    const TimelineStyle style = ChartStyle(selected, shownRow);
    // GetCellToolTip builds its mapping from the same view time, clamped span and cell. Change one
    // without the other and the tooltips no longer lie over the drawn bars.
    const TimelineMapping mapping(result.julianDate, ClampSummaryHours(result.hours), cell);
    // A row gathering many passes draws only the bars that show.
    PassBarReducer reducer(mapping);
    result.ForEachBar(row, [&](const TimelineBar& bar) { reducer.Add(bar); });
    DrawTimeline(painter, mapping, reducer.Take(), TimelineKind::Passes, style);
}

bool ViewPassesSummary::PaintCell(QPainter& painter, const QRect& cell, const ViewResult& result, size_t row,
                                  int column, int shownRow, bool selected) const
{
    // False means nothing was painted here. ChartColumn() decides where the chart goes, not the
    // fixed passes column.
    if (column != ChartColumn())
        return false;
    const PassesSummaryResult* r = AsResult(result);
    if (!r || row >= r->rows.size())
        return false;
    PaintChart(painter, cell, *r, row, shownRow, selected);
    return true;
}

QString ViewPassesSummary::GetCellToolTip(const ViewResult& result, size_t row, int column, const QRect& cell,
                                          const QPoint& point) const
{
    const PassesSummaryResult* r = AsResult(result);
    if (column != ChartColumn() || !r || row >= r->rows.size())
        return {};
    const PassesSummaryRow& summaryRow = r->rows[row];
    // Only a row of one observer and one object names one pass.
    if (summaryRow.observer == kEveryOne || summaryRow.object == kEveryOne || r->NamesOneGone(row))
        return {};
    const std::vector<SummaryPass>& passes = r->Passes(summaryRow.observer, summaryRow.object);
    // One bar per pass in the same order, so the index from the hit test also picks the pass: a
    // hit on bar 2 describes passes[2]. Merging or skipping bars here, as PaintChart's reducer
    // may, would break that.
    std::vector<TimelineBar> bars;
    bars.reserve(passes.size());
    for (const SummaryPass& pass : passes)
        bars.push_back(r->BarOf(pass));
    const TimelineMapping mapping(r->julianDate, ClampSummaryHours(r->hours), cell);
    const std::optional<size_t> hit = HitTestTimeline(mapping, bars, point.x());
    if (!hit)
        return {};
    // The row's observer and object are indexes into the result's lists, not ids. kEveryOne is no
    // index, so the return above has to come before these lookups.
    const PassesSummaryObserver& observer = r->observers[static_cast<size_t>(summaryRow.observer)];
    const PassesSummaryObject& object = r->objects[static_cast<size_t>(summaryRow.object)];
    return QString::fromStdString(PassesSummaryToolTip(observer.name, true, object.name, passes[*hit], r->julianDate,
                                                       CurrentViewServices().DisplaysLocalTime()));
}

// ---- Printing ----------------------------------------------------------------------------------

TimelinePrintTable ViewPassesSummary::BuildPrintTimeline(const TextualPrintSnapshot& snapshot) const
{
    TimelinePrintTable table;
    table.kind = TimelineKind::Passes;
    // The print job may read this on its own thread, where the palette must not be touched; the
    // load pairs with the store in OnResult.
    table.bandA = QColor::fromRgb(buttonFace_.load(std::memory_order_acquire));
    table.bandB = ColorFromRef(0xFFFFFF);
    TimelinePrintColumn observer;
    observer.title = GetColumnHeading(kPassesSummaryColumnObserver);
    TimelinePrintColumn satellite;
    satellite.title = GetColumnHeading(kPassesSummaryColumnSatellite);
    table.chartTitle = GetColumnHeading(kPassesSummaryColumnPasses);
    // Without a usable result the table still gets its titles and columns, just no rows.
    const PassesSummaryResult* result = snapshot.result ? AsResult(*snapshot.result) : nullptr;
    if (result) {
        // The widths follow the observers and satellites of the view; SPICE
        // bodies are not measured.
        for (const PassesSummaryObserver& o : result->observers)
            if (o.instance && !o.instance->IsDeleted())
                observer.measured.push_back(QString::fromStdString(o.name));
        for (const PassesSummaryObject& k : result->objects)
            if (IsSatelliteId(k.id) && k.instance && !k.instance->IsDeleted())
                satellite.measured.push_back(QString::fromStdString(k.name));
        // The snapshot lists result indexes in printing order, and those past the result are
        // dropped: with 3 result rows, 2, 0, 7 prints row 2 and then row 0.
        for (const size_t index : snapshot.rows) {
            if (index >= result->rows.size())
                continue;
            TimelinePrintRow row;
            row.viewDate = result->julianDate;
            row.hours = ClampSummaryHours(result->hours);
            // The cells must keep the order in which the text columns are added below: observer
            // first, then satellite.
            row.cells = {QString::fromStdString(result->ObserverNameOf(index)),
                         QString::fromStdString(result->ObjectNameOf(index))};
            row.bars = result->Bars(index);
            table.rows.push_back(std::move(row));
        }
    }
    table.textColumns.push_back(std::move(observer));
    table.textColumns.push_back(std::move(satellite));
    return table;
}

// ---- The list's clicks and keys ------------------------------------------------------------

bool ViewPassesSummary::RowObjects(int listRow, ObjectId& observer, ObjectId& object) const
{
    auto* self = const_cast<ViewPassesSummary*>(this);
    TextualTableModel& model = self->List()->Model();
    const PassesSummaryResult* r = Shown();
    // On false both ids stay as they were, which is why the callers start them at 0.
    if (!r || listRow < 0 || listRow >= model.rowCount())
        return false;
    // Sorting moves rows in the list but not in the result, so list row 0 may be result row 4;
    // indexing the result with listRow would name the wrong objects.
    const size_t row = model.ResultRow(listRow);
    observer = r->ObserverIdOf(row);
    object = r->ObjectIdOf(row);
    return true;
}

void ViewPassesSummary::ShowTableObjectMenu(ObjectId rowId, const QPoint& viewPoint)
{
    TextualListCtrl* list = List();
    ObjectId observer = 0;
    ObjectId object = 0;
    if (!RowObjects(list->Model().RowOf(rowId), observer, object)) {
        ShowTableViewMenu(viewPoint);
        return;
    }
    // The column under the point, wherever the user dragged it.
    const int column = list->columnAt(list->viewport()->mapFrom(this, viewPoint).x());
    ObjectId id = 0;
    if (column == kPassesSummaryColumnObserver)
        id = observer;
    else if (column == kPassesSummaryColumnSatellite)
        id = object;
    // The id is 0 for a row of every one, over the chart, or where columnAt finds no column. The
    // base is called by its qualified name because it takes an object's id; an unqualified call
    // would come back here, where the argument is read as a row key.
    if (id != 0)
        ViewBaseTextual::ShowTableObjectMenu(id, viewPoint);
    else
        ShowTableViewMenu(viewPoint);
}

bool ViewPassesSummary::OnListKey(QKeyEvent* event)
{
    TextualListCtrl* list = List();
    switch (event->key()) {
    // SelectedObjects returns its own set before the first removal, so changes to the rows can't
    // disturb the loop, and an observer named by three selected rows is removed once.
    case Qt::Key_Delete:
        // A pair row removes both its observer and its object.
        for (ObjectId id : SelectedObjects())
            RemoveObject(id);
        return true;
    case Qt::Key_B:
    case Qt::Key_I: {
        // With Ctrl or Alt the key is left to HandleViewKey. Otherwise it acts on the row under
        // the mouse pointer, not on the selection, and is used up even when no row is there.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(QCursor::pos()));
        ObjectId observer = 0;
        ObjectId object = 0;
        if (index.isValid() && RowObjects(index.row(), observer, object) && object != 0) {
            if (event->key() == Qt::Key_B)
                CurrentTextualServices().ShowObjectInformation(object);
            else
                CurrentTextualServices().ShowObjectNssdcPage(object);
        }
        return true;
    }
    default: break;
    }
    return HandleViewKey(event);
}

std::set<ObjectId> ViewPassesSummary::SelectedObjects() const
{
    TextualListCtrl* list = const_cast<ViewPassesSummary*>(this)->List();
    // The set drops repeats and 0 is skipped: rows naming (5, 9), (5, 12) and every one give 5, 9
    // and 12. Selecting only the row for everything gives an empty set.
    std::set<ObjectId> ids;
    const QModelIndexList rows = list->selectionModel() ? list->selectionModel()->selectedRows() : QModelIndexList();
    for (const QModelIndex& index : rows) {
        ObjectId observer = 0;
        ObjectId object = 0;
        if (!RowObjects(index.row(), observer, object))
            continue;
        if (observer != 0)
            ids.insert(observer);
        if (object != 0)
            ids.insert(object);
    }
    return ids;
}

bool ViewPassesSummary::PutSelectionOnDataSource(ClipboardData& data)
{
    return PutObjectTextsOnDataSource(data, SelectedObjects());
}

void ViewPassesSummary::CopyCurrentItem()
{
    // With nothing to put, the clipboard keeps what it had. The clipboard takes ownership of the
    // mime data, hence release().
    ClipboardData data;
    if (PutSelectionOnDataSource(data))
        QApplication::clipboard()->setMimeData(ToMimeData(data).release());
}

void ViewPassesSummary::HookList()
{
    TextualListCtrl* list = List();
    // Runs on each show and each result, so a list already hooked is left alone and a different
    // one gets the filter.
    if (hookedList_ == list)
        return;
    hookedList_ = list;
    // Key presses arrive at the list itself but mouse events at its viewport, so both need the
    // filter.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
}

bool ViewPassesSummary::eventFilter(QObject* watched, QEvent* event)
{
    // hookedList_ turns null when the list is destroyed, so late events fall through to the base.
    // The cast holds because only HookList sets the pointer, from a TextualListCtrl.
    TextualListCtrl* list = hookedList_ ? static_cast<TextualListCtrl*>(hookedList_.data()) : nullptr;
    if (!list)
        return ViewBaseTextual::eventFilter(watched, event);
    if (watched == list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyCurrentItem();
        return true;
    }
    if (watched != list->viewport())
        return ViewBaseTextual::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        // The position is already in viewport coordinates, as indexAt expects. The double click is
        // consumed whatever the button or place, so the list never handles it; a row without a
        // single object opens nothing.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = list->indexAt(mouse->position().toPoint());
        ObjectId observer = 0;
        ObjectId object = 0;
        if (mouse->button() == Qt::LeftButton && index.isValid() && RowObjects(index.row(), observer, object) &&
            object != 0)
            CurrentTextualServices().ShowObjectNssdcPage(object);
        return true;
    }
    default: break;
    }
    return ViewBaseTextual::eventFilter(watched, event);
}

void ViewPassesSummary::OnResult()
{
    // Taken again with each result, so a changed palette reaches the next print after that.
    buttonFace_.store(QApplication::palette().color(QPalette::Button).rgb(), std::memory_order_release);
    ViewBaseTextual::OnResult();
    HookList();
}

void ViewPassesSummary::showEvent(QShowEvent* event)
{
    ViewBaseTextual::showEvent(event);
    HookList();
}

// ---- Settings and worker --------------------------------------------------------------------

void ViewPassesSummary::CommitEditedSettings()
{
    const bool refraction = CurrentViewServices().RefractionCorrection();
    // The base commits its settings while this lock is held, so Compute can't pair a new
    // refraction flag with an old span.
    std::lock_guard lock(HandOver().SettingsLock());
    refraction_ = refraction;
    SummaryView::CommitEditedSettings();
}

std::shared_ptr<const ViewResult> ViewPassesSummary::Compute(const ViewObjectSnapshot& snapshot)
{
    PassesSummaryRequest request;
    {
        // Only the copying is done under the lock; the long computation runs after it is released,
        // so that committing settings needn't wait for it.
        std::lock_guard lock(HandOver().SettingsLock());
        request.julianDate = Time().ViewJulianDate();
        request.hours = ClampSummaryHours(TakeCommittedHours());
        request.refraction = refraction_;
    }
    // keys_ and cache_ are members so that they outlast one computation. The callback lets a long
    // run notice a stop request, which the destructor's shutdown relies on to end soon.
    return ComputePassesSummary(snapshot, request, keys_, &cache_,
                                [this] { return HandOver().Worker().StopRequested(); });
}

bool ViewPassesSummary::OnPrivateMessage(PrivateMessageEvent& message)
{
    // The six messages named here share one answer: ask the worker for a new computation and
    // report the message as handled, so the base doesn't see it. Nothing is computed on this
    // thread.
    switch (message.Message()) {
    // A mask deleted or edited, or an observer given another one: the pass
    // caches rebuild for the new mask.
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_CHANGED:
    case UWM_OBSERVER_SETTINGS_CHANGED:
    // New objects and observers get their rows.
    case UWM_SATELLITES_ADDED:
    case UWM_SPICE_BODIES_ADDED:
    case UWM_OBSERVERS_ADDED: HandOver().Worker().RequestRecalc(); return true;
    default: return SummaryView::OnPrivateMessage(message);
    }
}
