/*
 * Computes a table of the Sun's events for one place and serves it to the table framework as rows,
 * cells, colours and a printable table. Setters and LoadProperties change the edited settings,
 * CommitEditedSettings turns them into one SolarRequest with the matching subtitle, and Compute
 * copies that request and runs the cache with it. The finished table goes out in a SolarResult,
 * which the row methods read. The group lock guards the edited settings and the settings lock the
 * committed ones; where both are held, the group lock is taken first.
 */
#include "views/tables/ViewSolar.h"

#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Numbers.h"
#include "model/astro/Geometry.h"
#include "model/core/Xml.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewSolarPP.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QSpinBox>

#include <algorithm>
#include <climits>

namespace {

// Observers and positions only: an object centre becomes its last position.
ViewCenter AllowedCenter(const ViewCenter& center)
{
    ViewCenter allowed = center;
    // The kinds are bit flags, so one mask test accepts every permitted kind. Only the type is
    // changed on the copy; the other data of the centre stays as it was.
    if (!(center.GetType() & ViewSolar::kCenterKinds))
        allowed.SetType(ViewCenter::kFixedPosition);
    return allowed;
}

} // namespace

ViewSolar::ViewSolar(const pugi::xml_node* element)
{
    SetCapabilities({.satellitesPage = false, .observersPage = false, .spiceBodies = false, .prints = true,
                     .saves = true, .savesAsText = true});
    SetHelpTopic(QStringLiteral("ViewsSolar.htm"));
    SetCenterKinds(kCenterKinds);
    // The default centre must be in place before LoadFromXml, because LoadProperties starts from
    // the current centre and reads the document's values over it.
    ResolveDefaultCenter();
    ownPage_ = std::make_unique<ViewSolarPP>(this);
    if (element)
        LoadFromXml(*element);
}

ViewSolar::~ViewSolar()
{
    // The job thread, the worker and the list call this view's members.
    ShutDownTable();
    // The worker uses the cache and the engine; the sheet shows the page.
    HandOver().Worker().Stop();
    Sheet().DestroyPropertySheet();
}

QString ViewSolar::GetViewClassName() const
{
    return QStringLiteral("ViewSolar");
}

QString ViewSolar::GetTitlePrefix() const
{
    return Text(IDS_VIEW_SOLAR_TITLE);
}

QString ViewSolar::GetSubtitle() const
{
    // The worker rewrites subtitle_ in its commit, so the string is copied out under the lock.
    std::lock_guard lock(HandOver().SettingsLock());
    return subtitle_;
}

// ---- Settings ------------------------------------------------------------------------------

void ViewSolar::SetIntervalMinutes(int64_t minutes)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // The parameter is 64 bits wide so that clamping comes before narrowing: 500 becomes 120, and
    // 0 stays 0.
    editedInterval_ = SolarPositionCache::ClampIntervalMinutes(minutes);
}

void ViewSolar::SetNumDays(int64_t days)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // 300 days become 255 and 0 becomes 1, so at least one day is requested.
    editedDays_ = SolarPositionCache::ClampDays(days);
}

void ViewSolar::SetCenter(const ViewCenter& center)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    EditedCenter() = AllowedCenter(center);
}

// ---- Property page ---------------------------------------------------------------------------

ViewPropertyPage* ViewSolar::GetOwnPage()
{
    return ownPage_.get();
}

void ViewSolar::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get() && page.IsInitialized()) {
        const bool was = page.IsUpdating();
        page.SetUpdating(true);
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            // Clamped for display only, since a loaded interval may lie outside the page's range.
            // A stored -5 shows as 0 and is still saved as -5, until applying the page replaces it
            // with 0.
            ownPage_->IntervalEdit()->setValue(SolarPositionCache::ClampIntervalMinutes(editedInterval_));
            ownPage_->DaysEdit()->setValue(editedDays_);
        }
        RefreshCenterControls();
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
        page.SetUpdating(was);
    }
    ViewBaseTextual::InitPropertyPage(page);
}

bool ViewSolar::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get() && page.IsInitialized()) {
        SetIntervalMinutes(ownPage_->IntervalEdit()->value());
        SetNumDays(ownPage_->DaysEdit()->value());
        // The reads stop at the first one that fails. The interval and the days are already stored
        // by then and are not taken back.
        if (!ReadFontControls() || !ReadCenterControls() || !Time().ReadTimeOffsetControls())
            return false;
        // ReadCenterControls has changed the edited centre directly, so it is sent through
        // SetCenter to apply the rule on permitted kinds. AllowedCenter returns a copy, so passing
        // the edited centre to its own setter works.
        SetCenter(EditedCenter());
    }
    return ViewBaseTextual::ApplyPropertyPage(page);
}

void ViewSolar::SaveProperties(pugi::xml_node& properties)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    SetAttributeInt(properties, "INTERVAL_MINUTES", editedInterval_);
    SetAttributeInt(properties, "TIME_NUM_DAYS", editedDays_);
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
    EditedCenter().WriteXml(properties);
}

void ViewSolar::LoadProperties(const pugi::xml_node& properties)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // The interval as stored (below 1: no samples); the days clamped. Text
    // that is not a whole number keeps the value.
    long long value = 0;
    if (ParseInt64(properties.attribute("INTERVAL_MINUTES").value(), value))
        editedInterval_ = static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    if (ParseInt64(properties.attribute("TIME_NUM_DAYS").value(), value))
        editedDays_ = SolarPositionCache::ClampDays(value);
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
    // Read into a copy, so that a centre of a kind this view does not permit is converted before
    // it reaches the edited settings.
    ViewCenter center = EditedCenter();
    center.ReadXml(properties);
    EditedCenter() = AllowedCenter(center);
}

// ---- Worker ----------------------------------------------------------------------------------

void ViewSolar::CommitEditedSettings()
{
    // Group lock held by the worker.
    ViewBaseTextual::CommitEditedSettings();
    // Fetched before the settings lock is taken, which keeps this call to the application's
    // services out of the locked section.
    const bool refraction = CurrentViewServices().RefractionCorrection();
    std::lock_guard lock(HandOver().SettingsLock());
    CommitFont();
    // The order matters: the centre is committed, then its position is updated, and only then does
    // CenterPosition supply the observer for the request. Filling the request earlier would
    // compute the events for the previous centre.
    CommitCenter();
    UpdateCenterPosition();
    request_.julianDate = Time().ViewJulianDate();
    request_.intervalMinutes = editedInterval_;
    request_.numDays = editedDays_;
    request_.observer = CenterPosition();
    request_.refraction = refraction;
    std::string description;
    CommittedCenter().GetDescription(description, false, CenterSources());
    // Set under the same lock as the request, so the title and the next computation describe the
    // same centre.
    subtitle_ = QString::fromStdString(description);
}

std::shared_ptr<const ViewResult> ViewSolar::Compute(const ViewObjectSnapshot&)
{
    SolarRequest request;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        // The request is copied so that the lock is free during the computation; GetSubtitle on
        // the user-interface thread would otherwise wait for all of it.
        request = request_;
    }
    std::shared_ptr<SolarEngine> engine = engine_;
    if (!engine) {
        SPICEBodyCatalog* bodies = CurrentViewServices().Bodies();
        // Made anew in each run and not kept in engine_, so the Sun is looked up in the current
        // catalogue every time and engine_ stays null unless it was set from outside.
        engine = std::make_shared<SunSolarEngine>(bodies ? bodies->GetSun() : nullptr);
    }
    // The callback lets the computation ask whether the worker is to stop; the destructor stops
    // the worker and would otherwise have to wait for a long run over many days.
    cache_.Compute(request, *engine, [this] { return HandOver().Worker().StopRequested(); });
    // A new result every time; unchanged keys share the table (a font or
    // colour change repaints it without computing).
    auto result = std::make_shared<SolarResult>();
    // Taken from the copied request, not from the clock, which may have moved on during the
    // computation.
    result->julianDate = request.julianDate;
    result->table = cache_.Table();
    return result;
}

// ---- The table -------------------------------------------------------------------------------

const SolarEventTable& ViewSolar::TableOf(const ViewResult& result)
{
    static const SolarEventTable kEmpty;
    const auto* solar = dynamic_cast<const SolarResult*>(&result);
    return solar && solar->table ? *solar->table : kEmpty;
}

QString ViewSolar::GetColumnHeading(int column) const
{
    return QString::fromStdString(SolarColumnTitle(column));
}

int ViewSolar::GetDefaultColumnWidth(int column) const
{
    if (column != kSolarColumnTime)
        return 100;
    std::string sample;
    // The date is just a sample whose text is measured, so the column follows the table's font.
    // The product is formed before the integer division: a width of 121 gives 605 / 4 = 151.
    FormatJulianDate(2450000.0, sample, false, false);
    const QFontMetrics metrics(GetTableFont());
    return metrics.horizontalAdvance(QString::fromStdString(sample)) * 5 / 4;
}

size_t ViewSolar::GetRowCount(const ViewResult& result) const
{
    return TableOf(result).rowIds.size();
}

ObjectId ViewSolar::GetRowId(const ViewResult&, size_t row) const
{
    // At most 255 days of 1441 rows: far inside the index bits.
    return static_cast<ObjectId>(row);
}

QString ViewSolar::GetCellText(const ViewResult& result, size_t row, int column) const
{
    const SolarEventTable& table = TableOf(result);
    if (row >= table.rowIds.size())
        return {};
    // A row is looked up in two steps: its position gives an id, and the id finds both the event
    // and the day it belongs to.
    const uint32_t id = table.rowIds[row];
    // Read whenever a cell is formatted and not stored in the table, so switching between local
    // time and UTC needs a repaint but no new computation.
    const bool local = CurrentViewServices().DisplaysLocalTime();
    return QString::fromStdString(FormatSolarCell(column, table.Day(id), table.Event(id), local));
}

int ViewSolar::CompareRows(const ViewResult&, size_t a, size_t b) const
{
    // The rows come in computation order (by day, then event), which is
    // also their time order.
    const int result = a < b ? -1 : a > b ? 1 : 0;
    return SortColumn() == kSolarColumnTime && SortReverse() ? -result : result;
}

TextualCellColors ViewSolar::GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const
{
    const SolarEventTable& table = TableOf(result);
    const SolarAzEl* event = row < table.rowIds.size() ? table.Event(table.rowIds[row]) : nullptr;
    TextualCellColors colors;
    if (uint32_t colorRef = 0; event && SolarEventBackground(event->code, selected, colorRef)) {
        colors.background = colorRef;
        colors.text = ContrastTextColor(colorRef);
        return colors;
    }
    // A row with no event, such as one past the end of the table, is passed on as not selected.
    return ViewBaseTextual::GetCellColors(result, row, column, selected && event);
}

bool ViewSolar::BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const
{
    if (!snapshot.result)
        return false;
    const SolarEventTable& events = TableOf(*snapshot.result);
    TextualTableSection section;
    const auto columns = static_cast<uint32_t>(snapshot.columnOrder.size());
    // The size comes from rowIds while the loops below walk the days, so the samples of all days
    // together must number exactly as many as the row ids.
    section.SetSize(static_cast<uint32_t>(events.rowIds.size()), columns);
    for (uint32_t c = 0; c < columns; ++c)
        section.SetHeading(c, SolarColumnTitle(snapshot.columnOrder[c]));
    const bool local = CurrentViewServices().DisplaysLocalTime();
    uint32_t row = 0;
    for (const SolarPositionCacheEntry& day : events.days) {
        // The row number runs on from day to day and is not reset: with 4 and 5 samples the first
        // day fills rows 0 to 3 and the second rows 4 to 8.
        for (int e = 0; e < day.GetSampleCount(); ++e, ++row)
            for (uint32_t c = 0; c < columns; ++c)
                section.SetCell(row, c, FormatSolarCell(snapshot.columnOrder[c], &day, day.Sample(e), local));
    }
    // Appended even when there are no events, so the output then still has its headings and the
    // method returns true.
    table.AppendSection(section);
    return true;
}

QString ViewSolar::GetPrintDocumentName() const
{
    return Text(IDS_VIEW_SOLAR_TITLE);
}

void ViewSolar::ShowTableObjectMenu(ObjectId, const QPoint& viewPoint)
{
    ShowTableViewMenu(viewPoint);
}

bool ViewSolar::OnListKey(QKeyEvent* event)
{
    return HandleViewKey(event);
}

void ViewSolar::OnResult()
{
    // A new font repaints the table as it stands.
    if (const QFont font = GetTableFont(); List()->font() != font)
        List()->setFont(font);
    ViewBaseTextual::OnResult();
}
