// Measures the ends of passes against dense scans of our own look angles: a
// measuring program, not a test (it takes minutes).
//
// --edges: the part above a mask of every pass of 48 hours from the epoch of
// each geosynchronous set of tests/data/satellites/geosynchronous_2013.tle,
// from eight places and, for a set drifting more than 0.3 degrees a day,
// from two more where its drift brings it over the horizon (at 0 and 30
// degrees latitude); then of the low and medium orbits of the real sets from
// the same eight places; behind a flat 5-degree mask and a sloping one (25
// entries every 15 degrees from 2 degrees at north to 9.5), searched as the
// Summary table searches them (FindPassFrom, each search 5e-5 days after the
// set before). Each part against a scan of each second of its pass (or its
// stretch known): the part must start at the last hidden second before the
// first visible one and end at the first hidden second after the last (the
// pass's own end when the horizon hides that second, 0 when it is not
// known), within a second; ends apart by a stretch visible for under a
// second, which the search's or the scan's grid met and the other's did not,
// are counted apart. The part's top against a scan of the part. First the
// cases named where these ends were measured before, and at the end FENGYUN
// 2F over 30 N 32.5666 E on 19 January 2018.
//
// --check: the scan's sparse form (a long pass sampled every 300 s, each
// stretch between samples that could hold a crossing every second) against
// every second of ten days of passes.
//
// --grazing: every pass of 48 hours from each set's epoch from three
// observers whose top is under one degree (the tops of a 5-second scan
// narrowed by golden-section search; a pass's rise and set by bisection to
// a millisecond) searched for (FindNextPass) from ten starts before its rise
// and two inside it, and every pass of the scan looked for in the list
// chained from the epoch (each search 5e-5 days after the set before). The
// sets: the low and medium orbits of the real files and the first N
// (--generated N, default 2000) of the benchmarks' generated catalogue. With
// --refraction, the passes of the elevations with refraction (the scan's
// and the search's).
#include "catalog_fixture.h"
#include "search_bench.h"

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
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 60.0 * kSecond;

using search_bench::FlatMask;
using search_bench::Mask;
using search_bench::Place;
using search_bench::SlopingMask;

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
    std::string mostWhat;
    void Add(long n, const std::string& what = std::string())
    {
        ++searches;
        samples += n;
        if (n > most) {
            most = n;
            mostWhat = what;
        }
    }
};

// A mask's line: per column the lowest row outside its region. The masks
// surveyed hold, in each column, exactly the rows under their line (checked
// once over the whole plane), so a direction is above the mask when its
// elevation is at least the column's threshold (the row less half an
// arc-minute, and not below the horizon).
class MaskLine {
public:
    explicit MaskLine(const CSharedPtr<HorizonMask>& mask)
    {
        mask->CopyRegion(region_);
        rows_.resize(HorizonMask::kPlaneWidth);
        bool solid = true;
        for (int32_t x = 0; x < HorizonMask::kPlaneWidth; ++x) {
            int32_t y = 0;
            while (y < HorizonMask::kPlaneHeight && region_.Contains(x, y))
                ++y;
            rows_[static_cast<size_t>(x)] = y;
            for (int32_t above = y; above <= HorizonMask::kPlaneHeight && solid; ++above)
                solid = !region_.Contains(x, above);
        }
        if (!solid)
            std::fprintf(stderr, "a mask surveyed has rows above its line inside the region\n");
    }
    bool Visible(double elevation, double azimuth) const
    {
        return elevation >= 0.0 && !HorizonMask::RegionHolds(region_, elevation, azimuth);
    }
    bool InRegion(double elevation, double azimuth) const
    {
        return HorizonMask::RegionHolds(region_, elevation, azimuth);
    }
    // The lowest and highest threshold (degrees) over the columns from one
    // azimuth to another the shorter way round, widened by `widen` degrees.
    void Thresholds(double azimuth1, double azimuth2, double widen, double& lowest, double& highest) const
    {
        double delta = std::remainder(azimuth2 - azimuth1, 360.0);
        const double from = delta >= 0.0 ? azimuth1 : azimuth1 + delta;
        const double width = std::fabs(delta) + 2.0 * widen;
        const int32_t first = HorizonMask::AzimuthColumn(from - widen) - 1;
        const int32_t count = static_cast<int32_t>(std::ceil(width * 60.0)) + 3;
        lowest = 1e9;
        highest = -1e9;
        for (int32_t i = 0; i < std::min(count, HorizonMask::kPlaneWidth); ++i) {
            const int32_t x = (first + i + HorizonMask::kPlaneWidth) % HorizonMask::kPlaneWidth;
            const double threshold = std::max(0.0, (rows_[static_cast<size_t>(x)] - 0.5) / 60.0);
            lowest = std::min(lowest, threshold);
            highest = std::max(highest, threshold);
        }
    }

private:
    IntegerRegion region_;
    std::vector<int32_t> rows_;
};

// A part above the mask by a scan of each second of [from, to] on the grid
// of whole seconds from `from` (and `to` itself), as the search's walk has
// it. A short stretch is sampled every second; a long one every 300 s, and
// each stretch between two samples every second unless the elevation cannot
// meet the thresholds of the columns between them there: the scan takes the
// elevation and the azimuth to move between samples by at most three times
// the most any pair of samples shows (the dense and the sparse scans agree on
// every case the survey samples both ways, --check).
struct SecondScan {
    bool any = false;
    long first = 0, last = 0;   // grid indices of the first and last visible seconds
    double rise = 0.0, set = 0.0; // the hidden seconds next to them (0: none, visible at that end)
    bool riseByMask = false, setByMask = false; // those seconds lie in the region (not below the horizon)
    double riseAzimuth = 0.0, riseElevation = 0.0;
    long sampled = 0;
};

class PartScanner {
public:
    PartScanner(Satellite& satellite, const GeodeticPosition& observer, const MaskLine& line, double from, double to)
        : satellite_(satellite), frame_(observer), line_(line), from_(from), to_(to),
          whole_(static_cast<long>(std::floor((to - from) / kSecond))),
          last_(from + static_cast<double>(whole_) * kSecond == to ? whole_ : whole_ + 1)
    {
    }
    double TimeAt(long k) const { return k > whole_ ? to_ : from_ + static_cast<double>(k) * kSecond; }
    long LastIndex() const { return last_; }

    struct Look {
        double elevation = -90.0, azimuth = 0.0;
        bool computed = false;
    };
    Look At(long k)
    {
        Look look;
        ++sampled_;
        look.computed = satellite_.GetLookAnglesFrom(TimeAt(k), frame_, look.elevation, look.azimuth, false);
        return look;
    }
    bool Visible(const Look& look) const { return look.computed && line_.Visible(look.elevation, look.azimuth); }

    SecondScan Scan(bool everySecond)
    {
        SecondScan scan;
        const long stride = everySecond ? 1 : 300;
        std::vector<long> index;
        std::vector<Look> looks;
        for (long k = 0;; k = std::min(last_, k + stride)) {
            index.push_back(k);
            looks.push_back(At(k));
            if (k == last_)
                break;
        }
        double mostElevation = 0.0, mostAzimuth = 0.0;
        for (size_t i = 1; i < looks.size(); ++i) {
            mostElevation = std::max(mostElevation, std::fabs(looks[i].elevation - looks[i - 1].elevation));
            mostAzimuth =
                std::max(mostAzimuth, std::fabs(std::remainder(looks[i].azimuth - looks[i - 1].azimuth, 360.0)));
        }
        long first = -1, last = -1;
        const auto seen = [&](long k, const Look& look) {
            if (!Visible(look))
                return;
            if (first < 0 || k < first)
                first = k;
            last = std::max(last, k);
        };
        for (size_t i = 0; i < looks.size(); ++i) {
            seen(index[i], looks[i]);
            if (i + 1 == looks.size() || index[i + 1] - index[i] <= 1)
                continue;
            const Look& a = looks[i];
            const Look& b = looks[i + 1];
            const double elevationLo = std::min(a.elevation, b.elevation) - 3.0 * mostElevation - 1e-3;
            const double elevationHi = std::max(a.elevation, b.elevation) + 3.0 * mostElevation + 1e-3;
            double lowest = 0.0, highest = 0.0;
            line_.Thresholds(a.azimuth, b.azimuth, 3.0 * mostAzimuth + 0.01, lowest, highest);
            if (a.computed && b.computed && (elevationHi < lowest || (elevationLo >= highest && elevationLo >= 0.0)))
                continue; // every second between on one side
            for (long k = index[i] + 1; k < index[i + 1]; ++k)
                seen(k, At(k));
        }
        scan.sampled = sampled_;
        if (first < 0)
            return scan;
        scan.any = true;
        scan.first = first;
        scan.last = last;
        if (first > 0) {
            const Look hidden = At(first - 1);
            scan.rise = TimeAt(first - 1);
            scan.riseByMask = hidden.computed && line_.InRegion(hidden.elevation, hidden.azimuth);
            scan.riseAzimuth = hidden.azimuth;
            scan.riseElevation = hidden.elevation;
        }
        if (last < last_) {
            const Look hidden = At(last + 1);
            scan.set = TimeAt(last + 1);
            scan.setByMask = hidden.computed && line_.InRegion(hidden.elevation, hidden.azimuth);
        }
        scan.sampled = sampled_;
        return scan;
    }

private:
    Satellite& satellite_;
    ObserverFrame frame_;
    const MaskLine& line_;
    double from_, to_;
    long whole_, last_;
    long sampled_ = 0;
};

// The highest elevation over [from, to]: samples every second (a short
// stretch) or every 120 s (a daily swing of 15 degrees bends by under 1.2e-7
// degrees/s^2, so its top lies within 2e-4 degrees of the nearer sample),
// the best few (each a stretch of its own) narrowed by ternary search to 10
// ms within a sample either side.
double ScanTop(Satellite& satellite, const GeodeticPosition& observer, double from, double to)
{
    const ObserverFrame frame(observer);
    const auto at = [&](double t) {
        double e = -90.0, a = 0.0;
        satellite.GetLookAnglesFrom(t, frame, e, a, false);
        return e;
    };
    const double step = (to - from) < 0.5 ? kSecond : 300.0 * kSecond;
    std::vector<std::pair<double, double>> samples;
    for (double t = from;; t = std::min(to, t + step)) {
        samples.emplace_back(at(t), t);
        if (t == to)
            break;
    }
    // Local maxima, best first; the five best narrowed.
    std::vector<std::pair<double, double>> tops;
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool left = i == 0 || samples[i].first >= samples[i - 1].first;
        const bool right = i + 1 == samples.size() || samples[i].first >= samples[i + 1].first;
        if (left && right)
            tops.push_back(samples[i]);
    }
    std::sort(tops.begin(), tops.end(), std::greater<>());
    double best = -90.0;
    for (size_t j = 0; j < std::min<size_t>(5, tops.size()); ++j) {
        double lo = std::max(from, tops[j].second - step), hi = std::min(to, tops[j].second + step);
        while (hi - lo > 0.01 * kSecond) {
            const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
            if (at(a) < at(b))
                lo = a;
            else
                hi = b;
        }
        best = std::max({best, tops[j].first, at((lo + hi) / 2.0)});
    }
    return best;
}

struct EdgeTally {
    long cases = 0, hidden = 0, riseRight = 0, riseWrong = 0, setRight = 0, setWrong = 0, topRight = 0,
         topWrong = 0;
    long shortStretches = 0; // ends apart for a stretch under a second one side's grid met
    long topsAboveScan = 0;  // the search's top higher than the scan's (and right)
    long sampled = 0;
    double worstRise = 0.0, worstSet = 0.0, worstTop = 0.0;
    std::string worstRiseWhat, worstSetWhat, worstTopWhat;
};

// One masked pass's part against the scan of each second; a line per case
// when asked.
void CompareMaskedPass(Satellite& satellite, const std::string& name, const GeodeticPosition& observer,
                       const PassInformation& pass, const MaskLine& line, EdgeTally& tally, bool print)
{
    const bool open = IsOpenPass(pass);
    const double from = open ? pass.knownFrom : pass.aosTime;
    const double to = open ? pass.knownTo : pass.losTime;
    PartScanner scanner(satellite, observer, line, from, to);
    const SecondScan scan = scanner.Scan(to - from <= 0.5);
    tally.sampled += scan.sampled;
    ++tally.cases;
    if (!scan.any) {
        ++tally.hidden;
        if (print || pass.aboveMask)
            std::printf("  %s: the scan sees nothing above the mask, the search %s\n", name.c_str(),
                        pass.aboveMask ? "a part" : "none");
        return;
    }
    // The part's ends as the search gives them: the hidden second next to
    // the visible stretch when the mask hides it, else the pass's own end
    // (0 when not known).
    const double wantRise = scan.rise != 0.0 && scan.riseByMask ? scan.rise : pass.aosTime;
    const double wantSet = scan.set != 0.0 && scan.setByMask ? scan.set : pass.losTime;
    const double riseMiss = pass.maskAosTime - wantRise;
    const double setMiss = pass.maskLosTime - wantSet;
    const double tolerance = 1.0 * kSecond + 1e-9;
    // Ends further apart are right when the stretch that parts them is
    // visible for under a second: the search's and the scan's grids (whole
    // seconds from the rise, from the set) may meet such a stretch or not.
    const auto shortStretch = [&](double t) {
        const ObserverFrame frame(observer);
        const auto visible = [&](double u) {
            double e = 0.0, a = 0.0;
            return satellite.GetLookAnglesFrom(u, frame, e, a, false) && line.Visible(e, a);
        };
        if (!visible(t))
            return false;
        double length = 0.0;
        for (double u = t - 0.01 * kSecond; visible(u) && length < 1.0; u -= 0.01 * kSecond)
            length += 0.01;
        for (double u = t + 0.01 * kSecond; visible(u) && length < 1.0; u += 0.01 * kSecond)
            length += 0.01;
        return length < 1.0;
    };
    // The visible second next to each end, on its own side.
    const auto endsRight = [&](double miss, double searchEnd, double scanEnd, double inward) {
        if (std::fabs(miss) <= tolerance)
            return true;
        const double t = miss * inward < 0.0 ? searchEnd + inward * kSecond : scanEnd + inward * kSecond;
        if (searchEnd == 0.0 || scanEnd == 0.0 || !shortStretch(t))
            return false;
        ++tally.shortStretches;
        return true;
    };
    (endsRight(riseMiss, pass.maskAosTime, wantRise, 1.0) ? tally.riseRight : tally.riseWrong) += 1;
    (endsRight(setMiss, pass.maskLosTime, wantSet, -1.0) ? tally.setRight : tally.setWrong) += 1;
    // The top of the search's part (to the end of the stretch known when an
    // end is not known): the scan's, or the search's own when that is higher
    // (a sharp top near the zenith between the scan's samples) and is the
    // elevation at its time within the part.
    const double partFrom = pass.maskAosTime != 0.0 ? pass.maskAosTime : from;
    const double partTo = pass.maskLosTime != 0.0 ? pass.maskLosTime : to;
    double wantTop = ScanTop(satellite, observer, partFrom, partTo);
    double e = 0.0, a = 0.0;
    if (pass.maskCulminationElevation > wantTop && pass.maskCulminationTime >= partFrom &&
        pass.maskCulminationTime <= partTo &&
        satellite.GetLookAngles(pass.maskCulminationTime, observer, e, a, false) &&
        e == pass.maskCulminationElevation) {
        ++tally.topsAboveScan;
        wantTop = e;
    }
    const double topMiss = std::fabs(pass.maskCulminationElevation - wantTop);
    (topMiss <= 0.005 ? tally.topRight : tally.topWrong) += 1;
    char what[512];
    std::snprintf(what, sizeof what,
                  "%s: part %s .. %s, scan %s .. %s (rise %+.0f s, set %+.0f s), pass of %.2f days, top %.4f deg, "
                  "scan %.4f deg",
                  name.c_str(), pass.maskAosTime != 0.0 ? Date(pass.maskAosTime).c_str() : "---",
                  pass.maskLosTime != 0.0 ? Date(pass.maskLosTime).c_str() : "---",
                  wantRise != 0.0 ? Date(wantRise).c_str() : "---", wantSet != 0.0 ? Date(wantSet).c_str() : "---",
                  riseMiss * 86400.0, setMiss * 86400.0, to - from, pass.maskCulminationElevation, wantTop);
    if (std::fabs(riseMiss) > tally.worstRise) {
        tally.worstRise = std::fabs(riseMiss);
        tally.worstRiseWhat = what;
    }
    if (std::fabs(setMiss) > tally.worstSet) {
        tally.worstSet = std::fabs(setMiss);
        tally.worstSetWhat = what;
    }
    if (topMiss > tally.worstTop) {
        tally.worstTop = topMiss;
        tally.worstTopWhat = what;
    }
    if (print || std::fabs(riseMiss) > tolerance || std::fabs(setMiss) > tolerance || topMiss > 0.005)
        std::printf("  %s%s\n", print ? "" : "apart: ", what);
}

void PrintTally(const char* title, const EdgeTally& t)
{
    std::printf("%s: %ld parts compared (%ld passes hidden all along), %ld samples scanned\n", title, t.cases, t.hidden,
                t.sampled);
    std::printf("  rise within 1 s of the scan's: %ld; off by more: %ld; worst %.0f s\n", t.riseRight, t.riseWrong,
                t.worstRise * 86400.0);
    if (t.shortStretches > 0)
        std::printf("  (ends apart for a stretch visible under a second, which one grid met: %ld)\n",
                    t.shortStretches);
    if (t.worstRise > 1.0 * kSecond + 1e-9)
        std::printf("    worst: %s\n", t.worstRiseWhat.c_str());
    std::printf("  set within 1 s of the scan's: %ld; off by more: %ld; worst %.0f s\n", t.setRight, t.setWrong,
                t.worstSet * 86400.0);
    if (t.worstSet > 1.0 * kSecond + 1e-9)
        std::printf("    worst: %s\n", t.worstSetWhat.c_str());
    std::printf("  top within 0.005 deg of the scan's: %ld; further: %ld; worst %.4f deg\n", t.topRight, t.topWrong,
                t.worstTop);
    if (t.topsAboveScan > 0)
        std::printf("  (the search's top above the scan's, the elevation at its time: %ld)\n", t.topsAboveScan);
    if (t.worstTop > 0.005)
        std::printf("    worst: %s\n", t.worstTopWhat.c_str());
}

struct Tallies {
    EdgeTally longParts, shortParts;
    SearchCost cost;
};

// The passes of 48 hours from `start` (FindPassFrom, each search 5e-5 days
// after the set before), each part compared.
void SurveyPasses(CountingSatellite& satellite, const std::string& name, const GeodeticPosition& observer,
                  double start, const CSharedPtr<HorizonMask>& mask, const MaskLine& line, Tallies& tallies,
                  bool print, int most = 1000)
{
    for (double t = start; t < start + 2.0 && most-- > 0;) {
        PassInformation pass;
        satellite.propagations = 0;
        const bool any = PassSearch(satellite).FindPassFrom(observer, t, pass, false, mask);
        tallies.cost.Add(satellite.propagations, name);
        if (!any)
            break;
        const bool open = IsOpenPass(pass);
        const double length = open ? pass.knownTo - pass.knownFrom : pass.losTime - pass.aosTime;
        CompareMaskedPass(satellite, name, observer, pass, line, length > 0.5 ? tallies.longParts : tallies.shortParts,
                          print);
        if (open)
            break;
        t = pass.losTime + 5e-5;
    }
}

std::vector<OrbitMeanElementsMessageNameId> SetsOf(std::initializer_list<const char*> files)
{
    std::vector<OrbitMeanElementsMessageNameId> sets;
    for (const char* f : files)
        for (const OrbitMeanElementsMessageNameId& set :
             catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/" + f))
            sets.push_back(set);
    return sets;
}

double JulianDate(int year, int month, int day, int hour, int minute, int second)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int a = year / 100;
    const int b = 2 - a + a / 4;
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 +
           (hour + (minute + second / 60.0) / 60.0) / 24.0;
}

int SurveyEdges(bool print, size_t every)
{
    const CSharedPtr<HorizonMask> masks[] = {FlatMask(), SlopingMask()};
    const char* maskNames[] = {"flat 5-degree mask", "sloping 2-9.5 degree mask"};
    const MaskLine lines[] = {MaskLine(masks[0]), MaskLine(masks[1])};
    const auto geosynchronous = SetsOf({"satellites/geosynchronous_2013.tle"});
    const auto find = [&](const char* name) {
        for (const OrbitMeanElementsMessageNameId& set : geosynchronous)
            if (set.objectName == name)
                return set;
        return OrbitMeanElementsMessageNameId();
    };

    // The cases named where these ends were measured first.
    std::printf("Named cases:\n");
    const struct {
        const char* set;
        double latitude, longitude;
        double start; // 0: the epoch
        int mask;
    } named[] = {
        {"EUTELSAT 25A", -15.0, -77.2628, JulianDate(2013, 3, 24, 21, 35, 21), 1},
        {"GOES 13", 60.0, 0.63, 0.0, 1},
        {"SDO", 0.0, 178.3476, 0.0, 1},
        {"GORIZONT 27", 0.0, -11.30, 0.0, 0},
        {"GOES 13", 30.0, 22.0, 0.0, 0},
        {"GOES 13", 30.0, 22.0, 0.0, 1},
    };
    for (const auto& c : named) {
        CountingSatellite satellite(c.set, find(c.set));
        if (!satellite.EnsureSgp4Initialized())
            continue;
        Tallies one;
        char name[160];
        std::snprintf(name, sizeof name, "%s from %.0f N %.4f E, %s", c.set, c.latitude, c.longitude,
                      maskNames[c.mask]);
        const double start = c.start != 0.0 ? c.start : satellite.GetEpochJulianDate();
        SurveyPasses(satellite, name, Place(c.latitude, c.longitude), start, masks[c.mask], lines[c.mask], one, true,
                     2);
    }

    // Every geosynchronous set (every `every`-th) from three observers and
    // from two placed where its drift brings it over the horizon, both masks,
    // 48 hours from the epoch.
    Tallies geo[2];
    const struct {
        const char* name;
        double latitude, longitude;
    } observers[] = {{"London", 51.5074, -0.1278}, {"Tokyo", 35.68, 139.69},  {"Sydney", -33.87, 151.21},
                     {"Singapore", 1.35, 103.82},  {"Quito", -0.18, -78.47},   {"Anchorage", 61.22, -149.9},
                     {"Cape Town", -33.92, 18.42}, {"Honolulu", 21.31, -157.86}};
    size_t n = 0;
    for (const OrbitMeanElementsMessageNameId& set : geosynchronous) {
        if (n++ % every != 0)
            continue;
        CountingSatellite satellite(set.objectName, set);
        if (!satellite.EnsureSgp4Initialized())
            continue;
        const double epoch = satellite.GetEpochJulianDate();
        std::vector<std::pair<std::string, GeodeticPosition>> places;
        for (const auto& o : observers)
            places.emplace_back(set.objectName + " from " + o.name, Place(o.latitude, o.longitude));
        const double driftDeg = (set.meanMotion - 1.0 / kSiderealDayDays) * 360.0;
        if (std::fabs(driftDeg) >= 0.3) {
            GeodeticPosition below;
            satellite.GetGeodeticPosition(epoch, below);
            for (const double latitude : {0.0, 30.0}) {
                // The horizon lies some 81 (76) degrees of longitude away;
                // the drift carries the satellite over it within ten days.
                const double reach = latitude == 0.0 ? 81.0 : 76.0;
                const double longitude = std::remainder(
                    below.GetLongitudeDeg() + (driftDeg > 0.0 ? 1.0 : -1.0) * reach + 10.0 * driftDeg, 360.0);
                char name[160];
                std::snprintf(name, sizeof name, "%s from %.0f N %.2f E (drift %+.2f deg/day)",
                              set.objectName.c_str(), latitude, longitude, driftDeg);
                places.emplace_back(name, Place(latitude, longitude));
            }
        }
        for (const auto& [name, place] : places)
            for (int m = 0; m < 2; ++m)
                SurveyPasses(satellite, name + ", " + maskNames[m], place, epoch, masks[m], lines[m], geo[m], print);
    }
    for (int m = 0; m < 2; ++m) {
        std::printf("Geosynchronous sets (every %zu of %zu), %zu observers and 2 in the path of each drift, %s, 48 h:\n",
                    every, geosynchronous.size(), std::size(observers), maskNames[m]);
        PrintTally(" long passes (over half a day)", geo[m].longParts);
        PrintTally(" short passes", geo[m].shortParts);
        std::printf("  masked searches: %ld, %ld samples (most %ld: %s)\n", geo[m].cost.searches,
                    geo[m].cost.samples, geo[m].cost.most, geo[m].cost.mostWhat.c_str());
    }

    // Low and medium orbits: short passes only.
    Tallies low[2];
    for (const OrbitMeanElementsMessageNameId& set :
         SetsOf({"satellites/culmination_cases.tle", "satellites/pass_cases.tle", "eclipses/real_sets.tle",
                 "approaches/pairs.tle", "sgp4/benchmark_sets.tle", "gpdata/vanguard.tle"})) {
        if (set.meanMotion < 1.5)
            continue;
        CountingSatellite satellite(set.objectName, set);
        if (!satellite.EnsureSgp4Initialized())
            continue;
        for (const auto& o : observers)
            for (int m = 0; m < 2; ++m)
                SurveyPasses(satellite, set.objectName + " from " + o.name + ", " + maskNames[m],
                             Place(o.latitude, o.longitude), satellite.GetEpochJulianDate(), masks[m], lines[m], low[m],
                             print);
    }
    for (int m = 0; m < 2; ++m) {
        std::printf("Low and medium orbits of the real sets, %zu observers, %s, 48 h:\n", std::size(observers), maskNames[m]);
        PrintTally(" passes", low[m].shortParts);
        std::printf("  masked searches: %ld, %ld samples (most %ld)\n", low[m].cost.searches, low[m].cost.samples,
                    low[m].cost.most);
    }

    // FENGYUN 2F on 19 January 2018, as the Summary table searches it.
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    ParseTwoLineElements("1 38049U 12002A   18019.70952044 -.00000354  00000-0  00000-0 0  9992",
                         "2 38049   2.1555  78.2144 0002473 252.1998 155.6140  1.00260018 22107", elements, number);
    CountingSatellite fengyun("FENGYUN 2F", elements);
    Tallies one;
    std::printf("FENGYUN 2F from 30 N 32.5666 E, view time 2018-01-19 17:00:\n");
    for (int m = 0; m < 2; ++m)
        SurveyPasses(fengyun, std::string("FENGYUN 2F, ") + maskNames[m], Place(30.0, 32.5666),
                     2458138.5 + 17.0 / 24.0, masks[m], lines[m], one, true, 1);
    return 0;
}

// The sparse scan against the dense one over the passes of a few sets.
int CheckScan(size_t every)
{
    const CSharedPtr<HorizonMask> masks[] = {FlatMask(), SlopingMask()};
    const MaskLine lines[] = {MaskLine(masks[0]), MaskLine(masks[1])};
    long compared = 0, differ = 0;
    size_t n = 0;
    for (const OrbitMeanElementsMessageNameId& set : SetsOf({"satellites/geosynchronous_2013.tle"})) {
        if (n++ % every != 0)
            continue;
        CountingSatellite satellite(set.objectName, set);
        if (!satellite.EnsureSgp4Initialized())
            continue;
        for (const GeodeticPosition& place : {Place(51.5074, -0.1278), Place(-33.87, 151.21)}) {
            for (int m = 0; m < 2; ++m) {
                PassInformation pass;
                if (!PassSearch(satellite).FindNextPass(place, satellite.GetEpochJulianDate(), pass, false, false))
                    continue;
                const double from = IsOpenPass(pass) ? pass.knownFrom : pass.aosTime;
                // Ten days of it, every second and sparsely.
                const double to = std::min(IsOpenPass(pass) ? pass.knownTo : pass.losTime, from + 10.0);
                PartScanner dense(satellite, place, lines[m], from, to), sparse(satellite, place, lines[m], from, to);
                const SecondScan a = dense.Scan(true), b = sparse.Scan(false);
                ++compared;
                if (a.any != b.any || a.first != b.first || a.last != b.last) {
                    ++differ;
                    std::printf("  %s: dense %ld..%ld, sparse %ld..%ld\n", set.objectName.c_str(), a.first, a.last,
                                b.first, b.last);
                }
            }
        }
    }
    std::printf("sparse against dense scans of ten days: %ld compared, %ld differ\n", compared, differ);
    return 0;
}

// --- Grazing passes from every start ----------------------------------------------

struct ScannedPass {
    double rise = 0.0, set = 0.0, top = -90.0;
};

// Every pass of [from, to]: the tops of 5-second samples within half a
// degree of the horizon narrowed by golden-section search, a pass's ends by
// bisection to a millisecond.
std::vector<ScannedPass> ScanPasses(Satellite& satellite, const ObserverFrame& observer, double from, double to,
                                    bool refraction)
{
    const auto elevationAt = [&](double t) {
        double e = -90.0, a = 0.0;
        satellite.GetLookAnglesFrom(t, observer, e, a, refraction);
        return e;
    };
    const double step = 5.0 * kSecond;
    std::vector<ScannedPass> passes;
    const auto crossing = [&](double lo, double hi) {
        const bool loUp = elevationAt(lo) > 0.0;
        while (hi - lo > 0.001 * kSecond) {
            const double mid = (lo + hi) / 2.0;
            ((elevationAt(mid) > 0.0) == loUp ? lo : hi) = mid;
        }
        return hi;
    };
    double e0 = elevationAt(from), e1 = elevationAt(from + step);
    bool up = e0 > 0.0;
    double rise = 0.0;
    for (double t = from + step; t + step <= to; t += step) {
        const double e2 = elevationAt(t + step);
        if (!up && e1 > e0 && e1 >= e2 && e1 > -0.5) {
            // A top near the horizon between samples.
            double lo = t - step, hi = t + step;
            const double g = 0.6180339887498949;
            // To a millisecond: near a Julian date of 2.5 million a double
            // resolves 40 microseconds.
            for (int k = 0; k < 100 && hi - lo > 1e-3 * kSecond; ++k) {
                const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
                if (elevationAt(a) > elevationAt(b))
                    hi = b;
                else
                    lo = a;
            }
            const double topTime = (lo + hi) / 2.0, top = elevationAt(topTime);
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
                    p.top = std::max(p.top, elevationAt(s));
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

int SurveyGrazing(size_t generated, bool print, bool refraction)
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
            const std::vector<ScannedPass> want = ScanPasses(*satellite, ObserverFrame(observer), epoch, epoch + 2.0,
                                                                  refraction);
            scanned += static_cast<long>(want.size());
            // The list chained from the epoch.
            std::vector<double> list;
            for (double t = epoch; t < epoch + 2.0;) {
                PassInformation pass;
                ++listSearches;
                if (!PassSearch(*satellite).FindNextPass(observer, t, pass, refraction, true) || !pass.found)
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
                    const bool ok = PassSearch(*satellite).FindNextPass(observer, start, pass, refraction, true) &&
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
    bool edges = false, grazing = false, check = false, print = false, refraction = false;
    size_t generated = 2000, every = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--edges") == 0)
            edges = true;
        else if (std::strcmp(argv[i], "--grazing") == 0)
            grazing = true;
        else if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else if (std::strcmp(argv[i], "--print") == 0)
            print = true;
        else if (std::strcmp(argv[i], "--refraction") == 0)
            refraction = true;
        else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc)
            generated = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc)
            every = std::max<size_t>(1, static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10)));
    }
    if (!edges && !grazing && !check) {
        std::fprintf(stderr, "usage: pass_edge_survey --edges [--every N] | --check [--every N] | --grazing "
                             "[--generated N] [--print] [--refraction]\n");
        return 2;
    }
    if (edges)
        SurveyEdges(print, every);
    if (check)
        CheckScan(every);
    if (grazing)
        SurveyGrazing(generated, print, refraction);
    return 0;
}
