/*
 * Keeps a flat table of texts and object ids and shows it through a tree view without branches,
 * adding column fitting, sorting, copying and dragging. Row changes go through the model, whose
 * insert, remove, reset and data signals lead back to ScheduleFit, so a burst of changes costs one
 * fit. Sort works out an order from texts or numeric keys and hands it to the model, which moves
 * the persistent indexes along, so that selection and current row follow their rows. Copy and drag
 * both take their payload from the derived list's PutSelectionOnDataSource and stop when it puts
 * nothing.
 */
#include "ui/ObjectListCtrl.h"

#include "ui/ClipboardMime.h"
#include "model/instances/ClipboardFormats.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Divisor for the sampling step in NeededColumnWidth, not a limit on the rows a list may hold.
constexpr int kSampleRows = 200;

} // namespace

// The rows of one list, flat: a record per row, the column titles, and the
// rows' ids indexed on demand.
class ObjectListModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A valid parent is a cell, and cells have no children; answering 0 there is what keeps
        // the tree flat.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !Valid(index.row()))
            return {};
        // A row may carry fewer texts than there are columns; value() then gives an empty string
        // instead of failing.
        return rows_[static_cast<size_t>(index.row())].texts.value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Titles left-aligned: the header's default alignment.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return titles_.value(section);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // ItemNeverHasChildren spares the view from asking each row whether it can be expanded.
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    bool Valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
    // Unchecked access: callers test Valid(row) first.
    const ObjectListRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    const QStringList& Titles() const { return titles_; }

    // With an unchanged number of columns only the header is told, so rows, selection and scroll
    // position stay. A different number changes the shape of the table, which needs a full reset,
    // and that drops the selection.
    void SetTitles(const QStringList& titles)
    {
        if (titles.size() == titles_.size()) {
            titles_ = titles;
            if (!titles_.isEmpty())
                emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(titles_.size()) - 1);
            return;
        }
        beginResetModel();
        titles_ = titles;
        endResetModel();
    }

    void SetRows(std::vector<ObjectListRow> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        // Cleared before endResetModel, because a slot on the reset signal may already call RowOf
        // and must not get rows of the old table.
        ids_.clear();
        endResetModel();
    }

    void Insert(int at, std::vector<ObjectListRow> rows)
    {
        if (rows.empty())
            return;
        // A position outside the list is pulled to its nearer end, so any value inserts somewhere
        // valid.
        at = std::clamp(at, 0, static_cast<int>(rows_.size()));
        // The last row is inclusive: three rows inserted at 5 are announced as 5 to 7. An empty
        // batch would give a last row before the first, hence the early return above.
        beginInsertRows(QModelIndex(), at, at + static_cast<int>(rows.size()) - 1);
        rows_.insert(rows_.begin() + at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        ids_.clear();
        endInsertRows();
    }

    void Remove(int row)
    {
        if (!Valid(row))
            return;
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        // Every row below the removed one has moved up by one, so the whole index is stale, not
        // just one entry.
        ids_.clear();
        endRemoveRows();
    }

    // Short rows are padded up to the column: a row with one text that gets column 3 set grows to
    // four texts. The id index stays, as no row moves and no id changes.
    void SetText(int row, int column, const QString& text)
    {
        if (!Valid(row) || column < 0)
            return;
        QStringList& texts = rows_[static_cast<size_t>(row)].texts;
        while (texts.size() <= column)
            texts.append(QString());
        // An equal text sends no signal, which also saves the column fit that dataChanged would
        // schedule.
        if (texts[column] == text)
            return;
        texts[column] = text;
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }

    // order[i]: the row that becomes row i; every row once.
    void Reorder(const std::vector<int>& order)
    {
        // Only the length is checked here. The caller must pass a true permutation, since each
        // record is moved out of its old place and could not be taken a second time.
        if (order.size() != rows_.size())
            return;
        // Must come before persistentIndexList is read: views and selection models may create the
        // persistent indexes they want carried over in answer to this signal.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> newRow(rows_.size());
        std::vector<ObjectListRow> ordered;
        ordered.reserve(rows_.size());
        for (size_t i = 0; i < order.size(); ++i) {
            // The inverse of order, from old row to new. For order {2, 0, 1} it becomes {1, 2, 0}:
            // old row 0 is now row 1, old row 2 is now row 0.
            newRow[static_cast<size_t>(order[i])] = static_cast<int>(i);
            ordered.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
        }
        rows_ = std::move(ordered);
        ids_.clear();
        // These indexes still hold old row numbers; each is mapped through newRow with its column
        // kept. This is how selection and current row stay with their records.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to.append(this->index(newRow[static_cast<size_t>(index.row())], index.column()));
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    int RowOf(ObjectId id) const
    {
        // The first look-up after a change pays for one pass over all rows; further ones are plain
        // hash look-ups until a change clears the index again.
        if (ids_.isEmpty() && !rows_.empty()) {
            ids_.reserve(static_cast<qsizetype>(rows_.size()));
            // Backwards, so that the first row of an id is the one kept.
            for (int row = static_cast<int>(rows_.size()) - 1; row >= 0; --row)
                ids_.insert(rows_[static_cast<size_t>(row)].id, row);
        }
        return ids_.value(id, -1);
    }

private:
    std::vector<ObjectListRow> rows_;
    QStringList titles_;
    mutable QHash<ObjectId, int> ids_; // empty: build again
};

// Wires the model's signals to ScheduleFit. Reordering sends layoutChanged, which is not among
// them, so a sort leaves the column widths alone.
ObjectListCtrl::ObjectListCtrl(QWidget* parent) : QTreeView(parent), rows_(new ObjectListModel(this))
{
    setModel(rows_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row and reuse its height, which matters with tens of thousands of
    // rows.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this the header emits no sectionClicked signal to sort by.
    header()->setSectionsClickable(true);
    // A stretched last section would override the width that FitColumns or InitColumnSamples gives
    // the last column.
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setDragEnabled(false);
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &ObjectListCtrl::ScheduleFit);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &ObjectListCtrl::ScheduleFit);
    connect(rows_, &QAbstractItemModel::modelReset, this, &ObjectListCtrl::ScheduleFit);
    connect(rows_, &QAbstractItemModel::dataChanged, this, &ObjectListCtrl::ScheduleFit);
    // Ctrl+C is ours before the list's own copy and before any shortcut.
    installEventFilter(this);
}

ObjectListCtrl::~ObjectListCtrl()
{
    // The model goes with the list; its signals must not reach it while it does.
    disconnect(rows_, nullptr, this, nullptr);
}

// The cast is valid only for key events, so callers check the event type first. Further modifiers
// do not matter: Ctrl+Shift+C counts as well.
bool ObjectListCtrl::IsCopyKey(const QEvent& event)
{
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_C && key.modifiers().testFlag(Qt::ControlModifier);
}

bool ObjectListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        // Claimed only while rows are selected; with none, a window shortcut on Ctrl+C keeps
        // working.
        if (event->type() == QEvent::ShortcutOverride && IsCopyKey(*event) && GetSelectedCount() > 0) {
            // The key press comes to the list instead of a window shortcut.
            event->accept();
            return true;
        }
        // The copy itself is the last condition. When it puts nothing, the key goes on to the tree
        // view's own handling.
        if (event->type() == QEvent::KeyPress && IsCopyKey(*event) && CopySelectedToClipboard()) {
            event->accept();
            return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

// ---- Columns -------------------------------------------------------------------------

void ObjectListCtrl::SetTitles(const QStringList& titles) { rows_->SetTitles(titles); }

int ObjectListCtrl::ColumnCount() const { return rows_->columnCount(); }

QString ObjectListCtrl::ColumnTitle(int column) const { return rows_->Titles().value(column); }

// The flag is set before the titles, so that a reset caused by them already schedules a fit. The
// widths are cleared by hand because titles of the same number cause no reset and would leave the
// old measurements in use.
void ObjectListCtrl::InitColumnTitles(const QStringList& titles)
{
    equalColumns_ = true;
    neededWidths_.clear();
    SetTitles(titles);
    FitColumns();
}

void ObjectListCtrl::InitColumnSamples(const QStringList& titles, const QStringList& samples)
{
    // Turned off before the titles change, so that the reset signal schedules no fit; a fit still
    // pending finds the flag off and returns, leaving the sample widths alone.
    equalColumns_ = false;
    SetTitles(titles);
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QFontMetrics rows(font());
    const QFontMetrics titlesFont(header()->font());
    for (int i = 0; i < titles.size(); ++i) {
        // A column without a sample is sized by its title alone.
        const int sample = i < samples.size() ? rows.horizontalAdvance(samples[i]) : 0;
        setColumnWidth(i, std::max(sample, titlesFont.horizontalAdvance(titles[i])) + margin);
    }
}

// Fitted columns are asked for their title widths, not their present ones, because those already
// depend on the width of the list.
int ObjectListCtrl::PreferredColumnsWidth() const
{
    int width = 0;
    for (int i = 0; i < ColumnCount(); ++i)
        width += equalColumns_ ? header()->sectionSizeHint(i) : columnWidth(i);
    return width;
}

void ObjectListCtrl::ScheduleFit()
{
    // Dropped even when a fit is already pending or not wanted, so that no later fit works with
    // widths measured on old rows.
    neededWidths_.clear();
    if (fitPending_ || !equalColumns_)
        return;
    fitPending_ = true;
    // A zero timer runs once control is back in the event loop, after the whole burst of changes.
    // With this as its context, the call is cancelled if the list is destroyed first.
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        FitColumns();
    });
}

int ObjectListCtrl::NeededColumnWidth(int column) const
{
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    int widest = header()->sectionSizeHint(column);
    const QFontMetrics metrics(font());
    const int rows = RowCount();
    // Integer division: 50,000 rows give a step of 250, so 200 rows are measured; below 400 rows
    // the step is 1 and each row is measured.
    const int step = std::max(1, rows / kSampleRows);
    for (int row = 0; row < rows; row += step)
        widest = std::max(widest, metrics.horizontalAdvance(RowText(row, column)) + margin);
    return widest;
}

// The count check guards both the division by count and the maximum taken over the widths. Say 400
// pixels are available for four columns needing 150, 60, 60 and 60: an equal share of 100 is too
// small for the first, so the spare 70 gives 17 to each and the widths become 167, 77, 77 and 77.
void ObjectListCtrl::FitColumns()
{
    const int count = ColumnCount();
    if (!equalColumns_ || count <= 0)
        return;
    // Measurements survive from one resize to the next, so dragging the window edge costs
    // arithmetic only.
    if (static_cast<int>(neededWidths_.size()) != count) {
        neededWidths_.clear();
        for (int i = 0; i < count; ++i)
            neededWidths_.push_back(NeededColumnWidth(i));
    }
    // Room for the scroll bar is taken off whether or not it is showing, so the columns do not
    // jump when it appears.
    const int scroll = verticalScrollBar() ? verticalScrollBar()->sizeHint().width() : 0;
    const int available = width() - scroll - 3;
    const int each = std::max(20, available / count);
    const int needed = *std::max_element(neededWidths_.begin(), neededWidths_.end());
    if (needed <= each) {
        for (int i = 0; i < count; ++i)
            setColumnWidth(i, each);
        return;
    }
    int total = 0;
    for (int width : neededWidths_)
        total += width;
    // Never negative: when the needs exceed the available width, each column keeps what it needs
    // and the list scrolls sideways.
    const int spare = std::max(0, available - total) / count;
    for (int i = 0; i < count; ++i)
        setColumnWidth(i, neededWidths_[static_cast<size_t>(i)] + spare);
}

void ObjectListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
}

// ---- Rows ----------------------------------------------------------------------------

int ObjectListCtrl::RowCount() const { return rows_->rowCount(); }

QString ObjectListCtrl::RowText(int row, int column) const
{
    return rows_->Valid(row) ? rows_->Row(row).texts.value(column) : QString();
}

void ObjectListCtrl::SetRowText(int row, int column, const QString& text) { rows_->SetText(row, column, text); }

ObjectId ObjectListCtrl::IdOfRow(int row) const { return rows_->Valid(row) ? rows_->Row(row).id : kNoObjectId; }

int ObjectListCtrl::RowOf(ObjectId id) const { return rows_->RowOf(id); }

void ObjectListCtrl::SetRows(std::vector<ObjectListRow> rows) { rows_->SetRows(std::move(rows)); }

void ObjectListCtrl::AppendRows(std::vector<ObjectListRow> rows) { rows_->Insert(RowCount(), std::move(rows)); }

// Sort is stable, so rows with equal keys keep this newest-first order afterwards.
void ObjectListCtrl::SetRowsNewestFirst(std::vector<ObjectListRow> rows)
{
    std::reverse(rows.begin(), rows.end());
    rows_->SetRows(std::move(rows));
}

void ObjectListCtrl::RemoveRow(int row) { rows_->Remove(row); }

void ObjectListCtrl::ClearRows() { rows_->SetRows({}); }

void ObjectListCtrl::ReorderRows(const std::vector<int>& order) { rows_->Reorder(order); }

// Records the choice only; the rows move when Sort is called.
bool ObjectListCtrl::SetSortColumn(int column)
{
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        descending_ = false;
    }
    return descending_;
}

// By default each column sorts by its text; a derived list overrides this for its numeric columns.
bool ObjectListCtrl::NumericSortKey(int, int, double&) const { return false; }

int ObjectListCtrl::CompareNumbers(double a, double b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

void ObjectListCtrl::Sort()
{
    // Done before the early return, so the arrow is right even for a list too short to sort.
    if (header()->isSortIndicatorShown())
        header()->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int count = RowCount();
    if (sortColumn_ < 0 || sortColumn_ >= ColumnCount() || count < 2)
        return;
    struct Keyed {
        int row;
        bool numeric;
        double number;
        QString text; // case-folded: an ordinal comparison then ignores case
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(count));
    const int column = sortColumn_;
    for (int row = 0; row < count; ++row) {
        Keyed key{row, false, 0.0, {}};
        key.numeric = NumericSortKey(row, column, key.number);
        if (!key.numeric)
            key.text = RowText(row, column).toCaseFolded();
        keyed.push_back(std::move(key));
    }
    const bool descending = descending_;
    // Numbers come before texts in ascending order and after them in descending order. Descending
    // flips the comparison instead of reversing the result, so rows with equal keys keep their
    // present order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        int order = 0;
        if (a.numeric && b.numeric)
            order = CompareNumbers(a.number, b.number);
        else if (a.numeric != b.numeric)
            order = a.numeric ? -1 : 1;
        else
            order = a.text.compare(b.text);
        return descending ? order > 0 : order < 0;
    });
    std::vector<int> order;
    order.reserve(keyed.size());
    for (const Keyed& key : keyed)
        order.push_back(key.row);
    ReorderRows(order);
}

// ---- Selection and place -------------------------------------------------------------

std::vector<bool> ObjectListCtrl::SelectedRowFlags() const
{
    // A row is selected when its first cell is; ranges may overlap.
    std::vector<bool> chosen;
    // No selection gives an empty vector, not one full of false; callers loop over its own size.
    if (!selectionModel() || !selectionModel()->hasSelection())
        return chosen;
    const int count = RowCount();
    // One flag per row makes overlapping ranges harmless: rows 2-5 and 4-6 count as five rows, not
    // seven.
    chosen.assign(static_cast<size_t>(count), false);
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.left() == 0)
            for (int row = std::max(range.top(), 0); row <= range.bottom() && row < count; ++row)
                chosen[static_cast<size_t>(row)] = true;
    return chosen;
}

int ObjectListCtrl::GetSelectedCount() const
{
    const std::vector<bool> chosen = SelectedRowFlags();
    return static_cast<int>(std::count(chosen.begin(), chosen.end(), true));
}

bool ObjectListCtrl::IsRowSelected(int row) const
{
    return rows_->Valid(row) && selectionModel() && selectionModel()->isSelected(rows_->index(row, 0));
}

// Adds or removes this one row and leaves the rest of the selection as it is; the Rows flag widens
// the first cell to the whole row.
void ObjectListCtrl::SelectRow(int row, bool selected)
{
    if (!rows_->Valid(row) || !selectionModel())
        return;
    selectionModel()->select(rows_->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                      QItemSelectionModel::Rows);
}

std::vector<ObjectId> ObjectListCtrl::SelectedIds() const
{
    std::vector<ObjectId> ids;
    const std::vector<bool> chosen = SelectedRowFlags();
    for (size_t row = 0; row < chosen.size(); ++row)
        if (chosen[row])
            ids.push_back(IdOfRow(static_cast<int>(row)));
    return ids;
}

int ObjectListCtrl::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ObjectListCtrl::SetCurrentRow(int row)
{
    if (rows_->Valid(row) && selectionModel())
        selectionModel()->setCurrentIndex(rows_->index(row, 0), QItemSelectionModel::NoUpdate);
}

int ObjectListCtrl::RowAt(const QPoint& viewportPoint) const
{
    const QModelIndex at = indexAt(viewportPoint);
    return at.isValid() ? at.row() : -1;
}

QRect ObjectListCtrl::RowRect(int row) const
{
    if (!rows_->Valid(row) || ColumnCount() == 0)
        return {};
    const QRect first = visualRect(rows_->index(row, 0));
    const QRect last = visualRect(rows_->index(row, ColumnCount() - 1));
    return first.united(last);
}

void ObjectListCtrl::ScrollToRow(int row, ScrollHint hint)
{
    if (rows_->Valid(row))
        scrollTo(rows_->index(row, 0), hint);
}

// ---- Clipboard and drag --------------------------------------------------------------

bool ObjectListCtrl::CopySelectedToClipboard()
{
    ClipboardData data;
    // When nothing is put, the clipboard is not touched and keeps its old content.
    return PutSelectionOnDataSource(data) && CopyDataToClipboard(data);
}

bool ObjectListCtrl::CopyDataToClipboard(const ClipboardData& data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The clipboard takes ownership of the mime data, hence release().
    clipboard->setMimeData(ToMimeData(data).release());
    return true;
}

void ObjectListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Both flags start afresh with each press, in case the release of an earlier one never arrived
    // here.
    pressed_ = false;
    dragged_ = false;
    if (event->button() == Qt::LeftButton) {
        pressPoint_ = event->position().toPoint();
        // Only a press on a row can start a drag; on empty space the list
        // selects by sweeping as usual.
        pressed_ = RowAt(pressPoint_) >= 0;
    }
    QTreeView::mousePressEvent(event);
}

void ObjectListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button means the release was missed; the press is forgotten so that
    // it cannot start a drag later.
    if (!pressed_ || !event->buttons().testFlag(Qt::LeftButton)) {
        pressed_ = false;
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // The press selected its row (or kept a selection it lies in); the list
    // would now select the rows swept by the pointer, so that a drag carried
    // them instead of the selection the user made.
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the payload is built, so one press makes at most one attempt at a drag.
    pressed_ = false;
    ClipboardData data;
    if (!PutSelectionOnDataSource(data))
        return;
    // Set before the drag starts, so that a release arriving while it is still running is
    // swallowed too.
    dragged_ = true;
    DragClipboardData(this, data);
}

void ObjectListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    // The release that ends a drag is no click: a click on a selected row
    // would leave that row alone selected, one beside the rows would clear it.
    if (std::exchange(dragged_, false)) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}
