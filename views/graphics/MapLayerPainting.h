#pragma once
// Strokes and fills the map layers' geometry (MapLayerGeometry.h) with a
// QPainter: the day and night backgrounds split by the day hemisphere, the
// terminator and the longitude/latitude grid.

#include "views/graphics/MapLayerGeometry.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

#include <vector>

class QPainter;

namespace map_layers {

// The figures as one path (odd-even rule); closed figures for fills.
QPainterPath FiguresPath(const std::vector<Figure>& figures, bool closed);

// One figure stroked with the painter's pen as a polyline (closed: back to
// its first point); points is scratch storage the caller keeps.
void StrokeFigure(QPainter& painter, const Figure& figure, bool closed, std::vector<QPoint>& points);

// The area a fill of the circle covers within rect: the figure, or rect
// minus it when the circle's centre lies outside (it surrounds a pole).
QPainterPath CircleFillPath(const SmallCircle& circle, const QRect& rect);

// Day inside the day hemisphere, night outside it, both within clip when it
// is not empty (the map outline); then the painter's clip is reset.
void PaintDayAndNight(QPainter& painter, const QRect& rect, const QImage& day, const QImage& night,
                      const SmallCircle& dayHemisphere, const QPainterPath& clip);

// The day hemisphere's outline in the pen colour and width, source-over,
// within clip when it is not empty.
void PaintTerminator(QPainter& painter, const SmallCircle& dayHemisphere, const QColor& color,
                     const QPainterPath& clip, double width = 1.0);

// Meridians and parallels in one path, source-over, flat caps, miter joins.
void PaintGrid(QPainter& painter, const MapGeometry& map, const QColor& color, double width = 1.0);

// The equirectangular Earth image laid out in rect with the map starting at
// the centre's antimeridian, full height, scaled smoothly.
void DrawEquirectangularImage(QPainter& painter, const QImage& image, const QRect& rect, double centerLonDeg);

// The land and sea mask (white land, black sea, any format) as an ARGB image
// of its size: land pixels take land, sea pixels sea (either may be fully
// transparent), for drawing source-over an Earth image.
QImage RemapLandSeaMask(const QImage& mask, QColor land, QColor sea);

} // namespace map_layers
