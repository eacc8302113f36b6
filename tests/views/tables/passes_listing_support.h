#pragma once
// Shared by the passes, listing and header-and-intervals tests: a snapshot
// built by hand from stand-alone satellites of tests/data and observers of a
// private registry, as a view's worker would take it.

#include "model/bodies/SPICEBodyCatalog.h"
#include "TestPaths.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/worker/ViewObjects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace passes_test {

// 2024-01-01 12:00 UTC, the epoch of every set in pass_cases.tle.
constexpr double kEpoch = 2460311.0;

// The element set named wanted in tests/data/satellites/pass_cases.tle (or
// another three-line file there); a failed expectation and false when there
// is none.
inline bool ReadCase(const std::string& wanted, OrbitMeanElementsMessage& elements, uint32_t& number,
                     const std::string& file = "satellites/pass_cases.tle")
{
    std::ifstream in(std::string(SKYVANE_TEST_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in.is_open());
    std::string line, name, line1;
    int state = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (state == 0) {
            name = line;
        } else if (state == 1) {
            line1 = line;
        } else if (name == wanted) {
            EXPECT_TRUE(ParseTwoLineElements(line1, line, elements, number)) << name;
            return true;
        }
        state = (state + 1) % 3;
    }
    ADD_FAILURE() << "no element set " << wanted;
    return false;
}

// name -> satellite of pass_cases.tle (no catalogue), under another
// catalogue number and name when given.
inline CSharedPtr<Satellite> LoadCase(const std::string& wanted, uint32_t asNumber = 0, const std::string& asName = {})
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    if (!ReadCase(wanted, elements, number))
        return {};
    return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, asNumber ? asNumber : number,
                                                               asName.empty() ? wanted : asName, elements, false));
}

// A satellite of the geosynchronous catalogue of March 2013
// (tests/data/satellites/geosynchronous_2013.tle).
inline CSharedPtr<Satellite> LoadGeosynchronous2013(const std::string& wanted)
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    if (!ReadCase(wanted, elements, number, "satellites/geosynchronous_2013.tle"))
        return {};
    return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, wanted, elements, false));
}

// "DRIFTING": a satellite drifting 0.3 degrees a day along the geostationary
// belt. Over 30 N 12.46 E it rises some days after its epoch and stays up for
// about 530 days, longer than any pass search looks: the search knows its
// rise only.
inline CSharedPtr<Satellite> MakeSlowlyDriftingSatellite()
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    EXPECT_TRUE(ParseTwoLineElements("1 29155U 06018A   19152.00000000 -.00000000  00000-0  00000-0 0  9996",
                                     "2 29155   0.0200  90.0000 0001000   0.0000  90.2072  1.00468230 47001",
                                     elements, number));
    elements.meanMotion = (360.98565 + 0.3) / 360.0;
    return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, "DRIFTING", elements, false));
}

inline GeodeticPosition Position(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    return position;
}

// The places the view tests observe from.
inline const GeodeticPosition kZurich = Position(8.5, 47.4, 500.0);
inline const GeodeticPosition kQuito = Position(-78.5, -0.2, 2800.0);
inline const GeodeticPosition kTromso = Position(18.9, 69.6, 100.0);

// Observers and satellites in a snapshot; the registry outlives them.
class SnapshotBuilder {
public:
    ~SnapshotBuilder()
    {
        snapshot.satellites.clear();
        snapshot.bodies.clear();
        snapshot.observers.clear();
    }

    ObjectId AddSatellite(const std::string& caseName, uint32_t asNumber = 0, const std::string& asName = {})
    {
        CSharedPtr<Satellite> satellite = LoadCase(caseName, asNumber, asName);
        if (!satellite)
            return kNoObjectId;
        const ObjectId id = MakeSatelliteId(satellite->GetId());
        CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
        snapshot.satellites.push_back({id, instance, satellite});
        return id;
    }
    // A body of the catalogue (loaded by the caller).
    ObjectId AddBody(SPICEBodyCatalog& catalog, uint32_t naifId)
    {
        SPICEBody* body = catalog.Lookup(naifId);
        if (!body)
            return kNoObjectId;
        CSharedPtr<SPICEBodyInstance> instance(new SPICEBodyInstance(&catalog, body, nullptr));
        snapshot.bodies.push_back({MakeSPICEBodyId(naifId), instance, CSharedPtr<SPICEBody>(body)});
        return MakeSPICEBodyId(naifId);
    }
    ObjectId AddObserver(uint32_t index, const std::string& name, const GeodeticPosition& position,
                         const std::string& mask = {})
    {
        CSharedPtr<Observer> observer = Observer::CreateShared(registry, index, name, position);
        if (!mask.empty())
            observer->SetHorizonMaskName(mask, false);
        CSharedPtr<ObserverInstance> instance(new ObserverInstance(registry, observer.Get(), nullptr));
        const ObjectId id = MakeObserverId(index);
        snapshot.observers.push_back({id, instance, observer});
        return id;
    }
    // A flat mask at the given elevation all around.
    void AddFlatMask(const std::string& name, float elevationDeg)
    {
        CSharedPtr<HorizonMask> mask(new HorizonMask(&registry, {{0.0f, elevationDeg}, {360.0f, elevationDeg}}));
        mask->RebuildRegion();
        registry.Masks().AddOrReplace(name, mask.Get());
    }

    ObserverRegistry registry;
    ViewObjectSnapshot snapshot;
};

} // namespace passes_test
