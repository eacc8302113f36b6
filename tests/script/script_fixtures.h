#pragma once
// Satellites of several kinds as the catalogue file keeps them, for the
// script object's and the evaluator's tests.

#include "model/core/SmartPtr.h"
#include "model/objects/Satellite.h"

#include <pugixml.hpp>

#include <string>

namespace scripttest {

struct Fixture {
    const char* label;
    uint32_t number;
    const char* name;
    // designator, epoch, mean motion, eccentricity, inclination, node,
    // argument of perigee, mean anomaly, element number, revolution, B*,
    // first and second derivative
    const char* omm;
    int type; // 0: not written
};

inline constexpr Fixture kFixtures[] = {
    {"ISS-like", 25544, "ISS (ZARYA)",
     "1998-067A,2024-01-01T12:00:00.000000,15.4981535,0.0006703,51.6416,247.4627,130.536,325.0288,999,43000,"
     "0.0001027,0.00016717,0",
     1},
    {"geostationary", 36000, "GEO SAT",
     "2010-001A,2024-01-01T12:00:00.000000,1.00273,0.0002,0.05,80,200,150,999,5000,0,0,0", 1},
    {"Molniya-like", 20000, "MOLNIYA 3-40",
     "1990-050A,2024-01-01T12:00:00.000000,2.006,0.72,63.4,100,270,30,999,3000,0.0001,0,0", 1},
    {"rocket body", 27000, "SL-16 R/B",
     "2001-020B,2024-01-01T12:00:00.000000,14.2,0.002,98.5,20,40,60,999,2000,0.0002,0.00001,0", 2},
    {"debris by name", 30000, "FENGYUN 1C DEB",
     "1999-025AB,2024-01-01T12:00:00.000000,14.1,0.01,98.9,30,50,70,999,1000,0.0003,0.00002,0", 0},
};

inline std::string Entry(const Fixture& f)
{
    std::string text = "<ID" + std::to_string(f.number) + " VRSN=\"0\" NAME=\"" + f.name + "\" OMM=\"" + f.omm + "\"";
    if (f.type)
        text += " TYPE=\"" + std::to_string(f.type) + "\"";
    return text + "/>";
}

inline CSharedPtr<Satellite> Make(const Fixture& f)
{
    pugi::xml_document document;
    const std::string entry = Entry(f);
    if (!document.load_string(entry.c_str()))
        return {};
    return CSharedPtr<Satellite>(Satellite::CreateFromXml(nullptr, document.first_child()));
}

} // namespace scripttest
