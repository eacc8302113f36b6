#pragma once
// The walk of the pass search for a satellite keeping pace with the Earth:
// whether, and for how many days, its elevation certainly keeps to one side
// of an observer's horizon. A day is sampled under one hold of the
// propagator's lock (no propagation through GetPositionVelocity), each
// sample with a bound on how far the line of sight can turn before the next,
// so that a crossing between samples is never missed (see HorizonWalk.cpp).
// A short-lived value made for one satellite.
//
// Threads: any thread; the satellite's propagator serialises the samples.

#include "model/astro/GeodeticPosition.h"

class Satellite;

class HorizonWalk {
public:
    explicit HorizonWalk(Satellite& satellite) : satellite_(satellite) {}

    // True when the elevation (with refraction when asked) stays above the
    // horizon, or stays below it, for one whole sidereal day from
    // julianDate, so that no pass begins or ends; false when it may cross
    // (then its passes are searched). True at once when the orbit cannot
    // reach the observer's latitude.
    bool StaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction);
    // The day as StaysOnOneSideOfHorizon samples it, then the days the
    // satellite's daily shift in the Earth-fixed frame cannot carry any time
    // of the day to the horizon: a span (days) from julianDate, forward or
    // backward, within which the elevation certainly keeps to one side, at
    // least one sidereal day and at most maxDays; *above (when given) says
    // which side. 0 when it may cross within the first sidereal day; then
    // *sureDays (when given, forward only, else 0) is the span from
    // julianDate that still certainly keeps to one side.
    double DaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction, bool forward,
                                  double maxDays, bool* above = nullptr, double* sureDays = nullptr);

private:
    Satellite& satellite_;
};
