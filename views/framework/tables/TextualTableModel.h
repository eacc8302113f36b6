#pragma once
// The table list's model: the view's published result and the order its
// rows are shown in. The cells' texts and tips and the rows' ids are asked
// of the view (ViewBaseTextual) when they are needed; the model keeps no
// copy of a cell, only the headings and, while the list sorts the rows
// itself, the result row shown at each row. A new result, a sort or a reset
// keeps the selection and the current row on their ids, carried as runs of
// rows (TextualSelection.h).
// User-interface thread only.

#include "views/framework/tables/TextualSelection.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

class ViewBaseTextual;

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
