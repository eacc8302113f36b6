/*
 * Joins a view to its rotor plug-in: it passes on what to track and which plug-in to use, and
 * turns committed view state into pointing decisions. Commit publishes a state under the owner's
 * settings lock; Decide works from a state and an object snapshot handed to it, and talks to the
 * plug-in inside the host's decision scope. Text, log lines and timer requests from the core come
 * back through OwnerSink. The resolved object and the pending-off flag are kept outside the
 * settings lock and read with atomic loads. On closing, BeginClose ends retries and announcements
 * before FinishClose parks and detaches the plug-in.
 */
#include "tracking/view/TrackingController.h"

#include "tracking/CatalogueRotorPluginFactory.h"
#include "ui/AppMessages.h"
#include "model/core/Report.h"
#include "model/instances/CachedRange.h"
#include "model/objects/Satellite.h"

#include <algorithm>

// ---- What the core tells the view -------------------------------------------------------

class TrackingController::OwnerSink final : public TrackingSink {
public:
    explicit OwnerSink(TrackingController& controller) : controller_(controller) {}

    void Report(MessageSeverity severity, const std::string& text) override { PostMessageText(text, severity); }
    void PostAntennaText(const std::string& text) override
    {
        controller_.owner_.Target()->Post(UWM_TRACKING_STATUS_TEXT, 0, 0, MessagePayload::Of(text));
    }
    void PostCommandText(const std::string& azimuthLine, const std::string& elevationLine) override
    {
        // Both lines travel in one payload, so the receiver never pairs an azimuth with the
        // elevation of another post.
        controller_.owner_.Target()->Post(UWM_TRACKING_POSITION_TEXT, 0, 0,
                                          MessagePayload::Of(std::make_pair(azimuthLine, elevationLine)));
    }
    void LogReportedPosition(const ReportedPositionLine& line) override
    {
        // The name is copied under the lock and the line written after it is released, so file
        // output does not hold up others needing the settings. An empty name means no logging.
        std::string name;
        {
            std::lock_guard lock(controller_.owner_.SettingsLock());
            name = controller_.committed_.settings.logFileName;
        }
        if (!name.empty())
            controller_.log_.WriteLine(name, RotorLogReportedFields(line));
    }
    void CancelTrackingOff() override
    {
        // Undoes both halves of ArmTrackingOff: with the flag down, DocumentTrackedObject reports
        // the host's object again.
        controller_.trackingOffPending_.store(false);
        controller_.owner_.StopTimer(TrackingTimer::TrackingOff);
    }
    void SetRecalculation() override { controller_.owner_.RequestRecalc(); }

private:
    TrackingController& controller_;
};

// ---- Construction and end ------------------------------------------------------------------

namespace {

// Runs while factory_ is being initialised and fills ownFactory_, so ownFactory_ has to be
// declared before factory_; otherwise its own initialisation would follow and discard the new
// object. A given factory stays the caller's.
RotorPluginFactory* TrackingControllerFactory(RotorPluginFactory* given, std::unique_ptr<RotorPluginFactory>& own)
{
    if (given)
        return given;
    own = std::make_unique<CatalogueRotorPluginFactory>();
    return own.get();
}

} // namespace

// Members are built in the order of their declaration, not of this list. The host and the log take
// *sink_, and the commander takes both of those, so each must be declared after what it uses. The
// sink receives a half-built controller and may only store the reference at this point.
TrackingController::TrackingController(TrackingControllerOwner& owner, RotorPluginFactory* factory)
    : owner_(owner),
      factory_(TrackingControllerFactory(factory, ownFactory_)),
      sink_(std::make_unique<OwnerSink>(*this)),
      host_(*sink_, *factory_),
      clock_(owner.Clock()),
      log_(*sink_, clock_),
      commander_(host_, log_),
      throttle_(clock_)
{
}

TrackingController::~TrackingController() = default;

TrackingSink& TrackingController::Sink()
{
    return *sink_;
}

void TrackingController::BeginClose()
{
    // Drops a plug-in choice still waiting for the tracking lock, so that no retry attaches a
    // plug-in while the view is closing.
    owner_.StopTimer(TrackingTimer::RotorApplyRetry);
    pendingRotorChoice_.reset();
    host_.StopAnnouncing();
}

void TrackingController::FinishClose()
{
    // Queued calls go out first, then the parking, and the detaching comes last because parking
    // needs the plug-in still attached.
    host_.FlushPendingCalls();
    const TrackingSettings committed = CommittedSettings();
    if (host_.Plugin() && committed.parkWhenExiting) {
        // The commander works from the context it was last given, so the committed settings are
        // set before it parks.
        commander_.SetContext(committed, owner_.ViewName());
        commander_.ParkOnExit();
    }
    host_.AttachRotorControl(nullptr, GUID_NULL);
}

// ---- The tracked object --------------------------------------------------------------------

TrackedObjectElements TrackingController::TrackedElements(ObjectId id)
{
    // The id is filled in even when the view does not hold the object; the kind then keeps its
    // default and the texts stay empty.
    TrackedObjectElements tracked;
    tracked.id = id;
    if (id != kNoObjectId && IsSatelliteId(id)) {
        if (CSharedPtr<SatelliteInstance> instance = owner_.HeldSatellite(id)) {
            tracked.kind = TrackedObjectElements::Kind::Satellite;
            // An instance without a satellite is still reported as the satellite kind, with no
            // name or element lines.
            if (Satellite* satellite = instance->GetSatellite()) {
                tracked.name = satellite->GetName();
                tracked.line1 = satellite->FormatTwoLineElements(1);
                tracked.line2 = satellite->FormatTwoLineElements(2);
            }
        }
    } else if (id != kNoObjectId && IsSPICEBodyId(id)) {
        if (owner_.HoldsObject(id)) {
            tracked.kind = TrackedObjectElements::Kind::Body;
            tracked.name = owner_.ObjectName(id);
        }
    }
    return tracked;
}

void TrackingController::SendTrackedObjectTLE(ObjectId id)
{
    host_.SendTrackedObjectTLE(TrackedElements(id));
}

void TrackingController::Track(ObjectId id)
{
    // kNoObjectId is a valid argument: it yields elements without kind or name, and is how
    // tracking is ended.
    host_.ChooseTrackedObject(TrackedElements(id));
    owner_.RequestRecalc();
}

void TrackingController::ToggleTrack(ObjectId current)
{
    if (current == kNoObjectId)
        return;
    // Toggling the tracked object ends tracking; toggling another one switches straight to it.
    Track(current == host_.TrackedObject() ? kNoObjectId : current);
}

ObjectId TrackingController::ResolveTrackedObject()
{
    const ObjectId tracked = host_.TrackedObject();
    if (tracked == kNoObjectId)
        return kNoObjectId;
    // The host knows only an id, so whether the object is still in the view is checked here. A
    // stale id is cleared through Track, which also requests a recalculation.
    if (!owner_.HoldsObject(tracked)) {
        Track(kNoObjectId);
        return kNoObjectId;
    }
    return tracked;
}

void TrackingController::RestoreTrackedObject(ObjectId id)
{
    if (id == kNoObjectId)
        return;
    // Sends the bare id without looking the object up, so it also works for one the view does not
    // hold yet. Unlike Track, it requests no recalculation here.
    TrackedObjectElements tracked;
    tracked.id = id;
    host_.SendTrackedObjectTLE(tracked);
}

void TrackingController::ArmTrackingOff()
{
    // From here DocumentTrackedObject answers none while the host still tracks; OnTimer ends the
    // tracking itself.
    trackingOffPending_.store(true);
    owner_.StartTimer(TrackingTimer::TrackingOff, std::chrono::milliseconds(IDT_TRACKING_OFF_MS));
}

ObjectId TrackingController::DocumentTrackedObject() const
{
    return trackingOffPending_.load() ? kNoObjectId : host_.TrackedObject();
}

void TrackingController::OnTimer(TrackingTimer timer)
{
    switch (timer) {
    case TrackingTimer::TrackingOff: Track(kNoObjectId); return;
    case TrackingTimer::RotorApplyRetry: ApplyRotorChoiceWhenFree(); return;
    }
}

bool TrackingController::GetTrackingStatus(TrackingStatusValues& values)
{
    // This is the object of the last Decide, not the host's newest choice, so a fresh choice shows
    // up only after the next decision. Bodies have no status.
    const ObjectId tracked = resolvedTracked_.load();
    if (tracked == kNoObjectId || !IsSatelliteId(tracked))
        return false;
    // Only the members used below are copied, which keeps the lock short; the look angles and
    // range are computed after its release.
    TrackingCommit state;
    {
        std::lock_guard lock(owner_.SettingsLock());
        state.julianDate = committed_.julianDate;
        state.center = committed_.center;
        state.centerValid = committed_.centerValid;
        state.refraction = committed_.refraction;
        state.settings.reportWithoutOffsets = committed_.settings.reportWithoutOffsets;
        state.mask = committed_.mask;
        state.hasMask = committed_.hasMask;
    }
    const CSharedPtr<SatelliteInstance> instance = owner_.HeldSatellite(tracked);
    Satellite* satellite = instance ? instance->GetSatellite() : nullptr;
    if (!satellite || !state.centerValid)
        return false;

    // Values are filled in as the work proceeds, so a caller must ignore them when the result is
    // false.
    values.id = tracked;
    values.julianDate = state.julianDate;
    GeodeticPosition position;
    // Elevation comes before azimuth in this call, as in IsBelowMask below; swapped arguments
    // would still compile.
    if (!satellite->GetLookAnglesAndPosition(state.julianDate, state.center, values.elevation, values.azimuth,
                                             position, state.refraction))
        return false;
    values.longitude = position.GetLongitudeDeg();
    values.latitude = position.GetLatitudeDeg();
    values.altitudeKm = position.GetAltitudeKm();
    RangeInformation range;
    // A failed range does not fail the status: both range fields keep their initial values.
    if (satellite->GetRangeRate(state.julianDate, state.center, range)) {
        values.rangeKm = range.rangeKm;
        values.rangeRateKmPerSec = range.rangeRateKmPerSec;
    }
    const AntennaPositionMemory& memory = host_.Positions();
    const bool withoutOffsets = state.settings.reportWithoutOffsets != 0;
    values.commandedAzimuth =
        (withoutOffsets ? memory.commandedAzimuthWithoutOffsets : memory.commandedAzimuth).load();
    values.commandedElevation =
        (withoutOffsets ? memory.commandedElevationWithoutOffsets : memory.commandedElevation).load();
    // A silent rotor has no position, as its antenna line says.
    const bool silent = host_.RotorSilent();
    values.reportedAzimuth = silent ? kNoAntennaPosition : memory.reportedAzimuth.load();
    values.reportedElevation = silent ? kNoAntennaPosition : memory.reportedElevation.load();
    // Without a mask the flag is false, which TRACKING_STATUS_EXT0 reports as 0.
    values.belowMask = state.hasMask && state.mask && state.mask->IsBelowMask(values.elevation, values.azimuth);
    return true;
}

// ---- The plug-in ------------------------------------------------------------------------------

std::uint32_t TrackingController::UtcSeconds() const
{
    // A clock before 1970 gives 0; cast directly, -1 would become 4294967295.
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, clock_.UtcSeconds()));
}

TrackingSetup TrackingController::MakeTrackingSetup()
{
    // Built from the edited settings and centre, not the committed ones, so the plug-in sees what
    // the user has set now. Without a centre the three position fields keep their defaults.
    TrackingSetup setup;
    setup.tracked = TrackedElements(host_.TrackedObject());
    GeodeticPosition position;
    if (owner_.EditedCenterPosition(position)) {
        setup.longitudeDegrees = position.GetLongitudeDeg();
        setup.latitudeDegrees = position.GetLatitudeDeg();
        setup.altitudeMetres = position.GetAltitude();
    }
    setup.timeOffsetSeconds = owner_.TimeOffsetSeconds();
    setup.unixSeconds = UtcSeconds();
    setup.settings = owner_.EditedSettings();
    return setup;
}

void TrackingController::LoadRotorSettings(const pugi::xml_node& element, RotorPageLink* page)
{
    // The plug-in must be loaded before the setup is sent, or the setup would miss the new object.
    host_.LoadRotorSettings(element, page);
    host_.SendTrackingSetup(MakeTrackingSetup());
}

void TrackingController::SendTimeOffset()
{
    host_.SendTimeOffset(owner_.TimeOffsetSeconds());
}

void TrackingController::SendControllerTime()
{
    host_.SendControllerTime(UtcSeconds());
}

void TrackingController::OnGPDataChanged()
{
    const ObjectId tracked = host_.TrackedObject();
    // New elements are resent under the same id. An object no longer held is left alone here;
    // ResolveTrackedObject clears it.
    if (tracked != kNoObjectId && owner_.HoldsObject(tracked))
        SendTrackedObjectTLE(tracked);
}

void TrackingController::FillRotorPage(RotorPageLink& page)
{
    // While a choice waits, the host still has the previous plug-in, and filling would put the
    // page back to that one.
    if (IsRotorApplyPending())
        return;
    // A page built again has let its selections go: it shows and edits the
    // view's own object, not a second one that apply would skip.
    if (const ComPtr<IRotorControl> plugin = host_.Plugin(); plugin && plugin.Get() != page.AppliedObject())
        page.SetAppliedRotorControl(plugin.Get(), host_.AttachedClsid());
    host_.FillRotorPage(page);
}

void TrackingController::ApplyRotorPage(RotorPageLink& page)
{
    // A choice still waiting gives way to this newer one.
    pendingRotorChoice_ = host_.TakeRotorPageChoice(page);
    ApplyRotorChoiceWhenFree();
}

void TrackingController::ApplyRotorChoiceWhenFree()
{
    // A slow rotor holds the worker's call, and with it the tracking lock,
    // for seconds: the sheet never waits for it.
    if (!pendingRotorChoice_ || host_.TryApplyRotorChoice(*pendingRotorChoice_, MakeTrackingSetup())) {
        pendingRotorChoice_.reset();
        owner_.StopTimer(TrackingTimer::RotorApplyRetry);
    } else {
        // OnTimer leads back here, so attempts repeat until one succeeds, a newer choice replaces
        // this one or BeginClose drops it.
        owner_.StartTimer(TrackingTimer::RotorApplyRetry, std::chrono::milliseconds(kRotorApplyRetryMs));
    }
}

// ---- The worker -----------------------------------------------------------------------------

void TrackingController::Commit(TrackingCommit commit)
{
    // Overwrites whatever object the caller put in the commit. Both host calls are made before the
    // settings lock is taken, and must stay ahead of the move that empties the commit.
    commit.tracked = host_.TrackedObject();
    host_.SetReportLogging(commit.settings);
    std::lock_guard lock(owner_.SettingsLock());
    committed_ = std::move(commit);
}

TrackingCommit TrackingController::Committed() const
{
    std::lock_guard lock(owner_.SettingsLock());
    // Returns a copy made under the lock, so the caller can work on it while a newer commit
    // replaces the original.
    return committed_;
}

TrackingSettings TrackingController::CommittedSettings() const
{
    std::lock_guard lock(owner_.SettingsLock());
    return committed_.settings;
}

void TrackingController::Decide(const TrackingCommit& state, ObjectId resolved, const ViewObjectSnapshot& snapshot)
{
    // Stored even when the object is missing from the snapshot or the centre is invalid, as
    // GetTrackingStatus makes its own checks.
    resolvedTracked_.store(resolved);
    PointingInputs in;
    in.time = state.julianDate;
    // Borrowed from the snapshot, which must stay alive until the decision is made.
    TrackableObjectInstance* instance = nullptr;
    TrackableObject* object = nullptr;
    if (const auto* satellite = FindSnapshotEntry(snapshot.satellites, resolved)) {
        instance = satellite->instance.Get();
        object = satellite->object.Get();
    } else if (const auto* body = FindSnapshotEntry(snapshot.bodies, resolved)) {
        instance = body->instance.Get();
        object = body->object.Get();
    }
    // If any part is missing, the inputs keep their not-tracking defaults, yet the decision below
    // still runs with them.
    if (resolved != kNoObjectId && instance && object && state.centerValid) {
        in.tracking = true;
        GeodeticPosition position;
        in.lookAngles = object->GetLookAnglesAndPosition(in.time, state.center, in.elevation, in.azimuth,
                                                         position, state.refraction);
        std::string text;
        object->FormatId(text);
        in.objectText = text.empty() ? object->GetName() : text;
        CachedPassInformation cached;
        // A null list means no horizon mask is applied to the pass.
        const HorizonMaskEntryList* entries = state.hasMask ? &state.maskEntries : nullptr;
        SystemTime epoch{};
        object->GetEpoch(epoch);
        if (instance->GetCachedPass(state.center, in.time, cached, state.refraction, entries, epoch)) {
            in.pass = PassSummaryFrom(cached.pass);
            // A cached pass may be found and still be unusable, so its own validity decides.
            in.hasPass = in.pass.valid;
        }
    }
    // The tracking lock only around the decision and its plug-in calls; the
    // user-interface thread's calls queued meanwhile run when it is let go.
    RotorHost::DecisionScope scope(host_);
    // The angles and pass are computed before the lock, which then covers only this part. Setting
    // the context, deciding and polling share one scope, so no other plug-in can be applied
    // between them.
    commander_.SetContext(state.settings, state.viewName);
    DecidePointing(state.settings, in, commander_, throttle_);
    host_.PollRotorPosition();
}
