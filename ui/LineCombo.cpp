#include "ui/LineCombo.h"

#include "ui/MarkerShapes.h"
#include "model/core/StringIds.h"

namespace {
// LineNone to LineDashDotDot.
constexpr int kLineNames[] = {IDS_LINE_STYLE_NONE, IDS_LINE_STYLE_SOLID,    IDS_LINE_STYLE_DASH,
                              IDS_LINE_STYLE_DOT,  IDS_LINE_STYLE_DASH_DOT, IDS_LINE_STYLE_DASH_DOT_DOT};
}  // namespace

LineCombo::LineCombo(QWidget* parent) : SampleComboBox(parent) {}

void LineCombo::FillItems()
{
  FillNamedItems(kLineNames);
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
