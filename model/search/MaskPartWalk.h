#pragma once
// The walk of the mask refinement (PassSearch::RefinePassWithHorizonMask):
// from one end of a pass towards the other, to the first whole second from
// that end at which the object is above the mask, and the last hidden second
// before it. A satellite's walk steps by what its orbit allows
// (model/search/SkyMotion.h): a stretch that cannot reach the mask's floor
// (HorizonMaskFloor.h) is passed over at once, hours or days far below it,
// seconds near it, so no visible second is stepped over. Another object
// steps by a fixed step and walks back by the second from a visible sample.
// A short-lived value made for one refinement.
//
// Units: Julian dates (days), degrees.

#include "model/astro/Geometry.h"

#include <functional>

class HorizonMaskFloor;
class IntegerRegion;
class Satellite;
class TrackableObject;

class MaskPartWalk {
public:
    struct Sample {
        bool computed = false; // a sample that cannot be computed is hidden
        double elevation = 0.0;
        double azimuth = 0.0;
    };
    // Every sample taken is handed to onSample (time, sample).
    MaskPartWalk(TrackableObject& object, Satellite* satellite, const ObserverFrame& frame, bool refraction,
                 const IntegerRegion& region, const HorizonMaskFloor& floor,
                 std::function<void(double, const Sample&)> onSample);

    struct Edge {
        bool found = false;      // a visible time was met before the walk's end
        double visible = 0.0;    // the first visible time
        bool atStart = false;    // visible at the walk's start
        double hidden = 0.0;     // the hidden second before it (when not atStart)
        Sample hiddenSample;     // and its look angles
    };
    // From `from` towards `to` (either way), on the grid of whole seconds from
    // `from` and at `to` itself. fixedStepDays: the step of an object without
    // a bound on its motion (a visible sample after a longer step is walked
    // back to by the second).
    Edge Walk(double from, double to, double fixedStepDays);

    // Whether a sample is above the mask (and the horizon).
    bool Visible(const Sample& sample) const;

private:
    struct State; // a satellite's sample with its motion
    Sample Take(double t, State* state);
    // Whole seconds from a hidden sample of a satellite that certainly stay
    // hidden (0 when not even one is proven); remaining: seconds to the
    // walk's end.
    // direction: +1 forward in time, -1 backward.
    long long ProvenSeconds(const State& state, long long remaining, double direction);

    TrackableObject& object_;
    Satellite* satellite_;
    const ObserverFrame& frame_;
    bool refraction_;
    const IntegerRegion& region_;
    const HorizonMaskFloor& floor_;
    std::function<void(double, const Sample&)> onSample_;
    double observerRadiusKm_;
    long long lastProven_ = 0; // the last proven step, a first guess for the next
};
