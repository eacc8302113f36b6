#pragma once
// The receiver of the time-synchronisation helper's events. The helper's
// proxy fires them on its reader thread; a relay (MakeChronolinkSinkRelay)
// copies every value and queues the call to ChronolinkSink, which lives on the
// user-interface thread and hands it to the results receiver (the time-
// synchronisation tool). Calls queued for a sink that is gone are dropped.
//
// Thread safety: ChronolinkSink and its receiver belong to the user-interface
// thread; the relay may be called from any thread while the sink exists.

#include "timeserver/proxy/SynchInterfaces.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

// One successful exchange as the tool shows it: the four times already in the
// user's formats, delay and offset in seconds.
struct ChronolinkTimes {
    std::uint8_t leapIndicator = 0;
    std::uint8_t stratum = 0;
    std::array<QString, 4> times;  // originate, receive, transmit, destination
    double roundTripDelay = 0;
    double localClockOffset = 0;
};

// What receives the events (user-interface thread).
class ChronolinkResults {
public:
    virtual ~ChronolinkResults() = default;
    virtual void OnSyncPassed(const ChronolinkTimes& result) = 0;
    virtual void OnSyncChecked(const ChronolinkTimes& result) = 0;
    virtual void OnSyncFailed(std::int32_t code, const QString& text) = 0;
};

class ChronolinkSink final : public QObject {
    Q_OBJECT
public:
    explicit ChronolinkSink(QObject* parent = nullptr) : QObject(parent) {}

    // The receiver (null: events are dropped). It must be a QObject too, so
    // that the sink notices when it goes.
    void SetReceiver(ChronolinkResults* receiver, QObject* receiverObject);

    void SyncPassed(const ChronolinkTimes& result);
    void SyncChecked(const ChronolinkTimes& result);
    void SyncFailed(std::int32_t code, const QString& text);

private:
    ChronolinkResults* Receiver() const { return receiverObject_ ? receiver_ : nullptr; }

    ChronolinkResults* receiver_ = nullptr;
    QPointer<QObject> receiverObject_;
};

// An event interface for the proxy that queues each event to `sink`. The sink
// must outlive every proxy the relay is advised on.
ComPtr<_ISynchEvents> MakeChronolinkSinkRelay(ChronolinkSink* sink);
