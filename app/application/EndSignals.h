#pragma once
// SIGTERM (the session ending, kill) and SIGINT. Each signal reaches the
// event loop as a call of the handler with the number of signals so far, so
// that the program ends as closing its main window does. From the second
// one on, the process ends with status 1 at most kForcedEndDelay later,
// whatever its threads are doing: the second signal insists.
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

    // Catches both signals from now on; false (nothing caught) when it
    // cannot.
    bool Install(std::function<void(int count)> handler);
    // The signals the event loop has seen so far.
    int Count() const { return count_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> handler_;
    int count_ = 0;
};
