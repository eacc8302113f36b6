#include "tracking/view/TrackingTabDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPoint>
#include <QTabWidget>

TrackingTabDialog::TrackingTabDialog(QWidget* parent) : QWidget(parent) {}

void TrackingTabDialog::MoveToTabOrigin(const QPoint& point)
{
    move(point);
}

void TrackingTabDialog::OnControlChanged()
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto* page = dynamic_cast<TrackingSettingsPageLink*>(widget)) {
            page->ControlChanged();
            return;
        }
}

void TrackingTabDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves on; the tab and its sheet stay open.
        focusNextChild();
        event->accept();
        return;
    case Qt::Key_Escape:
        // The sheet's own Escape: the key goes to the tab control, whose
        // parents (the sheet) take it as if pressed there.
        for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
                QCoreApplication::postEvent(tabs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                break;
            }
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}
