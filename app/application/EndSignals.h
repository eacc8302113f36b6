#pragma once
// SIGTERM (the session ending, kill), SIGINT and SIGHUP (the terminal
// closed, the session lost: the user's work is as much at stake as with
// SIGTERM, so it is saved the same way). Each request to end reaches the
// event loop as a call of the handler with the number of requests since the
// last end that was answered by staying (see EndKept), so that the program
// ends as closing its main window does.
//
// One end often brings several signals at once: a closed terminal sends
// SIGHUP twice (bash passes its own on to its jobs, and the kernel sends
// the foreground group another as bash ends), a logout SIGTERM and SIGHUP
// together. So the signals that follow the first of an end count as the
// same request until either the question that end asked has been on screen
// for kQuestionSeen (the first signal comes before it, so nothing sooner can
// be an answer to it) or kSameRequest has passed since the first. Only a
// signal after that insists: the handler sees a count of two or more, and
// the process ends with status 1 at most the forced-end delay later,
// whatever its threads are doing. The signals are counted, and the forced
// end armed, by a thread of the catcher's own, so a user-interface thread
// that never returns to its event loop cannot hold them back.
//
// One catcher per process. Install, QuestionShown, EndKept and the
// destructor on the user-interface thread; the handler runs there.

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

struct EndSignalTimes {
    std::chrono::milliseconds forcedEndDelay{std::chrono::seconds(10)};
    std::chrono::milliseconds sameRequest{std::chrono::seconds(1)};
    std::chrono::milliseconds questionSeen{250};
};

class EndSignalCatcher {
public:
    EndSignalCatcher();
    ~EndSignalCatcher();
    EndSignalCatcher(const EndSignalCatcher&) = delete;
    EndSignalCatcher& operator=(const EndSignalCatcher&) = delete;

    // Catches the three signals from now on; false when it cannot (or a catcher
    // was installed before).
    bool Install(std::function<void(int count)> handler, const EndSignalTimes& times = {});
    // The question the end the signals asked for is on screen: from
    // kQuestionSeen on, the next signal insists.
    void QuestionShown();
    // The end the signals so far asked for was answered by staying (the save
    // question's Cancel, a save that failed): the next signal asks again, as
    // the first did, and the forced end waits for an insisting signal after
    // it. A forced end armed by signals the event loop had seen is called
    // off. Signals that come after the question closed still count.
    void EndKept();
    // The requests the event loop has seen since the last EndKept.
    int Count() const { return count_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> handler_;
    int count_ = 0;
    // Every request the event loop has seen.
    int seen_ = 0;
};
