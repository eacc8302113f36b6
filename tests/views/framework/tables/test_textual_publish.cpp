// Publishing a result into the list's model: the rows already shown keep
// their place by id and new rows come first, checked against a plain
// reference over a table of old and new id lists (added, removed, moved,
// repeated ids, thousands of rows); a result with the same ids row for row
// keeps every row and index where it was and only repaints; persistent
// indexes (selection, current row) follow their ids, also when a larger
// result only appends rows (no reset); rows already in order
// are not re-laid out by a sort; the selection and current row come back
// after a reset, a selection of hundreds of rows as one range per run of
// rows.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "views/framework/tables/TextualListCtrl.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>

using namespace tabletest;

namespace {

using Rows = FakeTableView::Rows;

// A result whose rows have the ids given and, in column 1, the sort key.
std::shared_ptr<const ViewResult> Result(const std::vector<ObjectId>& ids, const std::vector<QString>& keys = {})
{
    auto rows = std::make_shared<Rows>();
    for (size_t i = 0; i < ids.size(); ++i) {
        FakeRow row;
        row.id = ids[i];
        row.cells = {QStringLiteral("r%1").arg(i), i < keys.size() ? keys[i] : QString()};
        rows->entries.push_back({ids[i], {}, row});
    }
    return rows;
}

std::vector<ObjectId> Shown(const TextualTableModel& model)
{
    std::vector<ObjectId> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.RowId(row));
    return ids;
}

// What a publication should show, written out plainly: with the same ids
// row for row nothing moves; otherwise new ids first (last result row
// first), then the result's rows of ids shown before, by where their id was
// first shown (rows of one id in result order).
std::vector<size_t> ExpectedOrder(const std::vector<ObjectId>& oldResultIds, const std::vector<size_t>& oldOrder,
                                  const std::vector<ObjectId>& newIds)
{
    if (oldResultIds == newIds && !oldOrder.empty())
        return oldOrder;
    std::map<ObjectId, size_t> shownAt;
    for (size_t row = 0; row < oldOrder.size(); ++row)
        shownAt.emplace(oldResultIds[oldOrder[row]], row);
    std::vector<size_t> fresh;
    std::vector<std::pair<size_t, size_t>> kept;
    for (size_t row = 0; row < newIds.size(); ++row) {
        auto it = shownAt.find(newIds[row]);
        if (it == shownAt.end())
            fresh.push_back(row);
        else
            kept.emplace_back(it->second, row);
    }
    std::sort(kept.begin(), kept.end());
    std::vector<size_t> order(fresh.rbegin(), fresh.rend());
    for (const auto& [shown, row] : kept)
        order.push_back(row);
    return order;
}

std::vector<ObjectId> Ids(std::initializer_list<uint32_t> numbers)
{
    std::vector<ObjectId> ids;
    for (uint32_t n : numbers)
        ids.push_back(MakeSatelliteId(n));
    return ids;
}

class TextualPublishTest : public TableViewFixture {};

// Rows numbered first to last, shown in that order (column 1 the number,
// zero-filled, the default sort).
std::vector<FakeRow> Numbered(const std::vector<uint32_t>& numbers)
{
    std::vector<FakeRow> rows;
    for (uint32_t n : numbers)
        rows.push_back({MakeSatelliteId(n), {QStringLiteral("s%1").arg(n), QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))}, false});
    return rows;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> numbers;
    for (uint32_t n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

std::vector<ObjectId> Sorted(std::vector<ObjectId> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(TextualPublishTest, RowsKeepTheirPlaceByIdAndNewRowsComeFirst)
{
    struct Case {
        const char* name;
        std::vector<ObjectId> before, after;
    };
    std::vector<Case> cases = {
        {"first result", {}, Ids({1, 2, 3})},
        {"same ids row for row", Ids({1, 2, 3, 4}), Ids({1, 2, 3, 4})},
        {"same ids in another result order", Ids({1, 2, 3, 4}), Ids({4, 2, 1, 3})},
        {"one added", Ids({1, 2, 3}), Ids({1, 9, 2, 3})},
        {"one removed", Ids({1, 2, 3}), Ids({1, 3})},
        {"one replaced", Ids({1, 2, 3}), Ids({1, 7, 3})},
        {"all new", Ids({1, 2}), Ids({5, 6, 7})},
        {"to nothing", Ids({1, 2}), {}},
        {"an id twice in the new result", Ids({1, 2, 3}), Ids({2, 1, 2, 3})},
        {"an id twice before", Ids({1, 2, 1, 3}), Ids({3, 1, 2})},
        {"the same repeated ids row for row", Ids({1, 2, 1, 3}), Ids({1, 2, 1, 3})},
    };
    // Thousands of rows, a third dropped, a few hundred added, shuffled.
    std::mt19937 random(17);
    std::vector<ObjectId> large, larger;
    for (uint32_t n = 0; n < 6000; ++n)
        large.push_back(MakeSatelliteId(n));
    for (ObjectId id : large)
        if (random() % 3 != 0)
            larger.push_back(id);
    for (uint32_t n = 0; n < 400; ++n)
        larger.push_back(MakeSatelliteId(100000 + n));
    std::shuffle(larger.begin(), larger.end(), random);
    cases.push_back({"thousands of rows", large, larger});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTableView view;
        TextualTableModel model(view);
        // Shown in the order of a random key (the default sort: column 1).
        std::vector<QString> keys;
        for (size_t i = 0; i < c.before.size(); ++i)
            keys.push_back(QString::number(random() % 1000 + 1000));
        const std::shared_ptr<const ViewResult> before = Result(c.before, keys);
        model.SetResult(before);
        model.Sort();
        const std::vector<size_t> oldOrder = model.Order();
        model.SetResult(Result(c.after));
        EXPECT_EQ(model.Order(), ExpectedOrder(c.before, oldOrder, c.after));
        EXPECT_EQ(model.rowCount(), static_cast<int>(c.after.size()));
    }
}

TEST_F(TextualPublishTest, SameIdsRowForRowOnlyRepaint)
{
    FakeTableView view;
    TextualTableModel model(view);
    model.SetResult(Result(Ids({1, 2, 3, 4}), {"d", "b", "c", "a"}));
    model.Sort();
    const std::vector<ObjectId> shown = Shown(model);
    ASSERT_EQ(shown, Ids({4, 2, 3, 1}));
    const QPersistentModelIndex current = model.index(2, 1);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);
    // New texts, same ids: the order stays even though the keys now differ.
    auto next = Result(Ids({1, 2, 3, 4}), {"a", "b", "c", "d"});
    model.SetResult(next);
    EXPECT_EQ(model.Result(), next);
    EXPECT_EQ(Shown(model), shown);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(repaints.count(), 1);
    EXPECT_EQ(repaints[0][0].value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(repaints[0][1].value<QModelIndex>(), model.index(3, view.GetColumnCount() - 1));
    EXPECT_EQ(current.row(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "d") << "the new result's texts";
    // Sorting now moves the rows and the index with its id.
    model.Sort();
    EXPECT_EQ(Shown(model), Ids({1, 2, 3, 4}));
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(model.RowId(current.row()), MakeSatelliteId(3));
}

TEST_F(TextualPublishTest, PersistentIndexesFollowTheirIds)
{
    FakeTableView view;
    TextualTableModel model(view);
    model.SetResult(Result(Ids({1, 2, 3, 4, 5})));
    std::vector<QPersistentModelIndex> held;
    for (int row = 0; row < 5; ++row)
        held.emplace_back(model.index(row, 2));
    const std::vector<ObjectId> before = Shown(model);
    // Same number of rows: 3 went, 8 came, the rest are in another order.
    model.SetResult(Result(Ids({5, 8, 1, 2, 4})));
    for (size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(i);
        if (before[i] == MakeSatelliteId(3)) {
            EXPECT_FALSE(held[i].isValid()) << "the row of an id that went";
            continue;
        }
        ASSERT_TRUE(held[i].isValid());
        EXPECT_EQ(model.RowId(held[i].row()), before[i]);
        EXPECT_EQ(held[i].column(), 2);
    }
}

TEST_F(TextualPublishTest, MoreRowsAreAppendedWithoutAResetAndIndexesFollowTheirIds)
{
    FakeTableView view;
    TextualTableModel model(view);
    model.SetResult(Result(Ids({1, 2, 3, 4})));
    const std::vector<ObjectId> before = Shown(model);
    const std::vector<size_t> oldOrder = model.Order();
    std::vector<QPersistentModelIndex> held;
    for (int row = 0; row < 4; ++row)
        held.emplace_back(model.index(row, 1));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    // A larger partial result: 2 went, 5-7 came, the rest moved.
    auto next = Result(Ids({4, 5, 1, 6, 3, 7}));
    model.SetResult(next);
    EXPECT_EQ(resets.count(), 0) << "appended, not started over";
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 4);
    EXPECT_EQ(inserts[0][2].toInt(), 5);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.Result(), next);
    EXPECT_EQ(model.Order(), ExpectedOrder(Ids({1, 2, 3, 4}), oldOrder, Ids({4, 5, 1, 6, 3, 7})))
        << "new rows first, the others in the order they were shown";
    for (size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(i);
        if (before[i] == MakeSatelliteId(2)) {
            EXPECT_FALSE(held[i].isValid()) << "the row of an id that went";
            continue;
        }
        ASSERT_TRUE(held[i].isValid());
        EXPECT_EQ(model.RowId(held[i].row()), before[i]);
        EXPECT_EQ(held[i].column(), 1);
    }
    // Fewer rows start over.
    model.SetResult(Result(Ids({1, 3})));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(TextualPublishTest, SortingRowsAlreadyInOrderMovesNothingAndTiesFollowTheRowIds)
{
    FakeTableView view;
    TextualTableModel model(view);
    model.SetResult(Result(Ids({1, 2, 3}), {"c", "b", "a"}));
    model.Sort();
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    const std::vector<size_t> order = model.Order();
    model.Sort();
    EXPECT_EQ(model.Order(), order);
    EXPECT_EQ(layouts.count(), 0);
    // Equal keys stand in row-id order, whatever order they were shown in
    // (here the reverse one): the order never depends on what came before.
    model.SetResult(Result(Ids({1, 2, 3}), {"x", "x", "x"}));
    model.Sort();
    EXPECT_EQ(model.Order(), (std::vector<size_t>{0, 1, 2}));
}

TEST_F(TextualPublishTest, SelectionAndCurrentRowComeBackAfterAReset)
{
    auto* view = new FakeTableView;
    view->SetRows({{MakeSatelliteId(1), {"a", "1"}, false},
                   {MakeSatelliteId(2), {"b", "2"}, false},
                   {MakeSatelliteId(3), {"c", "3"}, false}});
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    // Nothing selected: nothing is after rows came.
    view->SetRows({{MakeSatelliteId(1), {"a", "1"}, false},
                   {MakeSatelliteId(2), {"b", "2"}, false},
                   {MakeSatelliteId(3), {"c", "3"}, false},
                   {MakeSatelliteId(4), {"d", "4"}, false}});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_TRUE(list->SelectedIds().empty());

    const int row3 = list->Model().RowOf(MakeSatelliteId(3));
    list->selectionModel()->setCurrentIndex(list->Model().index(row3, 1), QItemSelectionModel::NoUpdate);
    list->selectRow(list->Model().RowOf(MakeSatelliteId(1)));
    list->selectionModel()->select(list->Model().index(row3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(list->Model().index(row3, 1), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list->SelectedIds().size(), 2u);
    // A row went (a reset): the survivors stay selected, the current row
    // and its column follow its id.
    view->SetRows({{MakeSatelliteId(1), {"a", "1"}, false}, {MakeSatelliteId(3), {"c", "3"}, false}});
    ASSERT_TRUE(Recalculate(view));
    std::vector<ObjectId> selected = list->SelectedIds();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, Ids({1, 3}));
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(list->Model().RowId(list->currentIndex().row()), MakeSatelliteId(3));
    EXPECT_EQ(list->currentIndex().column(), 1);
}

TEST_F(TextualPublishTest, ASelectionOfManyRowsComesBackAfterAResetAsOneRangePerRun)
{
    const auto rowsOf = [](uint32_t first, uint32_t last) {
        std::vector<FakeRow> rows;
        for (uint32_t n = first; n <= last; ++n)
            rows.push_back({MakeSatelliteId(n), {QStringLiteral("s%1").arg(n), QString::number(n)}, false});
        return rows;
    };
    auto* view = new FakeTableView;
    view->SetRows(rowsOf(1, 400));
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    ASSERT_EQ(list->Model().rowCount(), 400);
    // Rows 10-109, every third row of 120-269, rows 300-399.
    QItemSelection chosen;
    const auto add = [&](int first, int last) {
        chosen.select(list->Model().index(first, 0), list->Model().index(last, list->Model().columnCount() - 1));
    };
    add(10, 109);
    for (int row = 120; row < 270; row += 3)
        add(row, row);
    add(300, 399);
    list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    std::vector<ObjectId> kept = list->SelectedIds();
    ASSERT_EQ(kept.size(), 250u);
    // The first row goes (a reset): every other row stays selected, in as
    // many ranges as there are runs.
    view->SetRows(rowsOf(2, 400));
    ASSERT_TRUE(Recalculate(view));
    ASSERT_EQ(list->Model().rowCount(), 399);
    std::vector<ObjectId> selected = list->SelectedIds();
    std::sort(selected.begin(), selected.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(selected, kept);
    EXPECT_EQ(list->selectionModel()->selection().size(), 52);
}

// A result of hundreds of thousands of rows comes into the list whole at
// once and is shown as one reset would show it; the order, the sort and the
// print order take every row; a held row sorted or moved follows its id.
TEST_F(TextualPublishTest, ABigResultComesInWholeAtOnce)
{
    const size_t count = 250007;
    std::vector<ObjectId> ids;
    std::vector<QString> keys;
    for (size_t i = 0; i < count; ++i) {
        ids.push_back(MakeSatelliteId(static_cast<uint32_t>(i + 1)));
        keys.push_back(QStringLiteral("%1").arg(i + 1, 7, 10, QLatin1Char('0')));
    }
    // A first result shows its rows last first; sorted by column 1 they
    // come in result order.
    const std::vector<ObjectId> reversed(ids.rbegin(), ids.rend());

    FakeTableView view;
    TextualTableModel model(view);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.SetResult(Result(ids, keys));
    EXPECT_EQ(model.rowCount(), static_cast<int>(count)) << "every row at once";
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(model.Order().size(), count);
    EXPECT_EQ(Shown(model), reversed);
    // A held row near the top, sorted near the end.
    QPersistentModelIndex held(model.index(3, 1));
    model.Sort();
    ASSERT_TRUE(held.isValid());
    EXPECT_EQ(held.row(), static_cast<int>(count) - 4);
    EXPECT_EQ(model.RowId(held.row()), ids[count - 4]);
    EXPECT_EQ(held.column(), 1);
    EXPECT_EQ(Shown(model), ids);

    // More rows: only the new ones are inserted, and the held row follows
    // its id to where the new result puts it.
    std::vector<ObjectId> more = ids;
    std::rotate(more.begin(), more.begin() + 1, more.end());
    for (uint32_t n = 0; n < 1000; ++n)
        more.push_back(MakeSatelliteId(static_cast<uint32_t>(count + 1 + n)));
    inserts.clear();
    resets.clear();
    model.SetResult(Result(more));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), static_cast<int>(count));
    EXPECT_EQ(inserts[0][2].toInt(), static_cast<int>(count) + 999);
    EXPECT_EQ(model.rowCount(), static_cast<int>(count) + 1000);
    ASSERT_TRUE(held.isValid());
    EXPECT_EQ(model.RowId(held.row()), ids[count - 4]) << "a held row follows its id";
    std::vector<ObjectId> shown = Shown(model);
    std::sort(shown.begin(), shown.end());
    std::sort(more.begin(), more.end());
    EXPECT_EQ(shown, more);
}

// A reset into many rows: the print order and the selection and current
// row are back by id as soon as the result is in.
TEST_F(TextualPublishTest, SelectionComesBackAtOnceAfterABigReset)
{
    const size_t count = 150000;
    std::vector<ObjectId> ids;
    std::vector<FakeRow> rows;
    for (size_t i = 0; i < count + 10; ++i) {
        ids.push_back(MakeSatelliteId(static_cast<uint32_t>(i + 1)));
        rows.push_back({ids.back(), {QStringLiteral("r"), QStringLiteral("k")}, false});
    }
    auto* view = new FakeTableView;
    view->SetRows(std::move(rows));
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    ASSERT_EQ(model.rowCount(), static_cast<int>(count + 10));
    // Sorted by id (the keys are equal): the two last ids are the last rows.
    const ObjectId last = ids[count + 9];
    const ObjectId beforeLast = ids[count + 8];
    const int lastRow = model.RowOf(last);
    ASSERT_EQ(lastRow, static_cast<int>(count + 9));
    list->selectRow(model.RowOf(beforeLast));
    list->selectionModel()->select(model.index(lastRow, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(model.index(lastRow, 2), QItemSelectionModel::NoUpdate);

    // The ten first went: a reset.
    const std::vector<ObjectId> fewer(ids.begin() + 10, ids.end());
    model.SetResult(Result(fewer, std::vector<QString>(count, QStringLiteral("k"))));
    EXPECT_EQ(model.rowCount(), static_cast<int>(count));
    EXPECT_EQ(view->PrintOrder().size(), count);
    std::vector<ObjectId> selected = list->SelectedIds();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<ObjectId>{beforeLast, last}));
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(model.RowId(list->currentIndex().row()), last);
    EXPECT_EQ(list->currentIndex().column(), 2);
}

// The current row follows its id through a result of fewer rows (a reset)
// and of as many in another order, onto the first row as onto any other.
TEST_F(TextualPublishTest, TheCurrentRowFollowsItsIdOntoAnyRowThroughAResetOrAMove)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> before, after;
        uint32_t current;
        // The current row's column 1 key after: another order.
        int column;
    };
    const std::vector<Case> cases = {
        {"a reset, the current row first before and after", {1, 2, 3, 4}, {1, 3, 4}, 1, 2},
        {"a reset, onto the first row", {1, 2, 3, 4}, {2, 3, 4}, 2, 0},
        {"a reset, onto the last row", {1, 2, 3, 4}, {1, 2, 4}, 4, 1},
        {"as many rows, the same first row", {1, 2, 3, 4}, {1, 2, 3, 4}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = new FakeTableView;
        view->SetRows(Numbered(c.before));
        MakeTableView(view);
        TextualListCtrl* list = view->List();
        TextualTableModel& model = list->Model();
        const int row = model.RowOf(MakeSatelliteId(c.current));
        list->selectRow(row);
        list->selectionModel()->setCurrentIndex(model.index(row, c.column), QItemSelectionModel::NoUpdate);
        view->SetRows(Numbered(c.after));
        ASSERT_TRUE(Recalculate(view));
        const int now = model.RowOf(MakeSatelliteId(c.current));
        ASSERT_TRUE(list->currentIndex().isValid());
        EXPECT_EQ(list->currentIndex().row(), now);
        EXPECT_EQ(list->currentIndex().column(), c.column);
        EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{MakeSatelliteId(c.current)});
        Close(view);
    }
    // The first row moved down by a sort, and another moved onto it.
    auto* view = new FakeTableView;
    view->SetRows(Numbered({1, 2, 3}));
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    list->selectRow(2);
    list->selectionModel()->setCurrentIndex(list->Model().index(2, 1), QItemSelectionModel::NoUpdate);
    std::vector<FakeRow> reordered = Numbered({1, 2, 3});
    reordered[2].cells[1] = QStringLiteral("000000");
    view->SetRows(reordered);
    ASSERT_TRUE(Recalculate(view));
    ASSERT_EQ(list->Model().RowId(0), MakeSatelliteId(3));
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{MakeSatelliteId(3)});
}

// Rows Ctrl+clicked, then a result: a Shift+click afterwards extends from
// the last row clicked and keeps the rows Ctrl+clicked before it, whether
// the result removed rows (a reset) or moved them (a sort); a drag after a
// Shift+click shrinks the range it makes, not the rows kept before.
TEST_F(TextualPublishTest, AShiftClickAfterANewResultKeepsTheRowsCtrlClickedBefore)
{
    struct Case {
        const char* name;
        // The second result: number 20 gone (a reset), or rows moved.
        bool reset;
    };
    for (const Case c : {Case{"rows removed", true}, Case{"rows moved", false}}) {
        SCOPED_TRACE(c.name);
        auto* view = new FakeTableView;
        view->SetRows(Numbered(Range(1, 20)));
        MakeTableView(view);
        TextualListCtrl* list = view->List();
        TextualTableModel& model = list->Model();
        QWidget* viewport = list->viewport();
        const auto at = [&](uint32_t number) {
            return list->visualRect(model.index(model.RowOf(MakeSatelliteId(number)), 1)).center();
        };
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(2));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(4));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(8));
        ASSERT_EQ(Sorted(list->SelectedIds()), Ids({2, 4, 8}));

        std::vector<FakeRow> next = Numbered(Range(1, c.reset ? 19 : 20));
        if (!c.reset) {
            // Numbers 9-11 move to the top.
            for (uint32_t n = 9; n <= 11; ++n)
                next[n - 1].cells[1] = QStringLiteral("00000%1").arg(n - 9);
        }
        view->SetRows(next);
        ASSERT_TRUE(Recalculate(view));
        ASSERT_EQ(Sorted(list->SelectedIds()), Ids({2, 4, 8}));
        ASSERT_EQ(model.RowId(list->currentIndex().row()), MakeSatelliteId(8));

        // 2 and 4 kept, the rows shown from 8 to 13 (9-11 moved away, or
        // not).
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(13));
        EXPECT_EQ(Sorted(list->SelectedIds()), c.reset ? Ids({2, 4, 8, 9, 10, 11, 12, 13}) : Ids({2, 4, 8, 12, 13}));
        // Shift+click nearer: the range shrinks, the rows kept stay.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(12));
        EXPECT_EQ(Sorted(list->SelectedIds()), c.reset ? Ids({2, 4, 8, 9, 10, 11, 12}) : Ids({2, 4, 8, 12}));
    }
}

// Every row, every row but a few, and rows spread over the table stay
// selected by id through new results that move them, add rows and remove
// rows, as one range per run of selected rows.
TEST_F(TextualPublishTest, BigSelectionsFollowTheirIdsAsRunsThroughMovesAndResets)
{
    const uint32_t count = 3000;
    std::mt19937 random(120);
    // The same numbers, each with a random key: every row moves.
    const auto shuffled = [&](const std::vector<uint32_t>& numbers) {
        std::vector<FakeRow> rows = Numbered(numbers);
        for (FakeRow& row : rows)
            row.cells[1] = QStringLiteral("%1").arg(random() % 1000000, 6, 10, QLatin1Char('0'));
        return rows;
    };
    struct Selection {
        const char* name;
        std::function<QItemSelection(const TextualTableModel&)> make;
        QItemSelectionModel::SelectionFlags flags;
    };
    const auto whole = [](const TextualTableModel& model, int first, int last) {
        return QItemSelection(model.index(first, 0), model.index(last, model.columnCount() - 1));
    };
    const std::vector<Selection> selections = {
        {"every row (Shift+click to the last)",
         [&](const TextualTableModel& model) { return whole(model, 0, model.rowCount() - 1); },
         QItemSelectionModel::SelectCurrent},
        {"all but the last ten rows",
         [&](const TextualTableModel& model) { return whole(model, 0, model.rowCount() - 11); },
         QItemSelectionModel::SelectCurrent},
        {"every seventh row",
         [&](const TextualTableModel& model) {
             QItemSelection selection;
             for (int row = 3; row < model.rowCount(); row += 7)
                 selection.append(whole(model, row, row).front());
             return selection;
         },
         QItemSelectionModel::ClearAndSelect},
    };
    for (const Selection& chosen : selections) {
        SCOPED_TRACE(chosen.name);
        auto* view = new FakeTableView;
        view->SetRows(shuffled(Range(1, count)));
        MakeTableView(view);
        TextualListCtrl* list = view->List();
        TextualTableModel& model = list->Model();
        list->selectRow(0);
        list->selectionModel()->select(chosen.make(model), chosen.flags);
        std::vector<ObjectId> selected = Sorted(list->SelectedIds());
        const auto expectSelectedAsRuns = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(Sorted(list->SelectedIds()), selected);
            // One range per run of neighbouring selected rows.
            int runs = 0;
            for (int row = 0; row < model.rowCount(); ++row)
                if (list->selectionModel()->isRowSelected(row, {}) &&
                    (row == 0 || !list->selectionModel()->isRowSelected(row - 1, {})))
                    ++runs;
            EXPECT_EQ(list->selectionModel()->selection().size(), runs);
        };
        // Every row moves.
        view->SetRows(shuffled(Range(1, count)));
        ASSERT_TRUE(Recalculate(view));
        expectSelectedAsRuns("moved");
        // More rows: the new ones are not selected.
        view->SetRows(shuffled(Range(1, count + 50)));
        ASSERT_TRUE(Recalculate(view));
        expectSelectedAsRuns("rows added");
        // Fewer rows (a reset): the selected ones that went are gone.
        view->SetRows(shuffled(Range(101, count + 50)));
        ASSERT_TRUE(Recalculate(view));
        std::erase_if(selected, [](ObjectId id) { return GetIdIndex(id) <= 100; });
        expectSelectedAsRuns("rows removed");
        // A sort by the other column.
        view->OnColumnClick(0);
        expectSelectedAsRuns("sorted by name");
        Close(view);
    }
}

// ---- A big result's index, made by the worker --------------------------------------------

// A view whose worker puts its rows in the order shown and lays their ids
// out side by side, as the views of a catalogue's size do.
class IndexedView final : public ViewBaseTextual {
public:
    struct IdRows final : ViewResult {
        std::vector<ObjectId> ids;
        std::shared_ptr<const ViewResult> WithoutRemoved() const override { return std::make_shared<IdRows>(*this); }
    };

    ~IndexedView() override { ShutDownTable(); }
    QString GetViewClassName() const override { return QStringLiteral("ViewIndexed"); }
    void StartWorkerThread() override {}
    int GetColumnCount() const override { return 2; }
    QString GetColumnHeading(int column) const override { return QStringLiteral("Column %1").arg(column); }
    size_t GetRowCount(const ViewResult& result) const override { return Of(result).ids.size(); }
    ObjectId GetRowId(const ViewResult& result, size_t row) const override { return Of(result).ids[row]; }
    QString GetCellText(const ViewResult& result, size_t row, int) const override
    {
        return QString::number(GetIdIndex(Of(result).ids[row]));
    }
    bool SortsOnWorker() const override { return true; }
    std::optional<TextualRowOrder> ResultRowOrder(const ViewResult&) const override
    {
        return ordered ? std::optional<TextualRowOrder>(TextualRowOrder{}) : std::nullopt;
    }
    std::span<const ObjectId> ResultRowIds(const ViewResult& result) const override { return Of(result).ids; }
    using ViewBaseTextual::IndexResult;

    bool ordered = true;

private:
    static const IdRows& Of(const ViewResult& result) { return static_cast<const IdRows&>(result); }
};

std::shared_ptr<IndexedView::IdRows> IdResult(std::vector<ObjectId> ids, bool indexed)
{
    auto result = std::make_shared<IndexedView::IdRows>();
    result->ids = std::move(ids);
    if (indexed)
        result->windowIndex = std::make_shared<const TextualRowIndex>(result->ids);
    return result;
}

// Every id's rows are found, in whatever order the ids come and with ids
// repeated; the digest tells the same ids in another order from others.
TEST(TextualRowIndex, FindsEveryRowOfAnIdAndTellsTheSameIdsInAnyOrder)
{
    std::mt19937 random(3);
    for (const size_t count : {size_t{1}, size_t{7}, size_t{1000}, size_t{40000}}) {
        SCOPED_TRACE(count);
        std::vector<ObjectId> ids(count);
        // About one id in three repeated.
        for (ObjectId& id : ids)
            id = SetIdSubIndex(MakeSatelliteId(1 + random() % static_cast<uint32_t>(count)), random() % 2);
        const TextualRowIndex index(ids);
        EXPECT_TRUE(index.Of(ids));
        const std::vector<ObjectId> copy = ids;
        EXPECT_FALSE(index.Of(copy)) << "the index names the ids it was made of, not equal ones";
        std::map<ObjectId, std::vector<int>> rowsOf;
        for (size_t row = 0; row < ids.size(); ++row)
            rowsOf[ids[row]].push_back(static_cast<int>(row));
        for (const auto& [id, rows] : rowsOf) {
            std::vector<int> found;
            index.AppendRowsOf(std::span<const ObjectId>(&id, 1), found);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, rows);
            ASSERT_EQ(index.FirstRowOf(id), rows.front());
        }
        const ObjectId absent = MakeSatelliteId(static_cast<uint32_t>(count) + 5);
        std::vector<int> none;
        index.AppendRowsOf(std::span<const ObjectId>(&absent, 1), none);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(index.FirstRowOf(absent), -1);

        EXPECT_EQ(TextualRowIndex(copy).OrderDigest(), index.OrderDigest());
        std::vector<ObjectId> shuffled = ids;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        EXPECT_EQ(TextualRowIndex(shuffled).Digest(), index.Digest());
        if (std::set<ObjectId>(ids.begin(), ids.end()).size() > 1) {
            // Two rows of different ids swapped.
            std::vector<ObjectId> swapped = ids;
            const auto other =
                std::find_if(swapped.begin(), swapped.end(), [&](ObjectId id) { return id != ids.front(); });
            std::iter_swap(swapped.begin(), other);
            EXPECT_NE(TextualRowIndex(swapped).OrderDigest(), index.OrderDigest());
            EXPECT_EQ(TextualRowIndex(swapped).Digest(), index.Digest());
        }
        shuffled.back() = absent;
        EXPECT_NE(TextualRowIndex(shuffled).Digest(), index.Digest());
        shuffled.push_back(ids.front());
        EXPECT_NE(TextualRowIndex(shuffled).Digest(), index.Digest());
    }
}

// The worker indexes a result of many rows shown in its own order; not a
// small one, not one the list sorts; a copy of a result is indexed anew.
TEST_F(TextualPublishTest, TheWorkerIndexesABigResultShownInItsOrder)
{
    IndexedView view;
    std::vector<ObjectId> ids;
    for (uint32_t n = 1; n <= TextualRowIndex::kLeastRows; ++n)
        ids.push_back(MakeSatelliteId(n));
    auto big = IdResult(ids, false);
    view.IndexResult(*big);
    const auto* index = dynamic_cast<const TextualRowIndex*>(big->windowIndex.get());
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->Of(big->ids));
    EXPECT_EQ(IndexedView::IdRows(*big).windowIndex, nullptr);
    // Published again, it keeps the index the window may be reading.
    view.IndexResult(*big);
    EXPECT_EQ(big->windowIndex.get(), index);

    ids.pop_back();
    auto small = IdResult(ids, false);
    view.IndexResult(*small);
    EXPECT_EQ(small->windowIndex, nullptr);

    view.ordered = false;
    auto unordered = IdResult(big->ids, false);
    view.IndexResult(*unordered);
    EXPECT_EQ(unordered->windowIndex, nullptr);
}

// The first row of an id, as the list finds it for its persistent indexes
// and RowOf: the same through the worker's index, through the ids laid out
// beside the rows and reading the rows one by one in the order the list
// shows them, and the same as a plain look at the rows (an id on several
// rows at its first, an id asked twice, ids no row shows). A pass over the
// rows is done once every id asked was seen.
TEST_F(TextualPublishTest, TheFirstRowOfAnIdIsFoundAlikeEveryWay)
{
    struct Case {
        const char* name;
        std::vector<ObjectId> shown;
        std::vector<ObjectId> asked;
    };
    std::vector<Case> cases = {
        {"ids on several rows", Ids({1, 2, 1, 3, 2, 2}), Ids({2, 1, 3})},
        {"ids asked twice and ids not shown", Ids({5, 6, 7}), Ids({7, 9, 7, 5, 9})},
        {"nothing asked", Ids({1, 2}), {}},
        {"no rows", {}, Ids({1})},
        {"the id of no object", Ids({1, 2}), {kNoObjectId, MakeSatelliteId(2)}},
    };
    std::mt19937 random(41);
    Case many{"thousands of rows, intervals of one object apart", {}, {}};
    for (int row = 0; row < 5000; ++row)
        many.shown.push_back(SetIdSubIndex(MakeSatelliteId(1 + random() % 1500), random() % 3));
    for (int i = 0; i < 40; ++i)
        many.asked.push_back(SetIdSubIndex(MakeSatelliteId(1 + random() % 1600), random() % 3));
    cases.push_back(many);

    enum class Way { Index, IdsBeside, RowByRow };
    for (const Case& c : cases) {
        for (const Way way : {Way::Index, Way::IdsBeside, Way::RowByRow}) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
            IndexedView view;
            // Rows the list places itself come in its own order.
            view.ordered = way != Way::RowByRow;
            TextualTableModel model(view);
            model.SetResult(IdResult(c.shown, way == Way::Index));
            if (!c.shown.empty()) {
                EXPECT_EQ(model.RowIds().Index() != nullptr, way == Way::Index);
            }
            const std::vector<ObjectId> shown = Shown(model);
            ASSERT_EQ(Sorted(shown), Sorted(c.shown));
            if (way == Way::RowByRow && shown.size() > 1) {
                EXPECT_NE(shown, c.shown) << "the list's order, not the result's";
            }
            std::vector<int> plain;
            for (const ObjectId id : c.asked) {
                const auto at = std::find(shown.begin(), shown.end(), id);
                plain.push_back(at == shown.end() ? -1 : static_cast<int>(at - shown.begin()));
            }
            EXPECT_EQ(model.FirstRowsOf(c.asked), plain);
            for (size_t i = 0; i < c.asked.size(); ++i)
                EXPECT_EQ(model.RowOf(c.asked[i]), plain[i]) << i;

            TextualFirstRows first(c.asked);
            const int lastFound = plain.empty() || std::count(plain.begin(), plain.end(), -1) > 0
                                      ? -1
                                      : *std::max_element(plain.begin(), plain.end());
            EXPECT_EQ(first.Done(), c.asked.empty());
            for (size_t row = 0; row < shown.size(); ++row) {
                first.Offer(static_cast<int>(row), shown[row]);
                EXPECT_EQ(first.Done(), c.asked.empty() || (lastFound >= 0 && static_cast<int>(row) >= lastFound))
                    << row;
            }
            EXPECT_EQ(first.Rows(), plain);
        }
    }
}

// A result with the same ids in the same rows, which the worker's indexes
// tell: the values are new, and nothing moves or is laid out again; the
// same ids in other rows move as ever.
TEST_F(TextualPublishTest, TheSameIdsInTheSameRowsMoveNothing)
{
    IndexedView view;
    TextualTableModel model(view);
    TextualSelectionModel selection(&model);
    model.FollowSelection(&selection);
    std::vector<ObjectId> ids;
    for (uint32_t n = 1; n <= 500; ++n)
        ids.push_back(MakeSatelliteId(n * 7 % 501));
    model.SetResult(IdResult(ids, true));
    for (const int row : {3, 40, 41, 300})
        selection.select(QItemSelection(model.index(row, 0), model.index(row, 1)), QItemSelectionModel::Select);
    selection.setCurrentIndex(model.index(41, 1), QItemSelectionModel::NoUpdate);
    const QItemSelection selected = selection.selection();
    const uint64_t generation = selection.Generation();
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);

    auto same = IdResult(ids, true);
    model.SetResult(same);
    EXPECT_EQ(model.Result(), same);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(repaints.count(), 1);
    EXPECT_EQ(selection.Generation(), generation) << "the selection untouched";
    EXPECT_EQ(selection.selection(), selected);
    EXPECT_EQ(selection.currentIndex(), model.index(41, 1));

    // Two rows swapped: the rows move, the selection with its ids.
    std::swap(ids[40], ids[100]);
    model.SetResult(IdResult(ids, true));
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_TRUE(selection.isRowSelected(100, {}));
    EXPECT_FALSE(selection.isRowSelected(40, {}));
    EXPECT_EQ(selection.currentIndex(), model.index(41, 1));
    // Without the worker's index the ids are not compared: the rows are
    // laid out again.
    model.SetResult(IdResult(ids, false));
    EXPECT_EQ(layouts.count(), 2);
    EXPECT_TRUE(selection.isRowSelected(100, {}));
}

// A new result that moves every row, changes ids or adds rows: the
// selection (its kept rest and the part a Shift+click replaces), the
// current row and what a Shift+click then selects are the same whether
// the list finds the selected ids through the worker's index of the rows
// or reads every row for them.
TEST_F(TextualPublishTest, SelectionsFollowTheirIdsThroughTheWorkersIndexAsThroughEveryRow)
{
    constexpr int kRows = 8000;
    std::mt19937 random(109);
    const auto numbered = [&](int first, int last) {
        std::vector<ObjectId> ids;
        for (int n = first; n <= last; ++n)
            ids.push_back(MakeSatelliteId(static_cast<uint32_t>(n)));
        std::shuffle(ids.begin(), ids.end(), random);
        return ids;
    };
    const auto rowsOf = [](const TextualTableModel& model, const std::vector<int>& rows) {
        QItemSelection selection;
        for (const int row : rows)
            selection.append(QItemSelectionRange(model.index(row, 0), model.index(row, model.columnCount() - 1)));
        return selection;
    };
    // The rows a shape chooses: the same for both lists of a case.
    std::mt19937 chosen;
    const auto spread = [&](int count) {
        std::vector<int> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(static_cast<int>(chosen() % kRows));
        return rows;
    };
    const auto all = [](const TextualTableModel& model, int first, int last) {
        return QItemSelection(model.index(first, 0), model.index(last, model.columnCount() - 1));
    };
    using Select = std::function<void(const TextualTableModel&, QItemSelectionModel&)>;
    struct Shape {
        const char* name;
        Select select;
    };
    const std::vector<Shape> shapes = {
        {"one row", [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(rowsOf(m, {100}), QItemSelectionModel::ClearAndSelect);
         }},
        {"200 rows spread over the table",
         [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(rowsOf(m, spread(200)), QItemSelectionModel::ClearAndSelect);
         }},
        {"rows kept and a range after them",
         [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(rowsOf(m, spread(60)), QItemSelectionModel::ClearAndSelect);
             s.select(all(m, 4000, 4090), QItemSelectionModel::Select);
         }},
        {"every row", [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(all(m, 0, kRows - 1), QItemSelectionModel::SelectCurrent);
         }},
        {"every row but the last hundred", [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(all(m, 0, kRows - 101), QItemSelectionModel::SelectCurrent);
         }},
        {"every row, then rows spread taken off",
         [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(all(m, 0, kRows - 1), QItemSelectionModel::ClearAndSelect);
             s.select(rowsOf(m, spread(150)), QItemSelectionModel::Deselect);
         }},
        {"most rows, then rows spread toggled",
         [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(all(m, 50, kRows - 1), QItemSelectionModel::ClearAndSelect);
             s.select(rowsOf(m, spread(100)), QItemSelectionModel::Toggle);
         }},
        {"half the rows (read through every row either way)",
         [&](const TextualTableModel& m, QItemSelectionModel& s) {
             s.select(all(m, 0, kRows / 2), QItemSelectionModel::ClearAndSelect);
         }},
    };
    struct After {
        const char* name;
        std::function<std::vector<ObjectId>()> ids;
    };
    const std::vector<After> afters = {
        {"every row moved", [&] { return numbered(1, kRows); }},
        {"ids changed",
         [&] {
             std::vector<ObjectId> ids = numbered(1, kRows);
             for (int i = 0; i < 3; ++i)
                 ids[static_cast<size_t>(random() % kRows)] = MakeSatelliteId(static_cast<uint32_t>(kRows + 1 + i));
             return ids;
         }},
        {"rows added", [&] { return numbered(1, kRows + 40); }},
    };
    IndexedView view;
    for (const Shape& shape : shapes) {
        for (const After& after : afters) {
            SCOPED_TRACE(std::string(shape.name) + ", " + after.name);
            const std::vector<ObjectId> before = numbered(1, kRows);
            const std::vector<ObjectId> now = after.ids();
            const int currentRow = static_cast<int>(random() % kRows);
            const int shiftRow = static_cast<int>(random() % kRows);
            const unsigned seed = random();
            struct List {
                TextualTableModel model;
                TextualSelectionModel selection;
                explicit List(IndexedView& view) : model(view), selection(&model) { model.FollowSelection(&selection); }
            };
            List indexed(view);
            List plain(view);
            std::vector<ObjectId> selectedBefore;
            for (List* list : {&indexed, &plain}) {
                const bool withIndex = list == &indexed;
                list->model.SetResult(IdResult(before, withIndex));
                chosen.seed(seed);
                shape.select(list->model, list->selection);
                list->selection.setCurrentIndex(list->model.index(currentRow, 1), QItemSelectionModel::NoUpdate);
                if (withIndex)
                    for (const RowRun& run : RunsOf(list->selection.selection()))
                        for (int row = run.first; row <= run.last; ++row)
                            selectedBefore.push_back(list->model.RowId(row));
                list->model.SetResult(IdResult(now, withIndex));
            }
            EXPECT_NE(indexed.model.RowIds().Index(), nullptr);
            EXPECT_EQ(plain.model.RowIds().Index(), nullptr);
            const RowRuns selected = RunsOf(indexed.selection.selection());
            EXPECT_EQ(selected, RunsOf(plain.selection.selection()));
            EXPECT_EQ(indexed.selection.CurrentPart(), plain.selection.CurrentPart());
            EXPECT_EQ(indexed.selection.CurrentCommand(), plain.selection.CurrentCommand());
            EXPECT_EQ(indexed.selection.Rows(), selected);
            ASSERT_TRUE(indexed.selection.currentIndex().isValid());
            EXPECT_EQ(indexed.model.RowId(indexed.selection.currentIndex().row()),
                      before[static_cast<size_t>(currentRow)]);
            EXPECT_EQ(indexed.selection.currentIndex(), indexed.model.index(plain.selection.currentIndex().row(), 1));
            // The ids selected are those selected before that are still shown.
            std::vector<ObjectId> selectedNow;
            for (const RowRun& run : selected)
                for (int row = run.first; row <= run.last; ++row)
                    selectedNow.push_back(indexed.model.RowId(row));
            std::sort(selectedBefore.begin(), selectedBefore.end());
            const std::set<ObjectId> shownNow(now.begin(), now.end());
            std::erase_if(selectedBefore, [&](ObjectId id) { return shownNow.count(id) == 0; });
            EXPECT_EQ(Sorted(selectedNow), selectedBefore);
            // A Shift+click replaces the same part in both.
            for (List* list : {&indexed, &plain}) {
                const int last = list->model.rowCount() - 1;
                list->selection.select(all(list->model, std::min(shiftRow, last), last),
                                       QItemSelectionModel::SelectCurrent);
            }
            EXPECT_EQ(RunsOf(indexed.selection.selection()), RunsOf(plain.selection.selection()));
        }
    }
}

// The runs' set operations against a bit per row, over random runs.
TEST(RowRuns, UniteSubtractAndExclusiveAgreeWithABitPerRow)
{
    constexpr int kRows = 200;
    std::mt19937 random(7);
    const auto randomRuns = [&] {
        std::vector<bool> bits(kRows);
        for (int row = 0; row < kRows; ++row)
            bits[static_cast<size_t>(row)] = random() % 3 == 0 || (row > 0 && bits[static_cast<size_t>(row) - 1] && random() % 2 == 0);
        return bits;
    };
    const auto runsOf = [](const std::vector<bool>& bits) {
        RowRuns runs;
        for (int row = 0; row < kRows; ++row)
            if (bits[static_cast<size_t>(row)]) {
                if (!runs.empty() && runs.back().last == row - 1)
                    runs.back().last = row;
                else
                    runs.push_back({row, row});
            }
        return runs;
    };
    for (int trial = 0; trial < 200; ++trial) {
        const std::vector<bool> a = randomRuns();
        const std::vector<bool> b = randomRuns();
        std::vector<bool> both(kRows), onlyA(kRows), either(kRows);
        for (size_t row = 0; row < kRows; ++row) {
            both[row] = a[row] || b[row];
            onlyA[row] = a[row] && !b[row];
            either[row] = a[row] != b[row];
        }
        EXPECT_EQ(UniteRuns(runsOf(a), runsOf(b)), runsOf(both));
        EXPECT_EQ(SubtractRuns(runsOf(a), runsOf(b)), runsOf(onlyA));
        EXPECT_EQ(ExclusiveRuns(runsOf(a), runsOf(b)), runsOf(either));
        EXPECT_EQ(RowsIn(runsOf(a)), static_cast<size_t>(std::count(a.begin(), a.end(), true)));
    }
}

} // namespace
