#pragma once
// The Orbital plug-in's loop on Qt: socket notifiers, timers and host-name
// look-ups of the thread that creates it (the host's user-interface thread).
// Owned by the rotor object; destroying it drops every pending notification,
// timer, look-up answer and posted task, so none can reach a destroyed
// object, however many rotor objects the process holds.

#include "plugins/orbital/OrbitalLoop.h"

#include <QObject>

#include <array>

class QHostInfo;
class QSocketNotifier;
class QTimer;

class QtOrbitalLoop final : public QObject, public OrbitalLoop {
    Q_OBJECT
public:
    explicit QtOrbitalLoop(OrbitalLoopEvents& events);
    ~QtOrbitalLoop() override;

    void WatchSocket(int fd, bool read, bool write) override;
    void StartTimer(OrbitalTimer timer, std::chrono::milliseconds period) override;
    void StopTimer(OrbitalTimer timer) override;
    bool TimerRunning(OrbitalTimer timer) const override;
    void LookupHost(const std::string& name, std::uint64_t ticket) override;
    void Post(std::function<void()> task) override;
    bool OnLoopThread() const override;

private:
    void LookedUp(std::uint64_t ticket, const QHostInfo& info);

    OrbitalLoopEvents& events_;
    int fd_ = -1;
    QSocketNotifier* read_;
    QSocketNotifier* write_;
    std::array<QTimer*, kOrbitalTimerCount> timers_{};
    int lookupId_ = -1;
};
