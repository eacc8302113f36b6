#pragma once
// What a view's downloads read from the application, installed once for the
// process: the profile they take hosts, HTTP and security settings and
// stored credentials from, and (for tests) HTTP options of their own. The
// views that download (the decays table, the space-weather view and alerts)
// each keep one DownloadEnvironmentSlot.
//
// Threads: the application sets a slot on the user-interface thread at
// start and end; downloads read a copy from any thread.

#include "model/acquisition/Http.h"

#include <functional>
#include <mutex>

class ProfileStore;

struct DownloadEnvironment {
    ProfileStore* profile = nullptr; // null: no downloads
    // Replaces the HTTP options read from the profile (tests route the
    // services' hosts to a local server); the cancel flag is always the
    // download's own.
    std::function<HttpOptions()> httpOptions;
};

// One process-wide environment behind a mutex.
class DownloadEnvironmentSlot {
public:
    void Set(DownloadEnvironment environment)
    {
        std::lock_guard lock(mutex_);
        environment_ = std::move(environment);
    }
    DownloadEnvironment Current() const
    {
        std::lock_guard lock(mutex_);
        return environment_;
    }

private:
    mutable std::mutex mutex_;
    DownloadEnvironment environment_;
};
