#include "tracking/view/TrackingController.h"

#include "tracking/CatalogueRotorPluginFactory.h"
#include "tracking/view/RotorPage.h"
#include "tracking/view/ViewTracking.h"
#include "ui/AppMessages.h"
#include "model/core/Report.h"
#include "model/instances/CachedRange.h"
#include "model/objects/Satellite.h"
#include "views/framework/ViewServices.h"

#include <QThread>

#include <algorithm>

// ---- What the core tells the view -------------------------------------------------------

class TrackingController::ViewSink final : public TrackingSink {
public:
    explicit ViewSink(TrackingController& controller) : controller_(controller) {}

    void Report(MessageSeverity severity, const std::string& text) override { PostMessageText(text, severity); }
    void PostAntennaText(const std::string& text) override
    {
        controller_.view_.HandOver().Target()->Post(UWM_TRACKING_STATUS_TEXT, 0, 0, MessagePayload::Of(text));
    }
    void PostCommandText(const std::string& azimuthLine, const std::string& elevationLine) override
    {
        controller_.view_.HandOver().Target()->Post(UWM_TRACKING_POSITION_TEXT, 0, 0,
                                         MessagePayload::Of(std::make_pair(azimuthLine, elevationLine)));
    }
    void LogReportedPosition(const ReportedPositionLine& line) override
    {
        std::string name;
        {
            std::lock_guard lock(controller_.view_.HandOver().SettingsLock());
            name = controller_.committed_.settings.logFileName;
        }
        if (!name.empty())
            controller_.log_->WriteLine(name, RotorLogReportedFields(line));
    }
    void CancelTrackingOff() override
    {
        QTimer& timer = controller_.trackingOff_;
        if (QThread::currentThread() == timer.thread())
            timer.stop();
        else
            QMetaObject::invokeMethod(&timer, "stop", Qt::QueuedConnection);
    }
    void SetRecalculation() override { controller_.view_.HandOver().Worker().RequestRecalc(); }

private:
    TrackingController& controller_;
};

// ---- Construction and end ------------------------------------------------------------------

TrackingController::TrackingController(ViewTracking& view, RotorPluginFactory* factory) : view_(view)
{
    if (!factory) {
        ownFactory_ = std::make_unique<CatalogueRotorPluginFactory>();
        factory = ownFactory_.get();
    }
    factory_ = factory;
    sink_ = std::make_unique<ViewSink>(*this);
    host_ = std::make_unique<RotorHost>(*sink_, *factory_);
    log_ = std::make_unique<RotorLogWriter>(*sink_, *clock_);
    commander_ = std::make_unique<PointingCommander>(*host_, *log_);
    throttle_ = std::make_unique<PrepositionThrottle>(*clock_);

    trackingOff_.setSingleShot(true);
    trackingOff_.setInterval(IDT_TRACKING_OFF_MS);
    QObject::connect(&trackingOff_, &QTimer::timeout, &trackingOff_, [this] { Track(kNoObjectId); });
    rotorApplyRetry_.setSingleShot(true);
    rotorApplyRetry_.setInterval(kRotorApplyRetryMs);
    QObject::connect(&rotorApplyRetry_, &QTimer::timeout, &rotorApplyRetry_, [this] { ApplyRotorChoiceWhenFree(); });
}

TrackingController::~TrackingController() = default;

TrackingSink& TrackingController::Sink()
{
    return *sink_;
}

void TrackingController::SetClockForTesting(const TrackingClock& clock)
{
    clock_ = &clock;
    log_ = std::make_unique<RotorLogWriter>(*sink_, *clock_);
    commander_ = std::make_unique<PointingCommander>(*host_, *log_);
    throttle_ = std::make_unique<PrepositionThrottle>(*clock_);
}

void TrackingController::BeginClose()
{
    rotorApplyRetry_.stop();
    pendingRotorChoice_.reset();
    host_->StopAnnouncing();
}

void TrackingController::FinishClose()
{
    host_->FlushPendingCalls();
    const TrackingSettings committed = CommittedSettings();
    if (host_->Plugin() && committed.parkWhenExiting) {
        commander_->SetContext(committed, view_.Name().toStdString());
        commander_->ParkOnExit();
    }
    host_->AttachRotorControl(nullptr, GUID_NULL);
}

// ---- The tracked object --------------------------------------------------------------------

TrackedObjectElements TrackingController::TrackedElements(ObjectId id)
{
    TrackedObjectElements tracked;
    tracked.id = id;
    std::lock_guard lock(view_.HandOver().Worker().GroupLock());
    if (id != kNoObjectId && IsSatelliteId(id)) {
        if (CSharedPtr<SatelliteInstance> instance = view_.GetSatelliteGroup().Lookup(id)) {
            tracked.kind = TrackedObjectElements::Kind::Satellite;
            if (Satellite* satellite = instance->GetSatellite()) {
                tracked.name = satellite->GetName();
                tracked.line1 = satellite->FormatTwoLineElements(1);
                tracked.line2 = satellite->FormatTwoLineElements(2);
            }
        }
    } else if (id != kNoObjectId && IsSPICEBodyId(id)) {
        if (view_.GetSPICEBodyGroup().Contains(GetIdIndex(id))) {
            tracked.kind = TrackedObjectElements::Kind::Body;
            tracked.name = view_.ObjectName(id);
        }
    }
    return tracked;
}

void TrackingController::SendTrackedObjectTLE(ObjectId id)
{
    host_->SendTrackedObjectTLE(TrackedElements(id));
}

void TrackingController::Track(ObjectId id)
{
    SendTrackedObjectTLE(id);
    view_.HandOver().Worker().RequestRecalc();
}

void TrackingController::ToggleTrack(ObjectId current)
{
    if (current == kNoObjectId)
        return;
    Track(current == host_->TrackedObject() ? kNoObjectId : current);
}

ObjectId TrackingController::ResolveTrackedObject()
{
    const ObjectId tracked = host_->TrackedObject();
    if (tracked == kNoObjectId)
        return kNoObjectId;
    if (!view_.HoldsObject(tracked)) {
        Track(kNoObjectId);
        return kNoObjectId;
    }
    return tracked;
}

void TrackingController::RestoreTrackedObject(ObjectId id)
{
    if (id == kNoObjectId)
        return;
    TrackedObjectElements tracked;
    tracked.id = id;
    host_->SendTrackedObjectTLE(tracked);
}

bool TrackingController::GetTrackingStatus(TrackingStatusValues& values)
{
    const ObjectId tracked = resolvedTracked_.load();
    if (tracked == kNoObjectId || !IsSatelliteId(tracked))
        return false;
    TrackingCommit state;
    {
        std::lock_guard lock(view_.HandOver().SettingsLock());
        state.julianDate = committed_.julianDate;
        state.center = committed_.center;
        state.centerValid = committed_.centerValid;
        state.refraction = committed_.refraction;
        state.settings.reportWithoutOffsets = committed_.settings.reportWithoutOffsets;
        state.mask = committed_.mask;
        state.hasMask = committed_.hasMask;
    }
    CSharedPtr<SatelliteInstance> instance;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        instance = view_.GetSatelliteGroup().Lookup(tracked);
    }
    Satellite* satellite = instance ? instance->GetSatellite() : nullptr;
    if (!satellite || !state.centerValid)
        return false;

    values.id = tracked;
    values.julianDate = state.julianDate;
    GeodeticPosition position;
    if (!satellite->GetLookAnglesAndPosition(state.julianDate, state.center, values.elevation, values.azimuth,
                                             position, state.refraction))
        return false;
    values.longitude = position.GetLongitudeDeg();
    values.latitude = position.GetLatitudeDeg();
    values.altitudeKm = position.GetAltitudeKm();
    RangeInformation range;
    if (satellite->GetRangeRate(state.julianDate, state.center, range)) {
        values.rangeKm = range.rangeKm;
        values.rangeRateKmPerSec = range.rangeRateKmPerSec;
    }
    const AntennaPositionMemory& memory = host_->Positions();
    const bool withoutOffsets = state.settings.reportWithoutOffsets != 0;
    values.commandedAzimuth =
        (withoutOffsets ? memory.commandedAzimuthWithoutOffsets : memory.commandedAzimuth).load();
    values.commandedElevation =
        (withoutOffsets ? memory.commandedElevationWithoutOffsets : memory.commandedElevation).load();
    values.reportedAzimuth = memory.reportedAzimuth.load();
    values.reportedElevation = memory.reportedElevation.load();
    values.belowMask = state.hasMask && state.mask && state.mask->IsBelowMask(values.elevation, values.azimuth);
    return true;
}

// ---- The plug-in ------------------------------------------------------------------------------

std::uint32_t TrackingController::UtcSeconds() const
{
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, clock_->UtcSeconds()));
}

TrackingSetup TrackingController::MakeTrackingSetup()
{
    TrackingSetup setup;
    setup.tracked = TrackedElements(host_->TrackedObject());
    GeodeticPosition position;
    ViewCenter center;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        center = view_.EditedCenter();
    }
    if (center.GetPosition(view_.Time().GetViewJulianDate(), position, view_.CenterSources())) {
        setup.longitudeDegrees = position.GetLongitudeDeg();
        setup.latitudeDegrees = position.GetLatitudeDeg();
        setup.altitudeMetres = position.GetAltitude();
    }
    const double viewDays = ViewTime::OffsetDays(view_.Time().TimeOffset(), view_.Time().TimeOffsetUnits());
    setup.timeOffsetSeconds = (viewDays + CurrentViewServices().GlobalOffsetDays()) * 86400.0;
    setup.unixSeconds = UtcSeconds();
    setup.settings = view_.EditedSettings();
    return setup;
}

void TrackingController::LoadRotorSettings(const pugi::xml_node& element, ViewRotorPP* page)
{
    host_->LoadRotorSettings(element, page);
    host_->SendTrackingSetup(MakeTrackingSetup());
}

void TrackingController::SendTimeOffset()
{
    const double viewDays = ViewTime::OffsetDays(view_.Time().TimeOffset(), view_.Time().TimeOffsetUnits());
    host_->SendTimeOffset((viewDays + CurrentViewServices().GlobalOffsetDays()) * 86400.0);
}

void TrackingController::SendControllerTime()
{
    host_->SendControllerTime(UtcSeconds());
}

void TrackingController::OnGPDataChanged()
{
    const ObjectId tracked = host_->TrackedObject();
    if (tracked != kNoObjectId && view_.HoldsObject(tracked))
        SendTrackedObjectTLE(tracked);
}

void TrackingController::FillRotorPage(ViewRotorPP& page)
{
    if (IsRotorApplyPending())
        return;
    // A page built again has let its selections go: it shows and edits the
    // view's own object, not a second one that apply would skip.
    if (const ComPtr<IRotorControl> plugin = host_->Plugin(); plugin && plugin.Get() != page.AppliedObject())
        page.SetAppliedRotorControl(plugin.Get(), host_->AttachedClsid());
    host_->FillRotorPage(page);
}

void TrackingController::ApplyRotorPage(ViewRotorPP& page)
{
    // A choice still waiting gives way to this newer one.
    pendingRotorChoice_ = host_->TakeRotorPageChoice(page);
    ApplyRotorChoiceWhenFree();
}

void TrackingController::ApplyRotorChoiceWhenFree()
{
    // A slow rotor holds the worker's call, and with it the tracking lock,
    // for seconds: the sheet never waits for it.
    if (!pendingRotorChoice_ || host_->TryApplyRotorChoice(*pendingRotorChoice_, MakeTrackingSetup())) {
        pendingRotorChoice_.reset();
        rotorApplyRetry_.stop();
    } else {
        rotorApplyRetry_.start();
    }
}

// ---- The worker -----------------------------------------------------------------------------

void TrackingController::Commit(TrackingCommit commit)
{
    commit.tracked = host_->TrackedObject();
    host_->SetReportLogging(commit.settings);
    std::lock_guard lock(view_.HandOver().SettingsLock());
    committed_ = std::move(commit);
}

TrackingCommit TrackingController::Committed() const
{
    std::lock_guard lock(view_.HandOver().SettingsLock());
    return committed_;
}

TrackingSettings TrackingController::CommittedSettings() const
{
    std::lock_guard lock(view_.HandOver().SettingsLock());
    return committed_.settings;
}

void TrackingController::Decide(const TrackingCommit& state, ObjectId resolved, const ViewObjectSnapshot& snapshot)
{
    resolvedTracked_.store(resolved);
    PointingInputs in;
    in.time = state.julianDate;
    TrackableObjectInstance* instance = nullptr;
    TrackableObject* object = nullptr;
    if (const auto* satellite = FindSnapshotEntry(snapshot.satellites, resolved)) {
        instance = satellite->instance.Get();
        object = satellite->object.Get();
    } else if (const auto* body = FindSnapshotEntry(snapshot.bodies, resolved)) {
        instance = body->instance.Get();
        object = body->object.Get();
    }
    if (resolved != kNoObjectId && instance && object && state.centerValid) {
        in.tracking = true;
        GeodeticPosition position;
        in.lookAngles = object->GetLookAnglesAndPosition(in.time, state.center, in.elevation, in.azimuth,
                                                         position, state.refraction);
        std::string text;
        object->FormatId(text);
        in.objectText = text.empty() ? object->GetName() : text;
        CachedPassInformation cached;
        const HorizonMaskEntryList* entries = state.hasMask ? &state.maskEntries : nullptr;
        SystemTime epoch{};
        object->GetEpoch(epoch);
        if (instance->GetCachedPass(state.center, in.time, cached, state.refraction, entries, epoch) &&
            cached.pass.found) {
            in.hasPass = true;
            in.pass = PassSummaryFrom(cached.pass);
        }
    }
    // The tracking lock only around the decision and its plug-in calls; the
    // user-interface thread's calls queued meanwhile run when it is let go.
    RotorHost::DecisionScope scope(*host_);
    commander_->SetContext(state.settings, state.viewName);
    DecidePointing(state.settings, in, *commander_, *throttle_);
    host_->PollRotorPosition();
}
