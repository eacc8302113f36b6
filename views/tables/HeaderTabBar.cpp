/*
 * Turns keys, clicks and drags on the tab strip into actions on the object whose id a tab carries
 * as its data. Keys, copying and dragging take the selected tab; double and right clicks first
 * look up the tab under the pointer. All of them get from index to id through TabObject, whose 0
 * stands for no object. A drag is recognised over several events: press, move and release share
 * pressPoint_ and pressed_.
 */
#include "views/tables/HeaderTabBar.h"

#include "ui/ClipboardMime.h"
#include "model/instances/ClipboardFormats.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/ViewBase.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <mutex>
#include <string>

QPoint DropPointOf(intptr_t lParam)
{
    // The casts to int16_t bring the signs back: 0xFFF60014 gives x -10 and y 20.
    const auto bits = static_cast<uint32_t>(lParam);
    return {static_cast<int16_t>(bits >> 16), static_cast<int16_t>(bits & 0xFFFF)};
}

HeaderTabBar::HeaderTabBar(ViewBase& view, QWidget* parent) : QTabBar(parent), view_(view)
{
    setObjectName(QStringLiteral("HeaderTabBar"));
    setFocusPolicy(Qt::StrongFocus);
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(true);
}

ObjectId HeaderTabBar::TabObject(int index) const
{
    // tabAt and currentIndex answer -1 when there is no tab, so callers pass their results on
    // unchecked.
    if (index < 0 || index >= count())
        return 0;
    return tabData(index).value<quint32>();
}

int HeaderTabBar::TabAtViewPoint(const QPoint& viewPoint) const
{
    return tabAt(mapFrom(&view_, viewPoint));
}

void HeaderTabBar::CopySelectedObject()
{
    // The clipboard takes ownership of the data, hence release.
    if (std::unique_ptr<QMimeData> payload = ObjectPayload(SelectedObject()))
        QApplication::clipboard()->setMimeData(payload.release());
}

void HeaderTabBar::keyPressEvent(QKeyEvent* event)
{
    const ObjectId id = SelectedObject();
    if (id != 0) {
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
        if (event->key() == Qt::Key_Delete) {
            // Held until the return, so that the whole removal runs under the worker's group lock.
            std::lock_guard lock(view_.HandOver().Worker().GroupLock());
            view_.RemoveObject(id, true);
            return;
        }
        if (event->key() == Qt::Key_B && plain) {
            if (IsTrackableId(id))
                CurrentTextualServices().ShowObjectInformation(id);
            return;
        }
        if (event->key() == Qt::Key_I && plain) {
            if (IsTrackableId(id))
                CurrentTextualServices().ShowObjectNssdcPage(id);
            return;
        }
        if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
            CopySelectedObject();
            return;
        }
    }
    // The base class gets the keys that switch tabs; the rest is ignored below, which lets Qt
    // offer it to the parent widget.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Home ||
        event->key() == Qt::Key_End) {
        QTabBar::keyPressEvent(event);
        return;
    }
    // The view's time keys.
    event->ignore();
}

void HeaderTabBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = tabAt(event->position().toPoint());
    if (index >= 0 && index == currentIndex())
        if (const ObjectId id = TabObject(index); id != 0 && IsTrackableId(id))
            CurrentTextualServices().ShowObjectNssdcPage(id);
    QTabBar::mouseDoubleClickEvent(event);
}

void HeaderTabBar::mousePressEvent(QMouseEvent* event)
{
    // The base class does not see this press: the menu is for the tab under the pointer, selected
    // or not.
    if (event->button() == Qt::RightButton) {
        const QPoint point = event->position().toPoint();
        const QPoint viewPoint = view_.mapFromGlobal(mapToGlobal(point));
        if (const ObjectId id = TabObject(tabAt(point)); id != 0)
            CurrentTextualServices().ShowObjectContextMenu(view_, id, viewPoint);
        else
            CurrentTextualServices().ShowViewContextMenu(view_, viewPoint);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressPoint_ = event->position().toPoint();
        pressed_ = true;
    }
    QTabBar::mousePressEvent(event);
}

void HeaderTabBar::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before exec, which runs its own event loop until the drop: the release may not
        // arrive here, and a flag left set would start another drag at the next move.
        pressed_ = false;
        if (std::unique_ptr<QMimeData> payload = ObjectPayload(SelectedObject())) {
            // The drag owns the payload, and Qt deletes the drag object itself once it is over.
            auto* drag = new QDrag(this);
            drag->setMimeData(payload.release());
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
            return;
        }
    }
    QTabBar::mouseMoveEvent(event);
}

void HeaderTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    QTabBar::mouseReleaseEvent(event);
}
