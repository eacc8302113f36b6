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
#include <QLabel>
#include <QLineEdit>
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
// when the keys changed it); it is still named by its entry, as Qt names it
// on Linux, with its list as its one child. An editable one keeps Qt's way:
// its line is its text, and the line its second child and its focus.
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
    auto* typed = new QComboBox(&window);
    typed->setEditable(true);
    typed->addItems({QStringLiteral("pool.ntp.org"), QStringLiteral("time.example")});
    for (QWidget* widget : std::initializer_list<QWidget*>{unitLabel, unit, line, shape, empty, typed})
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

// The display-default editor of satellites under a screen reader's client
// on a private bus: check_drop_downs_on_bus.py has it focus a drop-down or
// press a key, one move a line, and reads what the reader heard after each.
// Without the reader it is skipped.
TEST(DropDownReader, TellsWhatEachDropDownSetsAndItsValueOnTheAccessibilityBus)
{
    if (qgetenv("SKYVANE_READER_ON_BUS") != "1" || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under a screen reader's client on a private bus (check_drop_downs_on_bus.py)";
    InstallDropDownAccessibility();
    ASSERT_TRUE(apptest::PumpUntil([] { return QAccessible::isActive(); })) << "the accessibility bridge never started";
    SatelliteEditDefaults editor;
    const std::map<std::string, QComboBox*> dropDowns = {
        {"symbol", editor.findChild<QComboBox*>(QString::number(control_id::kSymbol))},
        {"units", editor.findChild<QComboBox*>(QString::number(control_id::kTrackUnits))},
        {"forward", editor.findChild<QComboBox*>(QString::number(control_id::kTrackForwardLine))},
    };
    for (const auto& [name, dropDown] : dropDowns) {
        ASSERT_NE(dropDown, nullptr) << name;
        dropDown->setEnabled(true);
    }
    dropDowns.at("symbol")->setCurrentIndex(ShapeCircle);
    dropDowns.at("units")->setCurrentText(QStringLiteral("Orbits"));
    dropDowns.at("forward")->setCurrentIndex(LineSolid);
    editor.show();
    editor.activateWindow();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    reader_on_bus::KeyArrivals keys;
    reader_on_bus::Say("ready");
    for (std::string command = reader_on_bus::NextCommand(); !command.empty() && command != "quit";
         command = reader_on_bus::NextCommand()) {
        if (command.rfind("focus ", 0) == 0) {
            QComboBox* dropDown = dropDowns.at(command.substr(6));
            dropDown->installEventFilter(&keys);
            dropDown->setFocus();
            EXPECT_TRUE(apptest::PumpUntil([&] { return dropDown->hasFocus(); })) << command;
        } else if (command == "down") {
            const int before = keys.releases;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_TRUE(apptest::PumpUntil([&] { return keys.releases > before; })) << "the key never arrived";
        } else {
            ADD_FAILURE() << "unknown command " << command;
        }
        apptest::Drain();
        reader_on_bus::Say("did " + command);
    }
}
