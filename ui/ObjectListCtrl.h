#pragma once
// The one base of the object lists (the list bars, the search results and a
// view's instance lists): a report list whose rows carry only their texts and
// their object's id, looked up again for every operation. The rows live in
// the list's own flat model, one small record each, so that a list of tens of
// thousands of objects fills in one step. A click on the current sort column
// reverses the order, on another column sorts ascending; Ctrl+C copies the
// selection before the list sees the key (consumed only when something was
// copied); a left-button press on a row followed by a move beyond the drag
// distance drags the whole selection in list order (the move never sweeps
// more rows into it).
// What a row's object is and how it goes on a data source is the derived
// list's. User-interface thread.

#include "model/core/ObjectId.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTreeView>

#include <cstdint>
#include <vector>

class ClipboardData;
class ObjectListModel;

// One row: its texts by column and its object's id.
struct ObjectListRow {
    QStringList texts;
    ObjectId id = kNoObjectId;
};

class ObjectListCtrl : public QTreeView {
    Q_OBJECT
public:
    explicit ObjectListCtrl(QWidget* parent = nullptr);
    ~ObjectListCtrl() override;

    // The current column toggles the order; another column becomes the sort
    // column, ascending. Returns the descending flag.
    bool SetSortColumn(int column);
    // The flag alone (the remembered order).
    void SetSortReverse(bool descending) { descending_ = descending; }
    int SortColumn() const { return sortColumn_; }
    bool IsDescending() const { return descending_; }
    // Orders the rows by the sort column (none: the order stays); the
    // selection and the current row stay with their objects.
    void Sort();

    // The rows.
    int RowCount() const;
    int ColumnCount() const;
    QString ColumnTitle(int column) const;
    QString RowText(int row, int column) const;
    void SetRowText(int row, int column, const QString& text);
    ObjectId IdOfRow(int row) const;
    // The first row with that id, or -1 (a hash look-up).
    int RowOf(ObjectId id) const;
    // Every row in one step, replacing those there (the selection goes).
    void SetRows(std::vector<ObjectListRow> rows);
    // Rows added after the last.
    void AppendRows(std::vector<ObjectListRow> rows);
    void RemoveRow(int row);
    void ClearRows();
    // Puts the rows in that order: order[i] is the row that becomes row i.
    // The selection and the current row stay with their rows.
    void ReorderRows(const std::vector<int>& order);

    // Selection, current row and place on screen, by row (-1: none).
    int GetSelectedCount() const;
    bool IsRowSelected(int row) const;
    void SelectRow(int row, bool selected = true);
    // The ids of the selected rows in row order.
    std::vector<ObjectId> SelectedIds() const;
    int CurrentRow() const;
    // Makes the row current without changing the selection.
    void SetCurrentRow(int row);
    // The row under a point of the viewport.
    int RowAt(const QPoint& viewportPoint) const;
    // The row's rectangle across every column, in viewport coordinates.
    QRect RowRect(int row) const;
    void ScrollToRow(int row, ScrollHint hint = EnsureVisible);

    // The width the columns want side by side: their sample widths, or for
    // columns fitted to the list the widths of their titles.
    int PreferredColumnsWidth() const;

    // The selection's payloads on the data; false when nothing was put.
    virtual bool PutSelectionOnDataSource(ClipboardData& data) const = 0;
    // On a new data source, set as the clipboard; true when something was put.
    bool CopySelectedToClipboard();
    // Sets the data as the clipboard; false without a clipboard.
    static bool CopyDataToClipboard(const ClipboardData& data);

protected:
    // Columns sharing the client width (less the scroll bar, less 3), fitted
    // again on every resize and when rows change: equal widths when each
    // column's title and widest value fit in an equal share, else each column
    // gets what it needs and the width left over is shared out (a horizontal
    // scroll bar when even that does not fit).
    void InitColumnTitles(const QStringList& titles);
    // Columns as wide as their sample texts in the list's font (or their
    // titles, when wider); kept on resize.
    void InitColumnSamples(const QStringList& titles, const QStringList& samples);
    // The rows in the reverse of the order given: each new row on top, as a
    // fill adds them (the sort that ends a fill orders them).
    void SetRowsNewestFirst(std::vector<ObjectListRow> rows);
    // A column that sorts by numbers gives the row's number (true); the
    // others sort by their texts ignoring case. Each row's key is taken once
    // per sort.
    virtual bool NumericSortKey(int row, int column, double& key) const;
    // 0 when equal, -1 when the second is greater, else 1 (so a value that
    // is no number sorts as greater).
    static int CompareNumbers(double a, double b);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetTitles(const QStringList& titles);
    // Per row, whether it is selected (empty without a selection).
    std::vector<bool> SelectedRowFlags() const;
    void FitColumns();
    // The width a column needs for its title and its widest text, measured
    // on at most kSampleRows rows spread over the list, so that a list of
    // tens of thousands of cities costs no more than a short one.
    int NeededColumnWidth(int column) const;
    // Fits the columns once the current burst of row changes is over.
    void ScheduleFit();
    static bool IsCopyKey(const QEvent& event);

    ObjectListModel* rows_ = nullptr;
    bool descending_ = false;
    int sortColumn_ = -1;
    bool equalColumns_ = false;
    bool fitPending_ = false;
    std::vector<int> neededWidths_; // empty: measure again
    QPoint pressPoint_;
    bool pressed_ = false;
    bool dragged_ = false;
};
