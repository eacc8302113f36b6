#include "ui/QtNotificationSink.h"

QtNotificationSink::QtNotificationSink(MessageTargetPtr frame, std::function<void()> gpDataChanged)
    : frame_(std::move(frame)), gpDataChanged_(std::move(gpDataChanged))
{
}

void QtNotificationSink::Post(Notification notification)
{
    if (notification.message == UWM_GP_DATA_CHANGED) {
        if (gpDataChanged_)
            gpDataChanged_();
        return;
    }
    if (!frame_)
        return;
    MessagePayload payload;
    if (notification.message == UWM_LOG_MESSAGE || notification.message == UWM_SET_STATUS_TEXT)
        payload = MessagePayload::Of(std::move(notification.text));
    frame_->Post(notification.message, static_cast<WParam>(notification.wParam),
                 static_cast<LParam>(notification.lParam), std::move(payload));
}
