#pragma once
// A drop-down list whose items show a drawn sample in place of their text:
// the base of ShapeCombo and LineCombo. Item n stands for the value n; the
// item texts are not drawn: they name the values for a screen reader, which
// on Linux names a drop-down by its current entry. User-interface thread only.

#include <QComboBox>

#include <span>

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

  // As wide as a sample needs, whatever the names: the width the values'
  // numbers would take as texts.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The list as wide as the field, or as the samples need when the field is
  // narrower: Qt would widen it to the widest name, which is never drawn.
  void showPopup() override;

protected:
  explicit SampleComboBox(QWidget* parent);

  // Replaces the items: item n is named by the string-table text names[n].
  void FillNamedItems(std::span<const int> names);

  // The sample of an item in rect; nothing for items without one.
  virtual void DrawSample(QPainter& painter, const QRect& rect, int item, const QColor& ink) const = 0;

  // Frame and arrow from the style; the field shows the current item's sample,
  // selected while the control has the focus.
  void paintEvent(QPaintEvent* event) override;

private:
  QSize WithSampleWidth(QSize hint) const;
};
