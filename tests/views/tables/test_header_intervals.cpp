// The header-and-intervals tables: the tabs' rules (placeholder, order,
// selection after removals, moves on a re-drop) and the header objects of a
// snapshot.

#include "passes_listing_support.h"

#include "views/tables/HeaderTabs.h"
#include "views/tables/ListingRows.h"
#include "views/tables/PassRows.h"

#include <gtest/gtest.h>

using namespace passes_test;

namespace {

// Checks the data side of the header-and-intervals tables without opening a window. The first
// tests drive HeaderTabs alone; the later ones build a snapshot, compute or assemble a result from
// it, and look at the tabs, rows and names that result carries. A result's tabs go back in with
// the next request, which is how the user's selection gets from one computation to the next. A
// removal is played by marking an instance of the snapshot deleted and then filtering a finished
// result. The ids below serve the tab tests, and each test builds its own strip or snapshot.
const ObjectId kA = MakeObserverId(1);
const ObjectId kB = MakeObserverId(2);
const ObjectId kC = MakeObserverId(3);

// Makes the wanted list that Sync takes, in the order given. The text comes from the id's index,
// so kA reads "obs 1" and a text can be traced back to its object.
std::vector<HeaderTab> Tabs(std::initializer_list<ObjectId> ids)
{
    std::vector<HeaderTab> tabs;
    for (const ObjectId id : ids)
        tabs.push_back({id, "obs " + std::to_string(GetIdIndex(id))});
    return tabs;
}

// Reads the strip's order back from left to right. The placeholder tab shows up here as the single
// id 0.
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
    // With the placeholder selected the selected object is 0, which HasHeaderObject counts as no
    // object.
    EXPECT_EQ(header.SelectedObject(), 0u);
    EXPECT_FALSE(header.HasHeaderObject());
    // Sync returns whether it changed the strip. An empty list against the placeholder changes
    // nothing.
    EXPECT_FALSE(header.Sync({}));

    // The first observer takes over the placeholder instead of standing behind it, so the count
    // stays 1.
    EXPECT_TRUE(header.Sync(Tabs({kA})));
    ASSERT_EQ(header.tabs.size(), 1u);
    EXPECT_EQ(header.tabs[0].id, kA);
    EXPECT_EQ(header.tabs[0].text, "obs 1");
    EXPECT_EQ(header.selected, 0);
    EXPECT_TRUE(header.HasHeaderObject());
}

TEST(HeaderTabs, SelectionAfterTheSelectedTabsObjectLeaves)
{
    // Every case starts from the tabs A, B, C with one of them selected, then syncs to the
    // remaining ids. The nearest tab before the removed one wins, and if none is left, the first
    // one after it: B selected with A and C remaining gives A, but with only C remaining gives C.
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
        // The selection is a position, so it can be looked up only after the first Sync has put
        // the three tabs in.
        header.selected = header.IndexOf(c.selected);
        std::vector<HeaderTab> wanted;
        // The texts match those of Tabs(), which takes an initializer list and so cannot be handed
        // this vector.
        for (const ObjectId id : c.remaining)
            wanted.push_back({id, "obs " + std::to_string(GetIdIndex(id))});
        header.Sync(wanted);
        // Compared by object because positions shift: when A goes and C was second to remain, the
        // same number means another tab.
        EXPECT_EQ(header.SelectedObject(), c.wantSelected)
            << "selected " << GetIdIndex(c.selected) << " remaining " << c.remaining.size();
        EXPECT_EQ(header.tabs.size(), c.remaining.size());
    }
}

TEST(HeaderTabs, TheLastObserverLeavingLeavesTheEmptyTab)
{
    HeaderTabs header;
    header.Sync(Tabs({kA, kB}));
    // Selecting the second tab first makes the return to position 0 below visible.
    header.selected = 1;
    // True this time, unlike an empty Sync on a fresh strip, because two tabs went away.
    EXPECT_TRUE(header.Sync({}));
    ASSERT_EQ(header.tabs.size(), 1u);
    EXPECT_EQ(header.tabs[0], HeaderTab{});
    EXPECT_EQ(header.selected, 0);
}

TEST(HeaderTabs, NewObjectsAppendAndMovedTabsKeepTheirPlace)
{
    HeaderTabs header;
    header.Sync(Tabs({kA, kB}));
    // B goes from position 1 to 0 and A slides right. The move also selects B, although A was
    // selected after the Sync.
    ASSERT_TRUE(header.MoveTab(kB, 0));
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{kB, kA}));
    EXPECT_EQ(header.SelectedObject(), kB);
    // The group's order does not undo the user's order; new objects append.
    header.Sync(Tabs({kA, kB, kC}));
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{kB, kA, kC}));
    EXPECT_EQ(header.SelectedObject(), kB);
    // New texts reach the tabs (a mask named or renamed).
    std::vector<HeaderTab> renamed = Tabs({kA, kB, kC});
    // Entry 1 of the wanted list is B, which stands at position 0 of the strip after the move. The
    // new text must therefore be matched by id, since matching by position would rename A.
    renamed[1].text = "obs 2 [Roof]";
    EXPECT_TRUE(header.Sync(renamed));
    EXPECT_EQ(header.tabs[0].text, "obs 2 [Roof]");
    // The same list again reports no change, although its order A, B, C still differs from the
    // strip's B, A, C. A difference in order alone is not a change.
    EXPECT_FALSE(header.Sync(renamed));
}

TEST(HeaderTabs, MovingATabOnAnotherTabSelectsIt)
{
    // The target is the position the tab has after the move: A to 1 gives B, A, C. Moving B to 1,
    // where it already is, counts as a move and selects it. Position 3 is one past the last tab,
    // so it is refused like -1 and like an id that has no tab.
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
        // A refused move leaves the selection at A, the first tab, where the Sync put it.
        EXPECT_EQ(header.SelectedObject(), c.moves ? c.moved : kA);
    }
}

TEST(HeaderTabs, RebuildingForTheOtherKindSelectsTheFirst)
{
    HeaderTabs header;
    header.Sync(Tabs({kA, kB}));
    header.selected = 1;
    // Two tabs replace two tabs, so the old position 1 would still be valid; the selection goes
    // back to 0 all the same, since the tabs now stand for other objects.
    header.Rebuild({{MakeSatelliteId(5), "S [5]"}, {MakeSPICEBodyId(301), "Moon"}});
    EXPECT_EQ(Ids(header), (std::vector<ObjectId>{MakeSatelliteId(5), MakeSPICEBodyId(301)}));
    EXPECT_EQ(header.selected, 0);
    // An empty list brings back the placeholder here too, so the strip does not end up without a
    // tab.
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
    // The first flag puts satellites on the header instead of observers, and the second adds an
    // observer's mask in brackets. Quito has no mask, so its text stays bare even with the flag
    // set.
    const std::vector<HeaderTab> display = HeaderObjectsOf(builder.snapshot, false, true);
    EXPECT_EQ(display, (std::vector<HeaderTab>{{kA, "Zurich [Roof]"}, {kB, "Quito"}}));
    const std::vector<HeaderTab> plain = HeaderObjectsOf(builder.snapshot, false, false);
    EXPECT_EQ(plain[0].text, "Zurich");
    // A satellite's text carries its catalogue number in brackets, and the observers drop out of
    // the list altogether.
    const std::vector<HeaderTab> objects = HeaderObjectsOf(builder.snapshot, true, true);
    EXPECT_EQ(objects, (std::vector<HeaderTab>{{MakeSatelliteId(25544), "ISS-LIKE [25544]"}}));
}

TEST(HeaderIntervalRows, LoweringTheCountFromFiftyToTenLeavesTenRowsPerObject)
{
    SnapshotBuilder builder;
    const ObjectId observer = builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    builder.AddSatellite("ISS-LIKE");
    builder.AddSatellite("MOLNIYA-LIKE");
    // The caches are filled before the rows are built from them. Two satellites with 50 intervals
    // give 100 rows.
    UpdatePassCaches(builder.snapshot, kEpoch, 50, false);
    EXPECT_EQ(BuildPassRows(builder.snapshot, observer, false, 50).rows.size(), 100u);
    // The caches held 50 intervals per satellite a moment ago. Rows made from the leftovers would
    // show sub-indices from 10 to 49, which the loop below rules out.
    UpdatePassCaches(builder.snapshot, kEpoch, 10, false);
    const PassRows built = BuildPassRows(builder.snapshot, observer, false, 10);
    const std::vector<PassRow>& rows = built.rows;
    // Two satellites with 10 intervals each.
    ASSERT_EQ(rows.size(), 20u);
    for (const PassRow& row : rows)
        EXPECT_LT(GetIdSubIndex(row.id), 10u);
}

TEST(HeaderIntervalsResult, TheWorkerAppliesTheTabsRulesAndComputesTheSelectedTab)
{
    SnapshotBuilder builder;
    const ObjectId zurich = builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    const ObjectId quito = builder.AddObserver(2, "Quito", Position(-78.5, -0.2, 2800.0));
    const ObjectId iss = builder.AddSatellite("ISS-LIKE");
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = 3;
    // The request brings no tabs of its own yet, so the strip is made from the snapshot's
    // observers and the first one is computed: one satellite with three passes gives three rows.
    std::shared_ptr<PassesResult> result = ComputePasses(builder.snapshot, request);
    ASSERT_TRUE(result);
    EXPECT_EQ(Ids(result->tabs), (std::vector<ObjectId>{zurich, quito}));
    EXPECT_EQ(result->RowsHeader(), zurich);
    ASSERT_EQ(result->rows.size(), 3u);

    // The window selected the second tab.
    request.tabs = result->tabs;
    request.tabs.selected = 1;
    result = ComputePasses(builder.snapshot, request);
    EXPECT_EQ(result->RowsHeader(), quito);

    // Another header kind rebuilds the tabs and selects the first.
    request.satellitesOnHeader = true;
    // The request still carries the two observer tabs with the second selected; neither may
    // survive the change of kind.
    result = ComputePasses(builder.snapshot, request);
    EXPECT_EQ(Ids(result->tabs), (std::vector<ObjectId>{iss}));
    // The rows are now two observers with three passes each.
    ASSERT_EQ(result->rows.size(), 6u);
    // Rows 0 to 2 are Zurich's, so row 3 is Quito's first pass. Its sub-index is 0, which makes
    // the row id equal to the plain observer id.
    EXPECT_EQ(result->rows[3].id, quito);
    EXPECT_EQ(result->rows[0].name, "Zurich");

    // Stopped: nothing to publish.
    EXPECT_FALSE(ComputePasses(builder.snapshot, request, [] { return true; }));
}

TEST(HeaderIntervalsResult, RemovingSatellite301RemovesOnlyItsRowsNotTheMoons)
{
    SPICEBodyCatalog catalog;
    catalog.LoadBodies();
    SnapshotBuilder builder;
    const ObjectId observer = builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    // The number 301 is chosen to collide with the Moon's body number below.
    const ObjectId satellite = builder.AddSatellite("ISS-LIKE", 301, "SAT 301");
    const ObjectId moon = builder.AddBody(catalog, 301);
    ASSERT_NE(moon, kNoObjectId);
    // The two ids share their index and differ in kind alone, so a filter that compared indices
    // would drop the Moon's rows as well.
    EXPECT_EQ(GetIdIndex(satellite), GetIdIndex(moon));
    auto result = std::make_shared<PassesResult>();
    result->count = 2;
    result->tabs.Sync(HeaderObjectsOf(builder.snapshot, false, true));
    // The result takes the instances along, which is how HasRemoved can notice a deletion made
    // after the rows were built.
    result->TakeInstances(builder.snapshot);
    PassRows built = BuildPassRows(builder.snapshot, observer, false, 2, {}, result->names);
    // The rows hold views of their names, so the names they point into must be kept in the same
    // result as the rows.
    result->rowNames = built.names;
    result->rows = std::move(built.rows);
    ASSERT_EQ(result->rows.size(), 4u);
    EXPECT_FALSE(result->HasRemoved());
    // With nothing removed the same pointer comes back and no copy is made.
    EXPECT_EQ(FilterRemoved(result), result);

    builder.snapshot.satellites[0].instance->MarkDeleted();
    const auto filtered = std::dynamic_pointer_cast<const PassesResult>(FilterRemoved(result));
    ASSERT_TRUE(filtered);
    // Four rows were two objects with two intervals; the Moon's two are left.
    ASSERT_EQ(filtered->rows.size(), 2u);
    // A row id is the object's id with the interval as sub-index, so that part is cleared before
    // comparing.
    for (const PassRow& row : filtered->rows)
        EXPECT_EQ(ClearIdSubIndex(row.id), moon);
    EXPECT_EQ(Ids(filtered->tabs), (std::vector<ObjectId>{observer}));
    // What a print job resolves: the Moon and the observer, not the satellite.
    const ViewObjectSnapshot resolved = filtered->Resolve();
    EXPECT_TRUE(resolved.satellites.empty());
    ASSERT_EQ(resolved.bodies.size(), 1u);
    EXPECT_EQ(resolved.bodies[0].id, moon);
    EXPECT_EQ(resolved.observers.size(), 1u);

    // The observer of the tab removed: the placeholder and no rows.
    builder.snapshot.observers[0].instance->MarkDeleted();
    // Filters the first result again, not the filtered one, so this pass meets both removals: the
    // satellite's and the observer's. The Moon still exists, but its rows were computed for the
    // observer that left.
    const auto empty = std::dynamic_pointer_cast<const PassesResult>(FilterRemoved(result));
    EXPECT_TRUE(empty->rows.empty());
    EXPECT_EQ(Ids(empty->tabs), (std::vector<ObjectId>{0}));
}

TEST(HeaderIntervalsResult, TheIdsKeptBesideSortedRowsFollowThemThroughAFilter)
{
    SnapshotBuilder builder;
    builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    const ObjectId first = builder.AddSatellite("ISS-LIKE", 301, "SAT 301");
    const ObjectId second = builder.AddSatellite("ISS-LIKE", 302, "SAT 302");
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = 3;
    // Collects the ids from the rows themselves, as the yardstick for the separately kept list.
    const auto rowIdsOf = [](const PassesResult& result) {
        std::vector<ObjectId> ids;
        for (const PassRow& row : result.rows)
            ids.push_back(row.id);
        return ids;
    };
    // As made (the window sorts): none kept.
    std::shared_ptr<PassesResult> result = ComputePasses(builder.snapshot, request);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->rowIds.empty());
    // Sorted by the worker: the ids in the rows' order.
    request.sortColumn = kPassColumnAos;
    result = ComputePasses(builder.snapshot, request);
    ASSERT_TRUE(result);
    // Two satellites with three passes each.
    ASSERT_EQ(result->rows.size(), 6u);
    EXPECT_EQ(result->rowIds, rowIdsOf(*result));

    builder.snapshot.satellites[0].instance->MarkDeleted();
    const auto filtered = std::dynamic_pointer_cast<const PassesResult>(FilterRemoved(result));
    ASSERT_TRUE(filtered);
    ASSERT_EQ(filtered->rows.size(), 3u);
    // Both lists must lose the same entries and keep the same order. A list left at six ids, or
    // one in the unsorted order, would name the wrong rows.
    EXPECT_EQ(filtered->rowIds, rowIdsOf(*filtered));
    for (const ObjectId id : filtered->rowIds)
        EXPECT_EQ(ClearIdSubIndex(id), second) << "not " << first;
}

TEST(ListingResult, ValuesAreKeptWhileTheStepTimesAndObjectsStayTheSame)
{
    SnapshotBuilder builder;
    const ObjectId zurich = builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    builder.AddSatellite("ISS-LIKE");
    ListingRequest request;
    request.settings.count = 5;
    // Ten minutes and twelve seconds after kEpoch. The 30 seconds added next lead to 10:42, still
    // in the same minute, and the 60 after that to 11:42, in the next one.
    request.julianDate = kEpoch + 10.0 / 1440.0 + 12.0 / 86400.0;
    std::shared_ptr<ListingResult> first = ComputeListing(builder.snapshot, request);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->RowsHeader(), zurich);
    ASSERT_EQ(first->rows.size(), 5u);

    // 30 seconds later the minute steps are the same: the rows are kept.
    request.previous = first;
    request.julianDate += 30.0 / 86400.0;
    std::shared_ptr<ListingResult> second = ComputeListing(builder.snapshot, request);
    // Compared exactly, not within a tolerance, since kept values are the same numbers.
    EXPECT_EQ(second->rows[4].time, first->rows[4].time);
    EXPECT_EQ(second->rows[4].elevation, first->rows[4].elevation);

    // A minute later every step moves on by a minute.
    request.previous = second;
    request.julianDate += 60.0 / 86400.0;
    std::shared_ptr<ListingResult> third = ComputeListing(builder.snapshot, request);
    // 60/86400 of a day is one minute. The tolerance of 1e-9 day is about 0.09 milliseconds, close
    // to the finest step a double has at the size of a Julian date.
    EXPECT_NEAR(third->rows[0].time, first->rows[0].time + 60.0 / 86400.0, 1e-9);
    EXPECT_NE(third->rows[0].elevation, first->rows[0].elevation);

    // New element sets: the caller says the values are stale.
    request.previous = third;
    // Step times and objects can match while the elements behind them have changed, so the caller
    // has to say so. Here the time stays the same and the flag alone differs.
    request.previousStillValid = false;
    std::shared_ptr<ListingResult> fourth = ComputeListing(builder.snapshot, request);
    EXPECT_EQ(fourth->rows.size(), 5u);
}

// A result's names sit in one block of text, found by id: added in id order
// or not, the first of an id wins and an id never added has none.
TEST(ObjectNameTable, FindsEachNameByItsIdInWhateverOrderTheyCame)
{
    // The three orders must answer the lookups below alike. In the last case "AGAIN" comes after
    // "FIVE" for the same id and must not replace it.
    struct Case {
        const char* what;
        std::vector<std::pair<ObjectId, std::string>> added;
    } const cases[] = {
        {"in id order", {{MakeSatelliteId(5), "FIVE"}, {MakeSatelliteId(7), ""}, {MakeObserverId(1), "Zurich"}}},
        {"out of order", {{MakeObserverId(1), "Zurich"}, {MakeSatelliteId(7), ""}, {MakeSatelliteId(5), "FIVE"}}},
        {"an id twice", {{MakeSatelliteId(5), "FIVE"}, {MakeSatelliteId(5), "AGAIN"}, {MakeObserverId(1), "Zurich"},
                         {MakeSatelliteId(7), ""}}},
    };
    for (const Case& c : cases) {
        ObjectNameTable table;
        table.Reserve(c.added.size());
        for (const auto& [id, name] : c.added)
            table.Add(id, name);
        // Finish comes after the last Add and before the first Find.
        table.Finish();
        bool found = false;
        EXPECT_EQ(table.Find(MakeSatelliteId(5), &found), "FIVE") << c.what;
        EXPECT_TRUE(found) << c.what;
        EXPECT_EQ(table.Find(MakeSatelliteId(7), &found), "") << c.what;
        EXPECT_TRUE(found) << c.what << ": an empty name is a name";
        EXPECT_EQ(table.Find(MakeObserverId(1), &found), "Zurich") << c.what;
        // The text is empty here as it is for satellite 7, so only the flag tells a missing name
        // from an empty one. It was left true by the lookup before, so a miss has to write false.
        EXPECT_EQ(table.Find(MakeSatelliteId(6), &found), "") << c.what;
        EXPECT_FALSE(found) << c.what;
    }
}

// Rows hold views of their names, not strings: a copy of the result made
// without a removed object's rows keeps showing the names once the result
// it came from is gone, and so does a row taken from a result.
TEST(HeaderIntervalsResult, RowsKeepTheirNamesInACopyThatOutlivesTheirResult)
{
    SnapshotBuilder builder;
    builder.AddObserver(1, "Zurich", Position(8.5, 47.4, 500.0));
    builder.AddSatellite("ISS-LIKE", 301, "A SATELLITE WITH A LONG NAME");
    builder.AddSatellite("ISS-LIKE", 302, "ANOTHER ONE, LONGER STILL");
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = 3;
    std::shared_ptr<PassesResult> result = ComputePasses(builder.snapshot, request);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->rows.size(), 6u);
    EXPECT_EQ(PassCellText(result->rows[0], kPassColumnName, false), "A SATELLITE WITH A LONG NAME");
    builder.snapshot.satellites[0].instance->MarkDeleted();
    auto filtered = std::dynamic_pointer_cast<const PassesResult>(FilterRemoved(result));
    ASSERT_TRUE(filtered);
    // Lets go of the test's hold on the first result before the names are read, so the filtered
    // copy has to keep the text alive itself.
    result.reset();
    ASSERT_EQ(filtered->rows.size(), 3u);
    for (const PassRow& row : filtered->rows)
        EXPECT_EQ(PassCellText(row, kPassColumnName, false), "ANOTHER ONE, LONGER STILL");
    bool found = false;
    // The name table must have come along as well, not just the names the rows point to.
    EXPECT_EQ(filtered->names->Find(MakeSatelliteId(302), &found), "ANOTHER ONE, LONGER STILL");
    EXPECT_TRUE(found);
}

} // namespace
