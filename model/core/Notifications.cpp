#include "model/core/Notifications.h"

#include "model/core/Report.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<std::shared_ptr<NotificationSink>>& Sink()
{
    // Never destroyed: objects released by other statics while the process
    // exits still post through it.
    static auto* sink = new std::atomic<std::shared_ptr<NotificationSink>>();
    return *sink;
}

} // namespace

void AttachNotificationSink(std::shared_ptr<NotificationSink> sink) { Sink().store(std::move(sink)); }

std::shared_ptr<NotificationSink> AttachedNotificationSink() { return Sink().load(); }

bool PostNotification(Notification notification)
{
    const std::shared_ptr<NotificationSink> sink = Sink().load();
    if (!sink)
        return false;
    sink->Post(std::move(notification));
    return true;
}

void PostGPDataChanged() { PostNotification({UWM_GP_DATA_CHANGED, 0, 0, {}}); }

void PostObjectUsageChanged(uint32_t objectId, int32_t referenceCount)
{
    PostNotification({UWM_OBJECT_USAGE_CHANGED, objectId, referenceCount, {}});
}

void PostObserverUsageChanged(uint32_t observerId, int32_t count)
{
    PostNotification({UWM_OBSERVER_USAGE_CHANGED, observerId, count, {}});
}

void PostHorizonMasksLoaded() { PostNotification({UWM_HORIZON_MASKS_LOADED, 0, 0, {}}); }

void PostMessageText(const std::string& text, MessageSeverity severity)
{
    PostNotification({UWM_LOG_MESSAGE, 0, static_cast<int64_t>(severity), text});
}

void ReportInformation(const std::string& text) { PostMessageText(text, MessageSeverity::Information); }
void ReportWarning(const std::string& text) { PostMessageText(text, MessageSeverity::Warning); }
void ReportError(const std::string& text) { PostMessageText(text, MessageSeverity::Error); }
void ReportSpaceWeather(const std::string& text) { PostMessageText(text, MessageSeverity::SpaceWeather); }

void SetStatusText(const std::string& text) { PostNotification({UWM_SET_STATUS_TEXT, 0, 0, text}); }
