#pragma once
// The tracking view's antenna side: the rotor host with its plug-in, the
// pointing commander, the rotor log, the preposition throttle, TRACK|OFF and
// the rotor page's choice that waits for the tracking lock. The view's worker
// hands it each update's commit and snapshot, the text commands and the
// Track command start and stop tracking through it; the view itself keeps
// the status table, its interaction and the pages. It knows the view only as
// its TrackingControllerOwner.
//
// Threads: the user-interface thread tracks, arms TRACK|OFF, sends the
// plug-in's setup, time and offset, applies the rotor page and gets the
// owner's timers; the worker commits and decides. The committed state is
// guarded by the owner's settings lock, as the rest of the view's committed
// settings.

#include "tracking/PointingCommander.h"
#include "tracking/PointingDecision.h"
#include "tracking/RotorHost.h"
#include "tracking/RotorLog.h"
#include "tracking/TrackingClock.h"
#include "tracking/TrackingSettings.h"
#include "tracking/TrackingSink.h"
#include "tracking/view/TrackingControllerOwner.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "model/observers/HorizonMask.h"
#include "views/framework/worker/ViewObjects.h"

#include <pugixml.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class RotorPluginFactory;

// What TRACKING_STATUS reports of the tracked satellite.
struct TrackingStatusValues {
    ObjectId id = kNoObjectId;
    double julianDate = 0;
    double azimuth = 0;
    double elevation = 0;
    double rangeKm = 0;
    double rangeRateKmPerSec = 0;
    double longitude = 0;
    double latitude = 0;
    double altitudeKm = 0;
    double commandedAzimuth = 0;
    double commandedElevation = 0;
    double reportedAzimuth = 0;
    double reportedElevation = 0;
    bool belowMask = false;
};

// What the worker committed for one update (under the settings lock): the
// settings, the view time, the centre with its horizon mask, the tracked
// object.
struct TrackingCommit {
    TrackingSettings settings = TrackingSettings::Zeroed();
    double julianDate = 0;
    bool refraction = false;
    bool local = false;
    bool centerValid = false;
    GeodeticPosition center;
    CSharedPtr<HorizonMask> mask;
    bool hasMask = false;
    HorizonMaskEntryList maskEntries;
    ObjectId tracked = kNoObjectId;
    std::string viewName;
};

class TrackingController final {
public:
    // The rotor page's apply is tried again this often while the worker's
    // plug-in call holds the tracking lock.
    static constexpr int kRotorApplyRetryMs = 50;

    // factory: where plug-ins come from (null: the program's catalogue). The
    // owner outlives the controller.
    TrackingController(TrackingControllerOwner& owner, RotorPluginFactory* factory);
    ~TrackingController();
    TrackingController(const TrackingController&) = delete;
    TrackingController& operator=(const TrackingController&) = delete;

    RotorPluginFactory& Factory() { return *factory_; }
    // The plug-in, the tracked object and the antenna's position memory.
    RotorHost& Host() { return host_; }
    TrackingSink& Sink();

    // ---- The tracked object (user-interface thread) --------------------------
    // Tracks the object (kNoObjectId stops) and sends its elements; a
    // pending TRACK|OFF stays armed (new elements of the same object, an
    // object leaving the view).
    void SendTrackedObjectTLE(ObjectId id);
    // A choice of what to track (a TRACK with a name, the Track command, the
    // OFF's end): calls a pending TRACK|OFF off, tracks the object and asks
    // for a new update.
    void Track(ObjectId id);
    // The Track command on `current`: tracks it, or stops when it is tracked.
    void ToggleTrack(ObjectId current);
    // The tracked object while the view holds it; tracking stops otherwise.
    ObjectId ResolveTrackedObject();
    // The document's tracked object, sent without elements before the
    // plug-in's setup.
    void RestoreTrackedObject(ObjectId id);
    // TRACK|OFF: stops tracking after IDT_TRACKING_OFF_MS unless an object
    // is chosen (Track) before; new element sets meanwhile leave it armed.
    void ArmTrackingOff();
    // The tracked object as the commands answered it, what the document
    // keeps: nothing while a TRACK|OFF waits (the view tracks on until its
    // delay ends, but a save then must not bring the object back).
    ObjectId DocumentTrackedObject() const;
    // One of the owner's timers ran out.
    void OnTimer(TrackingTimer timer);
    // The status fields now, at the last update's date; false when the last
    // update tracked no satellite of the view.
    bool GetTrackingStatus(TrackingStatusValues& values);

    // ---- The plug-in (user-interface thread) ---------------------------------
    // Reads the document's RotorSettings (`page`, when given, gets the plug-in
    // as its applied selection) and sends the plug-in's setup.
    void LoadRotorSettings(const pugi::xml_node& element, RotorPageLink* page);
    // (View + global offset in days) x 86400 to the plug-in.
    void SendTimeOffset();
    // The system clock changed: the plug-in's controller time.
    void SendControllerTime();
    // New element sets: the tracked object's, while the view still holds it
    // (a pending TRACK|OFF still ends tracking).
    void OnGPDataChanged();
    // Fills the rotor page with the view's own plug-in, unless an apply waits
    // (the page then keeps the choice it is about to apply).
    void FillRotorPage(RotorPageLink& page);
    // Takes the page's choice at once and exchanges the plug-in under the
    // tracking lock when it is free (never waited for).
    void ApplyRotorPage(RotorPageLink& page);
    // A choice taken from the page waits for the tracking lock.
    bool IsRotorApplyPending() const { return pendingRotorChoice_.has_value(); }

    // ---- The worker -----------------------------------------------------------
    // Takes the update's commit (worker, group lock held).
    void Commit(TrackingCommit commit);
    TrackingCommit Committed() const;
    TrackingSettings CommittedSettings() const;
    // Decides and sends the antenna's command for the update; `resolved` is
    // the tracked object when the update found it among the view's objects.
    void Decide(const TrackingCommit& state, ObjectId resolved, const ViewObjectSnapshot& snapshot);

    // ---- Closing ----------------------------------------------------------------
    // Before the worker stops: an apply still waiting attaches nothing, the
    // feedback stops reaching the window.
    void BeginClose();
    // After the worker stopped: the queued calls, the exit PARK as the last
    // command, the plug-in let go.
    void FinishClose();

private:
    class OwnerSink;

    // The tracked object's elements as a self-tracking controller gets them.
    TrackedObjectElements TrackedElements(ObjectId id);
    // The setup a self-tracking controller gets after the document is read.
    TrackingSetup MakeTrackingSetup();
    std::uint32_t UtcSeconds() const;
    void ApplyRotorChoiceWhenFree();

    TrackingControllerOwner& owner_;
    std::unique_ptr<RotorPluginFactory> ownFactory_;
    RotorPluginFactory* factory_ = nullptr;
    std::unique_ptr<OwnerSink> sink_;
    RotorHost host_;
    const TrackingClock& clock_;
    RotorLogWriter log_;
    PointingCommander commander_;
    PrepositionThrottle throttle_;
    std::optional<RotorHost::RotorPageChoice> pendingRotorChoice_;
    // Under the owner's settings lock.
    TrackingCommit committed_;
    // The tracked object as the last update found it (TRACKING_STATUS).
    std::atomic<ObjectId> resolvedTracked_{kNoObjectId};
    // A TRACK|OFF waits for its delay: armed on the user-interface thread,
    // called off by a choice of what to track (Track).
    std::atomic<bool> trackingOffPending_{false};
};
