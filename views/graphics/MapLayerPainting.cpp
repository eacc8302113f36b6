/*
 * Turns the point lists of the geometry layer into painter paths and draws the map's backgrounds,
 * outlines and masks with them. The fills rest on the odd-even rule set in FiguresPath: adding a
 * rectangle to a path swaps its inside and outside, which gives both the area round a pole and the
 * night side. No state is kept between calls; what carries over is the painter's own, which the
 * outline and grid code saves and restores.
 */
#include "views/graphics/MapLayerPainting.h"

#include <QPainter>
#include <QPen>

namespace map_layers {

QPainterPath FiguresPath(const std::vector<Figure>& figures, bool closed)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Figure& figure : figures) {
        // An empty figure has no front point, so it is skipped before moveTo reads one.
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

void StrokeFigure(QPainter& painter, const Figure& figure, bool closed, std::vector<QPoint>& points)
{
    if (figure.empty())
        return;
    // Clearing keeps the capacity, so a caller that passes the same vector again avoids a new
    // allocation for figures of similar size.
    points.clear();
    for (const Point& p : figure)
        points.emplace_back(int(p.x), int(p.y));
    if (closed)
        points.push_back(points.front());
    painter.drawPolyline(points.data(), int(points.size()));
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
    // With the centre outside, dayArea already holds the rectangle once; this second one cancels
    // it, and night becomes the bare figure. Otherwise night is the rectangle minus the figure.
    nightArea.addRect(QRectF(rect)); // the exclusive or with the whole surface
    const auto drawWithin = [&](const QPainterPath& area, const QImage& image) {
        if (clip.isEmpty()) {
            painter.setClipPath(area);
        } else {
            // Replaces the clip left by the previous call before intersecting; otherwise night
            // would be cut down to the day area and vanish.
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
                     const QPainterPath& clip, double width)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!clip.isEmpty())
        painter.setClipPath(clip);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // Takes the bare figure, not CircleFillPath, whose added rectangle would be stroked as a frame
    // round the map.
    painter.drawPath(FiguresPath({dayHemisphere.points}, true));
    painter.restore();
}

void PaintGrid(QPainter& painter, const MapGeometry& map, const QColor& color, double width)
{
    QPainterPath path;
    for (const std::vector<Point>& line : BuildGrid(map)) {
        path.moveTo(line.front().x, line.front().y);
        for (std::size_t i = 1; i < line.size(); ++i)
            path.lineTo(line[i].x, line[i].y);
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void DrawEquirectangularImage(QPainter& painter, const QImage& image, const QRect& rect, double centerLonDeg)
{
    if (image.isNull() || rect.isEmpty())
        return;
    const int d = image.width(), h = image.height();
    const int w = rect.width();
    const EquirectangularSplit split = SplitEquirectangular(d, w, centerLonDeg);
    // For a 360-column image, a 720-pixel map and centre 90, the splits are 90 and 540: columns 90
    // to 359 fill the first 540 pixels, columns 0 to 89 the remaining 180. At centre 0 this part
    // is empty and the second draws everything.
    if (split.targetSplit > 0 && split.sourceSplit < d)
        painter.drawImage(QRect(rect.left(), rect.top(), split.targetSplit, rect.height()), image,
                          QRect(split.sourceSplit, 0, d - split.sourceSplit, h));
    if (split.targetSplit < w && split.sourceSplit > 0)
        painter.drawImage(QRect(rect.left() + split.targetSplit, rect.top(), w - split.targetSplit, rect.height()),
                          image, QRect(0, 0, split.sourceSplit, h));
}

QImage RemapLandSeaMask(const QImage& mask, QColor land, QColor sea)
{
    if (mask.isNull())
        return {};
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    QImage out(grey.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb landPixel = land.rgba(), seaPixel = sea.rgba();
    // Premultiplied once here, as the output format requires. The comparison below picks the
    // index: grey 127 gives 0, sea; 128 gives 1, land.
    const QRgb colors[2] = {qPremultiply(seaPixel), qPremultiply(landPixel)};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < grey.width(); ++x)
            row[x] = colors[in[x] >= 128];
    }
    return out;
}

} // namespace map_layers
