#pragma once
// Rows chosen one by one, selected as the fewest whole-row ranges they make.
// A selection model keeps every range it is given and scans them on each
// look-up and change: tens of thousands of one-row ranges make a restore
// take minutes and every paint slow, while neighbouring rows joined into
// one range cost nothing. User-interface thread.

#include <QItemSelection>

#include <vector>

class QAbstractItemModel;

// The rows (any order, repeats and rows outside the model ignored) as
// ranges over every column, one per run of neighbouring rows, in row order.
QItemSelection RowRangeSelection(const QAbstractItemModel& model, std::vector<int> rows);
