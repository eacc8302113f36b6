#pragma once
// A satellite's look angles with how they change: one propagation gives the
// elevation and azimuth exactly as Satellite::GetLookAnglesFrom does (to the
// last bit) and, from the velocity, their rates, the range and the state's
// orbit; the elevation's second derivative comes from the two-body and
// rotation accelerations (within a thousandth of SGP4's). The mask walk
// (MaskPartWalk.h) steps by them and the top of a pass of days is followed
// from one day to the next with them (PassSearch.cpp).
//
// Units: degrees for the look angles, radians for the rates, km.

#include "model/astro/Geometry.h"
#include "model/search/SkyMotion.h"

class Satellite;

struct SkySample {
    double elevation = 0.0;       // as the search sees it (refraction when asked), degrees
    double azimuth = 0.0;         // degrees
    double geometric = 0.0;       // the elevation without refraction (rad)
    double range = 0.0;           // km
    double elevationRate = 0.0;   // of the geometric elevation (rad/s)
    double azimuthRate = 0.0;     // rad/s
    double elevationBend = 0.0;   // the geometric elevation's second derivative (rad/s^2)
    bool motionKnown = false;     // the rates and the orbit below hold
    sky_motion::OrbitEnvelope orbit;
};

// False when the satellite cannot be propagated to t.
bool SampleSky(Satellite& satellite, double julianDate, const ObserverFrame& observer, bool refraction,
               SkySample& sample);
