/*
 * Receives the proxy's events in a reference-counted sink and keeps them in order of arrival for a
 * test to read back. Once AdviseSink has connected it, each event method converts its strings to
 * UTF-8 and appends one Event under the mutex, while Events and Count read the list under the same
 * mutex, so events may arrive on another thread than the test's.
 */
#pragma once
// An event sink for the proxy tests: records every event it receives.

#include "model/core/TextEncoding.h"
#include "timeserver/proxy/SynchProxy.h"

#include <mutex>
#include <string>
#include <vector>

namespace tstest {

class RecordingSink final : public _ISynchEvents {
public:
    struct Event {
        std::string kind;  // "passed", "checked" or "failed"
        SCODE code = 0;
        std::string text;
        std::vector<std::string> times;
        std::uint8_t leapIndicator = 0;
        std::uint8_t stratum = 0;
        double delay = 0;
        double offset = 0;
    };

    // Adopt takes over the reference that refs_ starts with, so the count is not raised again
    // here.
    static ComPtr<RecordingSink> Make() { return ComPtr<RecordingSink>::Adopt(new RecordingSink); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, DIID__ISynchEvents)) {
            *object = static_cast<_ISynchEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override
    {
        // Kept in a local, because refs_ no longer exists after the delete.
        const ULONG left = refs_.Decrement();
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT SyncPassed(std::uint8_t li, std::uint8_t stratum, BSTR t1, BSTR t2, BSTR t3, BSTR t4, double delay,
                       double offset) override
    {
        // The strings are copied here, since the BSTRs belong to the caller and may be freed after
        // the return.
        Record({"passed", 0, {}, {Text(t1), Text(t2), Text(t3), Text(t4)}, li, stratum, delay, offset});
        return S_OK;
    }
    HRESULT SyncChecked(std::uint8_t li, std::uint8_t stratum, BSTR t1, BSTR t2, BSTR t3, BSTR t4, double delay,
                        double offset) override
    {
        Record({"checked", 0, {}, {Text(t1), Text(t2), Text(t3), Text(t4)}, li, stratum, delay, offset});
        return S_OK;
    }
    HRESULT SyncFailed(SCODE code, BSTR text) override
    {
        // Recorded before the answer is given, so the event is seen even when failResult is a
        // failure.
        Record({"failed", code, Text(text), {}, 0, 0, 0, 0});
        return failResult;
    }

    std::vector<Event> Events() const
    {
        // The copy is made under the lock; the caller can then walk through it without one.
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t Count() const
    {
        std::lock_guard lock(mutex_);
        return events_.size();
    }
    // Read without the mutex, so set it before events can arrive.
    HRESULT failResult = S_OK;  // what SyncFailed answers (a failing sink)

private:
    RecordingSink() = default;
    ~RecordingSink() = default;
    static std::string Text(BSTR text) { return Utf16ToUtf8(BstrView(text)); }
    void Record(Event event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    RefCount refs_{1};
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// Advises `sink` on the proxy through its connection point; the cookie or 0.
inline DWORD AdviseSink(SynchProxy* proxy, RecordingSink* sink)
{
    ComPtr<IConnectionPoint> point;
    if (FAILED(proxy->FindConnectionPoint(DIID__ISynchEvents, point.Put())))
        return 0;
    DWORD cookie = 0;
    if (FAILED(point->Advise(sink, &cookie)))
        return 0;
    return cookie;
}

}  // namespace tstest
