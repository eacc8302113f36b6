#pragma once
// What the satellites page and the observers page of a view's property sheet
// share: a list of the view's instances with a display editor below it, built
// on the page's first showing; the editor loaded from the selection once per
// burst of selection changes (a single-shot timer); the editor's change
// notices applied to the selection; Delete and Ctrl+V on the page; a refill
// asked for while the page could not do it done on its next showing; F1
// outside the editor opens the page's help topic. User-interface thread.

#include "model/core/ObjectId.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include <QPointer>
#include <QTimer>

class InstanceListCtrl;
class ViewBase;
class ViewDropTarget;

class ViewInstancesPP : public ViewPropertyPage {
    Q_OBJECT
public:
    ~ViewInstancesPP() override;

    // The list is never lower than this many rows.
    static constexpr int kMinimumVisibleRows = 8;

    // The page's window is up (list, drop target and editor made).
    bool IsInitialised() const { return IsInitialized(); }
    // A refill was asked for while the page could not do it.
    bool IsRefreshPending() const { return IsRefreshing(); }

    void RefreshList() override;
    void RemoveObjectRow(ObjectId id);
    void DeleteSelected();
    void CopySelected();
    void SelectAll() override;
    int GetSelectedCount() const;
    // The page loads nothing of the view.
    void LoadFromView() override {}

    ViewDropTarget* DropTarget() const { return dropTarget_; }
    // How often the editor was loaded from the selection.
    int EditorLoads() const { return editorLoads_; }
    // The help page F1 opens on the page outside its editor.

protected:
    ViewInstancesPP(ViewBase* view, InstanceListCtrl* list, int loadDelayMs, const char* helpTopic,
                    QWidget* parent);

    // The first showing: the list's columns, the drop target's flags and
    // registration, the editor (made once); returns the editor.
    virtual QWidget* BuildControls() = 0;
    virtual void FillList() = 0;
    // Whether Delete removes the selection now.
    virtual bool DeleteKeyApplies() const = 0;
    // An editor notice: the changed value goes to every selected instance.
    virtual void OnAttribute(uint32_t message) = 0;
    InstanceListCtrl* BaseList() const { return list_; }
    // ApplyToView of the pages counts each loading of the editor.
    void CountEditorLoad() { ++editorLoads_; }
    // The disabled text colour a mixed swatch shows.
    static uint32_t GrayTextColor();

    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    ViewDropTarget* dropTarget_ = nullptr;

private:
    // The first showing of the page's window (again after a sheet let it go).
    void OnInitDialog();
    // A key the focus widget ignored travels on to its parents, each watched
    // here: it is handled once.
    bool SeenKey(QObject* watched, QEvent* event);

    InstanceListCtrl* list_;
    const char* helpTopic_;
    bool built_ = false;
    QTimer loadTimer_;
    int editorLoads_ = 0;
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
};
