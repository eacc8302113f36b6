#pragma once
// The part of a pass record that is shown, one rule for the tables, the
// sky plot and the tracking view.
//
// Threads: a function of a value; any thread.

#include "model/objects/TrackableObject.h"

// The part of a pass that every view shows: the part above the observer's
// horizon mask when the pass rises above one (aboveMask), else the pass
// above the horizon (a search with a mask gives only passes that rise above
// it, so a record without such a part was searched without one). An end the
// search did not reach (a pass known by one end, IsOpenPass, or such a
// pass's part above the mask) is not known: its values stay 0.
struct PassPart {
    bool valid = false; // the record holds a pass, found or known by one end
    bool aosKnown = false;
    bool losKnown = false;
    double aos = 0.0; // Julian dates (UTC)
    double los = 0.0;
    double aosAzimuth = 0.0; // degrees
    double losAzimuth = 0.0;
    // 0 at the horizon; the mask's elevation where the part meets the mask.
    double aosElevation = 0.0;
    double losElevation = 0.0;
    double culminationTime = 0.0;
    double maxElevation = 0.0; // of the part searched, for a pass known by one end
    // Both ends known: what a view needs that draws, times or follows the
    // whole pass.
    bool Whole() const { return aosKnown && losKnown; }
};
PassPart ShownPassPart(const PassInformation& pass);

