// The list bars as the application installs them in its real main window:
// they replace the stand-ins, reload at the end of start-up, and take the
// engine's usage notifications through the window's message handlers.

#include "list_bar_support.h"

#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "app_test_support.h"
#include "started_program.h"
#include "model/core/Notifications.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/observers/ObserverInstance.h"
#include "ui/QtNotificationSink.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"
#include "ui/QtProfileStore.h"

#include <QAction>
#include <QDockWidget>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>

#include <memory>

namespace {

using namespace listbars;

// Exercises the satellite and observer list bars inside a real main window, from installation to
// the files they leave behind. The first fixture builds application and window itself, so its
// tests call InstallListBars and RefreshBarsAndStartClock by hand. The other fixtures write their
// settings, and where needed the catalogue and group files, before StartProgram reads them. Engine
// changes reach the bars as posted messages, so the tests drain or wait on the event loop before
// they read rows.
class InstalledBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window keeps to the application it is built on, so the application is made first
        // and, in TearDown, released last.
        app_ = std::make_unique<CSkyvaneApp>();
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        // The engine's posts reach the window as in the program.
        AttachNotificationSink(std::make_shared<QtNotificationSink>(frame_->Target(), [] {}));
    }
    void TearDown() override
    {
        // The sink posts to the window's target, so it is detached before the window goes;
        // otherwise a late engine post would aim at a destroyed window.
        AttachNotificationSink(nullptr);
        frame_.reset();
        app_.reset();
    }

    // Two satellites in the root group, an observer in the root group.
    void FillEngine()
    {
        // Both satellites share this one set of elements, because these tests look only at
        // identity, grouping and usage.
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                         "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                         elements, parsed));
        CSharedPtr<SatelliteGroup> root = app_->SatelliteGroups().GetOrCreate("Satellites");
        // The higher number goes in first, so the order 20580, 25544 expected later cannot be mere
        // insertion order.
        for (uint32_t number : {25544u, 20580u}) {
            Satellite* satellite = Satellite::CreateFromElements(app_->Satellites().GetRegistry(), number,
                                                                 "SAT " + std::to_string(number), elements, false);
            ASSERT_NE(satellite, nullptr);
            ASSERT_TRUE(app_->Satellites().SetAt(number, satellite));
            // A satellite needs both steps: SetAt enters it in the catalogue under its number, and
            // AddSatellite makes it a member of the group.
            root->AddSatellite(number, satellite);
        }
        GeodeticPosition position;
        position.SetLatitudeDeg(45.0);
        Observer* observer = Observer::Create(app_->Observers(), 3, "Home", position);
        ASSERT_NE(observer, nullptr);
        CSharedPtr<ObserverGroup> observers(new ObserverGroup(app_->Observers()));
        observers->AddObserver(3, observer);
        app_->Observers().Groups().Add("Observers", observers.Get());
    }

    // Declared before the application, so the folders exist before it is built and are removed
    // after it, since members are destroyed in reverse order.
    apptest::TestFolders folders_{"listbars", false};
    std::unique_ptr<CSkyvaneApp> app_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(InstalledBars, TheBarsReplaceTheStandInsAndFollowTheViewsUsage)
{
    // The engine is filled before the bars are installed, so the row count of 0 below shows that
    // installing alone loads nothing.
    FillEngine();
    InstallListBars(*frame_);
    // qobject_cast gives null for any other class, so a non-null result proves that the bar in
    // this place is the real one.
    auto* satellites = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    auto* observers = qobject_cast<ObserverListDialogBar*>(frame_->ObserverListBar());
    ASSERT_NE(satellites, nullptr);
    ASSERT_NE(observers, nullptr);
    EXPECT_EQ(satellites->objectName(), QStringLiteral("SatelliteListBar"));
    EXPECT_EQ(observers->objectName(), QStringLiteral("ObserverListBar"));
    EXPECT_EQ(satellites->List()->RowCount(), 0);

    // Start-up's last step fills them.
    frame_->RefreshBarsAndStartClock();
    EXPECT_EQ(RowIds(*satellites->List()), SatelliteIds({20580, 25544}));
    EXPECT_EQ(RowIds(*observers->List()), std::vector<ObjectId>{3});
    // Column 3 holds the satellite's usage. The text is kept as a baseline, so the check below
    // does not depend on how many users there were before.
    const QString before = satellites->List()->RowText(satellites->List()->RowOf(MakeSatelliteId(25544)), 3);

    // A view's instance group takes a reference: the usage follows through
    // the engine's notification, the window's handler and the bar.
    Satellite* iss = nullptr;
    ASSERT_TRUE(app_->Satellites().Lookup(25544, iss));
    // This group lives to the end of the test, so the satellite's count stays raised; the release
    // is tested with the observer below.
    SatelliteInstanceGroup view;
    ASSERT_TRUE(view.AddSatellite(25544, iss));
    // The usage change is posted, not delivered at once; without draining, the row would still
    // show the old text.
    apptest::DrainEvents();
    const QString after = satellites->List()->RowText(satellites->List()->RowOf(MakeSatelliteId(25544)), 3);
    EXPECT_EQ(after.toInt(), before.toInt() + 1);
    // The bar shows the reference count less one: a count of 3, for example, would read as 2.
    EXPECT_EQ(after, QString::number(iss->GetRefCount() - 1));

    Observer* home = nullptr;
    ASSERT_TRUE(app_->Observers().Database().Lookup(3, home));
    // The observer list keeps its usage in column 4, one further right than the satellite list.
    const int observerBefore = observers->List()->RowText(observers->List()->RowOf(3), 4).toInt();
    {
        // The inner block ends the view's life early: its destructor gives the reference back, and
        // the usage must return to the baseline.
        ObserverInstanceGroup observerView(app_->Observers());
        ASSERT_TRUE(observerView.AddObserver(3, home));
        apptest::DrainEvents();
        EXPECT_EQ(observers->List()->RowText(observers->List()->RowOf(3), 4).toInt(), observerBefore + 1);
    }
    apptest::DrainEvents();
    EXPECT_EQ(observers->List()->RowText(observers->List()->RowOf(3), 4).toInt(), observerBefore);

    // A usage message for an object without a row changes nothing.
    PostObjectUsageChanged(MakeSatelliteId(77777), 5);
    apptest::DrainEvents();
    EXPECT_EQ(satellites->List()->RowCount(), 2);
}

TEST_F(InstalledBars, TheirSettingsAreWrittenWhenTheWindowGoes)
{
    FillEngine();
    InstallListBars(*frame_);
    frame_->RefreshBarsAndStartClock();
    auto* satellites = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    ASSERT_NE(satellites, nullptr);
    // A sort column chosen here, not loaded, shows that the window's end writes the bar's current
    // state.
    satellites->List()->SetSortColumn(1);
    satellites->List()->Sort();
    // The window is destroyed inside this test, so the sink has to be detached here already;
    // repeating it in TearDown does nothing more.
    AttachNotificationSink(nullptr);
    // Destroying the window is what writes the settings. The application must outlive it, because
    // the profile is read back through it.
    frame_.reset();
    // The fallback of -5 differs from the expected 1, so a key that was never written cannot pass.
    EXPECT_EQ(app_->Profile().GetInt("SATELLITE_LIST", "SORT_COLUMN", -5), 1);
    EXPECT_EQ(app_->Profile().GetString("SATELLITE_LIST", "GROUPS_SELECTED", ""), "Satellites\n");
    EXPECT_EQ(app_->Profile().GetString("OBSERVER_LIST", "GROUPS_SELECTED", ""), "Observers\n");
}

// The whole program's start: InstallShellTools, the real main window, the
// catalogue and groups read from the user's files; then new element sets
// through the application's own notification.
class StartedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and files must all be in place before StartProgram, which reads them as the
        // program comes up.
        apptest::WriteQuietStartSettings();
        {
            // The block closes this store before the program starts and opens the profile for
            // itself.
            QtProfileStore profile;
            // The saved lines are the texts of the bar's group list: three leading spaces stand
            // before Weather, though the group file names it without them.
            profile.WriteString("SATELLITE_LIST", "GROUPS_SELECTED", "Satellites\n   Weather\n");
            profile.WriteInt("SATELLITE_LIST", "SORT_COLUMN", 1);
            profile.WriteInt("SATELLITE_LIST", "SORT_REVERSE", 1);
        }
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the program reads the file.
        std::ofstream(folders_.User() / "SatGPValues.xml")
            << "<Satellites>"
               "<ID25544 VRSN=\"0\" NAME=\"ISS\" OMM=\"1998-067A,2024-01-01T12:00:00.000000,15.4981535,0.0006703,"
               "51.6416,247.4627,130.536,325.0288,999,43000,0.0001027,0.00016717,0\"/>"
               "<ID40004 VRSN=\"0\" NAME=\"SUN-SYNC\" OMM=\"2014-004A,2024-01-01T12:00:00.000000,14.57,0.0012,98.2,"
               "50,90,270,999,5000,1e-05,1e-06,0\"/>"
               "</Satellites>";
        // Satellite 40004 is in both groups, which lets the test see whether showing both lists it
        // twice.
        std::ofstream(folders_.User() / "SatGroups.xml")
            << "<SatelliteGroups><Group Name=\"Satellites\"><ID25544/><ID40004/></Group>"
               "<Group Name=\"Weather\"><ID40004/></Group></SatelliteGroups>";
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    apptest::TestFolders folders_{"listbars-started"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(StartedProgram, TheBarsComeBackAsLeftAndFollowNewElementSets)
{
    auto* bar = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Groups()->SelectedTexts(),
              (QStringList{QStringLiteral("Satellites"), QStringLiteral("   Weather")}));
    EXPECT_EQ(bar->List()->SortColumn(), 1);
    EXPECT_TRUE(bar->List()->IsDescending());
    // Two selected groups are shown as a union: 40004 belongs to both but has one row. Descending
    // order puts it above 25544.
    EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({40004, 25544}));
    ASSERT_NE(qobject_cast<ObserverListDialogBar*>(frame_->ObserverListBar()), nullptr);

    // New element sets: a new satellite in the root group and a new group.
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                     elements, parsed));
    // The parsed elements carry the designator of 25544; the new satellite gets one of its own.
    elements.objectId = "2024-001A";
    Satellite* added = Satellite::CreateFromElements(app_->Satellites().GetRegistry(), 58000, "NEW", elements, false);
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(app_->Satellites().SetAt(58000, added));
    app_->SatelliteGroups().GetOrCreate("Satellites")->AddSatellite(58000, added);
    app_->SatelliteGroups().GetOrCreate("Amateur");
    // One notification follows all the changes, so the bar rebuilds its groups and rows from the
    // finished state.
    app_->PostGPDataChanged();
    apptest::DrainEvents();
    // The saved descending sort survives the reload and is not by name: by name SUN-SYNC would
    // stand above NEW, yet 58000 comes first.
    EXPECT_EQ(RowIds(*bar->List()), SatelliteIds({58000, 40004, 25544}));
    EXPECT_GE(bar->Groups()->FindExact(QStringLiteral("   Amateur")), 0);
}

TEST_F(StartedProgram, F1InABarOpensItsTopicDockedAndFloating)
{
    // F1 is also the main window's Help Topics shortcut: the bars take the
    // key first, from either list, whether they stand in the window or float.
    std::vector<QString> topics;
    // The handler refers to the local vector, so it is replaced by an empty one at the end of the
    // test, before the vector goes.
    SetEditorHelpHandler([&topics](const QString& topic) { topics.push_back(topic); });
    int contents = 0;
    QAction* helpTopics = frame_->Action(command_id::kHelp);
    ASSERT_NE(helpTopics, nullptr);
    QObject::connect(helpTopics, &QAction::triggered, frame_, [&contents] { ++contents; });
    struct Case {
        const char* topic;
        bool satellites;
        bool floating;
    };
    // Two bars, each docked and then floating, with two lists apiece, make eight key presses.
    for (const Case& c : {Case{"SatelliteGroups.htm", true, false}, Case{"SatelliteGroups.htm", true, true},
                          Case{"ObserverGroups.htm", false, false}, Case{"ObserverGroups.htm", false, true}}) {
        SCOPED_TRACE(std::string(c.topic) + (c.floating ? " floating" : " docked"));
        auto* bar = qobject_cast<ObjectListDialogBar*>(c.satellites ? frame_->SatelliteListBar()
                                                                    : frame_->ObserverListBar());
        ASSERT_NE(bar, nullptr);
        bar->setFloating(c.floating);
        bar->show();
        // A floating dock widget is a top-level window of its own, so it must be activated itself;
        // a docked one takes focus through the main window.
        QWidget* window = c.floating ? static_cast<QWidget*>(bar) : static_cast<QWidget*>(frame_);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        for (QWidget* list : {static_cast<QWidget*>(bar->Groups()), static_cast<QWidget*>(bar->List())}) {
            topics.clear();
            list->setFocus();
            apptest::DrainEvents();
            // The key press means nothing unless the list really has the focus, so this is settled
            // first.
            ASSERT_EQ(QApplication::focusWidget(), list);
            QTest::keyClick(list, Qt::Key_F1);
            apptest::DrainEvents();
            // The topics are cleared before each press, so equality also demands that the handler
            // ran exactly once.
            EXPECT_EQ(topics, std::vector<QString>{QString::fromLatin1(c.topic)});
            // This counter is never reset: a single trigger of the Help Topics action fails this
            // and every later check.
            EXPECT_EQ(contents, 0) << "the contents page stays shut";
        }
    }
    SetEditorHelpHandler({});
}

// A new user's first start: no catalogue, no groups of their own.
class FreshProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    apptest::TestFolders folders_{"listbars-fresh"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(FreshProfile, ADroppedElementSetFileShowsItsSatellitesInTheSatellitesList)
{
    auto* bar = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    ASSERT_NE(bar, nullptr);
    // With no saved selection, the root group is the one selected, so satellites that join it
    // become visible without a click.
    ASSERT_EQ(bar->Groups()->SelectedTexts(), QStringList{QStringLiteral("Satellites")});
    const std::filesystem::path file = folders_.Root() / "pair.3le";
    // Each satellite takes three lines: its name and two element lines. The padded number 00005 is
    // read as 5.
    std::ofstream(file) << "ISS (ZARYA)\n"
                           "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
                           "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n"
                           "VANGUARD 1\n"
                           "1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998\n"
                           "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\n";
    frame_->GetWorkspace().Client()->DropFiles({QString::fromStdString(file.string())});
    // The drop is worked off while the event loop runs, so the test polls for up to 20 seconds
    // instead of reading the rows at once.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->List()->RowCount() == 2; }, 20000))
        << bar->List()->RowCount();
    std::vector<ObjectId> rows = RowIds(*bar->List());
    // Row order is not at issue here, so the ids are sorted before the comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, SatelliteIds({5, 25544}));
    // They stay there: the groups were saved with them.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            // The file is opened anew on each poll. Until it exists the text is empty and the wait
            // goes on.
            std::ifstream in(folders_.User() / "SatGroups.xml");
            // The extra parentheses keep this from being parsed as a function declaration. ID5
            // does not occur within ID25544, so the two searches are independent.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("ID25544") != std::string::npos && text.find("ID5") != std::string::npos;
        },
        5000));
}

// A file that cannot be opened gives an empty string, so a check that something is absent needs a
// check beside it that something is present.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A catalogue entry whose elements are daysOld days old.
std::string EntryOfAge(uint32_t number, const char* name, int daysOld)
{
    // Ages count back from now, so an entry stays on its side of the limit whenever the test runs;
    // 200 days are 17280000 seconds.
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(daysOld) * 86400;
    std::tm tm{};
    gmtime_r(&when, &tm);
    // The formatted epoch takes 26 characters and a terminator, well within the buffer.
    char epoch[40];
    std::strftime(epoch, sizeof epoch, "%Y-%m-%dT%H:%M:%S.000000", &tm);
    return "<ID" + std::to_string(number) + " VRSN=\"0\" NAME=\"" + name + "\" OMM=\"2026-010A," + epoch +
           ",15.49815361,0.0006703,51.6416,247.4627,130.536,325.0288,999,1,0.0001027,0.00016717,0\"/>";
}

// A profile whose update rules delete satellites with elements older than
// 100 days: "Satellites" and "Weather" hold one of 200 days beside a fresh
// one, both groups shown in the bar.
class DeletingUpdates : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        {
            QtProfileStore profile;
            profile.WriteInt("TLE_UPDATE", "DELETE_DECAYS", 1);
            profile.WriteInt("TLE_UPDATE", "DECAY_LIMIT_DAYS", 100);
            profile.WriteString("SATELLITE_LIST", "GROUPS_SELECTED", "Satellites\n   Weather\n");
            profile.WriteInt("SATELLITE_LIST", "SORT_COLUMN", 1);
        }
        // With a limit of 100 days, the entry of 200 days falls to the rules and the one of 1 day
        // stays.
        std::ofstream(folders_.User() / "SatGPValues.xml")
            << "<Satellites>" << EntryOfAge(90100, "STALE SAT", 200) << EntryOfAge(90101, "FRESH SAT", 1)
            << "</Satellites>";
        // Weather lists only the stale satellite, so the deletion leaves that group empty, as the
        // check of the saved file expects.
        std::ofstream(folders_.User() / "SatGroups.xml")
            << "<SatelliteGroups><Group Name=\"Satellites\"><ID90100/><ID90101/></Group>"
               "<Group Name=\"Weather\"><ID90100/></Group></SatelliteGroups>";
        Start();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    // Also called in mid-test after StopProgram: it replaces the pointer to the old window, which
    // must not be used after the stop.
    void Start()
    {
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
    }
    // Looks the bar up on each call, so it stays right across a restart, where a stored pointer
    // would not.
    SatelliteListDialogBar* Bar() const { return qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar()); }

    apptest::TestFolders folders_{"listbars-deleting"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(DeletingUpdates, ASatelliteTheRulesDeleteLeavesTheListAndTheSavedGroups)
{
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Bar()->Groups()->SelectedTexts(),
              (QStringList{QStringLiteral("Satellites"), QStringLiteral("   Weather")}));
    // The stale satellite is still listed after the start: loading alone does not apply the
    // deletion rules.
    EXPECT_EQ(RowIds(*Bar()->List()), SatelliteIds({90100, 90101}));

    // New element sets (a TLE|UPDATE of the fresh one posts the same) run
    // the rules: the stale one goes from the catalogue and from every group.
    app_->PostGPDataChanged();
    apptest::DrainEvents();
    EXPECT_EQ(RowIds(*Bar()->List()), SatelliteIds({90101})) << "listed with a usage of -1";
    // Row 0 is now the fresh satellite. If the row or column were missing, value(3) would give an
    // empty string and fail the comparison.
    EXPECT_EQ(RowTexts(*Bar()->List(), 0).value(3), QStringLiteral("0"));
    Satellite* stale = nullptr;
    EXPECT_FALSE(app_->Satellites().Lookup(90100, stale)) << "a group's lock keeps it alive";

    // Saving may still be under way after the events are drained, so the files are read only after
    // this wait.
    app_->WaitForSatelliteFilesSaved();
    const std::string groups = FileText(folders_.User() / "SatGroups.xml");
    const std::string catalog = FileText(folders_.User() / "SatGPValues.xml");
    EXPECT_EQ(catalog.find("ID90100"), std::string::npos);
    EXPECT_NE(catalog.find("ID90101"), std::string::npos);
    EXPECT_EQ(groups.find("ID90100"), std::string::npos) << groups;
    EXPECT_NE(groups.find("<Group Name=\"Weather\"/>"), std::string::npos) << "the emptied group stays";
    EXPECT_NE(groups.find("ID90101"), std::string::npos);

    // The next start reads the two files as one save: nothing to mend.
    apptest::StopProgram(app_);
    Start();
    EXPECT_FALSE(app_->SatelliteGroups().MendedAtLoad());
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(RowIds(*Bar()->List()), SatelliteIds({90101}));
}

} // namespace
