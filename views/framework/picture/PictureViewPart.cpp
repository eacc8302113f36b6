/*
 * Passes drawn frames from the screen worker to the window and holds the worker back while one is
 * pending. BeginFrame sets waiting_ and TakeFrame clears it; a request refused in between is noted
 * in skipped_ and made again after the take. asleep_ and released_ outlast single frames: they are
 * cleared in Paint, which then asks for a new frame. gateLock_ guards waiting_ and skipped_,
 * rectLock_ the client rectangle.
 */
#include "views/framework/picture/PictureViewPart.h"

#include "model/core/Report.h"
#include "views/framework/ViewBase.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QThread>

#include <utility>

PictureViewPart::PictureViewPart(ViewBase& view, PictureBudget& budget) : ViewPart(view), budget_(budget)
{
    budget_.Add(*this);
}

PictureViewPart::~PictureViewPart()
{
    budget_.Remove(*this);
}

QRect PictureViewPart::ClientRect() const
{
    std::lock_guard lock(rectLock_);
    return clientRect_;
}

void PictureViewPart::Resize(const QResizeEvent& event)
{
    const QRect client(QPoint(0, 0), event.size());
    {
        // Stored before the recalculation is requested, so the frame it brings is drawn for the
        // new size.
        std::lock_guard lock(rectLock_);
        clientRect_ = client;
    }
    view_.Output().SetClientRect(client);
    view_.HandOver().Worker().RequestRecalc();
}

std::shared_ptr<const PictureFrame> PictureViewPart::Frame() const
{
    // Also null when the current result is not a PictureFrame.
    return std::dynamic_pointer_cast<const PictureFrame>(view_.HandOver().CurrentResult());
}

bool PictureViewPart::BeginFrame()
{
    // A frame drawn on the window's own thread (a benchmark, a test) is
    // not handed over.
    if (QThread::currentThread() == view_.thread())
        return true;
    // Set even if the call is then refused: from here on ReleasePicture may give the picture up.
    gated_.store(true);
    std::lock_guard lock(gateLock_);
    // Not noted in skipped_, since the paint that wakes the view makes its own request.
    if (asleep_.load())
        return false;
    if (waiting_) {
        skipped_ = true;
        return false;
    }
    waiting_ = true;
    return true;
}

void PictureViewPart::TakeFrame(const PictureFrame& frame)
{
    TakeToolPoints(frame);
    if (released_.load()) {
        // Begun before the release.
        if (!frame.image.isNull())
            view_.HandOver().ReplaceResult(frame.WithoutPicture());
        budget_.SetHeld(*this, 0);
    } else {
        budget_.SetHeld(*this, frame.image.sizeInBytes());
        if (!PictureShown())
            asleep_.store(true);
        // The new bytes are already counted, so the total is current; passing this part keeps its
        // own new picture from being released.
        budget_.Enforce(this);
    }
    bool skipped = false;
    {
        std::lock_guard lock(gateLock_);
        waiting_ = false;
        std::swap(skipped, skipped_);
    }
    // A sleeping view asks again when painted.
    if (skipped && !asleep_.load())
        view_.HandOver().Worker().RequestRecalc();
}

bool PictureViewPart::PictureShown() const
{
    if (!view_.isVisible())
        return false;
    // Minimising marks the top-level window, not the view inside it, so the parents are checked
    // too.
    for (const QWidget* w = &view_; w; w = w->parentWidget())
        if (w->isMinimized())
            return false;
    return !view_.visibleRegion().isEmpty();
}

bool PictureViewPart::ReleasePicture()
{
    if (!gated_.load())
        return false;
    // Set before the picture is dropped, so no new frame is begun meanwhile; one already begun
    // loses its picture in TakeFrame.
    asleep_.store(true);
    released_.store(true);
    if (const std::shared_ptr<const PictureFrame> frame = Frame(); frame && !frame->image.isNull())
        view_.HandOver().ReplaceResult(frame->WithoutPicture());
    budget_.SetHeld(*this, 0);
    return true;
}

void PictureViewPart::TakeToolPoints(const PictureFrame& frame)
{
    for (std::size_t i = 0; i < frame.invalidObjects.size(); ++i) {
        if (view_.RemoveObject(frame.invalidObjects[i]) && i < frame.invalidWarnings.size() &&
            !frame.invalidWarnings[i].empty())
            ReportWarning(frame.invalidWarnings[i]);
    }
    SharedToolPointSet points = frame.toolPoints;
    if (!points) {
        // Only the areas are copied, as the tool points need nothing else of the frame.
        PictureFrame copy;
        copy.tooltips = frame.tooltips;
        copy.FinishToolPoints();
        points = copy.toolPoints;
    }
    // The same set is recognised by its pointer; a different one is compared by content.
    if (sentTools_ && (sentTools_ == points || *sentTools_ == *points))
        return;
    sentTools_ = points;
    view_.Objects().SetToolTipPoints(std::move(points));
}

void PictureViewPart::Paint(const QPaintEvent& event)
{
    const QBrush window = view_.palette().window();
    Paint(event, window, window);
}

void PictureViewPart::Paint(const QPaintEvent& event, const QBrush& empty, const QBrush& outside)
{
    budget_.Used(*this);
    // The exchange reads and clears the flag in one step, so one waking makes one request.
    // released_ is cleared before that request, or TakeFrame would strip the picture from the
    // frame it brings.
    if (asleep_.exchange(false)) {
        released_.store(false);
        view_.HandOver().Worker().RequestRecalc();
    }
    QPainter painter(&view_);
    const std::shared_ptr<const PictureFrame> frame = Frame();
    if (!frame || frame->image.isNull()) {
        painter.fillRect(event.rect(), empty);
        return;
    }
    // The frame is immutable and held by this reference: the worker draws
    // the next one into an image of its own.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(event.rect(), frame->image, event.rect());
    // With a view of 800 by 600 and an image of 640 by 600, this leaves the strip 160 wide
    // starting at x = 640.
    const QRegion bare = QRegion(view_.rect()).subtracted(QRegion(frame->image.rect()));
    for (const QRect& r : bare)
        painter.fillRect(r, outside);
}
