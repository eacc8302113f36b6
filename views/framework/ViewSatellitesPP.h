#pragma once
// Page 1 of every view's property sheet: the view's satellites and bodies
// in a list and, below it, the satellite display editor. Selecting rows loads
// the editor with the selected instances' attributes (differences show as
// mixed, once per burst of selection changes); changing a control sets that
// attribute on every selected instance. The list takes dropped and pasted
// satellites and bodies; Delete over the list removes the selection.
// User-interface thread.

#include "views/framework/ViewBase.h"
#include "editors/EditorControls.h"
#include "model/core/ObjectId.h"

#include "views/framework/ViewPropertyPage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class SatelliteEditDefaults;
class SatelliteInstanceListCtrl;
class ViewDropTarget;

class ViewSatellitesPP : public ViewPropertyPage {
    Q_OBJECT
public:
    // The editor controls the page enables or disables as a whole.
    static const std::array<EditorControlEntry, 16> kControlTable;

    explicit ViewSatellitesPP(ViewBase* view, QWidget* parent = nullptr);
    ~ViewSatellitesPP() override;

    // The page's window is up (list, drop target and editor made).
    bool IsInitialised() const { return IsInitialized(); }
    // A refill was asked for while the page could not do it.
    bool IsRefreshPending() const { return IsRefreshing(); }

    void RefreshList() override;
    void RemoveObjectRow(ObjectId id);
    void DeleteSelected();
    void CopySelected();
    void SelectAll() override;
    void SelectObject(ObjectId id);
    int GetSelectedCount() const;
    // Loads the editor from the selection; true.
    bool ApplyToView() override;
    // The page loads nothing of the view.
    void LoadFromView() override {}

    SatelliteInstanceListCtrl* List() const { return list_; }
    SatelliteEditDefaults* Editor() const { return editor_; }
    ViewDropTarget* DropTarget() const { return dropTarget_; }
    // How often the editor was loaded from the selection.
    int EditorLoads() const { return editorLoads_; }
    // Where the mouse pointer is (screen coordinates); tests replace it.
    void SetPointerSource(std::function<QPoint()> source) { pointer_ = std::move(source); }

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
    SatelliteEditDefaults* editor_ = nullptr;
    SatelliteInstanceListCtrl* list_ = nullptr;
    ViewDropTarget* dropTarget_ = nullptr;
    QTimer loadTimer_;
    int editorLoads_ = 0;
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
    std::function<QPoint()> pointer_;
};
