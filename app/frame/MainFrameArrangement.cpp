// The MDI children's arrangement (cascade, tiles, minimised icons) and their
// borders.

#include "app/frame/MainFrameWindow.h"

#include "app/workspace/Workspace.h"
#include "ui/CommandIds.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <vector>

namespace {

using namespace command_id;

} // namespace

// Stores the user's choice, applies it and refreshes the command states. Arrange calls the
// workspace directly for its temporary borders, so borders_ and the check mark keep the choice
// meanwhile.
void CMainFrame::SetBorders(bool on)
{
    borders_ = on;
    workspace_->SetBorders(on);
    UpdateCommands();
}

bool CMainFrame::IsWindowCommandChecked(int commandId) const
{
    return commandId == kBorders && borders_;
}

void CMainFrame::Arrange(int commandId)
{
    // The arrangement works on framed children; borders off stay off.
    const bool bordersWereOff = !borders_;
    if (bordersWereOff)
        workspace_->SetBorders(true);
    switch (commandId) {
    case kCascade: mdiArea_->cascadeSubWindows(); break;
    case kTileHorizontally: TileSubWindows(true); break;
    case kTileVertically: TileSubWindows(false); break;
    case kArrangeIcons: ArrangeIcons(); break;
    default: break;
    }
    if (bordersWereOff)
        workspace_->SetBorders(false);
}

void CMainFrame::TileSubWindows(bool horizontally)
{
    std::vector<QMdiSubWindow*> windows;
    // Hidden and minimised children get no cell, so they leave no hole among the tiles.
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.push_back(window);
    if (windows.empty())
        return;
    // Stacking order lists the topmost window last; reversed, the topmost gets the first cell, at
    // the top or the left.
    std::reverse(windows.begin(), windows.end());
    const QRect area = mdiArea_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    // Both edges of a cell are computed from the whole length, so rounding leaves no gap. A height
    // of 100 for three windows gives edges 0, 33, 66 and 100, hence heights 33, 33 and 34.
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* window = windows[static_cast<size_t>(i)];
        if (window->isMaximized())
            window->showNormal();
        // Horizontal tiling stacks wide windows from top to bottom.
        const QRect cell = horizontally
                               ? QRect(area.left(), area.top() + area.height() * i / n, area.width(),
                                       area.height() * (i + 1) / n - area.height() * i / n)
                               : QRect(area.left() + area.width() * i / n, area.top(),
                                       area.width() * (i + 1) / n - area.width() * i / n, area.height());
        window->setGeometry(cell);
    }
}

void CMainFrame::ArrangeIcons()
{
    const QRect area = mdiArea_->viewport()->rect();
    int x = area.left();
    int y = area.bottom();
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        // The first icon of a row is placed even if it is wider than the area; testing x avoids
        // leaving an empty row for it.
        if (x > area.left() && x + size.width() > area.right()) {
            x = area.left();
            y -= size.height();
        }
        // QRect::bottom() is the last row inside the area, hence the 1: with bottom 599 and height
        // 30 the icon starts at 570 and ends on 599.
        window->move(x, y - size.height() + 1);
        x += size.width();
    }
}
