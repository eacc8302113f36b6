// The view base in the shell's child frames: recalculation counts, removals,
// and a user-interface thread that never waits on a computation.

#include "view_base_support.h"

#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <QPointer>

namespace viewtest {
namespace {

class Recalculation : public ViewFixture {};

// Stops the worker so that the count can no longer change.
long FinalCount(CountingView* view)
{
    // The order matters: a count read before the worker has ended could still grow. The view gets
    // no further results from its worker afterwards, so the tests call this once their waiting is
    // done.
    view->HandOver().Worker().Stop();
    return view->HandOver().Worker().Recalculations();
}

TEST_F(Recalculation, NewViewComputesOnceWithoutRequest)
{
    CountingView* view = MakeView();
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    // The first result is already in; draining gives an unwanted second one the chance to arrive
    // before the count is taken.
    Drain();
    EXPECT_EQ(FinalCount(view), 1);
    EXPECT_EQ(view->computations, 1);
    ASSERT_TRUE(view->HandOver().CurrentResult());
}

TEST_F(Recalculation, TenRequestsDuringARecalculationGiveExactlyOneMore)
{
    auto* view = new CountingView();
    // The hold is set before the frame starts the worker, so it is the first computation that
    // waits.
    view->HoldNext();
    workspace_->CreateViewFrame(view, false);
    // The requests must fall inside the running computation. Made earlier, they could be served by
    // the first one, and the count would be 1 instead of 2.
    view->Entered().Wait();
    view->Entered().ResetEvent();
    for (int i = 0; i < 10; ++i)
        view->HandOver().Worker().RequestRecalc();
    view->Release();
    // The first result belongs to the held computation and the second answers all ten requests
    // together; one computation per request would give 11.
    ASSERT_TRUE(PumpUntil([&] { return view->results == 2; }));
    Drain();
    EXPECT_EQ(FinalCount(view), 2);
}

TEST_F(Recalculation, BurstOfRemovalsCostsOneAndTheCurrentObjectIsCleared)
{
    // Objects added before the worker starts: the first computation has
    // them all and nothing else is pending.
    auto* view = new CountingView();
    for (uint32_t n = 1; n <= 5; ++n)
        view->AddSatellite(n, Find(n));
    workspace_->CreateViewFrame(view, false);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    Drain();
    const int before = view->computations;
    ASSERT_EQ(before, 1);
    const int resultsBefore = view->results;

    // The frame knows a tool tip of satellite 3, the current object.
    ViewFrame* frame = FrameOf(view);
    ASSERT_NE(frame, nullptr);
    // The rectangle is posted as the view would post it, and has to be delivered before the
    // frame's table is checked. The entry makes the later check for its removal meaningful.
    PostPrivateMessage(frame->FrameWidget(), UWM_SET_TOOLTIP_RECT, MakeSatelliteId(3), 0,
                       MessagePayload::Of(QRect(1, 1, 5, 5)));
    Drain();
    ASSERT_EQ(frame->ToolTipTools().count(MakeSatelliteId(3)), 1u);
    view->Objects().SetCurrentObjectId(MakeSatelliteId(3));

    // The id carries sub-index 2 while the current object was set without one. Removal goes by the
    // satellite, so it succeeds and the current object is cleared all the same.
    EXPECT_TRUE(view->RemoveObject(SetIdSubIndex(MakeSatelliteId(3), 2)));
    EXPECT_TRUE(view->RemoveObject(MakeSatelliteId(4)));
    EXPECT_TRUE(view->RemoveObject(MakeSatelliteId(5)));
    EXPECT_FALSE(view->RemoveObject(0x00000007u)) << "an id of no known kind";
    EXPECT_FALSE(view->RemoveObject(MakeSatelliteId(5))) << "one the view no longer holds";
    EXPECT_EQ(view->Objects().CurrentObjectId(), kNoObjectId);
    // Three removals succeed and two are refused, yet just one more result is due: the computation
    // count goes from 1 to 2.
    ASSERT_TRUE(PumpUntil([&] { return view->results == resultsBefore + 1; }));
    Drain();
    EXPECT_EQ(FinalCount(view), before + 1);
    EXPECT_EQ(frame->ToolTipTools().count(MakeSatelliteId(3)), 0u);
    // The hand-over returns the general result type, so the cast is needed to reach the rows.
    // Satellites 1 and 2 are left of the original five.
    auto rows = std::dynamic_pointer_cast<const SatelliteRows>(view->HandOver().CurrentResult());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->entries.size(), 2u);
    EXPECT_EQ(rows->entries[0].row.number, 1u);
    EXPECT_EQ(rows->entries[1].row.number, 2u);
}

// The editors' "refresh the satellites / observers page" posts: each costs
// one recalculation.
TEST_F(Recalculation, EditorsRefreshPostsRecalculateOnce)
{
    CountingView* view = MakeView();
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    Drain();
    int expected = 1;
    // Each round waits for its own result before the next message is posted; otherwise the two
    // requests could merge into one computation. The expected count goes from 1 to 2 and then to
    // 3.
    for (uint32_t message : {UWM_REFRESH_SATELLITES_PAGE, UWM_REFRESH_OBSERVERS_PAGE}) {
        SCOPED_TRACE(message);
        PostPrivateMessage(view, message, 0, 0);
        ++expected;
        ASSERT_TRUE(PumpUntil([&] { return view->results == expected; }));
        Drain();
        EXPECT_EQ(view->computations, expected);
    }
    EXPECT_EQ(FinalCount(view), expected);
}

TEST_F(Recalculation, UserInterfaceNeverWaitsOnAComputation)
{
    auto* view = new CountingView();
    view->AddSatellite(1, Find(1));
    view->AddSatellite(2, Find(2));
    workspace_->CreateViewFrame(view, false);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    Drain();

    // The worker is held inside its computation by the latch. Every call
    // below takes the group lock; were it held for the computation, the test
    // would hang here until CTest's time-out.
    view->HoldNext();
    // The event resets only by hand and is still set from the first computation. Without this line
    // the wait below would return at once, before the worker is held.
    view->Entered().ResetEvent();
    view->HandOver().Worker().RequestRecalc();
    view->Entered().Wait();

    EXPECT_TRUE(view->RemoveObject(MakeSatelliteId(1)));
    EXPECT_TRUE(view->AddSatellite(7, Find(7)));
    // Paste runs the view's drop handling with the clipboard.
    ClipboardData pasted;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(pasted, "8"));
    // The clipboard takes ownership of the data, hence release().
    QGuiApplication::clipboard()->setMimeData(ToMimeData(pasted).release());
    ASSERT_TRUE(FrameOf(view)->CanPaste());
    EXPECT_TRUE(FrameOf(view)->ExecuteCommand(command_id::kPaste));
    {
        // Contains reads the group that the paste changed, so it needs the lock as well. Satellite
        // 8 is there already, though no computation has finished since.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_TRUE(view->GetSatelliteGroup().Contains(8));
    }
    QString reply;
    // The name is looked up in the view's present objects, not in its last result: satellite 7 was
    // added while the worker was held.
    EXPECT_TRUE(view->ExecuteCommand(QStringLiteral("FIND|sat 7"), reply));
    EXPECT_EQ(reply, QString::number(MakeSatelliteId(7)));
    EXPECT_TRUE(view->ExecuteCommand(QStringLiteral("FIND|2"), reply)) << "by catalogue number";
    EXPECT_EQ(view->FindObjectIdByName(QStringLiteral("nothing")), kNoObjectId);

    // The frame deletes itself later, so it is followed through a QPointer that turns null when
    // that happens.
    QPointer<QWidget> frame = FrameOf(view)->FrameWidget();
    frame->setWindowTitle(QStringLiteral("before"));
    frame->close();
    EXPECT_FALSE(frame->isVisible()) << "the frame hides at once";
    view->Time().BuildTitle();
    // Repeated draining gives a deferred deletion or a posted title the chance to arrive. Neither
    // may take effect while the worker is still inside Compute.
    for (int i = 0; i < 20; ++i)
        Drain();
    ASSERT_FALSE(frame.isNull()) << "destroyed only after the worker ended";
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("before")) << "a closing view keeps its title";

    // Once the latch opens the computation can return, the worker can end, and the frame can be
    // destroyed.
    view->Release();
    EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); }));
}

TEST_F(Recalculation, ResultsCarryNoObjectRemovedWhileComputing)
{
    auto* view = new CountingView();
    for (uint32_t n = 1; n <= 3; ++n)
        view->AddSatellite(n, Find(n));
    workspace_->CreateViewFrame(view, false);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    Drain();
    view->HoldNext();
    view->Entered().ResetEvent();
    const int results = view->results;
    view->HandOver().Worker().RequestRecalc();
    // Compute receives the snapshot as an argument and signals only then, so after this wait the
    // snapshot is certain to hold satellite 2.
    view->Entered().Wait();
    // The snapshot holds 1, 2 and 3; 2 goes while the worker computes.
    view->RemoveObject(MakeSatelliteId(2));
    view->Release();
    // Two results may come in: that of the held computation and that of the one the removal asks
    // for. The check below must hold for whichever is current, so "at least one more" is enough.
    ASSERT_TRUE(PumpUntil([&] { return view->results >= results + 1; }));
    auto rows = std::dynamic_pointer_cast<const SatelliteRows>(view->HandOver().CurrentResult());
    ASSERT_TRUE(rows);
    for (const auto& entry : rows->entries)
        EXPECT_NE(entry.row.number, 2u);
}

TEST_F(Recalculation, CenterObserverHorizonMaskIsTheMaskItsObserverNames)
{
    ObserverRegistry& observers = services_.observers;
    auto* hill = new HorizonMask(&observers, HorizonMaskEntryList{{0.0f, 2.0f}, {180.0f, 5.0f}});
    hill->Rename("Hill");
    observers.Masks().AddOrReplace("Hill", hill);
    // One observer for each outcome: 3 names an existing mask, 4 names none, 5 names one the
    // registry lacks, and 6 names "Hill" but is marked deleted.
    CSharedPtr<Observer> masked = Observer::CreateShared(observers, 3, "Masked", GeodeticPosition(0.1, 0.8, 10.0));
    CSharedPtr<Observer> open = Observer::CreateShared(observers, 4, "Open", GeodeticPosition(0.2, 0.7, 10.0));
    CSharedPtr<Observer> unknownMask = Observer::CreateShared(observers, 5, "Other", GeodeticPosition(0.3, 0.6, 1.0));
    CSharedPtr<Observer> gone = Observer::CreateShared(observers, 6, "Gone", GeodeticPosition(0.4, 0.5, 1.0));
    ASSERT_TRUE(masked && open && unknownMask && gone);
    masked->SetHorizonMaskName("Hill", true);
    unknownMask->SetHorizonMaskName("Nowhere", true);
    gone->SetHorizonMaskName("Hill", true);
    gone->MarkDeleted();

    CountingView* view = MakeView();
    // The committed centre, as the worker's commit leaves it.
    auto centerOn = [view](ObjectId id) {
        // The committed settings are shared with the worker, which is running here, so they are
        // changed under the settings lock.
        std::lock_guard lock(view->HandOver().SettingsLock());
        if (IsObserverId(id))
            view->CommittedCenter().SetObserver(id);
        else if (IsSatelliteId(id))
            view->CommittedCenter().SetObject(id);
        else
            view->CommittedCenter().SetFixedPosition(10.0, 20.0, 0.0);
    };
    struct Case {
        ObjectId center; // kNoObjectId: a fixed position
        // Number 99 belongs to no observer. Satellite 3 has the same number as the masked
        // observer, which shows that the kind of the id counts and not the number alone.
        bool found;
    } cases[] = {
        {kNoObjectId, false},        {MakeObserverId(3), true},  {MakeObserverId(4), false},
        {MakeObserverId(5), false},  {MakeObserverId(6), false}, {MakeObserverId(99), false},
        {MakeSatelliteId(3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.center);
        centerOn(c.center);
        // Fresh outputs for each case, so that a mask found earlier cannot pass for the present
        // answer.
        CSharedPtr<HorizonMask> mask;
        HorizonMaskEntryList entries;
        EXPECT_EQ(view->GetCenterObserverHorizonMask(mask), c.found);
        EXPECT_EQ(view->GetCenterHorizonMaskEntries(entries), c.found);
        if (c.found) {
            EXPECT_EQ(mask.Get(), hill);
            EXPECT_EQ(entries.size(), 2u);
        } else {
            EXPECT_FALSE(mask);
            EXPECT_TRUE(entries.empty());
        }
    }
    // The workspace collects the masks in use through the same call.
    centerOn(MakeObserverId(3));
    // The last case left the centre on a satellite, so the view is first centred on observer 3
    // again. One view with one mask gives a single entry, keyed by the mask's name.
    HorizonMasks::MaskMap inUse;
    workspace_->GetHorizonMasksInUse(inUse);
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse.begin()->first, "Hill");
}

TEST_F(Recalculation, MarkInstancesDeletedAndFindWithoutSatellitesPage)
{
    CountingView* view = MakeView();
    view->AddSatellite(9, Find(9));
    // The shared pointer keeps the instance alive, so its deleted mark can be read after the view
    // has marked it.
    CSharedPtr<TrackableObjectInstance> instance = view->FindInstanceByName(QStringLiteral("SAT 9"));
    ASSERT_TRUE(instance);
    view->MarkInstancesDeleted();
    EXPECT_TRUE(instance->IsDeleted());
}

} // namespace
} // namespace viewtest
