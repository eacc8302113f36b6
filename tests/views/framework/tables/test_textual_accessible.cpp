// The table list as a screen reader reads it through Qt's accessibility:
// a table of the rows and of the columns as shown, the headings, each
// cell's text, the selection and the current cell, and the events that
// tell an assistive technology of a new current cell or selection.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "views/framework/tables/TextualListAccessible.h"
#include "views/framework/tables/TextualListCtrl.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

using namespace tabletest;

namespace readertest {

class TextualAccessibleTest : public TableViewFixture {
protected:
    void TearDown() override
    {
        SetTextualAccessibleEventSink(nullptr);
        TableViewFixture::TearDown();
    }
    // Eight satellites 201..208 with their name, number and a letter.
    FakeTableView* MakeEight()
    {
        std::vector<FakeRow> rows;
        for (uint32_t i = 0; i < 8; ++i)
            rows.push_back({MakeSatelliteId(201 + i),
                            {QStringLiteral("SAT-%1").arg(i), QStringLiteral("%1").arg(i), QString(QChar('a' + i))},
                            false});
        auto* view = new FakeTableView(3);
        view->SetHeadings({QStringLiteral("Name"), QStringLiteral("Number"), QStringLiteral("Letter")});
        view->SetRows(std::move(rows));
        return MakeTableView(view);
    }
    // The events an assistive technology would get, recorded.
    void Listen()
    {
        events_.clear();
        recorder_ = this;
        SetTextualAccessibleEventSink([](QAccessibleEvent* event) {
            recorder_->events_.push_back({event->type(), event->child()});
        });
    }
    static QAccessibleTableInterface* Table(TextualListCtrl* list)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
        return iface ? iface->tableInterface() : nullptr;
    }
    static QString Text(QAccessibleInterface* iface) { return iface ? iface->text(QAccessible::Name) : QString("null"); }
    // The list's window active and the list with the focus, as after a click.
    static bool Focus(TextualListCtrl* list)
    {
        QWidget* window = list->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        list->setFocus();
        return apptest::PumpUntil([&] { return list->hasFocus(); });
    }

    std::vector<std::pair<QAccessible::Event, int>> events_;
    static inline TextualAccessibleTest* recorder_ = nullptr;
};

} // namespace readertest

using readertest::TextualAccessibleTest;

TEST_F(TextualAccessibleTest, TheListIsATableOfRowsColumnsHeadingsAndCells)
{
    FakeTableView* view = MakeEight();
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr) << "no accessible table";
    EXPECT_EQ(table->rowCount(), 8);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(iface->childCount(), 9 * 3) << "a row of headings, then the cells";
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("Number"));
    EXPECT_EQ(iface->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(Text(iface->child(2)), QStringLiteral("Letter"));
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 3; ++column) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(Text(cell), model.data(model.index(row, column)).toString());
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->parent(), iface);
            EXPECT_EQ(iface->indexOfChild(cell), (row + 1) * 3 + column);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowIndex(), row);
            EXPECT_EQ(place->columnIndex(), column);
            ASSERT_EQ(place->columnHeaderCells().size(), 1);
            EXPECT_EQ(Text(place->columnHeaderCells().front()), table->columnDescription(column));
        }
    // The cell under a point of the screen.
    const QRect third = list->visualRect(model.index(2, 1));
    EXPECT_EQ(iface->childAt(list->viewport()->mapToGlobal(third.center()).x(),
                             list->viewport()->mapToGlobal(third.center()).y()),
              table->cellAt(2, 1));
    EXPECT_EQ(table->cellAt(2, 1)->rect(), QRect(list->viewport()->mapToGlobal(third.topLeft()), third.size()));

    // Columns in the order shown: "Letter" dragged to the front.
    list->horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("Letter"));
    EXPECT_EQ(Text(table->cellAt(3, 0)), model.data(model.index(3, 2)).toString());
    EXPECT_EQ(Text(table->cellAt(3, 1)), model.data(model.index(3, 0)).toString());

    // A new result with other rows: the cells read the rows shown.
    view->SetRows({{MakeSatelliteId(300), {QStringLiteral("NEW"), QStringLiteral("9"), QStringLiteral("z")}, false}});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(Text(table->cellAt(0, 1)), QStringLiteral("NEW"));
    EXPECT_EQ(table->cellAt(3, 0), nullptr);
}

TEST_F(TextualAccessibleTest, TheSelectionAndTheCurrentCellAreReadAndTold)
{
    FakeTableView* view = MakeEight();
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    ASSERT_TRUE(Focus(list));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* table = Table(list);
    ASSERT_NE(table, nullptr) << "no accessible table";
    Listen();

    const auto at = [&](int row) { return list->visualRect(model.index(row, 1)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(5));
    EXPECT_EQ(table->selectedRowCount(), 2);
    EXPECT_EQ(table->selectedRows(), (QList<int>{2, 5}));
    EXPECT_EQ(table->selectedCellCount(), 6);
    EXPECT_TRUE(table->isRowSelected(5));
    EXPECT_FALSE(table->isRowSelected(4));
    EXPECT_TRUE(table->cellAt(5, 0)->state().selected);
    EXPECT_TRUE(table->cellAt(5, 0)->tableCellInterface()->isSelected());
    EXPECT_FALSE(table->cellAt(4, 0)->state().selected);
    const auto told = [&](QAccessible::Event type, int child) {
        return std::find(events_.begin(), events_.end(), std::pair{type, child}) != events_.end();
    };
    EXPECT_TRUE(told(QAccessible::SelectionAdd, (5 + 1) * 3 + 1)) << "the added row's cell";

    // The current cell: focused, the table's focus child, and told.
    events_.clear();
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(list->currentIndex(), model.index(6, 1));
    QAccessibleInterface* current = table->cellAt(6, 1);
    EXPECT_TRUE(current->state().focused);
    EXPECT_FALSE(table->cellAt(5, 1)->state().focused);
    EXPECT_EQ(iface->focusChild(), current);
    EXPECT_TRUE(told(QAccessible::Focus, iface->indexOfChild(current))) << "the new current cell told";

    // Every row at once: one change within the table and the current
    // cell's new state, not a million.
    events_.clear();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowCount(), 8);
    EXPECT_TRUE(told(QAccessible::SelectionWithin, -1));
    EXPECT_EQ(events_, (std::vector<std::pair<QAccessible::Event, int>>{
                           {QAccessible::SelectionWithin, -1}, {QAccessible::SelectionAdd, iface->indexOfChild(current)}}));

    // A screen reader's choice of a row selects it.
    list->clearSelection();
    EXPECT_TRUE(table->selectRow(3));
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{model.RowId(3)});
    EXPECT_TRUE(table->unselectRow(3));
    EXPECT_TRUE(list->SelectedIds().empty());
}

// Columns dragged into another order: the events, the focus child and the
// cell under a point name the cell shown there, never the one of the model
// column at that place.
TEST_F(TextualAccessibleTest, WithColumnsMovedEveryAnswerNamesTheCellShown)
{
    FakeTableView* view = MakeEight();
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    ASSERT_TRUE(Focus(list));
    // Shown: Letter, Name, Number.
    list->horizontalHeader()->moveSection(2, 0);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(Table(list), nullptr);
    Listen();
    const QPoint nameOfRow2 = list->visualRect(model.index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, nameOfRow2);
    ASSERT_EQ(list->currentIndex(), model.index(2, 0));
    const QString name = model.data(model.index(2, 0)).toString();
    const auto namedBy = [&](QAccessible::Event type) {
        for (const auto& [event, child] : events_)
            if (event == type)
                return Text(iface->child(child));
        return QStringLiteral("not told");
    };
    EXPECT_EQ(namedBy(QAccessible::Focus), name);
    EXPECT_EQ(namedBy(QAccessible::SelectionAdd), name);
    EXPECT_EQ(Text(iface->focusChild()), name);
    const QPoint global = list->viewport()->mapToGlobal(nameOfRow2);
    EXPECT_EQ(Text(iface->childAt(global.x(), global.y())), name);
    // The heading above it.
    QHeaderView* header = list->horizontalHeader();
    const QPoint heading = header->viewport()->mapToGlobal(
        QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
    EXPECT_EQ(Text(iface->childAt(heading.x(), heading.y())), QStringLiteral("Name"));

    // A move down tells the row let go and the row chosen, each by the cell
    // shown in the current column, then the new current cell.
    events_.clear();
    QTest::keyClick(list, Qt::Key_Down);
    const auto shown = [&](int row) { return iface->indexOfChild(Table(list)->cellAt(row, 1)); };
    EXPECT_EQ(events_, (std::vector<std::pair<QAccessible::Event, int>>{{QAccessible::SelectionRemove, shown(2)},
                                                                        {QAccessible::SelectionAdd, shown(3)},
                                                                        {QAccessible::Focus, shown(3)}}));
    EXPECT_EQ(Text(iface->focusChild()), model.data(model.index(3, 0)).toString());
}
