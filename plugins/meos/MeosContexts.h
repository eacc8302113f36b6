#pragma once
// What the MEOS plug-in object shares with its two worker threads: one
// context per thread (WriteInfo for commands, ReadInfo for telemetry), held
// by the object and by the thread; the last holder frees it.
//
// A thread reaches the object only through WithOwner, under the context's
// owner lock and only while the context still names an owner. Clearing the
// owner under that lock (restart, destruction) therefore guarantees that no
// call into the object is running or will start. Lock order: a context's
// owner lock before the object's settings or position lock, never the
// opposite.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

// What the threads call on the plug-in object; texts are UTF-8.
class MeosOwner {
public:
    virtual void ReportInformation(const std::string& text) = 0;
    virtual void ReportWarning(const std::string& text) = 0;
    virtual void ReportError(const std::string& text) = 0;
    virtual void SetReportedPosition(double azimuthDegrees, double elevationDegrees) = 0;
    virtual std::string GetLogFolder() const = 0;

protected:
    ~MeosOwner() = default;
};

// Where the unit is, copied from the object's settings when a context is made.
struct MeosConnection {
    std::string host;   // host name or IPv4 address, UTF-8
    std::uint16_t port = 0; // 0: 443 with SSL, 80 without
    bool ssl = false;
    std::string caFile; // PEM file trusted in place of the system's bundle; empty: the system's
};

class MeosContext {
public:
    MeosContext(MeosOwner* owner, MeosConnection connection) : connection_(std::move(connection)), owner_(owner) {}
    MeosContext(const MeosContext&) = delete;
    MeosContext& operator=(const MeosContext&) = delete;

    const MeosConnection& Connection() const { return connection_; }

    // Runs f(owner) under the owner lock while there is an owner; false when
    // the context was detached.
    template <class F>
    bool WithOwner(F&& f)
    {
        std::lock_guard lock(ownerMutex_);
        if (!owner_)
            return false;
        f(*owner_);
        return true;
    }
    void Detach()
    {
        std::lock_guard lock(ownerMutex_);
        owner_ = nullptr;
    }
    // Held by the object while it changes what its threads may use (the
    // host's feedback interface).
    std::mutex& OwnerLock() { return ownerMutex_; }

    // The stop event (manual reset).
    void SetStop()
    {
        {
            std::lock_guard lock(eventMutex_);
            if (!stop_)
                stoppedAt_ = std::chrono::steady_clock::now();
            stop_ = true;
        }
        eventChanged_.notify_all();
    }
    // How long ago the stop event was first set; zero while it is not.
    std::chrono::steady_clock::duration SinceStop() const
    {
        std::lock_guard lock(eventMutex_);
        return stop_ ? std::chrono::steady_clock::now() - stoppedAt_ : std::chrono::steady_clock::duration::zero();
    }
    bool StopSet() const
    {
        std::lock_guard lock(eventMutex_);
        return stop_;
    }
    // Waits up to `limit` for the stop event; true when it is set.
    bool WaitStop(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(eventMutex_);
        return eventChanged_.wait_for(lock, limit, [this] { return stop_; });
    }

protected:
    mutable std::mutex eventMutex_;
    std::condition_variable eventChanged_;
    bool stop_ = false;
    std::chrono::steady_clock::time_point stoppedAt_;

private:
    const MeosConnection connection_;
    std::mutex ownerMutex_;
    MeosOwner* owner_;
};

// One queued request: the path ("/json-rpc") and the request's JSON text.
struct WriteCommand {
    std::string path;
    std::string request;
};

// First in, first out, under its own lock.
class WriteCommandList {
public:
    void Push(WriteCommand command)
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    bool Pop(WriteCommand& command)
    {
        std::lock_guard lock(mutex_);
        if (commands_.empty())
            return false;
        command = std::move(commands_.front());
        commands_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<WriteCommand> commands_;
};

// The command thread's context.
class WriteInfo : public MeosContext {
public:
    using MeosContext::MeosContext;

    WriteCommandList commands;

    // The command event (automatic reset).
    void SignalCommand()
    {
        {
            std::lock_guard lock(eventMutex_);
            command_ = true;
        }
        eventChanged_.notify_all();
    }
    enum class Wake { Command, Stop };
    // Waits without limit for the command or the stop event. A set command
    // event is taken first (and reset), so that commands queued before a
    // stop still go out on a connection that works.
    Wake WaitForCommandOrStop()
    {
        std::unique_lock lock(eventMutex_);
        eventChanged_.wait(lock, [this] { return command_ || stop_; });
        if (command_) {
            command_ = false;
            return Wake::Command;
        }
        return Wake::Stop;
    }

private:
    bool command_ = false;
};

// The telemetry thread's context.
class ReadInfo : public MeosContext {
public:
    using MeosContext::MeosContext;
};
