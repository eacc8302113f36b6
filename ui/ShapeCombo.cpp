#include "ui/ShapeCombo.h"

#include "ui/MarkerShapes.h"

#include <QPainter>

namespace {
constexpr int kShapeItems = 11;  // ShapeNone to ShapeRightTriangle
constexpr int kSampleHalfSize = 2;
}  // namespace

ShapeCombo::ShapeCombo(QWidget* parent) : SampleComboBox(parent) {}

void ShapeCombo::FillItems()
{
  clear();
  for (int shape = 0; shape < kShapeItems; ++shape)
    addItem(QString::number(shape));
}

void ShapeCombo::DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const
{
  // Centre of the row with an exclusive right and bottom edge, halves truncated.
  const int x = (rect.left() + rect.left() + rect.width()) / 2;
  const int y = (rect.top() + rect.top() + rect.height()) / 2;
  const QPen previous = painter.pen();
  painter.setPen(QPen(ink, 1));
  DrawShapeGdi(painter, x, y, item, kSampleHalfSize);
  painter.setPen(previous);
}
