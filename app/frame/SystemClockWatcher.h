#pragma once
// Tells when the system clock is stepped or the local time zone changes, the
// two events after which every view rebuilds its times. A step is seen by a
// timerfd armed far in the future with cancel-on-set, which the kernel
// cancels whenever the realtime clock is set; a zone change by watching the
// zone file. User-interface thread.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

class SystemClockWatcher final : public QObject {
    Q_OBJECT
public:
    // zoneFile: the local zone's file (tests give their own).
    explicit SystemClockWatcher(QObject* parent = nullptr, const QString& zoneFile = QStringLiteral("/etc/localtime"));
    ~SystemClockWatcher() override;

    // False when the kernel gave no timerfd (steps are then not seen).
    bool IsWatchingClock() const { return fd_ >= 0; }

signals:
    void timeChanged();

private:
    void Arm();
    void OnClockReadable();
    void OnZoneFileChanged(const QString& path);

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* zoneWatcher_ = nullptr;
};
