#include "app/frame/SystemClockWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

SystemClockWatcher::SystemClockWatcher(QObject* parent, const QString& zoneFile) : QObject(parent)
{
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        Arm();
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { OnClockReadable(); });
    }
    zoneWatcher_ = new QFileSystemWatcher(this);
    if (QFileInfo::exists(zoneFile))
        zoneWatcher_->addPath(zoneFile);
    connect(zoneWatcher_, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { OnZoneFileChanged(path); });
}

SystemClockWatcher::~SystemClockWatcher()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void SystemClockWatcher::Arm()
{
    // An absolute expiry far away: it never fires, only a clock step cancels it.
    itimerspec spec{};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void SystemClockWatcher::OnClockReadable()
{
    uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    const int error = n < 0 ? errno : 0;
    if (error == EAGAIN || error == EINTR)
        return;
    // ECANCELED: the clock was set. The timer must be armed again either way.
    Arm();
    if (error == ECANCELED)
        emit timeChanged();
}

void SystemClockWatcher::OnZoneFileChanged(const QString& path)
{
    // Tools replace the file (or the link) rather than write it: watch the new one.
    if (!zoneWatcher_->files().contains(path) && QFileInfo::exists(path))
        zoneWatcher_->addPath(path);
    emit timeChanged();
}
