#pragma once
// The highest point of a pass of days (an object keeping pace with the
// Earth, a body seen from high latitudes), whose days the crossing search
// did not all sample. The elevation swings about once a day about a level
// that moves over the weeks, with a wobble of a fortnight or a month from
// the Moon: the best of the days has to be looked for among every day.
// A satellite's daily tops, and the bottoms a new top would rise from, are
// followed every third day, a propagation or two each (SkySample.h), the
// days between next to the best; a day whose top moved too far to follow,
// every month's and every day near the zenith, are looked at whole. Another
// object's days are looked at spread over the pass and climbed to from the
// best. The best days' tops are then placed as any
// pass's top (PassSearch::FindCulmination).
//
// Units: Julian dates, degrees.

#include "model/astro/GeodeticPosition.h"

class PassSearch;
class Satellite;
class TrackableObject;

class LongPassTop {
public:
    // satellite: the object when it is a satellite (its tops are followed).
    LongPassTop(PassSearch& search, TrackableObject& object, Satellite* satellite)
        : search_(search), object_(object), satellite_(satellite)
    {
    }
    // The top of [aos, los] into (time, elevation), which come in holding
    // the best sample so far; left as they are when nothing higher is found.
    void Find(const GeodeticPosition& observer, double aos, double los, double& time, double& elevation,
              bool refraction);

private:
    PassSearch& search_;
    TrackableObject& object_;
    Satellite* satellite_;
};
