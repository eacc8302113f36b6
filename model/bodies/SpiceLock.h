#pragma once
// The process-wide lock under which every call into the SPICE layer runs.
//
// The SPICE layer keeps global state (loaded kernels, the pending failure), so
// a call and the failed_c / getmsg_c / reset_c that read its outcome must run
// without another thread's calls in between. The lock is re-entrant: a body's
// look angles hold it and call the Sun vector, which takes it again. It is
// taken innermost, after a view's own locks. It exists from first use (before
// start-up) to the end of the process.

#include <mutex>

std::recursive_mutex& SpiceLock();

// Holds SpiceLock for a scope.
class SpiceLockGuard {
public:
    SpiceLockGuard() : guard_(SpiceLock()) {}
    SpiceLockGuard(const SpiceLockGuard&) = delete;
    SpiceLockGuard& operator=(const SpiceLockGuard&) = delete;

private:
    std::lock_guard<std::recursive_mutex> guard_;
};
