#pragma once
// The texts the engine's reports post, kept in order, for tests that read
// what was reported (attach it with AttachNotificationSink).

#include "model/core/Notifications.h"

#include <mutex>
#include <string>
#include <vector>

class KeptReports : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(notification.text);
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};
