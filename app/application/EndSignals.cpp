#include "app/application/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// The handler only writes a byte; the event loop reads it.
int g_endRequest[2] = {-1, -1};

void RequestEnd(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_endRequest[1], &byte, 1);
}

void EndLaterWhateverWaits()
{
    static std::once_flag armed;
    std::call_once(armed, [] {
        std::thread([] {
            std::this_thread::sleep_for(EndSignalCatcher::kForcedEndDelay);
            std::_Exit(EXIT_FAILURE);
        }).detach();
    });
}

} // namespace

EndSignalCatcher::EndSignalCatcher() = default;
EndSignalCatcher::~EndSignalCatcher() = default;

bool EndSignalCatcher::Install(std::function<void(int count)> handler)
{
    if (::pipe2(g_endRequest, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = RequestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0)
        return false;
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(g_endRequest[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        ssize_t got = 0;
        while ((got = ::read(g_endRequest[0], bytes, sizeof bytes)) > 0)
            count_ += static_cast<int>(got);
        if (count_ > 1)
            EndLaterWhateverWaits();
        if (handler_)
            handler_(count_);
    });
    return true;
}
