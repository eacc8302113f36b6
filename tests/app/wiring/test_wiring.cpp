// The tool dialogs and services as the program installs them, started through
// the real start-up with the real main window: their commands, the dialogs
// they show, the web-link menu, the time commands and the close with every
// tool created. Nothing reaches the network: the command server listens on an
// ephemeral port of 127.0.0.1, element sets come from a fake server there, and
// time synchronisation never starts (no at-launch or interval request).

#include "app/application/ApplicationCommands.h"
#include "app/application/ProductInfo.h"
#include "ui/QtProfileStore.h"
#include "app/dialogs/Help.h"
#include "ui/CommandIds.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/remote/Connections.h"
#include "app/tools/TLEUpdate.h"
#include "app/tools/Websites.h"
#include "app_test_support.h"
#include "started_program.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "fake_server.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using namespace command_id;
using apptest::DrainEvents;

// Starts the whole program for each test against a prepared profile and a fake server, then drives
// it through its commands and looks at the tool windows that result. The fixture writes the
// settings and the link file first, because the start depends on them, and then keeps the
// application and a plain pointer to its main frame. Tests find an action or a tool window by
// command id, refresh the commands, trigger them and pump events. A test that ends the program
// itself closes the frame before it calls ExitInstance, and TearDown still runs after that.
constexpr char kLinkName[] = "Wiring Test Link";

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
        {
            // The store has its own block so that it is destroyed before the program starts and
            // uses the same settings.
            QtProfileStore profile;
            // Port 0 lets the system pick a free port, so a test does not depend on a fixed one
            // being unused.
            profile.WriteInt("CONNECTIONS", "CONNECTIONS_PORT_NUMBER", 0);
            profile.WriteInt("TLE_UPDATE", "AT_LAUNCH", 0);
            profile.WriteInt("TLE_UPDATE", "TLE_SOURCE", 2);
            // The server is a member and already exists when SetUp runs, so its port can go into
            // the address.
            profile.WriteString("TLE_UPDATE", "HTTP_FILE",
                                "http://127.0.0.1:" + std::to_string(server_.Port()) + "/gp.txt");
            profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 600); // only the close's cancel ends it
            profile.WriteInt("TIME_UPDATE", "AT_LAUNCH", 0);
            // The help menu test expects the Website command to be enabled, which needs an address
            // here.
            profile.WriteString("APP_SETTINGS", "WEBSITE", "www.corvane.example");
        }
        std::ofstream(folders_.User() / "Websites.xml")
            << "<Websites><Website NAME=\"" << kLinkName << "\" URL=\"http://127.0.0.1:9/\" TYPE=\"3\"/></Websites>";
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        DrainEvents();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    // Finds a top-level menu by comparing its text with the string table's entry. The result is
    // null when no title matches, so callers assert on it before use.
    QMenu* Menu(int titleId) const
    {
        const QString title = QString::fromUtf8(LoadStringText(titleId));
        for (QAction* action : frame_->menuBar()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }

    // Members are destroyed in reverse order of declaration: the application goes before the
    // server it may still be talking to and before the folders that hold its files.
    apptest::TestFolders folders_{"wiring"};
    gptest::FakeHttpServer server_{[](const gptest::FakeRequest&) {
        gptest::FakeResponse response;
        // A request that is never answered keeps the transfer in flight, so a test can check the
        // busy worker without racing against a reply.
        response.mode = gptest::FakeResponse::Mode::Hang;
        return response;
    }};
    std::unique_ptr<CSkyvaneApp> app_;
    // Not owned here. It must not be used once the program has been shut down.
    CMainFrame* frame_ = nullptr;
};

TEST_F(WiringTest, EachWiredCommandIsEnabledAndShowsItsDialogOthersStayDisabled)
{
    struct Case {
        int commandId;
        const char* dialogClass; // null: not wired, the command stays disabled
    } cases[] = {
        {kConnections, "Connections"},
        {kGlobalSettings, "GlobalSettingsDlg"},
        {kAutomatedGPUpdate, "CTLEUpdate"},
        {kConfigureWebsites, "WebsiteEdit"},
        {kObservers, "ObserverEdit"},
        {kSatellites, "SatelliteEdit"},
        {kHorizonMasks, "HorizonMaskEdit"},
        {kSatelliteCreation, "SatelliteCreation"},
        {kSpaceWeather, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandId);
        QAction* action = frame_->Action(c.commandId);
        ASSERT_NE(action, nullptr);
        // The enabled state is refreshed by this call, so it comes before each check of isEnabled.
        frame_->UpdateCommands();
        if (!c.dialogClass) {
            EXPECT_FALSE(action->isEnabled());
            EXPECT_EQ(ToolWindow(*frame_, c.commandId), nullptr);
            // A command without a tool fails in three ways: it is grey, it has no window, and it
            // is refused even when executed directly, past the disabled action.
            EXPECT_FALSE(frame_->ExecuteCommand(c.commandId));
            continue;
        }
        EXPECT_TRUE(action->isEnabled());
        QWidget* window = ToolWindow(*frame_, c.commandId);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->inherits(c.dialogClass)) << window->metaObject()->className();
        EXPECT_FALSE(window->isVisible()) << "made hidden with the main window";
        EXPECT_EQ(window->parentWidget(), frame_);
        action->trigger(); // as the menu does
        DrainEvents();
        EXPECT_TRUE(window->isVisible());
        // Hidden first, so that the next visibility check shows the second command's effect and
        // not the first one's.
        window->hide();
        // A second time shows the same dialog again.
        EXPECT_TRUE(frame_->ExecuteCommand(c.commandId));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(ToolWindow(*frame_, c.commandId), window);
        window->hide();
    }
}

TEST_F(WiringTest, TheSatelliteEditorIsMadeWhenFirstOpenedNotWithTheWindow)
{
    // Counts by class name over all widgets of the application, so it finds an editor wherever it
    // hangs and creates none by looking.
    const auto editors = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += widget->inherits("SatelliteEdit") ? 1 : 0;
        return count;
    };
    EXPECT_EQ(editors(), 0) << "made with the main window";
    QAction* action = frame_->Action(kSatellites);
    ASSERT_NE(action, nullptr);
    frame_->UpdateCommands();
    EXPECT_TRUE(action->isEnabled()) << "its command is there before the editor";
    EXPECT_EQ(editors(), 0) << "made by the command's update";
    action->trigger();
    DrainEvents();
    ASSERT_EQ(editors(), 1);
    // Looked up only after the trigger, because the lookup can itself make the editor: the test of
    // all commands gets one from ToolWindow before it triggers anything.
    QWidget* editor = ToolWindow(*frame_, kSatellites);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->parentWidget(), frame_);
    editor->hide();
    action->trigger();
    DrainEvents();
    EXPECT_EQ(editors(), 1) << "opened again, the same editor";
    EXPECT_EQ(ToolWindow(*frame_, kSatellites), editor);
}

TEST_F(WiringTest, TheCommandServerListensOnlyOnTheLoopbackAddressWithItsOwnPort)
{
    auto* connections = qobject_cast<Connections*>(ToolWindow(*frame_, kConnections));
    ASSERT_NE(connections, nullptr);
    EXPECT_TRUE(connections->IsListening());
    EXPECT_EQ(connections->Listener().serverAddress(), QHostAddress(QHostAddress::LocalHost));
    // The profile asked for port 0; the listener reports the port it was really given, which is
    // never 0 while it listens.
    EXPECT_NE(connections->Listener().serverPort(), 0);
}

TEST_F(WiringTest, TheGPUpdateCommandsReachTheTool)
{
    for (int id : {kUpdateGPData, kUpdateGPDataFromFile}) {
        ASSERT_NE(frame_->Action(id), nullptr);
        EXPECT_TRUE(frame_->Action(id)->isEnabled()) << id;
    }

    // "from file" asks for the files with the tool's own chooser.
    QString chooserTitle;
    bool chooserSeen = false;
    // ExecuteCommand does not return while the modal chooser is open, so the test cannot act on it
    // in sequence. The timer fires inside the chooser's own event loop, finds it as the active
    // modal widget and rejects it, which lets the command return.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            chooserSeen = true;
            chooserTitle = chooser->windowTitle();
            EXPECT_FALSE(chooser->nameFilters().isEmpty());
            chooser->reject();
            poll.stop();
        }
    });
    poll.start();
    EXPECT_TRUE(frame_->ExecuteCommand(kUpdateGPDataFromFile));
    // Needed when no chooser appeared, as the timer would otherwise keep firing during the rest of
    // the test.
    poll.stop();
    EXPECT_TRUE(chooserSeen);
    EXPECT_TRUE(app_->UpdateWorker().IsIdle()) << "cancelled: nothing imported";

    // "Update GP data" takes the path of a scheduled update: the request
    // reaches the configured (fake) server.
    EXPECT_TRUE(frame_->ExecuteCommand(kUpdateGPData));
    // Waits for at least 20 seconds at most tries (2000 rounds of 10 ms) but leaves as soon as the
    // server has seen a request. Events are pumped in each round because the program runs on this
    // thread.
    for (int i = 0; i < 2000 && server_.Requests().empty(); ++i) {
        DrainEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(server_.Requests().empty());
    // The server holds the reply back, so the worker must still be busy here; that makes the idle
    // check after the close meaningful.
    EXPECT_FALSE(app_->UpdateWorker().IsIdle());
    // The close cancels the hanging transfer and ends.
    EXPECT_TRUE(frame_->close());
    EXPECT_TRUE(app_->UpdateWorker().IsIdle());
}

TEST_F(WiringTest, DroppedElementSetFilesGoThroughTheToolWhichLeavesOutUnreadableOnes)
{
    const auto missing = (folders_.Root() / "missing.tle").string();
    // True means that the tool took the list, not that anything was imported. Only the empty list
    // below gives false.
    EXPECT_TRUE(ImportDroppedElementSetFiles(*frame_, {missing}));
    // The tool reported the file and started nothing.
    EXPECT_TRUE(app_->UpdateWorker().IsIdle());
    EXPECT_FALSE(ImportDroppedElementSetFiles(*frame_, {}));
}

TEST_F(WiringTest, TheWebsitesMenuListsTheLinksAfterConfigureEachTimeItOpens)
{
    QMenu* websites = Menu(IDS_MENU_WEBSITES);
    ASSERT_NE(websites, nullptr);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // Emitted by hand, since this signal is what fills the menu and no popup needs to be
        // shown.
        emit websites->aboutToShow();
        const QList<QAction*> actions = websites->actions();
        // A lower bound only: the first three entries must keep their places on the second
        // opening, while more may follow.
        ASSERT_GE(actions.size(), 3);
        EXPECT_EQ(actions[0], frame_->Action(kConfigureWebsites));
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), QString::fromLatin1(kLinkName));
        // The action carries its command id as data, and the first link gets the first id of the
        // web-link range.
        EXPECT_EQ(actions[2]->data().toInt(), command_id::kWebLinkFirst);
    }
}

TEST_F(WiringTest, TheTimeCommandsAreEnabledThroughTheHooksAndTheToolShowsWithoutConnecting)
{
    const TimeSyncHooks& hooks = GetTimeSyncHooks();
    ASSERT_TRUE(hooks.IsSet());
    // Checks only that the hook is filled in; its answer depends on the account that runs the
    // test.
    ASSERT_TRUE(static_cast<bool>(hooks.isElevated));
    EXPECT_FALSE(hooks.isConnected());
    frame_->UpdateCommands();
    for (int id : {kSynchronizeTime, kAutomatedTimeSync})
        EXPECT_TRUE(frame_->Action(id)->isEnabled()) << id;
    QWidget* tool = ToolWindow(*frame_, kAutomatedTimeSync);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->inherits("CChronolink"));
    EXPECT_FALSE(tool->isVisible());
    hooks.showAutomatedDialog();
    EXPECT_TRUE(tool->isVisible());
    // The hooks go with the frame.
    frame_->close();
    app_->ExitInstance();
    // The frame is gone after ExitInstance, so the pointer is cleared rather than left dangling.
    frame_ = nullptr;
    EXPECT_FALSE(GetTimeSyncHooks().IsSet());
}

TEST_F(WiringTest, TheHelpMenuRunsThroughTheApplicationCommands)
{
    std::vector<int> ran;
    // The handler replaces the real one, so no help or browser opens. It holds a reference to the
    // local list, which is why the real handler is put back before the test ends.
    ApplicationCommands::SetHelpHandler([&ran](int id) {
        ran.push_back(id);
        return true;
    });
    const int items[] = {kHelpContents, kHelpIndex, kHelpSearch, kHelpCredits, kWebsite};
    QMenu* help = Menu(IDS_MENU_HELP);
    ASSERT_NE(help, nullptr);
    for (int id : items) {
        QAction* action = frame_->Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(help->actions().contains(action)) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }
    // F1 is Help Topics, which opens the contents.
    QAction* topics = frame_->Action(command_id::kHelp);
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics->shortcut(), QKeySequence(QKeySequence::HelpContents));
    topics->trigger();
    ApplicationCommands::SetHelpHandler(RunHelpCommand);
    // Help Topics arrives under its own id, kHelp, and not as kHelpContents; the handler makes
    // them the same.
    EXPECT_EQ(ran, (std::vector<int>{kHelpContents, kHelpIndex, kHelpSearch, kHelpCredits, kWebsite, kHelp}));
}

// The maker's address is a setting with an empty default: Help > Website is
// grey until one is configured.
TEST_F(WiringTest, WebsiteIsGreyWithoutAnAddress)
{
    QAction* website = frame_->Action(kWebsite);
    ASSERT_NE(website, nullptr);
    frame_->UpdateCommands();
    EXPECT_TRUE(website->isEnabled());
    product::SetWebAddress("");
    // Changing the address does not touch the action by itself, so the commands are refreshed
    // again before the check.
    frame_->UpdateCommands();
    EXPECT_FALSE(website->isEnabled());
}

TEST_F(WiringTest, TheCloseWithEveryToolShownEndsAndWritesTheirSettings)
{
    for (int id : {kConnections, kGlobalSettings, kAutomatedGPUpdate, kConfigureWebsites})
        ASSERT_TRUE(frame_->ExecuteCommand(id)) << id;
    GetTimeSyncHooks().showAutomatedDialog();
    DrainEvents();
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(app_->ExitInstance(), 0);
    // The application is destroyed before the profile is read, so the values below are what a
    // finished run leaves behind.
    app_.reset();
    QtProfileStore profile;
    // SetUp never writes this key or INTERVAL, so a result other than the fallback of -1 shows
    // that the program stored it on the way out.
    EXPECT_EQ(profile.GetInt("CONNECTIONS", "CONNECTIONS_MAX_NUM_CONNECTIONS", -1), 10);
    EXPECT_EQ(profile.GetString("TLE_UPDATE", "HTTP_FILE", ""),
              "http://127.0.0.1:" + std::to_string(server_.Port()) + "/gp.txt");
    EXPECT_EQ(profile.GetInt("TIME_UPDATE", "INTERVAL", -1), 2);
}

} // namespace
