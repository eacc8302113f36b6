/*
 * Shows a table whose rows belong to the object selected on a tab strip above it. A click or move
 * of a tab changes tabs_, raises generation_, publishes a copy through ShareTabs and asks the
 * worker for a recalculation, in that order. OnResult brings the tabs of a finished result back
 * into tabs_, unless the user has changed them meanwhile. The row methods read the result they are
 * given, not the current tabs, while saving and printing go through every header object of a
 * result. The derived view has to call ShutDownHeaderView while it is still whole.
 */
#include "views/tables/ViewBaseTextualHeaderAndIntervals.h"

#include "ui/AppMessages.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "views/framework/ViewServices.h"
#include "views/tables/HeaderTabBar.h"
#include "views/framework/ShownText.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>

#include <map>
#include <mutex>
#include <set>

ViewBaseTextualHeaderAndIntervals::ViewBaseTextualHeaderAndIntervals(QWidget* parent) : ViewBaseTextual(parent)
{
    SetCapabilities({.acceptsSatellites = true, .acceptsObservers = true, .acceptsBodies = true,
                     .movesSatelliteTabs = true, .movesObserverTabs = true, .prints = true, .saves = true,
                     .savesAsText = true});
    header_ = new HeaderTabBar(*this, this);
    header_->setObjectName(QStringLiteral("1149"));
    ShowTabs();
    // A mouse click can raise both signals and a key press only the second. Whichever arrives
    // later finds its index already selected, and OnTabClicked returns without a second
    // recalculation.
    connect(header_, &QTabBar::tabBarClicked, this, [this](int index) { OnTabClicked(index); });
    connect(header_, &QTabBar::currentChanged, this, [this](int index) {
        if (!showingTabs_)
            OnTabClicked(index);
    });
}

ViewBaseTextualHeaderAndIntervals::~ViewBaseTextualHeaderAndIntervals() = default;

void ViewBaseTextualHeaderAndIntervals::FinishConstruction(const QString& helpTopic, const pugi::xml_node* element)
{
    SetHelpTopic(helpTopic);
    if (element)
        LoadFromXml(*element);
}

// To be called before the derived part is destroyed: during base destruction a virtual call no
// longer reaches the derived class's overrides, and the list, the worker or a table job could
// still make one. The property sheet goes last, after the worker has stopped and the job has
// ended.
void ViewBaseTextualHeaderAndIntervals::ShutDownHeaderView()
{
    ShutDownTable();
    // Hidden while the derived view is whole: hiding lays out the list,
    // which asks the view for its columns.
    hide();
    HandOver().Worker().Stop();
    WaitForTableJob();
    Sheet().DestroyPropertySheet();
}

// ---- Tabs --------------------------------------------------------------------------------

void ViewBaseTextualHeaderAndIntervals::ShowTabs()
{
    // The strip is changed in place rather than emptied and refilled. With A, B, C shown and tabs_
    // holding A and C, the third tab is removed and the second is renamed from B to C. The flag
    // and the blocker keep these changes from being taken for a choice by the user.
    showingTabs_ = true;
    const QSignalBlocker blocker(header_);
    while (header_->count() > static_cast<int>(tabs_.tabs.size()))
        header_->removeTab(header_->count() - 1);
    for (size_t i = 0; i < tabs_.tabs.size(); ++i) {
        const int index = static_cast<int>(i);
        const QString text = ShownName(QString::fromStdString(tabs_.tabs[i].text));
        if (index >= header_->count())
            header_->addTab(text);
        else if (header_->tabText(index) != text)
            header_->setTabText(index, text);
        // Set even when the text is unchanged, because two objects may have the same name and the
        // tab must carry the id of the one it now stands for.
        header_->setTabData(index, QVariant::fromValue<quint32>(tabs_.tabs[i].id));
    }
    header_->setCurrentIndex(tabs_.selected);
    showingTabs_ = false;
    PlaceChildren();
}

// Copies the three values under one lock, so that a reader of CommittedHeader gets tabs, kind and
// generation that belong together. It has to follow each change of tabs_, and come before the
// recalculation request that depends on the change.
void ViewBaseTextualHeaderAndIntervals::ShareTabs()
{
    std::lock_guard lock(HandOver().SettingsLock());
    shared_.tabs = tabs_;
    shared_.satellitesOnHeader = tabsSatellitesOnHeader_;
    shared_.generation = generation_;
}

ViewBaseTextualHeaderAndIntervals::CommittedHeaderState ViewBaseTextualHeaderAndIntervals::CommittedHeader() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return shared_;
}

void ViewBaseTextualHeaderAndIntervals::OnTabClicked(int index)
{
    // The index is -1 for a click beside the tabs. The tab already selected is ignored too, so
    // clicking it again costs no recalculation.
    if (index < 0 || index >= static_cast<int>(tabs_.tabs.size()) || index == tabs_.selected)
        return;
    tabs_.selected = index;
    // Raised before sharing: a result computed from the older state then carries a lower number,
    // and OnResult can tell that it must not undo this choice.
    ++generation_;
    ShareTabs();
    header_->setFocus();
    HandOver().Worker().RequestRecalc();
}

void ViewBaseTextualHeaderAndIntervals::SelectTab(int index)
{
    if (index < 0 || index >= static_cast<int>(tabs_.tabs.size()))
        return;
    {
        // Blocked so that moving the strip does not call OnTabClicked by itself; the one call
        // below does the work.
        const QSignalBlocker blocker(header_);
        header_->setCurrentIndex(index);
    }
    OnTabClicked(index);
}

// Moves the tab of an object to the place under the point, and returns false when nothing moved.
// The sub-index is cleared first because the tabs are matched by the object's plain id.
bool ViewBaseTextualHeaderAndIntervals::MoveObjectTab(ObjectId id, const QPoint& viewPoint)
{
    id = ClearIdSubIndex(id);
    const bool onHeader = IsSatelliteOnHeader() ? IsTrackableId(id) : IsObserverId(id);
    // After the header setting is switched, the strip shows the former kind until the next result
    // arrives. A move in that time is refused, since the id and the tabs would be of different
    // kinds.
    if (!onHeader || tabsSatellitesOnHeader_ != IsSatelliteOnHeader())
        return false;
    const int index = header_->TabAtViewPoint(viewPoint);
    if (index < 0 || !tabs_.MoveTab(id, index))
        return false;
    ++generation_;
    ShareTabs();
    ShowTabs();
    HandOver().Worker().RequestRecalc();
    return true;
}

// ---- Results ------------------------------------------------------------------------------

const HeaderIntervalsResultBase* ViewBaseTextualHeaderAndIntervals::HeaderResult(const ViewResult& result)
{
    // Null when the result is of another type; the callers that use this treat that as a result
    // without rows.
    return dynamic_cast<const HeaderIntervalsResultBase*>(&result);
}

void ViewBaseTextualHeaderAndIntervals::OnResult()
{
    if (const std::shared_ptr<const ViewResult>& current = HandOver().CurrentResult())
        if (const HeaderIntervalsResultBase* result = HeaderResult(*current)) {
            const bool kindChanged = tabsSatellitesOnHeader_ != result->satellitesOnHeader;
            // Equal numbers mean that the user has not touched the tabs since the worker read
            // them, so the result's tabs and selection are taken whole. If a click raised the
            // number from 4 to 5 while the worker was computing with 4, one of the branches below
            // is taken.
            if (result->tabsGeneration == generation_) {
                tabs_ = result->tabs;
            } else if (kindChanged) {
                // The old tabs are of the other kind, so there is no choice among them to keep.
                tabs_.Rebuild(result->tabs.tabs);
            } else {
                // The user chose or moved a tab after the commit: keep that.
                tabs_.Sync(result->tabs.tabs);
            }
            // Set before RefreshHeadings, because NameColumnHeading chooses its text by this flag.
            tabsSatellitesOnHeader_ = result->satellitesOnHeader;
            ShareTabs();
            ShowTabs();
            if (kindChanged)
                List()->Model().RefreshHeadings();
            // The rows may belong to another header than the tab now selected, for instance after
            // a click during the calculation. The tabs were shared above, so the new calculation
            // sees the current selection.
            if (tabs_.SelectedObject() != result->RowsHeader())
                HandOver().Worker().RequestRecalc();
        }
    ViewBaseTextual::OnResult();
    // The tab strip takes the list's font (its height follows).
    const bool newFont = header_->font() != List()->font();
    if (newFont)
        header_->setFont(List()->font());
    if (!listMade_ || newFont) {
        listMade_ = true;
        PlaceChildren();
    }
}

bool ViewBaseTextualHeaderAndIntervals::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_DATA_CHANGED:
        // Tab texts come with the next result.
        HandOver().Worker().RequestRecalc();
        return true;
    case UWM_MOVE_OBJECT_TAB:
    case UWM_MOVE_OBSERVER_TAB:
        // Reported as handled even when MoveObjectTab refuses the move.
        MoveObjectTab(static_cast<ObjectId>(message.GetWParam()), DropPointOf(message.GetLParam()));
        return true;
    default:
        return ViewBaseTextual::OnPrivateMessage(message);
    }
}

// ---- Layout ---------------------------------------------------------------------------------

void ViewBaseTextualHeaderAndIntervals::PlaceChildren()
{
    // The list is made on first showing or first result: the concrete view
    // is complete by then.
    if (!listMade_)
        return;
    const int height = header_->sizeHint().height();
    header_->setGeometry(0, 0, width(), height);
    // The list takes what the strip leaves, and no height at all in a view lower than the strip.
    List()->setGeometry(0, height, width(), std::max(0, this->height() - height));
}

void ViewBaseTextualHeaderAndIntervals::resizeEvent(QResizeEvent* event)
{
    ViewBaseTextual::resizeEvent(event);
    PlaceChildren();
}

void ViewBaseTextualHeaderAndIntervals::showEvent(QShowEvent* event)
{
    ViewBaseTextual::showEvent(event);
    listMade_ = true;
    PlaceChildren();
}

QString ViewBaseTextualHeaderAndIntervals::NameColumnHeading() const
{
    // The heading names the kind of the rows, which is the opposite of the kind on the header.
    return QString::fromUtf8(
        LoadStringText(tabsSatellitesOnHeader_ ? IDS_HEADER_COLUMN_OBSERVER : IDS_HEADER_COLUMN_SATELLITE));
}

// ---- Rows -------------------------------------------------------------------------------------

size_t ViewBaseTextualHeaderAndIntervals::GetRowCount(const ViewResult& result) const
{
    const HeaderIntervalsResultBase* rows = HeaderResult(result);
    return rows ? rows->RowCount() : 0;
}

std::optional<TextualRowOrder> ViewBaseTextualHeaderAndIntervals::ResultRowOrder(const ViewResult& result) const
{
    const HeaderIntervalsResultBase* rows = HeaderResult(result);
    // A negative column means that the result states no order of its own.
    if (!rows || rows->rowsSortColumn < 0)
        return std::nullopt;
    return TextualRowOrder{rows->rowsSortColumn, rows->rowsSortReverse};
}

ObjectId ViewBaseTextualHeaderAndIntervals::GetRowId(const ViewResult& result, size_t row) const
{
    // The cast is unchecked, so the result must be a header result. GetRowCount gives 0 for other
    // types, so they have no valid row to ask for.
    return static_cast<const HeaderIntervalsResultBase&>(result).RowId(row);
}

// The span points into the result and must not outlive it. It is empty when the stored ids do not
// match the rows one to one, because an index would then not lead to its row's id.
std::span<const ObjectId> ViewBaseTextualHeaderAndIntervals::ResultRowIds(const ViewResult& result) const
{
    const HeaderIntervalsResultBase* rows = HeaderResult(result);
    if (!rows || rows->rowIds.size() != rows->RowCount())
        return {};
    return rows->rowIds;
}

QString ViewBaseTextualHeaderAndIntervals::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    const HeaderIntervalsResultBase* rows = HeaderResult(result);
    if (!rows || row >= rows->RowCount())
        return {};
    const ObjectId id = ClearIdSubIndex(rows->RowId(row));
    bool found = false;
    // Copied into a string because the formatting below needs a terminated text, which a
    // string_view does not promise. Without a name table found stays false and no tip is shown.
    const std::string name(rows->names ? rows->names->Find(id, &found) : std::string_view());
    if (!found)
        return {};
    // A satellite named A with index 123 reads "A (123)"; other objects show the name alone.
    if (IsSatelliteId(id))
        return QString::fromStdString(StrFormat("%s (%u)", name.c_str(), GetIdIndex(id)));
    return QString::fromStdString(name);
}

int ViewBaseTextualHeaderAndIntervals::GetDefaultColumnWidth(int column) const
{
    if (!IsTimeColumn(column))
        return 100;
    // The width comes from a formatted sample date, as the text depends on the local-time setting,
    // plus a quarter for room: a sample of 120 pixels gives 150.
    std::string sample;
    FormatJulianDate(2450000.0, sample, false, CurrentViewServices().DisplaysLocalTime());
    // The list asks while it is being made: measure with the table's font.
    return QFontMetrics(GetTableFont()).horizontalAdvance(QString::fromStdString(sample)) * 5 / 4;
}

// ---- Commands ----------------------------------------------------------------------------------

bool ViewBaseTextualHeaderAndIntervals::ReadyToOutput(ViewOutputKind) const
{
    // Without an object on the header there are no rows to print or save.
    return tabs_.HasHeaderObject();
}

void ViewBaseTextualHeaderAndIntervals::StartPrint()
{
    StartPrintTable(Output().Printer());
}

void ViewBaseTextualHeaderAndIntervals::StartSave()
{
    StartSaveTableCsv(Output().ExportPath());
}

void ViewBaseTextualHeaderAndIntervals::CopyCurrentItem()
{
    TextualListCtrl* list = List();
    // The list is meant when the cursor is over it or it has the focus; otherwise the object of
    // the selected tab is copied.
    if (list->rect().contains(list->mapFromGlobal(QCursor::pos())) || list->hasFocus())
        list->CopySelectionToClipboard();
    else
        header_->CopySelectedObject();
}

bool ViewBaseTextualHeaderAndIntervals::OnListKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete: {
        // One object can have several selected rows that differ only in the sub-index. The set
        // reduces them to one id, so each object is removed once.
        std::set<ObjectId> objects;
        for (const ObjectId id : List()->SelectedIds())
            objects.insert(ClearIdSubIndex(id));
        // Held over the whole loop, so the group is not released between two removals.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        for (const ObjectId id : objects)
            RemoveObject(id, true);
        return true;
    }
    case Qt::Key_B:
    case Qt::Key_I:
        // With Ctrl or Alt held, these keys go to the base view whatever the rows are.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        // The rows are observers while the satellites are on the header.
        if (tabsSatellitesOnHeader_)
            return true;
        return ViewBaseTextual::OnListKey(event);
    default:
        break;
    }
    return ViewBaseTextual::OnListKey(event);
}

void ViewBaseTextualHeaderAndIntervals::WriteHeaderRowsCsv(const HeaderIntervalsResultBase& result,
                                                           const ViewObjectSnapshot& objects, ObjectId header,
                                                           const TextualPrintSnapshot& print,
                                                           TextualCsvFile& file) const
{
    const auto columns = static_cast<uint32_t>(print.columnOrder.size());
    TextualTableSection section;
    // Starts with no rows; FillHeaderSection adds them, so the row count is read only after it.
    section.SetSize(0, columns);
    FillHeaderSection(result, objects, header, print, section);
    for (uint32_t r = 0; r < section.GetRowCount(); ++r) {
        for (uint32_t c = 0; c < columns; ++c)
            file.Field(section.GetCell(r, c));
        file.EndLine();
    }
}

// Writes one section per header object, not just the selected one. Without a header result or
// header objects it returns before the file object is made.
void ViewBaseTextualHeaderAndIntervals::SaveSnapshotCsv(const TextualPrintSnapshot& print, const QString& path) const
{
    const HeaderIntervalsResultBase* result = print.result ? HeaderResult(*print.result) : nullptr;
    if (!result)
        return;
    const ViewObjectSnapshot objects = result->Resolve();
    // The kind comes from the result and not from the current setting, which may have changed
    // since, so the headers match the rows being saved.
    const std::vector<HeaderTab> headers =
        HeaderObjectsOf(objects, result->satellitesOnHeader, ObserverTabsShowMask());
    if (headers.empty())
        return;
    std::vector<std::string> headings;
    for (int column : print.columnOrder)
        headings.push_back(GetColumnHeading(column).toStdString());
    TextualCsvFile file(path);
    for (const HeaderTab& header : headers) {
        file.Section(header.text, headings);
        WriteHeaderRowsCsv(*result, objects, header.id, print, file);
    }
    // Comes after the last section, when the contents are complete.
    file.Commit();
}

// Builds the same sections as the CSV output, in the printed column order, but gathers them in the
// table. False means there is nothing to print: no header result, or a table still empty at the
// end.
bool ViewBaseTextualHeaderAndIntervals::BuildPrintableTable(const TextualPrintSnapshot& print,
                                                            TextualTable& table) const
{
    const HeaderIntervalsResultBase* result = print.result ? HeaderResult(*print.result) : nullptr;
    if (!result)
        return false;
    const ViewObjectSnapshot objects = result->Resolve();
    const std::vector<HeaderTab> headers =
        HeaderObjectsOf(objects, result->satellitesOnHeader, ObserverTabsShowMask());
    const auto columns = static_cast<uint32_t>(print.columnOrder.size());
    for (const HeaderTab& header : headers) {
        TextualTableSection section;
        section.SetSize(0, columns);
        section.SetTitle(header.text);
        for (uint32_t c = 0; c < columns; ++c)
            section.SetHeading(c, GetColumnHeading(print.columnOrder[c]).toStdString());
        FillHeaderSection(*result, objects, header.id, print, section);
        table.AppendSection(section);
    }
    return !table.IsEmpty();
}
