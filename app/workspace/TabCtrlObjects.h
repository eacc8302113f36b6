#pragma once
// The tab strip of the table views that show one object at a time: each tab
// carries the ObjectId of its object (tab data), and the strip lets the user
// act on the selected object as on an object in a graphic view: Delete
// removes it from the view, B and I show its information and NSSDC page,
// Control+C copies it, a drag carries it to another view, a right click
// opens its menu. User-interface thread.

#include "model/core/ObjectId.h"

#include <QTabBar>

#include <memory>

class ClipboardData;
class QMimeData;
class ViewBase;

class TabCtrlObjects final : public QTabBar {
    Q_OBJECT
public:
    explicit TabCtrlObjects(ViewBase* owner, QWidget* parent = nullptr);

    int AddObjectTab(const QString& text, ObjectId id);
    // The object of a tab; 0 when the tab carries none.
    ObjectId TabObject(int index) const;
    ObjectId SelectedObject() const { return TabObject(currentIndex()); }
    // Puts the selected tab's object on the clipboard when it has a payload.
    void CopySelectedObject();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ViewBase* owner_;
};
