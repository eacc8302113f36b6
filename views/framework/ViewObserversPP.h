#pragma once
// Page 2 of every view's property sheet: the view's observers in a list and,
// below it, the observer display editor; the counterpart of the satellites
// page. Delete anywhere on the page removes the selected observers.
// User-interface thread.

#include "views/framework/ViewBase.h"
#include "editors/EditorControls.h"
#include "model/core/ObjectId.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class ObserverEditDefaults;
class ObserverInstanceListCtrl;
class ViewDropTarget;

class ViewObserversPP : public QWidget {
    Q_OBJECT
public:
    static const std::array<EditorControlEntry, 6> kControlTable;

    explicit ViewObserversPP(ViewBase* view, QWidget* parent = nullptr);
    ~ViewObserversPP() override;

    ViewBase* View() const { return view_; }
    bool IsInitialised() const { return initialised_; }
    bool IsRefreshPending() const { return refreshing_; }
    void Initialize();

    void RefreshList();
    void RemoveObjectRow(ObjectId id);
    void DeleteSelected();
    void CopySelected();
    void SelectAll();
    void SelectObserver(uint32_t observerIndex);
    int GetSelectedCount() const;
    bool ApplyToView();

    ObserverInstanceListCtrl* List() const { return list_; }
    ObserverEditDefaults* Editor() const { return editor_; }
    ViewDropTarget* DropTarget() const { return dropTarget_; }
    int EditorLoads() const { return editorLoads_; }

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnAttribute(uint32_t message);
    void WatchKeys(QWidget* widget);
    bool SeenKey(QObject* watched, QEvent* event);

    QPointer<ViewBase> view_;
    bool initialised_ = false;
    bool refreshing_ = true;
    ObserverEditDefaults* editor_ = nullptr;
    ObserverInstanceListCtrl* list_ = nullptr;
    ViewDropTarget* dropTarget_ = nullptr;
    QTimer loadTimer_;
    int editorLoads_ = 0;
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
};
