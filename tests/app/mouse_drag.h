#pragma once
// A drag begun as a user begins it: the left button pressed on a widget and
// the pointer moved with the button held. What the drag carried is read
// from the drag object its source made, whether the platform runs the drag
// at once or in a loop of its own (which is then cancelled).

#include "ui/ClipboardMime.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <optional>

namespace apptest {

struct DragResult {
    std::optional<ClipboardData> carried; // empty: no drag began
    Qt::DropActions allowed;
};

// Presses at from on target, moves a pixel and then to `to` with the button
// held, then (when release) lets go there. owner: the object whose child
// the drag is.
inline DragResult PressAndMove(QWidget* target, QObject* owner, QPoint from, QPoint to,
                               Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool release = true)
{
    DragResult result;
    const QList<QDrag*> before = owner->findChildren<QDrag*>();
    const auto look = [&] {
        for (QDrag* drag : owner->findChildren<QDrag*>())
            if (!before.contains(drag) && drag->mimeData()) {
                result.carried = FromMimeData(drag->mimeData());
                result.allowed = drag->supportedActions();
            }
    };
    QTimer running;
    running.setSingleShot(true);
    QObject::connect(&running, &QTimer::timeout, [&] {
        look();
        QDrag::cancel();
    });
    QTest::mousePress(target, Qt::LeftButton, modifiers, from);
    running.start(0);
    // A hand moves a pixel first, then on.
    const QPoint step = from + QPoint(to.x() > from.x() ? 1 : to.x() < from.x() ? -1 : 0,
                                      to.y() > from.y() ? 1 : to.y() < from.y() ? -1 : 0);
    for (const QPoint& at : {step, to}) {
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &move);
    }
    look();
    running.stop();
    if (release)
        QTest::mouseRelease(target, Qt::LeftButton, modifiers, to);
    return result;
}

} // namespace apptest
