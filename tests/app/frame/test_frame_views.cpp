// What the frame does with its views: remote view commands by name, posts to
// every view, view ids, horizon masks in use, the active view first for
// commands, and the tool dialogs' table.

#include "ui/AppMessages.h"
#include "ui/CommandIds.h"
#include "app/frame/FrameIcons.h"
#include "ui/ToolDialogs.h"
#include "frame_test_support.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QAction>
#include <QDialog>
#include <QDockWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

using apptest::DrainEvents;
using frametest::FrameFixture;
using frametest::TestView;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FrameViewsTest : public FrameFixture {};

TEST_F(FrameViewsTest, ExecuteViewCommandFindsTheViewByNameMdiFirst)
{
    // The floating view is made first, so the preference for the MDI view cannot come from the
    // order of creation. The two names differ in letter case, which lets the reply tell them
    // apart.
    TestView* floatingMap = AddFloating(QStringLiteral("Map"));
    TestView* mdiMap = AddMdi(QStringLiteral("map"));
    TestView* radar = AddFloating(QStringLiteral("Radar 1"));
    struct Case {
        const char* topic;
        TestView* expected; // null: no view
    } cases[] = {
        {"MAP", mdiMap},      // another letter case; the MDI view wins
        {"map", mdiMap},
        {"radar 1", radar},   // floating views are found too
        {"Radar", nullptr},   // whole names only
        {"", nullptr},
        {"Clock", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        // The views live through all the cases, so their recorded commands are cleared to let each
        // case compare with exactly one entry.
        for (TestView* view : {floatingMap, mdiMap, radar})
            view->commands.clear();
        QString reply;
        const bool ok = frame_->ExecuteViewCommand(QString::fromLatin1(c.topic), QStringLiteral("TIME|now"), reply);
        if (c.expected) {
            EXPECT_TRUE(ok);
            // A test view answers with its own name. Topic "MAP" must therefore give "ran map",
            // from the MDI view, and not "ran Map", from the floating one.
            EXPECT_EQ(reply, QStringLiteral("ran %1").arg(c.expected->Name()));
            EXPECT_EQ(c.expected->commands, QStringList{QStringLiteral("TIME|now")});
        } else {
            EXPECT_FALSE(ok);
            // A failed lookup still fills the reply, with the text from the string table.
            EXPECT_EQ(reply.toStdString(), LoadStringText(IDS_NO_COMMAND_TARGET));
        }
        EXPECT_TRUE(floatingMap->commands.isEmpty()) << "the floating view of the same name is passed over";
    }
}

TEST_F(FrameViewsTest, NoViewGivesTheNoTargetReply)
{
    QString reply;
    EXPECT_FALSE(frame_->ExecuteViewCommand(QStringLiteral("Map"), QString(), reply));
    // Compares with the literal text, where the test above takes it from the string table, so a
    // changed or missing entry shows up here.
    EXPECT_EQ(reply, QStringLiteral("No valid command target component could be found."));
}

TEST_F(FrameViewsTest, AFailingViewCommandIsReportedAsFailed)
{
    TestView* view = AddMdi(QStringLiteral("Map"));
    view->commandResult = false;
    QString reply;
    EXPECT_FALSE(frame_->ExecuteViewCommand(QStringLiteral("map"), QStringLiteral("BAD"), reply));
    // The view did receive the command, so the false result comes from the view and not from a
    // failed lookup.
    EXPECT_EQ(view->commands.size(), 1);
}

TEST_F(FrameViewsTest, PostsReachEveryViewMdiThenFloating)
{
    // The two kinds are opened in turn, so that neither forms one block in the order of creation.
    std::vector<TestView*> views = {AddMdi(QStringLiteral("a")), AddFloating(QStringLiteral("b")),
                                    AddMdi(QStringLiteral("c")), AddFloating(QStringLiteral("d"))};
    EXPECT_EQ(frame_->MdiViews().size(), 2u);
    EXPECT_EQ(frame_->FloatingViews().size(), 2u);
    frame_->PostToAllViews(UWM_GP_DATA_CHANGED, 0, 0);
    frame_->Target()->Post(UWM_DATA_CHANGED, 0, 1); // relayed by the frame
    // The views do not get the deletion under its own id: it reaches them as UWM_DATA_CHANGED.
    // Three posts thus give one UWM_GP_DATA_CHANGED and two UWM_DATA_CHANGED.
    frame_->Target()->Post(UWM_HORIZON_MASK_DELETED);
    DrainEvents();
    for (TestView* view : views)
        EXPECT_EQ(view->received, (std::vector<uint32_t>{UWM_GP_DATA_CHANGED, UWM_DATA_CHANGED, UWM_DATA_CHANGED}))
            << view->Name().toStdString();
}

TEST_F(FrameViewsTest, ARemovedFloatingViewGetsNothing)
{
    TestView* first = AddFloating(QStringLiteral("one"));
    TestView* second = AddFloating(QStringLiteral("two"));
    // Removing takes the view off the frame's list without destroying it, so its received messages
    // can still be read below.
    frame_->RemoveFloatingView(first);
    frame_->PostToAllViews(UWM_TIME_CHANGED, 0, 0);
    DrainEvents();
    EXPECT_TRUE(first->received.empty());
    EXPECT_EQ(second->received, std::vector<uint32_t>{UWM_TIME_CHANGED});
    frame_->AddFloatingView(first); // its frame still holds it
}

TEST_F(FrameViewsTest, ViewIdsInUseCoverMdiAndFloatingViews)
{
    AddMdi(QStringLiteral("a"), 7);
    AddFloating(QStringLiteral("b"), 21);
    // One id from each kind of view, and two that no view was given.
    const std::pair<int, bool> cases[] = {{7, true}, {21, true}, {0, false}, {8, false}};
    for (const auto& [id, inUse] : cases)
        EXPECT_EQ(frame_->IsViewIdInUse(id), inUse) << id;
}

TEST_F(FrameViewsTest, HorizonMasksInUseAreCollectedByName)
{
    CSharedPtr<HorizonMask> hills(new HorizonMask());
    hills->Rename("Hills");
    CSharedPtr<HorizonMask> roof(new HorizonMask());
    roof->Rename("Roof");
    // Four views give two entries: "b" has no mask and is skipped, and "a" and "d" share "Hills",
    // which is listed once under its name.
    AddMdi(QStringLiteral("a"))->mask = hills;
    AddMdi(QStringLiteral("b"));
    AddFloating(QStringLiteral("c"))->mask = roof;
    AddFloating(QStringLiteral("d"))->mask = hills;
    std::map<std::string, CSharedPtr<HorizonMask>> masks;
    frame_->GetHorizonMasksInUse(masks);
    ASSERT_EQ(masks.size(), 2u);
    // Compares the pointers, so the map must hold the very masks the views use and not copies of
    // equal name.
    EXPECT_EQ(masks["Hills"].Get(), hills.Get());
    EXPECT_EQ(masks["Roof"].Get(), roof.Get());
}

TEST_F(FrameViewsTest, TheActiveViewIsTheMdiChildInFront)
{
    EXPECT_EQ(frame_->GetActiveChildView(), nullptr);
    TestView* first = AddMdi(QStringLiteral("first"));
    TestView* second = AddMdi(QStringLiteral("second"));
    // subWindowList uses the order of creation by default, so index 0 stays the first view
    // whichever child is in front.
    frame_->MdiArea()->setActiveSubWindow(frame_->MdiArea()->subWindowList().at(0));
    EXPECT_EQ(frame_->GetActiveChildView(), first);
    frame_->MdiArea()->setActiveSubWindow(frame_->MdiArea()->subWindowList().at(1));
    EXPECT_EQ(frame_->GetActiveChildView(), second);
    // The second view was created last but comes first here, so MdiViews follows the stacking
    // order and not the order of creation.
    EXPECT_EQ(frame_->MdiViews().front(), second) << "the MDI order starts with the topmost child";
}

// A view that takes one frame command itself.
class CommandView final : public ViewBase {
public:
    QString GetViewClassName() const override { return QStringLiteral("CommandView"); }
    void SaveToXml(pugi::xml_node&) override {}
    void StartWorkerThread() override {}
    bool OnCommand(int commandId) override
    {
        // Returning false passes the command on to the frame; returning true ends its handling
        // with this view.
        if (commandId != command_id::kBorders)
            return false;
        ++bordersCommands;
        return true;
    }
    bool UpdateCommand(int commandId, bool& enabled, bool& checked) const override
    {
        if (commandId != command_id::kBorders)
            return false;
        // Disabled is an answer the test can recognise as the view's own, and checked must come
        // through together with it.
        enabled = false;
        checked = true;
        return true;
    }
    int bordersCommands = 0;
};

TEST_F(FrameViewsTest, CommandsGoToTheActiveViewFirst)
{
    auto* view = new CommandView;
    frame_->AddMdiView(view);
    frame_->MdiArea()->setActiveSubWindow(frame_->MdiArea()->subWindowList().at(0));
    // The frame's own borders state is read before and after the command. Had the frame run the
    // command too, the state would have flipped to false.
    EXPECT_TRUE(frame_->Borders());
    EXPECT_TRUE(frame_->ExecuteCommand(command_id::kBorders));
    EXPECT_EQ(view->bordersCommands, 1);
    EXPECT_TRUE(frame_->Borders()) << "the frame did not run it as well";
    // Updates the actions at once, so the test needs no posted events delivered.
    frame_->UpdateCommands();
    QAction* borders = frame_->Action(command_id::kBorders);
    EXPECT_FALSE(borders->isEnabled());
    EXPECT_TRUE(borders->isChecked());
    EXPECT_TRUE(frame_->ExecuteCommand(command_id::kFullScreen)) << "other commands reach the frame";
    EXPECT_TRUE(frame_->IsFullScreenMode());
}

// A tool dialog that owns forwarded commands.
class FakeTool final : public QDialog, public ToolCommandTarget {
public:
    using QDialog::QDialog;
    bool OnToolCommand(int commandId) override
    {
        ran.push_back(commandId);
        return true;
    }
    std::vector<int> ran;
};

TEST_F(FrameViewsTest, ToolCommandsAreEnabledOnlyForDialogsThatExist)
{
    using namespace command_id;
    // No tool dialog has been made yet, so each command below that opens one, or is forwarded to
    // one, has to be disabled.
    frame_->UpdateCommands();
    for (int id : {kObservers, kSatellites, kHorizonMasks, kGlobalSettings, kConnections, kSatelliteCreation,
                   kSpaceWeather, kConfigureWebsites, kAutomatedGPUpdate, kUpdateGPData, kUpdateGPDataFromFile,
                   kSynchronizeTime, kAutomatedTimeSync, kSatelliteInformation})
        EXPECT_FALSE(frame_->Action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame_->Action(kMessages)->isEnabled()) << "the message log always exists";

    FakeTool* created = nullptr;
    RegisterToolDialog(kObservers, [&created](CMainFrame&, QWidget* parent) {
        created = new FakeTool(parent);
        return created;
    });
    ASSERT_TRUE(frame_->CreateToolDialog(kObservers));
    // The factory is taken away once the dialog exists. That the command is still enabled
    // afterwards shows that it follows the dialog and not the registration, and the factory's
    // reference to a local is gone before the test ends.
    RegisterToolDialog(kObservers, nullptr);
    frame_->UpdateCommands();
    EXPECT_TRUE(frame_->Action(kObservers)->isEnabled());
    EXPECT_FALSE(created->isVisible()) << "created hidden";
    EXPECT_TRUE(frame_->ExecuteCommand(kObservers));
    EXPECT_TRUE(created->isVisible());
    // The observer editor's own menu commands reach it through the frame.
    EXPECT_TRUE(frame_->ExecuteCommand(32787));
    EXPECT_TRUE(frame_->ExecuteCommand(32914));
    // Holds the two forwarded commands in order and not kObservers, which the frame carried out
    // itself by showing the dialog.
    EXPECT_EQ(created->ran, (std::vector<int>{32787, 32914}));
    EXPECT_FALSE(frame_->ExecuteCommand(32801)) << "the satellite editor does not exist";
}

TEST(ToolDialogTables, EveryForwardedCommandBelongsToAToolDialog)
{
    std::set<int> dialogs;
    // Inserting into a set reports false for a value already present, so this fails when two
    // dialogs share a command id.
    for (const ToolDialogEntry& entry : ToolDialogTable())
        EXPECT_TRUE(dialogs.insert(entry.commandId).second) << entry.className;
    std::set<int> forwarded;
    for (const ForwardedCommand& row : ForwardedCommandTable()) {
        // A row whose owner is not in the dialog table would forward its command to a dialog that
        // cannot exist.
        EXPECT_TRUE(dialogs.count(row.ownerCommandId)) << row.commandId;
        EXPECT_TRUE(forwarded.insert(row.commandId).second) << row.commandId;
    }
    // The number of rows is fixed on purpose: adding or removing a forwarded command means
    // changing it here too.
    EXPECT_EQ(forwarded.size(), 26u);
    EXPECT_EQ(OwnerOfCommand(32867), command_id::kHorizonMasks);
    EXPECT_EQ(OwnerOfCommand(32881), command_id::kConfigureWebsites);
    // Zero stands for a command that no tool dialog owns.
    EXPECT_EQ(OwnerOfCommand(command_id::kOpen), 0);
}


TEST_F(FrameViewsTest, TheTimeCommandsCarryTheShieldOnlyWhileNotConnectedAndNotElevated)
{
    using namespace command_id;
    struct Case {
        // All four combinations are listed; the shield is expected in just one, neither connected
        // nor elevated.
        bool connected, elevated, shield;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Case& c : cases) {
        TimeSyncHooks hooks;
        // The hooks refer to the current case, which lives in the array, and they are replaced in
        // the next round and cleared after the loop while the array still exists.
        hooks.isConnected = [&c] { return c.connected; };
        hooks.isElevated = [&c] { return c.elevated; };
        hooks.synchronizeNow = [] {};
        hooks.connect = [] { return true; };
        hooks.showAutomatedDialog = [] {};
        SetTimeSyncHooks(hooks);
        frame_->UpdateCommands();
        for (int id : {kSynchronizeTime, kAutomatedTimeSync}) {
            QAction* action = frame_->Action(id);
            EXPECT_TRUE(action->isEnabled());
            // Copies of one QIcon share a cache key, so equal keys mean the action carries the
            // shield icon itself. The comparison yields a bool that is matched with the expected
            // one, which covers both presence and absence.
            EXPECT_EQ(action->icon().cacheKey() == frame_icons::ShieldIcon().cacheKey(), c.shield)
                << "connected " << c.connected << " elevated " << c.elevated;
        }
    }
    // Clears the hooks for the tests that follow, as this suite has no TearDown to do it, and
    // checks the state without a client.
    SetTimeSyncHooks({});
    frame_->UpdateCommands();
    EXPECT_FALSE(frame_->Action(kSynchronizeTime)->isEnabled()) << "no client: disabled";
    EXPECT_NE(frame_->Action(kSynchronizeTime)->icon().cacheKey(), frame_icons::ShieldIcon().cacheKey());
}

} // namespace

namespace {

using frametest::FrameFixture;

class FramePlugInTest : public FrameFixture {};

TEST_F(FramePlugInTest, AListBarTakesThePlaceOfTheStandInAndIsRefilledAtTheEndOfStartUp)
{
    frame_->show();
    auto* bar = new QDockWidget(QStringLiteral("Groups"));
    int refills = 0;
    // The callback is kept by the frame and called to fill the bar; the count below shows when.
    frame_->SetListBar(CMainFrame::ListBar::Satellites, bar, [&refills] { ++refills; });
    EXPECT_EQ(frame_->SatelliteListBar(), bar);
    // QMainWindow saves and restores its docks by object name, so the bar must take this name for
    // its saved place to be found.
    EXPECT_EQ(bar->objectName(), QStringLiteral("SatelliteListBar")) << "kept in the saved bar state";
    EXPECT_TRUE(bar->isVisible());
    // The bar is visible at this point, so the command hides it, and the entry is unchecked
    // without a separate UpdateCommands call.
    frame_->ExecuteCommand(command_id::kSatelliteGroups);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(frame_->Action(command_id::kSatelliteGroups)->isChecked());
    frame_->RefreshBarsAndStartClock();
    // Exactly one refill: neither setting the bar nor hiding it ran the callback.
    EXPECT_EQ(refills, 1);
    EXPECT_TRUE(bar->updatesEnabled());
}

TEST_F(FramePlugInTest, MessagesTheFrameDoesNotHandleReachTheirHandler)
{
    std::vector<std::pair<WParam, LParam>> seen;
    frame_->SetMessageHandler(UWM_OBJECT_USAGE_CHANGED,
                              [&seen](PrivateMessageEvent& m) { seen.emplace_back(m.GetWParam(), m.GetLParam()); });
    frame_->Target()->Post(UWM_OBJECT_USAGE_CHANGED, 25544, 3);
    // If this message reached the handler set for the other id, seen would hold a second pair.
    frame_->Target()->Post(UWM_OBSERVER_USAGE_CHANGED, 7, 1); // no handler: dropped
    apptest::DrainEvents();
    EXPECT_EQ(seen, (std::vector<std::pair<WParam, LParam>>{{25544, 3}}));
    // A null handler removes the one set before, so the next post leaves the count at one.
    frame_->SetMessageHandler(UWM_OBJECT_USAGE_CHANGED, nullptr);
    frame_->Target()->Post(UWM_OBJECT_USAGE_CHANGED, 1, 1);
    apptest::DrainEvents();
    EXPECT_EQ(seen.size(), 1u);
}

} // namespace
