#pragma once
// The marker-shape picker of the display pages: item n shows MarkerShape n
// (0, no shape, is an empty row; the chevron is not offered) and is named by
// the shape ("Circle", "Square", ...). The chosen shape is currentIndex();
// select a stored one with setCurrentIndex(). User-interface thread only.

#include "ui/SampleComboBox.h"

class ShapeCombo : public SampleComboBox {
  Q_OBJECT

public:
  explicit ShapeCombo(QWidget* parent = nullptr);

  // Replaces the items with the eleven shapes 0-10, each named by its shape.
  void FillItems();

protected:
  // The shape centred in the row, 5 x 5 pixels (half-size 2).
  void DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const override;
};
