// The header-and-intervals base in a shown passes view: the tab strip as
// observers come and go, the rows per interval, the header kind, the keys
// on the list and the tab moves of a re-drop.

#include "passes_view_support.h"

#include "views/tables/TableViews.h"
#include "views/tables/ViewPasses.h"

#include <QMimeData>
#include <QTest>

using namespace passes_test;

namespace {

// Drives a shown passes view from the outside and checks what its tab strip and list show. The
// fixture adds nothing to ViewTest. Each view test makes a view, changes its objects or settings,
// and lets Settle bring in the worker's result before it reads tabs, rows or output state; a tab
// move is the exception, since it shows in the strip at once. Keys sent to the list are checked
// through the calls recorded in the shared services_ or through the rows that remain. The last
// test needs no view and looks at the registration list.
class HeaderIntervalsView : public ViewTest {};

TEST_F(HeaderIntervalsView, NoObserverShowsOneEmptyTabAndAddingOneNamesIt)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    // Tabs and rows come from the worker's result, so there is nothing to read before it has
    // arrived.
    ASSERT_TRUE(Settle(*view));
    // The empty tab is a real tab with id 0 and no text, so the strip still counts one.
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{0}));
    EXPECT_EQ(TabTexts(*view), (std::vector<QString>{QString()}));
    EXPECT_FALSE(view->Output().CanPrint());
    // CanSave returns whether there is something to save and reports through this flag whether
    // text is possible.
    bool text = false;
    EXPECT_FALSE(view->Output().CanSave(&text));

    const ObjectId zurich = AddObserver(*view, 1, "Zurich", kZurich);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{zurich}));
    EXPECT_EQ(TabTexts(*view), (std::vector<QString>{"Zurich"}));
    // An observer without a satellite is enough: the view has no rows yet and can be printed and
    // saved.
    EXPECT_TRUE(view->Output().CanPrint());
    EXPECT_TRUE(view->Output().CanSave(&text));
    EXPECT_TRUE(text);
}

TEST_F(HeaderIntervalsView, RemovingTheSelectedObserverSelectsTheTabBeforeOrTheNextOne)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    const ObjectId a = AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId b = AddObserver(*view, 2, "Quito", kQuito);
    const ObjectId c = AddObserver(*view, 3, "Tromso", kTromso);
    ASSERT_TRUE(Settle(*view));
    ASSERT_EQ(TabIds(*view), (std::vector<ObjectId>{a, b, c}));

    // Starts on the middle tab, which has a neighbour on both sides, so the choice between them
    // shows: A before it wins over C after it.
    view->SelectTab(1);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(view->GetSelectedTabObject(), b);
    Remove(*view, b);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{a, c}));
    EXPECT_EQ(view->GetSelectedTabObject(), a);

    // The first tab selected and removed: the one that followed it.
    Remove(*view, a);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{c}));
    EXPECT_EQ(view->GetSelectedTabObject(), c);
    // The position stays 0 while the object behind it changes from A to C. A check of the position
    // alone would miss a strip that kept showing A's rows.
    EXPECT_EQ(view->Header()->currentIndex(), 0);

    // The last one leaves the empty tab.
    Remove(*view, c);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{0}));
    // No rows without an observer on the header.
    EXPECT_EQ(Rows(*view), 0);
    EXPECT_FALSE(view->Output().CanPrint());
}

TEST_F(HeaderIntervalsView, Satellite301AndTheMoonAreRowsAndRemovingTheSatelliteKeepsTheMoons)
{
    // The Moon comes from the SPICE bodies, so without them the test cannot run.
    ASSERT_TRUE(bodies_);
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(2);
    AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId satellite = AddSatellite(*view, "ISS-LIKE", 301, "SAT 301");
    const ObjectId moon = AddBody(*view, 301);
    ASSERT_TRUE(Settle(*view));
    // Two objects with two intervals each. Both have the number 301 and differ in the kind held in
    // their ids.
    ASSERT_EQ(Rows(*view), 4);
    Remove(*view, satellite);
    ASSERT_TRUE(Settle(*view));
    ASSERT_EQ(Rows(*view), 2);
    // Interval numbers are cleared from the row ids, leaving the object to compare.
    for (const ObjectId id : RowIds(*view))
        EXPECT_EQ(ClearIdSubIndex(id), moon);
}

TEST_F(HeaderIntervalsView, FewerIntervalsKeepTheTabsAndSortBySatelliteRebuildsThem)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    const ObjectId a = AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId b = AddObserver(*view, 2, "Quito", kQuito);
    const ObjectId iss = AddSatellite(*view, "ISS-LIKE");
    const ObjectId molniya = AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    view->SelectTab(1);
    ASSERT_TRUE(Settle(*view));
    // No count has been set, so this is the default of 50 passes for two satellites.
    EXPECT_EQ(Rows(*view), 100);

    view->SetPassCount(10);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{a, b}));
    // A new count leaves the header kind alone, so the strip and the choice of the second tab
    // survive.
    EXPECT_EQ(view->GetSelectedTabObject(), b);
    EXPECT_EQ(Rows(*view), 20);
    // Sub-indices start at 0, so ten intervals end at 9.
    for (const ObjectId id : RowIds(*view))
        EXPECT_LT(GetIdSubIndex(id), 10u);

    view->SetSatelliteOnHeader(true);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{iss, molniya}));
    EXPECT_EQ(TabTexts(*view), (std::vector<QString>{"ISS-LIKE [25544]", "MOLNIYA-LIKE [40001]"}));
    // The second tab was selected before; with another kind on the header the first one is taken.
    EXPECT_EQ(view->GetSelectedTabObject(), iss);
    // Two observers with ten passes give 20, the same number as the two satellites before. The
    // count cannot show that the rows changed, so the kind of their ids is checked too.
    EXPECT_EQ(Rows(*view), 20);
    for (const ObjectId id : RowIds(*view))
        EXPECT_TRUE(IsObserverId(id));
    // The first column's heading follows the kind of object in the rows.
    EXPECT_EQ(view->List()->Model().headerData(0, Qt::Horizontal).toString(), "Observer");

    // Two settings change before one Settle, and the result must reflect both: the observers' tabs
    // and 2 x 50 rows.
    view->SetPassCount(50);
    view->SetSatelliteOnHeader(false);
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{a, b}));
    EXPECT_EQ(Rows(*view), 100);
    EXPECT_EQ(view->List()->Model().headerData(0, Qt::Horizontal).toString(), "Satellite");
}

TEST_F(HeaderIntervalsView, BAndIOpenTheRowsObjectOnlyWhileObserversAreOnTheHeader)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(1);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    TextualListCtrl* list = view->List();
    const QRect cell = list->visualRect(list->Model().index(0, 1));
    // The pointer is put over the row before the keys are sent. visualRect gives viewport
    // coordinates and QCursor takes screen coordinates, hence the mapping.
    QCursor::setPos(list->viewport()->mapToGlobal(cell.center()));
    QTest::keyClick(list, Qt::Key_B);
    QTest::keyClick(list, Qt::Key_I);
    // The services record a launch as the key's letter followed by the satellite's number.
    EXPECT_EQ(services_.launched, (std::vector<std::string>{"B25544", "I25544"}));

    // Forgets the first two launches, so the empty check at the end speaks for the second pair of
    // keys alone.
    services_.launched.clear();
    view->SetSatelliteOnHeader(true);
    ASSERT_TRUE(Settle(*view));
    // Looks the cell up anew, because the list has been refilled with observer rows since.
    QCursor::setPos(list->viewport()->mapToGlobal(list->visualRect(list->Model().index(0, 1)).center()));
    QTest::keyClick(list, Qt::Key_B);
    QTest::keyClick(list, Qt::Key_I);
    EXPECT_TRUE(services_.launched.empty());
}

TEST_F(HeaderIntervalsView, DeleteOnTheListRemovesTheSelectedRowsObjects)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(3);
    AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId iss = AddSatellite(*view, "ISS-LIKE");
    const ObjectId molniya = AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    TextualListCtrl* list = view->List();
    // Sub-index 2 is the satellite's third pass. RowOf finds the row by id wherever the sort order
    // put it, and the next line makes sure it was found.
    const int row = list->Model().RowOf(SetIdSubIndex(iss, 2));
    ASSERT_GE(row, 0);
    list->selectRow(row);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(Settle(*view));
    // One row was selected but its object is removed, so all three of its rows go: 6 becomes 3.
    EXPECT_EQ(Rows(*view), 3);
    for (const ObjectId id : RowIds(*view))
        EXPECT_EQ(ClearIdSubIndex(id), molniya);
}

TEST_F(HeaderIntervalsView, DroppingAnObserverAgainOnAnotherTabMovesItsTabThereAndSelectsIt)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    const ObjectId a = AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId b = AddObserver(*view, 2, "Quito", kQuito);
    const ObjectId c = AddObserver(*view, 3, "Tromso", kTromso);
    const ObjectId iss = AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    HeaderTabBar* header = view->Header();
    // The strip gives the tab's rectangle in its own coordinates; MoveObjectTab expects the
    // view's.
    const QPoint onFirst = header->mapTo(view, header->tabRect(0).center());
    EXPECT_TRUE(view->MoveObjectTab(c, onFirst));
    // Read before Settle: the strip moves at once and does not wait for the worker.
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{c, a, b}));
    EXPECT_EQ(view->GetSelectedTabObject(), c);
    ASSERT_TRUE(Settle(*view));
    // The worker's next result keeps the user's order and computes that tab.
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{c, a, b}));
    // The rows' header is asked from the result itself, since the strip alone could show C while
    // the rows still belonged to another observer.
    EXPECT_EQ(static_cast<const PassesResult&>(*view->HandOver().CurrentResult()).RowsHeader(), c);

    // Off the tabs, an object of the other kind, or one not in the view:
    // nothing moves.
    EXPECT_FALSE(view->MoveObjectTab(a, QPoint(view->width() - 2, view->height() - 2)));
    // The satellite is in the view, but as rows, so it has no tab to move.
    EXPECT_FALSE(view->MoveObjectTab(iss, onFirst));
    EXPECT_FALSE(view->MoveObjectTab(MakeObserverId(9), onFirst));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{c, a, b}));
}

TEST_F(HeaderIntervalsView, TheTabsCopyAndDragTheirObject)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    AddObserver(*view, 7, "Zurich", kZurich);
    ASSERT_TRUE(Settle(*view));
    std::unique_ptr<QMimeData> payload = ObjectPayload(view->GetSelectedTabObject());
    ASSERT_TRUE(payload);
    EXPECT_FALSE(payload->formats().isEmpty());
    // Neither the placeholder's id 0 nor kNoObjectId stands for an object, so no payload is made
    // and there is nothing to copy or drag.
    EXPECT_FALSE(ObjectPayload(0));
    EXPECT_FALSE(ObjectPayload(kNoObjectId));
}

TEST_F(HeaderIntervalsView, RowTipsNameTheRowsObject)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(1);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    const ViewResult& result = *view->HandOver().CurrentResult();
    ASSERT_EQ(view->GetRowCount(result), 1u);
    // The number stands in round brackets here, while a satellite's tab text uses square ones.
    EXPECT_EQ(view->GetRowInfoTip(result, 0), "ISS-LIKE (25544)");
    view->SetSatelliteOnHeader(true);
    ASSERT_TRUE(Settle(*view));
    // Asks for the current result again, since the change of header kind has brought a new one.
    EXPECT_EQ(view->GetRowInfoTip(*view->HandOver().CurrentResult(), 0), "Zurich");
    // The result has a single row, so row 5 is past its end and gives an empty tip.
    EXPECT_TRUE(view->GetRowInfoTip(*view->HandOver().CurrentResult(), 5).isEmpty());
}

TEST(TableViewFactory, ThePassesAndListingViewsAreRegisteredByTheirElementNames)
{
    // Looks for the two names among the registered ones; their order and what else is registered
    // do not matter.
    std::vector<std::string> names;
    for (const ViewRegistration& view : TableViewRegistrations())
        names.push_back(view.elementName);
    EXPECT_NE(std::find(names.begin(), names.end(), "ViewPasses"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ViewListing"), names.end());
}

} // namespace
