#pragma once
// The eclipses summary: one row per satellite with its name and a timeline
// chart of its eclipses over the next hours from the view's time, drawn in
// the last column shown, with a tooltip over each bar.
//
// Threads: the worker keeps each instance's eclipse cache over the span
// (SatelliteInstance::UpdateEclipses) and publishes copies of the eclipses
// with the span and view time they were computed for; painting and tooltips
// read only those copies.

#include "model/core/ObjectId.h"
#include "model/search/Eclipse.h"
#include "views/tables/RowTexts.h"
#include "views/tables/SummaryView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ViewEclipsesSummary;

// The eclipses summary's order: CompareNameThenId (RowTexts.h), reversed for reverse,
// except that a row without a name (its satellite gone) stays last.
int CompareEclipsesSummaryRows(const std::string& nameA, ObjectId idA, const std::string& nameB, ObjectId idB,
                               bool reverse);

struct EclipsesSummaryRow {
    std::string name; // empty when the satellite is gone
    uint32_t catalogNumber = 0;
    bool satelliteExists = false;
    double viewDate = 0.0; // the chart's start
    int hours = kDefaultSummaryHours;
    std::vector<EclipseInformation> eclipses;
};
using EclipsesSummaryResult = ViewRows<EclipsesSummaryRow>;

// The worker's rows: for every satellite of the snapshot, its instance's
// eclipse cache kept over `hours` hours from start and copied into the row
// (a satellite that left: its id and no name). stop is asked between
// satellites; true ends the rows there. sun: the default ephemeris when null.
std::shared_ptr<EclipsesSummaryResult> ComputeEclipsesSummaryRows(const ViewObjectSnapshot& snapshot, double start,
                                                                  int hours, const std::function<bool()>& stop,
                                                                  SunEphemeris* sun = nullptr);

// The bars of a row's eclipses (entry to exit).
std::vector<TimelineBar> EclipseBars(const EclipsesSummaryRow& row);
// The tooltip of one eclipse: name, "Enter", the umbra lines when both
// umbra times are given, "Leave", the duration and, with umbra, the umbral
// duration. local: the display time zone is the computer's.
QString EclipseToolTip(const std::string& name, const EclipseInformation& eclipse, bool local);

class ViewEclipsesSummaryPP final : public SummaryHoursPage {
    Q_OBJECT
public:
    explicit ViewEclipsesSummaryPP(ViewEclipsesSummary* view);
};

class ViewEclipsesSummary final : public SummaryView<TextualRowsView<EclipsesSummaryRow>> {
    Q_OBJECT
public:
    static constexpr int kChartColumn = 1;

    explicit ViewEclipsesSummary(const pugi::xml_node* element = nullptr);
    ~ViewEclipsesSummary() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewEclipsesSummary"); }
    QString GetTitlePrefix() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    int GetColumnCount() const override { return 2; }
    QString GetColumnHeading(int column) const override;
    bool IsColumnSortable(int column) const override { return column == 0; }
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    bool PaintCell(QPainter& painter, const QRect& cell, const ViewResult& result, size_t row, int column,
                   int shownRow, bool selected) const override;
    QString GetCellToolTip(const ViewResult& result, size_t row, int column, const QRect& cell,
                           const QPoint& point) const override;
    QString GetPrintDocumentName() const override { return QStringLiteral("Eclipses Summary"); }
    // Printed with the summary's own page layout (TimelinePrint.h): the
    // "Satellite" column as wide as the widest name, the chart to the
    // printed area's right edge, grey and white bands.
    TimelinePrintTable BuildPrintTimeline(const TextualPrintSnapshot& snapshot) const override;

protected:
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
};
