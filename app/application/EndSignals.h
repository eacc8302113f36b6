#pragma once
// SIGTERM (the session ending, kill), SIGINT and SIGHUP (the terminal
// closed, the session lost: the user's work is as much at stake as with
// SIGTERM, so it is saved the same way). Each signal reaches the
// event loop as a call of the handler with the number of signals so far, so
// that the program ends as closing its main window does. From the second
// one on, the process ends with status 1 at most kForcedEndDelay later,
// whatever its threads are doing: the second signal insists. The signals
// are counted and the forced end armed by a thread of the catcher's own,
// so a user-interface thread that never returns to its event loop cannot
// hold them back.
//
// One catcher per process. Install and the destructor on the
// user-interface thread; the handler runs there.

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

class EndSignalCatcher {
public:
    static constexpr std::chrono::seconds kForcedEndDelay{10};

    EndSignalCatcher();
    ~EndSignalCatcher();
    EndSignalCatcher(const EndSignalCatcher&) = delete;
    EndSignalCatcher& operator=(const EndSignalCatcher&) = delete;

    // Catches the three signals from now on; false when it cannot (or a catcher
    // was installed before).
    bool Install(std::function<void(int count)> handler);
    // The signals the event loop has seen so far.
    int Count() const { return count_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> handler_;
    int count_ = 0;
};
