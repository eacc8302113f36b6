#pragma once
// The tracking view's side of its rotor plug-in: attaching and detaching,
// creating it from the document, the rotor page's fill and apply, the
// self-tracking controller's setup, the plug-in's reports, and the antenna's
// position memory. Plain C++: the view owns one and reaches the window
// through its TrackingSink.
//
// Threads: the user-interface thread attaches, detaches and sends the setup;
// the worker polls (and commands, under TrackingLock()); plug-in threads
// report through the feedback object at any time. The tracking lock guards
// the plug-in references; the position values are atomics; the last status
// text has a small lock of its own, never held while calling a plug-in or
// the sink.

#include "tracking/TrackingSettings.h"

#include "plugins/common/RotorControl.h"

#include "model/core/ObjectId.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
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

    // User-interface thread: the rotor page's fill and apply.
    void FillRotorPage(RotorPageLink& page);
    void ApplyRotorPage(RotorPageLink& page, const TrackingSetup& setup);

    // User-interface thread; nothing without IRotorControlTLETracking.
    void SendTrackingSetup(const TrackingSetup& setup);
    // Also makes the object the tracked one (with or without a controller).
    void SendTrackedObjectTLE(const TrackedObjectElements& tracked);
    void SendControllerTime(std::uint32_t unixSeconds);
    void SendTimeOffset(double offsetSeconds);
    ObjectId TrackedObject() const { return trackedObject_.load(std::memory_order_relaxed); }

    // Any thread. Each value may be kRotorNoValue.
    void RecordReportedPosition(double azimuth, double elevation, double azimuthDifference,
                                double elevationDifference);
    void RecordTargetPosition(double azimuth, double elevation);
    // The worker, at the end of each decision.
    void PollRotorPosition();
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
    void ReportConfigurationFailure(BSTR message);

    TrackingSink& sink_;
    RotorPluginFactory& factory_;
    mutable std::recursive_mutex trackingLock_;
    ComPtr<IRotorControl> plugin_;
    ComPtr<IRotorControlFeedback> feedback_;
    ComPtr<IRotorControlTLETracking> tracking_;
    ComPtr<HostMessageFeedback> feedbackObject_; // the one handed to the attached plug-in
    CLSID clsid_ = GUID_NULL;
    std::atomic<ObjectId> trackedObject_{kNoObjectId};
    std::atomic<bool> logReports_{false};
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
