#include "model/core/Notifications.h"

#include "model/core/Report.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

std::atomic<std::shared_ptr<NotificationSink>>& Sink()
{
    // Never destroyed: objects released by other statics while the process
    // exits still post through it.
    static auto* sink = new std::atomic<std::shared_ptr<NotificationSink>>();
    return *sink;
}

// Whether a sink is attached, read without the sink's own lock: every
// reference taken or given back on a shared object asks, on every thread,
// and with no sink (the tools, the benchmarks, a program's last moments)
// that is all it costs.
std::atomic<bool> g_sinkAttached{false};

// The usage notifications on their way, one per object and kind, with the
// latest count. An entry travels with its notification (Notification::
// pending) and leaves the table when the receiver takes it or when the
// notification is dropped, whichever comes first.
class UsageQueue {
public:
    void Post(uint32_t message, uint32_t id, int32_t count)
    {
        if (!g_sinkAttached.load(std::memory_order_acquire))
            return;
        if (Update(message, id, count))
            return;
        // Made outside the lock: its deleter takes the lock.
        std::shared_ptr<Entry> entry(new Entry{message, id, count}, [this](Entry* gone) { Forget(gone); });
        {
            std::lock_guard lock(mutex_);
            const auto [it, added] = waiting_.try_emplace(Key(message, id), entry.get());
            if (!added) {
                it->second->count = count;
                return;
            }
        }
        PostNotification({message, id, count, {}, std::move(entry)});
    }

    int32_t Take(uint32_t message, uint32_t id, int32_t posted)
    {
        std::lock_guard lock(mutex_);
        const auto it = waiting_.find(Key(message, id));
        if (it == waiting_.end())
            return posted;
        const int32_t count = it->second->count;
        waiting_.erase(it);
        return count;
    }

    // A new sink has nothing queued.
    void Clear()
    {
        std::lock_guard lock(mutex_);
        waiting_.clear();
    }

private:
    struct Entry {
        uint32_t message;
        uint32_t id;
        int32_t count;
    };
    // True when a notification of the object is queued: it takes the count.
    bool Update(uint32_t message, uint32_t id, int32_t count)
    {
        std::lock_guard lock(mutex_);
        const auto it = waiting_.find(Key(message, id));
        if (it == waiting_.end())
            return false;
        it->second->count = count;
        return true;
    }
    static uint64_t Key(uint32_t message, uint32_t id) { return (uint64_t{message} << 32) | id; }

    void Forget(Entry* gone)
    {
        {
            std::lock_guard lock(mutex_);
            const auto it = waiting_.find(Key(gone->message, gone->id));
            if (it != waiting_.end() && it->second == gone)
                waiting_.erase(it);
        }
        delete gone;
    }

    std::mutex mutex_;
    std::unordered_map<uint64_t, Entry*> waiting_;
};

UsageQueue& Usage()
{
    // Never destroyed, like the sink: entries may go while the process exits.
    static auto* usage = new UsageQueue();
    return *usage;
}

} // namespace

void AttachNotificationSink(std::shared_ptr<NotificationSink> sink)
{
    Usage().Clear();
    g_sinkAttached.store(sink != nullptr, std::memory_order_release);
    Sink().store(std::move(sink));
}

std::shared_ptr<NotificationSink> AttachedNotificationSink() { return Sink().load(); }

bool PostNotification(Notification notification)
{
    const std::shared_ptr<NotificationSink> sink = Sink().load();
    if (!sink)
        return false;
    sink->Post(std::move(notification));
    return true;
}

void PostGPDataChanged() { PostNotification({UWM_GP_DATA_CHANGED, 0, 0, {}, {}}); }

void PostObjectUsageChanged(uint32_t objectId, int32_t referenceCount)
{
    Usage().Post(UWM_OBJECT_USAGE_CHANGED, objectId, referenceCount);
}

void PostObserverUsageChanged(uint32_t observerId, int32_t count)
{
    Usage().Post(UWM_OBSERVER_USAGE_CHANGED, observerId, count);
}

int32_t TakeObjectUsage(uint32_t objectId, int32_t posted)
{
    return Usage().Take(UWM_OBJECT_USAGE_CHANGED, objectId, posted);
}

int32_t TakeObserverUsage(uint32_t observerId, int32_t posted)
{
    return Usage().Take(UWM_OBSERVER_USAGE_CHANGED, observerId, posted);
}

void PostHorizonMasksLoaded() { PostNotification({UWM_HORIZON_MASKS_LOADED, 0, 0, {}, {}}); }

void PostMessageText(const std::string& text, MessageSeverity severity)
{
    PostNotification({UWM_LOG_MESSAGE, 0, static_cast<int64_t>(severity), text, {}});
}

void ReportInformation(const std::string& text) { PostMessageText(text, MessageSeverity::Information); }
void ReportWarning(const std::string& text) { PostMessageText(text, MessageSeverity::Warning); }
void ReportError(const std::string& text) { PostMessageText(text, MessageSeverity::Error); }
void ReportSpaceWeather(const std::string& text) { PostMessageText(text, MessageSeverity::SpaceWeather); }

void SetStatusText(const std::string& text) { PostNotification({UWM_SET_STATUS_TEXT, 0, 0, text, {}}); }
