// Drops on a view and on the property sheet's tabs, as real drag and drop
// events carrying the engine's payloads.

#include "objects_support.h"

#include "model/core/StringIds.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/observers/ObserverDatabase.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QTabBar>

namespace objtest {
namespace {

// Sends drag and drop events with satellite, observer, city, body and instance payloads to a view,
// and in the last test to the tabs of a sheet. A test sets the view's capabilities, drops, and
// then looks at the object counts, the warnings in the sink and the messages the view has posted.
// DragAndDrop returns whether the drop was taken and can also report whether the enter was
// accepted, which separates a refusal up front from a drop that adds nothing. Drain runs before
// warnings or posted messages are read.
class ViewDrops : public ObjectsFixture {};

size_t CountPosted(const ObjectsView& view, uint32_t message)
{
    return static_cast<size_t>(std::count_if(view.posted.begin(), view.posted.end(),
                                             [message](const Posted& p) { return p.message == message; }));
}

TEST_F(ViewDrops, FiveSatellitesOnAViewWithRoomForTwoAddTwoAndWarnOnce)
{
    ObjectsView* view = MakeView();
    view->Restate([](ViewCapabilities& c) { c.objectLimit = 50; });
    for (uint32_t number = 1; number <= 48; ++number)
        AddSatellite(*view, number);
    // Forgets whatever filling the view may have reported, so the count of warnings below belongs
    // to the drop.
    sink_->Clear();
    const int modifiedBefore = services_.modified;
    // 48 shown plus room for 2 makes the limit of 50, so 49 and 50 go in and 51 to 53 are left
    // out. The drop still counts as taken.
    EXPECT_TRUE(DragAndDrop(view, SatelliteText("49,50,51,52,53"), QPoint(10, 10)));
    EXPECT_EQ(view->SatelliteCount(), 50u);
    Drain();
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front(), StringText(IDS_VIEW_SATELLITE_LIMIT));
    // One notice for the batch, with both numbers.
    ASSERT_EQ(CountPosted(*view, UWM_SATELLITES_ADDED), 1u);
    const auto added = std::find_if(view->posted.begin(), view->posted.end(),
                                    [](const Posted& p) { return p.message == UWM_SATELLITES_ADDED; });
    EXPECT_EQ(added->numbers, (std::vector<uint32_t>{49, 50}));
    EXPECT_GT(services_.modified, modifiedBefore);
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_TRUE(view->GetSatelliteGroup().Lookup(MakeSatelliteId(50)));
    EXPECT_FALSE(view->GetSatelliteGroup().Lookup(MakeSatelliteId(51)));
}

TEST_F(ViewDrops, OneSatelliteAlreadyShownMovesItsTabInsteadOfWarning)
{
    ObjectsView* view = MakeView();
    view->Restate([](ViewCapabilities& c) {
        // Satellites 5 and 6 fill this limit, so the drop of 5 would draw the limit warning if it
        // were handled as a new satellite.
        c.objectLimit = 2;
        c.movesSatelliteTabs = c.movesObserverTabs = true;
    });
    AddSatellite(*view, 5);
    AddSatellite(*view, 6);
    sink_->Clear();
    EXPECT_TRUE(DragAndDrop(view, SatelliteText("5"), QPoint(30, 12)));
    Drain();
    EXPECT_TRUE(Warnings().empty());
    ASSERT_EQ(CountPosted(*view, UWM_MOVE_OBJECT_TAB), 1u);
    const auto moved = std::find_if(view->posted.begin(), view->posted.end(),
                                    [](const Posted& p) { return p.message == UWM_MOVE_OBJECT_TAB; });
    EXPECT_EQ(moved->wParam, MakeSatelliteId(5));
    // The drop position is packed into lParam with x in the upper 16 bits and y in the lower: (30
    // << 16) | 12 is 1966092.
    EXPECT_EQ(moved->lParam, (30 << 16) | 12);
}

TEST_F(ViewDrops, ThreeCitiesBecomeObserversWithTheLowestFreeIds)
{
    AddObserver(1, "One");
    AddObserver(2, "Two");
    AddObserver(4, "Four");
    ObjectsView* view = MakeView();
    // The numbers are longitude, latitude and altitude in that order. The altitude of Quito is
    // checked again at the end.
    const ObserverDatabaseEntry cities[] = {{"Graz", "", "", "", 15.44, 47.07, 353},
                                            {"Oslo", "", "", "", 10.75, 59.91, 23},
                                            {"Quito", "", "", "", -78.47, -0.18, 2850}};
    ClipboardData data;
    ASSERT_TRUE(PutObserverDatabaseEntriesOnDataSource(data, cities));
    EXPECT_TRUE(DragAndDrop(view, data, QPoint(5, 5)));
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    // With 1, 2 and 4 taken, the free ids from the bottom are 3, 5 and 6, handed out in the order
    // of the entries. Graz gets 3, Oslo 5 and Quito 6.
    EXPECT_EQ(view->GetObserverGroup().GetIds(), (std::vector<uint32_t>{3, 5, 6}));
    Observer* quito = nullptr;
    // The dropped city must also be in the observer database, under the same id the view's group
    // shows.
    ASSERT_TRUE(services_.observers.Database().Lookup(6, quito));
    EXPECT_EQ(quito->GetName(), "Quito");
    EXPECT_NEAR(quito->GetPosition().GetAltitude(), 2850.0, 1e-9);
}

TEST_F(ViewDrops, InstanceRecordsKeepTheirDisplayAttributes)
{
    // This group belongs to no view, so it is filled and changed here without a worker's lock.
    SatelliteInstanceGroup source;
    ASSERT_TRUE(source.AddSatellite(7, Find(7)));
    ASSERT_TRUE(source.AddSatellite(8, Find(8)));
    auto attributes = source.Lookup(MakeSatelliteId(7))->GetAttributes();
    attributes.color = 0x123456;
    attributes.shape = 4;
    source.Lookup(MakeSatelliteId(7))->SetAttributes(attributes);
    ClipboardData data;
    ASSERT_TRUE(source.PutOnDataSource(data));

    ObjectsView* view = MakeView();
    EXPECT_TRUE(DragAndDrop(view, data, QPoint(1, 1)));
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    ASSERT_EQ(view->GetSatelliteGroup().GetCount(), 2u);
    // Compared with the values set before the drop, not with the source instance, so the colour
    // and shape must have travelled in the record.
    EXPECT_EQ(view->GetSatelliteGroup().Lookup(MakeSatelliteId(7))->GetAttributes(), attributes);
}

TEST_F(ViewDrops, KindsTheViewDoesNotTakeAreRefusedAtTheEnter)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    // Observers are turned away through observersPage here, which refuses them at the enter. The
    // test that clears acceptsObservers instead gets a warning at the drop.
    view->Restate([](ViewCapabilities& c) { c.observersPage = c.acceptsSatellites = false; });
    struct Case {
        const char* name;
        ClipboardData data;
    };
    const Case cases[] = {{"observers", ObserverText("1")}, {"satellites", SatelliteText("3")}};
    for (const Case& c : cases) {
        // Starts as true so that the false expected below has to come from the enter event.
        bool entered = true;
        EXPECT_FALSE(DragAndDrop(view, c.data, QPoint(2, 2), &entered)) << c.name;
        EXPECT_FALSE(entered) << c.name;
    }
    EXPECT_EQ(view->ObserverCount(), 0u);
    EXPECT_EQ(view->SatelliteCount(), 0u);
}

TEST_F(ViewDrops, UnknownObjectsAddNothingAndReportNothing)
{
    ObjectsView* view = MakeView();
    sink_->Clear();
    // The numbers are well formed but name no satellite in the catalogue. The payload's kind is
    // acceptable, so the drop is taken and simply adds nothing.
    EXPECT_TRUE(DragAndDrop(view, SatelliteText("99,4194303,0"), QPoint(2, 2)));
    EXPECT_TRUE(DragAndDrop(view, ObserverText("77"), QPoint(2, 2)));
    Drain();
    EXPECT_EQ(view->SatelliteCount(), 0u);
    EXPECT_EQ(view->ObserverCount(), 0u);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ViewDrops, RefusingObserverViewWarnsOnce)
{
    AddObserver(1, "One");
    AddObserver(2, "Two");
    ObjectsView* view = MakeView();
    // The page for observers stays on, so the drag gets as far as the drop. Two observers are
    // refused together and give one warning, not two.
    view->Restate([](ViewCapabilities& c) { c.acceptsObservers = false; });
    sink_->Clear();
    DragAndDrop(view, ObserverText("1,2"), QPoint(2, 2));
    Drain();
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front(), StringText(IDS_VIEW_OBSERVER_LIMIT));
    EXPECT_EQ(view->ObserverCount(), 0u);
}

TEST_F(ViewDrops, BodiesDropByKey)
{
    ObjectsView* view = MakeView();
    ClipboardData data;
    // Bodies have a text payload of their own, and both keys in the list become bodies of the
    // view.
    ASSERT_TRUE(PutSpiceBodyTextOnDataSource(data, "10,301"));
    EXPECT_TRUE(DragAndDrop(view, data, QPoint(2, 2)));
    EXPECT_EQ(view->BodyCount(), 2u);
}

TEST_F(ViewDrops, SheetTabsTakeTheirOwnKindAndActivateTheirTab)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    QTabBar tabs;
    tabs.addTab(QStringLiteral("View"));
    tabs.addTab(QStringLiteral("Satellites"));
    tabs.addTab(QStringLiteral("Observers"));
    tabs.resize(400, 30);
    // The bar is shown and the events drained before tabRect is asked, so that the tabs have their
    // final places and the drop points fall inside them.
    tabs.show();
    Drain();
    // Declared after the tab bar, so it is destroyed first and the bar it is registered on
    // outlives it.
    SheetDropTarget target;
    // The two numbers are the indexes of the satellite tab and the observer tab, matching the
    // order of the addTab calls above.
    target.Register(&tabs, 1, 2);
    target.AttachView(view);
    std::vector<int> activated;
    target.SetActivate([&](int tab) { activated.push_back(tab); });

    const QPoint overSatellites = tabs.tabRect(1).center();
    const QPoint overObservers = tabs.tabRect(2).center();
    bool entered = true;
    // An observer over the satellite tab is refused at the enter, though the same payload is taken
    // one tab further on.
    EXPECT_FALSE(DragAndDrop(&tabs, ObserverText("1"), overSatellites, &entered));
    EXPECT_FALSE(entered);
    EXPECT_TRUE(DragAndDrop(&tabs, ObserverText("1"), overObservers, &entered));
    EXPECT_TRUE(entered);
    EXPECT_EQ(view->ObserverCount(), 1u);
    EXPECT_FALSE(DragAndDrop(&tabs, SatelliteText("4"), overObservers, &entered));
    EXPECT_TRUE(DragAndDrop(&tabs, SatelliteText("4"), overSatellites, &entered));
    EXPECT_EQ(view->SatelliteCount(), 1u);
    // The two drops that were taken activated tabs 2 and 1, in that order. The two refused ones
    // left no entry.
    EXPECT_EQ(activated, (std::vector<int>{2, 1}));
}

} // namespace
} // namespace objtest
