#pragma once
// Shared helpers of the satellite, pass-search and catalogue tests: the element
// sets of tests/data/satellites/pass_cases.tle and other three-line files, and
// the test observers.

#include "model/astro/GeodeticPosition.h"
#include "TestPaths.h"
#include "model/objects/Satellite.h"
#include "model/elements/TwoLineElements.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace satellite_test {

struct TleCase {
    std::string name;
    std::string line1;
    std::string line2;
};

// The sets of a three-line file under tests/data, in file order; blank and
// '#' lines are comments.
inline std::vector<TleCase> ReadThreeLineFile(const std::string& relativePath)
{
    std::vector<TleCase> sets;
    std::ifstream in(std::string(SKYVANE_TEST_DATA_DIR) + "/" + relativePath);
    EXPECT_TRUE(in.is_open()) << relativePath;
    std::string line;
    TleCase current;
    int state = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (state == 0)
            current.name = line;
        else if (state == 1)
            current.line1 = line;
        else {
            current.line2 = line;
            sets.push_back(current);
        }
        state = (state + 1) % 3;
    }
    return sets;
}

// name -> lines of tests/data/satellites/pass_cases.tle.
inline const std::map<std::string, TleCase>& TleCases()
{
    static const std::map<std::string, TleCase> cases = [] {
        std::map<std::string, TleCase> result;
        for (const TleCase& set : ReadThreeLineFile("satellites/pass_cases.tle"))
            result[set.name] = set;
        return result;
    }();
    return cases;
}

struct NamedSatellite {
    std::string name;
    CSharedPtr<Satellite> satellite;
};

// Stand-alone satellites (no catalogue) of a three-line file, in file order.
inline std::vector<NamedSatellite> LoadSatellites(const std::string& relativePath)
{
    std::vector<NamedSatellite> satellites;
    for (const TleCase& set : ReadThreeLineFile(relativePath)) {
        OrbitMeanElementsMessage elements;
        uint32_t number = 0;
        EXPECT_TRUE(ParseTwoLineElements(set.line1, set.line2, elements, number)) << set.name;
        satellites.push_back(
            {set.name, CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, set.name, elements, false))});
    }
    return satellites;
}

inline OrbitMeanElementsMessage ElementsOf(const std::string& name, uint32_t* number = nullptr)
{
    const auto it = TleCases().find(name);
    EXPECT_NE(it, TleCases().end()) << "no element set " << name;
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    if (it != TleCases().end()) {
        EXPECT_TRUE(ParseTwoLineElements(it->second.line1, it->second.line2, elements, parsed)) << name;
    }
    if (number)
        *number = parsed;
    return elements;
}

// A stand-alone satellite (no catalogue) holding one reference.
inline CSharedPtr<Satellite> MakeSatellite(const std::string& name)
{
    uint32_t number = 0;
    const OrbitMeanElementsMessage elements = ElementsOf(name, &number);
    return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, name, elements, false));
}

inline GeodeticPosition Observer(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    return position;
}

struct NamedObserver {
    const char* name;
    GeodeticPosition position;
};

// Equator, mid-latitude and inside the polar circle.
inline const NamedObserver kObservers[] = {
    {"equator", Observer(10.0, 0.0, 0.0)},
    {"mid-latitude", Observer(8.5, 47.4, 500.0)},
    {"polar", Observer(18.9, 69.6, 100.0)},
};

// 2024-01-01 12:00 UTC, the epoch of every set in pass_cases.tle.
constexpr double kEpoch = 2460311.0;

} // namespace satellite_test
