#pragma once
// Page 2 of every view's property sheet: the view's observers in a list and,
// below it, the observer display editor; the counterpart of the satellites
// page. Delete anywhere on the page removes the selected observers.
// User-interface thread.

#include "views/framework/ViewBase.h"
#include "editors/EditorControls.h"
#include "model/core/ObjectId.h"

#include "views/framework/ViewPropertyPage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class ObserverEditDefaults;
class ObserverInstanceListCtrl;
class ViewDropTarget;

class ViewObserversPP : public ViewPropertyPage {
    Q_OBJECT
public:
    static const std::array<EditorControlEntry, 6> kControlTable;

    explicit ViewObserversPP(ViewBase* view, QWidget* parent = nullptr);
    ~ViewObserversPP() override;

    bool IsInitialised() const { return IsInitialized(); }
    bool IsRefreshPending() const { return IsRefreshing(); }

    void RefreshList() override;
    void RemoveObjectRow(ObjectId id);
    void DeleteSelected();
    void CopySelected();
    void SelectAll() override;
    void SelectObserver(uint32_t observerIndex);
    int GetSelectedCount() const;
    bool ApplyToView() override;
    // The page loads nothing of the view.
    void LoadFromView() override {}

    ObserverInstanceListCtrl* List() const { return list_; }
    ObserverEditDefaults* Editor() const { return editor_; }
    ViewDropTarget* DropTarget() const { return dropTarget_; }
    int EditorLoads() const { return editorLoads_; }

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first showing of the page's window (again after a sheet let it go).
    void OnInitDialog();
    void OnAttribute(uint32_t message);
    void WatchKeys(QWidget* widget);
    bool SeenKey(QObject* watched, QEvent* event);

    bool built_ = false;
    ObserverEditDefaults* editor_ = nullptr;
    ObserverInstanceListCtrl* list_ = nullptr;
    ViewDropTarget* dropTarget_ = nullptr;
    QTimer loadTimer_;
    int editorLoads_ = 0;
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
};
