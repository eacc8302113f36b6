// The picture part of a drawing view as the window sees it: the empty colour
// before the first frame, the newest frame painted with the other colour
// where an older frame does not reach, the client rectangle the drawing
// threads read, an invalid object removed and reported once however often
// frames list it, and a frame without its removed objects that keeps its own
// kind and tool points; a released picture, dropped with its tool points
// kept and asked for again at the next paint; one frame at most waiting for
// the window.

#include "view_base_support.h"

#include "model/core/Notifications.h"
#include "model/instances/SatelliteInstance.h"
#include "views/framework/picture/PictureViewPart.h"

#include <QImage>
#include <QPaintEvent>
#include <QResizeEvent>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace viewtest {
namespace {

constexpr QRgb kEmpty = 0xFF0000FF, kOutside = 0xFF00FF00, kPicture = 0xFFFF0000;

// A drawing view without a worker: the test publishes its frames.
class PictureTestView final : public ViewBase {
public:
    PictureTestView() { SetCapabilities({.acceptsSatellites = true}); }
    ~PictureTestView() override { HandOver().Worker().Stop(); }
    QString GetViewClassName() const override { return QStringLiteral("ViewPictureTest"); }
    void SaveToXml(pugi::xml_node& parent) override
    {
        pugi::xml_node element = parent.append_child("ViewPictureTest");
        SaveBaseElements(element);
    }
    void StartWorkerThread() override {}
    bool AddSatellite(uint32_t number, Satellite* satellite)
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        return GetSatelliteGroup().AddSatellite(number, satellite);
    }
    size_t SatelliteCount()
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        return GetSatelliteGroup().GetNumbers().size();
    }
    // Publishes from a thread of its own, as a worker does.
    void PublishFrame(std::shared_ptr<const ViewResult> frame)
    {
        std::thread worker([&] { HandOver().Publish(std::move(frame)); });
        worker.join();
    }
    const PictureViewPart& Picture() const { return picture_; }
    PictureViewPart& Picture() { return picture_; }
    // Asks to begin a frame as a worker does, from a thread of its own.
    bool BeginFrameOnWorker()
    {
        bool begun = false;
        std::thread worker([&] { begun = picture_.BeginFrame(); });
        worker.join();
        return begun;
    }
    int results = 0;

protected:
    void OnResult() override
    {
        if (const auto frame = picture_.Frame())
            picture_.TakeFrame(*frame);
        ++results;
        update();
    }
    void paintEvent(QPaintEvent* event) override { picture_.Paint(*event, QColor(kEmpty), QColor(kOutside)); }
    void resizeEvent(QResizeEvent* event) override
    {
        picture_.Resize(*event);
        ViewBase::resizeEvent(event);
    }

private:
    PictureViewPart picture_{*this};
};

// A frame that hands over one more value.
class MarkedFrame final : public PictureFrame {
public:
    int mark = 0;

protected:
    std::shared_ptr<PictureFrame> Copy() const override { return std::make_shared<MarkedFrame>(*this); }
};

std::shared_ptr<PictureFrame> Filled(QSize size)
{
    auto frame = std::make_shared<PictureFrame>();
    frame->rect = QRect(QPoint(0, 0), size);
    frame->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    frame->image.fill(kPicture);
    return frame;
}

// Counts the log lines of one text.
class TextCounter final : public NotificationSink {
public:
    explicit TextCounter(std::string text) : text_(std::move(text)) {}
    void Post(Notification notification) override { count += notification.text == text_ ? 1 : 0; }
    std::atomic<int> count{0};

private:
    const std::string text_;
};

class PictureViewPartTest : public ViewFixture {
protected:
    PictureTestView* Place(QSize size)
    {
        auto* view = new PictureTestView();
        workspace_->CreateViewFrame(view, false, QStringLiteral("Picture"));
        view->resize(size);
        Drain();
        return view;
    }
};

TEST_F(PictureViewPartTest, PaintsTheEmptyColourThenTheFrameAndTheOtherColourBeyondIt)
{
    PictureTestView* view = Place(QSize(120, 80));
    EXPECT_EQ(view->Picture().ClientRect(), QRect(0, 0, 120, 80)) << "what the drawing threads read";
    EXPECT_EQ(view->Output().ClientRect(), QRect(0, 0, 120, 80)) << "what the output dialogs read";
    QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.pixel(5, 5), kEmpty);
    EXPECT_EQ(shown.pixel(100, 70), kEmpty);

    // A frame older than the last resize covers only its own size.
    view->PublishFrame(Filled(QSize(50, 40)));
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    shown = view->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), kPicture);
    EXPECT_EQ(shown.pixel(49, 39), kPicture);
    EXPECT_EQ(shown.pixel(50, 39), kOutside);
    EXPECT_EQ(shown.pixel(49, 40), kOutside);
    EXPECT_EQ(shown.pixel(119, 79), kOutside);
}

TEST_F(PictureViewPartTest, AnInvalidObjectIsRemovedAndReportedOnce)
{
    const std::string warning = "the satellite cannot be drawn";
    const std::shared_ptr<NotificationSink> previous = AttachedNotificationSink();
    const auto counter = std::make_shared<TextCounter>(warning);
    AttachNotificationSink(counter);
    PictureTestView* view = Place(QSize(60, 60));
    ASSERT_TRUE(view->AddSatellite(5, Find(5)));
    for (int round = 1; round <= 2; ++round) {
        auto frame = Filled(QSize(60, 60));
        // The second frame was drawn before the removal reached the worker.
        frame->AddInvalid(MakeSatelliteId(5), warning);
        view->PublishFrame(frame);
        ASSERT_TRUE(PumpUntil([&] { return view->results == round; }));
        EXPECT_EQ(view->SatelliteCount(), 0u) << "round " << round;
    }
    AttachNotificationSink(previous);
    EXPECT_EQ(counter->count, 1);
}

TEST_F(PictureViewPartTest, AFrameWithoutItsRemovedObjectsKeepsItsKindAndToolPoints)
{
    CSharedPtr<SatelliteInstance> kept(new SatelliteInstance());
    CSharedPtr<SatelliteInstance> removed(new SatelliteInstance());
    MarkedFrame frame;
    frame.mark = 7;
    frame.tooltips.push_back({QRect(10, 20, 5, 5), MakeSatelliteId(1), CSharedPtr<CSmartPtr>(kept.Get())});
    frame.tooltips.push_back({QRect(QPoint(40, 30), QSize(1, 1)), MakeSatelliteId(2),
                              CSharedPtr<CSmartPtr>(removed.Get())});
    frame.FinishToolPoints();
    ASSERT_TRUE(frame.toolPoints);
    ASSERT_EQ(frame.toolPoints->points.size(), 2u);
    EXPECT_EQ(frame.toolPoints->points[1].second, QPoint(40, 30)) << "a point is its own one-pixel area";
    EXPECT_FALSE(frame.HasRemoved());

    removed->MarkDeleted();
    ASSERT_TRUE(frame.HasRemoved());
    const auto copy = std::dynamic_pointer_cast<const MarkedFrame>(frame.WithoutRemoved());
    ASSERT_TRUE(copy) << "the copy is of the frame's own kind";
    EXPECT_EQ(copy->mark, 7);
    ASSERT_EQ(copy->tooltips.size(), 1u);
    EXPECT_EQ(copy->tooltips[0].id, MakeSatelliteId(1));
    ASSERT_TRUE(copy->toolPoints);
    ASSERT_EQ(copy->toolPoints->points.size(), 1u);
    EXPECT_EQ(copy->toolPoints->points[0], std::make_pair(MakeSatelliteId(1), QPoint(12, 22)));
}

TEST_F(PictureViewPartTest, AReleasedPictureKeepsItsFrameWithoutThePictureUntilTheNextPaint)
{
    PictureTestView* view = Place(QSize(60, 40));
    auto first = Filled(QSize(60, 40));
    first->tooltips.push_back({QRect(10, 10, 1, 1), MakeSatelliteId(3), {}});
    first->FinishToolPoints();
    view->PublishFrame(first);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    EXPECT_FALSE(view->Picture().ReleasePicture()) << "a worker that never asks would not draw it again";
    EXPECT_FALSE(view->Picture().Frame()->image.isNull());

    ASSERT_TRUE(view->BeginFrameOnWorker());
    view->PublishFrame(first);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 2; }));
    ASSERT_TRUE(view->Picture().ReleasePicture());
    EXPECT_TRUE(view->Picture().Released());
    EXPECT_FALSE(view->BeginFrameOnWorker()) << "the worker draws nothing for a released picture";
    std::shared_ptr<const PictureFrame> shown = view->Picture().Frame();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->image.isNull());
    EXPECT_EQ(shown->rect, QRect(0, 0, 60, 40));
    EXPECT_EQ(shown->toolPoints, first->toolPoints) << "the tool points stay";

    // Painted again: the picture is asked for.
    view->HandOver().Worker().RecalcEvent().ResetEvent();
    EXPECT_EQ(view->grab().toImage().pixel(5, 5), kEmpty);
    EXPECT_FALSE(view->Picture().Released());
    EXPECT_TRUE(view->HandOver().Worker().RecalcEvent().IsSet());

    // A frame drawn before a release comes without its picture; the next
    // one drawn after the paint keeps it.
    ASSERT_TRUE(view->Picture().ReleasePicture());
    view->PublishFrame(Filled(QSize(60, 40)));
    ASSERT_TRUE(PumpUntil([&] { return view->results == 3; }));
    EXPECT_TRUE(view->Picture().Frame()->image.isNull());
    view->grab();
    view->PublishFrame(Filled(QSize(60, 40)));
    ASSERT_TRUE(PumpUntil([&] { return view->results == 4; }));
    EXPECT_FALSE(view->Picture().Frame()->image.isNull());
}

TEST_F(PictureViewPartTest, OneFrameAtMostWaitsForTheWindowAndTheNewestStateFollowsIt)
{
    PictureTestView* view = Place(QSize(60, 40));
    ASSERT_TRUE(view->BeginFrameOnWorker());
    EXPECT_FALSE(view->BeginFrameOnWorker()) << "the frame begun has not been taken";
    EXPECT_FALSE(view->BeginFrameOnWorker());
    EXPECT_TRUE(view->Picture().BeginFrame()) << "a frame drawn on the window's thread is not handed over";
    view->HandOver().Worker().RecalcEvent().ResetEvent();
    view->PublishFrame(Filled(QSize(60, 40)));
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    EXPECT_TRUE(view->HandOver().Worker().RecalcEvent().IsSet()) << "the frames asked for meanwhile are drawn now";
    ASSERT_TRUE(view->BeginFrameOnWorker());
}

} // namespace
} // namespace viewtest
