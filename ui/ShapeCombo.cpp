/*
 * Fills the picker with the shape names and draws each row's marker from its item number, so an
 * index in kShapeNames has to equal the shape number DrawShapeGdi expects.
 */
#include "ui/ShapeCombo.h"

#include "ui/MarkerShapes.h"
#include "model/core/StringIds.h"

#include <QPainter>

namespace {
// ShapeNone to ShapeRightTriangle.
constexpr int kShapeNames[] = {IDS_SHAPE_NONE,     IDS_SHAPE_CIRCLE,          IDS_SHAPE_SQUARE,
                               IDS_SHAPE_TRIANGLE, IDS_SHAPE_INVERTED_TRIANGLE, IDS_SHAPE_CROSS,
                               IDS_SHAPE_PLUS,     IDS_SHAPE_DIAMOND,         IDS_SHAPE_ASTERISK,
                               IDS_SHAPE_TRIANGLE_RIGHT, IDS_SHAPE_TRIANGLE_LEFT};
// A half-size of 2 reaches two pixels either side of the centre, giving the 5 x 5 sample.
constexpr int kSampleHalfSize = 2;
}  // namespace

ShapeCombo::ShapeCombo(QWidget* parent) : SampleComboBox(parent) {}

void ShapeCombo::FillItems()
{
  FillNamedItems(kShapeNames);
}

void ShapeCombo::DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const
{
  // Centre of the row with an exclusive right and bottom edge, halves truncated.
  const int x = (rect.left() + rect.left() + rect.width()) / 2;
  // A row with top 3 and height 16 gives (3 + 3 + 16) / 2 = 11.
  const int y = (rect.top() + rect.top() + rect.height()) / 2;
  const QPen previous = painter.pen();
  painter.setPen(QPen(ink, 1));
  DrawShapeGdi(painter, x, y, item, kSampleHalfSize);
  painter.setPen(previous);
}
