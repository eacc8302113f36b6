#include "ui/LineCombo.h"

#include "ui/MarkerShapes.h"

namespace {
constexpr int kLineItems = 6;  // LineNone to LineDashDotDot
}  // namespace

LineCombo::LineCombo(QWidget* parent) : SampleComboBox(parent) {}

void LineCombo::FillItems()
{
  clear();
  for (int style = 0; style < kLineItems; ++style)
    addItem(QString::number(style));
}

void LineCombo::DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const
{
  if (item < LineSolid || item > LineDashDotDot)
    return;
  // From the left edge to the exclusive right edge, so the row is crossed fully.
  const int left = rect.left();
  const int right = rect.left() + rect.width();
  const int middle = (rect.top() + rect.top() + rect.height()) / 2;
  DrawStyledLineGdi(painter, ink, left, middle, right, middle, item);
}
