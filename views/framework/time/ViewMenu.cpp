/*
 * Builds a single menu with a time submenu, held in one static state that the other functions here
 * read. LoadViewMenu stores the command id in each action's data, and GetViewAction and
 * UpdateViewMenu find their way back from action to command through it. Until loading, and again
 * after freeing, the getters give null or an empty list and UpdateViewMenu does nothing.
 */
#include "views/framework/time/ViewMenu.h"

#include "ui/AppText.h"
#include "model/core/StringIds.h"
#include "views/framework/ViewBase.h"

#include <algorithm>
#include <memory>

namespace {

struct MenuState {
    std::unique_ptr<QMenu> menu;
    QMenu* time = nullptr;
    // Not owned: the menus own their actions, so these pointers die with the menu. Separators are
    // not listed.
    std::vector<QAction*> actions;
};

MenuState& State()
{
    static MenuState state;
    return state;
}

} // namespace

void LoadViewMenu()
{
    MenuState& state = State();
    // A second call keeps the existing menu, so pointers already handed out stay valid.
    if (state.menu)
        return;
    state.menu = std::make_unique<QMenu>();
    QMenu* time = state.menu->addMenu(Text(IDS_VIEW_MENU_TIME));
    state.time = time;
    auto add = [&state](QMenu* menu, int command, const QString& text, bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setCheckable(checkable);
        state.actions.push_back(action);
    };
    add(time, command_id::kTimePause, Text(IDS_VIEW_MENU_PAUSE), true);
    add(time, command_id::kTimeZero, Text(IDS_VIEW_MENU_ZERO));
    time->addSeparator();
    add(time, command_id::kTimeAddSecond, Text(IDS_VIEW_MENU_ADD_SECOND));
    add(time, command_id::kTimeAddMinute, Text(IDS_VIEW_MENU_ADD_MINUTE));
    add(time, command_id::kTimeAddHour, Text(IDS_VIEW_MENU_ADD_HOUR));
    add(time, command_id::kTimeAddDay, Text(IDS_VIEW_MENU_ADD_DAY));
    time->addSeparator();
    add(time, command_id::kTimeSubtractSecond, Text(IDS_VIEW_MENU_SUBTRACT_SECOND));
    add(time, command_id::kTimeSubtractMinute, Text(IDS_VIEW_MENU_SUBTRACT_MINUTE));
    add(time, command_id::kTimeSubtractHour, Text(IDS_VIEW_MENU_SUBTRACT_HOUR));
    add(time, command_id::kTimeSubtractDay, Text(IDS_VIEW_MENU_SUBTRACT_DAY));
    time->addSeparator();
    add(time, command_id::kTimeNormalSpeed, Text(IDS_VIEW_MENU_NORMAL_SPEED));
    add(time, command_id::kTimeAccelerate, Text(IDS_VIEW_ACCELERATE_FORWARD));
    add(time, command_id::kTimeDecelerate, Text(IDS_VIEW_ACCELERATE_REVERSE));
    add(state.menu.get(), command_id::kTopLevel, Text(IDS_VIEW_MENU_TOP_LEVEL), true);
    add(state.menu.get(), command_id::kCloseView, Text(IDS_VIEW_MENU_CLOSE));
}

// Call it while the QApplication still exists, since a QMenu is a widget. The raw pointers are
// dropped before the reset destroys what they point to, and a later LoadViewMenu can build the
// menu afresh.
void FreeViewMenu()
{
    MenuState& state = State();
    state.actions.clear();
    state.time = nullptr;
    state.menu.reset();
}

QMenu* GetViewMenu()
{
    return State().menu.get();
}

QMenu* GetViewTimeMenu()
{
    return State().time;
}

bool IsViewAction(const QAction* action)
{
    const std::vector<QAction*>& actions = State().actions;
    return action && std::find(actions.begin(), actions.end(), action) != actions.end();
}

const std::vector<QAction*>& GetViewActions()
{
    return State().actions;
}

QAction* GetViewAction(int commandId)
{
    for (QAction* action : State().actions)
        if (action->data().toInt() == commandId)
            return action;
    return nullptr;
}

void UpdateViewMenu(const ViewBase* view)
{
    for (QAction* action : State().actions) {
        const int command = action->data().toInt();
        bool enabled = false;
        bool checked = false;
        // A command the view does not answer for stays enabled. Without a view both flags remain
        // false, which greys and unchecks the entry.
        if (view && !view->UpdateCommand(command, enabled, checked))
            enabled = true;
        action->setEnabled(enabled);
        if (action->isCheckable())
            action->setChecked(checked);
        // An empty text means the view has no wording of its own, so the present label stays.
        if (view)
            if (const QString text = view->CommandText(command); !text.isEmpty())
                action->setText(text);
    }
}
