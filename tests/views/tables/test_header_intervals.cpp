// The header-and-intervals tables: the tabs' rules (placeholder, order,
// selection after removals, moves on a re-drop) and the header objects of a
// snapshot.

#include "passes_listing_support.h"

#include "views/tables/HeaderTabs.h"
#include "views/tables/PassRows.h"

#include <gtest/gtest.h>

using namespace passes_test;

namespace {

const ObjectId kA = MakeObserverId(1);
const ObjectId kB = MakeObserverId(2);
const ObjectId kC = MakeObserverId(3);

std::vector<HeaderTab> Tabs(std::initializer_list<ObjectId> ids)
{
    std::vector<HeaderTab> tabs;
    for (const ObjectId id : ids)
        tabs.push_back({id, "obs " + std::to_string(GetIdIndex(id))});
    return tabs;
}

std::vector<ObjectId> Ids(const HeaderTabs& header)
{
    std::vector<ObjectId> ids;
    for (const HeaderTab& tab : header.tabs)
        ids.push_back(tab.id);
    return ids;
}

TEST(HeaderTabs, NoObserverShowsOneEmptyTabAndTheFirstObserverNamesIt)
{
    HeaderTabs header;
    ASSERT_EQ(header.tabs.size(), 1u);
    EXPECT_EQ(header.tabs[0], HeaderTab{});
    EXPECT_EQ(header.SelectedObject(), 0u);
    EXPECT_FALSE(header.HasHeaderObject());
    EXPECT_FALSE(header.Sync({}));

    EXPECT_TRUE(header.Sync(Tabs({kA})));
    ASSERT_EQ(header.tabs.size(), 1u);
    EXPECT_EQ(header.tabs[0].id, kA);
    EXPECT_EQ(header.tabs[0].text, "obs 1");
    EXPECT_EQ(header.selected, 0);
    EXPECT_TRUE(header.HasHeaderObject());
}

TEST(HeaderTabs, SelectionAfterTheSelectedTabsObjectLeaves)
{
    const struct {
        ObjectId selected;
        std::vector<ObjectId> remaining;
        ObjectId wantSelected;
    } cases[] = {
        {kB, {kA, kC}, kA}, // the tab before it
        {kC, {kA, kB}, kB},
        {kA, {kB, kC}, kB}, // the first: the one that followed it
        {kA, {kC}, kC},
        {kB, {kC}, kC},     // nothing before it is left
        {kC, {kA}, kA},
        {kB, {kA, kB, kC}, kB}, // not removed: kept
        {kA, {kB}, kB},
    };
    for (const auto& c : cases) {
        HeaderTabs header;
        header.Sync(Tabs({kA, kB, kC}));
        header.selected = header.IndexOf(c.selected);
        std::vector<HeaderTab> wanted;
        for (const ObjectId id : c.remaining)
            wanted.push_back({id, "obs " + std::to_string(GetIdIndex(id))});
        header.Sync(wanted);
        EXPECT_EQ(header.SelectedObject(), c.wantSelected)
            << "selected " << GetIdIndex(c.selected) << " remaining " << c.remaining.size();
        EXPECT_EQ(header.tabs.size(), c.remaining.size());
    }
}

TEST(HeaderTabs, TheLastObserverLeavingLeavesTheEmptyTab)
{
    HeaderTabs header;
    header.Sync(Tabs({kA, kB}));
    header.selected = 1;
    EXPECT_TRUE(header.Sync({}));
    ASSERT_EQ(header.tabs.size(), 1u);
    EXPECT_EQ(header.tabs[0], HeaderTab{});
    EXPECT_EQ(header.selected, 0);
}

TEST(HeaderTabs, NewObjectsAppendAndMovedTabsKeepTheirPlace)
{
    HeaderTabs header;
    header.Sync(Tabs({kA, kB}));
    ASSERT_TRUE(header.MoveTab(kB, 0));
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{kB, kA}));
    EXPECT_EQ(header.SelectedObject(), kB);
    // The group's order does not undo the user's order; new objects append.
    header.Sync(Tabs({kA, kB, kC}));
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{kB, kA, kC}));
    EXPECT_EQ(header.SelectedObject(), kB);
    // New texts reach the tabs (a mask named or renamed).
    std::vector<HeaderTab> renamed = Tabs({kA, kB, kC});
    renamed[1].text = "obs 2 [Roof]";
    EXPECT_TRUE(header.Sync(renamed));
    EXPECT_EQ(header.tabs[0].text, "obs 2 [Roof]");
    EXPECT_FALSE(header.Sync(renamed));
}

TEST(HeaderTabs, MovingATabOnAnotherTabSelectsIt)
{
    const struct {
        ObjectId moved;
        int to;
        bool moves;
        std::vector<ObjectId> want;
    } cases[] = {
        {kC, 0, true, {kC, kA, kB}}, {kA, 2, true, {kB, kC, kA}}, {kA, 1, true, {kB, kA, kC}},
        {kB, 1, true, {kA, kB, kC}}, {kA, 3, false, {kA, kB, kC}}, {kA, -1, false, {kA, kB, kC}},
        {MakeObserverId(9), 0, false, {kA, kB, kC}},
    };
    for (const auto& c : cases) {
        HeaderTabs header;
        header.Sync(Tabs({kA, kB, kC}));
        EXPECT_EQ(header.MoveTab(c.moved, c.to), c.moves);
        EXPECT_EQ(Ids(header), c.want);
        EXPECT_EQ(header.SelectedObject(), c.moves ? c.moved : kA);
    }
}

TEST(HeaderTabs, RebuildingForTheOtherKindSelectsTheFirst)
{
    HeaderTabs header;
    header.Sync(Tabs({kA, kB}));
    header.selected = 1;
    header.Rebuild({{MakeSatelliteId(5), "S [5]"}, {MakeSPICEBodyId(301), "Moon"}});
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{MakeSatelliteId(5), MakeSPICEBodyId(301)}));
    EXPECT_EQ(header.selected, 0);
    header.Rebuild({});
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{0}));
}

TEST(HeaderObjects, ObserversOrObjectsWithTheirTexts)
{
    SnapshotBuilder builder;
    builder.AddFlatMask("Roof", 5.0f);
    builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0), "Roof");
    builder.AddObserver(2, "Quito", Position(-78.5, -0.2, 2800.0));
    builder.AddSatellite("ISS-LIKE");
    const std::vector<HeaderTab> display = HeaderObjectsOf(builder.snapshot, false, true);
    EXPECT_EQ(display, (std::vector<HeaderTab>{{kA, "Zurich [Roof]"}, {kB, "Quito"}}));
    const std::vector<HeaderTab> plain = HeaderObjectsOf(builder.snapshot, false, false);
    EXPECT_EQ(plain[0].text, "Zurich");
    const std::vector<HeaderTab> objects = HeaderObjectsOf(builder.snapshot, true, true);
    EXPECT_EQ(objects, (std::vector<HeaderTab>{{MakeSatelliteId(25544), "ISS-LIKE [25544]"}}));
}

TEST(HeaderIntervalRows, LoweringTheCountFromFiftyToTenLeavesTenRowsPerObject)
{
    SnapshotBuilder builder;
    const ObjectId observer = builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    builder.AddSatellite("ISS-LIKE");
    builder.AddSatellite("MOLNIYA-LIKE");
    UpdatePassCaches(builder.snapshot, kEpoch, 50, false);
    EXPECT_EQ(BuildPassRows(builder.snapshot, observer, false, 50).size(), 100u);
    UpdatePassCaches(builder.snapshot, kEpoch, 10, false);
    const std::vector<PassRow> rows = BuildPassRows(builder.snapshot, observer, false, 10);
    ASSERT_EQ(rows.size(), 20u);
    for (const PassRow& row : rows)
        EXPECT_LT(GetIdSubIndex(row.id), 10u);
}

} // namespace
