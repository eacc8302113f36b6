#pragma once
// What the main window's commands read changes: a view's output becomes
// possible or ends, the document is modified or saved, a helper connects.
// Whatever changes such a state calls NotifyCommandStateChanged; the one
// listener (the main window) brings its commands' enabled and checked
// states up to date once for all the notices of one event-loop turn.
//
// NotifyCommandStateChanged: any thread. SetCommandStateListener:
// user-interface thread. The listener runs on the notifying thread under
// this unit's lock, so it only posts.

#include <functional>

void NotifyCommandStateChanged();
// Installs (or with null removes) the listener.
void SetCommandStateListener(std::function<void()> listener);
bool CommandStateListenerInstalled();
