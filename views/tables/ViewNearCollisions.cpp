/*
 * Shows close approaches between satellites in a tabbed table and keeps it current. Settings
 * edited in the window become a committed pair in CommitEditedSettings; the worker reads that pair
 * in Compute, runs the screening and gathers the records of the view's satellites into a single
 * result. Back in the window, OnResult matches the tabs to the satellites, and the cell, sort and
 * tip methods look up their record through the selected tab, so changing tabs needs no new
 * calculation. SettingsLock guards the numbers, GroupLock guards the view's objects, and atomics
 * carry the progress from the worker to the title.
 */
#include "views/tables/ViewNearCollisions.h"

#include "ui/ClipboardMime.h"
#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "views/framework/ViewServices.h"
#include "views/tables/TablePageRows.h"
#include "views/framework/ShownText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCursor>
#include <QFontMetrics>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {

// Gives null when the result is of another type, so callers test the pointer before using it.
const NearCollisionResult* AsResult(const ViewResult& result)
{
    return dynamic_cast<const NearCollisionResult*>(&result);
}

} // namespace

// ---- Own page --------------------------------------------------------------------------------

ViewNearCollisionsPP::ViewNearCollisionsPP(ViewNearCollisions* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_NEAR_COLLISIONS_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    interval_ = new QSpinBox(this);
    // The same limits as the setters' clamps (1-30 here, 1-255 below), so a value picked on the
    // page is stored unchanged.
    interval_->setRange(1, 30);
    interval_->setAccelerated(true);
    SetControlId(interval_, kIntervalEditId);
    number_ = new QSpinBox(this);
    number_->setRange(1, 255);
    number_->setAccelerated(true);
    SetControlId(number_, kNumberEditId);
    AddLabelledRow(*form, this, IDS_NEAR_COLLISIONS_PAGE_INTERVAL, interval_);
    AddLabelledRow(*form, this, IDS_NEAR_COLLISIONS_PAGE_NUMBER, number_);
    layout->addLayout(form);
    AddTablePageRows(*this, *layout);
    // valueChanged also fires when code calls setValue. That is why InitPropertyPage and
    // ApplyPropertyPage put SetUpdating around their own setValue calls.
    connect(interval_, &QSpinBox::valueChanged, this, [this] { OnControlChanged(); });
    connect(number_, &QSpinBox::valueChanged, this, [this] { OnControlChanged(); });
}

// ---- View ------------------------------------------------------------------------------------

ViewNearCollisions::ViewNearCollisions(const pugi::xml_node* element)
    : screening_(std::make_unique<NearCollisionScreening>())
{
    SetCapabilities({.observersPage = false, .spiceBodies = false, .acceptsSatellites = true,
                     .movesSatelliteTabs = true, .prints = true, .saves = true, .savesAsText = true});
    SetHelpTopic(QStringLiteral("ViewsNearCollisions.htm"));
    catalog_ = CurrentViewServices().Satellites();
    tabs_ = new HeaderTabBar(*this, this);
    tabs_->setObjectName(QStringLiteral("1149"));
    // The placeholder tab for a view without satellites: its data is 0, which SelectedSatellite
    // and SyncTabs recognise. It is added before currentChanged is connected, because adding the
    // first tab makes it current and would otherwise call OnTabChanged on a half-built view.
    tabs_->addTab(QString());
    tabs_->setTabData(0, QVariant::fromValue<uint>(0));
    connect(tabs_, &QTabBar::currentChanged, this, [this] { OnTabChanged(); });
    page_ = std::make_unique<ViewNearCollisionsPP>(this);
    if (element)
        LoadFromXml(*element);
}

// Both stops have to happen in this body. Once it ends the members are destroyed, and virtual
// calls no longer reach this class's overrides.
ViewNearCollisions::~ViewNearCollisions()
{
    // The job thread, the worker and the list call this view's members.
    ShutDownTable();
    // The worker calls Compute of this class.
    HandOver().Worker().Stop();
}

QString ViewNearCollisions::GetTitlePrefix() const
{
    return Text(IDS_NEAR_COLLISIONS_TITLE);
}

// Called for the title while the worker may be writing the progress, hence the atomic loads.
// Outside a screen the subtitle is empty.
QString ViewNearCollisions::GetSubtitle() const
{
    if (!screeningRunning_.load())
        return {};
    // The progress counts finished steps, so one is added to name the step under way: 0 done of 5
    // reads as 1 and 5.
    return QString::fromStdString(
        FormatStringId(IDS_NEAR_COLLISIONS_SCREENING, progressDone_.load() + 1, progressTotal_.load()));
}

// The bounds are tested before the cast to size_t, since a negative column would turn into a huge
// index.
QString ViewNearCollisions::GetColumnHeading(int column) const
{
    if (column < 0 || column >= kNearCollisionColumnCount)
        return {};
    return Text(NearCollisionColumnTitleIds()[static_cast<size_t>(column)]);
}

// Widths follow the table font. The two date columns measure a formatted sample date and add a
// quarter: a sample 120 pixels wide gives 150. The others fit their heading plus 12 pixels, but
// not below 100: a heading of 60 gives 100, one of 110 gives 122.
int ViewNearCollisions::GetDefaultColumnWidth(int column) const
{
    const QFontMetrics metrics(GetTableFont());
    const auto c = static_cast<NearCollisionColumn>(column);
    if (c == NearCollisionColumn::Time || c == NearCollisionColumn::Epoch) {
        std::string sample;
        FormatJulianDate(2450000.0, sample, false, false);
        return metrics.horizontalAdvance(QString::fromStdString(sample)) * 5 / 4;
    }
    return std::max(100, metrics.horizontalAdvance(GetColumnHeading(column)) + 12);
}

// The count is the number to report stored in the result, not the number of records found, so the
// table keeps its length whichever tab is selected. Another result type has no rows.
size_t ViewNearCollisions::GetRowCount(const ViewResult& result) const
{
    const NearCollisionResult* r = AsResult(result);
    return r ? static_cast<size_t>(std::max(r->rowCount, 0)) : 0;
}

// The record may be null for an empty position; the row is passed along so that such a position
// still gets an id.
ObjectId ViewNearCollisions::GetRowId(const ViewResult& result, size_t row) const
{
    return NearCollisionRowId(RecordAt(result, row), row);
}

// Picks the selected tab's satellite out of a result that covers the whole view. Null for another
// result type, for the empty tab, and when Find has nothing for the id, as can happen to a tab
// added after the result was computed.
const NearCollisionSatellite* ViewNearCollisions::SelectedRecords(const ViewResult& result) const
{
    const NearCollisionResult* r = AsResult(result);
    const ObjectId id = SelectedSatellite();
    if (!r || id == kNoObjectId)
        return nullptr;
    return r->Find(id);
}

// Null marks an empty position, and the callers rely on that. With 10 rows reported and 2 records
// found, rows 0 and 1 have a record and rows 2 to 9 give null.
const NearCollisionRecord* ViewNearCollisions::RecordAt(const ViewResult& result, size_t row) const
{
    const NearCollisionSatellite* s = SelectedRecords(result);
    if (!s || row >= s->records.size())
        return nullptr;
    return &s->records[row];
}

QString ViewNearCollisions::GetCellText(const ViewResult& result, size_t row, int column) const
{
    if (column < 0 || column >= kNearCollisionColumnCount)
        return {};
    const bool local = CurrentViewServices().DisplaysLocalTime();
    return QString::fromStdString(
        FormatNearCollisionCell(static_cast<NearCollisionColumn>(column), RecordAt(result, row), local));
}

// The direction goes into the comparison instead of being applied to its outcome. Negating the
// outcome would bring the empty positions to the top in a reversed sort.
int ViewNearCollisions::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    return CompareNearCollisions(static_cast<NearCollisionColumn>(SortColumn()), RecordAt(result, a),
                                 RecordAt(result, b), SortReverse());
}

QString ViewNearCollisions::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    const NearCollisionRecord* r = RecordAt(result, row);
    if (!r || !r->partnerKnown)
        return {};
    return QString::fromStdString(FormatStringId(IDS_ECLIPSES_TIP, r->partnerName.c_str(), r->summary.otherNumber));
}

// Works from the snapshot's result, sort and column order, not from the live list, and covers the
// satellites of all tabs. False means there is nothing to print.
bool ViewNearCollisions::BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const
{
    const NearCollisionResult* r = snapshot.result ? AsResult(*snapshot.result) : nullptr;
    if (!r || r->satellites.empty())
        return false;
    // Every tab as its table shows it, or would: the table's rows (the
    // number to report, empty positions "---" and last) in the sort shown.
    const auto column = static_cast<NearCollisionColumn>(snapshot.order.column);
    const bool reverse = snapshot.order.reverse;
    const bool local = CurrentViewServices().DisplaysLocalTime();
    const std::vector<int>& columns = snapshot.columnOrder;
    const int rows = std::max(r->rowCount, 0);
    for (const NearCollisionResult::Entry& entry : r->satellites) {
        const auto& records = entry.satellite.records;
        TextualTableSection section;
        section.SetTitle(entry.satellite.name);
        section.SetSize(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns.size()));
        for (size_t c = 0; c < columns.size(); ++c)
            section.SetHeading(static_cast<uint32_t>(c), GetColumnHeading(columns[c]).toStdString());
        // The sort yields positions, not records, and includes positions past the last record.
        // With 3 rows and 2 records, position 2 has no record, gets a null pointer below and is
        // formatted as an empty row.
        const std::vector<int> order = SortNearCollisionPositions(records, rows, column, reverse);
        for (size_t k = 0; k < order.size(); ++k) {
            const auto position = static_cast<size_t>(order[k]);
            const NearCollisionRecord* record = position < records.size() ? &records[position] : nullptr;
            for (size_t c = 0; c < columns.size(); ++c)
                section.SetCell(static_cast<uint32_t>(k), static_cast<uint32_t>(c),
                                FormatNearCollisionCell(static_cast<NearCollisionColumn>(columns[c]), record, local));
        }
        table.AppendSection(section);
    }
    return true;
}

// Tests what BuildPrintableTable needs: a result of this type with at least one satellite. The
// records themselves are not counted, as a satellite without approaches still prints its empty
// rows.
bool ViewNearCollisions::ReadyToOutput(ViewOutputKind) const
{
    const NearCollisionResult* r = HandOver().CurrentResult() ? AsResult(*HandOver().CurrentResult()) : nullptr;
    return r && !r->satellites.empty();
}

// Takes plain or shifted B and I; with Ctrl or Alt they go on to HandleViewKey like the other
// keys.
bool ViewNearCollisions::OnListKey(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_B || event->key() == Qt::Key_I) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        TextualListCtrl* list = List();
        // The row comes from the mouse pointer, not from the selection, so the global cursor
        // position is mapped into the viewport first.
        const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(QCursor::pos()));
        if (index.isValid() && HandOver().CurrentResult()) {
            // The list shows rows in sorted order, while RecordAt expects the row's index in the
            // result; ResultRow converts between them.
            const size_t row = list->Model().ResultRow(index.row());
            if (const NearCollisionRecord* r = RecordAt(*HandOver().CurrentResult(), row);
                r && r->summary.otherNumber) {
                const ObjectId partner = MakeSatelliteId(static_cast<uint32_t>(r->summary.otherNumber));
                if (event->key() == Qt::Key_B)
                    CurrentTextualServices().ShowObjectInformation(partner);
                else
                    CurrentTextualServices().ShowObjectNssdcPage(partner);
            }
        }
        return true;
    }
    return HandleViewKey(event);
}

void ViewNearCollisions::CopyCurrentItem()
{
    if (List()->CopySelectionToClipboard())
        return;
    // No approach selected: the tab's own satellite.
    const ObjectId id = SelectedSatellite();
    if (id == kNoObjectId)
        return;
    ClipboardData data;
    // The clipboard takes ownership of the mime data, hence release(). Nothing is replaced on the
    // clipboard when the satellite's text could not be made.
    if (PutSatelliteTextOnDataSource(data, std::to_string(GetIdIndex(id))))
        QApplication::clipboard()->setMimeData(ToMimeData(data).release());
}

// ---- Tabs --------------------------------------------------------------------------------------

ObjectId ViewNearCollisions::SelectedSatellite() const
{
    // QTabBar reports -1 when it has no tabs.
    const int index = tabs_->currentIndex();
    if (index < 0)
        return kNoObjectId;
    const ObjectId id = tabs_->tabData(index).toUInt();
    // The placeholder tab's 0 is turned into kNoObjectId, so callers have one value to test for.
    return id == 0 ? kNoObjectId : id;
}

// Brings the tabs in line with the view's satellites while keeping the order and the selection the
// user has. It first collects the wanted tabs, then removes, adds and renames, and last settles
// the selection and refreshes the table once if that selection changed.
void ViewNearCollisions::SyncTabs()
{
    // The satellites of the view, in group order, with their tab texts.
    std::vector<std::pair<ObjectId, QString>> wanted;
    {
        // Held just long enough to copy ids and names; the tab widgets are changed after it is
        // released.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        const ViewObjectSnapshot snapshot = Groups().TakeSnapshot();
        for (const auto& entry : snapshot.satellites) {
            if (!entry.object || entry.object->IsDeleted())
                continue;
            // The sub-index is cleared because tabs are matched by plain satellite id, here and in
            // MoveObjectTab.
            wanted.emplace_back(ClearIdSubIndex(entry.id),
                                QStringLiteral("%1 [%2]")
                                    .arg(ShownName(QString::fromStdString(entry.object->GetName())))
                                    .arg(entry.object->GetCatalogNumber()));
        }
    }
    // Removing and adding tabs makes QTabBar move its current tab and signal it. Blocking that
    // avoids refreshing the table for in-between states; OnTabChanged is called by hand at the
    // end.
    const QSignalBlocker block(tabs_);
    // Both are read before any tab changes, since QTabBar adjusts its current index by itself
    // during the removals.
    const ObjectId selected = SelectedSatellite();
    int selectedIndex = tabs_->currentIndex();
    // Tabs whose satellite left: the tab before a removed selected one is
    // selected (the next one when it was the first).
    for (int i = tabs_->count() - 1; i >= 0; --i) {
        const ObjectId id = tabs_->tabData(i).toUInt();
        const bool stays = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == id; });
        if (stays || id == 0)
            continue;
        tabs_->removeTab(i);
        // With tabs A, B, C and C selected (2), removing B leaves index 1, which is C again. With
        // B selected (1), removing it gives 0, which is A. With A selected, index 0 stays and now
        // means B. The loop runs from the end so that a removal does not shift tabs still to be
        // visited.
        if (i < selectedIndex || (i == selectedIndex && i > 0))
            --selectedIndex;
    }
    // The empty tab goes when a satellite comes.
    if (!wanted.empty()) {
        for (int i = tabs_->count() - 1; i >= 0; --i)
            if (tabs_->tabData(i).toUInt() == 0)
                tabs_->removeTab(i);
    }
    // Existing tabs stay where they are and only have their text updated, so an order made by
    // moving tabs survives; new satellites are appended.
    for (const auto& [id, text] : wanted) {
        int at = -1;
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->tabData(i).toUInt() == id)
                at = i;
        if (at < 0) {
            at = tabs_->addTab(text);
            tabs_->setTabData(at, QVariant::fromValue<uint>(id));
        } else if (tabs_->tabText(at) != text) {
            tabs_->setTabText(at, text);
        }
    }
    // The strip keeps at least one tab, which also makes the upper bound of the clamp below valid.
    if (tabs_->count() == 0) {
        tabs_->addTab(QString());
        tabs_->setTabData(0, QVariant::fromValue<uint>(0));
    }
    // The satellite selected before wins wherever its tab is now; the index worked out during the
    // removals is used only if that satellite is gone.
    int index = -1;
    for (int i = 0; i < tabs_->count(); ++i)
        if (selected != kNoObjectId && tabs_->tabData(i).toUInt() == selected)
            index = i;
    if (index < 0)
        index = std::clamp(selectedIndex, 0, tabs_->count() - 1);
    // Comparing the index alone would miss a change: when the first tab is removed, index 0 stays
    // current but belongs to another satellite. Both tests must come before setCurrentIndex.
    const bool changed = index != tabs_->currentIndex() || SelectedSatellite() != selected;
    tabs_->setCurrentIndex(index);
    if (changed)
        OnTabChanged();
}

// False, with nothing moved, when the satellite has no tab or the index is outside the strip.
bool ViewNearCollisions::MoveObjectTab(ObjectId id, int index)
{
    id = ClearIdSubIndex(id);
    int from = -1;
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toUInt() == id)
            from = i;
    if (from < 0 || index < 0 || index >= tabs_->count())
        return false;
    {
        // Moving and selecting could each signal a change; they are blocked so that the table is
        // refreshed once, after both.
        const QSignalBlocker block(tabs_);
        tabs_->moveTab(from, index);
        tabs_->setCurrentIndex(index);
    }
    OnTabChanged();
    return true;
}

bool ViewNearCollisions::MoveObjectTab(ObjectId id, const QPoint& viewPoint)
{
    id = ClearIdSubIndex(id);
    if (!IsSatelliteId(id))
        return false;
    {
        // The drop counts only if the satellite is in this view's group and still has its object.
        // The lock is released before the tabs are moved.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        const CSharedPtr<SatelliteInstance> instance = GetSatelliteGroup().Lookup(id);
        if (!instance || !instance->GetSatellite())
            return false;
    }
    return MoveObjectTab(id, tabs_->TabAtViewPoint(viewPoint));
}

// A tab move is reported as handled even when MoveObjectTab turns it down, so the base class does
// not see that message.
bool ViewNearCollisions::OnPrivateMessage(PrivateMessageEvent& message)
{
    if (message.Message() == UWM_MOVE_OBJECT_TAB) {
        MoveObjectTab(static_cast<ObjectId>(message.GetWParam()), DropPointOf(message.GetLParam()));
        return true;
    }
    return ViewBaseTextual::OnPrivateMessage(message);
}

void ViewNearCollisions::OnTabChanged()
{
    // The rows show the new satellite's approaches at once, sorted.
    RefreshTable();
    List()->viewport()->update();
}

// ---- Settings ----------------------------------------------------------------------------------

int ViewNearCollisions::CalcIntervalDays() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return calcIntervalDays_;
}

// Changes the edited value only. The worker goes on with the committed one until
// CommitEditedSettings copies it over, and no recalculation is requested here.
void ViewNearCollisions::SetCalcIntervalDays(int days)
{
    std::lock_guard lock(HandOver().SettingsLock());
    calcIntervalDays_ = ClampCalcIntervalDays(days);
}

int ViewNearCollisions::NumberToReport() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return numberToReport_;
}

void ViewNearCollisions::SetNumberToReport(int number)
{
    std::lock_guard lock(HandOver().SettingsLock());
    numberToReport_ = ClampNumberToReport(number);
}

// Compute uses screening_ without a lock, so replacing it during a run would destroy the object
// being used. It also starts afresh, without what the previous screening had noted.
void ViewNearCollisions::SetScreeningOptions(const NearCollisionScreeningOptions& options)
{
    screening_ = std::make_unique<NearCollisionScreening>(options);
}

// A default-constructed outcome stands for having no result yet.
NearCollisionScreening::Result ViewNearCollisions::LastScreening() const
{
    const NearCollisionResult* r = HandOver().CurrentResult() ? AsResult(*HandOver().CurrentResult()) : nullptr;
    return r ? r->screening : NearCollisionScreening::Result{};
}

// Both numbers are copied under one lock, and Compute reads them under one lock, so a calculation
// gets its interval and its number from the same commit.
void ViewNearCollisions::CommitEditedSettings()
{
    std::lock_guard lock(HandOver().SettingsLock());
    CommitFont();
    committedIntervalDays_ = calcIntervalDays_;
    committedNumberToReport_ = numberToReport_;
    ViewBaseTextual::CommitEditedSettings();
}

// Runs on the worker thread. It screens the snapshot's satellites, then builds the result from
// what their instances hold, so a result is returned even when the screen was not due or was
// stopped.
std::shared_ptr<const ViewResult> ViewNearCollisions::Compute(const ViewObjectSnapshot& snapshot)
{
    int interval = kDefaultCalcIntervalDays, number = kDefaultNumberToReport;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        interval = committedIntervalDays_;
        number = committedNumberToReport_;
    }
    // Entries without an instance or without a satellite are left out of the search. The instance
    // pointers are raw and rely on the snapshot staying alive for the whole call.
    std::vector<NearCollisionTarget> targets;
    for (const auto& entry : snapshot.satellites) {
        if (!entry.instance)
            continue;
        Satellite* satellite = entry.instance->GetSatellite();
        if (satellite)
            targets.push_back({CHeldPtr<Satellite>(satellite), entry.instance.Get()});
    }
    SatelliteCatalog* catalog = catalog_;
    // The probe runs on each question, before the worker's stop flag is read.
    const auto cancel = [this] {
        if (cancelProbe_)
            cancelProbe_();
        return HandOver().Worker().StopRequested();
    };
    const auto progress = [this](int done, int total) {
        progressDone_ = done;
        progressTotal_ = total;
        const bool running = done < total;
        // Queues a title update for each step while running and one when the run ends, but none
        // for a repeated end. With a total of 3, steps 0, 1 and 2 each queue one, 3 queues the
        // last, and another 3 queues nothing.
        if (running != screeningRunning_.load() || running) {
            screeningRunning_ = running;
            // The title belongs to the window's thread, so the call is queued instead of made from
            // the worker.
            QMetaObject::invokeMethod(this, [this] { Time().BuildTitle(); }, Qt::QueuedConnection);
        }
    };
    // The catalogue is passed as a function, so its list is fetched only if the screening asks for
    // it; without a catalogue the list is empty.
    const NearCollisionScreening::Result screened = screening_->Run(
        targets, Time().ViewJulianDate(), interval,
        [catalog] { return catalog ? catalog->GetSatellites() : std::vector<CHeldPtr<Satellite>>{}; }, cancel,
        progress);
    // A stopped screen may not have reported its last step, which would leave the subtitle showing
    // progress.
    screeningRunning_ = false;
    // The wait is capped at 2500 ms before the narrowing to int, and one is added so the retry
    // falls after the due time: 800 gives 801, 9000 gives 2501.
    if (screened.outcome == NearCollisionScreening::Outcome::NotDue) {
        // Asked too soon: look again once the spacing has passed.
        const int due = static_cast<int>(std::min<uint64_t>(screened.dueInMs, 2500)) + 1;
        // Queued to the view's thread, where the timer is started. With the view as its context,
        // the timer does not fire once the view is destroyed.
        QMetaObject::invokeMethod(
            this, [this, due] { QTimer::singleShot(due, this, [this] { HandOver().Worker().RequestRecalc(); }); },
            Qt::QueuedConnection);
    }
    auto result = CollectNearCollisions(snapshot, catalog);
    result->julianDate = Time().ViewJulianDate();
    result->screening = screened;
    result->rowCount = ClampNumberToReport(number);
    return result;
}

// The base class takes in the result before the tabs are synced, because SyncTabs may refresh the
// table. The title is rebuilt last to drop the progress text.
void ViewNearCollisions::OnResult()
{
    ViewBaseTextual::OnResult();
    // The tab strip takes the list's font (its height follows).
    if (tabs_->font() != List()->font()) {
        // A new font changes the strip's size hint, from which LayoutChildren takes the list's top
        // edge.
        tabs_->setFont(List()->font());
        LayoutChildren();
    }
    SyncTabs();
    Time().BuildTitle();
}

// The change is noted before the recalculation is requested, so the run that follows already knows
// of it.
void ViewNearCollisions::OnGPDataChanged()
{
    screening_->NoteGPDataChanged();
    HandOver().Worker().RequestRecalc();
}

// The tabs follow at once instead of waiting for the next result.
void ViewNearCollisions::OnSatellitesChanged()
{
    SyncTabs();
    ViewBaseTextual::OnSatellitesChanged();
}

// Saves the edited values, which may be newer than the ones the worker is using.
void ViewNearCollisions::SaveProperties(pugi::xml_node& properties)
{
    properties.append_attribute("CALC_INTERVAL_DAYS") = CalcIntervalDays();
    properties.append_attribute("NUMBER_TO_REPORT") = NumberToReport();
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

void ViewNearCollisions::LoadProperties(const pugi::xml_node& properties)
{
    // Clamped at both ends: 0 or a negative value would reach the search
    // and the row count.
    if (const pugi::xml_attribute days = properties.attribute("CALC_INTERVAL_DAYS"))
        SetCalcIntervalDays(days.as_int(kDefaultCalcIntervalDays));
    // A missing attribute leaves the current number as it is.
    if (const pugi::xml_attribute number = properties.attribute("NUMBER_TO_REPORT"))
        SetNumberToReport(number.as_int(kDefaultNumberToReport));
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

// Fills the controls only for this view's own page, once it is initialized; other pages go
// straight to the base class. SetUpdating marks the changes as coming from code, not from the
// user.
void ViewNearCollisions::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        page.SetUpdating(true);
        page_->IntervalEdit()->setValue(CalcIntervalDays());
        page_->NumberEdit()->setValue(NumberToReport());
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
        page.SetUpdating(false);
    }
    ViewBaseTextual::InitPropertyPage(page);
}

// Writes the clamped values back into the controls so that the page shows what is stored. If the
// font or time offset controls cannot be read it returns false and the base class step is not
// reached.
bool ViewNearCollisions::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        const int days = ClampCalcIntervalDays(page_->IntervalEdit()->value());
        const int number = ClampNumberToReport(page_->NumberEdit()->value());
        page.SetUpdating(true);
        page_->IntervalEdit()->setValue(days);
        page_->NumberEdit()->setValue(number);
        page.SetUpdating(false);
        SetCalcIntervalDays(days);
        SetNumberToReport(number);
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return ViewBaseTextual::ApplyPropertyPage(page);
}

void ViewNearCollisions::LayoutChildren()
{
    const int tabHeight = tabs_->sizeHint().height();
    tabs_->setGeometry(0, 0, width(), tabHeight);
    // The list gets what the strip leaves. The floor of 0 matters in a very low view: height 10
    // with a strip of 24 would give -14.
    List()->setGeometry(0, tabHeight, width(), std::max(0, height() - tabHeight));
}

void ViewNearCollisions::resizeEvent(QResizeEvent* event)
{
    ViewBaseTextual::resizeEvent(event);
    LayoutChildren();
}

// The tabs are synced before the layout, so the strip's height is measured with its final tabs.
void ViewNearCollisions::showEvent(QShowEvent* event)
{
    ViewBaseTextual::showEvent(event);
    SyncTabs();
    LayoutChildren();
}
