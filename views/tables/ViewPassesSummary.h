#pragma once
// The passes summary: when the view's satellites and SPICE bodies are above
// the horizon of its observers over the next hours, on timeline charts. One
// row per (observer, object) pair, per observer (its passes of every
// object), per object (its passes over every observer) and one row for
// everything; the chart is drawn in the last column shown, with a tooltip
// over each pass of a pair row.
//
// Threads: the worker keeps every pair's pass cache over the span
// (TrackableObjectInstance::UpdatePassesForSpan with the refraction setting
// and the observer's horizon mask) and publishes copies of the passes with
// the span and view time they were computed for; painting, tooltips and
// sorting read only those copies. Horizon-mask changes wake the worker.
//
// The list's own clicks: a right click opens the menu of the observer or
// the object by the column under the pointer, a double click the object's
// catalogue page; Delete removes every observer and object the selected
// rows name; Ctrl+C and drags carry them.

#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/PassesSummaryRows.h"
#include "views/tables/TimelinePrint.h"
#include "views/tables/ViewEclipsesSummary.h"

#include <QPointer>
#include <QRgb>

#include <atomic>

#include <memory>
#include <set>

class QSpinBox;
class ViewPassesSummary;

class ViewPassesSummaryPP final : public SummaryHoursPage {
    Q_OBJECT
public:
    explicit ViewPassesSummaryPP(ViewPassesSummary* view);
};

class ViewPassesSummary final : public SummaryView<ViewBaseTextual> {
    Q_OBJECT
public:
    explicit ViewPassesSummary(const pugi::xml_node* element = nullptr);
    ~ViewPassesSummary() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewPassesSummary"); }
    QString GetTitlePrefix() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // Printable with an observer or an object; never saved.
    bool ReadyToOutput(ViewOutputKind kind) const override;
    QString GetPrintDocumentName() const override { return QStringLiteral("Passes Summary"); }
    // Printed with the summaries' own page layout (TimelinePrint.h): the
    // columns in table order, "Observer" as wide as the widest observer
    // name and "Satellite" as the widest satellite name (a quarter of the
    // page without any), the chart to the printed area's right edge on
    // button-face and white bands.
    TimelinePrintTable BuildPrintTimeline(const TextualPrintSnapshot& snapshot) const override;

    // ---- Table ---------------------------------------------------------------
    int GetColumnCount() const override { return kPassesSummaryColumnCount; }
    QString GetColumnHeading(int column) const override;
    bool IsColumnSortable(int column) const override;
    size_t GetRowCount(const ViewResult& result) const override;
    ObjectId GetRowId(const ViewResult& result, size_t row) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    bool PaintCell(QPainter& painter, const QRect& cell, const ViewResult& result, size_t row, int column,
                   int shownRow, bool selected) const override;
    // Over a pass bar of a row naming one observer and one object.
    QString GetCellToolTip(const ViewResult& result, size_t row, int column, const QRect& cell,
                           const QPoint& point) const override;
    // The chart of a row in a cell (also for images and tests).
    void PaintChart(QPainter& painter, const QRect& cell, const PassesSummaryResult& result, size_t row, int shownRow,
                    bool selected) const;

    // ---- The list's clicks and keys ----------------------------------------------
    // By the column under the point: "Observer" the observer's menu,
    // "Satellite" the object's; the chart or a row of every one the view's.
    void ShowTableObjectMenu(ObjectId rowId, const QPoint& viewPoint) override;
    bool OnListKey(QKeyEvent* event) override;
    void CopyCurrentItem() override;
    // The distinct observers and objects of the selected rows as "OBSERVER",
    // "SATELLITE" and "SPICE_BODY" texts; true when any was put.
    bool PutSelectionOnDataSource(ClipboardData& data);
    // A drag of the list's rows carries the same.
    bool PutDraggedRowsOnDataSource(ClipboardData& data) override { return PutSelectionOnDataSource(data); }
    // The observer and object ids of a list row (0: every one); false off
    // the rows.
    bool RowObjects(int listRow, ObjectId& observer, ObjectId& object) const;

protected:
    // The span and font commit with the refraction setting.
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void OnResult() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static const PassesSummaryResult* AsResult(const ViewResult& result);
    const PassesSummaryResult* Shown() const;
    // The distinct observers and objects the selected rows name.
    std::set<ObjectId> SelectedObjects() const;
    // The list's double clicks and Ctrl+C come here first.
    void HookList();

    bool refraction_ = false; // settings lock
    // The button-face colour of the printed bands, read on the user-interface
    // thread for the print job's.
    std::atomic<QRgb> buttonFace_{0};
    PassesSummaryRowKeys keys_;
    PassesSummaryCache cache_; // worker only
    QPointer<QWidget> hookedList_;
};
