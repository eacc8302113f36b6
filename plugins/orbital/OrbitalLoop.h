#pragma once
// What the Orbital plug-in needs of the thread that created it (the host's
// user-interface thread): socket readiness, three timers, an asynchronous
// host-name lookup and a way to hand work to that thread. The plug-in object
// owns its loop, so no notification or timer can reach it once it is gone.
// The plug-in builds it on Qt (QtOrbitalLoop); tests without Qt use a poll()
// loop of their own. Plain C++.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class OrbitalTimer { Telemetry, Position, Reconnect };
inline constexpr int kOrbitalTimerCount = 3;

struct OrbitalAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// What a loop delivers, always on its own thread.
class OrbitalLoopEvents {
public:
    virtual void OnSocketReadable() = 0;
    virtual void OnSocketWritable() = 0;
    virtual void OnTimer(OrbitalTimer timer) = 0;
    // The answer to LookupHost: the addresses of the name, none when it does
    // not resolve.
    virtual void OnHostLookedUp(std::uint64_t ticket, std::vector<OrbitalAddress> addresses) = 0;

protected:
    ~OrbitalLoopEvents() = default;
};

class OrbitalLoop {
public:
    virtual ~OrbitalLoop() = default;

    // Loop thread only. Watches `fd` (-1: nothing) for reading and writing;
    // a call with another descriptor forgets the earlier one first.
    virtual void WatchSocket(int fd, bool read, bool write) = 0;
    // Loop thread only. Starting a running timer restarts it.
    virtual void StartTimer(OrbitalTimer timer, std::chrono::milliseconds period) = 0;
    virtual void StopTimer(OrbitalTimer timer) = 0;
    virtual bool TimerRunning(OrbitalTimer timer) const = 0;
    // Loop thread only. Resolves `name` without blocking the thread; the
    // answer comes through OnHostLookedUp with the same ticket.
    virtual void LookupHost(const std::string& name, std::uint64_t ticket) = 0;

    // Any thread: runs `task` on the loop thread later. Tasks still waiting
    // when the loop is destroyed are dropped.
    virtual void Post(std::function<void()> task) = 0;
    virtual bool OnLoopThread() const = 0;
};

using OrbitalLoopFactory = std::function<std::unique_ptr<OrbitalLoop>(OrbitalLoopEvents& events)>;
