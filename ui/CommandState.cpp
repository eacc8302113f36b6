/*
 * Keeps one process-wide listener under a mutex that is held during its call, so once
 * SetCommandStateListener returns, the old listener is no longer running.
 */
#include "ui/CommandState.h"

#include <mutex>

namespace {

struct CommandStateListener {
    std::mutex lock;
    std::function<void()> listener;
};

CommandStateListener& CommandStateListenerSlot()
{
    static CommandStateListener state;
    return state;
}

} // namespace

void NotifyCommandStateChanged()
{
    CommandStateListener& state = CommandStateListenerSlot();
    // The mutex is not recursive: a listener must not call back into these functions.
    std::lock_guard lock(state.lock);
    if (state.listener)
        state.listener();
}

bool CommandStateListenerInstalled()
{
    CommandStateListener& state = CommandStateListenerSlot();
    std::lock_guard lock(state.lock);
    return static_cast<bool>(state.listener);
}

void SetCommandStateListener(std::function<void()> listener)
{
    CommandStateListener& state = CommandStateListenerSlot();
    std::lock_guard lock(state.lock);
    state.listener = std::move(listener);
}
