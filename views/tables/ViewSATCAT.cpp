/*
 * Loads a box score of catalogue objects on the worker and serves it to the table framework as
 * rows, cells, colours and tips. GLOBAL travels from editedGlobal_ through CommitEditedSettings to
 * committedGlobal_, and Compute compares that with builtGlobal_ to decide whether a new table is
 * needed. Compute wraps the table in a SatcatResult, and OnResult then sets the view's clock to
 * the table's update date. The row and cell methods read the result they are given, not the
 * worker's table_, so they need no lock.
 */
#include "views/tables/ViewSATCAT.h"

#include "ui/AppText.h"
#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewSATCATPP.h"

#include <QKeyEvent>

ViewSATCAT::ViewSATCAT(const pugi::xml_node* element)
{
    SetCapabilities({.satellitesPage = false, .observersPage = false, .spiceBodies = false, .usesTimeOffset = false,
                     .timeControl = false, .prints = true, .saves = true, .savesAsText = true});
    SetHelpTopic(QStringLiteral("ViewsSATCAT.htm"));
    ownPage_ = std::make_unique<ViewSATCATPP>(this);
    if (element)
        LoadFromXml(*element);
    // Both follow the value just loaded, so the subtitle is right before the first commit and
    // Compute sees no change. With GLOBAL="0" all three are false, initial_ holds the local box
    // score and the first recalculation can publish it as it is.
    committedGlobal_ = editedGlobal_;
    builtGlobal_ = editedGlobal_;
    // The copy now, so that the first title already shows its date.
    initial_ = LoadTable(editedGlobal_);
    ShowUpdateDate(*initial_);
}

ViewSATCAT::~ViewSATCAT()
{
    // The job thread, the worker and the list call this view's members.
    ShutDownTable();
    // Must happen in this body: table_, initial_ and ownPage_ are destroyed before the base
    // class's destructor runs, so stopping the worker there would come too late for a running
    // Compute.
    HandOver().Worker().Stop();
    Sheet().DestroyPropertySheet();
}

QString ViewSATCAT::GetViewClassName() const
{
    return QStringLiteral("ViewSATCAT");
}

QString ViewSATCAT::GetTitlePrefix() const
{
    return Text(IDS_VIEW_SATCAT_TITLE);
}

QString ViewSATCAT::GetSubtitle() const
{
    // Reads the committed value, so an edit changes the subtitle once the worker has taken it
    // over, not while it is still pending.
    return committedGlobal_ ? Text(IDS_VIEW_SATCAT_SUBTITLE_GLOBAL) : Text(IDS_APP_TITLE);
}

// ---- Settings ------------------------------------------------------------------------------

void ViewSATCAT::SetGlobal(bool global)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    editedGlobal_ = global;
}

void ViewSATCAT::SaveProperties(pugi::xml_node& properties)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // The edited value is written, so a change that the worker has not committed yet is saved too.
    SetAttributeInt(properties, "GLOBAL", editedGlobal_ ? 1 : 0);
    SaveFont(properties);
}

void ViewSATCAT::LoadProperties(const pugi::xml_node& properties)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // Written as an integer; any non-zero number is true.
    if (long long value = 0; ParseInt64(properties.attribute("GLOBAL").value(), value))
        editedGlobal_ = value != 0;
    LoadFont(properties);
}

// ---- Property page ---------------------------------------------------------------------------

ViewPropertyPage* ViewSATCAT::GetOwnPage()
{
    return ownPage_.get();
}

void ViewSATCAT::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get() && page.IsInitialized()) {
        // The earlier state is put back at the end instead of plain false, so a caller that had
        // already marked the page as updating keeps its mark.
        const bool was = page.IsUpdating();
        page.SetUpdating(true);
        bool global = true;
        {
            // The lock covers just the copy; the controls are filled after it is released, so the
            // worker's commit does not wait for them.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            global = editedGlobal_;
        }
        ownPage_->SetGlobal(global);
        RefreshFontControls();
        page.SetUpdating(was);
    }
    ViewBaseTextual::InitPropertyPage(page);
}

bool ViewSATCAT::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get() && page.IsInitialized()) {
        // GLOBAL is stored before the font controls are read. If those are refused the method
        // returns false without the base's part, but the new GLOBAL stays in the edited settings.
        SetGlobal(ownPage_->GetGlobal());
        if (!ReadFontControls())
            return false;
    }
    return ViewBaseTextual::ApplyPropertyPage(page);
}

// ---- Worker ----------------------------------------------------------------------------------

std::shared_ptr<const SatcatTable> ViewSATCAT::LoadTable(bool global)
{
    SatelliteCatalog* satellites = CurrentViewServices().Satellites();
    const ReferenceCatalogs* references = satellites ? satellites->GetReferences() : nullptr;
    if (!references) {
        auto empty = std::make_shared<SatcatTable>();
        // The flag is set on the empty table too, because Compute compares initial_->global with
        // the committed GLOBAL before it reuses the constructor's copy.
        empty->global = global;
        return empty;
    }
    return SatcatTable::Load(*references, global);
}

void ViewSATCAT::CommitEditedSettings()
{
    // Group lock held by the worker.
    ViewBaseTextual::CommitEditedSettings();
    {
        // Lock order is group lock first, settings lock inside it; taking them the other way round
        // elsewhere could deadlock. The font needs the settings lock, while committedGlobal_ is
        // atomic and is stored after it is released.
        std::lock_guard lock(HandOver().SettingsLock());
        CommitFont();
    }
    committedGlobal_ = editedGlobal_;
}

std::shared_ptr<const ViewResult> ViewSATCAT::Compute(const ViewObjectSnapshot&)
{
    // Read once, so that the comparison, the load and builtGlobal_ all use the same value even
    // though the member is atomic. Switching from global to local gives false against a built true
    // and forces a load; the next run finds false on both sides and keeps the table.
    const bool global = committedGlobal_;
    if (global != builtGlobal_)
        reload_ = true;
    // The flag is cleared before the load, not after it: a data change that arrives during the
    // load sets it again and the next run takes another copy. It stands first in the condition so
    // that it is also cleared when table_ is still null.
    if (reload_.exchange(false) || !table_) {
        // The constructor's copy serves the first recalculation unless
        // GLOBAL changed since.
        if (initial_ && initial_->global == global && !table_)
            table_ = std::move(initial_);
        else
            table_ = LoadTable(global);
        // The copy from the constructor gets one chance. If GLOBAL differed on the first run, it
        // is dropped here instead of being held for the life of the view.
        initial_.reset();
        builtGlobal_ = global;
    }
    // A new result every time; between reloads it shares the table.
    auto result = std::make_shared<SatcatResult>();
    result->table = table_;
    return result;
}

void ViewSATCAT::OnGPDataChanged()
{
    // Set before the request, so that the recalculation it triggers finds the flag; a request
    // alone would publish the old table again.
    reload_ = true;
    HandOver().Worker().RequestRecalc();
}

void ViewSATCAT::OnResult()
{
    // Set only when it differs, since OnResult runs for every published result and the font seldom
    // changes.
    if (const QFont font = GetTableFont(); List()->font() != font)
        List()->setFont(font);
    ViewBaseTextual::OnResult();
    if (const auto* result = dynamic_cast<const SatcatResult*>(HandOver().CurrentResult().get()))
        ShowUpdateDate(*result->table);
}

void ViewSATCAT::ShowUpdateDate(const SatcatTable& table)
{
    // The view's time is frozen at the update date, which its title shows; a
    // box score never downloaded shows the present. A new date reaches the
    // title at the next commit.
    double date = 0.0;
    const bool dated = table.UpdateJulianDate(date);
    // This test also ends the cycle with OnResult: a new date requests a recalculation, its result
    // calls this method again, and now the clock is paused at exactly that date, so nothing more
    // is requested. An undated table counts as unchanged when the clock is running.
    const bool unchanged = dated ? Time().IsPaused() && Time().PausedJulianDate() == date : !Time().IsPaused();
    if (unchanged)
        return;
    Time().SetPaused(false);
    if (dated)
        Time().SetPaused(true, date);
    // The constructor calls this before the worker is started; then only the clock is set and the
    // first recalculation comes later.
    if (HandOver().Worker().IsStarted())
        HandOver().Worker().RequestRecalc();
}

// Returns an empty table, not null, while there is no result of this view's type. The shared
// pointer keeps the table alive for the caller when a newer result replaces it.
std::shared_ptr<const SatcatTable> ViewSATCAT::Table() const
{
    if (const auto* result = dynamic_cast<const SatcatResult*>(HandOver().CurrentResult().get()))
        return result->table;
    return std::make_shared<const SatcatTable>();
}

// ---- The table -------------------------------------------------------------------------------

const SatcatTable& ViewSATCAT::TableOf(const ViewResult& result)
{
    // Static, because a reference is returned. A reference to a real table stays valid only as
    // long as the result it came from, or another owner, holds that table.
    static const SatcatTable kEmpty;
    const auto* satcat = dynamic_cast<const SatcatResult*>(&result);
    return satcat && satcat->table ? *satcat->table : kEmpty;
}

QString ViewSATCAT::GetColumnHeading(int column) const
{
    return QString::fromStdString(SatcatColumnTitle(column));
}

size_t ViewSATCAT::GetRowCount(const ViewResult& result) const
{
    return TableOf(result).rows.size();
}

ObjectId ViewSATCAT::GetRowId(const ViewResult&, size_t row) const
{
    // The row's index: no object (kind bits clear).
    return static_cast<ObjectId>(row & kObjectIdIndexMask);
}

QString ViewSATCAT::GetCellText(const ViewResult& result, size_t row, int column) const
{
    const SatcatRow* entry = TableOf(result).Row(row);
    return entry ? QString::fromStdString(FormatSatcatCell(*entry, column)) : QString();
}

int ViewSATCAT::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    const SatcatTable& table = TableOf(result);
    const SatcatRow* x = table.Row(a);
    const SatcatRow* y = table.Row(b);
    if (!x || !y)
        return 0;
    // The direction is passed on to CompareSatcatRows, so its result must not be negated here as
    // well.
    return CompareSatcatRows(*x, *y, SortColumn(), SortReverse());
}

TextualCellColors ViewSATCAT::GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const
{
    const SatcatRow* entry = TableOf(result).Row(row);
    // A row without a background of its own falls through to the base's colours. Where there is
    // one, the text colour is derived from it, so changing the background needs no second table of
    // text colours.
    if (uint32_t colorRef = 0; entry && SatcatRowBackground(*entry, selected, colorRef)) {
        TextualCellColors colors;
        colors.background = colorRef;
        colors.text = ContrastTextColor(colorRef);
        return colors;
    }
    return ViewBaseTextual::GetCellColors(result, row, column, selected);
}

QString ViewSATCAT::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    const SatcatRow* entry = TableOf(result).Row(row);
    return entry ? QString::fromStdString(FormatSatcatInfoTip(*entry)) : QString();
}

QString ViewSATCAT::GetPrintDocumentName() const
{
    return Text(IDS_VIEW_SATCAT_TITLE);
}

void ViewSATCAT::ShowTableObjectMenu(ObjectId, const QPoint& viewPoint)
{
    // The id is ignored because GetRowId returns a row index, which must not be looked up as an
    // object.
    ShowTableViewMenu(viewPoint);
}

bool ViewSATCAT::OnListKey(QKeyEvent* event)
{
    // No objects to remove or show; the base's keys (E, T, F5) still apply.
    return HandleViewKey(event);
}
