/*
 * Gates background work with an auto-reset event that is signalled while no work runs. A start
 * takes the signal and the new thread sets it again when its work returns, so a cleared event
 * means busy. The mutex threadMutex_ guards the thread object and the shutdown flag, and stays
 * held during joins.
 */
#include "model/acquisition/GPUpdateWorker.h"

#include "model/acquisition/Celestrak.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>

namespace {
}

void AutoResetEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    // Wakes all waiters because WaitUntilSet leaves the signal in place, so one Set can satisfy
    // several of them.
    changed_.notify_all();
}

bool AutoResetEvent::TryWait()
{
    std::lock_guard lock(mutex_);
    const bool was = signalled_;
    signalled_ = false;
    return was;
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate also covers a signal set before the call and spurious wake-ups.
    if (!changed_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

bool AutoResetEvent::WaitUntilSet(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return signalled_; });
}

bool AutoResetEvent::IsSet() const
{
    std::lock_guard lock(mutex_);
    return signalled_;
}

GPUpdateWorker::GPUpdateWorker(CCelestrak& updater) : updater_(updater) {}

GPUpdateWorker::~GPUpdateWorker()
{
    Shutdown();
}

template <class Work>
bool GPUpdateWorker::Start(Work work)
{
    std::lock_guard lock(threadMutex_);
    if (shuttingDown_)
        return false;
    if (!idle_.TryWait()) {
        ReportWarning(LoadStringText(IDS_GP_ALREADY_UPDATING));
        return false;
    }
    // The previous thread has signalled and is about to end.
    if (thread_.joinable())
        thread_.join();
    try {
        thread_ = std::thread([this, work = std::move(work)] {
            work();
            idle_.Set();
        });
    } catch (const std::system_error&) {
        // No thread exists to set the signal, so without this later starts would be refused as
        // busy.
        idle_.Set();
        return false;
    }
    return true;
}

bool GPUpdateWorker::StartUpdate()
{
    return Start([this] { updater_.UpdateGPData(); });
}

bool GPUpdateWorker::StartFileImport(const std::string& fileList)
{
    {
        std::lock_guard lock(threadMutex_);
        if (shuttingDown_)
            return false;
    }
    // A list such as " , ," names no file and returns before the idle signal is taken.
    if (fileList.find_first_not_of(" \t,") == std::string::npos)
        return false;
    return Start([this, fileList] { updater_.ImportFiles(fileList); });
}

bool GPUpdateWorker::StartFileImport(const std::vector<std::string>& paths)
{
    {
        std::lock_guard lock(threadMutex_);
        if (shuttingDown_)
            return false;
    }
    if (std::none_of(paths.begin(), paths.end(),
                     [](const std::string& path) { return path.find_first_not_of(" \t") != std::string::npos; }))
        return false;
    // Captures a copy, since the caller's vector may be gone while the thread runs.
    return Start([this, paths] { updater_.ImportFiles(paths); });
}

bool GPUpdateWorker::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    return idle_.WaitUntilSet(timeout);
}

void GPUpdateWorker::Shutdown()
{
    std::lock_guard lock(threadMutex_);
    shuttingDown_ = true;
    // Cancelling comes before the join, which otherwise would wait for the work's full length. A
    // repeated call finds no joinable thread.
    updater_.Cancel();
    if (thread_.joinable())
        thread_.join();
}
