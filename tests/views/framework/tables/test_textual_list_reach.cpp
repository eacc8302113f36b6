// What the list offers beyond its rows and columns, tried as a user tries
// it: rows dragged out with the mouse.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "tests/app/mouse_drag.h"
#include "ui/ClipboardMime.h"
#include "views/framework/tables/TextualListCtrl.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace tabletest;

namespace reach {

class TextualListReachTest : public TableViewFixture {
protected:
    FakeTableView* MakeWithRows(std::vector<FakeRow> rows, int columns = 3)
    {
        auto* view = new FakeTableView(columns);
        view->SetRows(std::move(rows));
        return MakeTableView(view);
    }
};

FakeRow Row(uint32_t number, QStringList cells)
{
    return {MakeSatelliteId(number), std::move(cells), false};
}

// Twenty satellites 101..120, shown by their second column in that order.
std::vector<FakeRow> TwentyRows()
{
    std::vector<FakeRow> rows;
    for (uint32_t i = 0; i < 20; ++i)
        rows.push_back(Row(101 + i, {QStringLiteral("n%1").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))}));
    return rows;
}

std::vector<uint32_t> Satellites(const ClipboardData& data)
{
    const auto payload = data.Get(ClipboardFormat::Satellite);
    return payload ? ParseIdentifierText(*payload, 0) : std::vector<uint32_t>{};
}

} // namespace reach

using reach::TextualListReachTest;
using reach::TwentyRows;
using reach::Satellites;

// Two rows chosen with the mouse; a press on one of them and a move past
// the drag distance drag both satellites, and the choice stays. A press on
// a chosen row let go without a move chooses that row alone, as a click.
TEST_F(TextualListReachTest, APressOnTheSelectionAndAMoveDragItsObjects)
{
    auto* view = MakeWithRows(TwentyRows());
    TextualListCtrl* list = view->List();
    QWidget* viewport = list->viewport();
    const auto at = [&](int row) { return list->visualRect(list->Model().index(row, 1)).center(); };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(2));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(5));
    const std::vector<ObjectId> chosen{list->Model().RowId(2), list->Model().RowId(5)};
    ASSERT_EQ(list->SelectedIds(), chosen);

    // Upwards over the rows between, as onto a view above the table.
    const QPoint from = at(5);
    const QPoint to = at(1);
    ASSERT_GT((to - from).manhattanLength(), QApplication::startDragDistance());
    const apptest::DragResult drag = apptest::PressAndMove(viewport, list, from, to);
    ASSERT_TRUE(drag.carried.has_value()) << "no drag began";
    EXPECT_EQ(Satellites(*drag.carried), (std::vector<uint32_t>{103, 106}));
    EXPECT_EQ(drag.allowed, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(list->SelectedIds(), chosen) << "the pointer's way selected nothing";

    // Under the drag distance: no drag; the release is a click.
    const QPoint near = from + QPoint(1, 0);
    ASSERT_LT((near - from).manhattanLength(), QApplication::startDragDistance());
    const apptest::DragResult still = apptest::PressAndMove(viewport, list, from, near);
    EXPECT_FALSE(still.carried.has_value());
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{list->Model().RowId(5)});

    // Ctrl held: the press keeps the chosen row for a drag too.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2));
    const apptest::DragResult copied = apptest::PressAndMove(viewport, list, at(2), at(8), Qt::ControlModifier);
    ASSERT_TRUE(copied.carried.has_value()) << "no drag began with Ctrl";
    EXPECT_EQ(Satellites(*copied.carried), (std::vector<uint32_t>{103, 106}));
    EXPECT_EQ(list->SelectedIds(), chosen);
}

// A press beside the selection sweeps rows and drags nothing.
TEST_F(TextualListReachTest, APressBesideTheSelectionSweepsRows)
{
    auto* view = MakeWithRows(TwentyRows());
    TextualListCtrl* list = view->List();
    QWidget* viewport = list->viewport();
    const auto at = [&](int row) { return list->visualRect(list->Model().index(row, 1)).center(); };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(2));
    const apptest::DragResult sweep = apptest::PressAndMove(viewport, list, at(7), at(10));
    EXPECT_FALSE(sweep.carried.has_value());
    std::vector<ObjectId> swept;
    for (int row = 7; row <= 10; ++row)
        swept.push_back(list->Model().RowId(row));
    EXPECT_EQ(list->SelectedIds(), swept);
}
