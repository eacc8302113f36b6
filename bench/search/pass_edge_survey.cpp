// Measures the ends of passes against dense scans of our own look angles: a
// measuring program, not a test (it takes minutes).
//
// --drift: the part above a flat 5-degree mask of the pass of each drifting
// geosynchronous set of tests/data/satellites/geosynchronous_2013.tle (a
// drift of more than 0.3 degrees a day) from an observer at 0 and one at 30
// degrees latitude, placed where the drift brings the satellite over the
// western (eastern) horizon some days after the epoch, searched as the
// Summary table searches it (FindPassFrom from the epoch). The scan samples
// the whole pass (or its stretch known) every 60 s with the search's own
// test of the mask (the region in whole arc-minutes) and places each
// crossing to the second: the part must start at the first crossing of the
// mask after the rise and end at the last crossing before the set (an end
// visible at the end of a stretch known is not known: 0). Then the same
// over every pass longer than a day of the masked survey (all the sets,
// three observers, 48 h from the epoch, a 3-9 degree mask) and FENGYUN 2F
// over 30 N 32.5666 E on 19 January 2018.
// The top of each part is measured against a scan of the part too.
//
// --grazing: every pass of 48 hours from each set's epoch from three
// observers whose top is under one degree (the tops of a 5-second scan
// narrowed by golden-section search; a pass's rise and set by bisection to
// a millisecond) searched for (FindNextPass) from ten starts before its rise
// and two inside it, and every pass of the scan looked for in the list
// chained from the epoch (each search 5e-5 days after the set before). The
// sets: the low and medium orbits of the real files and the first N
// (--generated N, default 2000) of the benchmarks' generated catalogue.
#include "catalog_fixture.h"

#include "model/astro/GeodeticPosition.h"
#include "model/astro/Geometry.h"
#include "model/core/IntegerRegion.h"
#include "model/core/Numbers.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 60.0 * kSecond;

GeodeticPosition Place(double latitudeDeg, double longitudeDeg)
{
    GeodeticPosition observer;
    observer.SetLatitudeDeg(latitudeDeg);
    observer.SetLongitudeDeg(longitudeDeg);
    return observer;
}

CSharedPtr<HorizonMask> Mask(const HorizonMaskEntryList& entries)
{
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    mask->RebuildRegion();
    return mask;
}

std::string Date(double jd)
{
    const double days = jd + 0.5;
    long z = static_cast<long>(std::floor(days));
    double f = days - static_cast<double>(z);
    long a = z;
    if (z >= 2299161) {
        const long alpha = static_cast<long>((static_cast<double>(z) - 1867216.25) / 36524.25);
        a = z + 1 + alpha - alpha / 4;
    }
    const long b = a + 1524;
    const long c = static_cast<long>((static_cast<double>(b) - 122.1) / 365.25);
    const long d = static_cast<long>(365.25 * static_cast<double>(c));
    const long e = static_cast<long>(static_cast<double>(b - d) / 30.6001);
    const long day = b - d - static_cast<long>(30.6001 * static_cast<double>(e));
    const long month = e < 14 ? e - 1 : e - 13;
    const long year = month > 2 ? c - 4716 : c - 4715;
    const long seconds = std::clamp(std::lround(f * 86400.0), 0L, 86399L);
    char text[128];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

// --- The part above the mask ------------------------------------------------------

// Counts the propagations, which every sample of a search makes.
class CountingSatellite : public Satellite {
public:
    CountingSatellite(const std::string& name, const OrbitMeanElementsMessage& elements)
        : Satellite(nullptr, 1, name, elements, false)
    {
    }
    bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) override
    {
        ++propagations;
        return Satellite::GetPositionVelocity(julianDate, positionKm, velocityKmPerSec);
    }
    long propagations = 0;
};

struct SearchCost {
    long searches = 0, samples = 0, most = 0;
    void Add(long n)
    {
        ++searches;
        samples += n;
        most = std::max(most, n);
    }
};

struct Visibility {
    Satellite& satellite;
    GeodeticPosition observer;
    IntegerRegion region;
    bool operator()(double t) const
    {
        double e = 0.0, a = 0.0;
        if (!satellite.GetLookAngles(t, observer, e, a, false))
            return false;
        return e >= 0.0 && !region.Contains(RoundToInt(a * 60.0), RoundToInt(e * 60.0));
    }
};

struct PartScan {
    bool any = false;
    double first = 0.0; // the last hidden second before the first visible one (0: visible from the start)
    double last = 0.0;  // the first hidden second after the last visible one (0: visible to the end)
    long dips = 0;      // hidden stretches between them
    double hiddenDays = 0.0;
};

// The scan of [from, to]: 60-s samples, each crossing placed to the second
// by a walk from the hidden sample next to it.
PartScan ScanPart(const Visibility& visible, double from, double to)
{
    PartScan scan;
    const long samples = static_cast<long>(std::floor((to - from) / kMinute));
    long firstIndex = -1, lastIndex = -1;
    std::vector<char> seen(static_cast<size_t>(samples) + 2);
    for (long i = 0; i <= samples + 1; ++i) {
        const double t = i <= samples ? from + static_cast<double>(i) * kMinute : to;
        seen[static_cast<size_t>(i)] = visible(t) ? 1 : 0;
        if (seen[static_cast<size_t>(i)]) {
            if (firstIndex < 0)
                firstIndex = i;
            lastIndex = i;
        }
    }
    if (firstIndex < 0)
        return scan;
    scan.any = true;
    const auto timeOf = [&](long i) { return i <= samples ? from + static_cast<double>(i) * kMinute : to; };
    // Each crossing to the second by samples a second apart over the 20
    // minutes before the first visible sample (after the last), which also
    // see a visible stretch of seconds the 60-s samples stepped over there.
    if (firstIndex > 0) {
        double t = timeOf(std::max(0L, firstIndex - 20));
        if (visible(t)) {
            scan.first = 0.0;
        } else {
            for (double next = t + kSecond; next < timeOf(firstIndex) && !visible(next); next += kSecond)
                t = next;
            scan.first = t;
        }
    }
    if (lastIndex < samples + 1) {
        double t = timeOf(std::min(samples + 1, lastIndex + 20));
        if (visible(t)) {
            scan.last = 0.0;
        } else {
            for (double next = t - kSecond; next > timeOf(lastIndex) && !visible(next); next -= kSecond)
                t = next;
            scan.last = t;
        }
    }
    bool inDip = false;
    for (long i = firstIndex; i <= lastIndex; ++i) {
        if (!seen[static_cast<size_t>(i)]) {
            scan.hiddenDays += kMinute;
            if (!inDip)
                ++scan.dips;
        }
        inDip = !seen[static_cast<size_t>(i)];
    }
    return scan;
}

// The highest elevation over [from, to]: samples 2 minutes apart (a daily
// swing of 15 degrees bends by under 1.2e-7 degrees/s^2, so a top lies
// within 2e-4 degrees of the nearer sample), the best narrowed by ternary
// search to 10 ms within a sample either side.
double ScanPartTop(Satellite& satellite, const GeodeticPosition& observer, double from, double to)
{
    const ObserverFrame frame(observer);
    const auto at = [&](double t) {
        double e = -90.0, a = 0.0;
        satellite.GetLookAnglesFrom(t, frame, e, a, false);
        return e;
    };
    const double step = 2.0 * kMinute;
    double best = -90.0, bestTime = from;
    for (double t = from; t <= to; t += step) {
        const double e = at(t);
        if (e > best) {
            best = e;
            bestTime = t;
        }
    }
    double lo = std::max(from, bestTime - step), hi = std::min(to, bestTime + step);
    while (hi - lo > 0.01 * kSecond) {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (at(a) < at(b))
            lo = a;
        else
            hi = b;
    }
    return std::max(best, at((lo + hi) / 2.0));
}

struct EdgeTally {
    long cases = 0, hidden = 0, riseRight = 0, riseLate = 0, riseLateMinute = 0, riseLateDay = 0, riseEarly = 0,
         setRight = 0, setWrong = 0, withDips = 0, topRight = 0, topWrong = 0;
    double worstTop = 0.0;
    std::string worstTopWhat;
    double worstRise = 0.0, worstSet = 0.0;
    std::string worstRiseWhat, worstSetWhat;
};

// One masked pass against the scan; prints a line per case when asked.
void CompareMaskedPass(Satellite& satellite, const std::string& name, const GeodeticPosition& observer,
                       const PassInformation& pass, const CSharedPtr<HorizonMask>& mask, EdgeTally& tally, bool print)
{
    Visibility visible{satellite, observer, {}};
    mask->CopyRegion(visible.region);
    const bool open = IsOpenPass(pass);
    const double from = open ? pass.knownFrom : pass.aosTime;
    const double to = open ? pass.knownTo : pass.losTime;
    const PartScan scan = ScanPart(visible, from, to);
    ++tally.cases;
    if (!scan.any) {
        ++tally.hidden;
        return;
    }
    // The scan's rise: its hidden second (or the pass's own rise, or not
    // known); the search's likewise.
    const double wantRise = scan.first != 0.0 ? scan.first : pass.aosTime;
    const double wantSet = scan.last != 0.0 ? (scan.last == to && !open ? pass.losTime : scan.last) : pass.losTime;
    const double riseMiss = pass.maskAosTime - wantRise;
    const double setMiss = pass.maskLosTime - wantSet;
    const double tolerance = 1.0 * kSecond + 1e-9;
    if (std::fabs(riseMiss) <= tolerance) {
        ++tally.riseRight;
    } else if (riseMiss > 0.0) {
        ++tally.riseLate;
        tally.riseLateMinute += riseMiss > kMinute ? 1 : 0;
        tally.riseLateDay += riseMiss > 1.0 ? 1 : 0;
    } else {
        ++tally.riseEarly;
    }
    if (std::fabs(setMiss) <= tolerance)
        ++tally.setRight;
    else
        ++tally.setWrong;
    tally.withDips += scan.dips > 0 ? 1 : 0;
    // The top of the part, from its first visible second to its last (to
    // the end of the stretch known when that end is not known).
    const double partFrom = pass.maskAosTime != 0.0 ? pass.maskAosTime : from;
    const double partTo = pass.maskLosTime != 0.0 ? pass.maskLosTime : to;
    const double wantTop = ScanPartTop(satellite, observer, partFrom, partTo);
    const double topMiss = std::fabs(pass.maskCulminationElevation - wantTop);
    (topMiss <= 0.005 ? tally.topRight : tally.topWrong) += 1;
    char what[512];
    std::snprintf(what, sizeof what,
                  "%s: part %s .. %s, scan %s .. %s (rise %+.0f s, set %+.0f s), %ld dips, %.1f days hidden, "
                  "top %.4f deg, scan %.4f deg",
                  name.c_str(), pass.maskAosTime != 0.0 ? Date(pass.maskAosTime).c_str() : "---",
                  pass.maskLosTime != 0.0 ? Date(pass.maskLosTime).c_str() : "---",
                  wantRise != 0.0 ? Date(wantRise).c_str() : "---", wantSet != 0.0 ? Date(wantSet).c_str() : "---",
                  riseMiss * 86400.0, setMiss * 86400.0, scan.dips, scan.hiddenDays, pass.maskCulminationElevation,
                  wantTop);
    if (std::fabs(riseMiss) > tally.worstRise) {
        tally.worstRise = std::fabs(riseMiss);
        tally.worstRiseWhat = what;
    }
    if (topMiss > tally.worstTop) {
        tally.worstTop = topMiss;
        tally.worstTopWhat = what;
    }
    if (std::fabs(setMiss) > tally.worstSet) {
        tally.worstSet = std::fabs(setMiss);
        tally.worstSetWhat = what;
    }
    if (print)
        std::printf("  %s\n", what);
}

void PrintTally(const char* title, const EdgeTally& t)
{
    std::printf("%s: %ld parts compared (%ld passes hidden all along)\n", title, t.cases, t.hidden);
    std::printf("  rise within 1 s of the first crossing: %ld; late %ld (over a minute %ld, over a day %ld); "
                "early %ld; worst %.0f s\n",
                t.riseRight, t.riseLate, t.riseLateMinute, t.riseLateDay, t.riseEarly, t.worstRise * 86400.0);
    if (t.worstRise > 0.0)
        std::printf("    worst: %s\n", t.worstRiseWhat.c_str());
    std::printf("  set within 1 s of the last crossing: %ld; off %ld; worst %.0f s\n", t.setRight, t.setWrong,
                t.worstSet * 86400.0);
    if (t.worstSet > 0.0)
        std::printf("    worst: %s\n", t.worstSetWhat.c_str());
    std::printf("  parts with dips below the mask inside them: %ld\n", t.withDips);
    std::printf("  the part's top within 0.005 deg of the scan's: %ld; further: %ld; worst %.4f deg\n", t.topRight,
                t.topWrong, t.worstTop);
    if (t.worstTop > 0.005)
        std::printf("    worst: %s\n", t.worstTopWhat.c_str());
}

int SurveyDrift(bool print)
{
    const CSharedPtr<HorizonMask> flat = Mask({{0.0f, 5.0f}, {360.0f, 5.0f}});
    const auto sets =
        catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/satellites/geosynchronous_2013.tle");
    EdgeTally drift;
    SearchCost driftCost, longCost;
    long drifting = 0;
    for (const OrbitMeanElementsMessageNameId& set : sets) {
        // Degrees a day against the Earth's turn.
        const double driftDeg = (set.meanMotion - 1.0 / kSiderealDayDays) * 360.0;
        if (std::fabs(driftDeg) < 0.3 || set.inclination > 15.0)
            continue;
        CSharedPtr<CountingSatellite> satellite(new CountingSatellite(set.objectName, set));
        if (!satellite->EnsureSgp4Initialized())
            continue;
        ++drifting;
        const double epoch = satellite->GetEpochJulianDate();
        GeodeticPosition below;
        satellite->GetGeodeticPosition(epoch, below);
        for (const double latitude : {0.0, 30.0}) {
            // The horizon lies some 81 (76) degrees of longitude away; the
            // drift carries the satellite over it within about ten days.
            const double reach = latitude == 0.0 ? 81.0 : 76.0;
            const double longitude =
                std::remainder(below.GetLongitudeDeg() + (driftDeg > 0.0 ? 1.0 : -1.0) * reach + 10.0 * driftDeg,
                               360.0);
            const GeodeticPosition observer = Place(latitude, longitude);
            PassInformation pass;
            satellite->propagations = 0;
            const bool any = PassSearch(*satellite).FindPassFrom(observer, epoch, pass, false, flat);
            driftCost.Add(satellite->propagations);
            if (!any)
                continue;
            char name[160];
            std::snprintf(name, sizeof name, "%s from %.0f N %.2f E (drift %+.2f deg/day%s)", set.objectName.c_str(),
                          latitude, longitude, driftDeg, pass.found ? "" : ", open pass");
            CompareMaskedPass(*satellite, name, observer, pass, flat, drift, print);
        }
    }
    std::printf("%ld drifting sets, observers at 0 and 30 N, a flat 5-degree mask, from the epoch\n", drifting);
    PrintTally("drifting sets", drift);
    std::printf("  the masked searches: %ld samples (most %ld)\n", driftCost.samples, driftCost.most);

    // Every found pass longer than a day of the masked survey.
    HorizonMaskEntryList entries(361);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].azimuth = static_cast<float>(i);
        entries[i].elevation = static_cast<float>(6.0 + 3.0 * std::sin(static_cast<double>(i) * 3.0 * M_PI / 180.0));
    }
    const CSharedPtr<HorizonMask> wavy = Mask(entries);
    EdgeTally longParts;
    const struct {
        const char* name;
        double latitude, longitude;
    } observers[] = {{"London", 51.5074, -0.1278}, {"Tokyo", 35.68, 139.69}, {"Sydney", -33.87, 151.21}};
    for (const OrbitMeanElementsMessageNameId& set : sets) {
        CSharedPtr<CountingSatellite> satellite(new CountingSatellite(set.objectName, set));
        if (!satellite->EnsureSgp4Initialized())
            continue;
        const double epoch = satellite->GetEpochJulianDate();
        for (const auto& o : observers) {
            const GeodeticPosition observer = Place(o.latitude, o.longitude);
            for (double t = epoch; t < epoch + 2.0;) {
                PassInformation pass;
                satellite->propagations = 0;
                const bool any = PassSearch(*satellite).FindPassFrom(observer, t, pass, false, wavy);
                if (any && (!pass.found || pass.losTime - pass.aosTime > 1.0))
                    longCost.Add(satellite->propagations);
                if (!any)
                    break;
                if (pass.found && pass.losTime - pass.aosTime > 1.0) {
                    const std::string name = set.objectName + " from " + o.name;
                    CompareMaskedPass(*satellite, name, observer, pass, wavy, longParts, print);
                }
                if (!pass.found)
                    break;
                t = pass.losTime + 5e-5;
            }
        }
    }
    PrintTally("found passes longer than a day, 3-9 degree mask, 3 observers, 48 h", longParts);
    std::printf("  the masked searches giving a pass longer than a day or not ended: %ld, %ld samples (most %ld)\n",
                longCost.searches, longCost.samples, longCost.most);

    // The case of the report: FENGYUN 2F on 19 January 2018.
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    ParseTwoLineElements("1 38049U 12002A   18019.70952044 -.00000354  00000-0  00000-0 0  9992",
                         "2 38049   2.1555  78.2144 0002473 252.1998 155.6140  1.00260018 22107", elements, number);
    CSharedPtr<Satellite> fengyun(Satellite::CreateFromElements(nullptr, number, "FENGYUN 2F", elements, false));
    const GeodeticPosition cairo = Place(30.0, 32.5666);
    PassInformation pass;
    const double viewTime = 2458138.5 + 17.0 / 24.0;
    if (PassSearch(*fengyun).FindPassFrom(cairo, viewTime, pass, false, flat)) {
        EdgeTally one;
        std::printf("FENGYUN 2F from 30 N 32.5666 E, view time 2018-01-19 17:00, flat 5-degree mask:\n");
        std::printf("  pass: rise %s, set %s\n", pass.aosTime != 0.0 ? Date(pass.aosTime).c_str() : "---",
                    pass.losTime != 0.0 ? Date(pass.losTime).c_str() : "---");
        CompareMaskedPass(*fengyun, "FENGYUN 2F", cairo, pass, flat, one, true);
    } else {
        std::printf("FENGYUN 2F: no pass\n");
    }
    return 0;
}

// --- Grazing passes from every start ----------------------------------------------

double ElevationAt(Satellite& satellite, const ObserverFrame& observer, double t)
{
    double e = -90.0, a = 0.0;
    satellite.GetLookAnglesFrom(t, observer, e, a, false);
    return e;
}

struct ScannedPass {
    double rise = 0.0, set = 0.0, top = -90.0;
};

// Every pass of [from, to]: the tops of 5-second samples within half a
// degree of the horizon narrowed by golden-section search, a pass's ends by
// bisection to a millisecond.
std::vector<ScannedPass> ScanPasses(Satellite& satellite, const ObserverFrame& observer, double from, double to)
{
    const double step = 5.0 * kSecond;
    std::vector<ScannedPass> passes;
    const auto crossing = [&](double lo, double hi) {
        const bool loUp = ElevationAt(satellite, observer, lo) > 0.0;
        while (hi - lo > 0.001 * kSecond) {
            const double mid = (lo + hi) / 2.0;
            ((ElevationAt(satellite, observer, mid) > 0.0) == loUp ? lo : hi) = mid;
        }
        return hi;
    };
    double e0 = ElevationAt(satellite, observer, from), e1 = ElevationAt(satellite, observer, from + step);
    bool up = e0 > 0.0;
    double rise = 0.0;
    for (double t = from + step; t + step <= to; t += step) {
        const double e2 = ElevationAt(satellite, observer, t + step);
        if (!up && e1 > e0 && e1 >= e2 && e1 > -0.5) {
            // A top near the horizon between samples.
            double lo = t - step, hi = t + step;
            const double g = 0.6180339887498949;
            // To a millisecond: near a Julian date of 2.5 million a double
            // resolves 40 microseconds.
            for (int k = 0; k < 100 && hi - lo > 1e-3 * kSecond; ++k) {
                const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
                if (ElevationAt(satellite, observer, a) > ElevationAt(satellite, observer, b))
                    hi = b;
                else
                    lo = a;
            }
            const double topTime = (lo + hi) / 2.0, top = ElevationAt(satellite, observer, topTime);
            if (top > 0.0 && !(e2 > 0.0)) {
                ScannedPass p;
                p.rise = crossing(t - step, topTime);
                p.set = crossing(topTime, t + step);
                p.top = top;
                passes.push_back(p);
            }
        }
        if (!up && e2 > 0.0) {
            rise = crossing(t, t + step);
            up = true;
        } else if (up && !(e2 > 0.0)) {
            // A pass in progress at the start is left out.
            if (rise != 0.0) {
                ScannedPass p;
                p.rise = rise;
                p.set = crossing(t, t + step);
                for (double s = p.rise; s <= p.set; s += 1.0 * kSecond)
                    p.top = std::max(p.top, ElevationAt(satellite, observer, s));
                passes.push_back(p);
            }
            up = false;
        }
        e0 = e1;
        e1 = e2;
    }
    std::sort(passes.begin(), passes.end(), [](const ScannedPass& a, const ScannedPass& b) { return a.rise < b.rise; });
    return passes;
}

int SurveyGrazing(size_t generated, bool print)
{
    std::vector<OrbitMeanElementsMessageNameId> sets;
    for (const char* f : {"satellites/culmination_cases.tle", "satellites/pass_cases.tle", "eclipses/real_sets.tle",
                          "approaches/pairs.tle", "sgp4/benchmark_sets.tle", "gpdata/vanguard.tle"})
        for (const OrbitMeanElementsMessageNameId& set :
             catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/" + f))
            sets.push_back(set);
    for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(generated))
        sets.push_back(g.record);
    const struct {
        const char* name;
        double latitude, longitude;
    } observers[] = {{"London", 51.5074, -0.1278}, {"Tokyo", 35.68, 139.69}, {"Sydney", -33.87, 151.21}};
    long setsSurveyed = 0, scanned = 0, listed = 0, grazing = 0, searches = 0, found = 0, missedPasses = 0;
    long listSearches = 0;
    for (const OrbitMeanElementsMessageNameId& set : sets) {
        // Low and medium orbits: a day of 2 to 17 revolutions.
        if (set.meanMotion < 1.5)
            continue;
        CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, 1, set.objectName, set, false));
        if (!satellite || !satellite->EnsureSgp4Initialized())
            continue;
        ++setsSurveyed;
        const double epoch = satellite->GetEpochJulianDate();
        for (const auto& o : observers) {
            const GeodeticPosition observer = Place(o.latitude, o.longitude);
            const std::vector<ScannedPass> want = ScanPasses(*satellite, ObserverFrame(observer), epoch, epoch + 2.0);
            scanned += static_cast<long>(want.size());
            // The list chained from the epoch.
            std::vector<double> list;
            for (double t = epoch; t < epoch + 2.0;) {
                PassInformation pass;
                ++listSearches;
                if (!PassSearch(*satellite).FindNextPass(observer, t, pass, false, true) || !pass.found)
                    break;
                list.push_back(pass.aosTime);
                t = pass.losTime + 5e-5;
            }
            for (const ScannedPass& p : want) {
                const bool inList = std::any_of(list.begin(), list.end(),
                                                [&](double a) { return std::fabs(a - p.rise) <= 0.02 * kSecond; });
                listed += inList ? 1 : 0;
                if (!inList && print)
                    std::printf("  not in the list: %s from %s, %s, %.1f s, top %.4f deg\n", set.objectName.c_str(),
                                o.name, Date(p.rise).c_str(), (p.set - p.rise) * 86400.0, p.top);
                if (!(p.top < 1.0) || p.rise - 3600.0 * kSecond < epoch)
                    continue;
                ++grazing;
                const double length = p.set - p.rise;
                bool all = true;
                for (const double start :
                     {p.rise - 3600.0 * kSecond, p.rise - 600.0 * kSecond, p.rise - 60.0 * kSecond,
                      p.rise - 30.0 * kSecond, p.rise - 7.0 * kSecond, p.rise - 1.23 * kSecond,
                      p.rise - 0.01 * kSecond, p.rise - 0.3 * length, p.rise - 0.7 * length, p.rise - length,
                      p.rise + 0.5 * length, p.set - 0.01 * kSecond}) {
                    PassInformation pass;
                    ++searches;
                    const bool ok = PassSearch(*satellite).FindNextPass(observer, start, pass, false, true) &&
                                    std::fabs(pass.aosTime - p.rise) <= 0.02 * kSecond;
                    found += ok ? 1 : 0;
                    all = all && ok;
                }
                if (!all) {
                    ++missedPasses;
                    if (print)
                        std::printf("  missed from some start: %s from %s, %s, %.1f s, top %.4f deg\n",
                                    set.objectName.c_str(), o.name, Date(p.rise).c_str(), length * 86400.0, p.top);
                }
            }
        }
    }
    std::printf("%ld low and medium orbits, 3 observers, 48 h: %ld passes by the scan, %ld of them in the lists "
                "chained from the epoch (%ld searches)\n",
                setsSurveyed, scanned, listed, listSearches);
    std::printf("passes under 1 degree: %ld, searched from 12 starts each (10 before the rise, 2 inside): %ld of "
                "%ld searches give the pass; passes missed from some start: %ld\n",
                grazing, found, searches, missedPasses);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool drift = false, grazing = false, print = false;
    size_t generated = 2000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drift") == 0)
            drift = true;
        else if (std::strcmp(argv[i], "--grazing") == 0)
            grazing = true;
        else if (std::strcmp(argv[i], "--print") == 0)
            print = true;
        else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc)
            generated = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
    }
    if (!drift && !grazing) {
        std::fprintf(stderr, "usage: pass_edge_survey --drift | --grazing [--generated N] [--print]\n");
        return 2;
    }
    if (drift)
        SurveyDrift(print);
    if (grazing)
        SurveyGrazing(generated, print);
    return 0;
}
