// Writes the passes of a broad run of searches, one line each with every
// time, angle and elevation to the last bit, so that two builds can be
// compared line by line: a change meant to keep every result (a
// restructuring, a speed-up) shows none. A measuring program, not a test (it
// takes minutes). Run: bench/search/pass_dump [low] [geosynchronous] [days]
// > FILE (all three when none is named).
// - low: the 600 low orbits of bench_pass_lists, 50 passes each from Zurich,
//   with refraction and without, each search 5e-5 days after the set before;
// - geosynchronous: every set of tests/data/satellites/geosynchronous_2013.tle
//   from eight places, with refraction and without: three passes chained
//   from its epoch, then the first pass from there above a flat 5-degree
//   mask and above a sloping one (tops of passes and parts of days);
// - days: tracks of an object without a bound on its motion (as a body's)
//   up for days to months, their daily swing drifting, behind a mask that
//   hides their first days: the top of a part of days looked for among
//   every day, or among days spread over it and climbed from.
#include "catalog_fixture.h"
#include "search_bench.h"

#include "model/astro/GeodeticPosition.h"
#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Print(const std::string& what, bool searched, const PassInformation& p)
{
    if (!searched) {
        std::printf("%s: none\n", what.c_str());
        return;
    }
    std::printf("%s: %d %a %a %a %a %a %a %a %a %d | %d %a %a %a %a %a %a %a %a\n", what.c_str(), p.found, p.aosTime,
                p.losTime, p.aosAzimuth, p.losAzimuth, p.knownFrom, p.knownTo, p.culminationTime,
                p.culminationElevation, p.azimuthIncreasing, p.aboveMask, p.maskAosTime, p.maskLosTime,
                p.maskAosAzimuth, p.maskLosAzimuth, p.maskAosElevation, p.maskLosElevation, p.maskCulminationTime,
                p.maskCulminationElevation);
}

using search_bench::Mask;
using search_bench::Place;

void DumpLowOrbits()
{
    const GeodeticPosition observer = search_bench::Zurich();
    for (const CSharedPtr<Satellite>& satellite : search_bench::LowOrbits(600)) {
        for (const bool refraction : {true, false}) {
            double t = bench_catalogue::kEpoch;
            for (int i = 0; i < 50; ++i) {
                PassInformation pass;
                const bool searched = PassSearch(*satellite).FindNextPass(observer, t, pass, refraction, true);
                Print(satellite->GetName() + (refraction ? " r " : " - ") + std::to_string(i), searched, pass);
                if (!searched || !pass.found)
                    break;
                t = pass.losTime + 5e-5;
            }
        }
    }
}

void DumpGeosynchronous()
{
    const struct {
        const char* name;
        double latitudeDeg, longitudeDeg;
    } places[] = {{"London", 51.5074, -0.1278},   {"Tokyo", 35.68, 139.69},    {"Sydney", -33.87, 151.21},
                  {"Anchorage", 61.2, -149.9},    {"Singapore", 1.3, 103.8},   {"Cape Town", -33.92, 18.42},
                  {"Quito", -0.18, -78.47},       {"Longyearbyen", 78.2, 15.6}};
    const CSharedPtr<HorizonMask> masks[] = {search_bench::FlatMask(), search_bench::SlopingMask()};
    for (const OrbitMeanElementsMessageNameId& set : catalog_fixture::ReadNamedElementSets(
             std::string(SKYVANE_TEST_DATA_DIR) + "/satellites/geosynchronous_2013.tle")) {
        CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, 1, set.objectName, set, false));
        if (!satellite)
            continue;
        const double epoch = satellite->GetEpochJulianDate();
        for (const auto& place : places) {
            const GeodeticPosition observer = Place(place.latitudeDeg, place.longitudeDeg);
            for (const bool refraction : {true, false}) {
                const std::string what = set.objectName + " from " + place.name + (refraction ? " r" : " -");
                double t = epoch;
                for (int i = 0; i < 3; ++i) {
                    PassInformation pass;
                    const bool searched = PassSearch(*satellite).FindNextPass(observer, t, pass, refraction, true);
                    Print(what + " " + std::to_string(i), searched, pass);
                    if (!searched || !pass.found)
                        break;
                    t = pass.losTime + 5e-5;
                }
                for (int m = 0; m < 2; ++m) {
                    PassInformation pass;
                    const bool searched = PassSearch(*satellite).FindPassFrom(observer, epoch, pass, refraction, masks[m]);
                    Print(what + " mask " + std::to_string(m), searched, pass);
                }
            }
        }
    }
}

// A track up for days: elevation swing(x) cos(day) + level(x) with x the
// fraction of spanDays gone, the swing narrowing and the level rising to
// the middle of the span and falling after it, with a wobble of days:
// up all day for the middle half of the span or so, the pass's top before
// its middle. The azimuth moves from east to west over the span. Its period
// says 5 days, so that a crossing is looked for 100 days on.
class DriftingDays : public TrackableObject {
public:
    DriftingDays(double start, double spanDays, double wobbleDeg, double wobbleDays)
        : start_(start), span_(spanDays), wobble_(wobbleDeg), wobbleDays_(wobbleDays)
    {
    }
    double GetPeriodDays() override { return 5.0; }
    double GetPeriodMinutes() override { return 5.0 * 1440.0; }
    bool GetPositionVelocity(double, double positionKm[3], double velocityKmPerSec[3]) override
    {
        positionKm[0] = 7000.0;
        positionKm[1] = positionKm[2] = 0.0;
        if (velocityKmPerSec)
            velocityKmPerSec[0] = velocityKmPerSec[1] = velocityKmPerSec[2] = 0.0;
        return true;
    }
    bool GetLookAngles(double t, const GeodeticPosition&, double& elevation, double& azimuth, bool) override
    {
        const double x = (t - start_) / span_;
        const double day = 2.0 * M_PI * (t - start_) / kSiderealDayDays;
        const double swing = 40.0 - 25.0 * x;
        const double level =
            -30.0 + 300.0 * x * (1.0 - x) + wobble_ * std::sin(2.0 * M_PI * (t - start_) / wobbleDays_);
        elevation = swing * std::cos(day) + level;
        azimuth = std::fmod(std::fmod(90.0 + 180.0 * x, 360.0) + 360.0, 360.0);
        return true;
    }
    bool GetLookAnglesAndPosition(double t, const GeodeticPosition& observer, double& elevation, double& azimuth,
                                  GeodeticPosition& position, bool refraction) override
    {
        position = GeodeticPosition(0.0, 0.0, 500000.0);
        return GetLookAngles(t, observer, elevation, azimuth, refraction);
    }

private:
    double start_, span_, wobble_, wobbleDays_;
};

void DumpDays()
{
    // The east and the south-east hidden, and with them the pass's first
    // days and its top: the part above the mask has a top of its own.
    const CSharedPtr<HorizonMask> mask = Mask({{0.0f, 89.0f}, {180.0f, 89.0f}, {181.0f, 0.0f}, {360.0f, 0.0f}});
    const double start = bench_catalogue::kEpoch;
    for (const double span : {12.0, 20.0, 30.0, 45.0, 70.0, 100.0, 150.0, 200.0}) {
        for (const double wobble : {0.0, 0.5, 3.0}) {
            for (const double wobbleDays : {13.66, 5.3}) {
                CSharedPtr<DriftingDays> object(new DriftingDays(start, span, wobble, wobbleDays));
                for (const double from : {-1.0, 0.1 * span, 0.3 * span, 0.45 * span}) {
                    const std::string what = "days " + std::to_string(span) + " " + std::to_string(wobble) + " " +
                                             std::to_string(wobbleDays) + " from " + std::to_string(from);
                    PassInformation pass;
                    Print(what, PassSearch(*object).FindNextPass(GeodeticPosition(), start + from, pass, false, true),
                          pass);
                    Print(what + " mask",
                          PassSearch(*object).FindPassFrom(GeodeticPosition(), start + from, pass, false, mask), pass);
                }
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto asked = [&](const char* part) {
        if (argc == 1)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0)
                return true;
        return false;
    };
    if (asked("low"))
        DumpLowOrbits();
    if (asked("geosynchronous"))
        DumpGeosynchronous();
    if (asked("days"))
        DumpDays();
    return 0;
}
