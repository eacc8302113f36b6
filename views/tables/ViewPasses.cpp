/*
 * Fills a table with satellite passes, grouped under header tabs, and prints or exports it.
 * Setters change the edited fields under SettingsLock and request a recalculation;
 * CommitEditedSettings gathers these, the header state and the sort into one request, which
 * Compute copies and hands to ComputePasses. Partial results are published along the way, and rows
 * are rebuilt only when something they depend on has changed. The table methods read rows straight
 * from the result, while printing and CSV export share RowsOfSection to decide which rows a header
 * gets.
 */
#include "views/tables/ViewPasses.h"

#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "views/tables/HeaderIntervalsPages.h"
#include "model/core/Xml.h"
#include "views/framework/ViewServices.h"


namespace {

// A missing or unreadable attribute gives the fallback. The number is parsed as 64 bits so that
// one too large for int, such as 3000000000, still reaches the clamp with its true value.
int ReadCount(const pugi::xml_node& properties, int fallback)
{
    std::string text;
    if (!GetAttributeText(properties, "TIME_NUM_INTERVALS", text))
        return fallback;
    long long value = 0;
    return ParseInt64(text, value) ? ClampIntervalCount(value) : fallback;
}

} // namespace

// The page exists before FinishConstruction receives the XML element. That call is made from this
// body so that virtual calls it leads to reach this class's overrides.
ViewPasses::ViewPasses(const pugi::xml_node* element)
{
    page_ = std::make_unique<ViewPassesPP>(this);
    FinishConstruction(QStringLiteral("ViewsPasses.htm"), element);
}

// Done here, while the members Compute uses and this class's overrides still exist.
ViewPasses::~ViewPasses()
{
    ShutDownHeaderView();
}

QString ViewPasses::GetTitlePrefix() const
{
    return QString::fromUtf8(LoadStringText(IDS_PASSES_TITLE));
}

QString ViewPasses::GetPrintDocumentName() const
{
    return QString::fromUtf8(LoadStringText(IDS_PASSES_TITLE));
}

bool ViewPasses::IsSatelliteOnHeader() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return satellitesOnHeader_;
}

int ViewPasses::GetIntervalCount() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return passCount_;
}

// Takes a long long so that an oversized count is clamped, not cut off. The inner block ends the
// lock before the recalculation is requested, as the worker's side needs the same lock.
void ViewPasses::SetPassCount(long long count)
{
    {
        std::lock_guard lock(HandOver().SettingsLock());
        passCount_ = ClampIntervalCount(count);
    }
    HandOver().Worker().RequestRecalc();
}

void ViewPasses::SetSatelliteOnHeader(bool on)
{
    {
        std::lock_guard lock(HandOver().SettingsLock());
        satellitesOnHeader_ = on;
    }
    HandOver().Worker().RequestRecalc();
}

// ---- Page ------------------------------------------------------------------------------

ViewPropertyPage* ViewPasses::GetOwnPage()
{
    return page_.get();
}

void ViewPasses::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        page_->Fill();
        // The font and time offset controls are set from code here; the flag keeps that apart from
        // a user's edit.
        page.SetUpdating(true);
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
        page.SetUpdating(false);
    }
    ViewBaseTextualHeaderAndIntervals::InitPropertyPage(page);
}

// False from the font or time offset controls ends the apply before the base class step.
bool ViewPasses::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        page_->Read();
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return ViewBaseTextualHeaderAndIntervals::ApplyPropertyPage(page);
}

// ---- Worker ---------------------------------------------------------------------------

void ViewPasses::CommitEditedSettings()
{
    // The base class commits first, so that the header state read next, and the row order further
    // down, belong to this commit.
    ViewBaseTextualHeaderAndIntervals::CommitEditedSettings();
    const CommittedHeaderState header = CommittedHeader();
    // The request is filled under a single lock and Compute copies it under the same lock, so a
    // calculation does not mix values from two commits. Refraction and the date are fixed here as
    // well, so one calculation uses one value of each throughout.
    std::lock_guard lock(HandOver().SettingsLock());
    committed_.count = passCount_;
    committed_.satellitesOnHeader = satellitesOnHeader_;
    committed_.refraction = CurrentViewServices().RefractionCorrection();
    committed_.julianDate = Time().ViewJulianDate();
    committed_.tabs = header.tabs;
    committed_.tabsSatellitesOnHeader = header.satellitesOnHeader;
    const TextualRowOrder order = CommittedRowOrder();
    committed_.sortColumn = order.column;
    committed_.sortReverse = order.reverse;
    // The generation travels with the tabs it belongs to; Compute stamps it on its results.
    committedGeneration_ = header.generation;
}

// Copies the request under the lock and then works without it, so setters are not held up by a
// long search. Returns null when there are no new rows to show.
std::shared_ptr<const ViewResult> ViewPasses::Compute(const ViewObjectSnapshot& snapshot)
{
    PassesRequest request;
    uint64_t generation = 0;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        request = committed_;
        generation = committedGeneration_;
    }
    request.rowPool = rowPool_;
    // The first search of a large catalogue takes a while: what is done is
    // shown as it comes, and the title's clock keeps going.
    const auto progress = [this, generation](std::shared_ptr<PassesResult> partial) {
        // Progress may come without rows. It is still published, and only a real partial result
        // gets the generation.
        if (partial)
            partial->tabsGeneration = generation;
        HandOver().PublishProgress(std::move(partial));
    };
    // Rows are built and sorted again only when a pass list changed or what
    // the rows are made of did (objects, names, tabs, count, order): at 1.5
    // million rows that is most of a recalculation. Null keeps the rows
    // shown (the title still moves on).
    RowsKey key{request.count, request.satellitesOnHeader, request.tabsSatellitesOnHeader, request.tabs.tabs,
                request.tabs.selected, generation, {}, {}, ListColors(), request.sortColumn, request.sortReverse};
    {
        // The committed font is read under the settings lock. It is part of the key, so a change
        // of font leads to new rows even when the passes are the same.
        std::lock_guard lock(HandOver().SettingsLock());
        key.font = CommittedFont();
    }
    key.objects.reserve(snapshot.satellites.size() + snapshot.bodies.size() + snapshot.observers.size());
    // Names are in the key so that a rename rebuilds the rows. An entry whose object is gone keeps
    // its id with an empty name, which also differs from the key stored before.
    for (const auto& entry : snapshot.satellites)
        key.objects.emplace_back(entry.id, entry.object ? entry.object->GetName() : std::string());
    for (const auto& entry : snapshot.bodies)
        key.objects.emplace_back(entry.id, entry.object ? entry.object->GetName() : std::string());
    for (const auto& entry : snapshot.observers)
        key.objects.emplace_back(entry.id, entry.object ? entry.object->GetDisplayName() : std::string());
    // Compares with the key of the last rows returned; without one, rows are always wanted. It
    // refers to key by reference, so it must not be called after key is moved away below.
    const auto rowsWanted = [&](bool listsChanged) {
        return listsChanged || !lastRowsKey_ || !(*lastRowsKey_ == key);
    };
    std::shared_ptr<PassesResult> result =
        ComputePasses(snapshot, request, [this] { return HandOver().Worker().StopRequested(); }, progress, rowsWanted);
    // The key is stored only together with the rows it describes. If a run stopped after a rename
    // stored its key, the next run would find no difference and keep the rows with the old name.
    if (result) {
        result->tabsGeneration = generation;
        lastRowsKey_ = std::move(key);
    }
    return result;
}

bool ViewPasses::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_CHANGED:
    case UWM_OBSERVER_SETTINGS_CHANGED:
        // The pass caches compare the mask's points: changed ones are
        // searched again.
        HandOver().Worker().RequestRecalc();
        return true;
    default:
        return ViewBaseTextualHeaderAndIntervals::OnPrivateMessage(message);
    }
}

// ---- Persistence ------------------------------------------------------------------------

void ViewPasses::SaveProperties(pugi::xml_node& properties)
{
    {
        // Both values are written under one lock, so the saved pair is consistent.
        std::lock_guard lock(HandOver().SettingsLock());
        SetAttributeInt(properties, "TIME_NUM_INTERVALS", passCount_);
        SetAttributeInt(properties, "SATELLITE_ON_HEADER", satellitesOnHeader_ ? 1 : 0);
    }
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

void ViewPasses::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().SettingsLock());
        // The current count is the fallback, so a file without a usable number leaves it
        // unchanged. Unlike the setters, loading requests no recalculation itself.
        passCount_ = ReadCount(properties, passCount_);
        GetAttributeBool(properties, "SATELLITE_ON_HEADER", satellitesOnHeader_);
    }
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

// ---- Table ----------------------------------------------------------------------------------

const PassRow& ViewPasses::RowOf(const ViewResult& result, size_t row)
{
    // Neither the type nor the index is checked here: the result must be a PassesResult and row
    // must be below its row count.
    return static_cast<const PassesResult&>(result).rows[row];
}

bool ViewPasses::IsTimeColumn(int column) const
{
    return column == kPassColumnAos || column == kPassColumnLos;
}

// The name column's heading comes from NameColumnHeading instead of a fixed text id, so it returns
// directly. An unknown column gets an empty heading.
QString ViewPasses::GetColumnHeading(int column) const
{
    int id = 0;
    switch (column) {
    case kPassColumnName: return NameColumnHeading();
    case kPassColumnAos: id = IDS_PASSES_COLUMN_AOS; break;
    case kPassColumnLos: id = IDS_PASSES_COLUMN_LOS; break;
    case kPassColumnAosAzimuth: id = IDS_TEXTUAL_AOS_AZIMUTH; break;
    case kPassColumnLosAzimuth: id = IDS_TEXTUAL_LOS_AZIMUTH; break;
    case kPassColumnMaxElevation: id = IDS_TEXTUAL_MAX_ELEVATION; break;
    case kPassColumnDuration: id = IDS_TEXTUAL_DURATION; break;
    default: return {};
    }
    return Text(id);
}

QString ViewPasses::GetCellText(const ViewResult& result, size_t row, int column) const
{
    return QString::fromStdString(PassCellText(RowOf(result, row), column, CurrentViewServices().DisplaysLocalTime()));
}

// The direction is passed on, so ComparePassRows decides what a reversed sort does.
int ViewPasses::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    return ComparePassRows(RowOf(result, a), RowOf(result, b), SortColumn(), SortReverse());
}

// Returns pointers to the rows to print. They point either into the result, which must outlive
// their use, or into made, which is kept in the same struct for that reason.
ViewPasses::PrintedRows ViewPasses::RowsOfSection(const HeaderIntervalsResultBase& result,
                                                  const ViewObjectSnapshot& objects, ObjectId header,
                                                  const TextualPrintSnapshot& print)
{
    PrintedRows printed;
    // The tab the table shows: its own rows in its order. The caches may
    // hold newer passes already (one ended since): read by id they would
    // put another pass in the row, out of the table's order.
    const auto* passes = dynamic_cast<const PassesResult*>(&result);
    // print.rows lists result rows in shown order. An index past the end becomes null instead of
    // being dropped, so later rows keep their place: {2, 0, 7} with three rows gives row 2, row 0
    // and null.
    if (passes && header == passes->RowsHeader()) {
        printed.rows.reserve(print.rows.size());
        for (const size_t row : print.rows)
            printed.rows.push_back(row < passes->rows.size() ? &passes->rows[row] : nullptr);
        return printed;
    }
    // Another tab: its own rows, in its own order. Laid out along the shown
    // tab's ids they would follow that tab's order of objects, and its
    // objects' passes would stand among each other's.
    printed.made = PassRowsInOrder(objects, header, result.satellitesOnHeader, result.count, print.order.column,
                                   print.order.reverse);
    // The pointers are taken only once made is complete, as adding rows to it later could move
    // them.
    printed.rows.reserve(printed.made.rows.size());
    for (const PassRow& row : printed.made.rows)
        printed.rows.push_back(&row);
    return printed;
}

// A null row is skipped but still counted in the section's size, so it stays as an empty line and
// the rows after it do not move up.
void ViewPasses::FillHeaderSection(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                                   ObjectId header, const TextualPrintSnapshot& print,
                                   TextualTableSection& section) const
{
    const bool local = CurrentViewServices().DisplaysLocalTime();
    const PrintedRows printed = RowsOfSection(result, objects, header, print);
    section.SetSize(static_cast<uint32_t>(printed.rows.size()), static_cast<uint32_t>(print.columnOrder.size()));
    for (size_t r = 0; r < printed.rows.size(); ++r) {
        if (!printed.rows[r])
            continue;
        for (size_t c = 0; c < print.columnOrder.size(); ++c)
            section.SetCell(static_cast<uint32_t>(r), static_cast<uint32_t>(c),
                            PassCellText(*printed.rows[r], print.columnOrder[c], local));
    }
}

void ViewPasses::WriteHeaderRowsCsv(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                                    ObjectId header, const TextualPrintSnapshot& print, TextualCsvFile& file) const
{
    // The PrintedRows temporary lives until the end of this full expression, so its row pointers
    // hold for the whole write.
    WritePassRowsCsv(RowsOfSection(result, objects, header, print).rows, print.columnOrder,
                     CurrentViewServices().DisplaysLocalTime(), file);
}
