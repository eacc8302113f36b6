#pragma once
// What the object menus, keys and double clicks of a view launch outside the
// view: the information dialog, the NSSDC pages and the menu loop itself. The
// application installs its launchers at start (SetViewObjectLaunchers); tests
// install a menu runner that picks an item instead of a modal loop.
// User-interface thread.

#include "model/core/ObjectId.h"

#include <QIcon>
#include <QPoint>

#include <functional>

class QAction;
class QMenu;

struct ViewObjectLaunchers {
    // The satellite information dialog or a body's encyclopaedia page.
    std::function<void(ObjectId id)> showInformation;
    // The NSSDC page of a satellite or body; newWindow when Shift was held.
    std::function<void(ObjectId id, bool newWindow)> showNssdcPage;
    // Runs the menu at the screen point; the chosen action or null. Without
    // one, QMenu::exec.
    std::function<QAction*(QMenu& menu, const QPoint& globalPoint)> trackMenu;
};

void SetViewObjectLaunchers(ViewObjectLaunchers launchers);
const ViewObjectLaunchers& GetViewObjectLaunchers();

// The title item of a context menu (greyed) has this object name.
inline constexpr const char* kContextMenuTitleName = "contextMenuTitle";

// The picture of a view command in the menus (the pause, step and speed
// commands of the Time popup; paused: the Pause command while paused); null
// for the others.
QIcon ViewCommandIcon(int commandId, bool paused);
