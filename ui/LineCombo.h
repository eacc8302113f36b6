#pragma once
// The line-style picker of the display pages: item n shows LineStyle n (0, no
// line, is an empty row) and is named by the style ("Solid", "Dash", ...).
// The chosen style is currentIndex(); select a stored one with
// setCurrentIndex(). User-interface thread only.

#include "ui/SampleComboBox.h"

class LineCombo : public SampleComboBox {
  Q_OBJECT

public:
  explicit LineCombo(QWidget* parent = nullptr);

  // Replaces the items with the six styles 0-5, each named by its style.
  void FillItems();

protected:
  // Styles 1-5: a line across the middle of the row.
  void DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const override;
};
