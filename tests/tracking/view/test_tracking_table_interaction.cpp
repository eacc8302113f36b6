// The tracking table driven as a user would: clicks select object columns
// (Shift, Ctrl), drags carry the selected satellites, a shown object dropped
// between columns moves its column, keys delete, copy and open information,
// tips name the row, and a right click opens the object's menu 176.
#include "tracking_view_fixture.h"

#include "model/core/Notifications.h"
#include "model/instances/ClipboardFormats.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "views/framework/objects/ViewObjectMenus.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "tests/app/mouse_drag.h"

#include <QClipboard>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <condition_variable>
#include <set>

using namespace trackingtest;

namespace {

// A rotor that can hold the worker inside its update: the position poll
// waits while held.
class HoldingRotor final : public IRotorControl {
public:
    // Follows the COM rule: a known interface is handed out with a reference added for the caller,
    // and an unknown one sets the result to null and returns E_NOINTERFACE.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IRotorControl) {
            *object = static_cast<IRotorControl*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override
    {
        // The new count is kept in a local because the object may be gone after delete this, and
        // count_ could then no longer be read for the return value.
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Initiate(BSTR*) override { return S_OK; }
    HRESULT SetPosition(double, double, BSTR, double, double) override { return S_OK; }
    // Reports the arrival through entered_, then sleeps for as long as held_ is set. When nothing
    // holds it, the wait returns at once. The answer is S_FALSE with kRotorNoValue for both
    // angles.
    HRESULT GetPosition(double* azimuth, double* elevation) override
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // The wait gives up the mutex while it sleeps, so the test thread can still call Entered()
        // and Release_() during a held poll. The predicate keeps a stray wake-up from ending the
        // hold.
        changed_.wait(lock, [this] { return !held_; });
        *azimuth = *elevation = kRotorNoValue;
        return S_FALSE;
    }
    HRESULT WriteRaw(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetNumProperties(int* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetProperty(int, VARIANT*, BSTR*) override { return E_INVALIDARG; }
    HRESULT SetProperty(int, VARIANT) override { return E_INVALIDARG; }
    HRESULT Edit(QWidget**, QWidget*) override { return E_NOTIMPL; }
    HRESULT Apply(BSTR*) override { return S_OK; }

    // Both flags change under one lock, so an Entered() that turns true later comes from a poll
    // that started after the hold and not from an earlier one.
    void Hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
        entered_ = false;
    }
    bool Entered()
    {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    // Ends the hold and wakes the waiting poll. It has nothing to do with the reference count,
    // which Release() handles.
    void Release_()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

private:
    // A new object starts with one reference, the creator's, so it is deleted when that one and
    // all added ones are released.
    std::atomic<ULONG> count_{1};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool entered_ = false;
};

// Replaces the launchers for information windows, pages and menus with recorders, so a test can
// read what the table asked for in information_, nssdc_ and menus_. Selections are read from and
// written to the view's own object groups.
class TrackingTableTest : public TrackingViewTest {
protected:
    void SetUp() override
    {
        TrackingViewTest::SetUp();
        ViewObjectLaunchers launchers;
        launchers.showInformation = [this](ObjectId id) { information_.push_back(id); };
        launchers.showNssdcPage = [this](ObjectId id, bool) { nssdc_.push_back(id); };
        // Writes down the menu's texts, with "-" for a separator, and then answers as a user
        // would: with the action whose text equals pick_, or with null for a menu closed without a
        // choice. No real menu opens, so the click returns without waiting for input.
        launchers.trackMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            std::vector<QString> texts;
            for (QAction* action : menu.actions())
                texts.push_back(action->isSeparator() ? QString("-") : action->text());
            menus_.push_back(texts);
            for (QAction* action : menu.actions())
                if (!pick_.isEmpty() && action->text() == pick_)
                    return action;
            return nullptr;
        };
        SetViewObjectLaunchers(launchers);
    }
    void TearDown() override
    {
        // The launchers capture this fixture, so they are taken away before it is destroyed.
        SetViewObjectLaunchers({});
        TrackingViewTest::TearDown();
    }

    // A view with five satellites and the Moon in six object columns, in a
    // frame tall enough to show every row with room below.
    ViewTracking* MakeSixColumns()
    {
        ViewTracking* view = MakeView(pass_.aos);
        // The loop makes 93001 to 93004, named SAT1 to SAT4, with 7000, 7010, 7020 and 7030 as one
        // orbit value and 0, 20, 40 and 60 as another, so no two satellites share an orbit.
        for (uint32_t n = 0; n < 4; ++n) {
            EXPECT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, 93001 + n,
                                    "SAT" + std::to_string(n + 1), 7000 + 10 * n, 51, 20.0 * n, 0));
            Add(view, MakeSatelliteId(93001 + n));
        }
        Add(view, MakeSatelliteId(iss_));
        Add(view, MakeSPICEBodyId(301));
        FrameOf(view)->FrameWidget()->resize(1500, 900);
        Drain();
        // An EXPECT is used because the fatal ASSERT macros of GoogleTest need a function that
        // returns void. A failed recalculation is thus reported, but the view is still returned.
        EXPECT_TRUE(Recalculate(view));
        return view;
    }
    // visualRect() gives viewport coordinates, so the point must be sent to the list's viewport
    // and not to the list or the view.
    static QPoint CellPoint(ViewTracking* view, int row, int column)
    {
        const TextualTableModel& model = view->List()->Model();
        return view->List()->visualRect(model.index(row, column)).center();
    }
    // The row does not matter for the selection, since a click takes the whole column; row 3 is
    // merely the default. Events are drained before returning, so callers can check the selection
    // directly.
    static void Click(ViewTracking* view, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int row = 3)
    {
        QTest::mouseClick(view->List()->viewport(), Qt::LeftButton, modifiers, CellPoint(view, row, column));
        Drain();
    }
    // The object columns whose objects are selected.
    static std::set<int> SelectedColumns(ViewTracking* view)
    {
        std::set<int> columns;
        // Counting starts at 1 because column 0 holds no object. A column for which
        // GetColumnObject() fails is passed over.
        for (int c = 1; c < view->GetColumnCount(); ++c) {
            ObjectId id;
            CSharedPtr<TrackableObjectInstance> instance;
            if (view->GetColumnObject(c, id, instance) && instance->IsSelected())
                columns.insert(c);
        }
        return columns;
    }
    // Makes the given ids the exact selection by clearing both groups first. The ids must already
    // be in the view, since the result of Lookup() is used without a check.
    static void Select(ViewTracking* view, std::initializer_list<ObjectId> ids)
    {
        // The group lock keeps the worker away from the groups while the flags change. A caller
        // must not hold it already.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->GetSatelliteGroup().SetAllSelected(false);
        view->GetSPICEBodyGroup().SetAllSelected(false);
        for (ObjectId id : ids) {
            if (IsSatelliteId(id))
                view->GetSatelliteGroup().Lookup(id)->SetSelected(true);
            else
                view->GetSPICEBodyGroup().Lookup(id)->SetSelected(true);
        }
    }
    // The view point on the divider left of an object column.
    static QPoint DividerPoint(ViewTracking* view, int column)
    {
        QHeaderView* header = view->List()->horizontalHeader();
        // The section's viewport position is the column's left edge, so the point for column 3
        // lies between columns 2 and 3. It is mapped to the view because OnDragOverView() and
        // DropData() are given view coordinates in these tests.
        return view->List()->viewport()->mapTo(view, QPoint(header->sectionViewportPosition(column), 40));
    }
    static ClipboardData OneSatellite(ObjectId id)
    {
        ClipboardData data;
        PutSatelliteTextOnDataSource(data, std::to_string(GetIdIndex(id)));
        return data;
    }

    std::vector<ObjectId> information_;
    std::vector<ObjectId> nssdc_;
    std::vector<std::vector<QString>> menus_;
    QString pick_;
};

TEST_F(TrackingTableTest, ClicksSelectColumnsWithShiftAndCtrl)
{
    ViewTracking* view = MakeSixColumns();
    // -1 stands for no anchor, as nothing has been clicked yet.
    EXPECT_EQ(view->AnchorIndex(), -1);
    Click(view, 2);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{2}));
    // The anchor counts object columns from zero, so it is one less than the table column: a click
    // on column 2 gives 1.
    EXPECT_EQ(view->AnchorIndex(), 1);
    // Shift selects from the anchor to the clicked column, both included: anchor 1 is column 2, so
    // a click on 5 gives 2, 3, 4 and 5.
    Click(view, 5, Qt::ShiftModifier);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{2, 3, 4, 5}));
    // Ctrl switches the one column and leaves the others, so column 3 drops out of the range.
    Click(view, 3, Qt::ControlModifier);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{2, 4, 5}));
    Click(view, 4);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{4}));
    EXPECT_EQ(view->AnchorIndex(), 3);
    // The range now runs from the new anchor, to the left as well.
    Click(view, 1, Qt::ShiftModifier);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{1, 2, 3, 4}));
    // Column 0 selects nothing.
    Click(view, 0);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{1, 2, 3, 4}));
    // The selected columns paint in the selection colour.
    const TextualTableModel& model = view->List()->Model();
    // Column 1 is selected and column 5 is not. Both colours are taken from row 0 with the same
    // arguments, so the selection is what should tell them apart.
    EXPECT_NE(view->GetCellColors(*model.Result(), 0, 1, false).background,
              view->GetCellColors(*model.Result(), 0, 5, false).background);
    Close(view);
}

// Uses the plain view fixture, as no launcher is involved. The frame is 2000 high so that row 15
// is far down the viewport, where a limit on the click position would show.
TEST_F(TrackingViewTest, ClickOnTheLowestRowOfATallTableHitsIt)
{
    ViewTracking* view = MakeView(pass_.aos);
    Add(view, MakeSatelliteId(iss_));
    FrameOf(view)->FrameWidget()->resize(900, 2000);
    Drain();
    const TextualTableModel& model = view->List()->Model();
    const QRect lowest = view->List()->visualRect(model.index(15, 1));
    // If the row were not inside the viewport, the click would miss the table and the selection
    // check would fail for the wrong reason.
    ASSERT_TRUE(view->List()->viewport()->rect().contains(lowest.bottomLeft()));
    QTest::mouseClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(lowest.center().x(), lowest.bottom() - 1));
    Drain();
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_TRUE(view->GetSatelliteGroup().Lookup(MakeSatelliteId(iss_))->IsSelected());
    Close(view);
}

TEST_F(TrackingTableTest, DragCarriesTheSelectedSatellitesOnly)
{
    ViewTracking* view = MakeSixColumns();
    // Runs one drag with the given objects selected and returns what it carried, as format name to
    // bytes. The press lands on the column of the first id, so that object must have a column in
    // the view.
    const auto drag = [&](std::initializer_list<ObjectId> selected) {
        Select(view, selected);
        QWidget* viewport = view->List()->viewport();
        const QPoint from = CellPoint(view, 3, view->ColumnOf(*selected.begin()));
        // The press keeps the selection of a selected column only with Ctrl.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        Select(view, selected);
        std::map<std::string, QByteArray> carried;
        Qt::DropActions allowed;
        // QDrag runs its own event loop while the move below is being handled, and this timer
        // fires inside it. That is the moment to read the drag's data and allowed actions, and
        // cancelling there lets sendEvent() return.
        QTimer::singleShot(0, [&] {
            if (auto* running = view->findChild<QDrag*>()) {
                for (const QString& format : running->mimeData()->formats())
                    carried[format.toStdString()] = running->mimeData()->data(format);
                allowed = running->supportedActions();
            }
            QDrag::cancel();
        });
        // Twice the start distance is surely enough for the move to count as a drag and not as a
        // shaky click.
        const QPoint to = from + QPoint(0, 2 * QApplication::startDragDistance());
        // The event is built by hand so that it says the left button is held during the move; a
        // move without a button would be no drag.
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        Drain();
        EXPECT_EQ(allowed, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        return carried;
    };
    const ObjectId a = MakeSatelliteId(93002);
    const ObjectId b = MakeSatelliteId(iss_);
    const ObjectId moon = MakeSPICEBodyId(301);
    {
        const auto carried = drag({a, b, moon});
        ClipboardData expected;
        // The text is expected with the lower number first, whichever satellite was named first in
        // the selection. The Moon is selected too but must not appear in it.
        ASSERT_TRUE(PutSatelliteTextOnDataSource(
            expected, std::to_string(std::min(GetIdIndex(a), GetIdIndex(b))) + "," +
                          std::to_string(std::max(GetIdIndex(a), GetIdIndex(b)))));
        const auto mime = ToMimeData(expected);
        // Exactly one format may be carried: with satellites in the selection, the body format
        // must be absent altogether.
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried.begin()->second, mime->data(MimeTypeOf(ClipboardFormat::Satellite)));
        EXPECT_EQ(carried.begin()->first, MimeTypeOf(ClipboardFormat::Satellite).toStdString());
    }
    {
        // Without a selected satellite the bodies go.
        const auto carried = drag({moon});
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried.begin()->first, MimeTypeOf(ClipboardFormat::SpiceBody).toStdString());
    }
    Close(view);
}

// Columns chosen with the mouse are dragged out together by a plain press
// on one of them; a plain click without a move chooses that column alone.
TEST_F(TrackingTableTest, APressOnAChosenColumnDragsEveryChosenObject)
{
    ViewTracking* view = MakeSixColumns();
    // Satellite columns only (the Moon's would not go with them).
    std::vector<int> satelliteColumns;
    for (int c = 1; c < view->GetColumnCount(); ++c) {
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        if (view->GetColumnObject(c, id, instance) && IsSatelliteId(id))
            satelliteColumns.push_back(c);
    }
    ASSERT_GE(satelliteColumns.size(), 3u);
    const int first = satelliteColumns[0];
    const int last = satelliteColumns[2];
    // Shift selects every column between the two clicks, so the three must stand side by side.
    // With the Moon between them the range would take it in, and the drag would carry fewer
    // objects than were chosen.
    ASSERT_EQ(last - first, 2) << "three neighbouring satellite columns";
    Click(view, first);
    Click(view, last, Qt::ShiftModifier);
    const std::set<int> chosen{first, first + 1, last};
    ASSERT_EQ(SelectedColumns(view), chosen);
    std::vector<uint32_t> numbers;
    for (int c : chosen) {
        ObjectId id;
        CSharedPtr<TrackableObjectInstance> instance;
        ASSERT_TRUE(view->GetColumnObject(c, id, instance));
        numbers.push_back(GetIdIndex(id));
    }
    std::sort(numbers.begin(), numbers.end());

    QWidget* viewport = view->List()->viewport();
    // Upwards out of the table at once, as a quick hand goes to a view above.
    const QPoint from = CellPoint(view, 3, first + 1);
    // The negative y lies above the viewport, so the pointer leaves the table in the first move.
    const QPoint to(from.x() - 40, -60);
    const apptest::DragResult drag = apptest::PressAndMove(viewport, view, from, to);
    Drain();
    ASSERT_TRUE(drag.carried.has_value()) << "no drag began";
    const auto payload = drag.carried->Get(ClipboardFormat::Satellite);
    ASSERT_TRUE(payload.has_value());
    std::vector<uint32_t> carried = ParseIdentifierText(*payload, 0);
    // Both lists are sorted before the comparison, because the column order need not be the order
    // of the numbers in the payload.
    std::sort(carried.begin(), carried.end());
    EXPECT_EQ(carried, numbers);
    EXPECT_EQ(SelectedColumns(view), chosen) << "the drag leaves the choice";

    // The clicked column is the middle one of the chosen three. A press there must keep all three
    // for a drag, but press and release without a move must leave this one alone.
    Click(view, first + 1);
    EXPECT_EQ(SelectedColumns(view), (std::set<int>{first + 1}));
    // The clicked table column is first + 1, and the zero-based anchor is one less, which is
    // first.
    EXPECT_EQ(view->AnchorIndex(), first);
    Close(view);
}

// A drop of several satellites comes as one added notice: each gets its
// column, as a drop of each in turn would place it (the newest first).
TEST_F(TrackingTableTest, ADropOfSeveralSatellitesGivesEachAColumn)
{
    ViewTracking* view = MakeView(pass_.aos);
    // The satellites are added to the satellite store only, not to the view, so the drop itself
    // has to create the columns.
    for (uint32_t n = 0; n < 3; ++n)
        ASSERT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, 93001 + n,
                                "SAT" + std::to_string(n + 1), 7000 + 10 * n, 51, 20.0 * n, 0));
    ClipboardData three;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(three, "93001,93002,93003"));
    EXPECT_TRUE(view->DropData(three, QPoint(10, 10)));
    // The columns are read once the queued events have run, because the added objects reach the
    // view as a notice.
    Drain();
    EXPECT_EQ(view->ColumnObjects(),
              (std::vector<ObjectId>{MakeSatelliteId(93003), MakeSatelliteId(93002), MakeSatelliteId(93001)}));
    Close(view);
}

TEST_F(TrackingTableTest, DroppingAShownObjectBetweenColumnsMovesItsColumn)
{
    ViewTracking* view = MakeSixColumns();
    // OneSatellite() below packs this id as a satellite number, so column 5 has to hold a
    // satellite and not the Moon.
    const ObjectId moved = view->ColumnObject(5);
    const std::vector<ObjectId> before = view->ColumnObjects();
    // The drag over the table marks the divider; leaving removes the mark.
    view->OnDragOverView(OneSatellite(moved), DividerPoint(view, 3));
    // The mark names the column to the right of the divider, so the divider left of column 3 gives
    // 3; -1 means no mark.
    EXPECT_EQ(view->TrackingList()->InsertionMark(), 3);
    ClipboardData two = OneSatellite(moved);
    PutSatelliteTextOnDataSource(two, "93001,93002");
    view->OnDragOverView(two, DividerPoint(view, 3));
    EXPECT_EQ(view->TrackingList()->InsertionMark(), -1) << "two objects mark nothing";
    view->OnDragOverView(OneSatellite(moved), DividerPoint(view, 3));
    view->OnDragLeaveView();
    EXPECT_EQ(view->TrackingList()->InsertionMark(), -1);

    // The width is noted before the move to show that it travels with the object and does not stay
    // with column 5.
    const int width = view->List()->columnWidth(5);
    const int modified = services_.modified.load();
    // Dropped between the second and third column.
    view->DropData(OneSatellite(moved), DividerPoint(view, 3));
    Drain();
    std::vector<ObjectId> expected = before;
    // Column 5 is index 4 in the list. From o1, o2, o3, o4, o5, o6 the removal leaves o1, o2, o3,
    // o4, o6, and the insertion at index 2 gives o1, o2, o5, o3, o4, o6, so the object ends up in
    // column 3.
    expected.erase(expected.begin() + 4);
    expected.insert(expected.begin() + 2, moved);
    EXPECT_EQ(view->ColumnObjects(), expected);
    EXPECT_EQ(view->ColumnOf(moved), 3);
    EXPECT_EQ(view->List()->columnWidth(3), width);
    // A move changes the document, so the modified count must have grown.
    EXPECT_GT(services_.modified.load(), modified);
    // The table shows it there.
    EXPECT_EQ(view->List()->Model().headerData(3, Qt::Horizontal).toString(),
              QString::fromStdString(Find(GetIdIndex(moved))->GetName()));

    // Dropped where it stands: on either side of its own divider.
    const int after = services_.modified.load();
    // The object now stands in column 3, so divider 3 is its left edge and divider 4 its right
    // edge. Either drop must leave the order as it is.
    for (int column : {3, 4}) {
        // The move message is posted directly with the drop point packed into one value, so this
        // checks the handler itself and not the way a drop reaches it.
        view->HandOver().Target()->Post(UWM_MOVE_OBJECT_TAB, moved,
                             PackDropPoint(DividerPoint(view, column).x(), DividerPoint(view, column).y()));
        Drain();
        EXPECT_EQ(view->ColumnObjects(), expected) << column;
    }
    // A drop that moves nothing must not mark the document modified either.
    EXPECT_EQ(services_.modified.load(), after);
    Close(view);
}

TEST_F(TrackingTableTest, InfoTipNamesTheRowAndCtrlCCopiesSatellitesOnly)
{
    ViewTracking* view = MakeSixColumns();
    QWidget* viewport = view->List()->viewport();
    // The tip depends on the row alone: the label column, and two object columns, must give the
    // same text for row 9.
    for (int column : {0, 1, 4}) {
        const QPoint at = CellPoint(view, 9, column);
        QHelpEvent tip(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &tip);
        EXPECT_EQ(QToolTip::text(), "Elevation (d:m:s)") << column;
        // The tip is hidden after each check so that the next column has to bring up its own.
        QToolTip::hideText();
    }

    // A known text is placed first, so a copy that should not happen would show as a changed
    // clipboard.
    QApplication::clipboard()->setText("before");
    Select(view, {MakeSPICEBodyId(301)});
    QTest::keyClick(view->List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(MimeTypeOf(ClipboardFormat::SpiceBody)));

    // The satellites are selected as 93003 and then 93001, yet the copy lists them in ascending
    // order.
    Select(view, {MakeSPICEBodyId(301), MakeSatelliteId(93003), MakeSatelliteId(93001)});
    QTest::keyClick(view->List(), Qt::Key_C, Qt::ControlModifier);
    const ClipboardData copied = FromMimeData(QApplication::clipboard()->mimeData());
    EXPECT_EQ(GetSatellitesFromData(copied), (std::vector<uint32_t>{93001, 93003}));
    EXPECT_TRUE(GetSPICEBodiesFromData(copied).empty());
    EXPECT_EQ(view->GetSelectedSatellitesText(), "93001,93003");
    // The Moon is still part of the selection here, so its absence from the clipboard comes from
    // the copy and not from a lost selection.
    EXPECT_EQ(view->GetSelectedSPICEBodiesText(), "301");
    Close(view);
}

TEST_F(TrackingTableTest, RightClickOpensMenu176OnObjectsAndTheViewMenuElsewhere)
{
    ViewTracking* view = MakeSixColumns();
    QWidget* viewport = view->List()->viewport();
    const ObjectId iss = MakeSatelliteId(iss_);
    // The choice must be set before the click, as the menu launcher reads pick_ while the right
    // click is being handled.
    pick_ = Text(IDS_TRACKING_MENU_TRACK);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, CellPoint(view, 4, view->ColumnOf(iss)));
    Drain();
    ASSERT_EQ(menus_.size(), 1u);
    // The recorder keeps shortcut hints after a tab and the ampersands of the mnemonics, so the
    // whole text of every entry is compared, with the object's name on top.
    EXPECT_EQ(menus_[0], (std::vector<QString>{"ISS-LIKE", "-", "&Track", "-", "&Copy\tCtrl+C", "&Edit\tE",
                                               "&Basic Information\tB", "NSSDC &Information\tI", "-",
                                               "&Delete\tDelete"}));
    EXPECT_EQ(view->Objects().CurrentObjectId(), iss);
    EXPECT_EQ(view->Controller().Host().TrackedObject(), iss) << "\"&Track\" tracks the menu's object";
    EXPECT_TRUE(services_.viewMenus.empty());

    // Column 0 and below the last row: the framework's view menu.
    const TextualTableModel& model = view->List()->Model();
    const QRect last = view->List()->visualRect(model.index(15, 2));
    // The second click below needs empty space 20 pixels under the last row; without it the click
    // would land outside the viewport.
    ASSERT_LT(last.bottom() + 20, viewport->height());
    for (const QPoint& at : {CellPoint(view, 4, 0), QPoint(last.center().x(), last.bottom() + 20)}) {
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
        Drain();
    }
    // The one entry is left from the first click. The two later clicks must show up in viewMenus
    // instead.
    EXPECT_EQ(menus_.size(), 1u) << "no object menu off the object columns";
    EXPECT_EQ(services_.viewMenus.size(), 2u);
    EXPECT_TRUE(services_.objectMenus.empty());
    Close(view);
}

TEST_F(TrackingTableTest, DoubleClickAndKeysBAndIOpenInformation)
{
    ViewTracking* view = MakeSixColumns();
    QWidget* viewport = view->List()->viewport();
    const ObjectId second = view->ColumnObject(2);
    const ObjectId third = view->ColumnObject(3);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, CellPoint(view, 2, 2));
    // The double click ends with its release, as a hand's does: the test
    // library would hold the button down for every test after this one.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, CellPoint(view, 2, 2));
    Drain();
    EXPECT_EQ(nssdc_, (std::vector<ObjectId>{second}));

    // From the keyboard, with the mouse away from the table: the current
    // cell's column, which the arrows move.
    QCursor::setPos(view->List()->mapToGlobal(QPoint(-500, -500)));
    view->List()->setCurrentIndex(view->List()->Model().index(3, 2));
    view->List()->setFocus();
    QTest::keyClick(view->List(), Qt::Key_B);
    QTest::keyClick(view->List(), Qt::Key_Right);
    QTest::keyClick(view->List(), Qt::Key_I);
    Drain();
    EXPECT_EQ(information_, (std::vector<ObjectId>{second}));
    // The first entry comes from the double click above and the second from key I.
    EXPECT_EQ(nssdc_, (std::vector<ObjectId>{second, third}));
    // Column 0 is no object.
    view->List()->setCurrentIndex(view->List()->Model().index(3, 0));
    QTest::keyClick(view->List(), Qt::Key_B);
    // The count stays at one from the earlier B, so the key on column 0 opened nothing.
    EXPECT_EQ(information_.size(), 1u);
    Close(view);
}

TEST_F(TrackingTableTest, DeleteRemovesTheSelectedObjectsWhileTheWorkerIsInsideAnUpdate)
{
    ViewTracking* view = MakeSixColumns();
    auto* rotor = new HoldingRotor;
    rotor->AddRef(); // the test's own reference; attaching consumes the creator's
    view->Controller().Host().AttachRotorControl(rotor, kStubClass);
    // The hold is set before the recalculation is requested, so the update is sure to meet it in
    // its position poll.
    rotor->Hold();
    view->HandOver().Worker().RequestRecalc();
    // From here the worker is inside GetPosition() and stays there until Release_(). Everything up
    // to that call happens in the middle of its update.
    ASSERT_TRUE(PumpUntil([&] { return rotor->Entered(); }));
    const ObjectId a = view->ColumnObject(2);
    const ObjectId moon = MakeSPICEBodyId(301);
    // Select() takes the group lock while the worker sits in the poll. If the worker kept that
    // lock during the rotor call, the test would hang here, as only this thread can end the hold.
    Select(view, {a, moon});
    QTest::keyClick(view->List(), Qt::Key_Delete);
    Drain();
    EXPECT_EQ(view->ColumnOf(a), -1);
    EXPECT_EQ(view->ColumnOf(moon), -1);
    // Six columns less the satellite and the Moon leaves four.
    EXPECT_EQ(view->ColumnObjects().size(), 4u);
    {
        // The objects must be gone from the groups as well as from the columns, and this is
        // checked before the interrupted update can go on.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_FALSE(view->GetSatelliteGroup().Contains(GetIdIndex(a)));
        EXPECT_FALSE(view->GetSPICEBodyGroup().Contains(301));
    }
    // The worker has to leave the poll before a new recalculation can be completed. That
    // recalculation also shows that the update survives the loss of two of its objects.
    rotor->Release_();
    ASSERT_TRUE(Recalculate(view));
    Drain();
    // The rotor is detached first and the test's own reference released afterwards, so the object
    // stays valid until the host has let go of it.
    view->Controller().Host().AttachRotorControl(nullptr, GUID_NULL);
    rotor->Release();
    Close(view);
}

// A rotor that holds the worker inside its position poll for seconds must
// not hold the user: deleting the tracked object, tracking another one and
// a clock change return while it is held; tracking has stopped at once, the
// new object's elements reach the rotor once the poll returns, and the next
// update parks the antenna.
TEST_F(TrackingTableTest, DeletingTheTrackedObjectWhileTheRotorHoldsTheWorkerNeverWaits)
{
    ViewTracking* view = MakeSixColumns();
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    TrackingSettings settings = view->EditedSettings();
    // Parking is switched on now for the last part of the test, where an update without a tracked
    // object must send the antenna to park.
    settings.parkWhenNotTracking = 1;
    view->SetEditedSettings(settings);
    const ObjectId iss = MakeSatelliteId(iss_);
    const ObjectId other = MakeSatelliteId(93001);
    view->Controller().SendTrackedObjectTLE(iss);
    ASSERT_TRUE(Recalculate(view));
    Drain();
    // The test means nothing unless the object to be deleted is really being tracked before the
    // hold begins.
    ASSERT_EQ(TrackedColumn(view), iss);

    plugin->positionGate.Hold();
    view->HandOver().Worker().RequestRecalc();
    // Each try waits only one millisecond for the worker, so the event loop keeps running between
    // tries.
    ASSERT_TRUE(PumpUntil([&] { return plugin->positionGate.WaitForCaller(std::chrono::milliseconds(1)); }));
    // The list is cleared once the worker is inside the held poll, so whatever appears in it later
    // was sent after that point.
    plugin->ClearCalls();
    const size_t commandsBefore = plugin->Commands().size();
    {
        GateWatchdog watchdog(plugin->positionGate, std::chrono::seconds(5));
        // The click selects the column and Delete then removes it. No events are drained after the
        // key, so the checks that follow show that tracking stops within the key press itself.
        Click(view, view->ColumnOf(iss));
        QTest::keyClick(view->List(), Qt::Key_Delete);
        EXPECT_EQ(view->Controller().Host().TrackedObject(), kNoObjectId) << "tracking stops at once";
        EXPECT_EQ(view->ColumnOf(iss), -1);
        // The track command works on the current object, so the other satellite has to be made
        // current first.
        view->Objects().SetCurrentObjectId(other);
        EXPECT_TRUE(view->OnCommand(command_id::kTrack));
        EXPECT_EQ(view->Controller().Host().TrackedObject(), other);
        // The clock change gives the rotor a second call to deliver, behind the elements of the
        // newly tracked satellite.
        view->HandOver().Target()->Post(UWM_TIME_CHANGED);
        // The event loop turns while the rotor still holds the worker.
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        EXPECT_TRUE(PumpUntil([&] { return turned; }));
        Drain();
        EXPECT_FALSE(watchdog.Fired()) << "the user-interface thread waited for the rotor";
        EXPECT_TRUE(plugin->positionGate.Held());
        EXPECT_TRUE(plugin->Calls().empty()) << "nothing reaches the rotor during its call";
        // The two waiting calls are the new object's elements and the controller time, which
        // arrive in that order below.
        EXPECT_EQ(view->Controller().Host().PendingCalls(), 2u);
        // The watchdog is disarmed before the gate opens, so it cannot fire once the timed part is
        // over.
        watchdog.Disarm();
        plugin->positionGate.Open();
    }
    // A call leaves the queue before it runs: wait for both to arrive.
    ASSERT_TRUE(PumpUntil([&] { return view->Controller().Host().PendingCalls() == 0 && plugin->Calls().size() >= 2; }));
    const std::vector<std::string> calls = plugin->Calls();
    ASSERT_EQ(calls.size(), 2u);
    // rfind() with position 0 can match only at the very start, so a result of 0 means the call
    // begins with this text: the command, the column heading, a bar and the start of an element
    // line.
    EXPECT_EQ(calls[0].rfind("SetTLE " + view->GetColumnHeading(view->ColumnOf(other)).toStdString() + "|1 ", 0), 0u)
        << calls[0];
    EXPECT_EQ(calls[1].rfind("SetControllerTime ", 0), 0u) << calls[1];

    // The deleted object is gone for good; with nothing of it to track the
    // next update parks.
    view->Objects().SetCurrentObjectId(other);
    // The satellite is already being tracked, so the same command now switches tracking off, as
    // the next check shows.
    view->OnCommand(command_id::kTrack);
    EXPECT_EQ(view->Controller().Host().TrackedObject(), kNoObjectId);
    ASSERT_TRUE(Recalculate(view));
    Drain();
    const auto commands = plugin->Commands();
    ASSERT_GT(commands.size(), commandsBefore);
    // With no tracked object and parking switched on, the last command of the new update carries
    // the reason PARK.
    EXPECT_EQ(commands.back().reason, "PARK");
    Close(view);
}

TEST_F(TrackingTableTest, MouseMovesClearTheStatusText)
{
    ViewTracking* view = MakeSixColumns();
    auto status = std::make_shared<CapturedNotifications>(UWM_SET_STATUS_TEXT);
    // The sink is attached after the view has been built and filled, so status texts from the
    // setup are not recorded.
    AttachNotificationSink(status);
    QWidget* viewport = view->List()->viewport();
    const QPoint at = CellPoint(view, 2, 2);
    // No button is held, so this is a plain hover and starts neither a selection nor a drag.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    AttachNotificationSink(nullptr);
    // Exactly one notification with an empty text is expected: the move clears the status line
    // once and writes nothing else to it.
    EXPECT_EQ(status->Texts(), (std::vector<std::string>{""}));
    Close(view);
}

} // namespace
