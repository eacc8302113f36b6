#include "ui/MarkerShapes.h"

#include "model/core/Numbers.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace {

// MoveTo/LineTo leaves out the end pixel of a one-pixel line. Qt's flat cap
// leaves out the end with the larger coordinate instead, whichever way the line
// runs, so the line is drawn with both ends and the end pixel is clipped away.
// Wider pens are drawn as they are.
void LineToGdi(QPainter& painter, QPoint from, QPoint to)
{
  if (from == to)
    return;
  if (painter.pen().widthF() > 1) {
    painter.drawLine(from, to);
    return;
  }
  painter.save();
  QPen pen = painter.pen();
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  const QRect box(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
  const QRegion keep = QRegion(box) - QRegion(to.x(), to.y(), 1, 1);
  painter.setClipRegion(keep, Qt::IntersectClip);
  painter.drawLine(from, to);
  painter.restore();
}

// Edge by edge, as LineTo draws them: every vertex is lit as the start of an
// edge. (Qt's own outline of a polygon drops a corner where both edges end on
// their larger coordinate.)
void ClosedPathGdi(QPainter& painter, std::initializer_list<QPoint> points)
{
  const QPoint* previous = std::prev(points.end());
  for (const QPoint& point : points) {
    LineToGdi(painter, *previous, point);
    previous = &point;
  }
}

void CrossGdi(QPainter& painter, int x, int y, int s)
{
  LineToGdi(painter, {x - s, y - s}, {x + s + 1, y + s + 1});
  LineToGdi(painter, {x - s, y + s}, {x + s + 1, y - s - 1});
}

void PlusGdi(QPainter& painter, int x, int y, int s)
{
  LineToGdi(painter, {x, y - s}, {x, y + s + 1});
  LineToGdi(painter, {x - s, y}, {x + s + 1, y});
}

}  // namespace

void DrawShapeGdi(QPainter& painter, int x, int y, int shape, int halfSize)
{
  const int s = std::max(halfSize, 1);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  // GDI's box (x-s, y-s)-(x+s+1, y+s+1) leaves out its right and bottom edges;
  // Qt's outline of a w x h rectangle covers w + 1 pixels: both span x-s..x+s.
  const QRect box(x - s, y - s, 2 * s, 2 * s);
  switch (shape) {
  case ShapeCircle:
    painter.drawEllipse(box);
    break;
  case ShapeSquare:
    painter.drawRect(box);
    break;
  case ShapeTriangle:
    ClosedPathGdi(painter, {{x, y - s}, {x + s, y + s}, {x - s, y + s}});
    break;
  case ShapeInvertedTriangle:
    ClosedPathGdi(painter, {{x, y + s}, {x + s, y - s}, {x - s, y - s}});
    break;
  case ShapeCross:
    CrossGdi(painter, x, y, s);
    break;
  case ShapePlus:
    PlusGdi(painter, x, y, s);
    break;
  case ShapeDiamond:
    ClosedPathGdi(painter, {{x, y - s}, {x - s, y}, {x, y + s}, {x + s, y}});
    break;
  case ShapeAsterisk:
    CrossGdi(painter, x, y, s);
    PlusGdi(painter, x, y, s);
    break;
  case ShapeLeftTriangle:
    ClosedPathGdi(painter, {{x + s, y}, {x - s, y - s}, {x - s, y + s}});
    break;
  case ShapeRightTriangle:
    ClosedPathGdi(painter, {{x - s, y}, {x + s, y - s}, {x + s, y + s}});
    break;
  default:
    break;
  }
  painter.restore();
}

Qt::PenStyle PenStyleFromLineStyle(int style)
{
  switch (style) {
  case LineDash:
    return Qt::DashLine;
  case LineDot:
    return Qt::DotLine;
  case LineDashDot:
    return Qt::DashDotLine;
  case LineDashDotDot:
    return Qt::DashDotDotLine;
  default:
    return Qt::SolidLine;
  }
}

void DrawStyledLineGdi(QPainter& painter, const QColor& color, int x1, int y1, int x2, int y2, int style)
{
  const QPen previous = painter.pen();
  const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(color, 1, PenStyleFromLineStyle(style)));
  LineToGdi(painter, {x1, y1}, {x2, y2});
  painter.setPen(previous);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

void DrawShapeGdiplus(QPainter& painter, const QPen& pen, int x, int y, int shape, int halfSize, double heading)
{
  const int s = std::max(halfSize, 1);
  const QPen previousPen = painter.pen();
  const QBrush previousBrush = painter.brush();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  auto line = [&painter](int x1, int y1, int x2, int y2) { painter.drawLine(QPoint(x1, y1), QPoint(x2, y2)); };
  auto cross = [&] {
    line(x - s, y - s, x + s, y + s);
    line(x - s, y + s, x + s, y - s);
  };
  auto plus = [&] {
    line(x, y - s, x, y + s);
    line(x - s, y, x + s, y);
  };
  switch (shape) {
  case ShapeCircle:
    painter.drawEllipse(QRect(x - s, y - s, 2 * s, 2 * s));
    break;
  case ShapeSquare:
    painter.drawRect(QRect(x - s, y - s, 2 * s, 2 * s));
    break;
  case ShapeTriangle:
    line(x, y - s, x + s, y + s);
    line(x + s, y + s, x - s, y + s);
    line(x - s, y + s, x, y - s);
    break;
  case ShapeInvertedTriangle:
    line(x, y + s, x + s, y - s);
    line(x + s, y - s, x - s, y - s);
    line(x - s, y - s, x, y + s);
    break;
  case ShapeCross:
    cross();
    break;
  case ShapePlus:
    plus();
    break;
  case ShapeDiamond:
    line(x, y - s, x - s, y);
    line(x - s, y, x, y + s);
    line(x, y + s, x + s, y);
    line(x + s, y, x, y - s);
    break;
  case ShapeAsterisk:
    cross();
    plus();
    break;
  case ShapeLeftTriangle:
    line(x + s, y, x - s, y - s);
    line(x - s, y - s, x - s, y + s);
    line(x - s, y + s, x + s, y);
    break;
  case ShapeRightTriangle:
    line(x - s, y, x + s, y - s);
    line(x + s, y - s, x + s, y + s);
    line(x + s, y + s, x - s, y);
    break;
  case ShapeChevron: {
    // The offsets count y upwards; the screen's y runs down.
    auto at = [&](int a, int b) {
      const SymbolOffset o = RotateSymbolOffset(a, b, heading);
      return QPoint(x + o.dx, y - o.dy);
    };
    painter.drawLine(at(0, s), at(s, -s));
    painter.drawLine(at(0, s), at(-s, -s));
    break;
  }
  default:
    break;
  }
  painter.setPen(previousPen);
  painter.setBrush(previousBrush);
}

void ApplyLineStyleGdiplus(QPen& pen, int style)
{
  QList<qreal> pattern;
  switch (style) {
  case LineSolid:
    pen.setStyle(Qt::SolidLine);
    return;
  case LineDash:
    pattern = {5, 5};
    break;
  case LineDot:
    pattern = {1, 2};
    break;
  case LineDashDot:
    pattern = {5, 2, 1, 2};
    break;
  case LineDashDotDot:
    pattern = {5, 2, 1, 2, 1, 2};
    break;
  default:
    return;
  }
  pen.setDashPattern(pattern);
  // A square cap would lengthen every dash by a pen width.
  pen.setCapStyle(Qt::FlatCap);
}

QString GetShapeSvgPath(int shape)
{
  static const char* const kPaths[] = {
      "",
      "M -1,0 A1,1 0 1,1 1,0 A1,1 0 1,1 -1,0 z",
      "M -1,-1 1,-1 1,1 -1,1 z",
      "M -1,1 1,1 0,-1 z",
      "M -1,-1 1,-1 0,1 z",
      "M -1,-1 1,1 M -1,1 1,-1",
      "M -1,0 1,0 M 0,-1 0,1",
      "M -1,0 0,1 1,0 0,-1 z",
      "M -1,0 1,0 M 0,-1 0,1 M -1,-1 1,1 M -1,1 1,-1",
      "M -1,-1 -1,1 1,0 z",
      "M -1,0 1,1 1,-1 z",
      "M -1,1 0,-1 1,1",
  };
  if (shape < 0 || shape >= static_cast<int>(std::size(kPaths)))
    return {};
  return QString::fromLatin1(kPaths[shape]);
}

int ScaleSymbolSize(int size, const QRect& client)
{
  // QRect::width() is right - left of an exclusive right edge.
  return std::max(size + client.width() * 2 / 800, 1);
}

SymbolOffset RotateSymbolOffset(int a, int b, double heading)
{
  const double c = std::cos(heading);
  const double s = std::sin(heading);
  return {RoundToInt(a * c + b * s), RoundToInt(b * c - a * s)};
}
