// What a screen reader reads of a drop-down: what it sets (the label it is
// labelled by), its value (the entry, as the drop-down's text) and a change
// of the value by keys. In the program's own accessible objects, and over
// AT-SPI through a reader's own client (check_drop_downs_on_bus.py, which
// runs the second case as the program it listens to).

#include "tests/ui/reader_on_bus.h"
#include "ui/AppText.h"
#include "ui/ControlIds.h"
#include "ui/DropDownAccessible.h"
#include "ui/LineCombo.h"
#include "ui/MarkerShapes.h"
#include "ui/SatelliteEditDefaults.h"
#include "ui/ShapeCombo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

namespace {

QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(accessible, nullptr);
    return accessible;
}

} // namespace

// A drop-down that is not editable reads its entry as its text, all of it
// selected (Qt gave it no text: a reader found no value, and heard none
// when the keys changed it), an empty entry as "blank" (an empty text left
// the reader nothing to say); it is still named by its entry, as Qt names it
// on Linux, with its list as its one child. One without entries has no
// text. An editable one keeps Qt's way: its line is its text, and the line
// its second child and its focus.
TEST(DropDownReader, ReadsTheEntryOfADropDownAsItsText)
{
    InstallDropDownAccessibility();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* unitLabel = new QLabel(QStringLiteral("Unit:"), &window);
    auto* unit = new QComboBox(&window);
    unit->addItems({QStringLiteral("seconds"), QStringLiteral("minutes")});
    unitLabel->setBuddy(unit);
    auto* line = new LineCombo(&window);
    line->FillItems();
    line->setCurrentIndex(LineDashDot);
    NameDropDown(line, QStringLiteral("Forward track line style"));
    auto* shape = new ShapeCombo(&window);
    shape->FillItems();
    shape->setCurrentIndex(ShapeSquare);
    auto* empty = new QComboBox(&window);
    empty->setAccessibleName(QStringLiteral("Nothing yet"));
    auto* date = new QComboBox(&window);
    date->addItems({QStringLiteral("03/23/2014"), QString()});
    date->setCurrentIndex(1);
    auto* typed = new QComboBox(&window);
    typed->setEditable(true);
    typed->addItems({QStringLiteral("pool.ntp.org"), QStringLiteral("time.example")});
    for (QWidget* widget : std::initializer_list<QWidget*>{unitLabel, unit, line, shape, empty, date, typed})
        layout->addWidget(widget);

    const struct {
        QComboBox* dropDown;
        const char* value; // null: editable, no text of its own
        const char* name;
    } cases[] = {
        {unit, "seconds", "seconds"},
        {line, "Dash dot", "Dash dot"},
        {shape, "Square", "Square"},
        {empty, "", "Nothing yet"},
        {date, "blank", "blank"},
        {typed, nullptr, "pool.ntp.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* accessible = Accessible(c.dropDown);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(accessible->child(0), Accessible(c.dropDown->view()));
        EXPECT_TRUE(accessible->state().expandable);
        QAccessibleTextInterface* text = accessible->textInterface();
        if (!c.value) {
            EXPECT_EQ(text, nullptr);
            ASSERT_EQ(accessible->childCount(), 2);
            EXPECT_EQ(accessible->child(1), Accessible(c.dropDown->lineEdit()));
            EXPECT_TRUE(accessible->state().editable);
            continue;
        }
        EXPECT_EQ(accessible->childCount(), 1);
        ASSERT_NE(text, nullptr) << "a reader finds no value";
        const auto length = static_cast<int>(std::string(c.value).size());
        EXPECT_EQ(text->characterCount(), length);
        EXPECT_EQ(text->text(0, -1).toStdString(), c.value) << "as a reader asks, to the end";
        EXPECT_EQ(text->text(0, length).toStdString(), c.value);
        EXPECT_EQ(text->selectionCount(), length > 0 ? 1 : 0);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, length) << "the entry is chosen as a whole";
    }
    // What it sets reaches the reader as the label it is labelled by.
    const auto labels = Accessible(line)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), "Forward track line style");
    // The text follows the entry.
    unit->setCurrentIndex(1);
    EXPECT_EQ(Accessible(unit)->textInterface()->text(0, -1).toStdString(), "minutes");
}

// A key on a closed drop-down chooses what Qt's search of its list chooses
// (a twin drop-down whose accessible form nothing asked for takes the same
// keys), while the list is given no current item and no selection: Qt's
// list tells each current item it is given as the reader's focus, which took
// the reader into the hidden list. A key the drop-down leaves alone (Enter)
// still reaches the dialog.
TEST(DropDownReader, AKeyChoosesAsQtDoesAndLeavesTheClosedListAlone)
{
    InstallDropDownAccessibility();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* unit = new QComboBox(&dialog);
    auto* twin = new QComboBox(&dialog);
    for (QComboBox* dropDown : {unit, twin}) {
        dropDown->addItems({QStringLiteral("milliseconds"), QStringLiteral("seconds"), QStringLiteral("minutes"),
                            QStringLiteral("hours"), QStringLiteral("days")});
        dropDown->setCurrentIndex(2);
        layout->addWidget(dropDown);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok);
    ASSERT_NE(Accessible(unit), nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    unit->setFocus();
    QSignalSpy current(unit->view()->selectionModel(), &QItemSelectionModel::currentChanged);
    QSignalSpy selection(unit->view()->selectionModel(), &QItemSelectionModel::selectionChanged);

    // Letters one at a time and typed in quick succession, one no entry
    // begins, a key whose text is no letter; the keys go to both in step, so
    // each search sees the same time between its keys.
    const auto type = [&](const std::string& keys) {
        for (const char key : keys) {
            QTest::keyClick(unit, key);
            QTest::keyClick(twin, key);
        }
    };
    for (const std::string keys : {"s", "h", "mi", "x", "d", "hh", "\b", "m"}) {
        SCOPED_TRACE(keys);
        type(keys);
        EXPECT_EQ(unit->currentText().toStdString(), twin->currentText().toStdString());
        QTest::qWait(QApplication::keyboardInputInterval() + 50); // the next keys start a new search
    }
    EXPECT_NE(unit->currentText().toStdString(), "minutes") << "no key chose an entry";
    EXPECT_EQ(current.count(), 0) << "the closed list was given a current item";
    EXPECT_EQ(selection.count(), 0) << "the closed list was given a selection";
    EXPECT_FALSE(unit->view()->isVisible());

    QTest::keyClick(unit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter never reached the dialog";
}

// The display-default editor of satellites, with a drop-down whose entry
// may be empty (a clock's date format) and an editable one beside it, under
// a screen reader's client on a private bus: check_drop_downs_on_bus.py has
// it focus a drop-down, press a key on it (an arrow, a letter), open its list
// and choose in it, one move a line, and reads what the reader heard after
// each. Without the reader it is skipped.
TEST(DropDownReader, TellsWhatEachDropDownSetsAndItsValueOnTheAccessibilityBus)
{
    if (qgetenv("SKYVANE_READER_ON_BUS") != "1" || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under a screen reader's client on a private bus (check_drop_downs_on_bus.py)";
    InstallDropDownAccessibility();
    ASSERT_TRUE(apptest::PumpUntil([] { return QAccessible::isActive(); })) << "the accessibility bridge never started";
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new SatelliteEditDefaults(&window);
    layout->addWidget(editor);
    auto* dateLabel = new QLabel(QStringLiteral("Date format:"), &window);
    auto* date = new QComboBox(&window);
    date->addItems({QStringLiteral("03/23/2014"), QStringLiteral("23 Mar 2014"), QString()});
    date->setCurrentIndex(2);
    dateLabel->setBuddy(date);
    auto* serverLabel = new QLabel(QStringLiteral("Server:"), &window);
    auto* server = new QComboBox(&window);
    server->setEditable(true);
    server->addItems({QStringLiteral("pool.ntp.org"), QStringLiteral("time.example")});
    serverLabel->setBuddy(server);
    for (QWidget* widget : std::initializer_list<QWidget*>{dateLabel, date, serverLabel, server})
        layout->addWidget(widget);
    const std::map<std::string, QComboBox*> dropDowns = {
        {"symbol", editor->findChild<QComboBox*>(QString::number(control_id::kSymbol))},
        {"units", editor->findChild<QComboBox*>(QString::number(control_id::kTrackUnits))},
        {"forward", editor->findChild<QComboBox*>(QString::number(control_id::kTrackForwardLine))},
        {"date", date},
        {"server", server},
    };
    for (const auto& [name, dropDown] : dropDowns) {
        ASSERT_NE(dropDown, nullptr) << name;
        dropDown->setEnabled(true);
    }
    dropDowns.at("symbol")->setCurrentIndex(ShapeCircle);
    dropDowns.at("units")->setCurrentText(QStringLiteral("Orbits"));
    dropDowns.at("forward")->setCurrentIndex(LineSolid);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    reader_on_bus::KeyArrivals keys;
    // A key (Qt::Key, or a character for a letter with its text) to the
    // widget with the focus, which takes it: the list, while it is open.
    const auto press = [&keys](const std::string& command, auto key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << command;
        target->installEventFilter(&keys);
        const int before = keys.releases;
        QTest::keyClick(target, key, modifiers);
        EXPECT_TRUE(apptest::PumpUntil([&] { return keys.releases > before; })) << command << ": the key never arrived";
    };
    QComboBox* focused = nullptr;
    reader_on_bus::Say("ready");
    for (std::string command = reader_on_bus::NextCommand(); !command.empty() && command != "quit";
         command = reader_on_bus::NextCommand()) {
        if (command.rfind("focus ", 0) == 0) {
            focused = dropDowns.at(command.substr(6));
            focused->setFocus();
            EXPECT_TRUE(apptest::PumpUntil([&] { return focused->hasFocus(); })) << command;
        } else if (command == "down" || command == "up") {
            press(command, command == "down" ? Qt::Key_Down : Qt::Key_Up);
        } else if (command.rfind("key ", 0) == 0 && command.size() == 5) {
            press(command, command[4]);
        } else if (command == "open") {
            ASSERT_NE(focused, nullptr);
            press(command, Qt::Key_Down, Qt::AltModifier);
            EXPECT_TRUE(apptest::PumpUntil([&] { return focused->view()->isVisible(); })) << "the list never opened";
        } else if (command == "enter") {
            ASSERT_NE(focused, nullptr);
            press(command, Qt::Key_Return);
            EXPECT_TRUE(apptest::PumpUntil([&] { return !focused->view()->isVisible() && focused->hasFocus(); }))
                << "the list never closed";
        } else {
            ADD_FAILURE() << "unknown command " << command;
        }
        apptest::Drain();
        reader_on_bus::Say("did " + command);
    }
}
