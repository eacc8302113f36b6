/*
 * Passes a plug-in's messages and positions on to the RotorHost through a reference-counted COM
 * object. Reports reach the host through WithHost, which holds linkMutex_ for the whole call. Once
 * Unlink has cleared host_, reports are dropped but still return S_OK, so a plug-in may keep its
 * reference after the link is cut.
 */
#include "tracking/HostMessageFeedback.h"

#include "tracking/RotorHost.h"
#include "tracking/TrackingSink.h"

#include "plugins/common/PluginText.h"

template <class F>
void HostMessageFeedback::WithHost(F&& report)
{
    // Held through the report so that Unlink waits for it.
    std::lock_guard lock(linkMutex_);
    if (host_)
        report(*host_);
}

// Must run before the host is destroyed, since host_ is a plain pointer; once it returns, no other
// thread's report is still using the host.
void HostMessageFeedback::Unlink()
{
    std::lock_guard lock(linkMutex_);
    host_ = nullptr;
}

HRESULT HostMessageFeedback::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMessageFeedback) {
        *object = static_cast<IMessageFeedback*>(this);
        // The caller receives its own reference and must give it back with Release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG HostMessageFeedback::Release()
{
    // Kept in a local because count_ is gone once the object deletes itself.
    const ULONG left = count_.Decrement();
    if (left == 0)
        delete this;
    return left;
}

HRESULT HostMessageFeedback::ReportText(BSTR text, MessageSeverity severity)
{
    // Copied before any lock: the caller's text is only lent.
    const std::string copy = Utf8FromBstr(text);
    WithHost([&](RotorHost& host) { host.Sink().Report(severity, copy); });
    return S_OK;
}

HRESULT HostMessageFeedback::ReportInformation(BSTR text)
{
    return ReportText(text, MessageSeverity::Information);
}

HRESULT HostMessageFeedback::ReportWarning(BSTR text)
{
    return ReportText(text, MessageSeverity::Warning);
}

HRESULT HostMessageFeedback::ReportError(BSTR text)
{
    return ReportText(text, MessageSeverity::Error);
}

HRESULT HostMessageFeedback::ReportTargetPosition(double azimuth, double elevation)
{
    WithHost([&](RotorHost& host) { host.RecordTargetPosition(azimuth, elevation); });
    return S_OK;
}

HRESULT HostMessageFeedback::ReportPosition(double azimuth, double elevation)
{
    // This call carries no differences, so kRotorNoValue stands in for both.
    WithHost([&](RotorHost& host) { host.RecordReportedPosition(azimuth, elevation, kRotorNoValue, kRotorNoValue); });
    return S_OK;
}

HRESULT HostMessageFeedback::ReportPositionAndDifference(double azimuth, double elevation, double azimuthDifference,
                                                         double elevationDifference)
{
    WithHost([&](RotorHost& host) {
        host.RecordReportedPosition(azimuth, elevation, azimuthDifference, elevationDifference);
    });
    return S_OK;
}
