// The table list heard by a screen reader's own client over AT-SPI: this
// case is the program the reader listens to. check_reader_on_bus.py starts
// a private session bus with its accessibility bus, registers a pyatspi
// listener, starts this case on an X display and has it make one move at a
// time (a line on standard input each), reading back what it heard after
// each. The case makes the table while the reader already listens, as a
// user with a screen reader opens a view. Without the reader it is skipped.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "tests/ui/reader_on_bus.h"
#include "views/framework/tables/TextualListCtrl.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace tabletest;
using reader_on_bus::KeyArrivals;
using reader_on_bus::NextCommand;
using reader_on_bus::Say;

class TextualListReader : public TableViewFixture {};

// A thousand rows "SAT-0000".. in their number's order, the letters' column
// dragged to the front: the cells a reader hears are those shown.
TEST_F(TextualListReader, HearsEveryMoveOnTheAccessibilityBus)
{
    if (qgetenv("SKYVANE_READER_ON_BUS") != "1" || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under a screen reader's client on a private bus (check_reader_on_bus.py)";
    ASSERT_TRUE(PumpUntil([] { return QAccessible::isActive(); })) << "the accessibility bridge never started";
    std::vector<FakeRow> rows;
    for (uint32_t i = 0; i < 1000; ++i)
        rows.push_back({MakeSatelliteId(1000 + i),
                        {QStringLiteral("SAT-%1").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QString(QChar('a' + i % 26))},
                        false});
    auto* view = new FakeTableView(3);
    view->SetHeadings({QStringLiteral("Name"), QStringLiteral("Number"), QStringLiteral("Letter")});
    view->SetRows(std::move(rows));
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    ASSERT_EQ(model.rowCount(), 1000);
    list->horizontalHeader()->moveSection(2, 0);
    QWidget* window = list->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    list->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return list->hasFocus(); }));
    const auto nameCell = [&](int row) { return list->visualRect(model.index(row, 0)).center(); };
    KeyArrivals keys;
    list->installEventFilter(&keys);
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const int before = keys.releases;
        QTest::keyClick(list, key, modifiers);
        EXPECT_TRUE(PumpUntil([&] { return keys.releases > before; })) << "the key never arrived";
    };
    Say("ready");
    for (std::string command = NextCommand(); !command.empty() && command != "quit"; command = NextCommand()) {
        if (command == "click")
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, nameCell(0));
        else if (command == "down")
            key(Qt::Key_Down);
        else if (command == "shift-down")
            key(Qt::Key_Down, Qt::ShiftModifier);
        else if (command == "shift-click")
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, nameCell(9));
        else if (command == "ctrl-click")
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, nameCell(5));
        else if (command == "ctrl-a")
            key(Qt::Key_A, Qt::ControlModifier);
        else if (command == "ctrl-end")
            key(Qt::Key_End, Qt::ControlModifier);
        else
            ADD_FAILURE() << "unknown command " << command;
        Drain();
        Say("did " + command);
    }
}
