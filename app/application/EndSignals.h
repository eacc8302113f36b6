#pragma once
// SIGTERM (the session ending, kill), SIGINT and SIGHUP (the terminal
// closed, the session lost: the user's work is as much at stake as with
// SIGTERM, so it is saved the same way). Each signal reaches the
// event loop as a call of the handler with the number of signals since the
// last end that was answered by staying (see EndKept), so that the program
// ends as closing its main window does. From the second such signal on, the
// process ends with status 1 at most the forced-end delay later, whatever
// its threads are doing: the second signal insists. The signals are counted
// and the forced end armed by a thread of the catcher's own, so a
// user-interface thread that never returns to its event loop cannot hold
// them back.
//
// One catcher per process. Install, EndKept and the destructor on the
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
    bool Install(std::function<void(int count)> handler,
                 std::chrono::milliseconds forcedEndDelay = kForcedEndDelay);
    // The end the signals so far asked for was answered by staying (the save
    // question's Cancel, a save that failed): the next signal asks again, as
    // the first did, and the forced end waits for two signals after this
    // one. A forced end armed by signals the event loop had seen is called
    // off. Signals that come after the question closed still count.
    void EndKept();
    // The signals the event loop has seen since the last EndKept.
    int Count() const { return count_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> handler_;
    int count_ = 0;
    // Every signal the event loop has seen.
    int seen_ = 0;
};
