#pragma once
// The report list of every table view: an item view over the table model
// (TextualTableModel.h), whose cells the cell delegate paints
// (TextualCellDelegate.h), with a header whose moved and resized sections
// mark the document modified (never narrower than 10 pixels; a section
// dropped back where it was marks nothing).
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
#include "views/framework/tables/TextualTableModel.h"
#include "views/framework/tables/ViewBaseTextual.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QTimer>

#include <utility>
#include <vector>

class TextualCellDelegate;
class TextualListAccessible;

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
