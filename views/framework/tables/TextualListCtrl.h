#pragma once
// The report list of every table view: a list over a model that holds the
// view's published result and the order its rows are shown in, a delegate
// that paints each cell with the view's colours (one-pixel grid in the
// button-face colour, a text too wide for its cell cut at its end with an
// ellipsis, em dashes when the row is lower than the font), and a header whose moved
// and resized sections mark the document modified (never narrower than 10
// pixels; a section dropped back where it was marks nothing).
// Every row has the one height the font gives, so the list keeps nothing
// per row: its layout, scrolling and painting cost as much for a million
// rows as for ten (a table view's row header would keep, build and search
// an entry per row on every new result).
// Right clicks open the object's or the view's menu, a double click the
// object's catalogue page; drag and Ctrl+C carry the selected rows' objects
// as "SATELLITE", "SPICE_BODY" and "OBSERVER" texts.
// User-interface thread only.

#include "model/instances/ClipboardFormats.h"
#include "views/framework/tables/TextualSelection.h"
#include "views/framework/tables/ViewBaseTextual.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TextualListAccessible;

class TextualTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TextualTableModel(ViewBaseTextual& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Every cell can be selected and dragged (the drag carries the rows'
    // objects, never the cells).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;

    // Swaps a new result in: rows already shown keep their place (by their
    // ObjectId), new rows come first; selection and current row follow
    // their ids. Does not sort. Rows the worker sorted (the view's
    // ResultRowOrder) are shown in the result's order. Every row of the
    // result is in the list at once. Persistent indexes follow their ids;
    // the selection followed (FollowSelection) is carried as runs of rows,
    // never as a persistent index per selected row (seconds of work at a
    // million rows).
    void SetResult(std::shared_ptr<const ViewResult> result);
    // The list's selection: kept with its rows' ids across new results,
    // sorts and resets, with the current row across resets.
    void FollowSelection(TextualSelectionModel* selection) { selection_ = selection; }
    // The rows shown are in the order the worker gave them.
    bool InWorkerOrder() const { return workerOrder_; }
    // The current row is being put back on its id after the rows changed
    // (a result, a reset): no move of the user's.
    bool RestoringCurrent() const { return restoringCurrent_; }
    // Stable sort of the shown order with the view's comparison (not of
    // rows in the worker's order).
    void Sort();
    const std::shared_ptr<const ViewResult>& Result() const { return result_; }
    // The result's row shown at a model row.
    size_t ResultRow(int row) const { return order_.empty() ? static_cast<size_t>(row) : order_[static_cast<size_t>(row)]; }
    // The result's rows in the order shown.
    std::vector<size_t> Order() const;
    ObjectId RowId(int row) const;
    // The model row of an id, or -1.
    int RowOf(ObjectId id) const;
    // The first row of each id (-1 for one not shown), read from the ids
    // the worker laid out side by side when it did.
    std::vector<int> FirstRowsOf(const std::vector<ObjectId>& ids) const;
    // The ids of the rows shown.
    TextualRowIds RowIds() const;
    // Repaints every cell (new colours).
    void RepaintAll();
    // Reads the headings again (a view whose headings change).
    void RefreshHeadings();
    // A view whose columns come and go (one per object) tells the model
    // where one was inserted or removed; the count and headings are read
    // from the view again, and the header keeps the other sections' widths.
    void InsertColumnAt(int column);
    void RemoveColumnAt(int column);

private:
    // A reset by change that leaves the rows where they are: the selection
    // and the current row stay on them.
    void ResetKeepingSelection(const std::function<void()>& change);
    // Shows the result's rows in that order (indexes into the result; empty:
    // the result's own order of count rows, kept without an index: a
    // million-row result arrives many times over).
    void TakeInOrder(std::shared_ptr<const ViewResult> result, std::vector<size_t> order, size_t count);
    // The current row set again as it was before the rows changed.
    void RestoreCurrent(const QModelIndex& current);

    ViewBaseTextual& view_;
    std::shared_ptr<const ViewResult> result_;
    // Empty while the rows are shown in the result's order.
    std::vector<size_t> order_;
    // Rows in the list.
    size_t rows_ = 0;
    bool workerOrder_ = false;
    bool restoringCurrent_ = false;
    int columns_ = 0;
    // Kept here: the header asks for them while the view is torn down too.
    std::vector<QString> headings_;
    TextualSelectionModel* selection_ = nullptr;
    TextualSelectionKeeper keptSelection_;
};

// What a cell shows in its rectangle: the text, or as many em dashes as it
// has characters when the rectangle is lower than the font. A text wider
// than the indented cell is cut at its logical end by its own layout and
// ends in an ellipsis, so that it keeps its start whatever its directions:
// a name that mixes left-to-right and right-to-left words keeps its first
// words of either. A text runs from its own start: a right-to-left one (its
// first strong letter Arabic, Hebrew, ...) is aligned right, indented half
// the ascent there and a quarter at the left, and its ellipsis stands at
// the left.
struct TextualCellLayout {
    QString text; // what is drawn, the ellipsis included
    QRect textRect;
    bool ellipsis = false;
    bool rightToLeft = false;
    // Where the text is aligned (absolute: the list's direction aside).
    Qt::Alignment alignment() const
    {
        return (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    }
};
TextualCellLayout LayoutTextualCell(const QString& text, const QFontMetrics& metrics, const QRect& cell);

class TextualCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    TextualCellDelegate(ViewBaseTextual& view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ViewBaseTextual& view_;
};

class TextualListCtrl : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kMinimumColumnWidth = 10;

    explicit TextualListCtrl(ViewBaseTextual& view);
    ~TextualListCtrl() override;

    TextualTableModel& Model() { return *model_; }
    ViewBaseTextual& View() { return view_; }
    // The ids of the selected rows, in row order.
    std::vector<ObjectId> SelectedIds() const;
    // The selected rows' objects as the three id texts; true when any was
    // put. Rows of one object in several intervals count once per row.
    virtual bool PutSelectionOnDataSource(ClipboardData& data) const;
    // Ctrl+C: the selection on the clipboard; false (clipboard unchanged)
    // without a selected object.
    bool CopySelectionToClipboard() const;
    // The columns' logical indexes in display order (hidden ones left out).
    std::vector<int> ColumnOrder() const;
    // The cells' font; the rows follow its height.
    void ApplyFont(const QFont& font);
    // Programmatic width and order changes (applying saved ones) mark
    // nothing; a width set so is no longer fitted.
    void SetColumnWidthQuietly(int column, int width);
    void SetColumnOrderQuietly(const std::vector<int>& order);
    // A column the program sizes (no saved width): at least as wide as its
    // heading at once, and widened to the widest value of a sample of rows
    // whenever the rows change, until the user sizes it. Never narrowed.
    void FitColumnQuietly(int column, int width);
    // The fitted columns widened to their headings and sampled values now.
    void WidenFittedColumns();

    // The geometry of the table, in the viewport's coordinates: the column
    // header, one height for every row.
    QHeaderView* horizontalHeader() const { return header_; }
    // The row at y, or -1.
    int rowAt(int y) const;
    // The top of a row (-1 for none), its height (0 for none).
    int rowViewportPosition(int row) const;
    int rowHeight(int row) const;
    // The height of every row (at least one pixel).
    void SetRowHeight(int height);
    int columnAt(int x) const;
    int columnViewportPosition(int column) const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    bool isColumnHidden(int column) const;
    // Selects the row as a click would, and makes it current.
    void selectRow(int row);
    // A divider's double click: the width of the heading and of the values
    // in and near sight.
    void resizeColumnToContents(int column);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    // The widest value of the rows in sight and of those nearest them, up
    // to the header's resize precision.
    int sizeHintForColumn(int column) const override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A press on a selected row and a move past the drag distance drag the
    // selection's objects (the press leaves the selection as it is; a
    // release without a drag is a click). A press beside the selection
    // selects the rows the pointer sweeps, as in any table.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    QSize viewportSizeHint() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    // New values over many cells repaint the viewport without a look at
    // each cell of the range.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    // Ctrl+Shift+Home and Ctrl+Shift+End select to the first and last rows.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    // The user's moves and selections, told to a screen reader too.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    friend class TextualListAccessible;
    void OnSectionResized(int logical, int oldSize, int newSize);
    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    void OnHeaderContextMenu(const QPoint& point);
    void ScheduleWiden();
    // The width a heading asks (the header's size hint), kept until the
    // heading, the font or the style changes.
    int HeadingWidth(int column);
    void ResizeColumnQuietly(int column, int width);
    // The rows came or went: the scroll range follows.
    void OnRowCountChanged();
    void OnColumnResizeTimer();
    // The row whose band holds y, or -1 (past the last row too).
    int RowAtY(int y) const;
    // The rows' offset the vertical scroll bar's value stands for.
    int RowsOffsetOfScrollBar() const;
    void DrawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Whether a cell is selected, read from the runs of selected rows.
    bool CellSelected(const QModelIndex& index) const;

    ViewBaseTextual& view_;
    TextualTableModel* model_ = nullptr;
    TextualCellDelegate* delegate_ = nullptr;
    QHeaderView* header_ = nullptr;
    int rowHeight_ = 1;
    // The pixels of rows scrolled past; at the end of the scroll range the
    // last row ends at the viewport's bottom.
    int rowsOffset_ = 0;
    bool inGeometries_ = false;
    // Columns resized since the last repaint of their part of the viewport.
    std::vector<int> resizedColumns_;
    QTimer columnResizeTimer_;
    QPersistentModelIndex hover_;
    bool quiet_ = false;
    std::vector<bool> fitted_; // by logical column
    bool widenPending_ = false;
    // The row count the last widening measured the table at (-1: the next
    // one measures the whole sample), and how many widenings there were.
    int widenedRows_ = -1;
    unsigned widenRound_ = 0;
    std::vector<std::pair<QString, int>> headingWidths_; // by logical column; -1: not measured
    // Cells are painted selected by the selection's runs of rows (the selection model
    // scans every range for each cell it is asked about: thousands after a
    // sort scattered a selection); a range of some columns only is asked of
    // the selection model.
    TextualSelectionModel* selection_ = nullptr;

    // A drag of the selection: armed by a left press on a selected row,
    // started by a move past the drag distance; the release that ends it
    // is no click.
    bool dragArmed_ = false;
    bool dragged_ = false;
    QPoint dragPressPoint_;

    // The screen reader's interface of the list, once one was asked for (it
    // sets and clears this itself).
    TextualListAccessible* reader_ = nullptr;
};
