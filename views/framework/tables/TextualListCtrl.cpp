/*
 * Shows a table of text cells in which all rows share one height, so row positions come from
 * arithmetic on rowHeight_ rather than from a row header. The horizontal header holds the columns'
 * widths, order and offset, while the vertical scroll bar counts rows; its value becomes the pixel
 * offset rowsOffset_, which hit testing, painting and scrolling all read. Model signals lead to a
 * delayed layout and to a later pass that widens fitted columns. The flag quiet_ separates widths
 * and orders set by code from the user's own, and two mouse flags carry a drag of selected rows
 * from press to release.
 */
#include "views/framework/tables/TextualListCtrl.h"

#include "views/framework/tables/TextualCellDelegate.h"
#include "views/framework/tables/TextualListAccessible.h"

#include "ui/ClipboardMime.h"
#include "views/framework/ViewServices.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

// ---- List -------------------------------------------------------------------------------

TextualListCtrl::TextualListCtrl(ViewBaseTextual& view) : QAbstractItemView(&view), view_(view)
{
    setObjectName(QStringLiteral("1148"));
    // Screen readers see a table of rows, columns and cells.
    InstallTextualListAccessibility();
    // These members are filled before setModel and ApplyFont run, because the geometry overrides
    // below use model_ and header_ with no null check.
    model_ = new TextualTableModel(view, this);
    delegate_ = new TextualCellDelegate(view, this);
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setFirstSectionMovable(true);
    header_->setModel(model_);
    setModel(model_);
    // A selection model that also follows its current part: the list puts
    // the selection back after rows moved as it was, Shift+click included.
    QItemSelectionModel* plain = selectionModel();
    // setModel has already made a plain selection model. Setting another does not delete the
    // first, so it is deleted by hand, and only once the list no longer uses it.
    selection_ = new TextualSelectionModel(model_, this);
    setSelectionModel(selection_);
    delete plain;
    model_->FollowSelection(selection_);
    setItemDelegate(delegate_);
    // Cell to cell with Tab, as in any table.
    setTabKeyNavigation(true);
    // Sets the row height too, which runs updateGeometries, so it has to come after the header and
    // the model are in place.
    ApplyFont(view.GetTableFont());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The vertical bar's value is a row number, not pixels; updateGeometries,
    // RowsOffsetOfScrollBar and scrollTo all count on this.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QHeaderView* header = header_;
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(kMinimumColumnWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The strip below the last row in the normal list colour.
    viewport()->setAutoFillBackground(true);
    // The viewport follows the header's sections.
    columnResizeTimer_.setSingleShot(true);
    // With no delay the timer fires on the next turn of the event loop, so a burst of resized
    // sections ends in one layout and one repaint.
    columnResizeTimer_.setInterval(0);
    connect(&columnResizeTimer_, &QTimer::timeout, this, &TextualListCtrl::OnColumnResizeTimer);
    // This connection also sees resizes made with quiet_ set, so the cells are repainted whoever
    // changed the width. OnSectionResized, connected to the same signal further down, ignores the
    // quiet ones.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical) {
        resizedColumns_.push_back(logical);
        columnResizeTimer_.start();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] {
        updateGeometries();
        // updateGeometries may have changed the bar's range and with it the value, so the header
        // takes its offset from the bar afterwards.
        header_->setOffset(horizontalScrollBar()->value());
        viewport()->update();
    });
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &TextualListCtrl::resizeColumnToContents);
    connect(header, &QHeaderView::geometriesChanged, this, &TextualListCtrl::updateGeometries);
    connect(header, &QHeaderView::sectionResized, this, &TextualListCtrl::OnSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &TextualListCtrl::OnSectionMoved);
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { view_.OnColumnClick(logical); });
    connect(header, &QHeaderView::customContextMenuRequested, this, &TextualListCtrl::OnHeaderContextMenu);
    // Rows came or went: the scroll range follows on the next turn.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TextualListCtrl::OnRowCountChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TextualListCtrl::OnRowCountChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &TextualListCtrl::OnRowCountChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &TextualListCtrl::ScheduleWiden);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TextualListCtrl::ScheduleWiden);
    // The rows moved: laid out at once, so that their repaint and the one
    // the model asks for with new values are one paint.
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { executeDelayedItemsLayout(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TextualListCtrl::ScheduleWiden);
    // A recalculation with the same rows brings new values in place.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TextualListCtrl::ScheduleWiden);
    // The screen reader's interface, once asked for, hears of rows, columns
    // and values from the list.
    const auto rowsChanged = [this] {
        if (reader_)
            reader_->OnRowsChanged();
    };
    const auto valuesChanged = [this] {
        if (reader_)
            reader_->OnValuesChanged();
    };
    connect(model_, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(model_, &QAbstractItemModel::columnsInserted, this, rowsChanged);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, rowsChanged);
    connect(header, &QHeaderView::sectionMoved, this, rowsChanged);
    connect(model_, &QAbstractItemModel::dataChanged, this, valuesChanged);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, valuesChanged);
    // A reader listening while the list was made may have asked for its
    // interface before the list was one (the item view's generic table,
    // which tells nothing of the cells): dropped, so the next question
    // makes the list's own.
    if (QAccessible::isActive() && !reader_)
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this); made && !reader_)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// ---- Geometry: one height for every row -------------------------------------------------

void TextualListCtrl::SetRowHeight(int height)
{
    // The height is a divisor in RowAtY, updateGeometries and scrollTo, so it must never become 0.
    height = std::max(height, 1);
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    // The scroll range and rowsOffset_ are both derived from the row height and would be stale
    // without this.
    updateGeometries();
    viewport()->update();
}

// Turns a viewport y into a row by adding the scroll offset and dividing. With rows of 20 and an
// offset of 40, y = 5 is position 45, row 2. Positions past the last row give -1, as do negative
// ones, which the division would otherwise round towards 0 and report as row 0. The products are
// 64 bits wide, since many rows times the height can exceed an int.
int TextualListCtrl::RowAtY(int y) const
{
    const long long position = static_cast<long long>(y) + verticalOffset();
    const long long length = static_cast<long long>(model_->rowCount()) * rowHeight_;
    if (position < 0 || position >= length)
        return -1;
    return static_cast<int>(position / rowHeight_);
}

int TextualListCtrl::rowAt(int y) const
{
    return RowAtY(y);
}

int TextualListCtrl::rowViewportPosition(int row) const
{
    // Callers get -1 for a row that does not exist; rowHeight answers 0 for the same row, so a
    // rectangle built from the two is empty.
    if (row < 0 || row >= model_->rowCount())
        return -1;
    return static_cast<int>(static_cast<long long>(row) * rowHeight_ - verticalOffset());
}

int TextualListCtrl::rowHeight(int row) const
{
    return row >= 0 && row < model_->rowCount() ? rowHeight_ : 0;
}

int TextualListCtrl::columnAt(int x) const
{
    return header_->logicalIndexAt(x);
}

int TextualListCtrl::columnViewportPosition(int column) const
{
    return header_->sectionViewportPosition(column);
}

int TextualListCtrl::columnWidth(int column) const
{
    return header_->sectionSize(column);
}

void TextualListCtrl::setColumnWidth(int column, int width)
{
    header_->resizeSection(column, width);
}

bool TextualListCtrl::isColumnHidden(int column) const
{
    return header_->isSectionHidden(column);
}

int TextualListCtrl::horizontalOffset() const
{
    return header_->offset();
}

int TextualListCtrl::verticalOffset() const
{
    // A stored value rather than one worked out from the bar, because scrollContentsBy is called
    // after the bar has moved and still needs the old offset.
    return rowsOffset_;
}

// Scrolls to whole rows, except at the end, where the last row sits flush with the viewport's
// bottom. Ten rows of 20 in a height of 90 give the bar a maximum of 6: value 5 is offset 100, but
// value 6 is 200 - 90 = 110, not 120, which would leave a blank strip of 10 pixels. A maximum of 0
// means that the rows fit, and the offset is 0.
int TextualListCtrl::RowsOffsetOfScrollBar() const
{
    const QScrollBar* bar = verticalScrollBar();
    const long long offset =
        bar->maximum() > 0 && bar->value() == bar->maximum()
            ? static_cast<long long>(model_->rowCount()) * rowHeight_ - viewport()->height()
            : static_cast<long long>(bar->value()) * rowHeight_;
    return static_cast<int>(std::clamp<long long>(offset, INT_MIN, INT_MAX));
}

bool TextualListCtrl::isIndexHidden(const QModelIndex& index) const
{
    // Only columns can be hidden; there is no such state for rows.
    return isColumnHidden(index.column());
}

QSize TextualListCtrl::viewportSizeHint() const
{
    const long long rows = static_cast<long long>(model_->rowCount()) * rowHeight_;
    return {header_->length(),
            (header_->isHidden() ? 0 : header_->height()) + static_cast<int>(std::min<long long>(rows, INT_MAX))};
}

void TextualListCtrl::initViewItemOption(QStyleOptionViewItem* option) const
{
    QAbstractItemView::initViewItemOption(option);
    // The highlight of a selected cell covers its decoration as well as its text.
    option->showDecorationSelected = true;
}

void TextualListCtrl::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A change of more than one cell costs one repaint of the viewport, however large the range.
    // Only a change of a single cell goes on to the item view.
    if (topLeft != bottomRight) {
        viewport()->update();
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

QItemSelectionModel::SelectionFlags TextualListCtrl::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    // The item view moves the current cell alone with Ctrl held; to the
    // first or last row with Shift too it selects the rows on the way, as
    // Shift+Home and Shift+End do in a table's row.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
        // Both modifiers must be held, but others may be too, since the mask looks at these two
        // alone. Rows widens the selection from the cells on the way to their whole rows.
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && (key->modifiers() & both) == both &&
            selectionMode() == QAbstractItemView::ExtendedSelection)
            return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
    }
    return QAbstractItemView::selectionCommand(index, event);
}

void TextualListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // While the model reports RestoringCurrent the reader hears nothing of the change; the item
    // view above is told in either case.
    if (!model_->RestoringCurrent())
        if (TextualListAccessible* reader = TextualListAccessible::Listening(this))
            reader->OnCurrentChanged(current);
}

void TextualListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (TextualListAccessible* reader = TextualListAccessible::Listening(this))
        reader->OnSelectionChanged(selected, deselected);
}

void TextualListCtrl::OnRowCountChanged()
{
    // Delayed, so that several insertions or removals in one turn share one layout, which in turn
    // runs updateGeometries.
    scheduleDelayedItemsLayout();
}

void TextualListCtrl::OnColumnResizeTimer()
{
    // Read before updateGeometries, which changes the range. When the bar's value equals this old
    // maximum, as 0 equals 0 where the columns fitted, the whole viewport is repainted below.
    const int oldScrollMax = horizontalScrollBar()->maximum();
    updateGeometries();
    QRect rect;
    const int width = viewport()->width();
    const int height = viewport()->height();
    if (horizontalScrollBar()->value() == oldScrollMax) {
        rect = QRect(0, 0, width, height);
    } else {
        for (const int column : resizedColumns_) {
            const int x = columnViewportPosition(column);
            // Resizing a column shifts everything after it, so the area runs from the column to
            // the far edge. A column at x = 120 in a width of 500 gives 380 pixels from 120 on;
            // several resized columns are united into one rectangle. From right to left the area
            // runs to the left edge instead.
            rect |= isRightToLeft() ? QRect(0, 0, x + columnWidth(column), height) : QRect(x, 0, width - x, height);
        }
    }
    viewport()->update(rect.normalized());
    resizedColumns_.clear();
}

void TextualListCtrl::updateGeometries()
{
    // Setting margins, header geometry or scroll ranges can lead back here, among others through
    // the header's geometriesChanged signal. The flag ends that recursion.
    if (inGeometries_)
        return;
    inGeometries_ = true;
    int height = 0;
    if (!header_->isHidden()) {
        height = std::max(header_->minimumHeight(), header_->sizeHint().height());
        height = std::min(height, header_->maximumHeight());
    }
    // Setting them lays the scroll bars out again and raises them, which
    // repaints them and the frame: only when the header's height changed.
    if (viewportMargins() != QMargins(0, height, 0, 0))
        setViewportMargins(0, height, 0, 0);
    // The margin set above has moved the viewport down by the header's height, so the header fills
    // the strip just over it.
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
    // A hidden header gets no resize event of its own, so it is told to update. The slot is
    // protected in the header's class, hence the call by name.
    if (header_->isHidden())
        QMetaObject::invokeMethod(header_, "updateGeometries");

    QSize size = viewport()->size();
    // If all rows and columns fit in the viewport as it would be without scroll bars, that size is
    // used. Otherwise a bar already showing would take up room and so keep itself, or the other
    // bar, needed.
    const QSize most = maximumViewportSize();
    const int rows = model_->rowCount();
    const int columnsLength = header_->length();
    const long long rowsLength = static_cast<long long>(rows) * rowHeight_;
    if (most.width() >= columnsLength && most.height() >= rowsLength)
        size = most;

    // Columns by the pixel.
    int columnsInViewport = 0;
    // Counts how many shown columns fit at the far end, going backwards from the last. Five
    // columns of 100 in a width of 300 count 3, so the single step below is 300 / (3 + 1) = 75. At
    // least one is counted, even if it is wider than the viewport.
    for (int width = 0, visual = header_->count() - 1; visual >= 0; --visual) {
        const int logical = header_->logicalIndex(visual);
        if (header_->isSectionHidden(logical))
            continue;
        width += header_->sectionSize(logical);
        if (width > size.width())
            break;
        ++columnsInViewport;
    }
    columnsInViewport = std::max(columnsInViewport, 1);
    horizontalScrollBar()->setPageStep(size.width());
    // When the columns are narrower than the viewport the upper bound is negative, and Qt then
    // leaves 0 as the only value.
    horizontalScrollBar()->setRange(0, columnsLength - size.width());
    horizontalScrollBar()->setSingleStep(std::max(size.width() / (columnsInViewport + 1), 2));

    // Rows by the row.
    const int rowsInViewport = std::max(std::min(rows, size.height() / rowHeight_), 1);
    // Only rows that fit whole are counted, and at least one: 10 rows of 20 in a height of 90
    // count 4 and give a range of 0 to 6.
    verticalScrollBar()->setRange(0, rows - rowsInViewport);
    verticalScrollBar()->setPageStep(rowsInViewport);
    verticalScrollBar()->setSingleStep(1);
    // Worked out again even if the bar's value stayed the same: at the end of the table the offset
    // also depends on the row count, the row height and the viewport's height.
    rowsOffset_ = RowsOffsetOfScrollBar();

    inGeometries_ = false;
    QAbstractItemView::updateGeometries();
}

void TextualListCtrl::scrollContentsBy(int dx, int dy)
{
    dx = isRightToLeft() ? -dx : dx;
    // The header follows the bar's value rather than adding up distances, so the two cannot drift
    // apart.
    if (dx)
        header_->setOffset(horizontalScrollBar()->value());
    if (dy) {
        // The scroll bar counts rows.
        const int old = rowsOffset_;
        rowsOffset_ = RowsOffsetOfScrollBar();
        // The dy passed in is a number of rows and is replaced by the distance in pixels. From bar
        // value 2 to 5 with rows of 20 the offset goes from 40 to 100, so dy is -60; a step onto
        // the last value may be less than a whole row.
        dy = old - rowsOffset_;
    }
    QAbstractItemView::scrollContentsBy(dx, dy);
}

QRect TextualListCtrl::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model_ || isIndexHidden(index))
        return {};
    // A layout still pending from a model change is done first, so that the rectangle fits the
    // present rows. The call is not const, hence the cast.
    const_cast<TextualListCtrl*>(this)->executeDelayedItemsLayout();
    return {columnViewportPosition(index.column()), rowViewportPosition(index.row()), columnWidth(index.column()),
            rowHeight(index.row())};
}

QModelIndex TextualListCtrl::indexAt(const QPoint& point) const
{
    // As in visualRect, the point is looked up only after a pending layout is done, or it could
    // hit a row from before the change.
    const_cast<TextualListCtrl*>(this)->executeDelayedItemsLayout();
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    return row >= 0 && column >= 0 ? model_->index(row, column) : QModelIndex();
}

void TextualListCtrl::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model_ || isColumnHidden(index.column()))
        return;
    // Across by the pixel.
    const int viewportWidth = viewport()->width();
    const int left = header_->sectionPosition(index.column());
    const int cellWidth = header_->sectionSize(index.column());
    // Apart from centring, the hint does not matter across: the bar moves only if the cell is cut
    // off, and then as little as needed. A cell at 400, 100 wide, in a viewport of 300 at offset 0
    // scrolls to 400 - 300 + 100 = 200. A cell wider than the viewport is shown from its start.
    if (hint == PositionAtCenter) {
        horizontalScrollBar()->setValue(left - ((viewportWidth - cellWidth) / 2));
    } else if (left - header_->offset() < 0 || cellWidth > viewportWidth) {
        horizontalScrollBar()->setValue(left);
    } else if (left - header_->offset() + cellWidth > viewportWidth) {
        horizontalScrollBar()->setValue(left - viewportWidth + cellWidth);
    }
    // Down by the row.
    const int viewportHeight = viewport()->height();
    const long long top = static_cast<long long>(index.row()) * rowHeight_ - verticalOffset();
    // EnsureVisible becomes a move to the top or to the bottom, whichever edge the row lies
    // beyond. If it is still EnsureVisible after this, the row is wholly in sight and the vertical
    // bar is left alone.
    if (top < 0 || rowHeight_ > viewportHeight) {
        if (hint == EnsureVisible)
            hint = PositionAtTop;
    } else if (top + rowHeight_ > viewportHeight) {
        if (hint == EnsureVisible)
            hint = PositionAtBottom;
    }
    int first = index.row();
    if (hint == PositionAtBottom || hint == PositionAtCenter) {
        // As many rows above it as fit with it in the height.
        const int height = hint == PositionAtCenter ? viewportHeight / 2 : viewportHeight;
        // With rows of 20 in a height of 90, (90 - 20) / 20 = 3 rows fit above, so bringing row 12
        // to the bottom sets the bar to 9. For the centre half the height counts: (45 - 20) / 20 =
        // 1 gives 11.
        const int above = std::max(height - rowHeight_, 0) / rowHeight_;
        first = std::max(first - above, 0);
    }
    if (hint != EnsureVisible)
        verticalScrollBar()->setValue(first);
    update(index);
}

QModelIndex TextualListCtrl::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int bottom = model_->rowCount() - 1;
    // Columns are walked by their place on screen, since the user may have moved them; the model's
    // column number is looked up only when needed.
    const auto logicalColumn = [this](int visual) { return header_->logicalIndex(visual); };
    const auto hiddenColumn = [this](int logical) { return logical < 0 || isColumnHidden(logical); };
    int right = model_->columnCount() - 1;
    // From here on, right is the place of the last shown column. With no rows, or with every
    // column hidden, there is nowhere to go.
    while (right >= 0 && isColumnHidden(logicalColumn(right)))
        --right;
    if (bottom < 0 || right < 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current cell any key leads to the first shown column of the first row, whatever
    // the action was.
    if (!current.isValid()) {
        int column = 0;
        while (column < right && isColumnHidden(logicalColumn(column)))
            ++column;
        return model_->index(0, logicalColumn(column));
    }
    int row = std::min(current.row(), bottom);
    int visual = std::min(header_->visualIndex(current.column()), right);
    // From right to left the places on screen count leftwards, so the two arrow keys trade roles.
    // Tab and Shift+Tab keep their order and are not swapped.
    if (isRightToLeft()) {
        if (cursorAction == MoveLeft)
            cursorAction = MoveRight;
        else if (cursorAction == MoveRight)
            cursorAction = MoveLeft;
    }
    switch (cursorAction) {
    case MoveUp:
        row = std::max(row - 1, 0);
        break;
    case MoveDown:
        row = std::min(row + 1, bottom);
        break;
    case MovePrevious:
    case MoveLeft: {
        // The previous shown column; Shift+Tab goes on at the end of the
        // row above, and from the first row to the last.
        const int originalRow = row;
        const int originalColumn = visual;
        bool looped = false;
        bool wrapped = false;
        do {
            // Steps back over hidden columns until a shown one or the left end is reached. The
            // test on wrapped ends the walk once it has come round to its starting cell, so it
            // cannot go on for ever.
            while (visual >= 0) {
                --visual;
                if (visual < 0 || logicalColumn(visual) < 0 || !hiddenColumn(logicalColumn(visual)))
                    break;
                if (wrapped && (originalRow < row || (originalRow == row && originalColumn <= visual))) {
                    looped = true;
                    break;
                }
            }
            if (cursorAction == MoveLeft || visual >= 0)
                break;
            // One past the last column, because the inner loop steps back before it looks. With
            // two shown columns, Shift+Tab in the first column of row 3 continues at place 2 in
            // row 2 and lands on place 1.
            visual = right + 1;
            if (row == 0) {
                wrapped = true;
                row = bottom;
            } else {
                --row;
            }
        } while (!looped);
        // The left arrow found no shown column further on: the cell stays where it was.
        if (visual < 0)
            visual = originalColumn;
        break;
    }
    case MoveNext:
    case MoveRight: {
        const int originalRow = row;
        const int originalColumn = visual;
        bool looped = false;
        bool wrapped = false;
        // The mirror image of the walk above: Tab in the last shown column goes on at the start of
        // the next row, and from the last row to the first. The right arrow makes one pass only
        // and stays in its row.
        do {
            while (visual <= right) {
                ++visual;
                if (logicalColumn(visual) < 0 || !hiddenColumn(logicalColumn(visual)))
                    break;
                if (wrapped && (originalRow > row || (originalRow == row && originalColumn >= visual))) {
                    looped = true;
                    break;
                }
            }
            if (cursorAction == MoveRight || visual <= right)
                break;
            visual = -1;
            if (row == bottom) {
                wrapped = true;
                row = 0;
            } else {
                ++row;
            }
        } while (!looped);
        if (visual > right)
            visual = originalColumn;
        break;
    }
    case MoveHome:
        visual = 0;
        while (visual < right && isColumnHidden(logicalColumn(visual)))
            ++visual;
        if (modifiers & Qt::ControlModifier)
            row = 0;
        break;
    case MoveEnd:
        visual = right;
        if (modifiers & Qt::ControlModifier)
            row = bottom;
        break;
    case MovePageUp: {
        // One viewport height up from the cell's lower edge. In a height of 90 at offset 110, row
        // 8 of 20 pixels has its bottom at 69, and 69 - 90 = -21 is position 89, row 4. A point
        // above the table means the first row.
        const int above = rowAt(visualRect(current).bottom() - viewport()->height());
        return model_->index(above < 0 ? 0 : above, current.column());
    }
    case MovePageDown: {
        // One viewport height down from the cell's upper edge; a point beyond the last row means
        // the last row.
        const int below = rowAt(visualRect(current).top() + viewport()->height());
        return model_->index(below < 0 ? bottom : below, current.column());
    }
    }
    const int column = logicalColumn(visual);
    if (!model_->hasIndex(row, column) || isColumnHidden(column))
        return {};
    return model_->index(row, column);
}

void TextualListCtrl::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const bool rightToLeft = isRightToLeft();
    // The rectangle may have been swept in either direction, so the corners are put in order
    // first. From right to left the lower column lies at the right edge.
    const int left = std::min(rect.left(), rect.right());
    const int right = std::max(rect.left(), rect.right());
    const QModelIndex topLeft = indexAt(QPoint(rightToLeft ? right : left, std::min(rect.top(), rect.bottom())));
    const QModelIndex bottomRight = indexAt(QPoint(rightToLeft ? left : right, std::max(rect.top(), rect.bottom())));
    // If either corner lies outside the cells, nothing is selected or cleared.
    if (!selectionModel() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    QItemSelection selection;
    // After a move, the columns between two corners on screen are not a range of model columns.
    // Shown as 2, 0, 1, a sweep over the first two must take columns 2 and 0. Without moves both
    // orders are the same and one range is enough.
    if (header_->sectionsMoved()) {
        // A range per column between the two in the order shown.
        const int first = header_->visualIndex(topLeft.column());
        const int last = header_->visualIndex(bottomRight.column());
        for (int visual = first; visual <= last; ++visual) {
            const int column = header_->logicalIndex(visual);
            selection.append(QItemSelectionRange(model_->index(topLeft.row(), column),
                                                 model_->index(bottomRight.row(), column)));
        }
    } else {
        const QItemSelectionRange range(topLeft, bottomRight);
        if (!range.isEmpty())
            selection.append(range);
    }
    selectionModel()->select(selection, command);
}

QRegion TextualListCtrl::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect viewportRect = viewport()->rect();
    for (QItemSelectionRange range : selection) {
        if (range.parent().isValid() || !range.isValid() || range.model() != model_)
            continue;
        const int top = rowViewportPosition(range.top());
        const int bottom = rowViewportPosition(range.bottom()) + rowHeight(range.bottom());
        // With moved columns a range need not be one block on screen, so each column adds its own
        // rectangle. A hidden one has width 0 and adds nothing.
        if (header_->sectionsMoved()) {
            for (int column = range.left(); column <= range.right(); ++column) {
                const QRect rect(columnViewportPosition(column), std::min(top, bottom), columnWidth(column),
                                 std::abs(bottom - top));
                if (viewportRect.intersects(rect))
                    region += rect;
            }
            continue;
        }
        // The hidden columns at either end left out.
        int first = range.left();
        int last = range.right();
        while (last >= first && isColumnHidden(last))
            --last;
        while (first <= last && isColumnHidden(first))
            ++first;
        if (first > last)
            continue;
        const int leftColumn = isLeftToRight() ? first : last;
        const int rightColumn = isLeftToRight() ? last : first;
        // A rectangle made from two points includes both of them, hence the 1 taken off at the
        // right and at the bottom.
        const QRect rect(QPoint(columnViewportPosition(leftColumn), top),
                         QPoint(columnViewportPosition(rightColumn) + columnWidth(rightColumn) - 1, bottom - 1));
        if (viewportRect.intersects(rect))
            region += rect;
    }
    return region;
}

void TextualListCtrl::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount() || !selectionModel())
        return;
    // The cell at the edge where reading starts becomes the current one; if no column lies there,
    // column 0 is used.
    const QModelIndex index = model_->index(row, std::max(columnAt(isRightToLeft() ? viewport()->width() : 0), 0));
    // Making the cell current leaves the selection alone, so that it changes just once, in the
    // select call that follows, by the rule for the selection mode.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(index, index), selectionCommand(index) | QItemSelectionModel::Rows);
}

int TextualListCtrl::sizeHintForColumn(int column) const
{
    if (column < 0 || column >= model_->columnCount())
        return -1;
    ensurePolished();
    // How many rows may be measured: 0 means only those in sight, and a negative number sets no
    // limit, as the count of measured rows never equals it.
    const int most = header_->resizeContentsPrecision();
    const int rows = model_->rowCount();
    const int top = std::max(0, RowAtY(0));
    int bottom = RowAtY(viewport()->height());
    // If the list is hidden, or its last row ends above the lower edge, the first pass goes on to
    // the end of the table.
    if (!isVisible() || bottom == -1)
        bottom = rows - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int hint = 0;
    int processed = 0;
    const auto measure = [&](int row) {
        hint = std::max(hint, itemDelegate()->sizeHint(option, model_->index(row, column)).width());
        ++processed;
    };
    // The rows in sight, then those above and below them in turn.
    int row = top;
    for (; row <= bottom; ++row) {
        measure(row);
        if (processed == most)
            break;
    }
    int above = top;
    int below = row - 1;
    // A precision of 0 measures the rows in sight only.
    if (most == 0)
        processed = 0;
    while (processed != most && (above > 0 || below < rows - 1)) {
        // An odd count takes a row from above, an even one from below, until one side runs out.
        // With rows 10 to 14 measured the count is 5, so row 9 is next, then 15, then 8.
        if (((processed % 2) != 0 && above > 0) || below == rows - 1)
            measure(--above);
        else
            measure(++below);
    }
    return hint;
}

void TextualListCtrl::resizeColumnToContents(int column)
{
    // Not a quiet resize: a double click on the divider counts as the user's own width, so
    // OnSectionResized ends the column's automatic widening if the width changes.
    header_->resizeSection(column, std::max(sizeHintForColumn(column), header_->sectionSizeHint(column)));
}

// ---- Painting ---------------------------------------------------------------------------

void TextualListCtrl::DrawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    // The states are worked out here for each cell, since paintEvent hands over one shared option
    // that knows nothing of selection, hover or focus.
    if (CellSelected(index))
        cell.state |= QStyle::State_Selected;
    if (index == hover_)
        cell.state |= QStyle::State_MouseOver;
    // An enabled cell uses the active colours, also while the window is inactive.
    if (option.state & QStyle::State_Enabled)
        cell.palette.setCurrentColorGroup(QPalette::Normal);
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus()))
        cell.state |= QStyle::State_HasFocus;
    // The row's panel lies under the cell, so it has to be drawn before the delegate paints.
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, cell, index);
}

void TextualListCtrl::paintEvent(QPaintEvent* event)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const int rows = model_->rowCount();
    if (header_->count() == 0 || rows == 0 || !itemDelegate())
        return;
    const bool rightToLeft = isRightToLeft();
    const bool alternate = alternatingRowColors();
    // The last pixel taken up by columns, and with y below the last one taken up by rows. Columns
    // 400 wide at offset 0 end at 399; ten rows of 20 at offset 110 end at 89. Anything beyond is
    // the viewport's own background.
    const int x = header_->length() - header_->offset() - (rightToLeft ? 0 : 1);
    const long long y = static_cast<long long>(rows) * rowHeight_ - verticalOffset() - 1;
    // The cells in sight, each painted once whatever the parts of the
    // region it lies in.
    const int firstRow = std::max(RowAtY(0), 0);
    int lastRow = RowAtY(viewport()->height());
    if (lastRow == -1)
        lastRow = rows - 1;
    int firstColumn = header_->visualIndexAt(0);
    int lastColumn = header_->visualIndexAt(header_->width());
    if (rightToLeft)
        std::swap(firstColumn, lastColumn);
    // A place of -1 means that no column lies at that edge, so the range is opened to the first or
    // the last column.
    if (firstColumn == -1)
        firstColumn = 0;
    if (lastColumn == -1)
        lastColumn = header_->count() - 1;
    const int shownColumns = lastColumn - firstColumn + 1;
    // One mark for each cell in sight, row by row. The parts of the region may touch the same
    // cell, and painting it twice would lay translucent colours over each other.
    std::vector<bool> drawn(static_cast<size_t>(std::max(lastRow - firstRow + 1, 0)) *
                            static_cast<size_t>(std::max(shownColumns, 0)));
    for (QRect area : event->region()) {
        area.setBottom(static_cast<int>(std::min<long long>(area.bottom(), y)));
        if (rightToLeft)
            area.setLeft(std::max(area.left(), viewport()->width() - x));
        else
            area.setRight(std::min(area.right(), x));
        // This part lies wholly beyond the last row or column, so no cell needs painting.
        if (!area.isValid())
            continue;
        int left = header_->visualIndexAt(area.left());
        int right = header_->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = header_->count() - 1;
        int bottom = RowAtY(area.bottom());
        if (bottom == -1)
            bottom = rows - 1;
        const int top = RowAtY(area.top());
        if (top == -1 || top > bottom)
            continue;
        // The stripe depends on the row's number and not on its place on screen, so a row keeps
        // its colour while the list scrolls.
        bool alternateBase = (top & 1) && alternate;
        for (int row = top; row <= bottom; ++row) {
            const int rowY = rowViewportPosition(row);
            for (int visual = left; visual <= right; ++visual) {
                // The mark's index: with 4 columns shown from place 1 and rows from 6, the cell in
                // row 7 at place 3 is 1 * 4 + 3 - 1 = 6. A cell outside the marked area is
                // skipped.
                const long long bit = static_cast<long long>(row - firstRow) * shownColumns + visual - firstColumn;
                if (bit < 0 || bit >= static_cast<long long>(drawn.size()) || drawn[static_cast<size_t>(bit)])
                    continue;
                drawn[static_cast<size_t>(bit)] = true;
                const int column = header_->logicalIndex(visual);
                if (header_->isSectionHidden(column))
                    continue;
                const QModelIndex index = model_->index(row, column);
                if (!index.isValid())
                    continue;
                option.rect = QRect(columnViewportPosition(column), rowY, columnWidth(column), rowHeight_);
                if (alternate)
                    option.features.setFlag(QStyleOptionViewItem::Alternate, alternateBase);
                DrawCell(painter, option, index);
            }
            alternateBase = !alternateBase && alternate;
        }
    }
}

bool TextualListCtrl::CellSelected(const QModelIndex& index) const
{
    if (!selection_)
        return false;
    // Only a selection of whole rows can be answered from the runs; otherwise the selection model
    // is asked about the cell itself.
    if (!selection_->WholeRows())
        return selection_->isSelected(index);
    const RowRuns& runs = selection_->Rows();
    // Finds the first run that starts after the row, so only the run before it can hold the row.
    // With runs 2 to 5 and 9 to 9, row 4 is in the first, row 7 lies past its end, and row 1 has
    // no run before it. The runs must be in rising order and must not overlap. This keeps painting
    // quick with a very large selection.
    const auto run = std::upper_bound(runs.begin(), runs.end(), index.row(),
                                      [](int row, const RowRun& r) { return row < r.first; });
    return run != runs.begin() && index.row() <= std::prev(run)->last;
}

TextualListCtrl::~TextualListCtrl()
{
    // The reader's interface is told while the list's members still exist.
    if (reader_)
        reader_->OnListGone();
}

void TextualListCtrl::ApplyFont(const QFont& font)
{
    setFont(font);
    // Four pixels more than the font's height: a font 16 high makes rows of 20.
    SetRowHeight(QFontMetrics(font).height() + 4);
    ScheduleWiden();
}

// Sets a first width, never less than the heading's, and marks the column as fitted. From then on
// WidenFittedColumns may widen it, until SetColumnWidthQuietly or a resize by the user takes the
// mark away.
void TextualListCtrl::FitColumnQuietly(int column, int width)
{
    if (column < 0)
        return;
    // The marks grow on demand; a column past the end of the vector counts as not fitted.
    if (static_cast<size_t>(column) >= fitted_.size())
        fitted_.resize(static_cast<size_t>(column) + 1, false);
    fitted_[static_cast<size_t>(column)] = true;
    ResizeColumnQuietly(column, std::max(width, HeadingWidth(column)));
    // The new column is measured on the whole sample.
    widenedRows_ = -1;
    ScheduleWiden();
}

int TextualListCtrl::HeadingWidth(int column)
{
    if (column < 0)
        return 0;
    const QString heading = model_->headerData(column, Qt::Horizontal).toString();
    // A width of -1 stands for not yet measured.
    if (static_cast<size_t>(column) >= headingWidths_.size())
        headingWidths_.resize(static_cast<size_t>(column) + 1, {QString(), -1});
    auto& [text, width] = headingWidths_[static_cast<size_t>(column)];
    // The header is asked again only when the heading's text has changed or changeEvent has
    // cleared the store; each widening pass otherwise reuses the width.
    if (width < 0 || text != heading) {
        text = heading;
        width = horizontalHeader()->sectionSizeHint(column);
    }
    return width;
}

void TextualListCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Stored heading widths belong to the old font or style. The -1 below makes the next
        // widening pass measure its whole sample again.
        headingWidths_.clear();
        widenedRows_ = -1;
    }
    QAbstractItemView::changeEvent(event);
}

void TextualListCtrl::ScheduleWiden()
{
    // One pass is enough for all the changes of one turn, such as a reset followed by new values.
    if (widenPending_)
        return;
    widenPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, so that a change arising during it can schedule another one.
        widenPending_ = false;
        WidenFittedColumns();
    });
}

void TextualListCtrl::WidenFittedColumns()
{
    // At most this many rows spread over the table, and the rows in sight:
    // 30,000 passes are not measured one by one on the interface thread.
    constexpr int kSampleRows = 200;
    // A single long value does not push the other columns out of sight.
    constexpr int kMaximumFittedWidth = 600;
    // A table of more rows, once measured at its size, is measured on every
    // fourth of those spread rows at each later look, other ones each time:
    // new values every second are not all measured again every second.
    constexpr int kSampleParts = 4;
    // Columns without an entry in fitted_ are not fitted and need no look.
    const int columns = std::min(model_->columnCount(), static_cast<int>(fitted_.size()));
    const int rows = model_->rowCount();
    std::vector<int> sample;
    // With 30,000 rows the step is 150 and 200 rows are taken. The division rounds down, so up to
    // 399 rows the step is 1 and every row is measured.
    const int step = std::max(1, rows / kSampleRows);
    // A part is enough only if the table has the row count of the last pass; widenedRows_ of -1 or
    // a new count brings back the whole spread.
    const bool partly = step > 1 && rows == widenedRows_;
    // The parts take turns: in 30,000 rows part 1 measures rows 150, 750, 1350 and so on, 50 in
    // all, and four passes in a row cover the whole spread.
    const int part = static_cast<int>(widenRound_++ % kSampleParts);
    for (int row = 0, spread = 0; row < rows; row += step, ++spread)
        if (!partly || spread % kSampleParts == part)
            sample.push_back(row);
    widenedRows_ = rows;
    const int firstShown = rowAt(0);
    // The rows in sight are measured on every pass. Some may be in the spread already, which costs
    // time but does not change the widest value.
    if (firstShown >= 0) {
        const int lastShown = rowAt(viewport()->height() - 1);
        for (int row = firstShown; row <= (lastShown < 0 ? rows - 1 : lastShown) && row < rows; ++row)
            sample.push_back(row);
    }
    const QFontMetrics metrics(font());
    // The cell's text margins (LayoutTextualCell) and its grid line.
    const int margins = metrics.ascent() / 2 + metrics.ascent() / 4 + 2;
    // In a font whose digits are all as wide, texts that differ only in
    // their digits (times, dates, angles) are as wide: one of each pattern
    // is measured, not every one at every result.
    bool evenDigits = true;
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        evenDigits = evenDigits && metrics.horizontalAdvance(QChar(digit)) == metrics.horizontalAdvance(QChar(u'0'));
    // Kept for one pass only, so it cannot outlast a change of font.
    QHash<QString, int> widthOfPattern;
    const auto width = [&](const QString& text) {
        if (!evenDigits)
            return metrics.horizontalAdvance(text);
        // For example, 12:45 and 23:51 both become 00:00, so the second takes the first one's
        // width. A text without a digit from 1 to 9 is measured directly and not stored.
        QString pattern = text;
        bool digits = false;
        for (QChar& c : pattern) {
            if (c >= QChar(u'1') && c <= QChar(u'9')) {
                c = QChar(u'0');
                digits = true;
            }
        }
        if (!digits)
            return metrics.horizontalAdvance(text);
        const auto known = widthOfPattern.constFind(pattern);
        if (known != widthOfPattern.constEnd())
            return *known;
        const int measured = metrics.horizontalAdvance(text);
        widthOfPattern.insert(pattern, measured);
        return measured;
    };
    for (int column = 0; column < columns; ++column) {
        if (!fitted_[static_cast<size_t>(column)] || isColumnHidden(column))
            continue;
        int widest = HeadingWidth(column);
        for (int row : sample)
            widest = std::max(widest, width(model_->data(model_->index(row, column)).toString()) + margins);
        // The limit holds for long headings too. Columns only ever grow here: a value of 720
        // widens a column to 600, while one already at 650 stays, so widths do not jump back and
        // forth as values change.
        widest = std::min(widest, kMaximumFittedWidth);
        if (widest > columnWidth(column))
            ResizeColumnQuietly(column, widest);
    }
}

void TextualListCtrl::SetColumnWidthQuietly(int column, int width)
{
    // A width applied (a saved one, or the view's own) stays as it is.
    if (column >= 0 && static_cast<size_t>(column) < fitted_.size())
        fitted_[static_cast<size_t>(column)] = false;
    ResizeColumnQuietly(column, width);
}

void TextualListCtrl::ResizeColumnQuietly(int column, int width)
{
    // The header signals the resize before setColumnWidth returns, so OnSectionResized sees the
    // flag and takes it for no act of the user. The flag ends as false whatever it was before, so
    // this must not be called inside another quiet stretch.
    quiet_ = true;
    setColumnWidth(column, width);
    quiet_ = false;
}

void TextualListCtrl::SetColumnOrderQuietly(const std::vector<int>& order)
{
    quiet_ = true;
    QHeaderView* header = horizontalHeader();
    // Places are filled from the left, and each move leaves those already filled alone. From 0, 1,
    // 2 to the order 2, 0, 1, one move of column 2 to the front is enough, as the other two then
    // stand right. A column the header does not know gives -1 and is passed over.
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        const int from = header->visualIndex(order[static_cast<size_t>(visual)]);
        if (from >= 0 && from != visual)
            header->moveSection(from, visual);
    }
    quiet_ = false;
}

std::vector<int> TextualListCtrl::ColumnOrder() const
{
    std::vector<int> order;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Hidden columns are left out, so the result can be shorter than the header's count.
        if (logical >= 0 && !header->isSectionHidden(logical))
            order.push_back(logical);
    }
    return order;
}

void TextualListCtrl::OnSectionResized(int logical, int, int newSize)
{
    if (quiet_)
        return;
    // The user's width stays the user's.
    if (logical >= 0 && static_cast<size_t>(logical) < fitted_.size())
        fitted_[static_cast<size_t>(logical)] = false;
    // Set quietly, so that the correction does not come back through this slot as another resize
    // by the user.
    if (newSize < kMinimumColumnWidth)
        ResizeColumnQuietly(logical, kMinimumColumnWidth);
    CurrentViewServices().SetModified();
}

void TextualListCtrl::OnSectionMoved(int, int oldVisual, int newVisual)
{
    if (quiet_ || oldVisual == newVisual)
        return;
    CurrentViewServices().SetModified();
    // Printing and export follow the new column order at once.
}

void TextualListCtrl::OnHeaderContextMenu(const QPoint& point)
{
    view_.ShowTableViewMenu(view_.mapFromGlobal(horizontalHeader()->mapToGlobal(point)));
}

std::vector<ObjectId> TextualListCtrl::SelectedIds() const
{
    std::vector<ObjectId> ids;
    if (!selectionModel())
        return ids;
    // By runs of rows: a selection of a million rows is a few ranges.
    const RowRuns runs = selection_ ? selection_->Rows() : RunsOf(selectionModel()->selection());
    const TextualRowIds rows = model_->RowIds();
    ids.reserve(RowsIn(runs));
    // One id for each selected row, in the order of the runs. A run reaching past the model's ids
    // is cut off there rather than read beyond the end.
    for (const RowRun& run : runs)
        for (int row = run.first; row <= run.last && static_cast<size_t>(row) < rows.Rows(); ++row)
            ids.push_back(rows[static_cast<size_t>(row)]);
    return ids;
}

bool TextualListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    // One entry per distinct item data: rows of one object in two intervals
    // differ in their sub-index and count twice.
    std::set<ObjectId> entries;
    // Rows whose id is 0 or kNoObjectId add nothing. The set hands the entries on sorted by id,
    // not in the order of the rows.
    for (ObjectId id : SelectedIds())
        if (id != 0 && id != kNoObjectId)
            entries.insert(id);
    return PutObjectTextsOnDataSource(data, entries);
}

bool TextualListCtrl::CopySelectionToClipboard() const
{
    ClipboardData data;
    // With nothing to copy, the clipboard keeps what it holds.
    if (!PutSelectionOnDataSource(data))
        return false;
    // The clipboard takes ownership of the data, hence the release.
    QApplication::clipboard()->setMimeData(ToMimeData(data).release());
    return true;
}

void TextualListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The event may come from the viewport or the frame: global positions
    // hold for both. From the keyboard, the current row is meant.
    QModelIndex index;
    QPoint viewPoint = view_.mapFromGlobal(event->globalPos());
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        // The current row counts only if it is selected, and the menu then opens at the middle of
        // its cell. Otherwise the view's own menu appears at the event's position.
        if (index.isValid() && selectionModel()->isRowSelected(index.row(), {}))
            viewPoint = viewport()->mapTo(&view_, visualRect(index).center());
        else
            index = {};
    } else {
        index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    }
    if (index.isValid())
        view_.ShowTableObjectMenu(model_->RowId(index.row()), viewPoint);
    else
        view_.ShowTableViewMenu(viewPoint);
    event->accept();
}

void TextualListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const std::vector<ObjectId> ids = SelectedIds();
    // Acts on the first id of the selection, without its sub-index. The item view's handler is not
    // run, so it sends no signals for the double click.
    if (!ids.empty())
        CurrentTextualServices().ShowObjectNssdcPage(ClearIdSubIndex(ids.front()));
    event->accept();
}

void TextualListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopySelectionToClipboard();
        return;
    }
    // Select All and the keys that move through rows go straight to the item view; view_.OnListKey
    // is never offered them. Other keys reach the item view only if the view declines them.
    if (event->matches(QKeySequence::SelectAll) || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
        event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home ||
        event->key() == Qt::Key_End) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    if (view_.OnListKey(event))
        return;
    QAbstractItemView::keyPressEvent(event);
}

void TextualListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Both flags start afresh with every press, in case the last one ended without a release
    // arriving here.
    dragArmed_ = false;
    dragged_ = false;
    // Shift extends the selection, so such a press never prepares a drag. Neither does a press on
    // a row not yet selected: the item view selects that row, and moving on sweeps a selection.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && selectionModel()) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // The press keeps the selection (the list's drag flags tell the
        // item view so); Ctrl's toggle waits for the release too.
        dragArmed_ = index.isValid() && CellSelected(index);
        dragPressPoint_ = event->position().toPoint();
    }
    QAbstractItemView::mousePressEvent(event);
}

void TextualListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (dragArmed_ && (event->buttons() & Qt::LeftButton)) {
        // Until the pointer has moved the system's drag distance the event stops here, so a
        // slightly unsteady click neither drags nor sweeps.
        if ((event->position().toPoint() - dragPressPoint_).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        dragArmed_ = false;
        // Lets mouseReleaseEvent know that this press became a drag; the item view's handling of
        // the release could otherwise change the selection.
        dragged_ = true;
        startDrag(model_->supportedDragActions());
        setState(NoState);
        return;
    }
    dragArmed_ = false;
    // With a button held and no drag under way the pointer sweeps a
    // selection: the item view would otherwise list every selected cell to
    // decide on a drag of its own (millions after Ctrl+A) and drag the row
    // the press just selected.
    if (event->buttons() != Qt::NoButton && state() == NoState)
        setState(DragSelectingState);
    QAbstractItemView::mouseMoveEvent(event);
}

void TextualListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    dragArmed_ = false;
    // Reads and clears the flag in one step, so that it holds for one release only.
    if (std::exchange(dragged_, false)) {
        // The end of a drag: the selection stays as it was dragged.
        setState(NoState);
        event->accept();
        return;
    }
    QAbstractItemView::mouseReleaseEvent(event);
}

void TextualListCtrl::startDrag(Qt::DropActions)
{
    ClipboardData data;
    // The view decides what the dragged rows carry; if it puts nothing in, no drag starts.
    if (!view_.PutDraggedRowsOnDataSource(data))
        return;
    DragClipboardData(this, data);
}

bool TextualListCtrl::viewportEvent(QEvent* event)
{
    // A view's own tooltip at the pointer (e.g. over one bar of a chart).
    if (event->type() == QEvent::ToolTip && model_->Result()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QRect cell = visualRect(index);
            // The row shown is mapped to its row in the result, since the two need not agree.
            const QString tip = view_.GetCellToolTip(*model_->Result(), model_->ResultRow(index.row()), index.column(),
                                                     cell, help->pos());
            if (!tip.isEmpty()) {
                // The tip goes once the pointer leaves the cell's rectangle, or after 30 seconds.
                // With an empty tip the event goes on to the item view.
                QToolTip::showText(help->globalPos(), tip, viewport(), cell, 30000);
                return true;
            }
        }
    }
    // The row under the pointer, as the style may show it.
    switch (event->type()) {
    case QEvent::HoverEnter:
    // Kept as a persistent index, so it stays with its cell when rows move; DrawCell compares each
    // cell with it. Over no cell it becomes invalid.
    case QEvent::HoverMove: hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()); break;
    case QEvent::HoverLeave:
    case QEvent::Leave: hover_ = QPersistentModelIndex(); break;
    default: break;
    }
    return QAbstractItemView::viewportEvent(event);
}
