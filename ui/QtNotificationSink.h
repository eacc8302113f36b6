#pragma once
// The engine's notification sink in the Qt program: every notification
// becomes a private message posted to the main frame, its text carried by
// value (a std::string payload, UTF-8) and a usage notification's pending
// mark as its payload (dropped with the message), except "GP data changed", which goes
// to the application through the handler given (the application queues it
// once however many arrive before it is handled).
//
// Threads: Post runs on any thread and never blocks beyond the target's
// short lock. After the frame's target closes, notifications are dropped.

#include "ui/PrivateMessages.h"
#include "model/core/Notifications.h"

#include <functional>

class QtNotificationSink final : public NotificationSink {
public:
    QtNotificationSink(MessageTargetPtr frame, std::function<void()> gpDataChanged);
    void Post(Notification notification) override;

private:
    MessageTargetPtr frame_;
    std::function<void()> gpDataChanged_;
};
