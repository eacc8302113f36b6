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
//
// With --mask, the passes are those of the masked search (FindPassFrom, as
// the pass views call it) behind a horizon mask of 3 to 9 degrees (6 + 3
// sin 3A), and the top of each part above the mask is measured against the
// same scan over that part; the parts whose pass's top lies outside them
// (where the part's own top has to be searched for) are counted apart.
// There --list FILE writes the top of every part, to the last bit, so that
// two builds can be compared line by line, and --generated N surveys the
// first N orbits of the benchmarks' generated catalogue (low, medium,
// geostationary and highly eccentric ones) instead of, or besides, the files.
#include "catalog_fixture.h"

#include "model/astro/GeodeticPosition.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
            current.name = '?';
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

struct Top {
    double time = 0.0;
    double elevation = -90.0;
};

// The best of samples a second apart over [from, to], then of samples 10 ms
// apart within a second either side of it.
Top ScanTop(Satellite& satellite, const GeodeticPosition& observer, double from, double to)
{
    Top top{from, -90.0};
    const auto look = [&](double s) {
        const double e = Elevation(satellite, observer, s);
        if (e > top.elevation) {
            top.elevation = e;
            top.time = s;
        }
    };
    for (double s = from; s <= to; s += kSecond)
        look(s);
    const double near = std::max(from, top.time - kSecond), far = std::min(to, top.time + kSecond);
    for (double s = near; s <= far; s += 0.01 * kSecond)
        look(s);
    return top;
}

CSharedPtr<HorizonMask> SurveyMask()
{
    HorizonMaskEntryList entries(361);
    for (size_t i = 0; i < entries.size(); ++i) {
        const double azimuth = static_cast<double>(i);
        entries[i].azimuth = static_cast<float>(azimuth);
        entries[i].elevation = static_cast<float>(6.0 + 3.0 * std::sin(azimuth * 3.0 * M_PI / 180.0));
    }
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    mask->RebuildRegion();
    return mask;
}

struct MaskSurvey {
    long parts = 0, longParts = 0, outside = 0, over = 0, outsideOver = 0;
    double worst = 0.0;
    std::string worstWhat;
};

// The parts above the mask of the passes of one set from one observer over
// 48 hours from its epoch.
void SurveyMaskedParts(Satellite& satellite, const std::string& name, const char* observerName,
                       const GeodeticPosition& observer, const CSharedPtr<HorizonMask>& mask, MaskSurvey& survey,
                       std::FILE* list)
{
    const double epoch = satellite.GetEpochJulianDate();
    for (double t = epoch; t < epoch + 2.0;) {
        PassInformation pass{};
        if (!PassSearch(satellite).FindPassFrom(observer, t, pass, false, mask))
            break;
        const double from = pass.maskAosTime != 0.0 ? pass.maskAosTime : pass.knownFrom;
        const double to = pass.maskLosTime != 0.0 ? pass.maskLosTime : pass.knownTo;
        if (from > epoch + 2.0)
            break;
        if (list)
            std::fprintf(list, "%s %s %.17g %.17g %.17g\n", name.c_str(), observerName, from,
                         pass.maskCulminationTime, pass.maskCulminationElevation);
        if (!pass.found || pass.losTime - pass.aosTime > 1.0) {
            ++survey.longParts;
            if (!pass.found)
                break;
            t = pass.losTime + 5e-5;
            continue;
        }
        t = pass.losTime + 5e-5;
        ++survey.parts;
        const bool outside = !(from <= pass.culminationTime && pass.culminationTime <= to);
        survey.outside += outside ? 1 : 0;
        const Top want = ScanTop(satellite, observer, from, to);
        const double miss = std::fabs(pass.maskCulminationElevation - want.elevation);
        if (miss > 0.005) {
            ++survey.over;
            survey.outsideOver += outside ? 1 : 0;
        }
        if (miss > survey.worst) {
            survey.worst = miss;
            char what[256];
            std::snprintf(what, sizeof what,
                          "%s from %s, part at JD %.5f (%.0f s long, pass top %s it): search %.4f deg, scan %.4f deg",
                          name.c_str(), observerName, from, (to - from) * 86400.0, outside ? "outside" : "inside",
                          pass.maskCulminationElevation, want.elevation);
            survey.worstWhat = what;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    bool masked = false;
    size_t generated = 0;
    std::FILE* list = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mask") == 0) {
            masked = true;
        } else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
            list = std::fopen(argv[++i], "w");
            if (!list) {
                std::perror(argv[i]);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc) {
            generated = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() && generated == 0)
        for (const char* f : {"satellites/culmination_cases.tle", "eclipses/real_sets.tle", "approaches/pairs.tle",
                              "sgp4/benchmark_sets.tle", "gpdata/vanguard.tle", "satellites/geosynchronous_2013.tle"})
            files.push_back(std::string(SKYVANE_TEST_DATA_DIR) + "/" + f);
    const Observer observers[] = {{"London", 51.5074, -0.1278}, {"Tokyo", 35.68, 139.69}, {"Sydney", -33.87, 151.21}};

    if (masked) {
        const CSharedPtr<HorizonMask> mask = SurveyMask();
        long sets = 0;
        MaskSurvey survey;
        const auto surveySet = [&](const std::string& name, uint32_t number, const OrbitMeanElementsMessage& elements) {
            CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, name, elements, false));
            ++sets;
            for (const Observer& o : observers) {
                GeodeticPosition observer;
                observer.SetLatitudeDeg(o.latitudeDeg);
                observer.SetLongitudeDeg(o.longitudeDeg);
                SurveyMaskedParts(*satellite, name, o.name, observer, mask, survey, list);
            }
        };
        for (const std::string& file : files) {
            for (const Set& set : ReadThreeLine(file)) {
                OrbitMeanElementsMessage elements;
                uint32_t number = 0;
                if (ParseTwoLineElements(set.line1, set.line2, elements, number))
                    surveySet(set.name, number, elements);
            }
        }
        for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(generated))
            surveySet(g.record.objectName, static_cast<uint32_t>(g.record.noradCatId), g.record);
        if (list)
            std::fclose(list);
        std::printf("%ld sets, 3 observers, 48 h, a 3-9 deg mask: %ld parts above it compared (%ld of passes longer "
                    "than a day or not ended left out); the pass's top outside the part: %ld\n",
                    sets, survey.parts, survey.longParts, survey.outside);
        std::printf("maximum elevation more than 0.005 deg from the scan: %ld (%ld of them with the pass's top "
                    "outside the part); worst %.6f deg (%s)\n",
                    survey.over, survey.outsideOver, survey.worst, survey.worstWhat.c_str());
        return 0;
    }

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
