#pragma once
// The IMessageFeedback a tracking view hands to its plug-in. It lives apart
// from the view with a count of its own, since a plug-in thread may still be
// inside a report when the view lets go: detaching clears its link to the
// host under a small lock (waiting for a report in progress), and a later
// report does nothing. Any thread.

#include "plugins/common/RotorControl.h"

#include "model/core/Notifications.h"

#include <mutex>

class RotorHost;

class HostMessageFeedback final : public IMessageFeedback {
public:
    // Starts with one reference, the creator's.
    explicit HostMessageFeedback(RotorHost* host) : host_(host) {}

    // After it returns no report reaches the host.
    void Unlink();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return count_.Increment(); }
    ULONG Release() override;

    HRESULT ReportInformation(BSTR text) override;
    HRESULT ReportWarning(BSTR text) override;
    HRESULT ReportError(BSTR text) override;
    HRESULT ReportTargetPosition(double azimuthDegrees, double elevationDegrees) override;
    HRESULT ReportPosition(double azimuthDegrees, double elevationDegrees) override;
    HRESULT ReportPositionAndDifference(double azimuthDegrees, double elevationDegrees,
                                        double azimuthDifferenceDegrees, double elevationDifferenceDegrees) override;
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Reserved3() override { return E_NOTIMPL; }

private:
    ~HostMessageFeedback() = default;
    template <class F>
    void WithHost(F&& report);
    HRESULT ReportText(BSTR text, MessageSeverity severity);

    RefCount count_{1};
    std::mutex linkMutex_;
    RotorHost* host_;
};
