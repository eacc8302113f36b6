/*
 * Turns keyboard and mouse input on a tab strip into calls on the owning view. The handlers
 * resolve an ObjectId first, from the selected tab or the tab under the pointer, and 0 means there
 * is no object to act on. Keys, right clicks and drags handled here do not reach QTabBar; other
 * input does, and that keeps tab switching working. Copy and drag share ObjectPayload, where null
 * means nothing to carry.
 */
#include "app/workspace/TabCtrlObjects.h"

#include "ui/ClipboardMime.h"
#include "model/instances/ClipboardFormats.h"
#include "views/framework/ViewBase.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>

#include <mutex>

TabCtrlObjects::TabCtrlObjects(ViewBase* owner, QWidget* parent) : QTabBar(parent), owner_(owner)
{
    setObjectName(QStringLiteral("TabCtrlObjects"));
    // A click must give the strip the focus too, or the keys of keyPressEvent would not arrive
    // after it.
    setFocusPolicy(Qt::StrongFocus);
}

int TabCtrlObjects::AddObjectTab(const QString& text, ObjectId id)
{
    const int index = addTab(text);
    setTabData(index, QVariant::fromValue<quint32>(id));
    return index;
}

ObjectId TabCtrlObjects::TabObject(int index) const
{
    // currentIndex() and tabAt() give -1 for no tab, so callers pass their result on unchecked and
    // test for 0.
    if (index < 0 || index >= count())
        return 0;
    return tabData(index).value<quint32>();
}

void TabCtrlObjects::CopySelectedObject()
{
    if (std::unique_ptr<QMimeData> payload = ObjectPayload(SelectedObject()))
        QApplication::clipboard()->setMimeData(payload.release());
}

void TabCtrlObjects::keyPressEvent(QKeyEvent* event)
{
    const ObjectId id = SelectedObject();
    if (id != 0 && owner_) {
        if (event->key() == Qt::Key_Delete) {
            // The removal recalculates the view once.
            std::lock_guard lock(owner_->InstanceGroupLock());
            owner_->RemoveObject(id, true);
            return;
        }
        if (event->key() == Qt::Key_B && event->modifiers() == Qt::NoModifier) {
            if (IsTrackableId(id))
                owner_->ShowObjectInformation(id);
            return;
        }
        if (event->key() == Qt::Key_I && event->modifiers() == Qt::NoModifier) {
            if (IsTrackableId(id))
                owner_->ShowObjectNssdcPage(id);
            return;
        }
        if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
            CopySelectedObject();
            return;
        }
    }
    QTabBar::keyPressEvent(event);
}

void TabCtrlObjects::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press of the double click has already made the tab under it current.
    const int index = currentIndex();
    if (index >= 0 && tabRect(index).contains(event->position().toPoint()))
        if (const ObjectId id = TabObject(index); id != 0 && IsTrackableId(id) && owner_)
            owner_->ShowObjectNssdcPage(id);
    QTabBar::mouseDoubleClickEvent(event);
}

void TabCtrlObjects::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint point = event->position().toPoint();
        if (owner_) {
            const QPoint viewPoint = owner_->mapFromGlobal(mapToGlobal(point));
            // The selection stays as it is: the menu belongs to the tab under the pointer, or to
            // the view beside the tabs.
            if (const ObjectId id = TabObject(tabAt(point)); id != 0)
                owner_->ShowObjectContextMenu(id, viewPoint);
            else
                owner_->ShowViewContextMenu(viewPoint);
        }
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TabCtrlObjects::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && rect().contains(event->position().toPoint())) {
        // The drag owns the payload once it is released; without a payload the move goes to
        // QTabBar.
        if (std::unique_ptr<QMimeData> payload = ObjectPayload(SelectedObject())) {
            auto* drag = new QDrag(this);
            drag->setMimeData(payload.release());
            drag->exec(Qt::CopyAction);
            return;
        }
    }
    QTabBar::mouseMoveEvent(event);
}
