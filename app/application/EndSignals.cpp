#include "app/application/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

// Each signal puts one byte on both pipes: the event loop reads the first,
// the watcher thread the second. Nothing else happens in the handler.
int g_loopPipe[2] = {-1, -1};
int g_watchPipe[2] = {-1, -1};

void RequestEnd(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_loopPipe[1], &byte, 1);
    written = ::write(g_watchPipe[1], &byte, 1);
    errno = savedErrno;
}

// The signals the event loop had seen when its end was last answered by
// staying: they ask for nothing any more.
std::atomic<int> g_answered{0};

// Counts the signals on a thread of its own, so that a user-interface
// thread stuck in a loop or a wait cannot hold the forced end back.
void WatchEndSignals(int pipe, std::chrono::milliseconds delay)
{
    int count = 0;
    char bytes[16];
    for (;;) {
        const ssize_t got = ::read(pipe, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        count += static_cast<int>(got);
        // Two signals no answer has covered: the end insists. An answer
        // that came meanwhile (the question's Cancel, a failed save) calls
        // it off unless two signals are still left unanswered.
        for (int answered = g_answered.load(); count - answered >= 2; answered = g_answered.load()) {
            std::this_thread::sleep_for(delay);
            if (g_answered.load() == answered)
                std::_Exit(EXIT_FAILURE);
        }
    }
}

} // namespace

EndSignalCatcher::EndSignalCatcher() = default;
EndSignalCatcher::~EndSignalCatcher() = default;

bool EndSignalCatcher::Install(std::function<void(int count)> handler, std::chrono::milliseconds forcedEndDelay)
{
    if (g_loopPipe[0] >= 0)
        return false; // one catcher per process
    if (::pipe2(g_loopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // The watcher blocks on its end; the handler never does.
    if (::pipe2(g_watchPipe, O_CLOEXEC) != 0 || ::fcntl(g_watchPipe[1], F_SETFL, O_NONBLOCK) != 0)
        return false;
    try {
        std::thread(WatchEndSignals, g_watchPipe[0], forcedEndDelay).detach();
    } catch (const std::system_error&) {
        return false;
    }
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(g_loopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        ssize_t got = 0;
        while ((got = ::read(g_loopPipe[0], bytes, sizeof bytes)) > 0) {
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

void EndSignalCatcher::EndKept()
{
    count_ = 0;
    g_answered.store(seen_);
}
