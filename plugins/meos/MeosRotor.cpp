/*
 * Exposes the unit as a rotor COM object and keeps network work off its callers. Starting copies
 * the settings into two shared contexts, one for the telemetry thread and one for the command
 * thread. Commands become JSON-RPC text pushed on the command context's queue, so success means
 * queued, not carried out. Telemetry comes back as stored positions and feedback messages, made
 * under the calling context's owner lock. Shutdown needs its order: signal stop, detach the
 * contexts, then let go of the feedback. Settings, contexts and position each have their own
 * mutex.
 */
#include "plugins/meos/MeosRotor.h"

#include "plugins/meos/MeosHttp.h"
#include "plugins/meos/MeosWorkers.h"

#include "plugins/common/PluginText.h"

#include "model/core/Numbers.h"
#include "model/core/TextEncoding.h"

#include <utility>

namespace {

// Indexed by property number, so the order has to match kTypes in SetProperty.
constexpr const char16_t* kPropertyNames[MeosRotor::kPropertyCount] = {u"URL", u"PORT", u"SSL", u"LOG"};
constexpr char kJsonRpcPath[] = "/json-rpc";

bool IsTrackingReason(std::u16string_view reason)
{
    return reason == u"PREPOSITION" || reason == u"SLEW" || reason == u"TRACK";
}

} // namespace

std::uint16_t ParseMeosPortText(const std::string& text)
{
    if (text.empty())
        return 80;
    // Base 0 takes the prefix into account, as in strtoul: "0x1F90" gives 8080. Values beyond 16
    // bits, such as "70000", fall back to 80 rather than being cut down.
    const unsigned long value = CStrToUL(text.c_str(), nullptr, 0);
    return value >= 65536 ? 80 : static_cast<std::uint16_t>(value);
}

MeosRotor::MeosRotor(IUnknown* outer)
    : ComObject(outer), positionReports_(AnswerWatch::Kind::Reporting, kMeosSilenceLimit)
{
}

MeosRotor::~MeosRotor()
{
    // Stop is signalled before detaching, so that the threads can already be winding up while
    // Detach waits for a call in progress.
    StopWorkers();
    DetachContexts();
    // No thread calls into the object any more: the feedback goes without locks.
    feedback_.Reset();
}

void* MeosRotor::FindInterface(REFIID iid)
{
    // The casts matter: each interface is a separate base with its own address, and the caller
    // must get the matching one.
    if (iid == IID_IRotorControl)
        return static_cast<IRotorControl*>(this);
    if (iid == IID_IRotorControlFeedback)
        return static_cast<IRotorControlFeedback*>(this);
    if (iid == IID_IRotorControlTLETracking)
        return static_cast<IRotorControlTLETracking*>(this);
    return nullptr;
}

// --- settings ---------------------------------------------------------------

MeosRotor::Settings MeosRotor::CurrentSettings() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

bool MeosRotor::StoreAppliedSettings(const std::u16string& host, std::uint16_t port, bool ssl,
                                     const std::u16string& logFolder)
{
    std::lock_guard lock(settingsMutex_);
    // The log folder is left out of the comparison: the result tells whether the connection
    // changed, and GetLogFolder reads the folder afresh on each call.
    const bool changed = host != settings_.host || port != settings_.port || ssl != settings_.ssl;
    if (changed) {
        settings_.host = host;
        settings_.port = port;
        settings_.ssl = ssl;
    }
    settings_.logFolder = logFolder;
    return changed;
}

HRESULT MeosRotor::GetNumProperties(int* numProperties)
{
    if (!numProperties)
        return E_POINTER;
    *numProperties = kPropertyCount;
    return S_OK;
}

HRESULT MeosRotor::GetProperty(int property, VARIANT* value, BSTR* name)
{
    if (property < 0 || property >= kPropertyCount)
        return E_FAIL;
    if (!value || !name)
        return E_POINTER;
    Variant made;
    {
        std::lock_guard lock(settingsMutex_);
        switch (property) {
        case kUrl: made = Variant(settings_.host); break;
        case kPort: made = Variant::FromUI2(settings_.port); break;
        case kSsl: made = Variant::FromBool(settings_.ssl); break;
        default: made = Variant(settings_.logFolder); break;
        }
    }
    // A text variant without a string means that its allocation failed. Both this and the name are
    // settled before the outputs are written, so a failure leaves them untouched.
    if ((made.Type() == VT_BSTR && !made.Get().bstrVal))
        return E_OUTOFMEMORY;
    BSTR madeName = SysAllocString(kPropertyNames[property]);
    if (!madeName)
        return E_OUTOFMEMORY;
    VariantInit(value);
    *value = made.Get();
    VariantInit(made.Raw()); // the caller owns the text now
    *name = madeName;
    return S_OK;
}

HRESULT MeosRotor::SetProperty(int property, VARIANT value)
{
    static constexpr VARTYPE kTypes[kPropertyCount] = {VT_BSTR, VT_UI2, VT_BOOL, VT_BSTR};
    // The type must match exactly; nothing is converted, so a port given as VT_I4 is rejected.
    if (property < 0 || property >= kPropertyCount || value.vt != kTypes[property])
        return E_FAIL;
    {
        std::lock_guard lock(settingsMutex_);
        switch (property) {
        case kUrl: settings_.host = std::u16string(BstrView(value.bstrVal)); break;
        case kPort: settings_.port = value.uiVal; break;
        case kSsl: settings_.ssl = value.boolVal != 0; break;
        default: settings_.logFolder = std::u16string(BstrView(value.bstrVal)); break;
        }
    }
    // Called after settingsMutex_ is released, so that code there can take the lock itself without
    // blocking.
    ShowProperty(property);
    return S_OK;
}

// --- threads ----------------------------------------------------------------

HRESULT MeosRotor::StartWorkers()
{
    // The threads work from this copy. A later SetProperty therefore reaches them only through
    // another start.
    MeosConnection connection;
    {
        std::lock_guard lock(settingsMutex_);
        if (settings_.host.empty())
            return E_FAIL;
        connection.host = Utf16ToUtf8(settings_.host);
        connection.port = settings_.port;
        connection.ssl = settings_.ssl;
    }
    connection.caFile = HttpCaFile();

    // Ends the previous pair before a new one is made, so a restart leaves no old thread reporting
    // into this object. The host test above comes first, so a start without a host leaves running
    // workers alone.
    StopWorkers();
    DetachContexts();
    // Begins the wait for position reports anew, so that silence from before the start is not held
    // against the new thread.
    positionReports_.Restart();

    auto telemetry = std::make_shared<ReadInfo>(&threadOwner_, connection);
    {
        std::lock_guard lock(contextMutex_);
        telemetryContext_ = telemetry;
    }
    // The lambda holds its own reference, which keeps the context alive for the thread even after
    // this object has dropped its own.
    if (!telemetryThread_.Start([telemetry] { MeosTelemetryThread(telemetry); }))
        return E_FAIL;

    auto commands = std::make_shared<WriteInfo>(&threadOwner_, connection);
    {
        std::lock_guard lock(contextMutex_);
        commandContext_ = commands;
    }
    if (!commandThread_.Start([commands] { MeosCommandThread(commands); })) {
        // Without the command thread the start has failed, so the telemetry thread just started is
        // told to end.
        telemetry->SetStop();
        return E_FAIL;
    }
    return S_OK;
}

void MeosRotor::StopWorkers()
{
    // Just signals and does not wait. The contexts stay in place, so calling it again, or with no
    // workers, is harmless.
    std::lock_guard lock(contextMutex_);
    if (commandContext_)
        commandContext_->SetStop();
    if (telemetryContext_)
        telemetryContext_->SetStop();
}

void MeosRotor::DetachContexts()
{
    std::shared_ptr<WriteInfo> commands;
    std::shared_ptr<ReadInfo> telemetry;
    {
        // The references are moved out under the lock but detached outside it, so contextMutex_ is
        // not held while Detach waits for a thread's call.
        std::lock_guard lock(contextMutex_);
        commands = std::exchange(commandContext_, nullptr);
        telemetry = std::exchange(telemetryContext_, nullptr);
    }
    // Waits for a call into the object that a thread is making now.
    if (commands)
        commands->Detach();
    if (telemetry)
        telemetry->Detach();
    // The threads keep their own references; they end on their stop events.
    commandThread_.Release();
    telemetryThread_.Release();
}

HRESULT MeosRotor::Initiate(BSTR*)
{
    return StartWorkers();
}

// --- feedback ---------------------------------------------------------------

HRESULT MeosRotor::SetInterface(IUnknown* unknown)
{
    // An object without IMessageFeedback, like a null one, clears the feedback and still returns
    // S_OK.
    ComPtr<IMessageFeedback> feedback;
    if (unknown && FAILED(unknown->QueryInterface(IID_IMessageFeedback, feedback.PutVoid())))
        feedback.Reset();
    // Held throughout, so that neither context can be replaced between taking its owner lock and
    // the swap. Calls made by a thread under its owner lock must therefore not take contextMutex_.
    std::lock_guard contexts(contextMutex_);
    // The command context's lock first, then the telemetry context's: no
    // thread reports while the reference changes.
    std::unique_lock<std::mutex> commandLock, telemetryLock;
    if (commandContext_)
        commandLock = std::unique_lock(commandContext_->OwnerLock());
    if (telemetryContext_)
        telemetryLock = std::unique_lock(telemetryContext_->OwnerLock());
    feedback_.Swap(feedback);
    return S_OK; // the old reference goes after the locks, with `feedback`
}

void MeosRotor::Report(HRESULT (IMessageFeedback::*report)(BSTR), const std::string& text)
{
    // Takes no lock itself: it relies on the reporting thread holding its context's owner lock,
    // which SetInterface also takes before swapping the reference.
    if (!feedback_)
        return;
    Bstr message = Bstr::Adopt(BstrFromUtf8(text));
    if (message.IsNull())
        return;
    (feedback_.Get()->*report)(message.Get());
}

void MeosRotor::ReportInformation(const std::string& text) { Report(&IMessageFeedback::ReportInformation, text); }
void MeosRotor::ReportWarning(const std::string& text) { Report(&IMessageFeedback::ReportWarning, text); }
void MeosRotor::ReportError(const std::string& text) { Report(&IMessageFeedback::ReportError, text); }

// --- position ---------------------------------------------------------------

void MeosRotor::SetReportedPosition(double azimuthDegrees, double elevationDegrees)
{
    // Both angles change under one lock, so GetPosition cannot pair a new azimuth with an old
    // elevation.
    std::lock_guard lock(positionMutex_);
    reportedAzimuth_ = azimuthDegrees;
    reportedElevation_ = elevationDegrees;
    positionReports_.Answered();
}

std::string MeosRotor::GetLogFolder() const
{
    std::lock_guard lock(settingsMutex_);
    return Utf16ToUtf8(settings_.logFolder);
}

HRESULT MeosRotor::GetPosition(double* azimuthDegrees, double* elevationDegrees)
{
    if (!azimuthDegrees || !elevationDegrees)
        return E_POINTER;
    std::lock_guard lock(positionMutex_);
    *azimuthDegrees = reportedAzimuth_;
    *elevationDegrees = reportedElevation_;
    // The last known angles are written out even when reports are overdue; the result code says
    // how far to rely on them. S_FALSE means that at least one angle has no value yet.
    if (positionReports_.Overdue())
        return E_FAIL;
    return reportedAzimuth_ == kRotorNoValue || reportedElevation_ == kRotorNoValue ? S_FALSE : S_OK;
}

HRESULT MeosRotor::WriteRaw(VARIANT, VARIANT*) { return S_FALSE; }

// --- commands ---------------------------------------------------------------

bool MeosRotor::SendJsonRpc(std::string_view method, const JSON_RPC_ParameterList& parameters)
{
    // The local reference keeps the context alive through the push even if a restart swaps it out
    // meanwhile.
    std::shared_ptr<WriteInfo> commands;
    {
        std::lock_guard lock(contextMutex_);
        commands = commandContext_;
    }
    if (!commands)
        return false;
    // No lock covers requestCounter_ here, so commands have to be issued one at a time.
    std::optional<std::string> request = BuildJsonRpcRequest(requestCounter_, method, parameters);
    if (!request)
        return false;
    // Pushed before the signal, so that the thread finds the request when it wakes.
    commands->commands.Push({kJsonRpcPath, std::move(*request)});
    commands->SignalCommand();
    return true;
}

HRESULT MeosRotor::SetPosition(double azimuthDegrees, double elevationDegrees, BSTR reason, double timeRemainingSeconds,
                               double maxElevationDegrees)
{
    // Checked for each reason, even for tracking, where the angles are not used afterwards.
    if (!AllFinite({azimuthDegrees, elevationDegrees, timeRemainingSeconds, maxElevationDegrees}))
        return E_FAIL;
    const std::u16string_view why = BstrView(reason);
    if (IsTrackingReason(why)) {
        // The unit computes the pass itself: the angles are not used.
        if (pendingSatellite_.empty())
            return E_FAIL;
        HRESULT hr = E_FAIL;
        // With "A" scheduled and "B" pending, CancelPass for A is queued first, then SchedulePass
        // for B. If the cancel cannot be queued, A stays recorded and B is not scheduled over it.
        if (!scheduledSatellite_.empty() && scheduledSatellite_ != pendingSatellite_ &&
            SendJsonRpc("CancelPass", JSON_RPC_ParameterList().Add("Satellite", scheduledSatellite_))) {
            scheduledSatellite_.clear();
            hr = S_OK;
        }
        if (scheduledSatellite_.empty() &&
            SendJsonRpc("SchedulePass", JSON_RPC_ParameterList().Add("Satellite", pendingSatellite_))) {
            scheduledSatellite_ = pendingSatellite_;
            hr = S_OK;
        }
        return hr;
    }
    if (why == u"PARK") {
        HRESULT hr = E_FAIL;
        // The pass is cancelled before parking. The pending satellite is kept, so a later tracking
        // reason can schedule it again without a new SetTLE.
        if (!scheduledSatellite_.empty() &&
            SendJsonRpc("CancelPass", JSON_RPC_ParameterList().Add("Satellite", scheduledSatellite_))) {
            scheduledSatellite_.clear();
            hr = S_OK;
        }
        if (SendJsonRpc("SetPark",
                        JSON_RPC_ParameterList().Add("Azimuth", azimuthDegrees).Add("Elevation", elevationDegrees)))
            return S_OK;
        // Reached when the park was not queued; the result is still S_OK if the cancel was.
        return hr;
    }
    return E_FAIL;
}

HRESULT MeosRotor::SetTLE(BSTR name, BSTR line1, BSTR line2)
{
    if (SysStringLen(name) == 0 || SysStringLen(line1) == 0 || SysStringLen(line2) == 0)
        return E_FAIL;
    std::string satellite = Utf8FromBstr(name);
    const std::string ephemeris = Utf8FromBstr(line1) + "\r\n" + Utf8FromBstr(line2);
    if (!SendJsonRpc("UpdateEphemeris", JSON_RPC_ParameterList().Add("Ephemeris", ephemeris).Add("Satellite", satellite)))
        return E_FAIL;
    // Changed only once the ephemeris is queued, so SetPosition does not schedule a satellite
    // whose elements were not sent.
    pendingSatellite_ = std::move(satellite);
    return S_OK;
}

HRESULT MeosRotor::SetPositionOffset(double azimuthOffsetDegrees, double elevationOffsetDegrees)
{
    if (!AllFinite({azimuthOffsetDegrees, elevationOffsetDegrees}))
        return E_FAIL;
    // Shares the "SetOffset" method with SetTimeOffset; the parameter names tell the two apart,
    // and each call sends just its own values.
    return SendJsonRpc("SetOffset",
                       JSON_RPC_ParameterList().Add("Azimuth", azimuthOffsetDegrees).Add("Elevation", elevationOffsetDegrees))
               ? S_OK
               : E_FAIL;
}

HRESULT MeosRotor::SetTimeOffset(double offsetSeconds)
{
    if (!AllFinite({offsetSeconds}))
        return E_FAIL;
    return SendJsonRpc("SetOffset", JSON_RPC_ParameterList().Add("Time", offsetSeconds)) ? S_OK : E_FAIL;
}
