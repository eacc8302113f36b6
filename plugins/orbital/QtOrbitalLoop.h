#pragma once
// The Orbital plug-in's loop on Qt: socket notifiers and timers of the thread
// that creates it (the host's user-interface thread), and host-name look-ups
// on module threads. Owned by the rotor object; destroying it drops every
// pending notification, timer, look-up answer and posted task, so none can
// reach a destroyed object, however many rotor objects the process holds.
//
// Look-ups run getaddrinfo on a module thread rather than in a library of
// Qt's: such a library, loaded for the plug-in alone, would be unloaded with
// it while its own look-up thread still runs; a module thread keeps the
// plug-in loaded until it has ended.

#include "plugins/orbital/OrbitalLoop.h"

#include <QObject>

#include <array>
#include <memory>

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

    // What a look-up thread reaches the loop through; null once the loop is gone.
    struct Guard;

private:
    OrbitalLoopEvents& events_;
    int fd_ = -1;
    QSocketNotifier* read_;
    QSocketNotifier* write_;
    std::array<QTimer*, kOrbitalTimerCount> timers_{};
    std::shared_ptr<Guard> guard_;
};
