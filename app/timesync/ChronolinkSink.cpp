/*
 * Carries the helper's events from the thread that raises them to the user-interface thread.
 * SinkRelay, a reference-counted COM object, copies the arguments into Qt values and queues a
 * lambda on the ChronolinkSink, whose methods forward to the receiver if it still exists.
 */
#include "app/timesync/ChronolinkSink.h"

#include <QMetaObject>

namespace {

QString ToQString(BSTR text)
{
    const std::u16string_view view = BstrView(text);
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

ChronolinkTimes CopyTimes(std::uint8_t leapIndicator, std::uint8_t stratum, BSTR originate, BSTR receive,
                          BSTR transmit, BSTR destination, double delay, double offset)
{
    ChronolinkTimes result;
    result.leapIndicator = leapIndicator;
    result.stratum = stratum;
    // The order is fixed by ChronolinkTimes::times, where readers find each time by position:
    // index 0 is originate, index 3 destination.
    result.times = {ToQString(originate), ToQString(receive), ToQString(transmit), ToQString(destination)};
    result.roundTripDelay = delay;
    result.localClockOffset = offset;
    return result;
}

// Lives on the heap only: the private destructor rules out local objects and outside deletes,
// leaving Release to end it.
class SinkRelay final : public _ISynchEvents {
public:
    explicit SinkRelay(ChronolinkSink* sink) : sink_(sink) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, DIID__ISynchEvents)) {
            *object = static_cast<_ISynchEvents*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ no longer exists after the delete.
        const ULONG left = refs_.Decrement();
        if (left == 0)
            delete this;
        return left;
    }

    // Reader thread: copies now, since the texts are the caller's.
    HRESULT SyncPassed(std::uint8_t li, std::uint8_t stratum, BSTR t1, BSTR t2, BSTR t3, BSTR t4, double delay,
                       double offset) override
    {
        ChronolinkTimes result = CopyTimes(li, stratum, t1, t2, t3, t4, delay, offset);
        // The lambda captures this local and the copied result, not the relay itself, so a queued
        // call still works after the relay's last Release.
        ChronolinkSink* sink = sink_;
        QMetaObject::invokeMethod(sink, [sink, result] { sink->SyncPassed(result); }, Qt::QueuedConnection);
        return S_OK;
    }
    HRESULT SyncChecked(std::uint8_t li, std::uint8_t stratum, BSTR t1, BSTR t2, BSTR t3, BSTR t4, double delay,
                        double offset) override
    {
        ChronolinkTimes result = CopyTimes(li, stratum, t1, t2, t3, t4, delay, offset);
        ChronolinkSink* sink = sink_;
        QMetaObject::invokeMethod(sink, [sink, result] { sink->SyncChecked(result); }, Qt::QueuedConnection);
        return S_OK;
    }
    HRESULT SyncFailed(SCODE code, BSTR text) override
    {
        const QString copy = ToQString(text);
        ChronolinkSink* sink = sink_;
        QMetaObject::invokeMethod(sink, [sink, code, copy] { sink->SyncFailed(code, copy); }, Qt::QueuedConnection);
        return S_OK;
    }

private:
    ~SinkRelay() = default;

    // Starts at one for the creator; MakeChronolinkSinkRelay passes that reference to the ComPtr
    // it returns.
    RefCount refs_{1};
    ChronolinkSink* const sink_;
};

}  // namespace

void ChronolinkSink::SetReceiver(ChronolinkResults* receiver, QObject* receiverObject)
{
    receiver_ = receiver;
    // Both arguments must stand for the same object: receiver_ is the one called, while the
    // QPointer turns null when the object is destroyed and so stops further calls.
    receiverObject_ = receiverObject;
}

void ChronolinkSink::SyncPassed(const ChronolinkTimes& result)
{
    // The receiver is looked up on delivery, not when the event was queued, so a change made in
    // between applies to events already waiting.
    if (ChronolinkResults* receiver = Receiver())
        receiver->OnSyncPassed(result);
}

void ChronolinkSink::SyncChecked(const ChronolinkTimes& result)
{
    if (ChronolinkResults* receiver = Receiver())
        receiver->OnSyncChecked(result);
}

void ChronolinkSink::SyncFailed(std::int32_t code, const QString& text)
{
    if (ChronolinkResults* receiver = Receiver())
        receiver->OnSyncFailed(code, text);
}

ComPtr<_ISynchEvents> MakeChronolinkSinkRelay(ChronolinkSink* sink)
{
    return ComPtr<_ISynchEvents>::Adopt(new SinkRelay(sink));
}
