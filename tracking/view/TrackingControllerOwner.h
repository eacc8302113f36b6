#pragma once
// What the tracking controller needs of the view that owns it, and no more:
// the lock of the committed state, time (the clocks, the view's time offset,
// two one-shot timers), the objects the view holds, the edited name, centre
// and settings the plug-in's setup is made of, and where the status lines
// are posted. The view implements it over its parts; the controller's tests
// use a fake, so the controller runs without a widget.

#include "tracking/TrackingSettings.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "ui/PrivateMessages.h"

#include <chrono>
#include <mutex>
#include <string>

class SatelliteInstance;
class TrackingClock;

// TrackingOff: TRACK|OFF's delay. RotorApplyRetry: the rotor page's apply
// tried again while a plug-in call holds the tracking lock.
enum class TrackingTimer { TrackingOff, RotorApplyRetry };

class TrackingControllerOwner {
public:
    // Any thread: guards the controller's committed state together with the
    // view's other committed settings.
    virtual std::recursive_mutex& SettingsLock() const = 0;

    // Any thread: the monotonic clock of the preposition throttle and the
    // UTC clock of the rotor log and the plug-in's controller time.
    virtual const TrackingClock& Clock() const = 0;
    // User-interface thread: the view's and the global time offset, in seconds.
    virtual double TimeOffsetSeconds() const = 0;
    // User-interface thread: starts the timer, or starts it again; when it
    // runs out the owner calls the controller's OnTimer on that thread.
    virtual void StartTimer(TrackingTimer timer, std::chrono::milliseconds delay) = 0;
    // Any thread; from another thread the timer stops once the user-interface
    // thread gets to it.
    virtual void StopTimer(TrackingTimer timer) = 0;

    // Any thread; each takes the view's group lock for itself.
    virtual bool HoldsObject(ObjectId id) const = 0;
    // The view's instance of the satellite, or null.
    virtual CSharedPtr<SatelliteInstance> HeldSatellite(ObjectId id) const = 0;
    // The object's name from the application's catalogues; empty when gone.
    virtual std::string ObjectName(ObjectId id) const = 0;

    // User-interface thread: what the plug-in's setup and the exit PARK name.
    virtual std::string ViewName() const = 0;
    // The edited centre at the view time; false when it has no position.
    virtual bool EditedCenterPosition(GeodeticPosition& position) const = 0;
    virtual TrackingSettings EditedSettings() const = 0;

    // Any thread: where the status lines are posted (UWM_TRACKING_STATUS_TEXT,
    // UWM_TRACKING_POSITION_TEXT), and a new update of the view.
    virtual const MessageTargetPtr& Target() const = 0;
    virtual void RequestRecalc() = 0;

protected:
    ~TrackingControllerOwner() = default;
};
