#pragma once
// The tracking view's side of its rotor plug-in: attaching and detaching,
// creating it from the document, the rotor page's fill and apply, the
// self-tracking controller's setup, the plug-in's reports, and the antenna's
// position memory. Plain C++: the view owns one and reaches the window
// through its TrackingSink.
//
// Threads: the user-interface thread attaches, detaches and sends the setup;
// the worker polls (and commands, inside a DecisionScope); plug-in threads
// report through the feedback object at any time. The tracking lock
// serialises the calls on the plug-in and its exchange; a slow or hung rotor
// can hold it for seconds, so the user-interface thread never waits for it
// to send: its calls are queued and run by whichever thread holds the lock
// when it lets go (the worker, once its own call has returned). The
// references themselves have a small lock that is never held across a call,
// so reading them never waits either. The position values are atomics; the
// last status text has a small lock of its own, never held while calling a
// plug-in or the sink.

#include "tracking/TrackingSettings.h"

#include "plugins/common/RotorControl.h"

#include "model/core/ObjectId.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class RotorPluginFactory;
class TrackingSink;
class HostMessageFeedback;

// No value in the position memory.
inline constexpr double kNoAntennaPosition = -1800;

struct AntennaPositionMemory {
    std::atomic<double> commandedAzimuth{kNoAntennaPosition};
    std::atomic<double> commandedElevation{kNoAntennaPosition};
    std::atomic<double> reportedAzimuth{kNoAntennaPosition};
    std::atomic<double> reportedElevation{kNoAntennaPosition};
    std::atomic<double> commandedAzimuthWithoutOffsets{kNoAntennaPosition};
    std::atomic<double> commandedElevationWithoutOffsets{kNoAntennaPosition};
    std::atomic<double> previousTargetAzimuth{kNoAntennaPosition};
    std::atomic<double> previousTargetElevation{kNoAntennaPosition};

    void Reset();
};

// The tracked object as a self-tracking controller gets it.
struct TrackedObjectElements {
    enum class Kind { None, Satellite, Body };
    ObjectId id = kNoObjectId; // kNoObjectId: nothing tracked
    Kind kind = Kind::None;    // None also for an id the view does not hold
    std::string name;
    std::string line1; // empty for a body or a satellite without elements
    std::string line2;
};

// What the view gathers for the setup, in the order it is sent.
struct TrackingSetup {
    TrackedObjectElements tracked;
    double longitudeDegrees = 0; // the view centre at time 0
    double latitudeDegrees = 0;
    double altitudeMetres = 0;
    double timeOffsetSeconds = 0; // (view + global offset in days) x 86400
    std::uint32_t unixSeconds = 0;
    TrackingSettings settings; // the edited copy: park, offsets, preset elevation
};

// The rotor page as the host drives it (the page is the view's; it lists the
// catalogue and holds the plug-in it created while shown).
class RotorPageLink {
public:
    virtual ~RotorPageLink() = default;
    virtual void SetLoading(bool loading) = 0;
    // Selects the class (GUID_NULL: "<None>"); false when the page does not list it.
    virtual bool SelectRotorControl(const CLSID& clsid) = 0;
    // A failure for "<None>" and for no selection.
    virtual HRESULT GetSelectedClsid(CLSID& clsid) = 0;
    // The shown object becomes the applied one; an owned reference (may be null).
    virtual IRotorControl* CommitSelection() = 0;
    // The object the document created, as the page's applied selection.
    virtual void SetAppliedRotorControl(IRotorControl* plugin, const CLSID& clsid) = 0;
    // The applied selection, not an owned reference (null: none).
    virtual IRotorControl* AppliedObject() const = 0;
};

class RotorHost {
public:
    RotorHost(TrackingSink& sink, RotorPluginFactory& factory);
    RotorHost(const RotorHost&) = delete;
    RotorHost& operator=(const RotorHost&) = delete;
    // Detaches: the feedback interface is withdrawn before the last release.
    ~RotorHost();

    // Held while the plug-in is exchanged and while the worker commands it.
    std::recursive_mutex& TrackingLock() { return trackingLock_; }

    // The worker's hold of the tracking lock for one decision and its
    // commands: calls queued before run first, calls queued meanwhile run
    // when it lets go.
    class DecisionScope {
    public:
        explicit DecisionScope(RotorHost& host);
        ~DecisionScope();
        DecisionScope(const DecisionScope&) = delete;
        DecisionScope& operator=(const DecisionScope&) = delete;

    private:
        RotorHost& host_;
    };

    // Any thread; never waits for the tracking lock. Runs `call` under it now
    // when it is free, else queues it for the thread that holds it. Calls run
    // in the order given.
    void RunSerialised(std::function<void()> call);
    // Calls queued and not yet run (tests).
    std::size_t PendingCalls() const;
    // Waits for the tracking lock and runs what is queued: only once nothing
    // can hold it for long (the worker has ended).
    void FlushPendingCalls();

    // User-interface thread. Makes `plugin` the view's plug-in (null
    // detaches); the reference passed in is consumed. The same object again
    // changes nothing.
    void AttachRotorControl(IRotorControl* plugin, const CLSID& clsid);
    CLSID AttachedClsid() const;
    // The attached plug-in (a reference of its own; null when none).
    ComPtr<IRotorControl> Plugin() const;
    bool HasTLETracking() const;

    // User-interface thread, while the view's element is read: creates,
    // configures and initiates the plug-in its "RotorSettings" names and hands
    // it to `page` (when given) as the applied selection. The caller sends the
    // setup after the base view has read the element.
    void LoadRotorSettings(const pugi::xml_node& viewElement, RotorPageLink* page);
    // Appends "RotorSettings" when a plug-in is attached and answers.
    void SaveRotorSettings(pugi::xml_node& viewElement);

    // User-interface thread: the rotor page's fill and apply. A fill that
    // detaches a class the page no longer lists does it serialised.
    void FillRotorPage(RotorPageLink& page);
    // Waits for the tracking lock.
    void ApplyRotorPage(RotorPageLink& page, const TrackingSetup& setup);
    // The apply in two halves, so that it never waits: the page's choice,
    // taken over from the page at once, then the exchange, Apply and setup
    // under the tracking lock. TryApplyRotorChoice answers false, with
    // nothing done, while another thread holds the lock (a plug-in call can
    // hold it for seconds); the caller tries again later.
    struct RotorPageChoice {
        bool detach = false;   // "<None>" or no selection
        bool exchange = false; // another class: `plugin` (may be null) replaces the attached one
        ComPtr<IRotorControl> plugin;
        CLSID clsid = GUID_NULL;
    };
    RotorPageChoice TakeRotorPageChoice(RotorPageLink& page);
    bool TryApplyRotorChoice(RotorPageChoice& choice, const TrackingSetup& setup);

    // User-interface thread; nothing without IRotorControlTLETracking. The
    // plug-in calls are serialised (RunSerialised): they may reach it after
    // these return. Neither calls off a pending TRACK|OFF: the setup and new
    // elements of the same object are no choice of what to track.
    void SendTrackingSetup(const TrackingSetup& setup);
    // Also makes the object the tracked one (with or without a controller),
    // at once.
    void SendTrackedObjectTLE(const TrackedObjectElements& tracked);
    // A choice of what to track (kind None with kNoObjectId: stop): calls a
    // pending TRACK|OFF off, then as SendTrackedObjectTLE.
    void ChooseTrackedObject(const TrackedObjectElements& tracked);
    void SendControllerTime(std::uint32_t unixSeconds);
    void SendTimeOffset(double offsetSeconds);
    ObjectId TrackedObject() const { return trackedObject_.load(std::memory_order_relaxed); }

    // Any thread. Each value may be kRotorNoValue.
    void RecordReportedPosition(double azimuth, double elevation, double azimuthDifference,
                                double elevationDifference);
    void RecordTargetPosition(double azimuth, double elevation);
    // The worker, at the end of each decision. A failure (the plug-in can no
    // longer reach its controller) is noticed as silence; a plug-in that
    // polls nothing (E_NOTIMPL) or knows no position yet (S_FALSE) is not
    // silent.
    void PollRotorPosition();
    // The worker, when the plug-in refused a pointing (or failed a poll).
    void NoticeCommandFailure(HRESULT result);
    // A silent rotor: said once in the message log and on the antenna line
    // (naming the plug-in and where it is connected; said again when that
    // changes, as after a new port is applied). Any position it reports ends
    // the silence, which is said too. The antenna may stand anywhere by the
    // time it answers, so the commanded position is stale (below) and the
    // next update points it at the current target.
    bool RotorSilent() const { return silent_.load(std::memory_order_acquire); }
    // From a silence until a pointing is taken again: the position memory
    // keeps the last commanded angles (the status replies give them), but
    // the planner must not count on the antenna standing there.
    bool CommandedPositionStale() const { return commandStale_.load(std::memory_order_acquire); }
    // The worker, when the plug-in took a pointing.
    void NoticeCommandTaken() { commandStale_.store(false, std::memory_order_release); }
    // The antenna line while no position stands there: "no rotor" without a
    // plug-in, "no reply from the rotor" until the attached one reports a
    // position, or the silence. Attaching and detaching show it themselves.
    void ShowRotorState();
    // Nothing more goes to the antenna line (the view is closing).
    void StopAnnouncing() { announce_.store(false, std::memory_order_release); }
    // The committed log settings, at each commit: reported positions are logged
    // only while logging to a named file.
    void SetReportLogging(const TrackingSettings& committed);

    std::string LastStatusText() const;
    AntennaPositionMemory& Positions() { return positions_; }
    const AntennaPositionMemory& Positions() const { return positions_; }

    TrackingSink& Sink() { return sink_; }

private:
    // SetInterface(null) on the plug-in, then cut the feedback object's link.
    void WithdrawFeedbackLocked();
    void DetachLocked();
    // A new plug-in, or none: nothing reported yet, nothing silent.
    void ResetRotorState();
    // The worker's side of a silence (the plug-in's calls are its own).
    void NoticeSilence();
    // "SPID Rot2Prog on COM5 (/dev/ttyUSB0)": the catalogue's name and where
    // the plug-in's properties say it is connected.
    std::string DescribeRotor();
    // A state text on the antenna line; the next position is shown again
    // whatever it is.
    void PostStateText(const std::string& text);
    void ReportConfigurationFailure(BSTR message);
    // With the tracking lock held.
    void ApplyRotorChoiceLocked(RotorPageChoice choice, const TrackingSetup& setup);
    void SendTrackingSetupLocked(const TrackingSetup& setup);
    void SendTLELocked(const TrackedObjectElements& tracked);
    // Runs the queued calls while the tracking lock can be had.
    void RunPendingCalls();
    // Under the tracking lock: the calls queued so far, in order.
    void RunQueuedLocked();

    TrackingSink& sink_;
    RotorPluginFactory& factory_;
    mutable std::recursive_mutex trackingLock_;
    // Calls waiting for the tracking lock.
    mutable std::mutex pendingMutex_;
    std::deque<std::function<void()>> pending_;
    // Guards the references and the class for reading without the tracking
    // lock; written only with both held.
    mutable std::mutex refsMutex_;
    ComPtr<IRotorControl> plugin_;
    ComPtr<IRotorControlFeedback> feedback_;
    ComPtr<IRotorControlTLETracking> tracking_;
    ComPtr<HostMessageFeedback> feedbackObject_; // the one handed to the attached plug-in
    CLSID clsid_ = GUID_NULL;
    std::atomic<ObjectId> trackedObject_{kNoObjectId};
    std::atomic<bool> logReports_{false};
    std::atomic<bool> answered_{false}; // the attached plug-in reported a position
    std::atomic<bool> silent_{false};
    std::atomic<bool> commandStale_{false};
    std::atomic<bool> announce_{true};
    std::string silentName_; // under statusMutex_: the rotor as the silence named it
    AntennaPositionMemory positions_;
    // The values behind the last status text; a NaN never compares equal, so
    // such a report is always formatted again.
    struct RawReport {
        double azimuth, elevation, azimuthDifference, elevationDifference;
        bool operator==(const RawReport&) const = default;
    };
    mutable std::mutex statusMutex_;
    std::string lastStatusText_;
    std::optional<RawReport> lastRaw_;
};
