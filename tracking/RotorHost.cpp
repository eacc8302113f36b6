/*
 * Owns the link between a view and its rotor plug-in: attaching, configuring and detaching it,
 * passing it the tracked object, and turning its position reports and failures into the status
 * line. The recursive tracking lock guards changes of plug-in and the queued calls; a thread that
 * finds it busy leaves its call in a queue for a later holder. The smaller refs lock covers just
 * the interface pointers, so other threads can copy one without waiting for a slow plug-in call.
 * Reports and failures meet in the answered, silent and stale flags, which choose the text shown
 * and tell the commander when its last command no longer counts.
 */
#include "tracking/RotorHost.h"

#include "tracking/HostMessageFeedback.h"
#include "tracking/RotorPluginFactory.h"
#include "tracking/RotorSettingsElement.h"
#include "tracking/TrackingSink.h"

#include "plugins/common/PluginText.h"

#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A plug-in's "no value", and anything that is not a finite number.
bool HasValue(double value) { return std::isfinite(value) && value != kRotorNoValue; }

// Two decimals with the sign always shown: 1.5 becomes "+1.50".
std::string DifferenceText(double difference)
{
    return HasValue(difference) ? StrFormat("%+3.2f", difference) : std::string("---");
}

// The TLE interface is optional. A plug-in without it gives an empty pointer, which the senders
// below test before each call.
ComPtr<IRotorControlTLETracking> QueryTracking(const ComPtr<IRotorControl>& plugin)
{
    ComPtr<IRotorControlTLETracking> tracking;
    if (FAILED(plugin.As(IID_IRotorControlTLETracking, tracking)))
        tracking.Reset();
    return tracking;
}

} // namespace

// Each value is stored on its own, so a reader on another thread may see some angles cleared and
// others not yet.
void AntennaPositionMemory::Reset()
{
    for (std::atomic<double>* value :
         {&commandedAzimuth, &commandedElevation, &reportedAzimuth, &reportedElevation, &commandedAzimuthWithoutOffsets,
          &commandedElevationWithoutOffsets, &previousTargetAzimuth, &previousTargetElevation})
        value->store(kNoAntennaPosition, std::memory_order_relaxed);
}

RotorHost::RotorHost(TrackingSink& sink, RotorPluginFactory& factory) : sink_(sink), factory_(factory) {}

// Queued calls run before the detach, while the plug-in they were meant for is still there; after
// it they would find no interface and do nothing.
RotorHost::~RotorHost()
{
    StopAnnouncing();
    std::lock_guard lock(trackingLock_);
    RunQueuedLocked();
    DetachLocked();
}

RotorHost::DecisionScope::DecisionScope(RotorHost& host) : host_(host)
{
    host_.trackingLock_.lock();
    // A call queued while no one could run it goes before this decision.
    host_.RunQueuedLocked();
}

// Unlocked by hand rather than by a guard, because the queue must be looked at after the lock is
// free: calls that arrived during the decision could not run on their own threads.
RotorHost::DecisionScope::~DecisionScope()
{
    host_.trackingLock_.unlock();
    host_.RunPendingCalls();
}

// Does not wait for a busy tracking lock. The call may then run later and on another thread, so
// whatever it needs must be captured by value. A thread that already holds the recursive lock runs
// it at once, before this returns.
void RotorHost::RunSerialised(std::function<void()> call)
{
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(call));
    }
    RunPendingCalls();
}

void RotorHost::RunPendingCalls()
{
    // Whoever lets go of the lock looks at the queue again, so a call queued
    // while the lock was held is never left behind.
    while (trackingLock_.try_lock()) {
        RunQueuedLocked();
        trackingLock_.unlock();
        // Looking again after the unlock closes a gap: a call pushed between the drain and the
        // unlock found the lock taken, and its own thread has gone away. If one is there, the loop
        // tries for the lock once more.
        std::lock_guard lock(pendingMutex_);
        if (pending_.empty())
            return;
    }
}

// The caller holds the tracking lock. Calls run oldest first until the queue is empty, including
// those added meanwhile.
void RotorHost::RunQueuedLocked()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(pendingMutex_);
            if (pending_.empty())
                return;
            // Taken off the queue before it runs, and run without the queue's mutex, so a call may
            // itself queue another without blocking or running twice.
            call = std::move(pending_.front());
            pending_.pop_front();
        }
        call();
    }
}

// A call already taken off the queue and still running is not counted.
std::size_t RotorHost::PendingCalls() const
{
    std::lock_guard lock(pendingMutex_);
    return pending_.size();
}

// Unlike RunSerialised this waits for the lock, so on return every call queued beforehand has run.
void RotorHost::FlushPendingCalls()
{
    std::lock_guard lock(trackingLock_);
    RunQueuedLocked();
}

// Cuts the link from both ends. The plug-in is asked to drop the feedback object, then the object
// is unlinked, so a plug-in that still holds a reference can no longer reach the host. The
// pointers are emptied first, which makes a second call do nothing.
void RotorHost::WithdrawFeedbackLocked()
{
    ComPtr<IRotorControlFeedback> feedback;
    ComPtr<HostMessageFeedback> object;
    {
        std::lock_guard refs(refsMutex_);
        feedback = std::exchange(feedback_, nullptr);
        object = std::exchange(feedbackObject_, nullptr);
    }
    if (feedback)
        feedback->SetInterface(nullptr);
    if (object)
        object->Unlink();
}

void RotorHost::DetachLocked()
{
    WithdrawFeedbackLocked();
    ComPtr<IRotorControlTLETracking> tracking;
    ComPtr<IRotorControl> plugin;
    {
        // The members are emptied before anything is released, so other threads find either no
        // plug-in or a reference of their own that keeps it alive.
        std::lock_guard refs(refsMutex_);
        tracking = std::exchange(tracking_, nullptr);
        plugin = std::exchange(plugin_, nullptr);
        clsid_ = GUID_NULL;
    }
    // A last release may stop the plug-in's threads: outside the small lock.
    tracking.Reset();
    plugin.Reset();
    // Comes last, since the text it shows depends on the plug-in pointer being empty by now.
    ResetRotorState();
}

// The position memory is left alone here; the paths that exchange the plug-in clear it themselves.
void RotorHost::ResetRotorState()
{
    answered_.store(false, std::memory_order_release);
    silent_.store(false, std::memory_order_release);
    commandStale_.store(false, std::memory_order_release);
    ShowRotorState();
}

// No plug-in comes first, then silence, then no reply yet. Once the rotor has answered and is not
// silent nothing is posted, and the line belongs to the position reports.
void RotorHost::ShowRotorState()
{
    if (!Plugin())
        PostStateText(LoadStringText(IDS_TRACKING_ANTENNA_NO_ROTOR));
    else if (silent_.load(std::memory_order_acquire)) {
        std::string name;
        {
            // The name is copied out under a short lock, because PostStateText takes the same
            // mutex.
            std::lock_guard lock(statusMutex_);
            name = silentName_;
        }
        PostStateText(FormatStringId(IDS_TRACKING_ANTENNA_SILENT, name.c_str()));
    } else if (!answered_.load(std::memory_order_acquire))
        PostStateText(LoadStringText(IDS_TRACKING_ANTENNA_NO_REPLY));
}

void RotorHost::PostStateText(const std::string& text)
{
    if (!announce_.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard lock(statusMutex_);
        // Forgotten even when the text is unchanged, so the next report is formatted in full and
        // replaces this text, though its values may equal the last ones.
        lastRaw_.reset();
        if (text == lastStatusText_)
            return;
        lastStatusText_ = text;
    }
    sink_.PostAntennaText(text);
}

// Gives the display name, followed by the connection when the properties reveal one. Serial ports
// win over a network address, several ports are joined by commas, and an address with port 4533 is
// shown as address:4533.
std::string RotorHost::DescribeRotor()
{
    CLSID clsid = GUID_NULL;
    ComPtr<IRotorControl> plugin;
    {
        std::lock_guard refs(refsMutex_);
        clsid = clsid_;
        plugin = plugin_;
    }
    std::string name = factory_.DisplayName(clsid);
    if (!plugin)
        return name;
    // Where it is connected, from the properties the plug-ins share: serial
    // port numbers, or a network address and port.
    std::vector<std::string> ports;
    std::string address;
    std::string addressPort;
    int count = 0;
    if (FAILED(plugin->GetNumProperties(&count)))
        count = 0;
    // The cap of 64 bounds the loop whatever count the plug-in returns. A property that cannot be
    // read is skipped and the rest are still looked at.
    for (int i = 0; i < count && i < 64; ++i) {
        Variant value;
        Bstr propertyName;
        if (FAILED(plugin->GetProperty(i, value.Raw(), propertyName.Put())) || !propertyName.Get())
            continue;
        const std::string key = Utf8FromBstr(propertyName.Get());
        Variant text;
        // Converting to text lets a network port be held as a number or as a string; a failed
        // conversion counts as empty.
        const bool textual = SUCCEEDED(VariantChangeType(text.Raw(), &value.Get(), 0, VT_BSTR)) &&
                             text.Type() == VT_BSTR;
        const std::string shown = textual ? Utf8FromBstr(text.Get().bstrVal) : std::string();
        // A prefix test, so COMPORT1 and COMPORT2 both match. Zero and negative numbers are not
        // listed as ports.
        if (key.rfind("COMPORT", 0) == 0 && value.Type() == VT_I4 && value.Get().lVal > 0)
            ports.push_back(factory_.SerialPortName(value.Get().lVal));
        else if (key == "IP_ADDRESS" || key == "URL")
            address = shown;
        else if (key == "IP_PORT_NUMBER" || key == "PORT")
            addressPort = shown;
    }
    std::string where;
    for (const std::string& port : ports)
        where += (where.empty() ? "" : ", ") + port;
    if (where.empty() && !address.empty())
        where = addressPort.empty() ? address : address + ":" + addressPort;
    return where.empty() ? name : FormatStringId(IDS_TRACKING_ROTOR_AT, name.c_str(), where.c_str());
}

// Success codes such as S_FALSE, and a function the plug-in does not implement, say nothing about
// whether the rotor can be reached.
void RotorHost::NoticeCommandFailure(HRESULT result)
{
    if (FAILED(result) && result != E_NOTIMPL)
        NoticeSilence();
}

void RotorHost::NoticeSilence()
{
    // Named again at every failure: a port changed while the rotor is silent
    // (the rotor page's Apply) is the port the user now looks at, and a
    // silence there is said anew.
    const std::string name = DescribeRotor();
    {
        // The same rotor at the same port is announced once; a changed name passes. The name is
        // stored before the flag is set, because readers that see the flag go on to read the name.
        std::lock_guard lock(statusMutex_);
        if (silent_.load(std::memory_order_acquire) && name == silentName_)
            return;
        silentName_ = name;
    }
    silent_.store(true, std::memory_order_release);
    // From here the commander sees no last command, so the next TRACK skips the deadband test and
    // is sent even if the target has hardly moved.
    commandStale_.store(true, std::memory_order_release);
    sink_.Report(MessageSeverity::Warning, FormatStringId(IDS_TRACKING_ROTOR_SILENT, name.c_str()));
    ShowRotorState();
}

// Takes over one reference to the plug-in; null detaches the present one. The new plug-in is
// stored first, then the old feedback is withdrawn and the new one connected, and last the
// optional interfaces and the class id are published together.
void RotorHost::AttachRotorControl(IRotorControl* plugin, const CLSID& clsid)
{
    // The caller's reference, released when this returns.
    const ComPtr<IRotorControl> passed = ComPtr<IRotorControl>::Adopt(plugin);
    std::lock_guard lock(trackingLock_);
    // Calls queued for the present plug-in reach it before it goes.
    RunQueuedLocked();
    if (!plugin) {
        DetachLocked();
        return;
    }
    // The same object again changes nothing: the feedback and flags stay, and only the passed
    // reference is released.
    if (plugin == plugin_.Get())
        return;
    ComPtr<IRotorControl> previous;
    {
        std::lock_guard refs(refsMutex_);
        previous = std::exchange(plugin_, passed);
    }
    // Released outside the refs lock, since a last release can run plug-in code for a while.
    previous.Reset();
    WithdrawFeedbackLocked();
    ComPtr<IRotorControlFeedback> feedback;
    ComPtr<HostMessageFeedback> feedbackObject;
    if (SUCCEEDED(passed.As(IID_IRotorControlFeedback, feedback)) && feedback) {
        // The object is born with one reference, which Adopt takes over without adding another.
        feedbackObject = ComPtr<HostMessageFeedback>::Adopt(new HostMessageFeedback(this));
        ComPtr<IMessageFeedback> handed;
        feedbackObject->QueryInterface(IID_IMessageFeedback, handed.PutVoid());
        feedback->SetInterface(handed.Get());
    } else {
        // Left empty, so a later withdrawal has nothing to call.
        feedback.Reset();
    }
    ComPtr<IRotorControlTLETracking> previousTracking;
    {
        std::lock_guard refs(refsMutex_);
        // Cleared before the new plug-in is asked, so no call meant for the new one goes to the
        // old interface in between.
        previousTracking = std::exchange(tracking_, nullptr);
    }
    previousTracking.Reset();
    ComPtr<IRotorControlTLETracking> tracking = QueryTracking(passed);
    {
        std::lock_guard refs(refsMutex_);
        feedback_ = std::move(feedback);
        feedbackObject_ = std::move(feedbackObject);
        tracking_ = std::move(tracking);
        clsid_ = clsid;
    }
    ResetRotorState();
}

CLSID RotorHost::AttachedClsid() const
{
    std::lock_guard lock(refsMutex_);
    return clsid_;
}

// The returned pointer carries its own reference and stays usable after a detach on another
// thread.
ComPtr<IRotorControl> RotorHost::Plugin() const
{
    std::lock_guard lock(refsMutex_);
    return plugin_;
}

// The answer can be out of date at once, which is why the queued calls test the pointer again
// under the tracking lock.
bool RotorHost::HasTLETracking() const
{
    std::lock_guard lock(refsMutex_);
    return static_cast<bool>(tracking_);
}

// A null message reports nothing. Line breaks are removed, not replaced, so text on two lines runs
// together.
void RotorHost::ReportConfigurationFailure(BSTR message)
{
    if (!message)
        return;
    std::string text = Utf8FromBstr(message);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    sink_.Report(MessageSeverity::Error, FormatStringId(IDS_TRACKING_ROTOR_CONFIGURATION_FAILED, text.c_str()));
}

// Brings up the saved plug-in in a fixed order: create, attach, push the settings, initiate. A
// failure after attaching detaches it again, so no half-configured rotor stays behind.
void RotorHost::LoadRotorSettings(const pugi::xml_node& viewElement, RotorPageLink* page)
{
    const pugi::xml_node element = FindRotorSettings(viewElement);
    std::string progId;
    if (!element || !GetAttributeText(element, kRotorProgIdAttribute, progId) || progId.empty())
        return;
    CLSID clsid = GUID_NULL;
    // An unknown program id keeps the present rotor. So does the class already attached, whose
    // settings are then not read again.
    if (FAILED(factory_.ClsidFromProgId(progId, clsid)) || clsid == AttachedClsid())
        return;

    // The old plug-in goes before the new one is created, so a failed creation leaves no rotor
    // attached.
    AttachRotorControl(nullptr, GUID_NULL);
    IRotorControl* created = nullptr;
    std::string error;
    const HRESULT made = factory_.Create(clsid, &created, error);
    if (FAILED(made) || !created) {
        // An unregistered class stays silent; a registered one that cannot be
        // loaded is something the user can put right.
        if (made != REGDB_E_CLASSNOTREG)
            sink_.Report(MessageSeverity::Warning,
                         FormatStringId(IDS_TRACKING_ROTOR_NOT_LOADED, progId.c_str(), error.c_str()));
        return;
    }
    // The reference from Create passes to the host here and must not be released in this method.
    AttachRotorControl(created, clsid);
    // Angles commanded to the previous rotor would otherwise count as this one's last command and
    // could hold back its first move.
    positions_.Reset();

    const ComPtr<IRotorControl> plugin = Plugin();
    if (FAILED(PushRotorSettings(element, *plugin.Get()))) {
        AttachRotorControl(nullptr, GUID_NULL);
        return;
    }
    Bstr message;
    if (FAILED(plugin->Initiate(message.Put()))) {
        ReportConfigurationFailure(message.Get());
        AttachRotorControl(nullptr, GUID_NULL);
        return;
    }
    if (page)
        page->SetAppliedRotorControl(plugin.Get(), clsid);
}

// With no plug-in, or a class without a program id, the element is left as it was.
void RotorHost::SaveRotorSettings(pugi::xml_node& viewElement)
{
    const ComPtr<IRotorControl> plugin = Plugin();
    std::string progId;
    if (!plugin || FAILED(factory_.ProgIdFromClsid(AttachedClsid(), progId)))
        return;
    ::SaveRotorSettings(viewElement, *plugin.Get(), progId);
}

void RotorHost::FillRotorPage(RotorPageLink& page)
{
    // The loading mark surrounds the selection, so the page can tell it from a choice made by the
    // user.
    page.SetLoading(true);
    const CLSID attached = AttachedClsid();
    if (!Plugin())
        page.SelectRotorControl(GUID_NULL);
    else if (!page.SelectRotorControl(attached))
        RunSerialised([this] { DetachLocked(); });
    sink_.SetRecalculation();
    page.SetLoading(false);
}

// The page is read before the lock is taken. This version waits for the lock; TryApplyRotorChoice
// gives up instead.
void RotorHost::ApplyRotorPage(RotorPageLink& page, const TrackingSetup& setup)
{
    RotorPageChoice choice = TakeRotorPageChoice(page);
    {
        std::lock_guard lock(trackingLock_);
        ApplyRotorChoiceLocked(std::move(choice), setup);
    }
    RunPendingCalls();
}

// There are three outcomes: nothing selected means detach, another class means exchange, and the
// attached class sets neither flag, so only its new settings are applied.
RotorHost::RotorPageChoice RotorHost::TakeRotorPageChoice(RotorPageLink& page)
{
    RotorPageChoice choice;
    CLSID selected = GUID_NULL;
    if (FAILED(page.GetSelectedClsid(selected)) || selected == GUID_NULL) {
        // The page's reference is adopted just to release it, as no plug-in is wanted.
        ComPtr<IRotorControl>::Adopt(page.CommitSelection()).Reset();
        choice.detach = true;
    } else if (selected != AttachedClsid()) {
        choice.exchange = true;
        choice.plugin = ComPtr<IRotorControl>::Adopt(page.CommitSelection());
        choice.clsid = selected;
    }
    return choice;
}

// On false the choice has not been moved from, so the caller can offer it again later.
bool RotorHost::TryApplyRotorChoice(RotorPageChoice& choice, const TrackingSetup& setup)
{
    std::unique_lock lock(trackingLock_, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    ApplyRotorChoiceLocked(std::move(choice), setup);
    lock.unlock();
    // What was queued while this held the lock.
    RunPendingCalls();
    return true;
}

// The caller holds the tracking lock. Queued calls go to the old plug-in first, then the exchange
// happens, then Apply and the tracking setup reach whichever plug-in is attached.
void RotorHost::ApplyRotorChoiceLocked(RotorPageChoice choice, const TrackingSetup& setup)
{
    RunQueuedLocked();
    if (choice.detach) {
        DetachLocked();
    } else if (choice.exchange) {
        // Detach gives up the reference without releasing it, and AttachRotorControl takes it
        // over. It locks again, which the recursive mutex allows.
        AttachRotorControl(choice.plugin.Detach(), choice.clsid);
        positions_.Reset();
    }
    if (const ComPtr<IRotorControl> plugin = plugin_) {
        Bstr message;
        if (FAILED(plugin->Apply(message.Put())))
            ReportConfigurationFailure(message.Get());
        // New settings (another port, perhaps): a silence is no longer the
        // rotor's news until it fails again, named as it is now. The antenna
        // may still stand anywhere, so the command stays stale.
        if (silent_.exchange(false, std::memory_order_acq_rel)) {
            // With both flags down the line falls back to "no reply" until a position arrives.
            answered_.store(false, std::memory_order_release);
            ShowRotorState();
        }
        // Sent even when Apply failed. This thread holds the lock, so the setup goes out before
        // the method returns.
        SendTrackingSetup(setup);
    }
    sink_.SetRecalculation();
}

void RotorHost::SendTrackingSetup(const TrackingSetup& setup)
{
    if (!HasTLETracking())
        return;
    trackedObject_.store(setup.tracked.id, std::memory_order_relaxed);
    RunSerialised([this, setup] { SendTrackingSetupLocked(setup); });
}

void RotorHost::SendTrackingSetupLocked(const TrackingSetup& setup)
{
    // Tested again because the plug-in may have been exchanged while the call was waiting.
    if (!tracking_)
        return;
    SendTLELocked(setup.tracked);
    tracking_->SetControllerLocation(0, setup.longitudeDegrees, setup.latitudeDegrees, setup.altitudeMetres);
    tracking_->SetTimeOffset(setup.timeOffsetSeconds);
    tracking_->SetControllerTime(0, setup.unixSeconds);
    tracking_->SetParkPosition(setup.settings.parkAzimuthDegrees, setup.settings.parkElevationDegrees);
    tracking_->SetPositionOffset(setup.settings.azimuthOffsetDegrees, setup.settings.elevationOffsetDegrees);
    tracking_->SetMinimumElevation(setup.settings.presetElevationDegrees);
}

void RotorHost::ChooseTrackedObject(const TrackedObjectElements& tracked)
{
    sink_.CancelTrackingOff();
    SendTrackedObjectTLE(tracked);
}

void RotorHost::SendTrackedObjectTLE(const TrackedObjectElements& tracked)
{
    // Recorded at once, also for no object, while the elements themselves may still wait in the
    // queue.
    trackedObject_.store(tracked.id, std::memory_order_relaxed);
    // Nothing to send for no object: stopping never touches the tracking lock.
    if (tracked.kind == TrackedObjectElements::Kind::None || !HasTLETracking())
        return;
    RunSerialised([this, tracked] { SendTLELocked(tracked); });
}

void RotorHost::SendTLELocked(const TrackedObjectElements& tracked)
{
    if (!tracking_ || tracked.kind == TrackedObjectElements::Kind::None)
        return;
    // Any other kind of object is sent by name with two empty element lines.
    const bool satellite = tracked.kind == TrackedObjectElements::Kind::Satellite;
    const Bstr name = Bstr::Adopt(BstrFromUtf8(tracked.name));
    const Bstr line1 = Bstr::Adopt(BstrFromUtf8(satellite ? tracked.line1 : std::string()));
    const Bstr line2 = Bstr::Adopt(BstrFromUtf8(satellite ? tracked.line2 : std::string()));
    tracking_->SetTLE(name.Get(), line1.Get(), line2.Get());
}

// The time is captured when queued, so a call that had to wait delivers that moment and not the
// one at which it runs.
void RotorHost::SendControllerTime(std::uint32_t unixSeconds)
{
    if (HasTLETracking())
        RunSerialised([this, unixSeconds] {
            if (tracking_)
                tracking_->SetControllerTime(0, unixSeconds);
        });
}

// Waiting calls run in order, so of two offsets the later one reaches the plug-in last.
void RotorHost::SendTimeOffset(double offsetSeconds)
{
    if (HasTLETracking())
        RunSerialised([this, offsetSeconds] {
            if (tracking_)
                tracking_->SetTimeOffset(offsetSeconds);
        });
}

// The angle counts as the last command and as the previous target, so the next plan measures its
// deadband and direction from it. Offsets are not known here, so both commanded values get the
// same angle. An axis without a value keeps what it had.
void RotorHost::RecordTargetPosition(double azimuth, double elevation)
{
    if (HasValue(azimuth)) {
        positions_.commandedAzimuth.store(azimuth, std::memory_order_relaxed);
        positions_.commandedAzimuthWithoutOffsets.store(azimuth, std::memory_order_relaxed);
        positions_.previousTargetAzimuth.store(azimuth, std::memory_order_relaxed);
    }
    if (HasValue(elevation)) {
        positions_.commandedElevation.store(elevation, std::memory_order_relaxed);
        positions_.commandedElevationWithoutOffsets.store(elevation, std::memory_order_relaxed);
        positions_.previousTargetElevation.store(elevation, std::memory_order_relaxed);
    }
}

// Handles one report in stages: note that the rotor lives, take a short path for repeated values,
// store and format the angles, then post and log only a changed text. An axis without a value
// shows as dashes.
void RotorHost::RecordReportedPosition(double azimuth, double elevation, double azimuthDifference,
                                       double elevationDifference)
{
    if (HasValue(azimuth) || HasValue(elevation)) {
        answered_.store(true, std::memory_order_release);
        // The exchange lets just one of several reporting threads announce the return. The stale
        // mark is not cleared here, so the antenna is still pointed afresh.
        if (silent_.exchange(false, std::memory_order_acq_rel)) {
            std::string name;
            {
                std::lock_guard lock(statusMutex_);
                name = silentName_;
            }
            sink_.Report(MessageSeverity::Information, FormatStringId(IDS_TRACKING_ROTOR_ANSWERS, name.c_str()));
            // The silence's text is on the antenna line: this position replaces it.
            std::lock_guard lock(statusMutex_);
            lastRaw_.reset();
        }
    }
    // A rotor standing still reports the same values over and over: the same
    // values make the same text, so they need no formatting.
    const RawReport raw{azimuth, elevation, azimuthDifference, elevationDifference};
    {
        std::lock_guard lock(statusMutex_);
        if (lastRaw_ && *lastRaw_ == raw) {
            // The memory is written even on this short path, because it may have been cleared
            // since the same values last came in.
            positions_.reportedAzimuth.store(HasValue(azimuth) ? azimuth : kNoAntennaPosition,
                                             std::memory_order_relaxed);
            positions_.reportedElevation.store(HasValue(elevation) ? elevation : kNoAntennaPosition,
                                               std::memory_order_relaxed);
            return;
        }
    }
    ReportedPositionLine line;
    line.azimuth = "---";
    line.elevation = "---";
    if (HasValue(azimuth)) {
        positions_.reportedAzimuth.store(azimuth, std::memory_order_relaxed);
        FormatAzimuth(azimuth, line.azimuth, 4, 1);
    } else {
        positions_.reportedAzimuth.store(kNoAntennaPosition, std::memory_order_relaxed);
    }
    if (HasValue(elevation)) {
        positions_.reportedElevation.store(elevation, std::memory_order_relaxed);
        FormatElevation(elevation, line.elevation, 4, 1);
    } else {
        positions_.reportedElevation.store(kNoAntennaPosition, std::memory_order_relaxed);
    }
    line.azimuthDifference = DifferenceText(azimuthDifference);
    line.elevationDifference = DifferenceText(elevationDifference);

    std::string status = FormatStringId(IDS_TRACKING_ANTENNA_STATUS, line.elevation.c_str(), line.azimuth.c_str());
    // Both differences are needed, and elevation comes first as in "[+0.50, -1.20]".
    if (HasValue(azimuthDifference) && HasValue(elevationDifference))
        status += " [" + line.elevationDifference + ", " + line.azimuthDifference + "]";
    {
        std::lock_guard lock(statusMutex_);
        lastRaw_ = raw;
        // A second filter after the raw values: angles that differ by less than the shown digits
        // give the same text, and are neither posted nor logged.
        if (status == lastStatusText_)
            return;
        lastStatusText_ = status;
    }
    if (announce_.load(std::memory_order_acquire))
        sink_.PostAntennaText(status);
    // Logging does not depend on the announce flag.
    if (logReports_.load(std::memory_order_relaxed))
        sink_.LogReportedPosition(line);
}

// Waits for the tracking lock and keeps it through the plug-in's answer, so the plug-in cannot be
// exchanged halfway.
void RotorHost::PollRotorPosition()
{
    std::lock_guard lock(trackingLock_);
    if (!plugin_)
        return;
    // Preset to no value: a plug-in that returns S_OK without filling them in does not count as
    // having answered.
    double azimuth = kRotorNoValue;
    double elevation = kRotorNoValue;
    const HRESULT result = plugin_->GetPosition(&azimuth, &elevation);
    if (result == S_OK)
        RecordReportedPosition(azimuth, elevation, kRotorNoValue, kRotorNoValue);
    else
        NoticeCommandFailure(result);
}

// Reduces the settings to one flag, so a report on another thread needs no access to the settings.
void RotorHost::SetReportLogging(const TrackingSettings& committed)
{
    logReports_.store(committed.logToFile != 0 && !committed.logFileName.empty(), std::memory_order_relaxed);
}

// Returns a copy, which may be a state text as well as a position line.
std::string RotorHost::LastStatusText() const
{
    std::lock_guard lock(statusMutex_);
    return lastStatusText_;
}
