#include "ui/RowRangeSelection.h"

#include <QAbstractItemModel>

#include <algorithm>

QItemSelection RowRangeSelection(const QAbstractItemModel& model, std::vector<int> rows)
{
    QItemSelection selection;
    const int rowCount = model.rowCount();
    const int lastColumn = model.columnCount() - 1;
    if (lastColumn < 0)
        return selection;
    std::erase_if(rows, [rowCount](int row) { return row < 0 || row >= rowCount; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.append(QItemSelectionRange(model.index(rows[first], 0), model.index(rows[last], lastColumn)));
        first = last + 1;
    }
    return selection;
}
