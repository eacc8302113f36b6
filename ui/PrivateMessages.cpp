/*
 * Wraps a message in a Qt event and queues it for a receiver living on another thread or the same
 * one. MessageTarget puts a lock between posters and the receiver's end, while PostPrivateMessage
 * goes without it. OffThreadRunner builds on the target: Start counts the work and sends it to the
 * pool, the pool's thread posts the answer back, and customEvent counts it off and runs it.
 */
#include "ui/PrivateMessages.h"

#include "ui/AppMessages.h"

#include <QCoreApplication>
#include <QThreadPool>

QEvent::Type PrivateMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PrivateMessageEvent::PrivateMessageEvent(uint32_t message, WParam wParam, LParam lParam, MessagePayload payload)
    : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam), payload_(std::move(payload))
{
}

PrivateMessageEvent* AsPrivateMessage(QEvent* event)
{
    if (!event || event->type() != PrivateMessageEvent::EventType())
        return nullptr;
    return static_cast<PrivateMessageEvent*>(event);
}

bool MessageTarget::Post(uint32_t message, WParam wParam, LParam lParam, MessagePayload payload)
{
    // Built before the lock: the payload goes with the event either way.
    auto* event = new PrivateMessageEvent(message, wParam, lParam, std::move(payload));
    // Held until the event is queued, so Close cannot return between the null check and postEvent.
    std::shared_lock lock(mutex_);
    if (!receiver_) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(receiver_, event);
    return true;
}

void MessageTarget::Close()
{
    // Waits for posts that have already taken the shared lock; their events are queued before the
    // receiver is cleared.
    std::unique_lock lock(mutex_);
    receiver_ = nullptr;
}

bool MessageTarget::IsOpen() const
{
    std::shared_lock lock(mutex_);
    return receiver_ != nullptr;
}

bool PostPrivateMessage(QObject* receiver, uint32_t message, WParam wParam, LParam lParam, MessagePayload payload)
{
    auto* event = new PrivateMessageEvent(message, wParam, lParam, std::move(payload));
    if (!receiver) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(receiver, event);
    return true;
}

bool PostMessageWithRetry(MessageTarget& target, uint32_t message, WParam wParam, LParam lParam)
{
    return target.Post(message, wParam, lParam);
}

OffThreadRunner::OffThreadRunner(QObject* parent) : QObject(parent) {}

OffThreadRunner::~OffThreadRunner() = default;

void OffThreadRunner::Start(std::function<std::function<void()>()> work)
{
    ++pending_;
    // The task holds the shared target and not the runner, which may be destroyed while work still
    // runs.
    QThreadPool::globalInstance()->start([target = target_.Get(), work = std::move(work)]() mutable {
        std::function<void()> answer = work();
        target->Post(UWM_OFF_THREAD_ANSWER, 0, 0, MessagePayload::Of(std::move(answer)));
    });
}

void OffThreadRunner::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (!message || message->Message() != UWM_OFF_THREAD_ANSWER) {
        QObject::customEvent(event);
        return;
    }
    if (auto* answer = message->PayloadAs<std::function<void()>>()) {
        // Counted off before the call, so the answer sees Pending without itself and may start
        // more work.
        --pending_;
        (*answer)();
    }
}
