#include "ui/SampleComboBox.h"

#include "ui/AppText.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// Draws the list rows through the combo box that owns them.
class SampleItemDelegate : public QAbstractItemDelegate {
public:
  explicit SampleItemDelegate(SampleComboBox* combo) : QAbstractItemDelegate(combo), combo_(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    combo_->DrawItem(*painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected));
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    return {option.rect.width(), SampleComboBox::kItemHeight};
  }

private:
  const SampleComboBox* combo_;
};

}  // namespace

SampleComboBox::SampleComboBox(QWidget* parent) : QComboBox(parent)
{
  setItemDelegate(new SampleItemDelegate(this));
}

void SampleComboBox::FillNamedItems(std::span<const int> names)
{
  clear();
  for (int name : names)
    addItem(Text(name));
}

QSize SampleComboBox::sizeHint() const
{
  return WithSampleWidth(QComboBox::sizeHint());
}

QSize SampleComboBox::minimumSizeHint() const
{
  return WithSampleWidth(QComboBox::minimumSizeHint());
}

void SampleComboBox::showPopup()
{
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const int field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxListBoxPopup, this).width();
  // Qt keeps the list within the maximum size of the window that holds it.
  view()->window()->setMaximumWidth(field + std::max(0, sizeHint().width() - width()));
  QComboBox::showPopup();
}

QSize SampleComboBox::WithSampleWidth(QSize hint) const
{
  const QFontMetrics metrics = fontMetrics();
  int widest = 0;
  for (int value = 0; value < count(); ++value)
    widest = std::max(widest, metrics.boundingRect(QString::number(value)).width());
  QStyleOptionComboBox option;
  initStyleOption(&option);
  hint.setWidth(style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, hint.height()), this).width());
  return hint;
}

void SampleComboBox::DrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const
{
  const QPalette& colors = palette();
  QColor background;
  QColor ink;
  if (!isEnabled()) {
    background = colors.color(QPalette::Disabled, QPalette::Button);
    ink = colors.color(QPalette::Disabled, QPalette::Text);
  } else if (selected) {
    background = colors.color(QPalette::Active, QPalette::Highlight);
    ink = colors.color(QPalette::Active, QPalette::Base);
  } else {
    background = colors.color(QPalette::Active, QPalette::Base);
    ink = colors.color(QPalette::Active, QPalette::Text);
  }
  painter.fillRect(rect, background);
  if (item >= 0)
    DrawSample(painter, rect, item, ink);
}

void SampleComboBox::paintEvent(QPaintEvent*)
{
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  DrawItem(painter, field, currentIndex(), hasFocus());
}
