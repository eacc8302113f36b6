#pragma once
// A drop-down list whose items show a drawn sample in place of their text:
// the base of ShapeCombo and LineCombo. Item n stands for the value n; the
// item texts are not drawn. User-interface thread only.

#include <QComboBox>

class QPainter;

class SampleComboBox : public QComboBox {
  Q_OBJECT

public:
  // Height of a list row in pixels.
  static constexpr int kItemHeight = 12;

  // Paints item `item` (-1: the empty selection field) into rect: the
  // background, then the sample in the ink colour. Disabled: button face with
  // grey ink; selected: highlight with window-background ink; otherwise the
  // window background with text ink, all from the palette.
  void DrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const;

protected:
  explicit SampleComboBox(QWidget* parent);

  // The sample of an item in rect; nothing for items without one.
  virtual void DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const = 0;

  // Frame and arrow from the style; the field shows the current item's sample,
  // selected while the control has the focus.
  void paintEvent(QPaintEvent* event) override;
};
