// The context menus, their commands and enabling, the object keys and the
// right button of a view.

#include "objects_support.h"

#include "views/framework/objects/ViewObjectMessages.h"
#include "views/framework/properties/ViewProperties.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <map>

namespace objtest {
namespace {

// Records what a context menu holds at the moment it would be shown, so the tests can check
// titles, enabled states and icons without a menu on the screen. The fixture replaces the menu
// launcher with one that collects the items and then returns the item whose command is in choose_,
// which makes the view carry that command out. The launchers for information and catalogue pages
// are replaced as well and note the object ids they get. Keys, mouse presses and posted messages
// are sent to the view to drive its current object, the one the object keys and the right button
// work on.
struct MenuSeen {
    QString title;
    bool titleEnabled = true;
    std::map<int, bool> enabled; // command -> enabled
    std::map<int, qint64> icons;  // command -> icon key, for items with an icon
    int shown = 0;
};

// Flattens the menu: items of submenus land in the same maps as those at the top, and the entry
// that opens a submenu is not recorded itself.
void Collect(QMenu& menu, MenuSeen& seen)
{
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            Collect(*action->menu(), seen);
            continue;
        }
        // The title is an action like the others and is told apart by its object name. It is
        // skipped here so that it does not appear among the commands.
        if (action->objectName() == QLatin1String(kContextMenuTitleName)) {
            seen.title = action->text();
            seen.titleEnabled = action->isEnabled();
            continue;
        }
        if (!action->isSeparator())
            seen.enabled[action->data().toInt()] = action->isEnabled();
        // Icons are compared by cache key, which copies of one QIcon share.
        if (!action->isSeparator() && !action->icon().isNull())
            seen.icons[action->data().toInt()] = action->icon().cacheKey();
    }
}

class ViewMenus : public ObjectsFixture {
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        ViewObjectLaunchers launchers;
        // Each showing starts with an empty record, so a test sees the latest menu and not items
        // left from the one before.
        launchers.trackMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            seen_ = {};
            ++shown_;
            Collect(menu, seen_);
            // The search includes actions inside submenus. A choose_ of 0 means no choice and
            // needs its own check, because an action without data also reads as 0.
            for (QAction* action : menu.findChildren<QAction*>())
                if (action->data().toInt() == choose_ && choose_ != 0)
                    return action;
            return nullptr;
        };
        // These lambdas hold the fixture's this pointer, so they are good only while the running
        // test's fixture exists.
        launchers.showInformation = [this](ObjectId id) { information_.push_back(id); };
        launchers.showNssdcPage = [this](ObjectId id, bool) { nssdc_.push_back(id); };
        SetViewObjectLaunchers(launchers);
    }

    // Sends the press straight to the view, which handles it before this returns, with no need for
    // keyboard focus.
    void Key(ObjectsView* view, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
    }

    MenuSeen seen_;
    int shown_ = 0;
    int choose_ = 0;
    std::vector<ObjectId> information_;
    std::vector<ObjectId> nssdc_;
};

TEST_F(ViewMenus, CenterOfAnObserverFollowsTheCentreKinds)
{
    AddObserver(2, "Graz");
    ObjectsView* view = MakeView();
    AddObserverTo(*view, 2);
    struct Case {
        int32_t kinds;
        bool enabled;
    };
    // In binary 14 is 1110 and 15 is 1111, and both allow centring on an observer. The lowest bit
    // alone, as in 1, does not.
    for (const Case c : {Case{14, true}, Case{0, false}, Case{1, false}, Case{15, true}}) {
        view->SetCenterKinds(c.kinds);
        view->ShowObjectContextMenu(MakeObserverId(2), QPoint(4, 4));
        EXPECT_EQ(seen_.title, QStringLiteral("Graz"));
        EXPECT_FALSE(seen_.titleEnabled);
        // Makes sure the item is in the menu, since operator[] below would add a missing command
        // as false.
        ASSERT_TRUE(seen_.enabled.count(command_id::kCenterObject));
        EXPECT_EQ(seen_.enabled[command_id::kCenterObject], c.enabled) << c.kinds;
        // The observer menu has no information items.
        EXPECT_FALSE(seen_.enabled.count(command_id::kBasicInformation));
    }
    view->SetCenterKinds(14);
    // From here the launcher returns the centre item, so showing the menu also runs the command
    // and the edited centre must become observer 2.
    choose_ = command_id::kCenterObject;
    view->ShowObjectContextMenu(MakeObserverId(2), QPoint(4, 4));
    EXPECT_EQ(view->EditedCenter().GetObserverId(), MakeObserverId(2));
}

TEST_F(ViewMenus, SatelliteMenuItemsAndTheirStates)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 4);
    view->ShowObjectContextMenu(MakeSatelliteId(4), QPoint(1, 1));
    EXPECT_EQ(seen_.title, QStringLiteral("SAT 4"));
    EXPECT_TRUE(seen_.enabled[command_id::kEditObject]);
    EXPECT_TRUE(seen_.enabled[command_id::kDeleteObject]);
    EXPECT_TRUE(seen_.enabled[command_id::kNssdcInformation]);
    EXPECT_FALSE(seen_.enabled[command_id::kCenterObject]);
    // A catalogue satellite the view does not show: no edit, no delete.
    view->ShowObjectContextMenu(MakeSatelliteId(9), QPoint(1, 1));
    EXPECT_EQ(seen_.title, QStringLiteral("SAT 9"));
    EXPECT_FALSE(seen_.enabled[command_id::kEditObject]);
    EXPECT_FALSE(seen_.enabled[command_id::kDeleteObject]);
    // Unknown: the view menu, titled with the prefix.
    view->ShowObjectContextMenu(MakeSatelliteId(999), QPoint(1, 1));
    EXPECT_EQ(seen_.title, view->GetTitlePrefix());
    EXPECT_TRUE(seen_.enabled.count(command_id::kCopySatellites));
    choose_ = command_id::kDeleteObject;
    // The choice made above runs the delete command on satellite 4, which was the view's only
    // satellite.
    view->ShowObjectContextMenu(MakeSatelliteId(4), QPoint(1, 1));
    EXPECT_EQ(view->SatelliteCount(), 0u);
    // A user-defined satellite has no catalogue page.
    choose_ = 0;
    // The choice has been set back to 0 first, since otherwise showing the next menu would delete
    // this satellite too.
    AddSatellite(*view, 5);
    Find(5)->SetUserDefined(true);
    view->ShowObjectContextMenu(MakeSatelliteId(5), QPoint(1, 1));
    // The item must be present but disabled. Without this check a missing item would read as
    // disabled as well.
    ASSERT_TRUE(seen_.enabled.count(command_id::kNssdcInformation));
    EXPECT_FALSE(seen_.enabled[command_id::kNssdcInformation]);
}

TEST_F(ViewMenus, ViewMenuCopyItemsNeedObjects)
{
    ObjectsView* view = MakeView();
    view->SetName(QStringLiteral("Mine"));
    view->ShowViewContextMenu(QPoint(2, 2));
    EXPECT_EQ(seen_.title, QStringLiteral("Mine"));
    // Nothing is in the view yet, so both copy items are disabled. Adding a satellite enables the
    // one for satellites.
    EXPECT_FALSE(seen_.enabled[command_id::kCopySatellites]);
    EXPECT_FALSE(seen_.enabled[command_id::kCopyObservers]);
    AddSatellite(*view, 1);
    view->ShowViewContextMenu(QPoint(2, 2));
    EXPECT_TRUE(seen_.enabled[command_id::kCopySatellites]);
    EXPECT_TRUE(seen_.enabled.count(command_id::kTimePause));
}

TEST_F(ViewMenus, DeleteWithoutCurrentObjectChangesNothing)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 3);
    // The key without a current object must leave this counter alone too, so the document does not
    // count as changed.
    const int modified = services_.modified;
    Key(view, Qt::Key_Delete);
    Drain();
    EXPECT_EQ(view->SatelliteCount(), 1u);
    EXPECT_EQ(services_.modified, modified);
    view->Objects().SetCurrentObjectId(MakeSatelliteId(3));
    Key(view, Qt::Key_Delete);
    Drain();
    EXPECT_EQ(view->SatelliteCount(), 0u);
    // Deleting the current object also clears it, so the id of a satellite that has gone is not
    // left behind for the next key.
    EXPECT_EQ(view->Objects().CurrentObjectId(), kNoObjectId);
}

TEST_F(ViewMenus, ObjectKeysActOnTheCurrentObject)
{
    ObjectsView* view = MakeView();
    // Centring on satellites is allowed from the start, so the first C does nothing for want of a
    // current object and not because of the kinds.
    view->SetCenterKinds(15);
    AddSatellite(*view, 8);
    Key(view, Qt::Key_B);
    Key(view, Qt::Key_I);
    Key(view, Qt::Key_C);
    EXPECT_TRUE(information_.empty());
    EXPECT_TRUE(nssdc_.empty());
    EXPECT_NE(view->EditedCenter().GetObjectId(), MakeSatelliteId(8));
    // The same keys are pressed again with satellite 8 current. One entry in each list then shows
    // that the first round had no effect and the second ran once.
    view->Objects().SetCurrentObjectId(MakeSatelliteId(8));
    Key(view, Qt::Key_B);
    Key(view, Qt::Key_I);
    Key(view, Qt::Key_C);
    Key(view, Qt::Key_E);
    EXPECT_EQ(information_, (std::vector<ObjectId>{MakeSatelliteId(8)}));
    EXPECT_EQ(nssdc_, (std::vector<ObjectId>{MakeSatelliteId(8)}));
    EXPECT_EQ(view->EditedCenter().GetObjectId(), MakeSatelliteId(8));
    // E has to open the property sheet, so it is checked for null before its active index is read.
    ASSERT_NE(view->Sheet().ExistingPropertySheet(), nullptr);
    EXPECT_EQ(view->Sheet().ExistingPropertySheet()->ActiveIndex(), 1);
}

TEST_F(ViewMenus, RightButtonOpensTheObjectMenuOfTheCurrentObject)
{
    ObjectsView* view = MakeView();
    AddSatellite(*view, 5);
    view->Objects().SetCurrentObjectId(MakeSatelliteId(5));
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(seen_.title, QStringLiteral("SAT 5"));
    // The press turns the current object into the context object and clears the current one, so
    // the second press at the same point opens the view's own menu.
    EXPECT_EQ(view->Objects().ContextObjectId(), MakeSatelliteId(5));
    EXPECT_EQ(view->Objects().CurrentObjectId(), kNoObjectId);
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(seen_.title, view->GetTitlePrefix());
    EXPECT_EQ(shown_, 2);
}

TEST_F(ViewMenus, CurrentObjectMessages)
{
    ObjectsView* view = MakeView();
    // The message is queued and takes effect when Drain runs the event loop.
    PostPrivateMessage(view, UWM_SET_CURRENT_OBJECT, MakeSatelliteId(4));
    Drain();
    EXPECT_EQ(view->Objects().CurrentObjectId(), MakeSatelliteId(4));
    PostPrivateMessage(view, UWM_CLEAR_CURRENT_OBJECT);
    Drain();
    EXPECT_EQ(view->Objects().CurrentObjectId(), kNoObjectId);
    // Both messages are queued before a single Drain. They are handled in posting order, so the
    // reset comes after the set and no current object is left.
    PostPrivateMessage(view, UWM_SET_CURRENT_OBJECT, MakeObserverId(1));
    PostPrivateMessage(view, UWM_RESET_CURRENT_OBJECT);
    Drain();
    EXPECT_EQ(view->Objects().CurrentObjectId(), kNoObjectId);
}

TEST_F(ViewMenus, TheTimeCommandsOfTheViewMenuCarryTheirPictures)
{
    ObjectsView* view = MakeView();
    view->ShowViewContextMenu(QPoint(5, 5));
    // A copy, because showing the next menu clears seen_ and these keys are compared with the
    // paused state later.
    const std::map<int, qint64> running = seen_.icons;
    using namespace command_id;
    const std::vector<int> pictured = {kTimePause,       kTimeAddSecond,  kTimeSubtractSecond,
                                       kTimeNormalSpeed, kTimeAccelerate, kTimeDecelerate};
    // Equal sizes plus the presence of each command in the list prove that exactly these six items
    // have an icon.
    ASSERT_EQ(running.size(), pictured.size());
    for (const int command : pictured) {
        ASSERT_EQ(running.count(command), 1u) << command;
        // Icons built separately have different cache keys, so this holds only while
        // ViewCommandIcon hands out the same icon for the same command and state.
        EXPECT_EQ(running.at(command), ViewCommandIcon(command, false).cacheKey()) << command;
    }
    // Pause shows the paused picture while paused.
    view->Time().SetPaused(true, 2460000.5);
    view->ShowViewContextMenu(QPoint(5, 5));
    EXPECT_EQ(seen_.icons.at(command_id::kTimePause), ViewCommandIcon(command_id::kTimePause, true).cacheKey());
    // running still has the key from before the pause, so this shows that the picture did change.
    EXPECT_NE(seen_.icons.at(command_id::kTimePause), running.at(command_id::kTimePause));
    // The object menus have none.
    AddObserver(2, "Graz");
    AddObserverTo(*view, 2);
    AddSatellite(*view, 5);
    for (const ObjectId id : {MakeObserverId(2), MakeSatelliteId(5)}) {
        view->ShowObjectContextMenu(id, QPoint(5, 5));
        EXPECT_TRUE(seen_.icons.empty()) << id;
    }
    // A command without a picture gives a null icon, the case Collect leaves out of its icon map.
    EXPECT_TRUE(ViewCommandIcon(command_id::kTimeZero, false).isNull());
}

} // namespace
} // namespace objtest
