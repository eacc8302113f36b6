#pragma once
// The Window menu's list of the open views and the keys that step through
// them, as every multiple-document program on the desktop has them: the
// menu ends with the views numbered 1-9 in the order they were opened (the
// active one checked), "More Windows..." past nine opens a list of them
// all; Ctrl+F6 and Ctrl+Tab activate the next view, Ctrl+Shift+F6 and
// Ctrl+Shift+Tab the previous one. User-interface thread.

#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

class MdiWindowList final : public QObject {
    Q_OBJECT
public:
    // The list is rebuilt at the end of menu each time it opens; the keys
    // are actions of window, so they work wherever the focus is inside it
    // and while the menu bar is hidden.
    MdiWindowList(QMdiArea* area, QMenu* menu, QWidget* window);

    // The views the menu lists, in the order they were opened.
    std::vector<QMdiSubWindow*> ListedWindows() const;
    // Activates the view (restored when it is minimised) and gives it the
    // focus.
    static void Activate(QMdiSubWindow* window);
    // The views past nine, the active one selected; null while closed.
    QDialog* MoreWindowsDialog() const { return moreWindows_; }

    static constexpr int kMenuEntries = 9;

private:
    void Rebuild();
    void Step(bool forward);
    void ShowMoreWindows();

    QPointer<QMdiArea> area_;
    QMenu* menu_;
    std::vector<QAction*> entries_; // the separator, the views, "More Windows..."
    QPointer<QDialog> moreWindows_;
};
