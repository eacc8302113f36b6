/*
 * Runs the table of decayed and decaying satellites: a worker downloads records and turns the
 * catalogue into rows, while the window edits the settings and draws what was last published.
 * Settings travel one way, from the page or document into edited_, then at the commit into
 * committed_, which Compute works from. The cell, colour, tip and comparison methods read just the
 * result handed to them, so they need no lock. StartWorkerThread has to make the downloader before
 * the worker runs, and the destructor takes things down in a fixed order because timer, sheet,
 * download and worker all reach back into the view.
 */
#include "views/tables/ViewDecays.h"

#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewDecaysPP.h"

namespace {

SystemTime UtcNow()
{
    SystemTime now;
    return JulianDateToSystemTime(now, CurrentJulianDate());
}

} // namespace

ViewDecays::ViewDecays(const pugi::xml_node* element)
{
    SetCapabilities({.satellitesPage = false, .observersPage = false, .spiceBodies = false, .usesTimeOffset = false,
                     .timeControl = false, .prints = true, .saves = true, .savesAsText = true});
    SetHelpTopic(QStringLiteral("ViewsDecays.htm"));
    ownPage_ = std::make_unique<ViewDecaysPP>(this);
    // The timer is a member and a child at once. Members are destroyed before the QObject base
    // deletes its children, and the timer leaves the child list as it goes, so it is not deleted
    // twice.
    updateTimer_.setParent(this);
    connect(&updateTimer_, &QTimer::timeout, this, &ViewDecays::RequestDownload);
    if (element)
        LoadFromXml(*element);
    else
        edited_.own = UpdateToolCredentials();
}

ViewDecays::~ViewDecays()
{
    // Stopped first, so that no tick asks the worker for another download during the teardown.
    updateTimer_.stop();
    // The sheet goes before its pages.
    Sheet().DestroyPropertySheet();
    // Compute runs the download on the worker thread, so it is cancelled before the worker is
    // stopped; otherwise the stop could wait for the network.
    if (downloader_)
        downloader_->Cancel();
    // The job thread, the worker and the list call this view's members.
    ShutDownTable();
    // The worker calls this view's members: it ends before they go.
    HandOver().Worker().Stop();
}

QString ViewDecays::GetTitlePrefix() const { return Text(IDS_DECAYS_TITLE_PREFIX); }

QString ViewDecays::GetPrintDocumentName() const { return Text(IDS_DECAYS_TITLE_PREFIX); }

void ViewDecays::StartWorkerThread()
{
    // Compute reads both pointers without a lock, so they are set before the worker starts; a
    // second call keeps the existing downloader.
    if (!downloader_) {
        catalog_ = CurrentViewServices().Satellites();
        downloader_ = std::make_unique<DecayDownloader>(catalog_);
    }
    HandOver().StartRecalculationWorker(Groups());
}

void ViewDecays::MarkInstancesDeleted()
{
    TextualRowsView<DecayRow>::MarkInstancesDeleted();
    // The view is closing: a download in flight must not hold the frame.
    if (downloader_)
        downloader_->Cancel();
}

// ---- Table ----------------------------------------------------------------------

QString ViewDecays::GetColumnHeading(int column) const
{
    const int id = DecayColumnTitleId(column);
    return id ? Text(id) : QString();
}

QString ViewDecays::GetCellText(const ViewResult& result, size_t row, int column) const
{
    return QString::fromStdString(FormatDecayCell(RowOf(result, row), column));
}

int ViewDecays::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    return CompareDecayRows(RowOf(result, a), RowOf(result, b), SortColumn(), SortReverse());
}

TextualCellColors ViewDecays::GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const
{
    // A row with a background of its own gets a text colour chosen to contrast with it; other rows
    // keep the table's usual colours.
    if (const std::optional<ColorRef> background = DecayRowBackground(RowOf(result, row), selected))
        return {*background, ContrastTextColor(*background)};
    return TextualRowsView<DecayRow>::GetCellColors(result, row, column, selected);
}

QString ViewDecays::GetRowInfoTip(const ViewResult& result, size_t row) const
{
    return QString::fromStdString(FormatDecayInfoTip(RowOf(result, row)));
}

void ViewDecays::OnColumnClick(int column)
{
    if (column < 0 || column >= kDecayColumnCount)
        return;
    // LoadColumns takes the sort state alone when the element names no
    // columns, and marks nothing modified.
    pugi::xml_document scratch;
    pugi::xml_node sort = scratch.append_child("Columns");
    sort.append_attribute("SORT_COLUMN") = column;
    // Clicking column 3 while it sorts ascending gives 1, clicking it again gives 0, and a click
    // on another column gives 0. The old sort state is read here, before LoadColumns replaces it.
    sort.append_attribute("SORT_REVERSE") = column == SortColumn() && !SortReverse() ? 1 : 0;
    LoadColumns(sort);
    RefreshTable();
}

// ---- Settings and page ----------------------------------------------------------

DecaySettings ViewDecays::EditedSettings() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return edited_;
}

void ViewDecays::SetEditedSettings(const DecaySettings& settings)
{
    std::lock_guard lock(HandOver().SettingsLock());
    edited_ = settings;
    // Just the period is clamped. The span is stored as given, so the default of 100 survives
    // although the page's range ends at 99.
    edited_.updatePeriodHours = ClampUpdatePeriodHours(edited_.updatePeriodHours);
}

void ViewDecays::RequestDownload()
{
    // The flag is set before the worker is woken; the other way round, Compute could run before
    // seeing it and not force the download.
    downloadRequested_.store(true);
    HandOver().Worker().RequestRecalc();
}

void ViewDecays::StartPrint()
{
    StartPrintTable(Output().Printer());
}

void ViewDecays::StartSave()
{
    StartSaveTableCsv(Output().ExportPath());
}

ViewPropertyPage* ViewDecays::GetOwnPage() { return ownPage_.get(); }

void ViewDecays::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        // Writing the controls fires the same change signals as the user's typing, so the page is
        // marked as updating until all of them are filled.
        ownPage_->SetUpdating(true);
        ownPage_->WriteControls(EditedSettings());
        RefreshFontControls();
        TextualRowsView<DecayRow>::InitPropertyPage(page);
        ownPage_->SetUpdating(false);
        return;
    }
    TextualRowsView<DecayRow>::InitPropertyPage(page);
}

bool ViewDecays::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page != ownPage_.get())
        return TextualRowsView<DecayRow>::ApplyPropertyPage(page);
    // The page reads into a copy of the current settings, so a field it has no control for keeps
    // its value.
    DecaySettings settings = EditedSettings();
    ownPage_->ReadControls(settings);
    SetEditedSettings(settings);
    ReadFontControls();
    const bool applied = TextualRowsView<DecayRow>::ApplyPropertyPage(page);
    // The refresh timer runs from the first apply on, with the new period.
    updateTimer_.start(EditedSettings().UpdatePeriodMilliseconds());
    return applied;
}

void ViewDecays::ApplySettings(const DecaySettings& settings)
{
    SetEditedSettings(settings);
    HandOver().Worker().RequestRecalc();
    // The period is read back from the stored settings, not from the argument, so the timer gets
    // the clamped value. Starting a running timer begins its interval anew.
    updateTimer_.start(EditedSettings().UpdatePeriodMilliseconds());
}

void ViewDecays::SaveProperties(pugi::xml_node& properties)
{
    SaveDecaySettings(EditedSettings(), properties, DecayPasswordKeyPhrase());
    SaveFont(properties);
}

void ViewDecays::LoadProperties(const pugi::xml_node& properties)
{
    DecaySettings settings = EditedSettings();
    LoadDecaySettings(settings, properties, DecayPasswordKeyPhrase());
    SetEditedSettings(settings);
    LoadFont(properties);
}

// ---- Worker ------------------------------------------------------------------------

void ViewDecays::CommitEditedSettings()
{
    TextualRowsView<DecayRow>::CommitEditedSettings();
    std::lock_guard lock(HandOver().SettingsLock());
    CommitFont();
    // Compute reads this copy without the lock, so settings applied while it runs count from the
    // next commit on.
    committed_ = edited_;
}

std::shared_ptr<const ViewResult> ViewDecays::Compute(const ViewObjectSnapshot& /*snapshot*/)
{
    // The first recalculation's download (credentials never used before)
    // stands for the download a new view owes.
    const bool forced = downloadRequested_.exchange(false);
    // The exchange above reads and clears the flag in one step, so a request arriving during this
    // download stays set for the next run. Any outcome but success leaves rebuild_ as it was, and
    // the rows already built remain usable.
    if (downloader_ && downloader_->Download(forced, committed_.numDays, CurrentCredentials(committed_),
                                             &HandOver().Worker().StopEvent()) == DecayDownloader::Outcome::Succeeded)
        rebuild_ = true;
    // A download that succeeded just before the stop leaves rebuild_ set, so its rows still count
    // as due.
    if (HandOver().Worker().StopRequested())
        return nullptr;

    // Changing the span from 100 to 30 days rebuilds from the catalogue even when nothing was
    // downloaded.
    if (committed_.numDays != builtForNumDays_)
        rebuild_ = true;
    // Unchanged rows go out again: the window shows whatever was published
    // last, and new list colours repaint with it.
    if (!rebuild_ && lastRows_)
        return lastRows_;
    std::vector<DecayRejection> rejected;
    // Without a catalogue an empty list is published instead of null, which above means that the
    // worker is stopping.
    std::shared_ptr<DecayRows> rows =
        catalog_ ? BuildDecayRows(*catalog_, committed_.numDays, UtcNow(), &rejected) : std::make_shared<DecayRows>();
    rows->julianDate = CurrentJulianDate();
    LogRejections(rejected);
    builtForNumDays_ = committed_.numDays;
    rebuild_ = false;
    // From here on the rows are shared with the window and must not change; the date is therefore
    // filled in before this.
    lastRows_ = rows;
    return rows;
}

void ViewDecays::LogRejections(const std::vector<DecayRejection>& rejected)
{
    // The insert succeeds once per pair of number and reason, so rebuilding the same list does not
    // repeat a warning, while a new reason for the same satellite is reported.
    for (const DecayRejection& rejection : rejected)
        if (loggedRejections_.insert({rejection.number, rejection.reason}).second)
            ReportWarning(FormatStringId(IDS_DECAYS_NOT_LISTED, rejection.number, rejection.reason.c_str()));
}
