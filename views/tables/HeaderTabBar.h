#pragma once
// The header of the header-and-intervals views: a tab per header object
// (tab data = its ObjectId, 0 on the placeholder) on which the user acts as
// on an object in a graphic view: Delete removes the selected tab's object
// from the view, B and I show its information and catalogue page, Ctrl+C
// copies it, a drag carries it to another view, a double click opens its
// catalogue page and a right click its menu (the view's menu off the
// tabs). The shell's object tabs behave the same; they live in the
// workspace, which the views cannot link. User-interface thread.

#include "model/core/ObjectId.h"

#include <QTabBar>

#include <cstdint>
#include <memory>

class QMimeData;
class ViewBase;

// The drop point of UWM_MOVE_OBJECT_TAB and UWM_MOVE_OBSERVER_TAB (x in
// the high, y in the low 16 bits, each signed).
QPoint DropPointOf(intptr_t lParam);

class HeaderTabBar final : public QTabBar {
    Q_OBJECT
public:
    explicit HeaderTabBar(ViewBase& view, QWidget* parent = nullptr);

    // The object of a tab; 0 when the tab carries none.
    ObjectId TabObject(int index) const;
    ObjectId SelectedObject() const { return TabObject(currentIndex()); }
    // The tab under a point of the view; -1 for none.
    int TabAtViewPoint(const QPoint& viewPoint) const;
    // Puts the selected tab's object on the clipboard when it has a payload.
    void CopySelectedObject();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ViewBase& view_;
    QPoint pressPoint_;
    bool pressed_ = false;
};
