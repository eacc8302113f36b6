// Rows chosen one by one as whole-row ranges: one range per run of
// neighbouring rows, in row order, whatever order and repeats the rows come
// in; rows outside the model left out.

#include "ui/RowRangeSelection.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using RowRuns = std::vector<std::pair<int, int>>;

RowRuns RunsOf(const QItemSelection& selection, int lastColumn)
{
    RowRuns runs;
    for (const QItemSelectionRange& range : selection) {
        EXPECT_EQ(range.left(), 0);
        EXPECT_EQ(range.right(), lastColumn) << "a range spans every column";
        runs.emplace_back(range.top(), range.bottom());
    }
    return runs;
}

TEST(RowRangeSelection, OneRangePerRunOfNeighbouringRows)
{
    QStandardItemModel model(10, 3);
    const struct Case {
        const char* name;
        std::vector<int> rows;
        RowRuns runs;
    } cases[] = {
        {"none", {}, {}},
        {"every row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0, 9}}},
        {"runs and single rows", {2, 3, 4, 7, 9}, {{2, 4}, {7, 7}, {9, 9}}},
        {"any order, repeats", {9, 3, 2, 3, 4, 2, 9}, {{2, 4}, {9, 9}}},
        {"rows outside the model", {-1, 0, 1, 10, 42}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunsOf(RowRangeSelection(model, c.rows), 2), c.runs);
    }
}

TEST(RowRangeSelection, AModelWithoutColumnsSelectsNothing)
{
    QStandardItemModel model(5, 0);
    EXPECT_TRUE(RowRangeSelection(model, {0, 1, 2}).isEmpty());
}

} // namespace
