#pragma once
// What the antenna does in one update: preposition before a pass, follow it,
// or park. The caller gathers the tracked object's look angles and its next
// pass outside every lock and calls Decide under the tracking lock.

#include "tracking/MovePlanner.h"

#include <string>

struct PassInformation;
class PointingCommander;
class TrackingClock;

// The half of the engine's pass the antenna follows: the part above the
// horizon mask when there is one, else the pass as found.
PassSummary PassSummaryFrom(const PassInformation& pass);

// Lets a PREPOSITION through at most once per quarter of the preset minutes
// of real time. Real time comes from a monotonic clock: a system clock set
// back must not hold prepositioning until it has caught up, and a view whose
// time runs fast must not send more often.
class PrepositionThrottle {
public:
    explicit PrepositionThrottle(const TrackingClock& clock) : clock_(clock) {}
    // True (and counting this one) when a PREPOSITION may be sent now.
    bool Allow(double presetMinutes);
    // A new pass or a new object starts a new count.
    void Reset() { hasLast_ = false; }

private:
    const TrackingClock& clock_;
    bool hasLast_ = false;
    double lastSeconds_ = 0;
};

// The tracked object as the update found it.
struct PointingInputs {
    bool tracking = false;  // an object is tracked and the view holds it
    bool lookAngles = false; // its look angles could be computed
    double time = 0;         // the update's Julian date
    double azimuth = 0;      // degrees
    double elevation = 0;
    bool hasPass = false;    // its next pass is known
    PassSummary pass;        // the half the antenna follows
    std::string objectText;  // catalogue number or name
};

enum class PointingAction { None, Preposition, Track, Park };

// The decision with the committed settings: a preposition window, a pass
// window, an object without a known pass tracked at or above the elevation
// minimum, else PARK when parking while not tracking. Returns what was
// attempted (the command may still be refused or held by the deadband).
PointingAction DecidePointing(const TrackingSettings& settings, const PointingInputs& inputs,
                              PointingCommander& commander, PrepositionThrottle& throttle);
