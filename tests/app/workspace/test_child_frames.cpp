// View frames: the close protocol with a busy worker and a running job, a
// frame destroyed without waiting for its view, Paste enabled by format and
// acceptance in both frame kinds, an object's payload, borders, the size
// caption and the snapping rules.

#include "workspace_test_support.h"

#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "app/workspace/FrameSnapping.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace {

using wstest::Drain;
using wstest::PumpUntil;
using wstest::TestView;

// Checks how view frames end, paste, move and snap, with test views whose worker can be held busy
// on demand. Closing a frame hides it and asks the worker to stop, then retries until the worker
// has ended and no job runs. Deleting a frame outright instead passes its view to the workspace,
// which keeps it as retired until the same two conditions hold. The tests hold one condition back
// through SetBusy or the job-idle event, check that the object survives, then let go and pump
// events until a QPointer turns null. The snapping, caption and payload tests call plain functions
// and need no workspace.
class ChildFrameTest : public wstest::WorkspaceFixture {};

TEST_F(ChildFrameTest, ClosingABusyViewHidesAtOnceAndDestroysOnceTheWorkerEnds)
{
    for (const bool topLevel : {false, true}) {
        TestView* view = MakeView("busy", topLevel, QRect(10, 10, 200, 150));
        ASSERT_TRUE(view);
        view->SetBusy(true);
        ViewFrame* frame = FrameOf(view);
        // The QPointer turns null when the widget is destroyed, so it can be tested after the raw
        // frame pointer has become invalid.
        QPointer<QWidget> widget = frame->FrameWidget();
        const int destroyedBefore = TestView::destroyed;
        // Emptied so that the last text checked below comes from this close and not from making
        // the view.
        hooks_.idleTexts.clear();

        widget->close();
        EXPECT_FALSE(widget->isVisible()) << "hidden at once";
        EXPECT_TRUE(view->HandOver().Worker().StopEvent().IsSet());
        // Marking happens in the first attempt; the same count is checked again after several
        // retries.
        EXPECT_EQ(view->markedDeleted, 1);
        ASSERT_FALSE(hooks_.idleTexts.empty());
        EXPECT_TRUE(hooks_.idleTexts.back().isEmpty());
        // The worker holds on: the frame keeps retrying.
        ASSERT_TRUE(PumpUntil([&] { return frame->CloseAttempts() >= 4; }));
        EXPECT_TRUE(widget);
        EXPECT_EQ(view->markedDeleted, 1) << "marked once, not on every retry";
        if (topLevel) {
            EXPECT_TRUE(workspace_->FloatingViews().empty() == false);
        }

        view->Release();
        ASSERT_TRUE(PumpUntil([&] { return widget.isNull(); }));
        // The counter is static and runs on across tests, so only the difference from the value
        // taken before counts.
        EXPECT_EQ(TestView::destroyed, destroyedBefore + 1);
        EXPECT_TRUE(workspace_->FloatingViews().empty());
        EXPECT_TRUE(workspace_->MdiViews().empty());
        // Nothing is left to retry.
        Drain();
    }
}

TEST_F(ChildFrameTest, ARunningJobDelaysTheClose)
{
    TestView* view = MakeView("printing");
    ASSERT_TRUE(view);
    // A reset idle event stands for a running job. The worker itself is free to end, so the job is
    // all that holds the frame.
    view->HandOver().Worker().JobIdleEvent().ResetEvent();
    QPointer<QWidget> widget = FrameOf(view)->FrameWidget();
    ViewFrame* frame = FrameOf(view);
    widget->close();
    // Waiting for the worker's end as well as for three attempts rules out that the frame survives
    // merely because the worker is slow.
    ASSERT_TRUE(
        PumpUntil([&] { return view->HandOver().Worker().EndedEvent().IsSet() && frame->CloseAttempts() >= 3; }));
    EXPECT_TRUE(widget) << "the job still runs";
    view->HandOver().Worker().JobIdleEvent().Set();
    EXPECT_TRUE(PumpUntil([&] { return widget.isNull(); }));
}

// A frame destroyed while its view computes (the document closing) returns at
// once: the view leaves the frame, gets no more results, and goes when its
// worker ends.
TEST_F(ChildFrameTest, DestroyingAFrameWithABusyViewReturnsAtOnceAndDropsTheResult)
{
    for (const bool topLevel : {false, true}) {
        TestView* view = MakeView("computing", topLevel, QRect(10, 10, 200, 150));
        ASSERT_TRUE(view);
        view->SetBusy(true);
        QPointer<ViewBase> alive(view);
        const int destroyedBefore = TestView::destroyed;

        // The worker waits for Release, so returning here means no wait.
        delete FrameOf(view)->FrameWidget();
        ASSERT_TRUE(alive) << "the view outlives its frame while the worker runs";
        EXPECT_FALSE(view->HandOver().Worker().EndedEvent().IsSet());
        EXPECT_TRUE(view->HandOver().Worker().StopEvent().IsSet());
        EXPECT_EQ(view->markedDeleted, 1);
        // Both links are cut: the view has no frame and no parent widget, so Qt's deletion of
        // children cannot take it along while its worker runs.
        EXPECT_EQ(FrameOf(view), nullptr);
        EXPECT_EQ(view->parentWidget(), nullptr);
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(workspace_->RetiredViews(), 1u);
        EXPECT_TRUE(workspace_->MdiViews().empty());
        EXPECT_TRUE(workspace_->FloatingViews().empty());

        // A result arriving now is dropped, not shown in the closed view.
        EXPECT_FALSE(view->HandOver().Target()->Post(UWM_RESULTS_READY, 0, 0,
                                          MessagePayload::Of(std::shared_ptr<const ViewResult>())));
        // Pumps events so that a result that had been queued in spite of the refusal would show up
        // in the next check.
        Drain();
        EXPECT_EQ(view->HandOver().CurrentResult(), nullptr);
        EXPECT_TRUE(alive);

        view->Release();
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        EXPECT_EQ(TestView::destroyed, destroyedBefore + 1);
        EXPECT_EQ(workspace_->RetiredViews(), 0u);
    }
}

TEST_F(ChildFrameTest, DestroyingAFrameDuringAJobKeepsTheViewUntilTheJobEnds)
{
    TestView* view = MakeView("recording");
    ASSERT_TRUE(view);
    view->HandOver().Worker().JobIdleEvent().ResetEvent();
    QPointer<ViewBase> alive(view);
    delete FrameOf(view)->FrameWidget();
    // Once the worker has ended, the unfinished job is the only reason left to keep the view.
    ASSERT_TRUE(PumpUntil([&] { return view->HandOver().Worker().EndedEvent().IsSet(); }));
    Drain();
    EXPECT_TRUE(alive) << "the job still runs";
    view->HandOver().Worker().JobIdleEvent().Set();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

// A view still computing when the workspace goes (program exit) is awaited
// there, not leaked.
TEST_F(ChildFrameTest, TheWorkspaceDeletesItsRetiredViewsWhenItGoes)
{
    TestView* view = MakeView("late");
    ASSERT_TRUE(view);
    view->SetBusy(true);
    const int destroyedBefore = TestView::destroyed;
    delete FrameOf(view)->FrameWidget();
    ASSERT_EQ(workspace_->RetiredViews(), 1u);
    // The view's destructor releases its own worker.
    workspace_.reset();
    EXPECT_EQ(TestView::destroyed, destroyedBefore + 1);
}

// Paste for each clipboard format against each acceptance, in both frame kinds.
TEST_F(ChildFrameTest, PasteIsEnabledByFormatAndAcceptance)
{
    struct Offer {
        ClipboardFormat format;
        // The value is also the bit number in the accepts mask of the loop below; -1 marks formats
        // that no acceptance enables.
        int kind; // 0 satellites, 1 observers, 2 bodies, -1 none
    } offers[] = {
        {ClipboardFormat::Satellite, 0},        {ClipboardFormat::SatelliteInstance, 0},
        {ClipboardFormat::Observer, 1},         {ClipboardFormat::ObserverInstance, 1},
        {ClipboardFormat::ObserverDatabase, 1}, {ClipboardFormat::SpiceBody, 2},
        {ClipboardFormat::SpiceBodyInstance, 2}, {ClipboardFormat::TrackableInstance, -1},
        {ClipboardFormat::HorizonMask, -1},
    };
    for (const bool topLevel : {false, true}) {
        TestView* view = MakeView("paste", topLevel);
        ASSERT_TRUE(view);
        ViewFrame* frame = FrameOf(view);
        // Runs through all eight combinations of three bits: 1 satellites, 2 observers, 4 bodies.
        // With 9 formats and 2 frame kinds that makes 144 checks.
        for (int accepts = 0; accepts < 8; ++accepts) {
            view->Restate([accepts](ViewCapabilities& c) {
                c.acceptsSatellites = accepts & 1;
                c.acceptsObservers = accepts & 2;
                c.acceptsBodies = accepts & 4;
            });
            for (const Offer& offer : offers) {
                ClipboardData data;
                // The content does not matter here, a short text with its closing zero will do,
                // because enabling goes by the format.
                ASSERT_TRUE(data.Put(offer.format, {'1', 0}));
                // The clipboard takes ownership of the mime data, hence the release.
                QGuiApplication::clipboard()->setMimeData(ToMimeData(data).release());
                // With accepts = 5 (satellites and bodies), an observer format tests 5 & 2 = 0 and
                // stays disabled, while a body format tests 5 & 4 = 4 and is enabled. The sign is
                // checked first because a shift by -1 is undefined.
                const bool want = offer.kind >= 0 && (accepts & (1 << offer.kind));
                EXPECT_EQ(frame->IsCommandEnabled(command_id::kPaste), want)
                    << ClipboardFormatName(offer.format) << " accepts=" << accepts << " topLevel=" << topLevel;
            }
        }
        QGuiApplication::clipboard()->clear();
        // The view still accepts all three kinds from the last round, so the empty clipboard alone
        // must disable Paste.
        EXPECT_FALSE(frame->CanPaste());
        frame->FrameWidget()->close();
        Drain();
    }
}

TEST_F(ChildFrameTest, PasteHandsTheClipboardToTheView)
{
    TestView* view = MakeView("target");
    view->Restate([](ViewCapabilities& c) { c.acceptsSatellites = true; });
    ClipboardData data;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(data, "25544,43013"));
    QGuiApplication::clipboard()->setMimeData(ToMimeData(data).release());
    EXPECT_TRUE(FrameOf(view)->ExecuteCommand(command_id::kPaste));
    // The ids arrive as numbers and in the order of the text.
    EXPECT_EQ(view->pastedSatellites, (std::vector<uint32_t>{25544, 43013}));
}

TEST_F(ChildFrameTest, BordersOffGivesNewFramesWithoutCaption)
{
    TestView* before = MakeView("before");
    EXPECT_TRUE(FrameOf(before)->HasBorders());
    workspace_->SetBorders(false);
    EXPECT_FALSE(FrameOf(before)->HasBorders()) << "applied to the open frames";
    TestView* after = MakeView("after");
    EXPECT_FALSE(FrameOf(after)->HasBorders());
    EXPECT_TRUE(FrameOf(after)->FrameWidget()->windowFlags().testFlag(Qt::FramelessWindowHint));
    workspace_->SetBorders(true);
    EXPECT_TRUE(FrameOf(after)->HasBorders());
}

TEST_F(ChildFrameTest, MovingAFrameMarksTheDocumentModified)
{
    TestView* view = MakeView("moved", false, QRect(10, 10, 200, 100));
    // Cleared after the view is made, so that only the move can set the flag again.
    app_->ClearModified();
    FrameOf(view)->FrameWidget()->move(50, 60);
    EXPECT_TRUE(app_->IsModified());
}

TEST_F(ChildFrameTest, TopLevelCommandMovesTheViewWithoutStoppingItsWorker)
{
    TestView* view = MakeView("mover");
    // The command is a toggle: the first call floats the view, the second one below brings it
    // back. FrameOf is asked afresh each time, since the frame from before the move may no longer
    // be the view's.
    ASSERT_TRUE(FrameOf(view)->ExecuteCommand(command_id::kTopLevel));
    Drain();
    ASSERT_TRUE(FrameOf(view));
    EXPECT_TRUE(FrameOf(view)->IsFloating());
    EXPECT_EQ(workspace_->FloatingViews(), std::vector<ViewBase*>{view});
    EXPECT_FALSE(view->HandOver().Worker().StopEvent().IsSet());
    // A higher count after the request shows a living worker; an unset stop event alone would not.
    const int before = view->recalcs;
    view->HandOver().Worker().RequestRecalc();
    EXPECT_TRUE(PumpUntil([&] { return view->recalcs > before; })) << "the worker still runs";
    ASSERT_TRUE(FrameOf(view)->ExecuteCommand(command_id::kTopLevel));
    Drain();
    EXPECT_FALSE(FrameOf(view)->IsFloating());
    EXPECT_TRUE(workspace_->FloatingViews().empty());
    EXPECT_EQ(workspace_->MdiViews(), std::vector<ViewBase*>{view});
}

TEST(SizeCaption, ShowsClientAndWindowSizeAndPosition)
{
    // The rectangle holds edges, so the window is 330 - 30 = 300 by 240 - 40 = 200. The QSize is
    // what the frame takes up and is subtracted for the client size: 300 - 10 = 290 and 200 - 30 =
    // 170. The escaped bytes are the multiplication sign in UTF-8.
    EXPECT_EQ(SizeCaptionText(FrameRect{30, 40, 330, 240}, QSize(10, 30)).toStdString(),
              "290 \xC3\x97 170 [300 \xC3\x97 200] (30, 40)");
}

// Snapping: candidates and moves in the window system's edge form.
TEST(FrameSnapping, MoveTable)
{
    // The second rectangle plays the client area, whose edges attract like those of a frame.
    const std::vector<FrameRect> neighbours = {{100, 100, 300, 200}, {0, 0, 1000, 800}};
    struct Step {
        FrameRect proposed;
        FrameRect want;
        // What the snap swallowed: proposed minus resulting position, per axis. A left edge moved
        // from 309 to 300 leaves 9, a top moved from 195 to 200 leaves -5.
        SnapRemainder wantRemainder;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
    } cases[] = {
        {"9 pixels away aligns left to right edge",
         {{{309, 400, 409, 450}, {300, 400, 400, 450}, {9, 0}}}},
        {"10 pixels away stays", {{{310, 400, 410, 450}, {310, 400, 410, 450}, {0, 0}}}},
        {"both axes", {{{305, 195, 405, 245}, {300, 200, 400, 250}, {5, -5}}}},
        {"left edges align", {{{95, 300, 195, 350}, {100, 300, 200, 350}, {-5, 0}}}},
        {"client edge", {{{4, 300, 104, 350}, {0, 300, 100, 350}, {4, 0}}}},
        // Dragging on: the snapped frame stays until the pointer has travelled
        // past the swallowed distance, then it is free.
        {"drag past frees",
         {{{305, 400, 405, 450}, {300, 400, 400, 450}, {5, 0}},
          {{303, 400, 403, 450}, {300, 400, 400, 450}, {8, 0}},
          {{302, 400, 402, 450}, {310, 400, 410, 450}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        // Lives across the steps of one case, as during one drag, and starts at zero for the next
        // case. SnapMove adds it to each proposal before it looks for edges: after 305 snaps to
        // 300 with 5 left, a proposal of 303 means 308 and snaps again with 8 left; then 302 means
        // 310, which is 10 away and free.
        SnapRemainder remainder;
        int index = 0;
        for (const Step& step : c.steps) {
            const FrameRect got = SnapMove(step.proposed, remainder, neighbours);
            EXPECT_EQ(got, step.want) << c.label << " step " << index << ": got " << got.left << "," << got.top;
            EXPECT_EQ(remainder.dx, step.wantRemainder.dx) << c.label << " step " << index;
            EXPECT_EQ(remainder.dy, step.wantRemainder.dy) << c.label << " step " << index;
            ++index;
        }
    }
}

TEST(FrameSnapping, TieGoesToTheFirstFound)
{
    // Own left is 5 from the first candidate's right and 5 from the second's left.
    const std::vector<FrameRect> neighbours = {{0, 500, 100, 600}, {110, 700, 200, 800}};
    SnapRemainder remainder;
    // Moving left by 5 and moving right by 5 are equally near, and the earlier neighbour wins: 105
    // becomes 100 and the right edge follows from 150 to 145. Neither neighbour overlaps the frame
    // vertically, so edges attract along their whole line.
    EXPECT_EQ(SnapMove({105, 0, 150, 50}, remainder, neighbours), (FrameRect{100, 0, 145, 50}));
}

TEST(FrameSnapping, SizingSnapsOnlyTheDraggedEdges)
{
    const std::vector<FrameRect> neighbours = {{100, 100, 300, 200}};
    struct Case {
        // A bit mask, so a corner drag combines two edges, and each of them snaps on its own.
        int edges;
        FrameRect proposed;
        FrameRect want;
    } cases[] = {
        {kEdgeRight, {0, 0, 95, 96}, {0, 0, 100, 96}},
        {kEdgeBottom, {0, 0, 95, 96}, {0, 0, 95, 100}},
        {kEdgeRight | kEdgeBottom, {0, 0, 95, 96}, {0, 0, 100, 100}},
        {kEdgeLeft, {295, 0, 500, 96}, {300, 0, 500, 96}},
        {kEdgeTop | kEdgeLeft, {295, 204, 500, 400}, {300, 200, 500, 400}},
        {kEdgeLeft, {0, 0, 95, 96}, {0, 0, 95, 96}}, // the right edge is near but not dragged
        {kEdgeRight, {0, 0, 89, 96}, {0, 0, 89, 96}}, // 11 pixels: too far
    };
    // Unlike a move, sizing shifts just the dragged edge and leaves the opposite one, so the size
    // changes. Dragging the right edge from 95 to the neighbour's 100 keeps the left at 0.
    for (const Case& c : cases)
        EXPECT_EQ(SnapSize(c.proposed, c.edges, neighbours), c.want) << "edges " << c.edges;
}

// The payload of one object as a drag or copy carries it, by kind.
TEST(ObjectPayload, KindsAndNoObject)
{
    EXPECT_NE(ObjectPayload(MakeObserverId(4)), nullptr);
    EXPECT_NE(ObjectPayload(MakeSPICEBodyId(10)), nullptr);
    // Both zero and kNoObjectId must give null, so a caller has to test the payload before using
    // it.
    EXPECT_EQ(ObjectPayload(0), nullptr);
    EXPECT_EQ(ObjectPayload(kNoObjectId), nullptr);
}

} // namespace
