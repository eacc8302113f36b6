#pragma once
// What the engine posts to the user-interface thread. The application attaches
// one sink that queues each notification to its own thread; with no sink
// attached a notification is dropped. Posting never blocks and may happen on any
// thread; payloads travel by value.

#include "model/core/Messages.h"

#include <cstdint>
#include <memory>
#include <string>

enum class MessageSeverity : int32_t {
    Information = 1,
    Warning = 2,
    Error = 3,
    SpaceWeather = 4,
};

struct Notification {
    uint32_t message = 0; // one of the UWM_* numbers
    uint64_t wParam = 0;  // object id, or 0
    int64_t lParam = 0;   // severity or count, or 0
    std::string text;     // log or status text (UTF-8), else empty
    // Kept by the sink with what it queues and dropped once that is handled
    // or thrown away (a usage notification's place in the queue); may be null.
    std::shared_ptr<void> pending;
};

class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    // Called on the posting thread; must queue and return at once.
    virtual void Post(Notification notification) = 0;
};

// Replaces the attached sink (null detaches). Thread-safe.
void AttachNotificationSink(std::shared_ptr<NotificationSink> sink);
std::shared_ptr<NotificationSink> AttachedNotificationSink();

// True when a sink took the notification.
bool PostNotification(Notification notification);

void PostGPDataChanged();
// The users' count of an object (references that are not holds) after a
// change. While one notification of the object is queued, further changes
// only replace the count it delivers: the receiver takes the latest with
// TakeObjectUsage, so it hears of each object at most once per turn of its
// event loop however often the count moves.
void PostObjectUsageChanged(uint32_t objectId, int32_t referenceCount);
void PostObserverUsageChanged(uint32_t observerId, int32_t count);
// On receiving a usage notification: the latest count of the object, or
// posted when none is waiting (a notification made by hand). Later changes
// post a new notification.
int32_t TakeObjectUsage(uint32_t objectId, int32_t posted);
int32_t TakeObserverUsage(uint32_t observerId, int32_t posted);
void PostHorizonMasksLoaded();
