/*
 * Turns Qt's socket, timer and queued-call notifications into calls on OrbitalLoopEvents. Socket
 * and timer signals call the receiver directly, while look-up answers and posted tasks go through
 * this object's event queue. A host name is resolved on a separate thread, which shares only the
 * Guard with the loop and uses it to find out whether the loop still exists.
 */
#include "plugins/orbital/QtOrbitalLoop.h"

#include "plugins/common/Module.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

// Held by shared_ptr from the loop and from each look-up thread, so the mutex outlives whichever
// ends first. The pointer is read and cleared only under the mutex.
struct QtOrbitalLoop::Guard {
    std::mutex mutex;
    QtOrbitalLoop* loop = nullptr;
};

namespace {

// The name's TCP addresses, IPv4 first; none when it does not resolve.
std::vector<OrbitalAddress> Resolve(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<OrbitalAddress> addresses;
    // No service is given, so the port in the results is not set and must be filled in before
    // connecting.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    // One pass for each family: a result list of IPv6 A, IPv4 B, IPv4 C becomes B, C, A, keeping
    // the resolver's order within a family.
    for (int family : {AF_INET, AF_INET6})
        for (const addrinfo* a = found; a; a = a->ai_next) {
            if (a->ai_family != family || a->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            OrbitalAddress address;
            std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
            address.length = a->ai_addrlen;
            addresses.push_back(address);
        }
    freeaddrinfo(found);
    return addresses;
}

} // namespace

QtOrbitalLoop::QtOrbitalLoop(OrbitalLoopEvents& events)
    : events_(events),
      read_(new QSocketNotifier(QSocketNotifier::Read, this)),
      write_(new QSocketNotifier(QSocketNotifier::Write, this)),
      guard_(std::make_shared<Guard>())
{
    guard_->loop = this;
    read_->setEnabled(false);
    write_->setEnabled(false);
    connect(read_, &QSocketNotifier::activated, this, [this] { events_.OnSocketReadable(); });
    connect(write_, &QSocketNotifier::activated, this, [this] { events_.OnSocketWritable(); });
    for (int i = 0; i < kOrbitalTimerCount; ++i) {
        auto* timer = new QTimer(this);
        // Captured by value, so every timer reports its own number, which is also its index in
        // timers_.
        const auto which = static_cast<OrbitalTimer>(i);
        connect(timer, &QTimer::timeout, this, [this, which] { events_.OnTimer(which); });
        timers_[static_cast<std::size_t>(i)] = timer;
    }
}

QtOrbitalLoop::~QtOrbitalLoop()
{
    // Answers already posted are dropped with this object's pending events.
    std::lock_guard lock(guard_->mutex);
    // Taking the lock waits for a thread that is just posting its answer, but not for one still
    // resolving.
    guard_->loop = nullptr;
}

void QtOrbitalLoop::WatchSocket(int fd, bool read, bool write)
{
    // For an unchanged descriptor only the two enable flags change. A new one is set while both
    // notifiers are off; a negative one leaves them off whatever the flags say.
    if (fd != fd_) {
        read_->setEnabled(false);
        write_->setEnabled(false);
        fd_ = fd;
        if (fd >= 0) {
            read_->setSocket(fd);
            write_->setSocket(fd);
        }
    }
    read_->setEnabled(fd >= 0 && read);
    write_->setEnabled(fd >= 0 && write);
}

void QtOrbitalLoop::StartTimer(OrbitalTimer timer, std::chrono::milliseconds period)
{
    timers_[static_cast<std::size_t>(timer)]->start(period);
}

void QtOrbitalLoop::StopTimer(OrbitalTimer timer) { timers_[static_cast<std::size_t>(timer)]->stop(); }

bool QtOrbitalLoop::TimerRunning(OrbitalTimer timer) const
{
    return timers_[static_cast<std::size_t>(timer)]->isActive();
}

void QtOrbitalLoop::LookupHost(const std::string& name, std::uint64_t ticket)
{
    ModuleThread thread;
    // The thread captures the guard and not this, since the loop may be gone when the name is
    // resolved. Resolving happens before the lock, so a slow look-up does not hold up the
    // destructor. Posting happens under it, so the loop cannot disappear between the test and the
    // call.
    const bool started = thread.Start([guard = guard_, name, ticket] {
        std::vector<OrbitalAddress> addresses = Resolve(name);
        std::lock_guard lock(guard->mutex);
        if (QtOrbitalLoop* loop = guard->loop)
            QMetaObject::invokeMethod(
                loop, [loop, ticket, addresses] { loop->events_.OnHostLookedUp(ticket, addresses); },
                Qt::QueuedConnection);
    });
    // A thread that cannot start counts as a name without addresses. The answer is still queued,
    // so it arrives after LookupHost has returned.
    if (!started)
        Post([this, ticket] { events_.OnHostLookedUp(ticket, {}); });
    thread.Release(); // the module joins it once it has ended
}

void QtOrbitalLoop::Post(std::function<void()> task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

bool QtOrbitalLoop::OnLoopThread() const { return QThread::currentThread() == thread(); }
