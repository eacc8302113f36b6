#pragma once
// Drag and drop onto views: ViewDropTarget, registered on a widget (the view
// itself, the lists of its satellites and observers pages), answers the copy
// action for data that holds a kind of object it accepts and hands a drop to
// its owner view's drop slots; SheetDropTarget does the same on the property
// sheet's tab bar, where satellite data counts over the satellites tab and
// observer data over the observers tab. The payloads are the engine's bytes
// as MIME data (ui/ClipboardMime.h). User-interface thread.

#include "views/framework/ViewBase.h"
#include "model/instances/ClipboardFormats.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QMimeData;
class QTabBar;
class QWidget;

// Which kinds of object the data holds.
bool HoldsSatelliteData(const ClipboardData& data);
bool HoldsSPICEBodyData(const ClipboardData& data);
bool HoldsObserverData(const ClipboardData& data);

class ViewDropTarget : public QObject {
    Q_OBJECT
public:
    explicit ViewDropTarget(QObject* parent = nullptr);

    // Accepts drops on the widget from now on (the target filters its drag
    // events); false for null.
    bool Register(QWidget* widget);
    void Revoke();
    bool IsRegistered() const { return widget_ != nullptr; }

    void SetOwner(ViewBase* owner) { owner_ = owner; }
    ViewBase* Owner() const { return owner_; }
    void SetAcceptSatellites(bool accept) { acceptSatellites_ = accept; }
    void SetAcceptObservers(bool accept) { acceptObservers_ = accept; }
    void SetAcceptSPICEBodies(bool accept) { acceptBodies_ = accept; }
    bool AcceptsSatellites() const { return acceptSatellites_; }
    bool AcceptsObservers() const { return acceptObservers_; }
    bool AcceptsSPICEBodies() const { return acceptBodies_; }
    // The view's own target takes its flags from the owner at every drag
    // (its capabilities acceptsSatellites, observersPage, spiceBodies).
    void SetFollowsOwner(bool follows) { followsOwner_ = follows; }

    // The answer to a drag over the target: copy when the data holds a kind
    // the target accepts.
    Qt::DropAction DragAnswer(const ClipboardData& data) const;
    // The drop: each accepted kind in turn to the owner's slot; true when any
    // kind was handed over. False without an owner.
    bool OnDrop(const ClipboardData& data, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshFromOwner();

    QPointer<QWidget> widget_;
    QPointer<ViewBase> owner_;
    bool acceptSatellites_ = true;
    bool acceptObservers_ = true;
    bool acceptBodies_ = true;
    bool followsOwner_ = false;
};

// The drop target of a property sheet's tab bar: satellite data over the
// satellites tab, observer data over the observers tab. A drop activates
// that tab through activate.
class SheetDropTarget : public QObject {
    Q_OBJECT
public:
    explicit SheetDropTarget(QObject* parent = nullptr);

    // The tab bar and the indexes of the two tabs (-1: none).
    bool Register(QTabBar* tabBar, int satellitesTab, int observersTab);
    // The view and its answers (its capabilities acceptsSatellites, observersPage).
    void AttachView(ViewBase* view);
    void SetActivate(std::function<void(int tab)> activate) { activate_ = std::move(activate); }
    void SetAcceptSatellites(bool accept) { acceptSatellites_ = accept; }
    void SetAcceptObservers(bool accept) { acceptObservers_ = accept; }

    // The tab the data counts for at the point of the tab bar, or -1.
    int TargetTab(const ClipboardData& data, const QPoint& point) const;
    bool OnDrop(const ClipboardData& data, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTabBar> tabBar_;
    QPointer<ViewBase> view_;
    int satellitesTab_ = -1;
    int observersTab_ = -1;
    bool acceptSatellites_ = true;
    bool acceptObservers_ = true;
    std::function<void(int)> activate_;
};
