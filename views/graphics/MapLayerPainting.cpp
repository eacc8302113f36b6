#include "views/graphics/MapLayerPainting.h"

#include <QPainter>
#include <QPen>

namespace map_layers {

QPainterPath FiguresPath(const std::vector<Figure>& figures, bool closed)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Figure& figure : figures) {
        if (figure.empty())
            continue;
        path.moveTo(figure.front().x, figure.front().y);
        for (std::size_t i = 1; i < figure.size(); ++i)
            path.lineTo(figure[i].x, figure[i].y);
        if (closed)
            path.closeSubpath();
    }
    return path;
}

QPainterPath CircleFillPath(const SmallCircle& circle, const QRect& rect)
{
    QPainterPath path = FiguresPath({circle.points}, true);
    // Odd-even: adding the rectangle turns the figure into its complement.
    if (circle.centreOutside)
        path.addRect(QRectF(rect));
    return path;
}

void PaintDayAndNight(QPainter& painter, const QRect& rect, const QImage& day, const QImage& night,
                      const SmallCircle& dayHemisphere, const QPainterPath& clip)
{
    QPainterPath dayArea = CircleFillPath(dayHemisphere, rect);
    QPainterPath nightArea = dayArea;
    nightArea.addRect(QRectF(rect)); // the exclusive or with the whole surface
    const auto drawWithin = [&](const QPainterPath& area, const QImage& image) {
        if (clip.isEmpty()) {
            painter.setClipPath(area);
        } else {
            painter.setClipPath(clip);
            painter.setClipPath(area, Qt::IntersectClip);
        }
        painter.drawImage(0, 0, image);
    };
    drawWithin(dayArea, day);
    drawWithin(nightArea, night);
    painter.setClipping(false);
}

void PaintTerminator(QPainter& painter, const SmallCircle& dayHemisphere, const QColor& color,
                     const QPainterPath& clip)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!clip.isEmpty())
        painter.setClipPath(clip);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(FiguresPath({dayHemisphere.points}, true));
    painter.restore();
}

void PaintGrid(QPainter& painter, const MapGeometry& map, const QColor& color)
{
    QPainterPath path;
    for (const std::vector<Point>& line : BuildGrid(map)) {
        path.moveTo(line.front().x, line.front().y);
        for (std::size_t i = 1; i < line.size(); ++i)
            path.lineTo(line[i].x, line[i].y);
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace map_layers
