// spkgen: writes Skyvane's ephemeris "skyvane.bsp", a binary SPK file of Chebyshev
// (type 2) segments fitted to the ERFA library's models:
//   Sun and Earth (barycentric)      eraEpv00
//   Moon (geocentric)                eraMoon98
//   planets (heliocentric)           eraPlan94
// Segments follow the usual planetary-ephemeris tree: the planetary barycentres, the
// Earth-Moon barycentre and the Sun relative to the solar-system barycentre; the Moon
// and the Earth relative to the Earth-Moon barycentre. Frame J2000 (ERFA's BCRS axes).
//
// Each record is the Chebyshev interpolant at the Chebyshev-Gauss nodes of its
// interval, which is within a small factor of the best fit of that degree.
//
// Usage: spkgen <output.bsp> [--verify]
//   --verify   prints each body's largest fit error at points between the nodes.
#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

static_assert(std::endian::native == std::endian::little, "spkgen writes little-endian files");

namespace {

constexpr double kAuKm = ERFA_DAU / 1000.0;
constexpr double kDay = 86400.0;
// Earth/Moon mass ratio of the JPL planetary ephemerides DE430/DE440.
constexpr double kEarthMoonRatio = 81.30056907419062;

// Coverage: 1949-12-14 to 2100-02-18 TDB, a whole number of 32-day steps.
constexpr double kStartJd = 2433264.5;
constexpr double kEndJd = 2488208.5;

using Eval = std::function<void(double et, double posKm[3])>;

struct SegmentPlan {
    int target, center;
    double intervalDays;
    int ncoef;
    Eval f;
    const char* name;
};

struct Fitted {
    SegmentPlan plan;
    double init = 0, intlen = 0;
    int nrec = 0, rsize = 0;
    std::vector<double> data;   // records, then INIT, INTLEN, RSIZE, N
};

// ERFA dates as two parts keep the time resolution (2451545.0 + days past J2000).
void epv(double et, double helioEarth[3], double baryEarth[3])
{
    double pvh[2][3], pvb[2][3];
    eraEpv00(ERFA_DJ00, et / kDay, pvh, pvb);
    for (int i = 0; i < 3; ++i) {
        helioEarth[i] = pvh[0][i] * kAuKm;
        baryEarth[i] = pvb[0][i] * kAuKm;
    }
}

void moonGeocentric(double et, double p[3])
{
    double pv[2][3];
    eraMoon98(ERFA_DJ00, et / kDay, pv);
    for (int i = 0; i < 3; ++i) p[i] = pv[0][i] * kAuKm;
}

void sunBarycentric(double et, double p[3])
{
    double h[3], b[3];
    epv(et, h, b);
    for (int i = 0; i < 3; ++i) p[i] = b[i] - h[i];
}

void embBarycentric(double et, double p[3])
{
    double h[3], b[3], m[3];
    epv(et, h, b);
    moonGeocentric(et, m);
    for (int i = 0; i < 3; ++i) p[i] = b[i] + m[i] / (1.0 + kEarthMoonRatio);
}

double chebValue(const double* c, int n, double x)
{
    double b1 = 0, b2 = 0;
    for (int k = n - 1; k >= 1; --k) {
        const double b0 = 2 * x * b1 - b2 + c[k];
        b2 = b1;
        b1 = b0;
    }
    return x * b1 - b2 + c[0];
}

void runParallel(int count, const std::function<void(int)>& work)
{
    const int threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next.fetch_add(1)) < count;) work(i);
        });
    for (auto& th : pool) th.join();
}

Fitted fit(const SegmentPlan& plan)
{
    Fitted out;
    out.plan = plan;
    const int n = plan.ncoef;
    out.intlen = plan.intervalDays * kDay;
    out.init = (kStartJd - ERFA_DJ00) * kDay;
    out.nrec = int(std::llround((kEndJd - kStartJd) / plan.intervalDays));
    out.rsize = 2 + 3 * n;
    out.data.assign(size_t(out.nrec) * size_t(out.rsize) + 4, 0.0);
    std::vector<double> nodes(static_cast<size_t>(n)), cosTable(static_cast<size_t>(n * n));
    for (int k = 0; k < n; ++k) nodes[size_t(k)] = std::cos(ERFA_DPI * (k + 0.5) / n);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) cosTable[size_t(j * n + k)] = std::cos(ERFA_DPI * j * (k + 0.5) / n);
    runParallel(out.nrec, [&](int r) {
        double* rec = out.data.data() + size_t(r) * size_t(out.rsize);
        const double mid = out.init + (r + 0.5) * out.intlen;
        const double radius = 0.5 * out.intlen;
        rec[0] = mid;
        rec[1] = radius;
        std::vector<double> vals(size_t(3 * n));
        for (int k = 0; k < n; ++k) {
            double p[3];
            plan.f(mid + radius * nodes[size_t(k)], p);
            for (int c = 0; c < 3; ++c) vals[size_t(c * n + k)] = p[c];
        }
        // c_j = (2/n) sum_k f(x_k) cos(pi j (k + 1/2) / n), with c_0 halved.
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < n; ++j) {
                double s = 0;
                for (int k = 0; k < n; ++k) s += vals[size_t(c * n + k)] * cosTable[size_t(j * n + k)];
                rec[2 + c * n + j] = (j == 0 ? 1.0 : 2.0) * s / n;
            }
    });
    double* dir = out.data.data() + size_t(out.nrec) * size_t(out.rsize);
    dir[0] = out.init;
    dir[1] = out.intlen;
    dir[2] = out.rsize;
    dir[3] = out.nrec;
    return out;
}

void evalFitted(const Fitted& f, double et, double p[3])
{
    int r = int(std::floor((et - f.init) / f.intlen));
    r = std::clamp(r, 0, f.nrec - 1);
    const double* rec = f.data.data() + size_t(r) * size_t(f.rsize);
    const double x = (et - rec[0]) / rec[1];
    for (int c = 0; c < 3; ++c) p[c] = chebValue(rec + 2 + c * f.plan.ncoef, f.plan.ncoef, x);
}

double verify(const Fitted& f)
{
    double worst = 0;
    std::vector<double> perRecord(size_t(f.nrec), 0.0);
    runParallel(f.nrec, [&](int r) {
        for (int i = 0; i < 7; ++i) {
            const double et = f.init + (r + (i + 0.5) / 7.0) * f.intlen;
            double a[3], b[3];
            evalFitted(f, et, a);
            f.plan.f(et, b);
            perRecord[size_t(r)] = std::max(perRecord[size_t(r)], std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
    });
    for (double e : perRecord) worst = std::max(worst, e);
    return worst;
}

void putInt(std::vector<unsigned char>& b, size_t off, std::int32_t v) { std::memcpy(b.data() + off, &v, 4); }
void putDouble(std::vector<unsigned char>& b, size_t off, double v) { std::memcpy(b.data() + off, &v, 8); }
void putText(std::vector<unsigned char>& b, size_t off, const std::string& s, size_t width)
{
    for (size_t i = 0; i < width; ++i) b[off + i] = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
}

// DAF layout: record 1 file record, record 2 the summaries, record 3 their names, then
// the segments' words.
std::vector<unsigned char> writeDaf(const std::vector<Fitted>& segs)
{
    constexpr size_t rec = 1024;
    size_t words = 3 * 128;
    std::vector<std::pair<size_t, size_t>> addr;
    for (const Fitted& f : segs) {
        addr.emplace_back(words + 1, words + f.data.size());
        words += f.data.size();
    }
    const size_t records = (words * 8 + rec - 1) / rec;
    std::vector<unsigned char> b(records * rec, 0);
    putText(b, 0, "DAF/SPK ", 8);
    putInt(b, 8, 2);
    putInt(b, 12, 6);
    putText(b, 16, "Skyvane ephemeris fitted to ERFA (Epv00, Moon98, Plan94)", 60);
    putInt(b, 76, 2);
    putInt(b, 80, 2);
    putInt(b, 84, std::int32_t(words + 1));
    putText(b, 88, "LTL-IEEE", 8);
    static const char ftp[] = "FTPSTR:\r:\n:\r\n:\r\x00:\x81:\x10\xce:ENDFTP";
    std::memcpy(b.data() + 699, ftp, sizeof ftp - 1);
    const size_t srec = rec, nrec = 2 * rec;
    putDouble(b, srec, 0.0);
    putDouble(b, srec + 8, 0.0);
    putDouble(b, srec + 16, double(segs.size()));
    for (size_t i = 0; i < segs.size(); ++i) {
        const Fitted& f = segs[i];
        const size_t so = srec + 24 + i * 40;
        putDouble(b, so, f.init);
        putDouble(b, so + 8, f.init + f.nrec * f.intlen);
        putInt(b, so + 16, f.plan.target);
        putInt(b, so + 20, f.plan.center);
        putInt(b, so + 24, 1);
        putInt(b, so + 28, 2);
        putInt(b, so + 32, std::int32_t(addr[i].first));
        putInt(b, so + 36, std::int32_t(addr[i].second));
        putText(b, nrec + i * 40, f.plan.name, 40);
        std::memcpy(b.data() + (addr[i].first - 1) * 8, f.data.data(), f.data.size() * 8);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: spkgen <output.bsp> [--verify]\n");
        return 2;
    }
    const bool check = argc > 2 && std::strcmp(argv[2], "--verify") == 0;

    const double massShare = 1.0 / (1.0 + kEarthMoonRatio);
    std::vector<Fitted> segs;
    segs.push_back(fit({10, 0, 32, 12, sunBarycentric, "SUN w.r.t. SSB"}));
    segs.push_back(fit({3, 0, 16, 14, embBarycentric, "EARTH BARYCENTER w.r.t. SSB"}));
    segs.push_back(fit({301, 3, 16, 20, [&](double et, double p[3]) {
                            moonGeocentric(et, p);
                            for (int i = 0; i < 3; ++i) p[i] *= 1.0 - massShare;
                        }, "MOON w.r.t. EARTH BARYCENTER"}));
    // The Earth's offset from the barycentre is the Moon's scaled by -1/81.3, so its
    // coefficients are the Moon's scaled alike: no second fit, and the two stay exact.
    {
        Fitted earth = segs.back();
        earth.plan.target = 399;
        earth.plan.name = "EARTH w.r.t. EARTH BARYCENTER";
        const double k = -massShare / (1.0 - massShare);
        for (int r = 0; r < earth.nrec; ++r) {
            double* rec = earth.data.data() + size_t(r) * size_t(earth.rsize);
            for (int i = 2; i < earth.rsize; ++i) rec[i] *= k;
        }
        earth.plan.f = [massShare](double et, double p[3]) {
            moonGeocentric(et, p);
            for (int i = 0; i < 3; ++i) p[i] *= -massShare;
        };
        segs.push_back(std::move(earth));
    }
    // The planets are heliocentric in ERFA; the fitted Sun carries them to the
    // barycentre at a fraction of the cost of eraEpv00.
    const Fitted sun = segs[0];
    struct Planet { int id; double days; int ncoef; const char* name; };
    const Planet planets[] = {
        {1, 16, 14, "MERCURY BARYCENTER w.r.t. SSB"}, {2, 32, 12, "VENUS BARYCENTER w.r.t. SSB"},
        {4, 32, 11, "MARS BARYCENTER w.r.t. SSB"},    {5, 32, 9, "JUPITER BARYCENTER w.r.t. SSB"},
        {6, 32, 8, "SATURN BARYCENTER w.r.t. SSB"},   {7, 32, 7, "URANUS BARYCENTER w.r.t. SSB"},
        {8, 32, 7, "NEPTUNE BARYCENTER w.r.t. SSB"},
    };
    for (const Planet& pl : planets) {
        const int np = pl.id;   // eraPlan94 numbers Mercury..Neptune 1..8 like NAIF
        segs.push_back(fit({pl.id, 0, pl.days, pl.ncoef, [&sun, np](double et, double p[3]) {
                                double pv[2][3], s[3];
                                eraPlan94(ERFA_DJ00, et / kDay, np, pv);
                                evalFitted(sun, et, s);
                                for (int i = 0; i < 3; ++i) p[i] = pv[0][i] * kAuKm + s[i];
                            }, pl.name}));
    }
    if (check)
        for (const Fitted& f : segs)
            std::printf("%-34s %5d records x %2d coefficients, largest fit error %.3g km\n", f.plan.name, f.nrec,
                        f.plan.ncoef, verify(f));

    const std::vector<unsigned char> bytes = writeDaf(segs);
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    std::FILE* fp = std::fopen(tmp.c_str(), "wb");
    if (fp == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size() || std::fclose(fp) != 0) {
        std::fprintf(stderr, "spkgen: cannot write %s\n", tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "spkgen: cannot rename %s to %s\n", tmp.c_str(), out.c_str());
        return 1;
    }
    std::printf("spkgen: wrote %s (%zu bytes, %zu segments)\n", out.c_str(), bytes.size(), segs.size());
    return 0;
}
