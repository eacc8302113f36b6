#pragma once
// A gate that holds a rotor call as a slow or hung rotor would, and a
// watchdog that opens it after a limit, so that a test whose caller waits
// for the held call fails instead of hanging.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the calls that pass it while held, as a slow or hung rotor holds
// its caller.
class RotorCallGate {
public:
    void Hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
        waiting_ = 0;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    bool Held() const
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // True once a call waits at the gate; false when none came in time.
    bool WaitForCaller(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return waiting_ > 0; });
    }
    void Pass()
    {
        std::unique_lock lock(mutex_);
        if (!held_)
            return;
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        --waiting_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int waiting_ = 0;
};

// Opens a gate after `limit` unless disarmed first, so that a caller that
// waits for the held call fails its test instead of hanging it.
class GateWatchdog {
public:
    GateWatchdog(RotorCallGate& gate, std::chrono::milliseconds limit)
        : thread_([this, &gate, limit] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, limit, [this] { return disarmed_; })) {
                  fired_ = true;
                  gate.Open();
              }
          })
    {
    }
    ~GateWatchdog()
    {
        Disarm();
        thread_.join();
    }
    void Disarm()
    {
        std::lock_guard lock(mutex_);
        disarmed_ = true;
        changed_.notify_all();
    }
    // True when it had to open the gate: something waited for the held call.
    bool Fired()
    {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool disarmed_ = false;
    bool fired_ = false;
    std::thread thread_;
};
