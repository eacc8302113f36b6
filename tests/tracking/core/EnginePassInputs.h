#pragma once
// The pointing inputs of one update while following a pass through the real
// engine: the satellite's look angles at t, the pass until its LOS and the
// next one (above the same mask) after it; and the rotor limits those tests
// follow a pass with.

#include "tracking/PointingDecision.h"

#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"

#include <gtest/gtest.h>

// A rotor's reach, as the whole-pass tests vary it.
struct RotorLimits {
    double azimuthMaximum, elevationMaximum;
};

inline PointingInputs EnginePassInputs(Satellite& satellite, const GeodeticPosition& observer, const PassSummary& pass,
                                       const CSharedPtr<HorizonMask>& mask, double t)
{
    PointingInputs in;
    in.tracking = in.lookAngles = true;
    in.time = t;
    in.objectText = "25544";
    EXPECT_TRUE(satellite.GetLookAngles(t, observer, in.elevation, in.azimuth, false)) << t;
    in.hasPass = true;
    in.pass = pass;
    if (t > pass.los) {
        PassInformation next;
        EXPECT_TRUE(PassSearch(satellite).FindPassFrom(observer, t, next, false, mask)) << t;
        in.pass = PassSummaryFrom(next);
    }
    return in;
}
