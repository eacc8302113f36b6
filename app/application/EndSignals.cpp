#include "app/application/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

// The handler puts one byte a signal on the first pipe; the watcher thread
// reads them, and puts one byte a request on the second, which the event
// loop reads. Nothing else happens in the handler.
int g_signalPipe[2] = {-1, -1};
int g_requestPipe[2] = {-1, -1};

void RequestEnd(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// The requests the event loop had seen when its end was last answered by
// staying: they ask for nothing any more.
std::atomic<int> g_answered{0};
// When the question of the end asked for came on screen (steady clock,
// nanoseconds); 0 while none is.
std::atomic<int64_t> g_questionShownAt{0};

int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sorts the signals into requests on a thread of its own, so that a
// user-interface thread stuck in a loop or a wait cannot hold the forced
// end back.
void WatchEndSignals(int in, int out, EndSignalTimes times)
{
    const int64_t sameRequestNs = std::chrono::nanoseconds(times.sameRequest).count();
    const int64_t questionSeenNs = std::chrono::nanoseconds(times.questionSeen).count();
    int requests = 0;
    // The first signal of the end asked for and not answered.
    int64_t firstAt = 0;
    char bytes[16];
    for (;;) {
        const ssize_t got = ::read(in, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        const int64_t now = SteadyNowNs();
        for (ssize_t i = 0; i < got; ++i) {
            if (requests <= g_answered.load()) {
                firstAt = now;
            } else {
                const int64_t shownAt = g_questionShownAt.load();
                const bool seen = shownAt != 0 && now - shownAt >= questionSeenNs;
                if (!seen && now - firstAt < sameRequestNs)
                    continue; // the same end's other signal
            }
            ++requests;
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(out, &byte, 1);
        }
        // An insisting request no answer has covered: the end is forced. An
        // answer that came meanwhile (the question's Cancel, a failed save)
        // calls it off unless an insisting request is still unanswered.
        for (int answered = g_answered.load(); requests - answered >= 2; answered = g_answered.load()) {
            std::this_thread::sleep_for(times.forcedEndDelay);
            if (g_answered.load() == answered)
                std::_Exit(EXIT_FAILURE);
        }
    }
}

} // namespace

EndSignalCatcher::EndSignalCatcher() = default;
EndSignalCatcher::~EndSignalCatcher() = default;

bool EndSignalCatcher::Install(std::function<void(int count)> handler, const EndSignalTimes& times)
{
    if (g_requestPipe[0] >= 0)
        return false; // one catcher per process
    if (::pipe2(g_requestPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // The watcher blocks on its end; the handler never does.
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0 || ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK) != 0)
        return false;
    try {
        std::thread(WatchEndSignals, g_signalPipe[0], g_requestPipe[1], times).detach();
    } catch (const std::system_error&) {
        return false;
    }
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(g_requestPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        ssize_t got = 0;
        while ((got = ::read(g_requestPipe[0], bytes, sizeof bytes)) > 0) {
            count_ += static_cast<int>(got);
            seen_ += static_cast<int>(got);
        }
        if (handler_)
            handler_(count_);
    });
    struct sigaction action {};
    action.sa_handler = RequestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    return true;
}

void EndSignalCatcher::QuestionShown()
{
    if (count_ > 0 && g_questionShownAt.load() == 0)
        g_questionShownAt.store(SteadyNowNs());
}

void EndSignalCatcher::EndKept()
{
    count_ = 0;
    g_questionShownAt.store(0);
    g_answered.store(seen_);
}
