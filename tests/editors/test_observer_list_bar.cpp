// The observer list bar over the engine's observers and groups: filling,
// sorting by position, copying, refreshing and its settings section.

#include "list_bar_support.h"
#include "list_drag_support.h"
#include "event_pump.h"

#include "model/observers/ObserverInstance.h"
#include "ui/AngleTexts.h"
#include "ui/EditorControls.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

using namespace listbars;

// Runs a docked observer list bar over a small engine and checks its group list, its rows,
// sorting, copying, dragging, refreshing and stored settings. A case obtains a shown and filled
// bar from MakeBar, chooses groups by their item text, and reads the rows back as observer ids.
// The engine and the profile belong to the fixture and outlive the bar, which is how one case can
// close a bar and open a second one on the settings the first left. A separate test covers reading
// shown angles back to signed degrees, which the position sorts depend on.
class ObserverBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_.AddObservers();
        window_.resize(900, 700);
    }
    // The help handler is set through a free function and would outlast the case; the F1 case
    // installs one that refers to a local variable, so it is removed here.
    void TearDown() override { SetEditorHelpHandler({}); }

    // The window is shown and exposed before the fill, so geometry read by the cases comes from a
    // real layout. The returned pointer goes before the fixture's window, to which the bar is
    // docked.
    std::unique_ptr<ObserverListDialogBar> MakeBar()
    {
        auto bar = std::make_unique<ObserverListDialogBar>(&engine_.observers, profile_, &window_);
        EXPECT_TRUE(bar->CreateDocked(&window_, ObserverListDialogBar::kBarId,
                                      bar_style::kAlignLeft | bar_style::kAlignRight));
        bar->show();
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        bar->Reload();
        return bar;
    }
    // Makes the given texts the whole selection. Groups below the root need their three leading
    // spaces, as the match is exact. A failed assertion leaves this helper but not the calling
    // case.
    static void SelectGroups(ObserverListDialogBar& bar, std::initializer_list<const char*> texts)
    {
        bar.Groups()->clearSelection();
        for (const char* text : texts) {
            const int row = bar.Groups()->FindExact(QString::fromLatin1(text));
            ASSERT_GE(row, 0) << text;
            bar.Groups()->item(row)->setSelected(true);
        }
    }

    // Declared before the window and therefore destroyed after it, so the observers are still
    // there while the window goes.
    Engine engine_;
    MemoryProfileStore profile_;
    QMainWindow window_;
};

TEST_F(ObserverBar, TheRootIsSelectedAndItsObserversListedWithPositionsAndUsage)
{
    auto bar = MakeBar();
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Observer groups:"));
    ASSERT_EQ(bar->Groups()->count(), 2);
    EXPECT_EQ(bar->Groups()->item(0)->text(), QStringLiteral("Observers"));
    EXPECT_EQ(bar->Groups()->item(1)->text(), QStringLiteral("   Home"));
    EXPECT_EQ(bar->Groups()->SelectedTexts(), QStringList{QStringLiteral("Observers")});
    ListBarCtrl* list = bar->List();
    ASSERT_EQ(list->ColumnCount(), 5);
    EXPECT_EQ(list->ColumnTitle(4), QStringLiteral("Usage"));
    EXPECT_EQ(RowIds(*list), (std::vector<ObjectId>{3, 7, 12}));
    Observer* lima = nullptr;
    ASSERT_TRUE(engine_.observers.Database().Lookup(3, lima));
    const int row = list->RowOf(3);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->RowText(row, 0), QStringLiteral("Lima"));
    EXPECT_EQ(list->RowText(row, 1).toStdString(), lima->FormatLongitude());
    EXPECT_EQ(list->RowText(row, 2).toStdString(), lima->FormatLatitude());
    EXPECT_EQ(list->RowText(row, 3).toStdString(), lima->FormatAltitude());
    // Usage is the reference count less one; likewise a reported count of 3 shows as 2 in the
    // usage message case.
    EXPECT_EQ(list->RowText(row, 4), QString::number(lima->GetRefCount() - 1));
    // Every title and position shows whole in a list too narrow for five
    // equal columns; a wide list shares its width equally.
    const auto titlesWhole = [list] {
        // A column is wide enough when it reaches the header's own size hint for its title.
        for (int i = 0; i < list->ColumnCount(); ++i)
            if (list->columnWidth(i) < list->header()->sectionSizeHint(i))
                return false;
        return true;
    };
    // Five equal columns would get about 52 pixels here, so the widths have to follow the
    // contents. At 2000 pixels there is room for equal shares. The new widths may arrive through
    // events, hence the pumping.
    list->resize(260, list->height());
    EXPECT_TRUE(apptest::PumpUntil(titlesWhole));
    EXPECT_GT(list->columnWidth(1), list->columnWidth(4));
    list->resize(2000, list->height());
    EXPECT_TRUE(apptest::PumpUntil([&] { return titlesWhole() && list->columnWidth(0) == list->columnWidth(4); }));
}

// The observers' texts are in the degree-sign form; the engine's readers take
// the colon form only and gave 0 for every row, so position sorts kept the
// fill order.
TEST(ShownAngles, BothFormsReadBackToSignedDegrees)
{
    // South makes a latitude negative and west a longitude; the other reader ignores the letter's
    // sign, so 10 degrees S is -10 as latitude and 10 as longitude. 12 degrees 30'36" is 12 +
    // 30/60 + 36/3600 = 12.51. The literals are split after the degree sign because a hex escape
    // would swallow the digits that follow.
    const struct {
        const char* text;
        double latitude;
        double longitude;
    } cases[] = {
        {"10\xC2\xB0" "00'00.00\" S", -10.0, 10.0},
        {"5\xC2\xB0" "30'00.00\" N", 5.5, 5.5},
        {"12\xC2\xB0" "30'36.00\" W", 12.51, -12.51},
        {"33\xC2\xB0" "30' S", -33.5, 33.5},
        {"170\xC2\xB0 W", 170.0, -170.0},
        {"0\xC2\xB0" "00'00.00\" N", 0.0, 0.0},
        {"12:30:00.00S", -12.5, 12.5},
        {"12:30:00.00W", 12.5, -12.5},
        // Neither form: 0, as the engine's readers give.
        {"12:30:00S", 0.0, 0.0},
        {"", 0.0, 0.0},
        {"abc", 0.0, 0.0},
        {"10\xC2\xB0" "00'00.00\" S trailing", 0.0, 0.0},
    };
    // Unreadable text gives 0, the same value as the equator or the zero meridian, so callers
    // cannot tell the two apart from the result.
    for (const auto& c : cases) {
        EXPECT_NEAR(ShownLatitudeDeg(c.text), c.latitude, 1e-9) << c.text;
        EXPECT_NEAR(ShownLongitudeDeg(c.text), c.longitude, 1e-9) << c.text;
    }
}

TEST_F(ObserverBar, LatitudeSortsByDegreesSouthBeforeNorth)
{
    auto bar = MakeBar();
    ListBarCtrl* list = bar->List();
    list->SetSortColumn(2);
    list->Sort();
    // 10 S (-10), 0 N, 5 N, whatever the texts.
    EXPECT_EQ(RowIds(*list), (std::vector<ObjectId>{3, 7, 12}));
    // Asking for the same column again reverses the order; a different column starts ascending, as
    // the elevation sort below shows.
    list->SetSortColumn(2);
    list->Sort();
    EXPECT_EQ(RowIds(*list), (std::vector<ObjectId>{12, 7, 3}));
    // Elevation as numbers: 300 m, 700 m, 1200 m.
    list->SetSortColumn(3);
    list->Sort();
    // Compared as text, 1200 would come before 300 and put observer 12 first.
    EXPECT_EQ(RowIds(*list), (std::vector<ObjectId>{3, 7, 12}));
    // Longitude: -17, -13, -8 degrees.
    list->SetSortColumn(1);
    list->Sort();
    // The western sign matters: by size alone 8 comes before 13 and 17, which would give the
    // reverse order.
    EXPECT_EQ(RowIds(*list), (std::vector<ObjectId>{3, 7, 12}));
    list->SetSortColumn(0);
    list->Sort();
    // By name the order departs from the ids, with Lima (3) before Quito (7).
    EXPECT_EQ(RowIds(*list), (std::vector<ObjectId>{12, 3, 7}));
}

TEST_F(ObserverBar, AnObserverInTwoSelectedGroupsIsListedOnce)
{
    auto bar = MakeBar();
    SelectGroups(*bar, {"Observers", "   Home"});
    // Observer 3 is listed for the root and for Home, so simply joining both lists would give four
    // rows.
    EXPECT_EQ(RowIds(*bar->List()), (std::vector<ObjectId>{3, 7, 12}));
    SelectGroups(*bar, {"   Home"});
    EXPECT_EQ(RowIds(*bar->List()), (std::vector<ObjectId>{3}));
}

TEST_F(ObserverBar, CopyingObserversGivesTheirIdsEachFollowedByAComma)
{
    auto bar = MakeBar();
    ListBarCtrl* list = bar->List();
    list->clearSelection();
    list->SelectRow(list->RowOf(3));
    // SelectRow adds to the selection, so both rows are copied; the list is cleared first to drop
    // the initial choice.
    list->SelectRow(list->RowOf(12));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(ClipboardFormat::Observer), u"3,12,");
    // Comparing the size with the writer's own payload also catches extra or missing bytes that
    // the text alone might not show.
    EXPECT_EQ(FromMimeData(QGuiApplication::clipboard()->mimeData()).Get(ClipboardFormat::Observer)->size(),
              WriterBytes(ClipboardFormat::Observer, "3,12,").size());

    // The menu holds Copy alone under the greyed name.
    std::unique_ptr<QMenu> menu = list->MakeContextMenu(7);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Quito"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(menu->actions()[2]->data().toInt(), command_id::kCopyObject);
    menu->actions()[2]->trigger();
    // A single id is written without a comma, unlike the "3,12," of several.
    EXPECT_EQ(ClipboardText(ClipboardFormat::Observer), u"7");
    // An id without a row gives no menu, so the result has to be checked before use.
    EXPECT_EQ(list->MakeContextMenu(99), nullptr);
}

TEST_F(ObserverBar, DraggingOneOfSeveralChosenRowsCarriesThemAllInRowOrder)
{
    auto bar = MakeBar();
    SelectGroups(*bar, {"Observers", "   Home"});
    ListBarCtrl* list = bar->List();
    ASSERT_EQ(list->RowCount(), 3);
    ClipboardData want;
    // Built from the rows as they stand, row 0 before row 2, while the choice is passed as 2 and
    // then 0. The drag must follow the row order, not the order of choosing.
    const std::string ids = std::to_string(list->IdOfRow(0)) + "," + std::to_string(list->IdOfRow(2)) + ",";
    ASSERT_TRUE(PutTextOnDataSource(want, ClipboardFormat::Observer, ids));
    listdrag::ExpectDragCarriesTheChoice(*list, {2, 0}, 1, want);
}

TEST_F(ObserverBar, UsageMessagesUpdateTheirRowOnly)
{
    auto bar = MakeBar();
    bar->OnUsageChanged(12, 3);
    EXPECT_EQ(bar->List()->RowText(bar->List()->RowOf(12), 4), QStringLiteral("2"));
    const QString lima = bar->List()->RowText(bar->List()->RowOf(3), 4);
    // No row has id 99, so the message must neither change a row nor add one.
    bar->OnUsageChanged(99, 8);
    // The value made by MakeObserverId is not the plain id 3 that the rows use, so Lima's usage
    // stays as it was.
    bar->OnUsageChanged(MakeObserverId(3), 8);
    EXPECT_EQ(bar->List()->RowText(bar->List()->RowOf(3), 4), lima);
    EXPECT_EQ(bar->List()->RowCount(), 3);
}

TEST_F(ObserverBar, ARenamedGroupReplacesItsItemOnKindTwo)
{
    auto bar = MakeBar();
    SelectGroups(*bar, {"   Home"});
    // This pointer keeps the group alive between its removal under the old name and its return
    // under the new one.
    CSharedPtr<ObserverGroup> home;
    ASSERT_TRUE(engine_.observers.Groups().Lookup("Home", home));
    ASSERT_TRUE(engine_.observers.Groups().Remove("Home"));
    engine_.observers.Groups().Add("Away", home.Get());
    bar->Refresh(2);
    EXPECT_EQ(bar->Groups()->FindExact(QStringLiteral("   Home")), -1);
    EXPECT_GE(bar->Groups()->FindExact(QStringLiteral("   Away")), 0);
    // The renamed group's item was selected and went: nothing is listed.
    EXPECT_EQ(bar->List()->RowCount(), 0);
    SelectGroups(*bar, {"   Away"});
    EXPECT_EQ(RowIds(*bar->List()), (std::vector<ObjectId>{3}));
}

TEST_F(ObserverBar, SettingsGoToTheirOwnSectionAndComeBack)
{
    {
        // The inner scope destroys the bar, and its settings are read from the profile after that.
        auto bar = MakeBar();
        SelectGroups(*bar, {"Observers", "   Home"});
        bar->List()->SetSortColumn(2);
        bar->List()->Sort();
        bar->List()->SelectRow(bar->List()->RowOf(12));
    }
    EXPECT_EQ(profile_.GetString("OBSERVER_LIST", "GROUPS_SELECTED", ""), "Observers\n   Home\n");
    // Ids are stored in hexadecimal, so observer 12 becomes "c", followed by its comma.
    EXPECT_EQ(profile_.GetString("OBSERVER_LIST", "SELECTED", ""), "c,");
    // The default of -5 differs from the expected column, so a missing entry cannot pass.
    EXPECT_EQ(profile_.GetInt("OBSERVER_LIST", "SORT_COLUMN", -5), 2);
    EXPECT_EQ(profile_.GetString("SATELLITE_LIST", "SELECTED", "none"), "none");
    auto bar = MakeBar();
    EXPECT_EQ(bar->List()->SortColumn(), 2);
    // Restoring column 2 must keep the ascending order and not count as a second request that
    // reverses it.
    EXPECT_EQ(RowIds(*bar->List()), (std::vector<ObjectId>{3, 7, 12}));
    EXPECT_EQ(bar->List()->SelectedIds(), std::vector<ObjectId>{12});
}

TEST_F(ObserverBar, TheGroupListTakesAQuarterOfTheHeightAndF1OpensItsTopic)
{
    auto bar = MakeBar();
    // Integer division gives quarters of 75 and 150; 601 checks that the remainder is dropped.
    for (int height : {300, 601}) {
        bar->widget()->resize(280, height);
        // The group list starts 2 * f from the left edge, so the margin unit is taken from the
        // layout and not fixed here.
        const int f = bar->Groups()->geometry().left() / 2;
        EXPECT_EQ(bar->Groups()->geometry().height(), height / 4 - 2 * f) << height;
        EXPECT_EQ(bar->List()->geometry().top(), 2 * f + height / 4) << height;
    }
    QString topic;
    SetEditorHelpHandler([&topic](const QString& page) { topic = page; });
    QTest::keyClick(bar->List(), Qt::Key_F1);
    EXPECT_EQ(topic, QStringLiteral("ObserverGroups.htm"));
}

} // namespace
