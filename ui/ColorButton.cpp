#include "ui/ColorButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

ColorButton::ColorButton(QWidget* parent) : QWidget(parent)
{
    shown_ = palette().color(QPalette::Disabled, QPalette::WindowText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(40, 18);
}

void ColorButton::SetColor(uint32_t colorRef)
{
    chosen_ = colorRef & 0xFFFFFF;
    shown_ = ColorFromRef(chosen_);
    hatched_ = false;
    RedrawNow();
}

void ColorButton::EnableColor(bool enable)
{
    if (enable)
        SetColor(chosen_);
    else
        ShowDisabled();
    setEnabled(enable);
}

void ColorButton::ShowDisabled()
{
    shown_ = palette().color(QPalette::Disabled, QPalette::WindowText);
    hatched_ = true;
    RedrawNow();
}

void ColorButton::RedrawNow()
{
    if (isVisible())
        repaint();
    else
        update();
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect swatch = rect().adjusted(2, 2, -2, -2);
    painter.fillRect(swatch, shown_);
    if (hatched_) {
        // Lines in the window colour over the grey-text colour.
        painter.fillRect(swatch, QBrush(palette().color(QPalette::Active, QPalette::Base), Qt::BDiagPattern));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ColorButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ColorButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorButton::changeEvent(QEvent* event)
{
    // A palette change moves the grey of the hatch with the theme.
    if (event->type() == QEvent::PaletteChange && hatched_)
        shown_ = palette().color(QPalette::Disabled, QPalette::WindowText);
    QWidget::changeEvent(event);
}
