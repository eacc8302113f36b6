/*
 * Routes engine notifications by message number. A GP data change calls the handler and ends
 * there; the others are posted to the frame's target with the payload that suits them. Log lines
 * may also be echoed to standard error.
 */
#include "ui/QtNotificationSink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// SKYVANE_LOG_TO_STDERR=1 copies every line of the message log to standard
// error too, for scripts and tests that run the program without looking at
// its window.
bool LogToStandardError()
{
    // Read once, at the first log message; later changes to the environment have no effect.
    static const bool enabled = [] {
        const char* value = std::getenv("SKYVANE_LOG_TO_STDERR");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

const char* SeverityName(std::int64_t severity)
{
    switch (static_cast<MessageSeverity>(severity)) {
    case MessageSeverity::Information: return "information";
    case MessageSeverity::Warning: return "warning";
    case MessageSeverity::Error: return "error";
    case MessageSeverity::SpaceWeather: return "space weather";
    }
    // Reached by a number that matches no severity, since the cast checks nothing.
    return "message";
}

} // namespace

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
    // Must precede the payload step, which moves the text away. It also runs without a frame.
    if (notification.message == UWM_LOG_MESSAGE && LogToStandardError())
        std::fprintf(stderr, "skyvane: %s: %s\n", SeverityName(notification.lParam), notification.text.c_str());
    if (!frame_)
        return;
    MessagePayload payload;
    // The text wins for these two messages; a pending mark is then left behind and goes with the
    // notification.
    if (notification.message == UWM_LOG_MESSAGE || notification.message == UWM_SET_STATUS_TEXT)
        payload = MessagePayload::Of(std::move(notification.text));
    else if (notification.pending)
        payload = MessagePayload::Of(std::move(notification.pending));
    frame_->Post(notification.message, static_cast<WParam>(notification.wParam),
                 static_cast<LParam>(notification.lParam), std::move(payload));
}
