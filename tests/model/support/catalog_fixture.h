#pragma once
// A generated satellite population for catalogue tests and benchmarks (kept
// out of the repository: 30,000 satellites are made in memory on demand).
// Orbits are spread roughly like the public catalogue: 85 % low orbits, 3 %
// medium, 6 % geostationary and 6 % highly eccentric ones; every double carries full
// precision, so a six-significant-digit store must round them.

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace catalog_fixture {

// The element sets of a file of two-line sets, each named by the line before
// it ("OBJECT" when there is none), in file order; comment lines (#) and pairs
// that do not parse are passed over.
inline std::vector<OrbitMeanElementsMessageNameId> ReadNamedElementSets(const std::string& path)
{
    std::vector<OrbitMeanElementsMessageNameId> sets;
    std::ifstream in(path);
    std::string line, previous, name;
    while (std::getline(in, line)) {
        if (line.rfind("2 ", 0) == 0 && previous.rfind("1 ", 0) == 0) {
            OrbitMeanElementsMessageNameId record;
            uint32_t number = 0;
            if (ParseTwoLineElements(previous, line, record, number)) {
                record.objectName = name.empty() ? "OBJECT" : name;
                sets.push_back(record);
            }
        } else if (!line.empty() && line[0] != '#' && line.rfind("1 ", 0) != 0) {
            name = line;
        }
        previous = line;
    }
    return sets;
}

struct GeneratedSatellite {
    OrbitMeanElementsMessageNameId record;
    std::string owner;
    std::string site;
    int type = 0;
    int rcsClass = 0;
    int launchYear = 0, launchMonth = 0, launchDay = 0;
    int decayYear = 0, decayMonth = 0, decayDay = 0;
    bool userDefined = false;
};

// count satellites numbered 1, 2, ... with epochs in the 20 days before
// 2024-01-01 12:00 UTC.
inline std::vector<GeneratedSatellite> Generate(size_t count, unsigned seed = 20240101)
{
    static const char* kOwners[] = {"US", "PRC", "CIS", "UK", "FR", "JPN", "IND", "ESA", "ISS", "TBD", ""};
    static const char* kSites[] = {"AFETR", "AFWTR", "TYMSC", "PLMSC", "JSC", "FRGUI", "SRILR", "", "XICLF"};
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<GeneratedSatellite> result;
    result.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        GeneratedSatellite g;
        OrbitMeanElementsMessageNameId& r = g.record;
        const double kind = unit(rng);
        if (kind < 0.85) { // low Earth orbit
            r.meanMotion = 11.0 + 5.4 * unit(rng);
            r.eccentricity = 0.02 * unit(rng) * unit(rng);
            r.inclination = 180.0 * std::acos(1.0 - 2.0 * unit(rng)) / M_PI;
        } else if (kind < 0.88) { // medium orbit
            r.meanMotion = 1.8 + 4.0 * unit(rng);
            r.eccentricity = 0.01 * unit(rng);
            r.inclination = 50.0 + 15.0 * unit(rng);
        } else if (kind < 0.94) { // geostationary belt
            r.meanMotion = 1.0027 + 0.002 * (unit(rng) - 0.5);
            r.eccentricity = 0.001 * unit(rng);
            r.inclination = 15.0 * unit(rng) * unit(rng);
        } else { // highly eccentric
            r.meanMotion = 1.9 + 1.0 * unit(rng);
            r.eccentricity = 0.5 + 0.25 * unit(rng);
            r.inclination = 55.0 + 10.0 * unit(rng);
        }
        r.raOfAscNode = 360.0 * unit(rng);
        r.argOfPericenter = 360.0 * unit(rng);
        r.meanAnomaly = 360.0 * unit(rng);
        r.bstar = 1e-4 * (unit(rng) - 0.3);
        r.meanMotionDot = 1e-5 * (unit(rng) - 0.2);
        r.meanMotionDdot = unit(rng) < 0.9 ? 0.0 : 1e-9 * unit(rng);
        r.elementSetNo = static_cast<int32_t>(999 * unit(rng));
        r.revAtEpoch = static_cast<int32_t>(99999 * unit(rng));
        const int launchYear = 1960 + static_cast<int>(63 * unit(rng));
        const int launchNumber = 1 + static_cast<int>(150 * unit(rng));
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%03d%c", launchYear, launchNumber, 'A' + static_cast<int>(20 * unit(rng)));
        r.objectId = text;
        // Epoch: December 2023, to the microsecond.
        const int day = 12 + static_cast<int>(20 * unit(rng));
        std::snprintf(text, sizeof text, "2023-12-%02dT%02d:%02d:%09.6f", day, static_cast<int>(24 * unit(rng)),
                      static_cast<int>(60 * unit(rng)), std::floor(60e6 * unit(rng)) / 1e6);
        r.epoch = text;
        r.noradCatId = static_cast<int32_t>(k + 1);
        std::snprintf(text, sizeof text, "OBJECT %zu%s", k + 1, unit(rng) < 0.3 ? " DEB" : "");
        r.objectName = text;
        r.valid = true;
        r.UpdateDerivedFields();
        g.owner = kOwners[static_cast<size_t>(unit(rng) * 11)];
        g.site = kSites[static_cast<size_t>(unit(rng) * 9)];
        g.type = static_cast<int>(5 * unit(rng));
        g.rcsClass = static_cast<int>(4 * unit(rng));
        g.launchYear = launchYear;
        g.launchMonth = 1 + static_cast<int>(12 * unit(rng));
        g.launchDay = 1 + static_cast<int>(28 * unit(rng));
        if (unit(rng) < 0.1) {
            g.decayYear = 2000 + static_cast<int>(23 * unit(rng));
            g.decayMonth = 1 + static_cast<int>(12 * unit(rng));
            g.decayDay = 1 + static_cast<int>(28 * unit(rng));
        }
        g.userDefined = unit(rng) < 0.01;
        result.push_back(std::move(g));
    }
    return result;
}

// Applies the catalogue data of a generated satellite.
inline void ApplyCatalogData(Satellite& satellite, const GeneratedSatellite& g)
{
    satellite.SetOwner(g.owner);
    satellite.SetLaunchSite(g.site);
    satellite.SetObjectType(g.type);
    satellite.SetRadarCrossSectionClass(g.rcsClass);
    satellite.SetLaunchDate(g.launchYear, g.launchMonth, g.launchDay);
    if (g.decayYear)
        satellite.SetDecayDate(g.decayYear, g.decayMonth, g.decayDay);
    satellite.SetUserDefined(g.userDefined);
}

} // namespace catalog_fixture
