#include "plugins/orbital/QtOrbitalLoop.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

QtOrbitalLoop::QtOrbitalLoop(OrbitalLoopEvents& events)
    : events_(events),
      read_(new QSocketNotifier(QSocketNotifier::Read, this)),
      write_(new QSocketNotifier(QSocketNotifier::Write, this))
{
    read_->setEnabled(false);
    write_->setEnabled(false);
    connect(read_, &QSocketNotifier::activated, this, [this] { events_.OnSocketReadable(); });
    connect(write_, &QSocketNotifier::activated, this, [this] { events_.OnSocketWritable(); });
    for (int i = 0; i < kOrbitalTimerCount; ++i) {
        auto* timer = new QTimer(this);
        const auto which = static_cast<OrbitalTimer>(i);
        connect(timer, &QTimer::timeout, this, [this, which] { events_.OnTimer(which); });
        timers_[static_cast<std::size_t>(i)] = timer;
    }
}

QtOrbitalLoop::~QtOrbitalLoop()
{
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
}

void QtOrbitalLoop::WatchSocket(int fd, bool read, bool write)
{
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
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(name), this,
                                      [this, ticket](const QHostInfo& info) { LookedUp(ticket, info); });
}

void QtOrbitalLoop::LookedUp(std::uint64_t ticket, const QHostInfo& info)
{
    if (info.lookupId() == lookupId_)
        lookupId_ = -1;
    std::vector<OrbitalAddress> addresses;
    if (info.error() == QHostInfo::NoError) {
        // IPv4 first, as a dotted address would be.
        for (QAbstractSocket::NetworkLayerProtocol family : {QAbstractSocket::IPv4Protocol, QAbstractSocket::IPv6Protocol})
            for (const QHostAddress& found : info.addresses()) {
                if (found.protocol() != family)
                    continue;
                OrbitalAddress address;
                if (family == QAbstractSocket::IPv4Protocol) {
                    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
                    v4->sin_family = AF_INET;
                    v4->sin_addr.s_addr = htonl(found.toIPv4Address());
                    address.length = sizeof(sockaddr_in);
                } else {
                    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
                    v6->sin6_family = AF_INET6;
                    const Q_IPV6ADDR bytes = found.toIPv6Address();
                    std::memcpy(&v6->sin6_addr, bytes.c, sizeof bytes.c);
                    v6->sin6_scope_id = found.scopeId().toUInt();
                    address.length = sizeof(sockaddr_in6);
                }
                addresses.push_back(address);
            }
    }
    events_.OnHostLookedUp(ticket, std::move(addresses));
}

void QtOrbitalLoop::Post(std::function<void()> task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

bool QtOrbitalLoop::OnLoopThread() const { return QThread::currentThread() == thread(); }
