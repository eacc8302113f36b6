#include "views/framework/tables/TextualListCtrl.h"

#include "ui/ClipboardMime.h"
#include "ui/ColorRefs.h"
#include "ui/RowRangeSelection.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <numeric>
#include <set>
#include <span>
#include <utility>

namespace {

// Rows by ObjectId for one publication: open addressing over a power-of-two
// table of (id, row) pairs, a fraction of a node-based map's cost for the
// hundreds of thousands of rows of the largest tables. The first row
// inserted for an id stays.
class RowsById {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit RowsById(size_t count)
    {
        size_t capacity = 16;
        int bits = 4;
        while (capacity < 2 * count) {
            capacity *= 2;
            ++bits;
        }
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = 64 - bits;
    }
    void Insert(ObjectId id, size_t row)
    {
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.row == kNone) {
                slot.id = id;
                slot.row = static_cast<uint32_t>(row);
                return;
            }
            if (slot.id == id)
                return;
        }
    }
    // The row of an id, or kNone.
    uint32_t Find(ObjectId id) const
    {
        for (size_t i = Home(id);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.row == kNone || slot.id == id)
                return slot.row;
        }
    }

private:
    struct Slot {
        ObjectId id = 0;
        uint32_t row = kNone;
    };
    // Fibonacci hashing: neighbouring ids land far apart.
    size_t Home(ObjectId id) const { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> shift_); }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 60;
};

// The first row of each wanted id among the ids given row by row (-1 for an
// id not there): one pass over the rows, the wanted ones in a small table.
template <typename IdOfRow>
std::vector<int> FirstRowsOf(const std::vector<ObjectId>& wanted, size_t rows, IdOfRow idOfRow)
{
    std::vector<int> found(wanted.size(), -1);
    if (wanted.empty())
        return found;
    RowsById index(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        index.Insert(wanted[i], i);
    std::vector<int> rowOfSlot(wanted.size(), -1);
    size_t missing = wanted.size();
    for (size_t row = 0; row < rows && missing > 0; ++row) {
        const uint32_t slot = index.Find(idOfRow(row));
        if (slot != RowsById::kNone && rowOfSlot[slot] < 0) {
            rowOfSlot[slot] = static_cast<int>(row);
            --missing;
        }
    }
    // Repeated wanted ids share the slot of their first mention.
    for (size_t i = 0; i < wanted.size(); ++i)
        found[i] = rowOfSlot[index.Find(wanted[i])];
    return found;
}

} // namespace

// ---- Model ---------------------------------------------------------------------

TextualTableModel::TextualTableModel(ViewBaseTextual& view, QObject* parent)
    : QAbstractTableModel(parent), view_(view), columns_(view.GetColumnCount())
{
    RefreshHeadings();
    // A timer, not a posted call: input and the other timers get their turn
    // between two batches.
    appendTimer_.setSingleShot(true);
    appendTimer_.setInterval(0);
    connect(&appendTimer_, &QTimer::timeout, this, &TextualTableModel::AppendBatch);
}

void TextualTableModel::RefreshHeadings()
{
    headings_.clear();
    for (int column = 0; column < columns_; ++column)
        headings_.push_back(view_.GetColumnHeading(column));
    if (columns_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void TextualTableModel::InsertColumnAt(int column)
{
    const int count = view_.GetColumnCount();
    if (count != columns_ + 1 || column < 0 || column > columns_) {
        // Not one insertion: start over.
        beginResetModel();
        columns_ = count;
        endResetModel();
    } else {
        beginInsertColumns({}, column, column);
        columns_ = count;
        endInsertColumns();
    }
    RefreshHeadings();
}

void TextualTableModel::RemoveColumnAt(int column)
{
    const int count = view_.GetColumnCount();
    if (count != columns_ - 1 || column < 0 || column >= columns_) {
        beginResetModel();
        columns_ = count;
        endResetModel();
    } else {
        beginRemoveColumns({}, column, column);
        columns_ = count;
        endRemoveColumns();
    }
    RefreshHeadings();
}

int TextualTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_);
}

int TextualTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TextualTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !result_ || index.row() >= rowCount())
        return {};
    const size_t row = ResultRow(index.row());
    switch (role) {
    case Qt::DisplayRole: return view_.GetCellText(*result_, row, index.column());
    case Qt::ToolTipRole: {
        const QString tip = view_.GetRowInfoTip(*result_, row);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default: return {};
    }
}

QVariant TextualTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        static_cast<size_t>(section) < headings_.size())
        return headings_[static_cast<size_t>(section)];
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QAbstractTableModel::headerData(section, orientation, role);
}

ObjectId TextualTableModel::RowId(int row) const
{
    if (!result_ || row < 0 || row >= rowCount())
        return kNoObjectId;
    return view_.GetRowId(*result_, ResultRow(row));
}

int TextualTableModel::RowOf(ObjectId id) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (RowId(row) == id)
            return row;
    return -1;
}

void TextualTableModel::SetResult(std::shared_ptr<const ViewResult> result)
{
    // What is not in the list yet is of the result being replaced.
    DropPendingRows();
    const size_t count = result ? view_.GetRowCount(*result) : 0;
    const bool workerOrder = result && view_.ResultRowOrder(*result).has_value();
    workerOrder_ = workerOrder;
    if (workerOrder) {
        // The rows come in the order to show; the selection and the current
        // row follow their ids.
        TakeInOrder(std::move(result), {}, count);
        return;
    }
    // The usual recalculation: the same ids in the same rows of the result.
    // Every row keeps its place, and so do the selection and current row.
    if (result_ && result && count == rows_) {
        bool same = true;
        for (size_t row = 0; row < count && same; ++row)
            same = view_.GetRowId(*result_, row) == view_.GetRowId(*result, row);
        if (same) {
            result_ = std::move(result);
            RepaintAll();
            emit RowsComplete();
            return;
        }
    }

    // Where each id was shown before.
    RowsById previous(rows_);
    for (size_t row = 0; row < rows_; ++row)
        previous.Insert(view_.GetRowId(*result_, ResultRow(static_cast<int>(row))), row);

    std::vector<size_t> fresh;
    // The result's rows shown before, by the row they were shown in (rows
    // of one id in result order), counted out without a comparison sort.
    std::vector<uint32_t> oldRowOf(count, RowsById::kNone);
    std::vector<uint32_t> keptPerOldRow(rows_ + 1, 0);
    for (size_t row = 0; row < count; ++row) {
        const uint32_t oldRow = previous.Find(view_.GetRowId(*result, row));
        if (oldRow == RowsById::kNone) {
            fresh.push_back(row);
        } else {
            oldRowOf[row] = oldRow;
            ++keptPerOldRow[oldRow + 1];
        }
    }
    for (size_t i = 1; i < keptPerOldRow.size(); ++i)
        keptPerOldRow[i] += keptPerOldRow[i - 1];
    std::vector<size_t> order(count);
    // New rows come first, as rows inserted at the top; the sort places them.
    std::copy(fresh.rbegin(), fresh.rend(), order.begin());
    for (size_t row = 0; row < count; ++row)
        if (const uint32_t oldRow = oldRowOf[row]; oldRow != RowsById::kNone)
            order[fresh.size() + keptPerOldRow[oldRow]++] = row;

    TakeInOrder(std::move(result), std::move(order), count);
}

std::vector<size_t> TextualTableModel::Order() const
{
    if (!order_.empty())
        return order_;
    std::vector<size_t> order(total_);
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
}

void TextualTableModel::DropPendingRows()
{
    if (rows_ >= total_)
        return;
    appendTimer_.stop();
    total_ = rows_;
    if (!order_.empty())
        order_.resize(rows_);
}

void TextualTableModel::ShowRowsUpTo(size_t rows)
{
    rows = std::min(rows, total_);
    if (rows <= rows_)
        return;
    beginInsertRows({}, static_cast<int>(rows_), static_cast<int>(rows) - 1);
    rows_ = rows;
    endInsertRows();
    if (rows_ == total_) {
        appendTimer_.stop();
        emit RowsComplete();
    }
}

void TextualTableModel::AppendBatch()
{
    ShowRowsUpTo(rows_ + kRowBatch);
    if (rows_ < total_)
        appendTimer_.start();
}

void TextualTableModel::TakeInOrder(std::shared_ptr<const ViewResult> result, std::vector<size_t> order, size_t count)
{
    // The first rows, or fewer than before: start over (the list puts its
    // selection back by id once every row is in). More rows than before only
    // appends the new ones: a reset has the row header drop and rebuild an
    // entry per row (over a million for a Passes view of the whole
    // catalogue) on the window's thread.
    if (count < rows_ || rows_ == 0 || count == 0) {
        beginResetModel();
        result_ = std::move(result);
        order_ = std::move(order);
        total_ = count;
        rows_ = std::min(count, kRowBatch);
        endResetModel();
        if (rows_ < total_)
            appendTimer_.start();
        else
            emit RowsComplete();
        return;
    }
    const size_t previousRows = rows_;
    // The id of a row of the new result in the new order.
    const std::span<const ObjectId> newRowIds =
        order.empty() ? view_.ResultRowIds(*result) : std::span<const ObjectId>();
    const auto newIdOf = [&](size_t row) {
        if (newRowIds.size() == count)
            return newRowIds[row];
        return view_.GetRowId(*result, order.empty() ? row : order[row]);
    };
    // A batch of the new rows now, and as many more as the rows with a
    // persistent index (selection, current) need to be shown again.
    size_t shown = std::min(count, rows_ + kRowBatch);
    if (shown < count) {
        std::vector<ObjectId> kept;
        for (const QModelIndex& index : persistentIndexList())
            kept.push_back(RowId(index.row()));
        for (const int row : FirstRowsOf(kept, count, newIdOf))
            if (row >= 0)
                shown = std::max(shown, static_cast<size_t>(row) + 1);
    }
    const bool grows = shown > rows_;
    if (grows)
        beginInsertRows({}, static_cast<int>(rows_), static_cast<int>(shown) - 1);
    const std::shared_ptr<const ViewResult> previous = std::exchange(result_, std::move(result));
    const std::vector<size_t> previousOrder = std::exchange(order_, std::move(order));
    total_ = count;
    rows_ = shown;
    if (grows)
        endInsertRows();
    // Persistent indexes (selection, current) follow their ids, read from
    // the rows they were shown in.
    emit layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    std::vector<ObjectId> ids;
    ids.reserve(static_cast<size_t>(from.size()));
    for (const QModelIndex& index : from) {
        const auto row = static_cast<size_t>(index.row());
        if (row >= previousRows)
            ids.push_back(RowId(index.row()));
        else
            ids.push_back(view_.GetRowId(*previous, previousOrder.empty() ? row : previousOrder[row]));
    }
    // The worker's ids side by side, when it kept them: a few megabytes to
    // read instead of every row.
    const std::span<const ObjectId> rowIds =
        order_.empty() ? view_.ResultRowIds(*result_) : std::span<const ObjectId>();
    const std::vector<int> rows =
        rowIds.size() == total_
            ? FirstRowsOf(ids, rows_, [rowIds](size_t row) { return rowIds[row]; })
            : FirstRowsOf(ids, rows_, [this](size_t row) {
                  return view_.GetRowId(*result_, ResultRow(static_cast<int>(row)));
              });
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int row = rows[static_cast<size_t>(i)];
        to.push_back(row < 0 ? QModelIndex() : index(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
    RepaintAll();
    if (rows_ < total_)
        appendTimer_.start();
    else
        emit RowsComplete();
}

void TextualTableModel::Sort()
{
    if (!result_ || total_ < 2 || workerOrder_)
        return;
    if (order_.empty())
        order_ = Order();
    const ViewResult& result = *result_;
    // The view's order, then the row id: rows the column calls equal (no
    // value, one name) stand in the same order whatever order the results
    // came in. A strict weak ordering, so the check of neighbours below
    // holds for the whole list.
    const auto before = [&](size_t a, size_t b) {
        const int order = view_.CompareRows(result, a, b);
        if (order != 0)
            return order < 0;
        return view_.GetRowId(result, a) < view_.GetRowId(result, b);
    };
    if (std::is_sorted(order_.begin(), order_.end(), before))
        return;
    std::vector<size_t> sorted = order_;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    std::vector<int> rowOf;
    if (!persistentIndexList().isEmpty()) {
        rowOf.assign(view_.GetRowCount(result), -1);
        for (size_t row = 0; row < sorted.size(); ++row)
            rowOf[sorted[row]] = static_cast<int>(row);
        // A row with a persistent index sorted beyond the rows in the list
        // yet: the list gets the rows up to it.
        int last = -1;
        for (const QModelIndex& index : persistentIndexList())
            last = std::max(last, rowOf[ResultRow(index.row())]);
        if (last >= 0)
            ShowRowsUpTo(static_cast<size_t>(last) + 1);
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to.push_back(this->index(rowOf[ResultRow(index.row())], index.column()));
        order_ = std::move(sorted);
        changePersistentIndexList(from, to);
    } else {
        order_ = std::move(sorted);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TextualTableModel::RepaintAll()
{
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1), {Qt::DisplayRole});
}

// ---- Cell painting -----------------------------------------------------------------

TextualCellLayout LayoutTextualCell(const QString& text, const QFontMetrics& metrics, const QRect& cell)
{
    TextualCellLayout layout;
    const int ascent = metrics.ascent();
    layout.textRect = cell.adjusted(ascent / 2, 0, -(ascent / 4), 0);
    // A row lower than the font shows a dash per character.
    layout.text = cell.height() < metrics.ascent() + metrics.descent()
                      ? QString(text.size(), QChar(0x2014))
                      : text;
    layout.ellipsis = metrics.horizontalAdvance(layout.text) > layout.textRect.width();
    return layout;
}

TextualCellDelegate::TextualCellDelegate(ViewBaseTextual& view, QObject* parent)
    : QStyledItemDelegate(parent), view_(view)
{
}

void TextualCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const auto* model = static_cast<const TextualTableModel*>(index.model());
    const std::shared_ptr<const ViewResult>& result = model->Result();
    if (!result)
        return;
    const size_t row = model->ResultRow(index.row());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect cell = option.rect;
    const QColor grid = option.palette.color(QPalette::Button);
    painter->save();
    const TextualRowKind kind = view_.GetRowKind(*result, row);
    // Until the colours are first read the rows show the plain background.
    const bool plain = kind == TextualRowKind::Plain || !view_.PaintColorsRead();
    const TextualCellColors colors =
        plain ? TextualCellColors{view_.PaintColors().normal, 0} : view_.GetCellColors(*result, row, index.column(), selected);
    const QColor background = ColorFromRef(colors.background);
    if (!plain && view_.PaintCell(*painter, cell, *result, row, index.column(), index.row(), selected)) {
        painter->restore();
        return;
    }
    painter->fillRect(cell, background);
    if (!plain) {
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        const TextualCellLayout layout = LayoutTextualCell(model->data(index).toString(), metrics, cell);
        painter->setPen(ColorFromRef(colors.text));
        painter->setClipRect(cell);
        painter->drawText(layout.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.text);
        if (layout.ellipsis) {
            // "..." over the end of the text, on the cell's background.
            const QString dots = QStringLiteral("...");
            const int width = metrics.horizontalAdvance(dots);
            const QRect end(layout.textRect.right() - width + 1, cell.top(), width + (cell.right() - layout.textRect.right()),
                            cell.height());
            painter->fillRect(end, background);
            painter->drawText(layout.textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, dots);
        }
        painter->setClipping(false);
    }
    // One-pixel grid at the right and bottom of each cell (the table's own
    // grid is off).
    painter->setPen(grid);
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

// ---- List -------------------------------------------------------------------------------

TextualListCtrl::TextualListCtrl(ViewBaseTextual& view) : QTableView(&view), view_(view)
{
    setObjectName(QStringLiteral("1148"));
    model_ = new TextualTableModel(view, this);
    delegate_ = new TextualCellDelegate(view, this);
    setModel(model_);
    setItemDelegate(delegate_);
    ApplyFont(view.GetTableFont());
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = horizontalHeader();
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
    connect(header, &QHeaderView::sectionResized, this, &TextualListCtrl::OnSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &TextualListCtrl::OnSectionMoved);
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { view_.OnColumnClick(logical); });
    connect(header, &QHeaderView::customContextMenuRequested, this, &TextualListCtrl::OnHeaderContextMenu);
    // Across a reset (rows came or went) the selection follows the ids.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A selection still to be put back stays wanted, with what was
        // selected since.
        const std::vector<ObjectId> selected = SelectedIds();
        if (!restorePending_)
            keptSelection_.clear();
        keptSelection_.insert(keptSelection_.end(), selected.begin(), selected.end());
        if (currentIndex().isValid() || !restorePending_) {
            keptCurrent_ = currentIndex().isValid() ? model_->RowId(currentIndex().row()) : kNoObjectId;
            keptCurrentColumn_ = currentIndex().isValid() ? currentIndex().column() : 0;
        }
        restorePending_ = true;
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (!model_->RowsPending())
            RestoreSelection();
    });
    connect(model_, &TextualTableModel::RowsComplete, this, [this] {
        if (restorePending_)
            RestoreSelection();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &TextualListCtrl::ScheduleWiden);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TextualListCtrl::ScheduleWiden);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TextualListCtrl::ScheduleWiden);
    // A recalculation with the same rows brings new values in place.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TextualListCtrl::ScheduleWiden);
}

void TextualListCtrl::RestoreSelection()
{
    restorePending_ = false;
    QItemSelectionModel* selection = selectionModel();
    if (!selection || model_->columnCount() == 0 || (keptSelection_.empty() && keptCurrent_ == kNoObjectId)) {
        keptSelection_.clear();
        keptCurrent_ = kNoObjectId;
        return;
    }
    // The current row's id last among the wanted ones.
    std::vector<ObjectId> wanted = keptSelection_;
    wanted.push_back(keptCurrent_);
    std::vector<int> found = FirstRowsOf(wanted, static_cast<size_t>(model_->rowCount()),
                                         [this](size_t row) { return model_->RowId(static_cast<int>(row)); });
    if (keptCurrent_ != kNoObjectId && found.back() >= 0)
        selection->setCurrentIndex(model_->index(found.back(), keptCurrentColumn_), QItemSelectionModel::NoUpdate);
    // Neighbouring rows as one range: a kept selection of thousands of rows
    // stays cheap to put back, look up and paint.
    found.pop_back();
    const QItemSelection rows = RowRangeSelection(*model_, std::move(found));
    if (!rows.isEmpty())
        selection->select(rows, QItemSelectionModel::Select);
    keptSelection_.clear();
    keptCurrent_ = kNoObjectId;
}

TextualListCtrl::~TextualListCtrl() = default;

void TextualListCtrl::ApplyFont(const QFont& font)
{
    setFont(font);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    ScheduleWiden();
}

void TextualListCtrl::FitColumnQuietly(int column, int width)
{
    if (column < 0)
        return;
    if (static_cast<size_t>(column) >= fitted_.size())
        fitted_.resize(static_cast<size_t>(column) + 1, false);
    fitted_[static_cast<size_t>(column)] = true;
    ResizeColumnQuietly(column, std::max(width, horizontalHeader()->sectionSizeHint(column)));
    ScheduleWiden();
}

void TextualListCtrl::ScheduleWiden()
{
    if (widenPending_)
        return;
    widenPending_ = true;
    QTimer::singleShot(0, this, [this] {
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
    const int columns = std::min(model_->columnCount(), static_cast<int>(fitted_.size()));
    const int rows = model_->rowCount();
    std::vector<int> sample;
    const int step = std::max(1, rows / kSampleRows);
    for (int row = 0; row < rows; row += step)
        sample.push_back(row);
    const int firstShown = rowAt(0);
    if (firstShown >= 0) {
        const int lastShown = rowAt(viewport()->height() - 1);
        for (int row = firstShown; row <= (lastShown < 0 ? rows - 1 : lastShown) && row < rows; ++row)
            sample.push_back(row);
    }
    const QFontMetrics metrics(font());
    // The cell's text margins (LayoutTextualCell) and its grid line.
    const int margins = metrics.ascent() / 2 + metrics.ascent() / 4 + 2;
    for (int column = 0; column < columns; ++column) {
        if (!fitted_[static_cast<size_t>(column)] || isColumnHidden(column))
            continue;
        int widest = horizontalHeader()->sectionSizeHint(column);
        for (int row : sample)
            widest = std::max(widest, metrics.horizontalAdvance(model_->data(model_->index(row, column)).toString()) +
                                          margins);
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
    quiet_ = true;
    setColumnWidth(column, width);
    quiet_ = false;
}

void TextualListCtrl::SetColumnOrderQuietly(const std::vector<int>& order)
{
    quiet_ = true;
    QHeaderView* header = horizontalHeader();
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
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        ids.push_back(model_->RowId(index.row()));
    return ids;
}

bool TextualListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    // One entry per distinct item data: rows of one object in two intervals
    // differ in their sub-index and count twice.
    std::set<ObjectId> entries;
    for (ObjectId id : SelectedIds())
        if (id != 0 && id != kNoObjectId)
            entries.insert(id);
    return PutObjectTextsOnDataSource(data, entries);
}

bool TextualListCtrl::CopySelectionToClipboard() const
{
    ClipboardData data;
    if (!PutSelectionOnDataSource(data))
        return false;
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
    if (event->matches(QKeySequence::SelectAll) || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
        event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home ||
        event->key() == Qt::Key_End) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (view_.OnListKey(event))
        return;
    QTableView::keyPressEvent(event);
}

void TextualListCtrl::startDrag(Qt::DropActions)
{
    ClipboardData data;
    if (!PutSelectionOnDataSource(data))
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
            const QString tip = view_.GetCellToolTip(*model_->Result(), model_->ResultRow(index.row()), index.column(),
                                                     cell, help->pos());
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, viewport(), cell, 30000);
                return true;
            }
        }
    }
    return QTableView::viewportEvent(event);
}
