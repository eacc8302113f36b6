// The tab strips of the passes, listing and near-collision views: an object
// dropped again (real drag and drop events on the view) moves its tab to the
// drop point and selects it; the near-collision strip acts on its satellite
// like the other header strips (menus, keys); the strips and lists take the
// view's font; and the horizon-mask messages wake the passes view.

#include "passes_view_support.h"

#include "tests/app/mouse_drag.h"

#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "model/astro/TimeHelpers.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewNearCollisions.h"
#include "views/tables/ViewPasses.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <cmath>
#include <fstream>

using namespace passes_test;

namespace {

// Sends real mouse, key, drag and drop events and posted messages to the table views and checks
// that tabs, selection, rows and groups follow. RowsHeaderOf reads which object the current rows
// were computed for, or kNoObjectId when there is no such result, so a test can tell a moved tab
// from a recomputed one. A drop travels from the event through a posted message to the strip, and
// the worker then computes the selected tab; the helpers pump messages in between. The groups
// belong to the worker as well, so they are read and changed under its lock. The last tests use
// the same path for fonts and for horizon-mask messages.
ObjectId RowsHeaderOf(const ViewBase& view)
{
    const auto* result = dynamic_cast<const HeaderIntervalsResultBase*>(view.HandOver().CurrentResult().get());
    return result ? result->RowsHeader() : kNoObjectId;
}

// Adds a satellite catalogue to ViewTest, plus helpers to put test satellites into it, to play a
// drop and to open a near-collision view.
class HeaderTabMoves : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Drops look satellites up in the catalogue.
        services_.catalog = &catalog_;
    }

    // A satellite of tests/data in the catalogue, added to the view.
    ObjectId AddCatalogSatellite(ViewBase& view, const std::string& caseName)
    {
        Satellite* satellite = CatalogSatellite(caseName);
        // An unreadable case gives kNoObjectId, which a caller can assert on.
        if (!satellite)
            return kNoObjectId;
        {
            // The worker reads the group from its own thread. The lock ends with this block,
            // before the recalculation is asked for.
            std::lock_guard lock(view.HandOver().Worker().GroupLock());
            EXPECT_TRUE(view.GetSatelliteGroup().AddSatellite(satellite->GetId(), satellite));
        }
        view.HandOver().Worker().RequestRecalc();
        return MakeSatelliteId(satellite->GetId());
    }
    // Builds a satellite from a named test case, stores it in the catalogue under its number and
    // returns the pointer the catalogue hands back. The caller does not own that pointer. Null
    // means the case could not be read.
    Satellite* CatalogSatellite(const std::string& wanted)
    {
        OrbitMeanElementsMessage elements;
        uint32_t number = 0;
        if (!ReadCase(wanted, elements, number))
            return nullptr;
        CSharedPtr<Satellite> satellite(
            Satellite::CreateFromElements(catalog_.GetRegistry(), number, wanted, elements, false));
        EXPECT_TRUE(catalog_.SetAt(number, satellite.Get()));
        Satellite* stored = nullptr;
        EXPECT_TRUE(catalog_.Lookup(number, stored));
        return stored;
    }

    // A drag that enters the view at the point and drops there, as real
    // events; the move the drop posts is handled before this returns.
    static bool Drop(QWidget& view, const ClipboardData& data, const QPoint& point)
    {
        // The events below keep a bare pointer to this data, so it has to live until both have
        // been handled.
        std::unique_ptr<QMimeData> mime = ToMimeData(data);
        // Qt sends an enter before a drop, and the view gets the same order here. sendEvent
        // returns after the event has been handled, so both events can live on the stack.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &drop);
        // The drop itself just posts the move. Without draining the queue a caller would still
        // read the old order.
        apptest::Drain();
        return drop.isAccepted();
    }
    // Makes the clipboard data of one object from its bare number. The kind lies in the format
    // alone, so 301 can mean a satellite or the Moon. A format other than satellite or SPICE body
    // is written as an observer.
    static ClipboardData Text(ClipboardFormat format, uint32_t index)
    {
        ClipboardData data;
        const std::string text = std::to_string(index);
        if (format == ClipboardFormat::Satellite)
            PutSatelliteTextOnDataSource(data, text);
        else if (format == ClipboardFormat::SpiceBody)
            PutSpiceBodyTextOnDataSource(data, text);
        else
            PutObserverTextOnDataSource(data, text);
        return data;
    }
    // The centre of tab index of a strip, in the view's coordinates.
    static QPoint OnTab(QTabBar& tabs, QWidget& view, int index)
    {
        // mapTo needs the view to be a parent of the strip, directly or through others.
        return tabs.mapTo(&view, tabs.tabRect(index).center());
    }
    // Lists the object ids of the near-collision strip from left to right, to compare with the ids
    // MakeNear filled in.
    static std::vector<ObjectId> NearTabIds(ViewNearCollisions& view)
    {
        std::vector<ObjectId> ids;
        for (int i = 0; i < view.Tabs()->count(); ++i)
            ids.push_back(view.Tabs()->TabObject(i));
        return ids;
    }
    // Opens a near-collision view with the named satellites and returns it once its strip is
    // complete. The ids are appended in the order of the cases, which is the order the tabs are
    // expected in. The view is owned by views_; the pointer returned is for use within the test.
    ViewNearCollisions* MakeNear(const std::vector<std::string>& cases, std::vector<ObjectId>& ids)
    {
        auto* view = new ViewNearCollisions();
        views_.emplace_back(view);
        view->SetCalcIntervalDays(1);
        // The satellites go in before the worker starts, so its first run already finds them.
        for (const std::string& name : cases)
            ids.push_back(AddCatalogSatellite(*view, name));
        // The clock stands still at kEpoch, so a later result differs because of what the test did
        // and not because time went by.
        view->Time().SetPaused(true, kEpoch);
        view->resize(900, 500);
        view->show();
        view->StartWorkerThread();
        // A result alone is not enough: the strip must have a tab per satellite and a selection
        // too. If this does not come about in time, the check fails here but the test goes on.
        EXPECT_TRUE(apptest::PumpUntil([&] {
            return view->HandOver().CurrentResult() != nullptr &&
                   view->Tabs()->count() == static_cast<int>(cases.size()) && view->SelectedSatellite() != kNoObjectId;
        }));
        apptest::Drain();
        return view;
    }

    // services_.catalog points at this member, so each test starts with a catalogue of its own.
    SatelliteCatalog catalog_;
};

// ---- Re-drops on the header-and-intervals views --------------------------------------------------------------

TEST_F(HeaderTabMoves, AnObserverDroppedAgainOnTheFirstTabMovesThereAndIsComputed)
{
    // The passes and the listing view alike.
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "passes");
        // Both branches are cast to the shared base class, because the conditional operator finds
        // no common type for two pointers to sibling classes.
        ViewBaseTextualHeaderAndIntervals* view =
            listing ? static_cast<ViewBaseTextualHeaderAndIntervals*>(Make<ViewListing>(kEpoch))
                    : static_cast<ViewBaseTextualHeaderAndIntervals*>(Make<ViewPasses>(kEpoch));
        const ObjectId a = AddObserver(*view, 1, "Zurich", kZurich);
        const ObjectId b = AddObserver(*view, 2, "Quito", kQuito);
        const ObjectId c = AddObserver(*view, 3, "Tromso", kTromso);
        AddSatellite(*view, "ISS-LIKE");
        ASSERT_TRUE(Settle(*view));
        ASSERT_EQ(TabIds(*view), (std::vector<ObjectId>{a, b, c}));
        // With observers on the header a dropped observer has a tab to move; a dropped satellite
        // does not.
        EXPECT_TRUE(view->Objects().MovesDroppedObserverTab());
        EXPECT_FALSE(view->Objects().MovesDroppedSatelliteTab()) << "satellites are rows";

        // Index 3 is Tromso, the last tab, dropped on position 0. Zurich and Quito each slide one
        // place to the right.
        EXPECT_TRUE(Drop(*view, Text(ClipboardFormat::Observer, 3), OnTab(*view->Header(), *view, 0)));
        EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{c, a, b}));
        EXPECT_EQ(view->GetSelectedTabObject(), c);
        EXPECT_EQ(view->Header()->currentIndex(), 0);
        EXPECT_EQ(view->Header()->tabText(0), QStringLiteral("Tromso"));
        // Up to here the strip moved by itself. Now a result computed after the move arrives, and
        // it must not put the group's order back.
        ASSERT_TRUE(Settle(*view));
        EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{c, a, b})) << "the next result keeps the order";
        EXPECT_EQ(RowsHeaderOf(*view), c) << "the moved tab's rows are shown";

        // Onto the last tab: the first one goes behind it.
        EXPECT_TRUE(Drop(*view, Text(ClipboardFormat::Observer, 3), OnTab(*view->Header(), *view, 2)));
        EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{a, b, c}));
        EXPECT_EQ(view->GetSelectedTabObject(), c);
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            // A drop of an object the view already has must move its tab without adding the object
            // a second time.
            EXPECT_EQ(view->GetObserverGroup().GetCount(), 3u) << "nothing was added";
        }
        // A re-drop is not an error for the user, so no warning may appear.
        EXPECT_TRUE(services_.warnings.empty());
    }
}

// A tab pressed and moved past the drag distance drags its object, as
// Ctrl+C copies it; the tab pressed becomes the selected one.
TEST_F(HeaderTabMoves, ATabPressedAndMovedDragsItsObject)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    QTabBar* tabs = view->Header();
    // Starts on the second tab while the first is selected, so that the press has a selection to
    // change.
    const QPoint from = tabs->tabRect(1).center();
    // Three times the start distance straight down is clearly past the point where Qt treats a
    // press as a drag.
    const QPoint to = from + QPoint(0, 3 * QApplication::startDragDistance());
    const apptest::DragResult drag = apptest::PressAndMove(tabs, tabs, from, to);
    apptest::Drain();
    ASSERT_TRUE(drag.carried.has_value()) << "no drag began";
    EXPECT_EQ(view->Header()->currentIndex(), 1);
    const auto payload = drag.carried->Get(ClipboardFormat::Observer);
    ASSERT_TRUE(payload.has_value());
    // The payload carries the observer's index, 2 for Quito, and nothing of the first tab.
    EXPECT_EQ(ParseIdentifierText(*payload, 0), std::vector<uint32_t>{2});
    EXPECT_TRUE(drag.allowed.testFlag(Qt::CopyAction));
    EXPECT_EQ(TabIds(*view).size(), 2u) << "the tab stays where it is";
}

TEST_F(HeaderTabMoves, ADropThatCannotMoveATabLeavesTheTabsAsTheyAre)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    const ObjectId a = AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId b = AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    const QPoint onFirst = OnTab(*view->Header(), *view, 0);
    // Quito is dropped on two places that are not tabs, where a move would change both order and
    // selection. Zurich is dropped on its own tab, where order and selection already are what a
    // move would give.
    struct Case {
        const char* name;
        ClipboardData data;
        QPoint point;
    } const cases[] = {
        {"on the list, not on a tab", Text(ClipboardFormat::Observer, 2), QPoint(view->width() / 2, view->height() - 5)},
        {"right of the last tab", Text(ClipboardFormat::Observer, 2),
         QPoint(view->width() - 3, view->Header()->height() / 2)},
        {"already where it is", Text(ClipboardFormat::Observer, 1), onFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with Zurich selected, so a selection moved by one case cannot hide in
        // the next.
        view->SelectTab(0);
        // The answer to the drop is ignored on purpose of the check: what counts is that the strip
        // stays as it was.
        Drop(*view, c.data, c.point);
        EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{a, b}));
        EXPECT_EQ(view->GetSelectedTabObject(), a);
    }
    // One observer alone: a re-drop neither moves nor warns.
    Remove(*view, b);
    ASSERT_TRUE(Settle(*view));
    // A single tab has nowhere to go, so the view does not offer to move it.
    EXPECT_FALSE(view->Objects().MovesDroppedObserverTab());
    Drop(*view, Text(ClipboardFormat::Observer, 1), onFirst);
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{a}));
    EXPECT_TRUE(services_.warnings.empty());
}

TEST_F(HeaderTabMoves, WithSatellitesOnTheHeaderSatellitesAndBodiesMoveAndObserversDoNot)
{
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(2);
    // The kind is set before objects are added, so the satellites become tabs in the order they
    // come in.
    view->SetSatelliteOnHeader(true);
    const ObjectId observer = AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    const ObjectId iss = AddCatalogSatellite(*view, "ISS-LIKE");
    const ObjectId molniya = AddCatalogSatellite(*view, "MOLNIYA-LIKE");
    const ObjectId geo = AddCatalogSatellite(*view, "GEO-LIKE");
    ASSERT_NE(geo, kNoObjectId);
    ASSERT_TRUE(Settle(*view));
    ASSERT_EQ(TabIds(*view), (std::vector<ObjectId>{iss, molniya, geo}));
    EXPECT_TRUE(view->Objects().MovesDroppedSatelliteTab());

    // Position 1 lies between the other two, so a move there is told apart from putting the tab at
    // the front or leaving it at the end.
    EXPECT_TRUE(Drop(*view, Text(ClipboardFormat::Satellite, GetIdIndex(geo)), OnTab(*view->Header(), *view, 1)));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{iss, geo, molniya}));
    EXPECT_EQ(view->GetSelectedTabObject(), geo);
    // The start of the text is enough here; the number after the bracket comes from the test case.
    EXPECT_TRUE(view->Header()->tabText(1).startsWith(QStringLiteral("GEO-LIKE [")));
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(RowsHeaderOf(*view), geo);

    // An observer dropped again while observers are rows: no tab moves,
    // nothing is added and nothing warns.
    Drop(*view, Text(ClipboardFormat::Observer, GetIdIndex(observer)), OnTab(*view->Header(), *view, 0));
    apptest::Drain();
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{iss, geo, molniya}));
    EXPECT_EQ(view->GetSelectedTabObject(), geo);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_EQ(view->GetObserverGroup().GetCount(), 2u);
    }
    EXPECT_TRUE(services_.warnings.empty());

    // The part above has already been checked and needs no kernels; what follows needs the Moon.
    if (!bodies_)
        GTEST_SKIP() << "no SPICE kernels";
    const ObjectId moon = AddBody(*view, 301);
    ASSERT_TRUE(Settle(*view));
    // A new object is appended behind the tabs in the order the user gave them.
    ASSERT_EQ(TabIds(*view).back(), moon);
    // Satellites and bodies share the strip, so a body's format moves a tab just as a satellite's
    // does.
    EXPECT_TRUE(Drop(*view, Text(ClipboardFormat::SpiceBody, 301), OnTab(*view->Header(), *view, 0)));
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{moon, iss, geo, molniya}));
    EXPECT_EQ(view->GetSelectedTabObject(), moon);
}

TEST_F(HeaderTabMoves, TheMoveMessagesCarryTheirPointAsTheDropPacksIt)
{
    // Packs and unpacks each point. The pair -5, -7 shows that the sign survives, as it must when
    // a point lies left of or above the view.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {30, 12}, {1234, 567}, {-5, -7}}) {
        const QPoint point = DropPointOf(PackDropPoint(x, y));
        EXPECT_EQ(point, QPoint(x, y)) << x << "," << y;
    }
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    const ObjectId a = AddObserver(*view, 1, "Zurich", kZurich);
    const ObjectId b = AddObserver(*view, 2, "Quito", kQuito);
    ASSERT_TRUE(Settle(*view));
    const QPoint onFirst = OnTab(*view->Header(), *view, 0);
    // Posts the message directly, without a drop: the id goes in the first value and the packed
    // point, in the view's coordinates, in the second.
    view->HandOver().Target()->Post(UWM_MOVE_OBSERVER_TAB, b, PackDropPoint(onFirst.x(), onFirst.y()));
    apptest::Drain();
    EXPECT_EQ(TabIds(*view), (std::vector<ObjectId>{b, a}));
    EXPECT_EQ(view->GetSelectedTabObject(), b);
}

// ---- The near-collision strip ------------------------------------------------------------------------

TEST_F(HeaderTabMoves, ASatelliteDroppedAgainOnTheNearCollisionTabsMovesItsTab)
{
    std::vector<ObjectId> ids;
    ViewNearCollisions* view = MakeNear({"ISS-LIKE", "MOLNIYA-LIKE", "SUN-SYNC"}, ids);
    ASSERT_EQ(NearTabIds(*view), ids);
    EXPECT_TRUE(view->Objects().MovesDroppedSatelliteTab());

    // The third tab goes to the front and the other two keep their order behind it.
    EXPECT_TRUE(Drop(*view, Text(ClipboardFormat::Satellite, GetIdIndex(ids[2])), OnTab(*view->Tabs(), *view, 0)));
    EXPECT_EQ(NearTabIds(*view), (std::vector<ObjectId>{ids[2], ids[0], ids[1]}));
    EXPECT_EQ(view->SelectedSatellite(), ids[2]);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // Still three satellites: the drop moved a tab and added nothing.
        EXPECT_EQ(view->GetSatelliteGroup().GetCount(), 3u);
    }
    // Off the tabs nothing moves.
    Drop(*view, Text(ClipboardFormat::Satellite, GetIdIndex(ids[1])), QPoint(view->width() / 2, view->height() - 5));
    EXPECT_EQ(NearTabIds(*view), (std::vector<ObjectId>{ids[2], ids[0], ids[1]}));
    // A result after the move keeps the order and the selection.
    const ViewResult* before = view->HandOver().CurrentResult().get();
    view->HandOver().Worker().RequestRecalc();
    ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().CurrentResult().get() != before; }));
    apptest::Drain();
    EXPECT_EQ(NearTabIds(*view), (std::vector<ObjectId>{ids[2], ids[0], ids[1]}));
    EXPECT_EQ(view->SelectedSatellite(), ids[2]);
    EXPECT_TRUE(services_.warnings.empty());
}

TEST_F(HeaderTabMoves, TheNearCollisionStripOpensTheTabsMenuAndTakesTheObjectKeys)
{
    std::vector<ObjectId> ids;
    ViewNearCollisions* view = MakeNear({"ISS-LIKE", "MOLNIYA-LIKE"}, ids);
    HeaderTabBar* tabs = view->Tabs();
    // Right button on a tab: that satellite's menu; beside the tabs: the view's.
    QTest::mouseClick(tabs, Qt::RightButton, Qt::NoModifier, tabs->tabRect(1).center());
    EXPECT_EQ(services_.objectMenus, (std::vector<ObjectId>{ids[1]}));
    // Close to the strip's right end, past the two tabs, there is no satellite under the pointer.
    QTest::mouseClick(tabs, Qt::RightButton, Qt::NoModifier, QPoint(tabs->width() - 3, tabs->height() / 2));
    EXPECT_EQ(services_.viewMenus, 1);

    // The keys act on the selected tab, so the second one is selected first and the queue is
    // drained before they are sent.
    view->Tabs()->setCurrentIndex(1);
    apptest::Drain();
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_B);
    QTest::keyClick(tabs, Qt::Key_I);
    EXPECT_EQ(services_.launched,
              (std::vector<std::string>{"B" + std::to_string(GetIdIndex(ids[1])),
                                        "I" + std::to_string(GetIdIndex(ids[1]))}));
    // Empties the clipboard, so the satellite found on it can only have come from the key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(tabs, Qt::Key_C, Qt::ControlModifier);
    const ClipboardData copied = FromMimeData(QApplication::clipboard()->mimeData());
    ASSERT_TRUE(copied.Get(ClipboardFormat::Satellite));
    // Delete takes the selected tab's satellite out of the view.
    QTest::keyClick(tabs, Qt::Key_Delete);
    apptest::Drain();
    EXPECT_EQ(NearTabIds(*view), (std::vector<ObjectId>{ids[0]}));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_FALSE(view->GetSatelliteGroup().Lookup(ids[1]));
    }
    // Back to a single tab, so there is no move left to offer.
    EXPECT_FALSE(view->Objects().MovesDroppedSatelliteTab()) << "one satellite left";
}

// ---- Fonts ---------------------------------------------------------------------------------------

TEST_F(HeaderTabMoves, TheViewFontReachesTheListAndTheTabStrip)
{
    const QString face = QStringLiteral("Serif");
    // Changes the view's font settings under the lock for settings. This does not touch the
    // widgets; they take the font over with a later result.
    const auto setFont = [&](ViewBase& view) {
        std::lock_guard lock(view.HandOver().SettingsLock());
        view.EditedFont() = FontSettings{face, true, true, 0};
    };
    {
        ViewPasses* view = Make<ViewPasses>(kEpoch);
        AddObserver(*view, 1, "Zurich", kZurich);
        AddSatellite(*view, "ISS-LIKE");
        ASSERT_TRUE(Settle(*view));
        // Not bold beforehand, so the bold face found below comes from the new setting.
        EXPECT_FALSE(view->List()->font().bold());
        setFont(*view);
        ASSERT_TRUE(Settle(*view));
        const QFont list = view->List()->font();
        EXPECT_EQ(list.family(), face);
        EXPECT_TRUE(list.bold());
        EXPECT_TRUE(list.italic());
        EXPECT_EQ(view->Header()->font(), list);
        // The list starts below the strip, whatever the strip's height.
        EXPECT_EQ(view->List()->geometry().top(), view->Header()->geometry().bottom() + 1);
    }
    {
        std::vector<ObjectId> ids;
        ViewNearCollisions* view = MakeNear({"ISS-LIKE"}, ids);
        setFont(*view);
        const ViewResult* before = view->HandOver().CurrentResult().get();
        // Asks for the recalculation itself and waits for another result, since the font arrives
        // with it.
        view->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().CurrentResult().get() != before; }));
        apptest::Drain();
        EXPECT_TRUE(view->List()->font().bold());
        EXPECT_TRUE(view->List()->font().italic());
        EXPECT_EQ(view->Tabs()->font(), view->List()->font());
    }
}

// ---- Horizon-mask messages --------------------------------------------------------------------------

TEST_F(HeaderTabMoves, EveryMaskMessageWakesThePassesView)
{
    // Each message gets a new view, so a recalculation caused by one cannot pass for the effect of
    // the next.
    for (const uint32_t message : {UWM_HORIZON_MASK_DELETED, UWM_HORIZON_MASK_CHANGED, UWM_OBSERVER_SETTINGS_CHANGED}) {
        SCOPED_TRACE(message);
        ViewPasses* view = Make<ViewPasses>(kEpoch);
        AddObserver(*view, 1, "Zurich", kZurich);
        ASSERT_TRUE(Settle(*view));
        // The count is read before the message is posted. Read afterwards, it could already
        // include the run being waited for.
        const long before = view->HandOver().Worker().Recalculations();
        // The settings message names its observer; the two mask messages are sent with 0 instead.
        view->HandOver().Target()->Post(message, message == UWM_OBSERVER_SETTINGS_CHANGED ? MakeObserverId(1) : 0, 0);
        EXPECT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; }));
    }
}

TEST_F(HeaderTabMoves, AMaskWhosePointsChangedGivesTheNewCrossingsAfterTheMessage)
{
    AddFlatMask("Trees", 5.0f);
    ViewPasses* view = Make<ViewPasses>(kEpoch);
    view->SetPassCount(3);
    AddObserver(*view, 1, "Zurich", kZurich, "Trees");
    const ObjectId iss = AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    // Fetched under the lock and then held by a shared pointer, so the passes can be read after
    // the lock is released.
    CSharedPtr<SatelliteInstance> instance;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        instance = view->GetSatelliteGroup().Lookup(iss);
        ASSERT_TRUE(instance);
    }
    int masked = 0;
    // Compares every shown row with the pass the instance holds and counts in masked the passes
    // that rise above the mask. The caller gives the mask's height, so the same check serves
    // before and after the change.
    const auto cellsAgree = [&](float maskDeg) {
        masked = 0;
        for (int r = 0; r < Rows(*view); ++r) {
            PassInformation pass;
            // The row id's sub-index says which pass the row shows, so the comparison holds in
            // whatever order the list is sorted. The 1 is Zurich's index.
            if (!instance->GetPass(1, static_cast<int>(GetIdSubIndex(view->List()->Model().RowId(r))), pass))
                return false;
            // The part above the mask where the pass rises above it, else
            // the pass above the horizon.
            std::string aos = "---";
            if (pass.aboveMask)
                FormatJulianDate(pass.maskAosTime, aos, false, false);
            else if (pass.found)
                FormatJulianDate(pass.aosTime, aos, false, false);
            if (Cell(*view, r, kPassColumnAos).toStdString() != aos)
                return false;
            // A crossing of the mask lies on its points.
            if (pass.aboveMask && std::abs(pass.maskAosElevation - maskDeg) > 0.5)
                return false;
            masked += pass.aboveMask ? 1 : 0;
        }
        // An empty list would go through the loop without a complaint, so it counts as a failure.
        return Rows(*view) > 0;
    };
    ASSERT_TRUE(cellsAgree(5.0f));
    // At least one pass must cross the mask, or the elevation check would not have looked at
    // anything.
    ASSERT_GT(masked, 0);
    const QString before = Cell(*view, 0, kPassColumnAos);

    // The mask editor applies new points and posts the message.
    AddFlatMask("Trees", 30.0f);
    // Taken after the points have changed and before the message, so the wait below ends with a
    // run that was started later than both.
    const long recalculations = view->HandOver().Worker().Recalculations();
    view->HandOver().Target()->Post(UWM_HORIZON_MASK_CHANGED, 0, 0);
    ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > recalculations; }));
    // The counter shows that the worker ran; the cells change once its result has reached the
    // list.
    ASSERT_TRUE(Settle(*view));
    EXPECT_TRUE(cellsAgree(30.0f));
    EXPECT_GT(masked, 0) << "some pass still rises above the higher mask";
    // The pass takes longer to climb to 30 degrees than to 5, so the old text would mean that old
    // crossings were kept.
    EXPECT_NE(Cell(*view, 0, kPassColumnAos), before) << "a higher mask moves the first crossing";
}

} // namespace
