// The satellite list bar over the engine's catalogue and groups: filling,
// sorting, refreshing, copying, the context menu and the remembered state.

#include "list_bar_support.h"
#include "list_drag_support.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/EditorControls.h"
#include "ui/QtProfileStore.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QCursor>
#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>

#include <functional>
#include <memory>

namespace {

using namespace listbars;

// Both side edges together; MakeBar hands this to CreateDocked along with the bar's id.
constexpr int kSides = bar_style::kAlignLeft | bar_style::kAlignRight;

// Each test gets a fresh engine, window and empty in-memory profile, so no state crosses from one
// test to the next. The launchers only record the ids they are given, which lets a test check what
// a menu entry or double click asked for without opening anything. Tests make their bars as locals
// through MakeBar, so a bar is gone before the fixture members it was built over.
class SatelliteBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion here stops the test before it runs, since the tests using IniPath need the
        // directory to exist.
        ASSERT_TRUE(dir_.isValid());
        // The launchers are filled before any bar is made, because MakeBar passes them to the
        // constructor. They capture the fixture, which outlives the bars made in the test bodies.
        launchers_.showInformation = [this](ObjectId id) { information_.push_back(id); };
        launchers_.showNssdcPage = [this](ObjectId id) { nssdc_.push_back(id); };
        window_.resize(900, 700);
    }
    // The help handler is set through a free function and so outlasts a test. The F1 test installs
    // one that refers to a local string, and it must not remain once that string is gone.
    void TearDown() override { SetEditorHelpHandler({}); }

    // The path lies in the temporary directory, which is removed with the fixture, so the user's
    // own settings are not touched.
    QString IniPath() const { return dir_.filePath(QStringLiteral("Skyvane.conf")); }

    // A bar docked in the window over the profile, reloaded as start-up does.
    std::unique_ptr<SatelliteListDialogBar> MakeBar(ProfileStore& profile, bool reload = true)
    {
        // The profile is the caller's and must outlive the bar, which still saves its state to it
        // while being destroyed. Callers with a local profile therefore declare it before the bar.
        auto bar = std::make_unique<SatelliteListDialogBar>(engine_.Sources(), profile, launchers_, &window_);
        // The checks here are EXPECT rather than ASSERT because a fatal assertion returns without
        // a value, which a function returning a pointer does not allow.
        EXPECT_TRUE(bar->CreateDocked(&window_, SatelliteListDialogBar::kBarId, kSides));
        bar->show();
        window_.show();
        // The tests click at computed positions and read row rectangles, scroll positions and pane
        // sizes, so the window has to be on screen and laid out first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // Without the reload the bar has only read its remembered state and not yet applied it.
        // Two tests need that stage: one destroys the bar there, the other attaches a spy before
        // the selection is restored.
        if (reload)
            bar->Reload();
        return bar;
    }

    // Replaces the group selection with the given texts, which must match the displayed ones
    // exactly, including the three leading spaces of an indented group. Callers read the object
    // list straight afterwards without a refill, so the selection change itself has to fill it. A
    // missing text ends only this helper, with the failure recorded, and the calling test goes on.
    static void SelectGroups(SatelliteListDialogBar& bar, std::initializer_list<const char*> texts)
    {
        bar.Groups()->clearSelection();
        for (const char* text : texts) {
            const int row = bar.Groups()->FindExact(QString::fromLatin1(text));
            ASSERT_GE(row, 0) << text;
            bar.Groups()->item(row)->setSelected(true);
        }
    }
    // Replaces the row selection with the rows of these ids. The order of the ids does not matter
    // to the tests, since copying and SelectedIds follow the order of the rows.
    static void SelectRows(ObjectListCtrl& list, std::initializer_list<ObjectId> ids)
    {
        list.clearSelection();
        for (ObjectId id : ids) {
            const int row = list.RowOf(id);
            ASSERT_GE(row, 0) << std::hex << id;
            list.SelectRow(row);
        }
    }
    static void ClickHeader(ObjectListCtrl& list, int column)
    {
        // The click goes to the middle of the section, away from the edges where a header starts a
        // resize. A section starting at 100 and 80 wide is clicked at x = 140. The position is in
        // viewport coordinates, so the event is sent to the header's viewport.
        QHeaderView* header = list.header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QTemporaryDir dir_;
    Engine engine_;
    // A profile without a file, for tests that only need settings to pass from one bar to the
    // next. It starts empty, which makes it the fresh profile too.
    MemoryProfileStore memory_;
    ObjectListLaunchers launchers_;
    std::vector<ObjectId> information_;
    std::vector<ObjectId> nssdc_;
    // Declared last, so it is destroyed first, while the engine, the profile and the launchers
    // still exist.
    QMainWindow window_;
};

TEST_F(SatelliteBar, FreshProfileSelectsTheRootAndListsItsMembersUnsortedWithUsage)
{
    auto bar = MakeBar(memory_);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Satellite groups:"));
    GroupListBox* groups = bar->Groups();
    // The root, one group below it and the pseudo-group for the bodies. Later tests count from
    // these three.
    ASSERT_EQ(groups->count(), 3);
    // Root first; the indented group before the unindented pseudo-group.
    EXPECT_EQ(groups->item(0)->text(), QStringLiteral("Satellites"));
    EXPECT_EQ(groups->item(1)->text(), QStringLiteral("   Weather"));
    EXPECT_EQ(groups->item(2)->text(), QStringLiteral("Solar System bodies"));
    EXPECT_EQ(groups->SelectedTexts(), QStringList{QStringLiteral("Satellites")});

    ListBarCtrl* list = bar->List();
    ASSERT_EQ(list->ColumnCount(), 4);
    EXPECT_EQ(list->ColumnTitle(2), QStringLiteral("NSSDC Id"));
    // A sort column of -1 means unsorted, so the rows stand in the order in which the group gives
    // them.
    EXPECT_EQ(list->SortColumn(), -1);
    // The group's own order; 12345 has no international designator.
    EXPECT_EQ(RowIds(*list), SatelliteIds({20580, 25544, 33591, 43013, 99999}));
    const int iss = list->RowOf(MakeSatelliteId(25544));
    ASSERT_GE(iss, 0);
    EXPECT_EQ(list->RowText(iss, 0), QStringLiteral("ISS (ZARYA)"));
    EXPECT_EQ(list->RowText(iss, 1), QStringLiteral("25544"));
    EXPECT_EQ(list->RowText(iss, 2), QStringLiteral("1998-067A"));
    // The usage column shows one less than the reference count, so a satellite with a count of 4
    // reads "3".
    EXPECT_EQ(list->RowText(iss, 3), QString::number(engine_.Find(25544)->GetRefCount() - 1));
    // RowOf answers -1 for an object that has no row; the tests use this throughout as the sign of
    // absence.
    EXPECT_EQ(list->RowOf(MakeSatelliteId(12345)), -1);
}

TEST_F(SatelliteBar, IdSortsByNumberAndAgainReverses)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    ClickHeader(*list, 1);
    EXPECT_EQ(list->SortColumn(), 1);
    EXPECT_FALSE(list->IsDescending());
    // Ascending numbers give the same order as the unsorted list, so the two checks above are what
    // prove the click was taken. The reversed order after the second click shows the rows really
    // move.
    EXPECT_EQ(RowIds(*list), SatelliteIds({20580, 25544, 33591, 43013, 99999}));
    ClickHeader(*list, 1);
    EXPECT_TRUE(list->IsDescending());
    EXPECT_EQ(RowIds(*list), SatelliteIds({99999, 43013, 33591, 25544, 20580}));
    // Another column sorts ascending, by text ignoring case.
    ClickHeader(*list, 0);
    EXPECT_FALSE(list->IsDescending());
    // By name ISS (ZARYA) comes before NOAA 19 and NOAA 20. The descending direction of the number
    // column is not carried over to the new column.
    EXPECT_EQ(RowIds(*list), SatelliteIds({20580, 25544, 99999, 33591, 43013}));
}

TEST_F(SatelliteBar, ASatelliteInTwoSelectedGroupsIsListedOnce)
{
    auto bar = MakeBar(memory_);
    SelectGroups(*bar, {"Satellites", "   Weather"});
    // The three members of Weather are members of the root as well, so the two groups hold eight
    // entries for five satellites. Only the five may appear.
    EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({20580, 25544, 33591, 43013, 99999}));
    SelectGroups(*bar, {"   Weather"});
    EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({25544, 33591, 43013}));
}

TEST_F(SatelliteBar, SolarSystemBodiesListTheNineBodiesAfterEverySatelliteById)
{
    auto bar = MakeBar(memory_);
    SelectGroups(*bar, {"Solar System bodies"});
    ListBarCtrl* list = bar->List();
    ASSERT_EQ(list->RowCount(), 9);
    // Unsorted, the bodies follow the order of the body table, so row and table index agree. Their
    // number cell stays empty.
    for (int row = 0; row < 9; ++row) {
        const SPICEBodyRow& body = SPICEBodyTable()[row];
        EXPECT_EQ(list->IdOfRow(row), MakeSPICEBodyId(static_cast<uint32_t>(body.naifId)));
        EXPECT_EQ(list->RowText(row, 0), QString::fromUtf8(LoadStringText(body.nameId)));
        EXPECT_TRUE(list->RowText(row, 1).isEmpty());
    }
    SelectGroups(*bar, {"Satellites", "Solar System bodies"});
    // Setting the column only chooses the key; Sort then moves the rows. Five satellites and nine
    // bodies make fourteen rows, with the satellites in rows 0 to 4.
    list->SetSortColumn(1);
    list->Sort();
    ASSERT_EQ(list->RowCount(), 14);
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(IsSatelliteId(list->IdOfRow(row))) << row;
    for (int row = 5; row < 14; ++row)
        EXPECT_TRUE(IsSPICEBodyId(list->IdOfRow(row))) << row;
}

TEST_F(SatelliteBar, RefreshKindsDropVanishedGroupsAddNewOnesAndRefill)
{
    auto bar = MakeBar(memory_);
    SelectGroups(*bar, {"   Weather"});
    ASSERT_TRUE(engine_.groups.Remove("Weather"));
    // The new group exists before the first refresh, so the checks below can show that kind 0
    // drops vanished groups without adding new ones.
    engine_.groups.GetOrCreate("Amateur")->AddSatellite(20580, engine_.Find(20580));
    bar->Refresh(0);
    EXPECT_EQ(bar->Groups()->FindExact(QStringLiteral("   Weather")), -1);
    EXPECT_GE(bar->Groups()->FindExact(QStringLiteral("Solar System bodies")), 0);
    EXPECT_EQ(bar->Groups()->FindExact(QStringLiteral("   Amateur")), -1);
    // The only selected group was Weather, so its removal leaves nothing to list.
    EXPECT_EQ(bar->List()->RowCount(), 0);

    // Kind 1 adds the missing group in its place between the root and the pseudo-group. The second
    // call finds it already there and must not add it twice.
    bar->Refresh(1);
    ASSERT_EQ(bar->Groups()->count(), 3);
    EXPECT_EQ(bar->Groups()->item(1)->text(), QStringLiteral("   Amateur"));
    bar->Refresh(1);
    EXPECT_EQ(bar->Groups()->count(), 3);

    SelectGroups(*bar, {"   Amateur"});
    engine_.groups.GetOrCreate("Amateur")->AddSatellite(25544, engine_.Find(25544));
    // Kind 7 stands for a kind that does not concern this bar: 25544 is already in the group, yet
    // the list still shows only 20580.
    bar->Refresh(7);
    EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({20580}));
    for (int kind : {3, 4, 5}) {
        // The rows are cleared before each kind, so that each one has to refill the list itself
        // and cannot pass on the rows left by the one before.
        bar->List()->ClearRows();
        bar->Refresh(kind);
        EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({20580, 25544})) << kind;
    }
}

TEST_F(SatelliteBar, ASavedGroupThatNoLongerExistsSelectsNothingTheRootStaysSelected)
{
    // The saved value holds one displayed group text per line. The root is not named in it and is
    // selected all the same, while the unknown name is passed over without stopping the next line
    // from being read.
    memory_.WriteString("SATELLITE_LIST", "GROUPS_SELECTED", "   Gone\n   Weather\n");
    auto bar = MakeBar(memory_);
    EXPECT_EQ(bar->Groups()->SelectedTexts(),
              (QStringList{QStringLiteral("Satellites"), QStringLiteral("   Weather")}));
    // The first bar lives until the end of the test, after the second has read this value, so a
    // state it saves on its way out cannot replace it.
    memory_.WriteString("SATELLITE_LIST", "GROUPS_SELECTED", "   Gone\n");
    auto second = MakeBar(memory_);
    EXPECT_EQ(second->Groups()->SelectedTexts(), QStringList{QStringLiteral("Satellites")});
}

TEST_F(SatelliteBar, CtrlCCopiesTheSelectedNumbersInRowOrder)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    // Sorted descending, 25544 stands above 20580. The rows are selected in the opposite order, so
    // the copied text "25544,20580" proves that row order decides.
    list->SetSortColumn(1);
    list->SetSortReverse(true);
    list->Sort();
    SelectRows(*list, {MakeSatelliteId(20580), MakeSatelliteId(25544)});
    QGuiApplication::clipboard()->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const ClipboardData data = FromMimeData(QGuiApplication::clipboard()->mimeData());
    const auto bytes = data.Get(ClipboardFormat::Satellite);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()),
              WriterBytes(ClipboardFormat::Satellite, "25544,20580"));
    // No body was selected, so its format must be absent altogether, not present with an empty
    // text.
    EXPECT_FALSE(ClipboardHas(ClipboardFormat::SpiceBody));

    // The drag's data is the same selection on the same formats.
    ClipboardData dragged;
    ASSERT_TRUE(list->PutSelectionOnDataSource(dragged));
    const std::unique_ptr<QMimeData> mime = ToMimeData(dragged);
    EXPECT_EQ(mime->formats(), QGuiApplication::clipboard()->mimeData()->formats());
    EXPECT_EQ(mime->data(MimeTypeOf(ClipboardFormat::Satellite)),
              QGuiApplication::clipboard()->mimeData()->data(MimeTypeOf(ClipboardFormat::Satellite)));
}

TEST_F(SatelliteBar, DraggingOneOfSeveralChosenRowsCarriesThemAllInRowOrder)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    list->SetSortColumn(1);
    list->SetSortReverse(false);
    list->Sort();
    // The row numbers used below rest on this order: row 0 is 20580, row 2 is 33591 and row 4 is
    // 99999.
    ASSERT_EQ(RowIds(*list), SatelliteIds({20580, 25544, 33591, 43013, 99999}));
    // 20580, then 33591 chosen; the drag starts on 33591 and moves onto 43013.
    ClipboardData want;
    ASSERT_TRUE(PutTextOnDataSource(want, ClipboardFormat::Satellite, "20580,33591"));
    listdrag::ExpectDragCarriesTheChoice(*list, {0, 2}, 3, want);
    // Three rows, the drag passing over the one left out between them.
    ClipboardData three;
    ASSERT_TRUE(PutTextOnDataSource(three, ClipboardFormat::Satellite, "25544,43013,99999"));
    // The rows are chosen as 4, 1, 3 but must be carried as 1, 3, 4, which is 25544, 43013, 99999.
    // Row 2, the one the drag passes over, stays out.
    listdrag::ExpectDragCarriesTheChoice(*list, {4, 1, 3}, 2, three);
}

TEST_F(SatelliteBar, SatellitesAndBodiesGoUnderTheirOwnFormats)
{
    auto bar = MakeBar(memory_);
    SelectGroups(*bar, {"Satellites", "Solar System bodies"});
    // A mixed selection is split by kind, and each format gets only its own numbers, joined by
    // commas.
    SelectRows(*bar->List(), {MakeSatelliteId(25544), MakeSPICEBodyId(10), MakeSPICEBodyId(301)});
    ASSERT_TRUE(bar->List()->CopySelectedToClipboard());
    EXPECT_EQ(ClipboardText(ClipboardFormat::Satellite), u"25544");
    EXPECT_EQ(ClipboardText(ClipboardFormat::SpiceBody), u"10,301");
}

TEST_F(SatelliteBar, CtrlCWithNothingSelectedIsLeftToTheList)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    list->clearSelection();
    list->SetCurrentRow(0);
    // Making a row current can also select it, so the selection is cleared once more. The current
    // cell remains, and that is what the list's own copy takes.
    list->clearSelection();
    ASSERT_EQ(list->GetSelectedCount(), 0);
    // A known text goes on the clipboard first, so that a key press that did nothing would be told
    // apart from a copy of the cell.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(list, &press);
    // The list's own copy ran: the current cell's text, none of our formats.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->RowText(0, 0));
    EXPECT_FALSE(ClipboardHas(ClipboardFormat::Satellite));
}

TEST_F(SatelliteBar, ContextMenuShowsTheNameGreyedAndActsOnTheObject)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    // The menu is built without being shown, so its entries can be read and triggered directly
    // with no event loop waiting on it.
    std::unique_ptr<QMenu> menu = list->MakeContextMenu(MakeSatelliteId(25544));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("ISS (ZARYA)"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->data().toInt(), command_id::kCopyObject);
    EXPECT_EQ(actions[3]->data().toInt(), command_id::kBasicInformation);
    EXPECT_EQ(actions[4]->data().toInt(), command_id::kNssdcInformation);
    EXPECT_TRUE(actions[4]->isEnabled());
    actions[3]->trigger();
    actions[4]->trigger();
    EXPECT_EQ(information_, std::vector<ObjectId>{MakeSatelliteId(25544)});
    EXPECT_EQ(nssdc_, std::vector<ObjectId>{MakeSatelliteId(25544)});
    // Nothing is selected in the list, so the copied number can only come from the object the menu
    // was made for.
    actions[2]->trigger();
    EXPECT_EQ(ClipboardText(ClipboardFormat::Satellite), u"25544");

    // A user-made satellite has no NSSDC page.
    menu = list->MakeContextMenu(MakeSatelliteId(99999));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions()[4]->isEnabled());

    // A body's Copy puts its NAIF id under SPICE_BODY.
    menu = list->MakeContextMenu(MakeSPICEBodyId(301));
    ASSERT_NE(menu, nullptr);
    menu->actions()[2]->trigger();
    EXPECT_EQ(ClipboardText(ClipboardFormat::SpiceBody), u"301");
    // A copy replaces the whole clipboard, so the satellite number from the earlier Copy must be
    // gone.
    EXPECT_FALSE(ClipboardHas(ClipboardFormat::Satellite));

    // Neither a known satellite nor a body: no menu, nothing runs.
    EXPECT_EQ(list->MakeContextMenu(MakeSatelliteId(77777)), nullptr);
    EXPECT_EQ(list->MakeContextMenu(MakeObserverId(3)), nullptr);
}

// The menu shown for a context-menu event, its first entry read and the menu
// closed again (exec would wait for a person).
QString ShownMenuTitle(QWidget* target, const QContextMenuEvent& event)
{
    QString title;
    // The timer is queued before the event is sent, because sending it does not return while the
    // menu is open. The menu's own event loop then runs the timer, which reads the title and
    // closes the menu so that the send can return. With no menu open, the title stays empty.
    QTimer::singleShot(0, [&title] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            title = menu->actions().value(0) ? menu->actions()[0]->text() : QString();
            menu->close();
        }
    });
    // The event passed in is constant and sending needs one that can be changed, so an equal one
    // is made here.
    QContextMenuEvent copy(event.reason(), event.pos(), event.globalPos(), event.modifiers());
    QApplication::sendEvent(target, &copy);
    return title;
}

TEST_F(SatelliteBar, RightPressKeepsTheSelectionAndTheMenuKeyOpensTheCurrentRowsMenu)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    SelectRows(*list, {MakeSatelliteId(20580), MakeSatelliteId(25544)});
    // 33591 is deliberately not one of the selected rows: an ordinary press would move the
    // selection to it.
    const QPoint at = list->RowRect(list->RowOf(MakeSatelliteId(33591))).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(list->SelectedIds(), SatelliteIds({20580, 25544}));
    // A mouse event carries a position in the viewport and is sent there, so the row under the
    // pointer decides. The keyboard event further down goes to the list itself with a position
    // that means nothing, and the current row decides.
    EXPECT_EQ(ShownMenuTitle(list->viewport(), QContextMenuEvent(QContextMenuEvent::Mouse, at, QCursor::pos())),
              QStringLiteral("NOAA 19"));
    EXPECT_EQ(list->ContextObject(), MakeSatelliteId(33591));

    list->SetCurrentRow(list->RowOf(MakeSatelliteId(43013)));
    EXPECT_EQ(ShownMenuTitle(list, QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(0, 0), QCursor::pos())),
              QStringLiteral("NOAA 20"));
    EXPECT_EQ(list->ContextObject(), MakeSatelliteId(43013));
}

TEST_F(SatelliteBar, DoubleClickOpensTheNssdcPageOfTheFirstSelectedRow)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    // The double click lands on the second selected row, 43013, while the page asked for has to be
    // that of the first, 33591.
    SelectRows(*list, {MakeSatelliteId(33591), MakeSatelliteId(43013)});
    // The double click alone (a real one's first press would select its row).
    const QPoint at = list->RowRect(list->RowOf(MakeSatelliteId(43013))).center();
    QMouseEvent click(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &click);
    ASSERT_FALSE(nssdc_.empty());
    EXPECT_EQ(nssdc_.front(), MakeSatelliteId(33591));
}

TEST_F(SatelliteBar, UsageMessagesUpdateTheirRowOnly)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    // The message carries the reference count, and the cell shows one less: 4 becomes "3".
    bar->OnUsageChanged(MakeSatelliteId(25544), 4);
    EXPECT_EQ(list->RowText(list->RowOf(MakeSatelliteId(25544)), 3), QStringLiteral("3"));
    QStringList before;
    for (int row = 0; row < list->RowCount(); ++row)
        before << list->RowText(row, 3);
    // Neither object has a row: 12345 is not listed and the bodies' group is not selected. Both
    // messages must leave every usage cell as it was.
    bar->OnUsageChanged(MakeSatelliteId(12345), 9);
    bar->OnUsageChanged(MakeSPICEBodyId(10), 9);
    QStringList after;
    for (int row = 0; row < list->RowCount(); ++row)
        after << list->RowText(row, 3);
    EXPECT_EQ(after, before);
}

// Sorting takes every row out and back: the index by id must survive it, and
// rows that leave another way must leave the index.
TEST_F(SatelliteBar, RowsStayIndexedThroughSortsRefillsAndClears)
{
    auto bar = MakeBar(memory_);
    ListBarCtrl* list = bar->List();
    // The counts sent are 3, 4 and 3, shown as "2", "3" and "2". The expected text changes at each
    // pass, so a message that missed its row after a sort would leave the previous text and fail.
    for (int column : {0, 1, 0}) {
        list->SetSortColumn(column);
        list->Sort();
        bar->OnUsageChanged(MakeSatelliteId(43013), 3 + column);
        EXPECT_EQ(list->RowText(list->RowOf(MakeSatelliteId(43013)), 3), QString::number(2 + column)) << column;
    }
    const QStringList before = RowTexts(*list, list->RowOf(MakeSatelliteId(25544)));
    bar->FillList();
    // A refill keeps the rows of objects still listed.
    ASSERT_GE(list->RowOf(MakeSatelliteId(25544)), 0);
    EXPECT_EQ(RowTexts(*list, list->RowOf(MakeSatelliteId(25544))), before);
    // The row is taken out directly, not by a refill. The usage message that follows finds no row
    // for the id and must do nothing.
    list->RemoveRow(list->RowOf(MakeSatelliteId(25544)));
    EXPECT_EQ(list->RowOf(MakeSatelliteId(25544)), -1);
    bar->OnUsageChanged(MakeSatelliteId(25544), 5);
    list->ClearRows();
    EXPECT_EQ(list->RowOf(MakeSatelliteId(43013)), -1);
    bar->OnUsageChanged(MakeSatelliteId(43013), 5);
    // After the clear a refill has to build both the rows and the index anew, which the last
    // message checks by reaching its row again: 5 shows as "4".
    bar->FillList();
    EXPECT_EQ(list->RowCount(), 5);
    bar->OnUsageChanged(MakeSatelliteId(25544), 5);
    EXPECT_EQ(list->RowText(list->RowOf(MakeSatelliteId(25544)), 3), QStringLiteral("4"));
}

TEST_F(SatelliteBar, NewElementSetsAddGroupsAndRefillTheObjects)
{
    auto bar = MakeBar(memory_);
    engine_.Add(55555, "NEW ONE", "2024-001A");
    CSharedPtr<SatelliteGroup> root = engine_.groups.GetOrCreate("Satellites");
    root->AddSatellite(55555, engine_.Find(55555));
    // One member is added and another removed, so the refill has to do both: 55555 appears and
    // 20580 goes.
    ASSERT_TRUE(root->RemoveSatellite(20580));
    // The new group has no members, and it must still get its line in the group list.
    engine_.groups.GetOrCreate("Starlink");
    bar->OnGPDataChanged();
    EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({25544, 33591, 43013, 55555, 99999}));
    EXPECT_GE(bar->Groups()->FindExact(QStringLiteral("   Starlink")), 0);
}

TEST_F(SatelliteBar, SettingsRoundTripThroughASettingsFile)
{
    // Two hundred more rows make the list longer than its page, so that it can be scrolled and has
    // a top row above zero to remember.
    for (uint32_t number = 30000; number < 30200; ++number) {
        engine_.Add(number, "FILLER " + std::to_string(number), "2010-001A");
        engine_.groups.GetOrCreate("Satellites")->AddSatellite(number, engine_.Find(number));
    }
    int top = 0;
    {
        QtProfileStore profile(IniPath());
        auto bar = MakeBar(profile);
        SelectGroups(*bar, {"Satellites", "   Weather"});
        ListBarCtrl* list = bar->List();
        // The sort comes before the selection and the scrolling, because it decides which row each
        // object and the top position fall on.
        list->SetSortColumn(1);
        list->Sort();
        SelectRows(*list, {MakeSatelliteId(25544), MakeSatelliteId(30010)});
        list->verticalScrollBar()->setValue(40);
        // The top row is read back from the list, so the test does not depend on how a scroll bar
        // value of 40 maps to rows.
        top = list->TopIndex();
        ASSERT_GT(top, 0);
        ASSERT_GT(list->CountPerPage(), 0);
        // The bar is destroyed while its profile still exists, and the block then closes the
        // profile, so the file is complete before it is read below.
        bar.reset();
    }
    QSettings raw(IniPath(), QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("SATELLITE_LIST"));
    EXPECT_EQ(raw.value(QStringLiteral("GROUPS_SELECTED")).toString(), QStringLiteral("Satellites\n   Weather\n"));
    EXPECT_EQ(raw.value(QStringLiteral("SORT_COLUMN")).toInt(), 1);
    EXPECT_EQ(raw.value(QStringLiteral("SORT_REVERSE")).toInt(), 0);
    // Ids are saved as hexadecimal object ids in row order, each followed by a comma. 25544 is
    // 63c8 and 30010 is 753a, both with the satellite kind in the high digits.
    EXPECT_EQ(raw.value(QStringLiteral("SELECTED")).toString(), QStringLiteral("400063c8,4000753a,"));
    EXPECT_EQ(raw.value(QStringLiteral("TOP_INDEX")).toInt(), top);
    EXPECT_GT(raw.value(QStringLiteral("COUNT_PER_PAGE")).toInt(), 0);
    EXPECT_TRUE(raw.contains(QStringLiteral("WIDTH")));
    raw.endGroup();

    QtProfileStore profile(IniPath());
    auto bar = MakeBar(profile);
    EXPECT_EQ(bar->Groups()->SelectedTexts(),
              (QStringList{QStringLiteral("Satellites"), QStringLiteral("   Weather")}));
    EXPECT_EQ(bar->List()->SortColumn(), 1);
    EXPECT_FALSE(bar->List()->IsDescending());
    EXPECT_EQ(bar->List()->SelectedIds(), SatelliteIds({25544, 30010}));
    EXPECT_EQ(bar->List()->TopIndex(), top);
}

TEST_F(SatelliteBar, ABarDestroyedBeforeItsReloadKeepsTheRememberedState)
{
    memory_.WriteString("SATELLITE_LIST", "GROUPS_SELECTED", "Satellites\n   Weather\n");
    memory_.WriteString("SATELLITE_LIST", "SELECTED", "400063c8,");
    memory_.WriteInt("SATELLITE_LIST", "SORT_COLUMN", 2);
    memory_.WriteInt("SATELLITE_LIST", "TOP_INDEX", 7);
    // This bar has read the settings but never filled its lists. Saving from it would replace the
    // remembered selection with nothing.
    MakeBar(memory_, false).reset();
    EXPECT_EQ(memory_.GetString("SATELLITE_LIST", "GROUPS_SELECTED", ""), "Satellites\n   Weather\n");
    EXPECT_EQ(memory_.GetString("SATELLITE_LIST", "SELECTED", ""), "400063c8,");
    // The fallback of -5 is a value no bar would store, so a key that had been lost would show up
    // here.
    EXPECT_EQ(memory_.GetInt("SATELLITE_LIST", "SORT_COLUMN", -5), 2);
    EXPECT_EQ(memory_.GetInt("SATELLITE_LIST", "TOP_INDEX", -5), 7);
}

TEST_F(SatelliteBar, UnusableSettingsOpenTheBarWithTheDefaults)
{
    {
        // The block ends the writer's life before the bar's profile opens the same file, so the
        // values are on disk by then.
        QSettings raw(IniPath(), QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("SATELLITE_LIST"));
        raw.setValue(QStringLiteral("SORT_COLUMN"), QStringLiteral("abc"));
        raw.setValue(QStringLiteral("SORT_REVERSE"), QStringLiteral("yes"));
        raw.setValue(QStringLiteral("TOP_INDEX"), QStringLiteral("-12"));
        raw.setValue(QStringLiteral("COUNT_PER_PAGE"), QStringLiteral("99999999999999"));
        raw.setValue(QStringLiteral("GROUPS_TOP_INDEX"), QStringLiteral("2147483647"));
        // Only 400063c8 is a usable id; the entries around it, including the very long one, must
        // be skipped without losing it. The group value below works the same way, with a good line
        // after an overlong one.
        raw.setValue(QStringLiteral("SELECTED"), QStringLiteral("zz,-1,ffffffffff,400063c8,") + QString(100000, 'f'));
        raw.setValue(QStringLiteral("GROUPS_SELECTED"), QString(100000, QLatin1Char('W')) + QStringLiteral("\n   Weather\n"));
        raw.setValue(QStringLiteral("WIDTH"), QStringLiteral("-50"));
        raw.setValue(QStringLiteral("STYLE"), QStringLiteral("oops"));
    }
    QtProfileStore profile(IniPath());
    auto bar = MakeBar(profile);
    EXPECT_EQ(bar->Remembered().sortColumn, -1);
    EXPECT_FALSE(bar->Remembered().sortReverse);
    EXPECT_EQ(bar->Remembered().topIndex, 0);
    EXPECT_EQ(bar->List()->SortColumn(), -1);
    EXPECT_EQ(bar->Groups()->SelectedTexts(),
              (QStringList{QStringLiteral("Satellites"), QStringLiteral("   Weather")}));
    EXPECT_EQ(bar->List()->SelectedIds(), SatelliteIds({25544}));
    // The list has four columns, so 0 to 3 are valid and 4 is the first one past the end. The bar
    // is neither docked nor reloaded here, because the remembered values are already read in the
    // constructor.
    for (int column : {INT_MAX, -2, 4}) {
        profile.WriteInt("SATELLITE_LIST", "SORT_COLUMN", column);
        SatelliteListDialogBar other(engine_.Sources(), profile, launchers_);
        EXPECT_EQ(other.Remembered().sortColumn, -1) << column;
    }
}

TEST_F(SatelliteBar, ASavedSelectionComesBackWholeInOneChangeWithOneRangePerRun)
{
    // With the five satellites of the engine's root group this makes 405 rows, enough for the row
    // numbers used below.
    for (uint32_t number = 30000; number < 30400; ++number) {
        engine_.Add(number, "FILLER " + std::to_string(number), "2010-001A");
        engine_.groups.GetOrCreate("Satellites")->AddSatellite(number, engine_.Find(number));
    }
    memory_.WriteInt("SATELLITE_LIST", "SORT_COLUMN", 1);
    const auto selectRuns = [](ListBarCtrl& list) {
        // Rows 10-109, every third row of 120-269, rows 300-399.
        QItemSelection chosen;
        const auto add = [&](int first, int last) {
            // Each range spans from the first column to the last, so whole rows are selected and
            // one run of rows stays one range.
            chosen.select(list.model()->index(first, 0), list.model()->index(last, list.ColumnCount() - 1));
        };
        add(10, 109);
        for (int row = 120; row < 270; row += 3)
            add(row, row);
        add(300, 399);
        // The selection is replaced, not extended, because the bar of the second case opens with
        // everything selected by the first.
        list.selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    };
    const struct Case {
        const char* name;
        std::function<void(ListBarCtrl&)> choose;
        qsizetype ranges;
    } cases[] = {
        {"Ctrl+A", [](ListBarCtrl& list) { QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier); }, 1},
        {"runs and single rows", selectRuns, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectId> saved;
        {
            // This bar ends with the block, which saves its selection to the profile for the next
            // bar to restore.
            auto bar = MakeBar(memory_);
            c.choose(*bar->List());
            saved = bar->List()->SelectedIds();
            ASSERT_GE(saved.size(), 200u);
        }
        // The reload is held back until the spy is attached, otherwise the change it has to count
        // would already have happened.
        auto bar = MakeBar(memory_, false);
        QSignalSpy changes(bar->List()->selectionModel(), &QItemSelectionModel::selectionChanged);
        bar->Reload();
        EXPECT_EQ(bar->List()->SelectedIds(), saved);
        EXPECT_EQ(changes.count(), 1) << "one selection change for the whole selection";
        EXPECT_EQ(bar->List()->selectionModel()->selection().size(), c.ranges) << "one range per run of rows";
    }
}

TEST_F(SatelliteBar, TheGroupListTakesAThirdOfTheHeightOnEverySize)
{
    auto bar = MakeBar(memory_);
    // 451 does not divide by three: the group list's share is 150, and the list below takes the
    // remainder.
    for (int height : {300, 600, 451}) {
        bar->widget()->resize(280, height);
        // The left edge of the group list lies two margins in, so half of it gives the margin the
        // other checks use.
        const int f = bar->Groups()->geometry().left() / 2;
        EXPECT_EQ(bar->Groups()->geometry().height(), height / 3 - 2 * f) << height;
        EXPECT_EQ(bar->List()->geometry().top(), 2 * f + height / 3) << height;
        // The bottom of a QRect is its last row of pixels, one less than top plus height, hence
        // the added one.
        EXPECT_EQ(bar->List()->geometry().bottom() + 1, height - 2 * f) << height;
    }
}

TEST_F(SatelliteBar, F1OpensTheSatelliteGroupsTopic)
{
    // The handler refers to this string, so it is declared before the bar and outlives it.
    QString topic;
    SetEditorHelpHandler([&topic](const QString& page) { topic = page; });
    auto bar = MakeBar(memory_);
    QTest::keyClick(bar->List(), Qt::Key_F1);
    EXPECT_EQ(topic, QStringLiteral("SatelliteGroups.htm"));
    // Cleared between the two keys, so the second check cannot pass on the topic left by the
    // first.
    topic.clear();
    QTest::keyClick(bar->Groups(), Qt::Key_F1);
    EXPECT_EQ(topic, QStringLiteral("SatelliteGroups.htm"));
}

} // namespace
