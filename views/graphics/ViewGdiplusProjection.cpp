#include "views/graphics/ViewGdiplusProjection.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "ui/AppText.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/framework/ShownText.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

QColor ColorFromRef(uint32_t colorRef, int alpha)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF, alpha);
}

ViewGdiplusProjection::ViewGdiplusProjection(QWidget* parent) : ViewProjection(parent)
{
    setMouseTracking(true);
}

thread_local bool ViewGdiplusProjection::printingFonts_ = false;

float ViewGdiplusProjection::GetLabelFontSize(QPainter& painter, const QRect& rect) const
{
    const QPaintDevice* device = painter.device();
    if (printingFonts_ || (device && device->devType() == QInternal::Printer))
        return static_cast<float>(GetMinFontSize());
    return static_cast<float>(GetScaledFontSize(rect));
}

QFont ViewGdiplusProjection::LabelFont(float points) const
{
    const FontSettings& committed = CommittedFont();
    QFont font(committed.faceName);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points > 0 ? points : 1.0);
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    return font;
}

QRectF ViewGdiplusProjection::DrawLabel(QPainter& painter, const QString& name, const QColor& textColor,
                                        const QColor& backgroundColor, bool drawBackground, int markerSize, int x,
                                        int y, const QRect& rect, int vertical, int horizontal) const
{
    if (name.isEmpty())
        return {};
    // A name of any length is laid out at its shown length.
    const QString text = ShownName(name);
    const QFont font = LabelFont(GetLabelFontSize(painter, rect));
    const QFontMetricsF metrics(font, painter.device());
    const QRectF measured = metrics.boundingRect(QRectF(x, y, 0, 0), Qt::TextDontClip, text);
    const double bw = measured.width(), bh = measured.height();
    const double width = rect.width(), height = rect.height();
    const double s = markerSize;

    if (horizontal == kPlaceAutomatic) {
        if (width > x + bw / 2 && x - bw / 2 > 0)
            horizontal = kPlaceCentred;
        else if (width > x + s + bw)
            horizontal = kPlaceNear;
        else
            horizontal = kPlaceFar;
    }
    double bx = x - bw / 2;
    int hAlign = Qt::AlignHCenter;
    if (horizontal == kPlaceNear) {
        bx = x;
        hAlign = Qt::AlignLeft;
    } else if (horizontal == kPlaceFar) {
        bx = x - bw;
        hAlign = Qt::AlignRight;
    }

    if (vertical == kPlaceAutomatic)
        vertical = height > y + s + bh ? kPlaceNear : kPlaceFar;
    double by = y - bh / 2;
    if (vertical == kPlaceNear)
        by = y + s + 1;
    else if (vertical == kPlaceFar)
        by = y - s - bh;

    const QRectF box(bx, by, bw, bh);
    painter.save();
    if (drawBackground) {
        QPainterPath pill;
        pill.setFillRule(Qt::WindingFill);
        pill.addRect(box);
        pill.addEllipse(QRectF(bx - bh / 2, by, bh, bh));
        pill.addEllipse(QRectF(bx + bw - bh / 2, by, bh, bh));
        painter.fillPath(pill, backgroundColor);
    }
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(box, hAlign | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter.restore();
    return box;
}

QRectF ViewGdiplusProjection::DrawLegend(QPainter& painter, const QRect& rect, double julianDate,
                                         const SaveImageOptions& options) const
{
    if (options.timestamp == 0)
        return {};
    std::string dateText;
    if (!FormatJulianDate(julianDate, dateText, true, CurrentViewServices().DisplaysLocalTime()))
        return {};
    const QString label = QStringLiteral("%1 %2").arg(QString::fromStdString(dateText), Text(IDS_TIME_ZONE_UTC));
    const QFont font = LabelFont(static_cast<float>(GetScaledFontSize(rect) + options.timestampFontSize));
    const QFontMetricsF metrics(font, painter.device());
    const QRectF measured = metrics.boundingRect(QRectF(), Qt::TextDontClip, label);
    const double bw = measured.width(), h = measured.height();
    // Right-aligned at (right - h, h): one text height in from the top and right.
    const double bx = rect.right() + 1 - h - bw;
    const double by = h;

    QPainterPath background;
    background.setFillRule(Qt::WindingFill);
    background.addRect(QRectF(bx, by - h / 4, bw, 1.5 * h));
    background.moveTo(bx + bw, by - h / 4);
    background.arcTo(QRectF(bx + bw - 0.75 * h, by - h / 4, 1.5 * h, 1.5 * h), 90, -180);
    background.moveTo(bx, by - h / 4);
    background.arcTo(QRectF(bx - 0.75 * h, by - h / 4, 1.5 * h, 1.5 * h), 90, 180);
    painter.fillPath(background, ColorFromRef(ContrastTextColor(options.timestampColor), 0x7F));

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(font);
    painter.setPen(ColorFromRef(options.timestampColor));
    const QRectF box(bx, by, bw, h);
    painter.drawText(box, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, label);
    painter.restore();
    return box;
}

void ViewGdiplusProjection::leaveEvent(QEvent* event)
{
    CurrentGraphicServices().SetStatusText(QString());
    lastCursorPosition_ = QPoint(-1, -1);
    ViewProjection::leaveEvent(event);
}

void ViewGdiplusProjection::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    OnHover(point);
    if (!(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
    } else {
        const ObjectId current = Objects().CurrentObjectId();
        if (current != kNoObjectId && !dragging_)
            StartObjectDrag(current);
        else if (lastCursorPosition_.x() >= 0)
            OnDrag(lastCursorPosition_, point);
        dragging_ = true;
    }
    lastCursorPosition_ = point;
    ViewProjection::mouseMoveEvent(event);
}

void ViewGdiplusProjection::StartObjectDrag(ObjectId id)
{
    std::unique_ptr<QMimeData> payload = ObjectPayload(id);
    if (!payload)
        return;
    QToolTip::hideText();
    auto* drag = new QDrag(this);
    drag->setMimeData(payload.release());
    drag->exec(Qt::CopyAction);
}
