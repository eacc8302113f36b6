#pragma once
// The menu the view frames share: the Time popup (pause, zero, steps, speed)
// and the view's Close and Top-level commands, as one set of QActions made
// at start (LoadViewMenu) and freed at exit (FreeViewMenu). Each action's
// data is its command id; the frames route a triggered action to the active
// view's OnCommand and refresh the states with UpdateViewMenu before the
// menu shows. The keys named in the texts are handled by the view itself
// (HandleTimeKey), so the actions carry no shortcuts that would fire twice.
// User-interface thread.

#include <QAction>
#include <QMenu>

#include <vector>

class ViewBase;

void LoadViewMenu();
void FreeViewMenu();
// Null before LoadViewMenu.
QMenu* GetViewMenu();
// Its Time popup; null before LoadViewMenu.
QMenu* GetViewTimeMenu();
// True for an action of the shared menu (not a separator).
bool IsViewAction(const QAction* action);
// Every command action of the menu, in menu order.
const std::vector<QAction*>& GetViewActions();
QAction* GetViewAction(int commandId);
// Enabled, checked and the speed texts from the view (all disabled without
// one).
void UpdateViewMenu(const ViewBase* view);
