#pragma once
// The posting layer: private messages between workers, windows and the
// application, carried by one Qt event type. A message is its number (the
// UWM_* constants of model/core/Messages.h and ui/AppMessages.h), two
// word-sized parameters and, where the message carries data, a payload held
// by value inside the event. The payload is destroyed with the event: after
// the receiver handled it, or unhandled when the receiver is gone or the post
// is refused, so nothing is leaked and nothing is freed twice.
//
// Receivers override QObject::customEvent and look for PrivateMessageEvent.
// Posts from any thread go through a MessageTarget, which the receiver closes
// before it is destroyed; posts after that are refused (payload dropped).
// Events from one thread to one receiver arrive in posting order.

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>
#include <utility>

using WParam = uintptr_t;
using LParam = intptr_t;

// A move-only value of any type.
class MessagePayload {
public:
    MessagePayload() = default;
    MessagePayload(MessagePayload&&) noexcept = default;
    MessagePayload& operator=(MessagePayload&&) noexcept = default;

    template <class T>
    static MessagePayload Of(T value)
    {
        MessagePayload payload;
        payload.holder_ = std::make_unique<Holder<T>>(std::move(value));
        return payload;
    }

    bool IsEmpty() const { return !holder_; }
    // The value when the payload holds a T, else null.
    template <class T>
    T* Get() const
    {
        if (!holder_ || holder_->Type() != typeid(T))
            return nullptr;
        return &static_cast<Holder<T>*>(holder_.get())->value;
    }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
        virtual const std::type_info& Type() const = 0;
    };
    template <class T>
    struct Holder final : HolderBase {
        explicit Holder(T v) : value(std::move(v)) {}
        const std::type_info& Type() const override { return typeid(T); }
        T value;
    };
    std::unique_ptr<HolderBase> holder_;
};

class PrivateMessageEvent final : public QEvent {
public:
    // The one event type of the layer, registered with Qt on first use.
    static QEvent::Type EventType();

    PrivateMessageEvent(uint32_t message, WParam wParam, LParam lParam, MessagePayload payload = {});

    uint32_t Message() const { return message_; }
    WParam GetWParam() const { return wParam_; }
    LParam GetLParam() const { return lParam_; }
    MessagePayload& Payload() { return payload_; }
    template <class T>
    T* PayloadAs() const
    {
        return payload_.Get<T>();
    }

private:
    uint32_t message_;
    WParam wParam_;
    LParam lParam_;
    MessagePayload payload_;
};

// The event as a private message, or null.
PrivateMessageEvent* AsPrivateMessage(QEvent* event);

// Where posts from any thread reach one receiver. The receiver (or its owner)
// closes it on the receiver's thread before the receiver is destroyed.
class MessageTarget {
public:
    explicit MessageTarget(QObject* receiver) : receiver_(receiver) {}
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // Any thread. False, payload dropped, once the target is closed.
    bool Post(uint32_t message, WParam wParam = 0, LParam lParam = 0, MessagePayload payload = {});
    // After this no post reaches the receiver.
    void Close();
    bool IsOpen() const;

private:
    // Posters share it; only Close takes it alone, so posts from many
    // threads never wait for each other here.
    mutable std::shared_mutex mutex_;
    QObject* receiver_;
};
using MessageTargetPtr = std::shared_ptr<MessageTarget>;

// A member of a receiver: opens its target and closes it when the receiver's
// members are destroyed, before QObject's destructor throws away what is
// still queued.
class OwnedMessageTarget {
public:
    explicit OwnedMessageTarget(QObject* receiver) : target_(std::make_shared<MessageTarget>(receiver)) {}
    ~OwnedMessageTarget() { target_->Close(); }
    OwnedMessageTarget(const OwnedMessageTarget&) = delete;
    OwnedMessageTarget& operator=(const OwnedMessageTarget&) = delete;

    const MessageTargetPtr& Get() const { return target_; }
    MessageTarget* operator->() const { return target_.get(); }

private:
    MessageTargetPtr target_;
};

// Posts to a receiver that outlives every poster (the application object).
bool PostPrivateMessage(QObject* receiver, uint32_t message, WParam wParam = 0, LParam lParam = 0,
                        MessagePayload payload = {});

// Posts once: Qt's queues have no quota, so the retry of a full queue that
// the message layer of other systems needs never happens here.
bool PostMessageWithRetry(MessageTarget& target, uint32_t message, WParam wParam, LParam lParam);

// Work that must not run on the user-interface thread, answered there: Run
// hands work to Qt's global thread pool (which joins its threads at exit)
// and calls done with its result on the runner's thread, in the order the
// answers arrive. Destroying the runner drops the answers still to come:
// their work runs to its end on the pool, done is never called. work holds
// its inputs by value (references counted or copied); done is destroyed on
// the pool's thread when its answer is dropped. Runner's thread only.
class OffThreadRunner final : public QObject {
public:
    explicit OffThreadRunner(QObject* parent = nullptr);
    ~OffThreadRunner() override;

    template <class Result>
    void Run(std::function<Result()> work, std::function<void(Result)> done)
    {
        Start([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
            return [result = work(), done = std::move(done)]() mutable { done(std::move(result)); };
        });
    }
    // Work started whose answer has not been delivered yet.
    int Pending() const { return pending_; }

protected:
    void customEvent(QEvent* event) override;

private:
    // work runs on the pool and returns what runs here.
    void Start(std::function<std::function<void()>()> work);

    OwnedMessageTarget target_{this};
    int pending_ = 0;
};
