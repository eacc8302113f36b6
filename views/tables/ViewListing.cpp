/*
 * Lists positions at equally spaced times for the selected tab and prints other tabs on demand.
 * Settings pass from edited_ to committed_ in CommitEditedSettings, and Compute copies committed_
 * into a request, adds the last result for reuse and calls ComputeListing. The settings lock
 * guards both sets, while last_ belongs to the worker alone. The result carries the settings, date
 * and refraction it was made with, and FillHeaderSection uses these to compute a tab that is not
 * on screen.
 */
#include "views/tables/ViewListing.h"

#include "ui/AppText.h"
#include "model/core/StringTable.h"
#include "views/tables/HeaderIntervalsPages.h"
#include "views/framework/ViewServices.h"


ViewListing::ViewListing(const pugi::xml_node* element)
{
    page_ = std::make_unique<ViewListingPP>(this);
    // Called from this constructor's body, not from a base constructor, so virtual calls made in
    // it reach this class's overrides. The page exists by then.
    FinishConstruction(QStringLiteral("ViewsListing.htm"), element);
}

ViewListing::~ViewListing()
{
    // This runs before the members are destroyed, so the page, the settings and the last result
    // still exist while the view shuts down.
    ShutDownHeaderView();
}

QString ViewListing::GetTitlePrefix() const
{
    return QString::fromUtf8(LoadStringText(IDS_LISTING_TITLE));
}

QString ViewListing::GetPrintDocumentName() const
{
    return QString::fromUtf8(LoadStringText(IDS_LISTING_TITLE));
}

bool ViewListing::IsSatelliteOnHeader() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    // Answers from the edited settings, which can be ahead of the rows on screen until the worker
    // has committed and computed.
    return edited_.satellitesOnHeader;
}

int ViewListing::GetIntervalCount() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return edited_.count;
}

ListingSettings ViewListing::EditedSettings() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return edited_;
}

// Mend works on the stored copy, so the caller's settings stay as they were and EditedSettings may
// return other values than were passed in.
void ViewListing::SetEditedSettings(const ListingSettings& settings)
{
    {
        std::lock_guard lock(HandOver().SettingsLock());
        edited_ = settings;
        edited_.Mend();
    }
    // Requested after the inner block has released the lock, so the worker can take it at once and
    // finds the new settings complete.
    HandOver().Worker().RequestRecalc();
}

// ---- Page ------------------------------------------------------------------------------

ViewPropertyPage* ViewListing::GetOwnPage()
{
    return page_.get();
}

void ViewListing::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        page_->Fill();
        page.SetUpdating(true);
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
        page.SetUpdating(false);
    }
    ViewBaseTextualHeaderAndIntervals::InitPropertyPage(page);
}

bool ViewListing::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get() && page.IsInitialized()) {
        // A page that cannot be read ends the call here, before the font, the time offset and the
        // base class's part are applied.
        if (!page_->Read())
            return false;
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return ViewBaseTextualHeaderAndIntervals::ApplyPropertyPage(page);
}

// ---- Worker ---------------------------------------------------------------------------

void ViewListing::CommitEditedSettings()
{
    // The base class commits first, so that the header state read next belongs to this commit.
    // That state is fetched before the lock is taken.
    ViewBaseTextualHeaderAndIntervals::CommitEditedSettings();
    const CommittedHeaderState header = CommittedHeader();
    // Settings, refraction, date and tabs are replaced under one lock, so Compute cannot pick up a
    // mixture of two commits.
    std::lock_guard lock(HandOver().SettingsLock());
    committed_.settings = edited_;
    committed_.refraction = CurrentViewServices().RefractionCorrection();
    committed_.julianDate = Time().ViewJulianDate();
    committed_.tabs = header.tabs;
    committed_.tabsSatellitesOnHeader = header.satellitesOnHeader;
    committedGeneration_ = header.generation;
}

std::shared_ptr<const ViewResult> ViewListing::Compute(const ViewObjectSnapshot& snapshot)
{
    ListingRequest request;
    uint64_t generation = 0;
    {
        // The request and its generation are copied together and used after the lock is released,
        // so a long computation does not hold up the settings calls of the window.
        std::lock_guard lock(HandOver().SettingsLock());
        request = committed_;
        generation = committedGeneration_;
    }
    request.previous = last_;
    request.previousStillValid = !elementsChanged_.exchange(false);
    std::shared_ptr<ListingResult> result =
        ComputeListing(snapshot, request, [this] { return HandOver().Worker().StopRequested(); });
    if (!result)
        return nullptr;
    // The generation records which commit of the tabs the rows belong to. It has to be set here,
    // since last_ and the returned pointer give read-only access.
    result->tabsGeneration = generation;
    last_ = result;
    return result;
}

void ViewListing::OnGPDataChanged()
{
    // The mark is set before the base class handles the change, so a recalculation started from
    // there already finds it and does not treat the previous values as valid.
    elementsChanged_ = true;
    ViewBaseTextualHeaderAndIntervals::OnGPDataChanged();
}

// ---- Persistence ------------------------------------------------------------------------

void ViewListing::SaveProperties(pugi::xml_node& properties)
{
    // EditedSettings returns a copy, so the XML is written without holding the settings lock.
    EditedSettings().Write(properties);
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

void ViewListing::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().SettingsLock());
        edited_.Read(properties);
    }
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

// ---- Table ----------------------------------------------------------------------------------

const ListingRow& ViewListing::RowOf(const ViewResult& result, size_t row)
{
    // The cast is unchecked: the result must be a ListingResult and row must be below its number
    // of rows.
    return static_cast<const ListingResult&>(result).rows[row];
}

QString ViewListing::GetColumnHeading(int column) const
{
    int id = 0;
    switch (column) {
    case kListingColumnName: return NameColumnHeading();
    case kListingColumnTime: id = IDS_COLUMN_TIME; break;
    case kListingColumnElevation: id = IDS_TEXTUAL_ELEVATION; break;
    case kListingColumnAzimuth: id = IDS_TEXTUAL_AZIMUTH; break;
    case kListingColumnRange: id = IDS_TEXTUAL_RANGE; break;
    case kListingColumnRangeRate: id = IDS_TEXTUAL_RANGE_RATE; break;
    case kListingColumnLongitude: id = IDS_TEXTUAL_LONGITUDE; break;
    case kListingColumnLatitude: id = IDS_TEXTUAL_LATITUDE; break;
    case kListingColumnAltitude: id = IDS_TEXTUAL_ALTITUDE; break;
    default: return {};
    }
    // Reached only with an id set, because the name column and unknown columns have returned from
    // the switch.
    return Text(id);
}

bool ViewListing::IsColumnSortable(int column) const
{
    return column == kListingColumnName || column == kListingColumnTime;
}

QString ViewListing::GetCellText(const ViewResult& result, size_t row, int column) const
{
    return QString::fromStdString(
        ListingCellText(RowOf(result, row), column, CurrentViewServices().DisplaysLocalTime()));
}

TextualRowKind ViewListing::GetRowKind(const ViewResult& result, size_t row) const
{
    return RowOf(result, row).AboveHorizon() ? TextualRowKind::Highlighted : TextualRowKind::Normal;
}

int ViewListing::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    return CompareListingRows(RowOf(result, a), RowOf(result, b), SortColumn(), SortReverse());
}

void ViewListing::FillHeaderSection(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                                    ObjectId header, const TextualPrintSnapshot& print,
                                    TextualTableSection& section) const
{
    // A result of another type leaves the section untouched.
    const auto* listing = dynamic_cast<const ListingResult*>(&result);
    if (!listing)
        return;
    // The tab shown: the values the table shows, in its order. Any other:
    // its values computed now for the same steps, in the order its own
    // table would show them.
    std::vector<ListingRow> made;
    // The rows are pointers, into the result for the tab shown and into made for another tab. made
    // therefore lives outside the branches and must not grow or be sorted once its addresses are
    // taken.
    std::vector<const ListingRow*> rows;
    if (header == listing->RowsHeader()) {
        rows.reserve(print.rows.size());
        // A row number beyond the result becomes a null pointer, which keeps its place as an empty
        // printed row: for numbers {0, 5} and 3 result rows, the second line stays blank.
        for (const size_t row : print.rows)
            rows.push_back(row < listing->rows.size() ? &listing->rows[row] : nullptr);
    } else {
        // Settings, date and refraction come from the result, not from edited_, so each printed
        // tab covers the same times as the one on screen.
        made = BuildListingRows(objects, header, listing->settings, listing->julianDate, listing->refraction);
        SortListingRows(made, print.order.column, print.order.reverse);
        rows.reserve(made.size());
        for (const ListingRow& row : made)
            rows.push_back(&row);
    }
    const bool local = CurrentViewServices().DisplaysLocalTime();
    section.SetSize(static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(print.columnOrder.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        // Values that could not be computed leave the row empty.
        if (!rows[r] || !rows[r]->rangeValid)
            continue;
        // Cells follow the printed column order: for {1, 0} the time or value of table column 1
        // goes into the first printed column.
        for (size_t c = 0; c < print.columnOrder.size(); ++c)
            section.SetCell(static_cast<uint32_t>(r), static_cast<uint32_t>(c),
                            ListingCellText(*rows[r], print.columnOrder[c], local));
    }
}
