#include "views/framework/tables/TextualTableModel.h"

#include "views/framework/tables/ViewBaseTextual.h"

#include <algorithm>
#include <numeric>
#include <utility>

TextualTableModel::TextualTableModel(ViewBaseTextual& view, QObject* parent)
    : QAbstractTableModel(parent), view_(view), columns_(view.GetColumnCount())
{
    RefreshHeadings();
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
        ResetKeepingSelection([this, count] { columns_ = count; });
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
        ResetKeepingSelection([this, count] { columns_ = count; });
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

Qt::ItemFlags TextualTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

Qt::DropActions TextualTableModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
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
    return FirstRowsOf({id}).front();
}

std::vector<int> TextualTableModel::FirstRowsOf(const std::vector<ObjectId>& ids) const
{
    return RowIds().FirstRowsOf(ids);
}

void TextualTableModel::SetResult(std::shared_ptr<const ViewResult> result)
{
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
            return;
        }
    }

    // Where each id was first shown before.
    std::vector<ObjectId> shownIds(rows_);
    for (size_t row = 0; row < rows_; ++row)
        shownIds[row] = view_.GetRowId(*result_, ResultRow(static_cast<int>(row)));
    const TextualRowIndex previous(shownIds, TextualRowIndex::Digests::Left);

    std::vector<size_t> fresh;
    // The result's rows shown before, by the row they were shown in (rows
    // of one id in result order), counted out without a comparison sort.
    std::vector<int> oldRowOf(count, -1);
    std::vector<uint32_t> keptPerOldRow(rows_ + 1, 0);
    for (size_t row = 0; row < count; ++row) {
        const int oldRow = previous.FirstRowOf(view_.GetRowId(*result, row));
        if (oldRow < 0) {
            fresh.push_back(row);
        } else {
            oldRowOf[row] = oldRow;
            ++keptPerOldRow[static_cast<size_t>(oldRow) + 1];
        }
    }
    for (size_t i = 1; i < keptPerOldRow.size(); ++i)
        keptPerOldRow[i] += keptPerOldRow[i - 1];
    std::vector<size_t> order(count);
    // New rows come first, as rows inserted at the top; the sort places them.
    std::copy(fresh.rbegin(), fresh.rend(), order.begin());
    for (size_t row = 0; row < count; ++row)
        if (const int oldRow = oldRowOf[row]; oldRow >= 0)
            order[fresh.size() + keptPerOldRow[static_cast<size_t>(oldRow)]++] = row;

    TakeInOrder(std::move(result), std::move(order), count);
}

std::vector<size_t> TextualTableModel::Order() const
{
    if (!order_.empty())
        return order_;
    std::vector<size_t> order(rows_);
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
}

TextualRowIds TextualTableModel::RowIds() const
{
    return TextualRowIds(view_, result_, order_, rows_);
}

void TextualTableModel::TakeInOrder(std::shared_ptr<const ViewResult> result, std::vector<size_t> order, size_t count)
{
    // What was shown stays readable until the new rows are in: the
    // selection's and the persistent indexes' ids are read in it.
    const std::shared_ptr<const ViewResult> previous = result_;
    const std::vector<size_t> previousOrder = std::move(order_);
    const size_t previousRows = rows_;
    const TextualRowIds before(view_, previous, previousOrder, previousRows);
    // The same ids in the same rows, as the worker's indexes tell without a
    // look at the rows: only the values are new, nothing moves.
    if (order.empty() && previousOrder.empty() && count == previousRows && before.Index()) {
        const TextualRowIds now(view_, result, {}, count);
        if (now.Index() && now.Index()->OrderDigest() == before.Index()->OrderDigest()) {
            result_ = std::move(result);
            RepaintAll();
            return;
        }
    }
    if (selection_)
        keptSelection_.Take(*selection_);
    // The first rows, or fewer than before: start over, and put the
    // selection and the current row back by id. More rows than before only
    // appends the new ones, and the few persistent indexes (current row,
    // anchor, hovered row) follow their ids.
    if (count < rows_ || rows_ == 0 || count == 0) {
        const QModelIndex current = selection_ ? selection_->currentIndex() : QModelIndex();
        const ObjectId currentId = current.isValid() ? before[static_cast<size_t>(current.row())] : kNoObjectId;
        const int currentColumn = current.column();
        beginResetModel();
        result_ = std::move(result);
        order_ = std::move(order);
        rows_ = count;
        endResetModel();
        if (!selection_)
            return;
        const std::vector<ObjectId> find =
            currentId == kNoObjectId ? std::vector<ObjectId>{} : std::vector<ObjectId>{currentId};
        const std::vector<int> found = keptSelection_.Map(before, RowIds(), {}, find);
        keptSelection_.Apply(*selection_, *this);
        if (!found.empty() && found.front() >= 0 && columns_ > 0)
            RestoreCurrent(index(found.front(), std::min(currentColumn, columns_ - 1)));
        return;
    }
    const bool grows = count > rows_;
    if (grows)
        beginInsertRows({}, static_cast<int>(rows_), static_cast<int>(count) - 1);
    result_ = std::move(result);
    order_ = std::move(order);
    rows_ = count;
    if (grows)
        endInsertRows();
    // Only rows move: the columns, and the header's sections, stay.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<ObjectId> ids;
    ids.reserve(static_cast<size_t>(from.size()));
    for (const QModelIndex& index : from) {
        const auto row = static_cast<size_t>(index.row());
        ids.push_back(row >= previousRows ? RowId(index.row()) : before[row]);
    }
    // The selection's rows and the persistent indexes' in one pass.
    const std::vector<int> rows = selection_ ? keptSelection_.Map(before, RowIds(), {}, ids) : FirstRowsOf(ids);
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int row = rows[static_cast<size_t>(i)];
        to.push_back(row < 0 ? QModelIndex() : index(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (selection_)
        keptSelection_.Apply(*selection_, *this);
    RepaintAll();
}

void TextualTableModel::Sort()
{
    if (!result_ || rows_ < 2 || workerOrder_)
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
    // Where each of the result's rows goes.
    std::vector<int> rowOf(view_.GetRowCount(result), -1);
    for (size_t row = 0; row < sorted.size(); ++row)
        rowOf[sorted[row]] = static_cast<int>(row);
    if (selection_)
        keptSelection_.Take(*selection_);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.push_back(this->index(rowOf[ResultRow(index.row())], index.column()));
    const std::vector<size_t> previousOrder = std::exchange(order_, std::move(sorted));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (selection_) {
        keptSelection_.Map({}, RowIds(), [&](int row) { return rowOf[previousOrder[static_cast<size_t>(row)]]; }, {});
        keptSelection_.Apply(*selection_, *this);
    }
}

void TextualTableModel::ResetKeepingSelection(const std::function<void()>& change)
{
    if (selection_)
        keptSelection_.Take(*selection_);
    const QModelIndex current = selection_ ? selection_->currentIndex() : QModelIndex();
    const int currentRow = current.row();
    const int currentColumn = current.column();
    beginResetModel();
    change();
    endResetModel();
    if (!selection_)
        return;
    // The rows stay where they were.
    keptSelection_.Map({}, RowIds(), [](int row) { return row; }, {});
    keptSelection_.Apply(*selection_, *this);
    if (currentRow >= 0 && currentRow < rowCount() && columns_ > 0)
        RestoreCurrent(index(currentRow, std::min(currentColumn, columns_ - 1)));
}

void TextualTableModel::RestoreCurrent(const QModelIndex& current)
{
    restoringCurrent_ = true;
    selection_->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    restoringCurrent_ = false;
}

void TextualTableModel::RepaintAll()
{
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1), {Qt::DisplayRole});
}
