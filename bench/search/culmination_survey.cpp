// Measures the highest point of every pass the search reports against a
// dense scan of our own look angles: each set of the three-line files named
// (by default the real sets under tests/data), from three observers, for
// 48 hours from the set's epoch, passes chained from just after each set.
// The scan samples every second from the rise to the set and every 10 ms
// within a second either side of its best sample. Each pass is also searched
// again from three other starts (10 minutes before its rise, its middle, a
// second before its set), and the spread of the maxima reported. Passes
// longer than a day (geosynchronous objects) are left out: the scan would
// take hours; their tops are tested against a scan of their own.
#include "model/astro/GeodeticPosition.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/search/PassSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kSecond = 1.0 / 86400.0;

struct Set {
    std::string name, line1, line2;
};

std::vector<Set> ReadThreeLine(const std::string& path)
{
    std::vector<Set> sets;
    std::ifstream in(path);
    std::string line;
    Set current;
    int state = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (state == 0 && line.rfind("1 ", 0) == 0) {
            current.name = "?";
            state = 1;
        }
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

struct Observer {
    const char* name;
    double latitudeDeg, longitudeDeg;
};

double Elevation(Satellite& s, const GeodeticPosition& o, double t)
{
    double e = -90.0, a = 0.0;
    s.GetLookAngles(t, o, e, a, false);
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.push_back(argv[i]);
    if (files.empty())
        for (const char* f : {"satellites/culmination_cases.tle", "eclipses/real_sets.tle", "approaches/pairs.tle",
                              "sgp4/benchmark_sets.tle", "gpdata/vanguard.tle", "satellites/geosynchronous_2013.tle"})
            files.push_back(std::string(SKYVANE_TEST_DATA_DIR) + "/" + f);
    const Observer observers[] = {{"London", 51.5074, -0.1278}, {"Tokyo", 35.68, 139.69}, {"Sydney", -33.87, 151.21}};

    long sets = 0, passes = 0, longPasses = 0, over = 0, lateOver = 0, spreadOver = 0;
    double worst = 0.0, worstTime = 0.0, worstSpread = 0.0;
    std::string worstWhat, worstTimeWhat;
    for (const std::string& file : files) {
        for (const Set& set : ReadThreeLine(file)) {
            OrbitMeanElementsMessage elements;
            uint32_t number = 0;
            if (!ParseTwoLineElements(set.line1, set.line2, elements, number))
                continue;
            CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, set.name, elements, false));
            ++sets;
            const double epoch = satellite->GetEpochJulianDate();
            for (const Observer& o : observers) {
                GeodeticPosition observer;
                observer.SetLatitudeDeg(o.latitudeDeg);
                observer.SetLongitudeDeg(o.longitudeDeg);
                for (double t = epoch; t < epoch + 2.0;) {
                    PassInformation pass{};
                    if (!PassSearch(*satellite).FindNextPass(observer, t, pass, false, true) || !pass.found)
                        break;
                    if (pass.aosTime > epoch + 2.0)
                        break;
                    t = pass.losTime + 5e-5;
                    if (pass.losTime - pass.aosTime > 1.0) {
                        ++longPasses;
                        continue;
                    }
                    ++passes;
                    double best = -90.0, bestTime = pass.aosTime;
                    for (double s = pass.aosTime; s <= pass.losTime; s += kSecond) {
                        const double e = Elevation(*satellite, observer, s);
                        if (e > best) {
                            best = e;
                            bestTime = s;
                        }
                    }
                    const double from = std::max(pass.aosTime, bestTime - kSecond);
                    const double to = std::min(pass.losTime, bestTime + kSecond);
                    for (double s = from; s <= to; s += 0.01 * kSecond) {
                        const double e = Elevation(*satellite, observer, s);
                        if (e > best) {
                            best = e;
                            bestTime = s;
                        }
                    }
                    char what[256];
                    std::snprintf(what, sizeof what,
                                  "%s from %s, pass at JD %.5f (%.0f s long): search %.4f deg, scan %.4f deg",
                                  set.name.c_str(), o.name, pass.aosTime, (pass.losTime - pass.aosTime) * 86400.0,
                                  pass.culminationElevation, best);
                    const double miss = std::fabs(pass.culminationElevation - best);
                    if (miss > 0.005)
                        ++over;
                    if (miss > worst) {
                        worst = miss;
                        worstWhat = what;
                    }
                    const double late = std::fabs(pass.culminationTime - bestTime) / kSecond;
                    if (late > 1.0)
                        ++lateOver;
                    if (late > worstTime) {
                        worstTime = late;
                        worstTimeWhat = what;
                    }
                    double lowest = pass.culminationElevation, highest = pass.culminationElevation;
                    for (const double start : {pass.aosTime - 600.0 * kSecond, (pass.aosTime + pass.losTime) / 2.0,
                                               pass.losTime - kSecond}) {
                        PassInformation again{};
                        if (!PassSearch(*satellite).FindNextPass(observer, start, again, false, true) ||
                            again.aosTime != pass.aosTime)
                            continue;
                        lowest = std::min(lowest, again.culminationElevation);
                        highest = std::max(highest, again.culminationElevation);
                    }
                    if (highest - lowest > 0.005)
                        ++spreadOver;
                    worstSpread = std::max(worstSpread, highest - lowest);
                }
            }
        }
    }
    std::printf("%ld sets, 3 observers, 48 h: %ld passes compared (%ld longer than a day left out)\n", sets, passes,
                longPasses);
    std::printf("maximum elevation more than 0.005 deg from the scan: %ld; worst %.6f deg (%s)\n", over, worst,
                worstWhat.c_str());
    std::printf("culmination time more than 1 s from the scan's: %ld; worst %.2f s (%s)\n", lateOver, worstTime,
                worstTimeWhat.c_str());
    std::printf("maxima from four starts more than 0.005 deg apart: %ld; widest spread %.6f deg\n", spreadOver,
                worstSpread);
    return 0;
}
