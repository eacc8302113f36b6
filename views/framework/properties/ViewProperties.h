#pragma once
// A view's modeless property sheet: a tab per page (the view's own page,
// then its satellites, observers and extra pages when it has them), OK,
// Cancel and Apply, and the application title painted at the bottom left.
//
// The view makes its sheet (ViewBase::PropertySheet creates it on first
// use, hidden) and the sheet takes the view's pages (AttachView); when the
// sheet goes it gives them back, parentless, so a sheet re-created after the
// view changed frames shows the same pages. The user never closes a sheet:
// OK, Cancel, Escape and the close box hide it and turn the main frame's
// view-properties mode off. While the mode is on, the active view's sheet is
// shown and every other one hidden, all at one placement shared by every
// sheet. User-interface thread only.

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;
class ViewBase;
class ViewPropertyPage;

class CViewProperties : public QDialog {
    Q_OBJECT
public:
    explicit CViewProperties(QWidget* parent = nullptr);
    // Gives the pages back to the view first.
    ~CViewProperties() override;

    // Remembers the view and adds its own, satellites, observers and extra
    // pages, those it has, in this order.
    void AttachView(ViewBase* view);
    ViewBase* View() const { return view_; }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Null for an index outside the pages.
    ViewPropertyPage* Page(int index) const;
    int ActiveIndex() const;
    void SetActivePage(int index);
    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ApplyButton() const { return apply_; }

    // Every page in index order, all of them even after one refused; true
    // at once without a view; false when any page refused.
    bool ApplyAllPages();
    // Clears the page's modified mark and applies it; a page that applied
    // marks the document modified. Throws std::out_of_range for an index
    // outside the pages.
    bool ApplyPage(int index);
    // Every page reloaded from the view: unapplied edits are thrown away.
    void ReloadPages();
    // 1: the satellites page refills its list, 2: the observers page.
    void RefreshObjectPage(int which);

    // The three buttons.
    void OnOK();
    void OnCancel();
    void OnApplyNow();

    // Shown at the shared placement (the default position the first time),
    // raised; a visible minimised sheet is restored when restore is set.
    void ShowSheet(bool restore);
    // Remembers the placement for every sheet, then hides.
    void HideSheet();
    // The placement all sheets share, and whether one was remembered.
    static bool HasSharedPlacement();
    static QByteArray SharedPlacement();
    static void ForgetSharedPlacement();

    // Every sheet that exists (the default mode switch hides the others).
    static std::vector<CViewProperties*> AllSheets();

    // OK and Cancel hide; the sheet stays.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReleasePages();
    void UpdateApplyButton();
    void TurnModeOffAndHide();

    QPointer<ViewBase> view_;
    std::vector<QPointer<ViewPropertyPage>> pages_;
    QTabWidget* tabs_ = nullptr;
    bool forwardingHelp_ = false;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};
