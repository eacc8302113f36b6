#pragma once
// Progress and cancellation for long loads and downloads, in place of pumping
// window messages.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

// Called with the work done so far and the total (total 0 when unknown) and a
// short description of the stage. Returns false to ask the work to stop.
using ProgressCallback = std::function<bool(int64_t done, int64_t total, std::string_view stage)>;

// Set once by whoever wants the work to stop (shutdown); read by the worker.
class CancelFlag {
public:
    void Cancel() { cancelled_.store(true, std::memory_order_release); }
    void Reset() { cancelled_.store(false, std::memory_order_release); }
    bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

// True when the work may go on: no callback, or the callback agrees.
inline bool ReportProgress(const ProgressCallback& callback, int64_t done, int64_t total, std::string_view stage = {})
{
    return !callback || callback(done, total, stage);
}
