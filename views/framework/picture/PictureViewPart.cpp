#include "views/framework/picture/PictureViewPart.h"

#include "model/core/Report.h"
#include "views/framework/ViewBase.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

QRect PictureViewPart::ClientRect() const
{
    std::lock_guard lock(rectLock_);
    return clientRect_;
}

void PictureViewPart::Resize(const QResizeEvent& event)
{
    const QRect client(QPoint(0, 0), event.size());
    {
        std::lock_guard lock(rectLock_);
        clientRect_ = client;
    }
    view_.Output().SetClientRect(client);
    view_.HandOver().Worker().RequestRecalc();
}

std::shared_ptr<const PictureFrame> PictureViewPart::Frame() const
{
    return std::dynamic_pointer_cast<const PictureFrame>(view_.HandOver().CurrentResult());
}

void PictureViewPart::TakeFrame(const PictureFrame& frame)
{
    for (std::size_t i = 0; i < frame.invalidObjects.size(); ++i) {
        if (view_.RemoveObject(frame.invalidObjects[i]) && i < frame.invalidWarnings.size() &&
            !frame.invalidWarnings[i].empty())
            ReportWarning(frame.invalidWarnings[i]);
    }
    SharedToolPointSet points = frame.toolPoints;
    if (!points) {
        PictureFrame copy;
        copy.tooltips = frame.tooltips;
        copy.FinishToolPoints();
        points = copy.toolPoints;
    }
    if (sentTools_ && (sentTools_ == points || *sentTools_ == *points))
        return;
    sentTools_ = points;
    view_.Objects().SetToolTipPoints(std::move(points));
}

void PictureViewPart::Paint(const QPaintEvent& event) const
{
    const QBrush window = view_.palette().window();
    Paint(event, window, window);
}

void PictureViewPart::Paint(const QPaintEvent& event, const QBrush& empty, const QBrush& outside) const
{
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
    const QRegion bare = QRegion(view_.rect()).subtracted(QRegion(frame->image.rect()));
    for (const QRect& r : bare)
        painter.fillRect(r, outside);
}
