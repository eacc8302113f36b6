#pragma once
// The host's IMessageFeedback for plug-in tests: records every call, in
// order, from any thread. A test can close a gate so that calls block until
// it opens it again (to hold a plug-in thread inside a call), and wait for a
// number of records. The object lives on the test's stack or heap; its
// reference count only guards against use after the test is done with it.

#include "plugins/common/RotorControl.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class RecordingMessageFeedback final : public IMessageFeedback {
public:
    enum class Kind { Information, Warning, Error, TargetPosition, Position, PositionAndDifference };

    struct Record {
        Kind kind;
        std::string text; // UTF-8, for the three text reports
        double values[4];  // azimuth, elevation, differences; unused ones 0
    };

    RecordingMessageFeedback() = default;
    ~RecordingMessageFeedback();

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IMessageFeedback
    HRESULT ReportInformation(BSTR text) override;
    HRESULT ReportWarning(BSTR text) override;
    HRESULT ReportError(BSTR text) override;
    HRESULT ReportTargetPosition(double azimuth, double elevation) override;
    HRESULT ReportPosition(double azimuth, double elevation) override;
    HRESULT ReportPositionAndDifference(double azimuth, double elevation, double azimuthDifference,
                                        double elevationDifference) override;
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Reserved3() override { return E_NOTIMPL; }

    std::vector<Record> Records() const;
    std::vector<std::string> Texts(Kind kind) const;
    // Waits until at least `count` records arrived (or `limit` passed); true when they did.
    bool WaitForRecords(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits until a call is blocked at the closed gate.
    bool WaitForBlockedCall(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // A closed gate holds every later call before it is recorded.
    void CloseGate();
    void OpenGate();

    ULONG References() const { return count_.Value(); }

private:
    void Add(Record record);

    RefCount count_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Record> records_;
    bool gateClosed_ = false;
    int blocked_ = 0;
};
