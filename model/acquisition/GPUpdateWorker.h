#pragma once
// The gate and thread of element-set updates: at most one update or file
// import runs at a time, each on a thread of its own that is joined, never
// detached. A request made while one runs is refused with the warning 61338;
// shutdown refuses new work, cancels the running update and waits for it.
//
// Threads: Start*, IsIdle and WaitUntilIdle may be called from any thread
// (normally the user-interface thread); Shutdown once, at exit.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CCelestrak;

// An auto-reset event: Set leaves it signalled until one Wait or TryWait
// takes the signal.
class AutoResetEvent {
public:
    explicit AutoResetEvent(bool signalled) : signalled_(signalled) {}
    void Set();
    // Takes the signal when it is set; never waits.
    bool TryWait();
    // Takes the signal, waiting at most timeout; false on time-out.
    bool Wait(std::chrono::milliseconds timeout);
    // Waits until the event is signalled without taking the signal.
    bool WaitUntilSet(std::chrono::milliseconds timeout) const;
    bool IsSet() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool signalled_;
};

class GPUpdateWorker {
public:
    explicit GPUpdateWorker(CCelestrak& updater);
    // Shuts down.
    ~GPUpdateWorker();
    GPUpdateWorker(const GPUpdateWorker&) = delete;
    GPUpdateWorker& operator=(const GPUpdateWorker&) = delete;

    // Starts CCelestrak::UpdateGPData on a new thread. False without a message
    // after Shutdown; false with 61338 while an update or import runs.
    bool StartUpdate();
    // Starts CCelestrak::ImportFiles on the list the same way; an empty list
    // starts nothing and returns false.
    bool StartFileImport(const std::string& fileList);
    // The same for paths given one by one (a path may hold a comma); a list
    // without a non-blank path starts nothing and returns false.
    bool StartFileImport(const std::vector<std::string>& paths);

    bool IsIdle() const { return idle_.IsSet(); }
    // True once no update runs (the idle signal is left for the next start).
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // Refuses new work, cancels a running update and joins its thread.
    void Shutdown();

private:
    template <class Work>
    bool Start(Work work);

    CCelestrak& updater_;
    AutoResetEvent idle_{true};
    std::mutex threadMutex_;
    std::thread thread_;
    bool shuttingDown_ = false;
};
