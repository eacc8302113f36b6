#pragma once
// The MDI client of the main frame: files dropped on it open as documents
// (".skv" in any case) or, all others together, go to one element-set import
// as a list of paths; its empty background shows the program's title as a
// tiled, engraved pattern; a right click while a view is active shows the
// Window menu. User-interface thread.

#include <QMdiArea>
#include <QStringList>

#include <string>
#include <vector>

class QMimeData;
class Workspace;

class CMainClient final : public QMdiArea {
    Q_OBJECT
public:
    explicit CMainClient(Workspace& workspace, QWidget* parent = nullptr);

    // The drop: documents open at once in drop order (each opened one joins
    // the recent-file list), the other existing files go to one import.
    // Empty names are skipped; a file that no longer exists is skipped with
    // a warning naming it.
    void DropFiles(const QStringList& paths);
    // The local files of dropped URLs, as above.
    void DropMimeData(const QMimeData* mime);

    // The right-click menu (null when no view is active), for tests.
    QMenu* BuildWindowMenu();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    Workspace& workspace_;
};
