// The table list heard by a screen reader's own client over AT-SPI: this
// case is the program the reader listens to. check_reader_on_bus.py starts
// a private session bus with its accessibility bus, registers a pyatspi
// listener, starts this case on an X display and has it make one move at a
// time (a line on standard input each), reading back what it heard after
// each. The case makes the table while the reader already listens, as a
// user with a screen reader opens a view. Without the reader it is skipped.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "views/framework/tables/TextualListCtrl.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace tabletest;

namespace {

// A line on standard input, waited for while the program goes on answering
// the reader; empty at the end of the input or after the deadline.
std::string NextCommand()
{
    std::string line;
    const bool got = PumpUntil(
        [&] {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, 0) <= 0)
                return false;
            char c = 0;
            while (read(STDIN_FILENO, &c, 1) == 1) {
                if (c == '\n')
                    return true;
                line.push_back(c);
            }
            return true;
        },
        30000);
    return got ? line : std::string();
}

void Say(const std::string& text)
{
    std::cout << "reader-step: " << text << std::endl;
}

// The keys that reached a widget. While a reader listens, Qt's bridge holds
// each key until the reader's registry has seen it, and only then gives it
// to the widget: a move is made once its key's release arrived.
class KeyArrivals final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            ++releases;
        return false;
    }
    int releases = 0;
};

} // namespace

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
