/*
 * Shows the eclipses of each satellite as bars on a timeline that starts at the view's time. The
 * worker brings each instance's eclipse cache up to date and copies the eclipses, with the start
 * and the hours they were computed for, into one row per satellite. Painting, tooltips and
 * printing rebuild the time scale from those row values, not from the current settings, so the
 * bars stay in step with their axis while new settings wait for the worker. They share
 * EclipseBars, whose order also links a bar under the mouse to its eclipse.
 */
#include "views/tables/ViewEclipsesSummary.h"

#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringIds.h"
#include "model/core/Xml.h"
#include "model/instances/SatelliteInstance.h"
#include "views/framework/ViewServices.h"
#include "views/tables/RowTexts.h"

#include <QPainter>

#include <algorithm>

namespace {

QString Line(int labelId, const std::string& value)
{
    // The line break comes first, so a call can be appended to any text and the tooltip ends
    // without an empty line. Passing both values to one arg call keeps a % sign in the first from
    // being taken for a placeholder.
    return QStringLiteral("\n%1: %2").arg(Text(labelId), QString::fromStdString(value));
}

} // namespace

int CompareEclipsesSummaryRows(const std::string& nameA, ObjectId idA, const std::string& nameB, ObjectId idB,
                               bool reverse)
{
    const int order = CompareNameThenId(nameA, idA, nameB, idB);
    // The order is turned round only when both rows have a name. With a name missing, the result
    // of CompareNameThenId stands for both directions, so nameless rows do not jump to the top in
    // a reversed table.
    return reverse && !nameA.empty() && !nameB.empty() ? -order : order;
}

// Returns a result even when stopped: it then holds the rows finished so far, in the snapshot's
// order. An empty stop function means the run is not interrupted.
std::shared_ptr<EclipsesSummaryResult> ComputeEclipsesSummaryRows(const ViewObjectSnapshot& snapshot, double start,
                                                                  int hours, const std::function<bool()>& stop,
                                                                  SunEphemeris* sun)
{
    auto result = std::make_shared<EclipsesSummaryResult>();
    hours = ClampSummaryHours(hours);
    result->julianDate = start;
    result->entries.reserve(snapshot.satellites.size());
    for (const auto& entry : snapshot.satellites) {
        if (stop && stop())
            break;
        EclipsesSummaryResult::Entry row;
        // The id, start and hours are set before the instance is looked at, so a row without a
        // satellite can still be sorted by id and drawn with its time bands.
        row.id = entry.id;
        row.row.viewDate = start;
        row.row.hours = hours;
        if (entry.instance) {
            row.instance = CSharedPtr<CSmartPtr>(entry.instance.Get());
            if (Satellite* satellite = entry.instance->GetSatellite()) {
                // The cache must be updated before GetEclipses is read below. The span is passed
                // in days, and dividing by 24.0 keeps the fraction: 12 hours give 0.5, where
                // integer division would give 0.
                entry.instance->UpdateEclipses(start, *satellite, hours / 24.0, sun);
                row.row.name = satellite->GetName();
                row.row.catalogNumber = satellite->GetCatalogNumber();
                row.row.satelliteExists = true;
                row.row.eclipses = entry.instance->GetEclipses().eclipses;
            }
        }
        result->entries.push_back(std::move(row));
    }
    return result;
}

// Bar i always belongs to eclipse i. GetCellToolTip relies on this when it uses the index of the
// bar hit to pick the eclipse, so bars must not be filtered or sorted here.
std::vector<TimelineBar> EclipseBars(const EclipsesSummaryRow& row)
{
    std::vector<TimelineBar> bars;
    bars.reserve(row.eclipses.size());
    for (const EclipseInformation& e : row.eclipses)
        bars.push_back({e.entry, e.exit});
    return bars;
}

QString EclipseToolTip(const std::string& name, const EclipseInformation& e, bool local)
{
    // -1.0 stands for a missing umbra time, and one missing time is enough to drop both umbra
    // lines: a start of 2450000.5 with an end of -1.0 counts as no umbra.
    const bool umbra = e.umbraStart != -1.0 && e.umbraEnd != -1.0;
    QString text = QString::fromStdString(name) + QStringLiteral("\n");
    text += Line(IDS_ECLIPSES_COLUMN_ENTER, RowDateText(e.entry, local));
    if (umbra) {
        text += Line(IDS_ECLIPSES_COLUMN_ENTER_UMBRA, RowDateText(e.umbraStart, local));
        text += Line(IDS_ECLIPSES_COLUMN_LEAVE_UMBRA, RowDateText(e.umbraEnd, local));
    }
    text += Line(IDS_ECLIPSES_COLUMN_LEAVE, RowDateText(e.exit, local));
    text += Line(IDS_ECLIPSES_COLUMN_DURATION, RowDurationText(e.exit - e.entry));
    // The umbral duration also needs an end after the start, so equal times show the two umbra
    // lines but no duration of zero.
    if (umbra && e.umbraEnd > e.umbraStart)
        text += Line(IDS_ECLIPSES_COLUMN_UMBRAL_DURATION, RowDurationText(e.umbraEnd - e.umbraStart));
    return text;
}

// ---- Own page --------------------------------------------------------------------------------

ViewEclipsesSummaryPP::ViewEclipsesSummaryPP(ViewEclipsesSummary* view)
    : SummaryHoursPage(view, IDS_SUMMARY_ECLIPSES_TITLE)
{
}

// ---- View ------------------------------------------------------------------------------------

ViewEclipsesSummary::ViewEclipsesSummary(const pugi::xml_node* element)
{
    SetCapabilities({.observersPage = false, .spiceBodies = false, .acceptsSatellites = true, .prints = true});
    SetHelpTopic(QStringLiteral("ViewsEclipsesSummary.htm"));
    page_ = std::make_unique<ViewEclipsesSummaryPP>(this);
    if (element)
        LoadFromXml(*element);
}

ViewEclipsesSummary::~ViewEclipsesSummary()
{
    ShutDownTable();
}

QString ViewEclipsesSummary::GetTitlePrefix() const
{
    return Text(IDS_SUMMARY_ECLIPSES_TITLE);
}

QString ViewEclipsesSummary::GetColumnHeading(int column) const
{
    switch (column) {
    case 0: return Text(IDS_TEXTUAL_SATELLITE);
    case kChartColumn: return Text(IDS_SUMMARY_ECLIPSES_COLUMN);
    default: return {};
    }
}

QString ViewEclipsesSummary::GetCellText(const ViewResult& result, size_t row, int column) const
{
    // The chart column gets no text here; PaintCell draws it.
    const EclipsesSummaryRow& r = EntryOf(result, row).row;
    return column == 0 && r.satelliteExists ? QString::fromStdString(r.name) : QString();
}

int ViewEclipsesSummary::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    if (SortColumn() != 0)
        return 0;
    const auto& ea = EntryOf(result, a);
    const auto& eb = EntryOf(result, b);
    return CompareEclipsesSummaryRows(ea.row.name, ea.id, eb.row.name, eb.id, SortReverse());
}

bool ViewEclipsesSummary::PaintCell(QPainter& painter, const QRect& cell, const ViewResult& result, size_t row,
                                    int column, int shownRow, bool selected) const
{
    // False tells the caller that nothing was drawn, which leaves the name column to its text.
    if (column != ChartColumn())
        return false;
    const EclipsesSummaryRow& r = EntryOf(result, row).row;
    const TimelineStyle style = ChartStyle(selected, shownRow);
    // A row start of 0.0 counts as not set, and the result's own date takes its place.
    const TimelineMapping mapping(r.viewDate != 0.0 ? r.viewDate : result.julianDate, ClampSummaryHours(r.hours),
                                  cell);
    // A row whose satellite left the view shows only the bands.
    const std::vector<TimelineBar> bars = r.satelliteExists ? EclipseBars(r) : std::vector<TimelineBar>{};
    DrawTimeline(painter, mapping, bars, TimelineKind::Eclipses, style);
    return true;
}

QString ViewEclipsesSummary::GetCellToolTip(const ViewResult& result, size_t row, int column, const QRect& cell,
                                            const QPoint& point) const
{
    if (column != ChartColumn())
        return {};
    const EclipsesSummaryRow& r = EntryOf(result, row).row;
    if (!r.satelliteExists)
        return {};
    // For a row with its start set this is the same mapping as in PaintCell, built from the same
    // cell, so the horizontal mouse position meets the bars where they were drawn.
    const TimelineMapping mapping(r.viewDate, ClampSummaryHours(r.hours), cell);
    const std::optional<size_t> hit = HitTestTimeline(mapping, EclipseBars(r), point.x());
    if (!hit)
        return {};
    return EclipseToolTip(r.name, r.eclipses[*hit], CurrentViewServices().DisplaysLocalTime());
}

TimelinePrintTable ViewEclipsesSummary::BuildPrintTimeline(const TextualPrintSnapshot& snapshot) const
{
    // The table with its two titles is returned even without a result; it then has no rows.
    TimelinePrintTable table;
    table.kind = TimelineKind::Eclipses;
    TimelinePrintColumn satellite;
    satellite.title = GetColumnHeading(0);
    satellite.measureTitle = true;
    table.chartTitle = GetColumnHeading(kChartColumn);
    const auto* result = snapshot.result ? dynamic_cast<const EclipsesSummaryResult*>(snapshot.result.get()) : nullptr;
    if (result) {
        for (const size_t index : snapshot.rows) {
            // An index beyond the result's entries is left out altogether, so the printed table
            // can have fewer rows than the snapshot.
            if (index >= result->entries.size())
                continue;
            const EclipsesSummaryRow& r = result->entries[index].row;
            TimelinePrintRow row;
            row.viewDate = r.viewDate != 0.0 ? r.viewDate : result->julianDate;
            row.hours = ClampSummaryHours(r.hours);
            // A satellite that left the catalogue prints an empty name and
            // only the bands.
            if (r.satelliteExists) {
                const QString name = QString::fromStdString(r.name);
                satellite.measured.push_back(name);
                row.cells.push_back(name);
                row.bars = EclipseBars(r);
            } else {
                // The empty cell keeps one cell in each row, matching the single text column. No
                // name is added to the measured texts here, so such a row does not affect the
                // column's width.
                row.cells.emplace_back();
            }
            table.rows.push_back(std::move(row));
        }
    }
    // Moved in after the loop, because the loop still adds the names to be measured.
    table.textColumns.push_back(std::move(satellite));
    return table;
}

std::shared_ptr<const ViewResult> ViewEclipsesSummary::Compute(const ViewObjectSnapshot& snapshot)
{
    const double start = Time().ViewJulianDate();
    const int hours = TakeCommittedHours();
    return ComputeEclipsesSummaryRows(snapshot, start, hours, [this] { return HandOver().Worker().StopRequested(); });
}
