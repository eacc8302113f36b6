// Eclipse state and search against closed-form shadow geometry (a fixed Sun,
// circular orbits), and the eclipse cache. The Sun from the SPICE layer is
// tested in tests/model/eclipses/.
#include "model/search/Eclipse.h"
#include "model/bodies/SPICEBody.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "kept_reports.h"
#include "model/core/StringTable.h"
#include "test_near_kepler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

constexpr double kAuKm = 149597870.7;
// The published radii the shadow test is meant to use, written here rather
// than taken from the code: the Earth's mean radius R1 of the IUGG (GRS 80),
// not its equatorial radius of 6378.137 km, and the Sun's of 695,500 km.
constexpr double kRe = 6371.0088;
constexpr double kRs = 695500.0;

std::shared_ptr<SunEphemeris> FixedSun(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p));
}

// A Sun on a circle of 1 au a year round, in the ecliptic's tilt.
SunEphemeris::Source YearlySun()
{
    return [](double jd, double out[3]) {
        const double a = 2.0 * kepler::kPi * (jd - 2451545.0) / 365.25;
        out[0] = kAuKm * std::cos(a);
        out[1] = kAuKm * std::sin(a) * 0.917;
        out[2] = kAuKm * std::sin(a) * 0.398;
        return true;
    };
}

// --- The shadow test ------------------------------------------------------------

struct StateCase {
    const char* what;
    double sat[3];
    int state;
};

TEST(EclipseState, ConicalShadowTable)
{
    const double sun[3] = {kAuKm, 0.0, 0.0};
    const StateCase cases[] = {
        {"400 km behind the Earth on the Sun line", {-6778.0, 0.0, 0.0}, kEclipseStateUmbra},
        {"400 km towards the Sun", {6778.0, 0.0, 0.0}, kEclipseStateSunlit},
        {"over the terminator", {0.0, 6778.0, 0.0}, kEclipseStateSunlit},
        // At 400 km the umbra ends 69.76 deg and the penumbra 70.29 deg from
        // the anti-Sun direction (asin(Re / R) -+ the cones' half-angles).
        {"inside the penumbral ring",
         {-6778.0 * std::cos(70.03 * kepler::kDeg), 6778.0 * std::sin(70.03 * kepler::kDeg), 0.0},
         kEclipseStatePenumbra},
        {"just inside the umbra", {-6778.0 * std::cos(69.7 * kepler::kDeg), 6778.0 * std::sin(69.7 * kepler::kDeg), 0.0},
         kEclipseStateUmbra},
        {"just outside the penumbra",
         {-6778.0 * std::cos(70.35 * kepler::kDeg), 6778.0 * std::sin(70.35 * kepler::kDeg), 0.0},
         kEclipseStateSunlit},
        {"far behind the umbra's apex: the Earth's disc inside the Sun's", {-2.0e6, 0.0, 0.0}, kEclipseStateSunlit},
        {"inside the Earth", {-6000.0, 0.0, 0.0}, kEclipseStateNone},
        {"not a number", {NAN, 0.0, 0.0}, kEclipseStateNone},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(ConicalShadowState(c.sat, sun), c.state) << c.what;
    const double atSun[3] = {kAuKm, 0.0, 0.0};
    EXPECT_EQ(ConicalShadowState(atSun, sun), kEclipseStateNone) << "at the Sun";
    double margin = 0.0;
    const double sat[3] = {6778.0, 0.0, 0.0};
    ConicalShadowState(sat, sun, &margin);
    EXPECT_NEAR(margin, kepler::kPi - std::asin(kRe / 6778.0) - std::asin(kRs / (kAuKm - 6778.0)), 1e-12) << "rad";
}

// The shadow's edges for a Sun 1 au away on +x, as angles (deg) from the
// anti-Sun direction of a satellite on a circle of radius r in the plane of
// the Sun: the conical test with the published radii above, solved apart
// from the code. The equatorial radius in place of the mean one moves the
// low orbit's edges 0.18 degrees, the Sun's radius 0.0002.
TEST(EclipseState, ShadowEdgesAtThePublishedRadii)
{
    EXPECT_EQ(kShadowEarthRadiusKm, kRe) << "the Earth's mean radius (km)";
    EXPECT_EQ(kShadowSunRadiusKm, kRs) << "the Sun's radius (km)";
    const struct {
        double radiusKm, umbraEdgeDeg, penumbraEdgeDeg;
    } cases[] = {
        {6778.0, 69.7799, 70.3127},  // 400 km up
        {7178.0, 62.3061, 62.8388},  // 800 km
        {26560.0, 13.6151, 14.1478}, // navigation satellites
        {42164.0, 8.4268, 8.9595},   // geostationary
    };
    const double sun[3] = {kAuKm, 0.0, 0.0};
    const auto stateAt = [&](double r, double deg) {
        const double a = deg * kepler::kDeg;
        const double sat[3] = {-r * std::cos(a), r * std::sin(a), 0.0};
        return ConicalShadowState(sat, sun);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radiusKm) + " km");
        EXPECT_EQ(stateAt(c.radiusKm, c.umbraEdgeDeg - 0.02), kEclipseStateUmbra) << "inside the umbra's edge";
        EXPECT_EQ(stateAt(c.radiusKm, c.umbraEdgeDeg + 0.02), kEclipseStatePenumbra) << "outside the umbra's edge";
        EXPECT_EQ(stateAt(c.radiusKm, c.penumbraEdgeDeg - 0.02), kEclipseStatePenumbra) << "inside the penumbra's edge";
        EXPECT_EQ(stateAt(c.radiusKm, c.penumbraEdgeDeg + 0.02), kEclipseStateSunlit) << "outside the penumbra's edge";
    }
}

TEST(EclipseState, BodiesAndSatellitesWithoutSunHaveNoState)
{
    CSharedPtr<SPICEBody> body(new SPICEBody());
    EXPECT_EQ(SatelliteEclipseState(*body, 2461041.5), kEclipseStateNone);
    Orbit o;
    auto sat = KeplerSatellite::Make(1, o);
    SetDefaultSunEphemeris(nullptr);
    EXPECT_EQ(SatelliteEclipseState(*sat, 2461041.5), kEclipseStateNone);
    EclipseInformation e;
    EXPECT_FALSE(FindEclipse(*sat, 2461041.5, 2461042.5, e));
    // With a Sun the satellite's own state follows its position: it starts on
    // the +x axis, the Sun on -x puts it in the umbra, on +x in sunlight.
    SetDefaultSunEphemeris(FixedSun(-kAuKm, 0.0, 0.0));
    EXPECT_EQ(SatelliteEclipseState(*sat, o.epoch), kEclipseStateUmbra);
    SetDefaultSunEphemeris(FixedSun(kAuKm, 0.0, 0.0));
    EXPECT_EQ(SatelliteEclipseState(*sat, o.epoch), kEclipseStateSunlit);
    SetDefaultSunEphemeris(nullptr);
}

// A state asked for without the Sun's ephemeris is wrong ("no eclipse"), so
// it is an error in the message log: once until an ephemeris is set, and
// again after one was set and taken away.
TEST(EclipseState, AStateAskedForWithoutTheSunIsAnError)
{
    const auto reports = std::make_shared<KeptReports>();
    AttachNotificationSink(reports);
    Orbit o;
    auto sat = KeplerSatellite::Make(1, o);
    const std::string error = LoadStringText(IDS_SUN_EPHEMERIS_MISSING);
    const auto errors = [&reports] {
        std::vector<std::string> texts;
        for (const std::string& text : reports->Texts())
            if (!text.empty()) // the other notices of a report
                texts.push_back(text);
        return texts;
    };
    SetDefaultSunEphemeris(nullptr);
    EXPECT_FALSE(DefaultSunEphemerisInstalled());
    EXPECT_EQ(SatelliteEclipseState(*sat, o.epoch), kEclipseStateNone);
    EclipseInformation e;
    EXPECT_FALSE(FindEclipse(*sat, o.epoch, o.epoch + 1.0, e));
    EXPECT_EQ(errors(), std::vector<std::string>{error});
    SetDefaultSunEphemeris(FixedSun(kAuKm, 0.0, 0.0));
    EXPECT_TRUE(DefaultSunEphemerisInstalled());
    EXPECT_EQ(SatelliteEclipseState(*sat, o.epoch), kEclipseStateSunlit);
    SetDefaultSunEphemeris(nullptr);
    EXPECT_EQ(SatelliteEclipseState(*sat, o.epoch), kEclipseStateNone);
    EXPECT_EQ(errors(), (std::vector<std::string>{error, error}));
    AttachNotificationSink(nullptr);
}

// --- Closed form ------------------------------------------------------------------

// A circular orbit of radius R in the plane of a Sun fixed at distance D on
// the +x axis. Measured from the anti-Sun direction, the satellite is in the
// penumbral cone (apex D Re / (Re + Rs) towards the Sun, half-angle
// asin((Re + Rs) / D)) within phi_p = alpha_p + asin(Re / R), and in the umbral
// cone (apex D Re / (Rs - Re) behind the Earth, half-angle asin((Rs - Re) / D))
// within phi_u = asin(Re / R) - alpha_u. These cones are exactly where the
// discs of the conical test touch.
struct CircularCase {
    double radiusKm;
    double distanceKm;
};

struct ClosedForm {
    double entry, exit, umbraStart, umbraEnd; // Julian dates
};

ClosedForm Expected(const Orbit& o, double D, int revolution)
{
    const double R = o.semiMajorAxisKm;
    const double n = o.MeanMotionRadPerSec();
    const double alphaP = std::asin((kRe + kRs) / D);
    const double alphaU = std::asin((kRs - kRe) / D);
    const double phiP = alphaP + std::asin(kRe / R);
    const double phiU = std::asin(kRe / R) - alphaU;
    // The satellite's angle from +x is n (t - epoch); anti-Sun at pi.
    const double base = o.epoch + revolution * o.PeriodSeconds() / 86400.0;
    auto at = [&](double angle) { return base + angle / n / 86400.0; };
    return {at(kepler::kPi - phiP), at(kepler::kPi + phiP), at(kepler::kPi - phiU), at(kepler::kPi + phiU)};
}

void ExpectWithin(double got, double want, double seconds, const std::string& what)
{
    const double diff = (got - want) * 86400.0;
    EXPECT_LE(std::fabs(diff), seconds) << what << ": want " << want << " got " << got << " difference " << diff
                                        << " s";
}

TEST(EclipseClosedForm, CircularOrbitFixedSunEntryExitAndUmbra)
{
    const CircularCase cases[] = {{6778.0, kAuKm},   {7178.0, kAuKm},        {12000.0, kAuKm},
                                  {26560.0, kAuKm},  {42164.0, kAuKm},       {6778.0, 0.983 * kAuKm},
                                  {42164.0, 1.017 * kAuKm}};
    for (const CircularCase& c : cases) {
        Orbit o;
        o.semiMajorAxisKm = c.radiusKm;
        auto sat = KeplerSatellite::Make(7, o);
        auto sun = FixedSun(c.distanceKm, 0.0, 0.0);
        const std::string what = "R=" + std::to_string(c.radiusKm) + " D=" + std::to_string(c.distanceKm);
        double t = o.epoch;
        for (int revolution = 0; revolution < 3; ++revolution) {
            EclipseInformation e;
            ASSERT_TRUE(FindEclipse(*sat, *sun, t, t + 2.0, e)) << what;
            const ClosedForm want = Expected(o, c.distanceKm, revolution);
            ExpectWithin(e.entry, want.entry, 0.5, what + " entry");
            ExpectWithin(e.exit, want.exit, 0.5, what + " exit");
            ExpectWithin(e.umbraStart, want.umbraStart, 0.5, what + " umbra start");
            ExpectWithin(e.umbraEnd, want.umbraEnd, 0.5, what + " umbra end");
            EXPECT_TRUE(e.valid);
            EXPECT_EQ(e.searchStart, t);
            t = e.exit + (e.exit - e.entry) / 2.0;
        }
        // A search that starts inside the shadow returns that eclipse, its
        // entry before the start.
        const ClosedForm want = Expected(o, c.distanceKm, 0);
        const double inside = 0.5 * (want.entry + want.exit);
        EclipseInformation e;
        ASSERT_TRUE(FindEclipse(*sat, *sun, inside, inside + 1.0, e)) << what;
        ExpectWithin(e.entry, want.entry, 0.5, what + " entry from inside");
        ExpectWithin(e.exit, want.exit, 0.5, what + " exit from inside");
        EXPECT_LT(e.entry, inside);
    }
}


TEST(EclipseClosedForm, OrbitWithoutShadowFailsWithinTheLimit)
{
    // A polar orbit whose plane faces the Sun (beta 90 deg) never enters the
    // shadow; the search ends at its limit.
    Orbit o;
    o.semiMajorAxisKm = 7000.0;
    o.inclinationRad = kepler::kPi / 2.0;
    o.raanRad = kepler::kPi / 2.0;
    auto sat = KeplerSatellite::Make(8, o);
    auto sun = FixedSun(kAuKm, 0.0, 0.0);
    EclipseInformation e;
    EXPECT_FALSE(FindEclipse(*sat, *sun, o.epoch, o.epoch + 3.0, e));
    EXPECT_FALSE(e.valid);
    EXPECT_FALSE(FindEclipse(*sat, *sun, NAN, o.epoch, e));
    EXPECT_FALSE(FindEclipse(*sat, *sun, o.epoch, INFINITY, e));
    // A limit before the start finds nothing.
    Orbit low;
    auto s2 = KeplerSatellite::Make(9, low);
    EXPECT_FALSE(FindEclipse(*s2, *sun, o.epoch + 1.0, o.epoch, e));
}

// Searches of one eclipse from different starts (before it, a few seconds
// later, from inside it, through the span and the count caches) give the
// same edges to the bit, on the grid of hundredths of a second.
TEST(EclipseClosedForm, EdgesDoNotDependOnWhereTheSearchBegan)
{
    Orbit o;
    o.semiMajorAxisKm = 6778.0;
    o.inclinationRad = 51.6 * kepler::kDeg;
    o.raanRad = 1.0;
    o.epoch = 2461041.5;
    auto sat = KeplerSatellite::Make(11, o);
    SunEphemeris sun(YearlySun());
    EclipseInformation first;
    ASSERT_TRUE(FindEclipse(*sat, sun, o.epoch, o.epoch + 1.0, first));
    ASSERT_GT(first.umbraStart, 0.0);
    const double inside = 0.5 * (first.entry + first.exit);
    const double starts[] = {o.epoch + 7.3 / 86400.0, o.epoch + 0.01, o.epoch + 0.0123456, first.entry - 1e-4,
                             first.entry - 0.3 / 86400.0, inside, first.umbraStart + 1e-4, first.exit - 2.0 / 86400.0};
    for (double start : starts) {
        SCOPED_TRACE(testing::Message() << "start " << (start - o.epoch) * 86400.0 << " s after the epoch");
        EclipseInformation e;
        ASSERT_TRUE(FindEclipse(*sat, sun, start, start + 1.0, e));
        EXPECT_EQ(e.entry, first.entry);
        EXPECT_EQ(e.exit, first.exit);
        EXPECT_EQ(e.umbraStart, first.umbraStart);
        EXPECT_EQ(e.umbraEnd, first.umbraEnd);
    }
    for (double edge : {first.entry, first.exit, first.umbraStart, first.umbraEnd}) {
        const double hundredths = edge * 8640000.0;
        EXPECT_NEAR(hundredths, std::round(hundredths), 0.01)
            << "on the grid of hundredths of a second (a Julian date holds tens of microseconds)";
    }
    // The edges are the instants themselves: a grid step before the entry
    // is sunlit, the entry is in shadow, the exit is sunlit again.
    SunTrack track;
    ASSERT_TRUE(sun.GetTrack(first.entry - 0.01, first.exit + 0.01, track));
    const double step = 1.0 / 8640000.0;
    EXPECT_EQ(EclipseStateAt(*sat, track, first.entry - step), kEclipseStateSunlit);
    EXPECT_NE(EclipseStateAt(*sat, track, first.entry), kEclipseStateSunlit);
    EXPECT_NE(EclipseStateAt(*sat, track, first.exit - step), kEclipseStateSunlit);
    EXPECT_EQ(EclipseStateAt(*sat, track, first.exit), kEclipseStateSunlit);
    EXPECT_EQ(EclipseStateAt(*sat, track, first.umbraStart), kEclipseStateUmbra);
    EXPECT_NE(EclipseStateAt(*sat, track, first.umbraStart - step), kEclipseStateUmbra);
    EXPECT_EQ(EclipseStateAt(*sat, track, first.umbraEnd), kEclipseStateUmbra);
    EXPECT_NE(EclipseStateAt(*sat, track, first.umbraEnd + step), kEclipseStateUmbra);

    // The span cache and the count cache from different times.
    EclipsesInfoList span, count;
    UpdateEclipses(span, o.epoch, *sat, 1.0, sun);
    UpdateEclipsesByCount(count, o.epoch + 0.0123456, *sat, 5, sun);
    ASSERT_GE(span.eclipses.size(), 5u);
    ASSERT_GE(count.eclipses.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(span.eclipses[k].entry, count.eclipses[k].entry) << "eclipse " << k;
        EXPECT_EQ(span.eclipses[k].exit, count.eclipses[k].exit) << "eclipse " << k;
        EXPECT_EQ(span.eclipses[k].umbraStart, count.eclipses[k].umbraStart) << "eclipse " << k;
        EXPECT_EQ(span.eclipses[k].umbraEnd, count.eclipses[k].umbraEnd) << "eclipse " << k;
    }
}

// A Kepler satellite that reports no period: the search cannot bound how fast
// the shadow margin closes and computes every coarse sample.
class UnboundedSatellite : public KeplerSatellite {
public:
    static CSharedPtr<UnboundedSatellite> Make(uint32_t number, const Orbit& orbit)
    {
        return CSharedPtr<UnboundedSatellite>(new UnboundedSatellite(number, orbit));
    }
    double GetPeriodMinutes() override { return 0.0; }

private:
    UnboundedSatellite(uint32_t number, const Orbit& orbit) : KeplerSatellite(number, orbit) {}
};

// The coarse scan skips samples that cannot be in the wanted state (the
// margin to the penumbra's edge cannot close in time); its eclipses must be
// exactly those of the scan that computes every sample, for circular and
// eccentric orbits and a Sun that moves.
TEST(EclipseClosedForm, SkippingSamplesChangesNothing)
{
    struct Case {
        double a, e, inclinationDeg;
    } const cases[] = {{6778.0, 0.0, 51.6}, {7500.0, 0.1, 63.0}, {12000.0, 0.4, 20.0}, {24000.0, 0.7, 7.0},
                       {42164.0, 0.0, 0.1}};
    SunEphemeris sun(YearlySun());
    for (const Case& c : cases) {
        Orbit o;
        o.semiMajorAxisKm = c.a;
        o.eccentricity = c.e;
        o.inclinationRad = c.inclinationDeg * kepler::kDeg;
        o.raanRad = 1.0;
        o.argPerigeeRad = 2.0;
        o.epoch = 2461041.5; // this Sun is at its equinox: geostationary orbits pass the shadow
        auto fast = KeplerSatellite::Make(1, o);
        auto slow = UnboundedSatellite::Make(2, o);
        EclipsesInfoList a, b;
        UpdateEclipses(a, o.epoch, *fast, 2.0, sun);
        UpdateEclipses(b, o.epoch, *slow, 2.0, sun);
        ASSERT_EQ(a.eclipses.size(), b.eclipses.size()) << "a=" << c.a << " e=" << c.e;
        EXPECT_GT(a.eclipses.size(), 0u) << "a=" << c.a;
        for (size_t k = 0; k < a.eclipses.size(); ++k) {
            EXPECT_EQ(a.eclipses[k].entry, b.eclipses[k].entry) << "a=" << c.a << " eclipse " << k;
            EXPECT_EQ(a.eclipses[k].exit, b.eclipses[k].exit) << "a=" << c.a << " eclipse " << k;
            EXPECT_EQ(a.eclipses[k].umbraStart, b.eclipses[k].umbraStart) << "a=" << c.a << " eclipse " << k;
        }
        EXPECT_LT(fast->Calls(), slow->Calls()) << "a=" << c.a << ": the skipping search computes fewer states";
    }
}

// --- Sun track interpolation -----------------------------------------------------

TEST(EclipseSunTrack, HourlyNodesInterpolateAMovingSunToAMetre)
{
    // A Sun circling at one turn a year, 1 AU away.
    auto source = [](double jd, double out[3]) {
        const double a = 2.0 * kepler::kPi * (jd - 2451545.0) / 365.25;
        out[0] = kAuKm * std::cos(a);
        out[1] = kAuKm * std::sin(a) * 0.917;
        out[2] = kAuKm * std::sin(a) * 0.398;
        return true;
    };
    SunEphemeris ephemeris(source);
    SunTrack track;
    ASSERT_TRUE(ephemeris.GetTrack(2461000.0, 2461003.0, track));
    double worst = 0.0;
    for (double t = 2461000.0; t <= 2461003.0; t += 0.0137) {
        double got[3], want[3];
        ASSERT_TRUE(track.GetPosition(t, got));
        source(t, want);
        worst = std::max(worst, std::hypot(got[0] - want[0], got[1] - want[1], got[2] - want[2]));
    }
    EXPECT_LT(worst, 0.001) << "km";
    double p[3];
    EXPECT_FALSE(track.GetPosition(2461010.0, p)) << "outside the nodes";
    EXPECT_FALSE(ephemeris.GetTrack(2461000.0, 2462000.0, track)) << "too wide";
    EXPECT_FALSE(ephemeris.GetTrack(NAN, 2461000.0, track));
    SunEphemeris failing([](double, double*) { return false; });
    EXPECT_FALSE(failing.GetPosition(2461000.0, p));
}

// --- The cache ----------------------------------------------------------------------

class EclipseCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbit_.semiMajorAxisKm = 6778.0;
        orbit_.inclinationRad = 0.3;
        sat_ = KeplerSatellite::Make(11, orbit_);
        sun_ = FixedSun(kAuKm, 0.0, 0.0);
    }
    double Period() const { return orbit_.PeriodSeconds() / 86400.0; }
    Orbit orbit_;
    CSharedPtr<KeplerSatellite> sat_;
    std::shared_ptr<SunEphemeris> sun_;
};

TEST_F(EclipseCache, SpanFillsAndLinksEclipses)
{
    EclipsesInfoList list;
    const double t = orbit_.epoch;
    EXPECT_TRUE(UpdateEclipses(list, t, *sat_, 1.0, *sun_));
    const size_t count = list.eclipses.size();
    // About 15.5 revolutions a day, one eclipse each.
    EXPECT_GE(count, 15u);
    EXPECT_LE(count, 17u);
    for (size_t i = 0; i + 1 < count; ++i) {
        const auto& a = list.eclipses[i];
        const auto& b = list.eclipses[i + 1];
        EXPECT_NEAR(a.sunlitAfter, b.entry - a.exit, 1e-12);
        EXPECT_NEAR(b.entry - a.entry, Period(), 1e-5) << "one eclipse per revolution (days)";
    }
    EXPECT_EQ(list.eclipses.back().sunlitAfter, -1.0);
    EXPECT_EQ(list.start, t);
    EXPECT_EQ(list.searchedUntil, t + 1.0);
    // Nothing new within the same window.
    const auto before = list.eclipses;
    EXPECT_FALSE(UpdateEclipses(list, t, *sat_, 0.5, *sun_));
    EXPECT_EQ(list.eclipses.size(), before.size());
}

// Regression: resuming at the searched-until time, which can lie inside the
// last eclipse found, listed that eclipse a second time.
TEST_F(EclipseCache, ResumingNeverListsAnEclipseTwice)
{
    EclipsesInfoList list;
    const double t = orbit_.epoch;
    UpdateEclipses(list, t, *sat_, 0.3, *sun_);
    for (int step = 1; step <= 20; ++step) {
        const double now = t + step * 0.037;
        UpdateEclipses(list, now, *sat_, 0.3 + step * 0.011, *sun_);
        for (size_t i = 0; i + 1 < list.eclipses.size(); ++i)
            ASSERT_NEAR(list.eclipses[i + 1].entry - list.eclipses[i].entry, Period(), 1e-5)
                << "step " << step << " eclipse " << i;
        for (const auto& e : list.eclipses)
            EXPECT_GE(e.exit, now) << "ended eclipses are dropped";
    }
}

TEST_F(EclipseCache, EarlierTimeAndNewElementsEmptyTheList)
{
    EclipsesInfoList list;
    const double t = orbit_.epoch + 1.0;
    UpdateEclipses(list, t, *sat_, 0.5, *sun_);
    ASSERT_FALSE(list.eclipses.empty());
    EXPECT_TRUE(UpdateEclipses(list, t - 0.5, *sat_, 0.2, *sun_));
    EXPECT_EQ(list.start, t - 0.5);
    ASSERT_FALSE(list.eclipses.empty());
    EXPECT_LT(list.eclipses.front().entry, t);
    // A new element set empties the list at the next update.
    OrbitMeanElementsMessage changed = KeplerSatellite::ElementsOf(orbit_);
    changed.bstar = 2e-5;
    ASSERT_TRUE(sat_->UpdateFromElements(sat_->GetName(), changed, true));
    list.eclipses.push_back(EclipseInformation{0, 1e9, 1e9 + 1, -1, -1, -1, true}); // would survive a trim
    EXPECT_TRUE(UpdateEclipses(list, t - 0.5, *sat_, 0.2, *sun_));
    EXPECT_TRUE(SameMeanElements(list.elements, sat_->GetMeanElements()));
    for (const auto& e : list.eclipses)
        EXPECT_LT(e.entry, 1e9);
}

TEST_F(EclipseCache, ByCountKeepsAtLeastCount)
{
    EclipsesInfoList list;
    const double t = orbit_.epoch;
    EXPECT_TRUE(UpdateEclipsesByCount(list, t, *sat_, 5, *sun_));
    EXPECT_EQ(list.eclipses.size(), 5u);
    EXPECT_FALSE(UpdateEclipsesByCount(list, t, *sat_, 3, *sun_));
    EXPECT_TRUE(UpdateEclipsesByCount(list, t, *sat_, 7, *sun_));
    EXPECT_EQ(list.eclipses.size(), 7u);
    EXPECT_GT(list.searchedUntil, list.eclipses.back().exit);
    // Span updates continue after the counted ones without repeating them.
    UpdateEclipses(list, t, *sat_, 1.0, *sun_);
    for (size_t i = 0; i + 1 < list.eclipses.size(); ++i)
        EXPECT_NEAR(list.eclipses[i + 1].entry - list.eclipses[i].entry, Period(), 1e-5);
    EXPECT_FALSE(UpdateEclipsesByCount(list, t, *sat_, 0, *sun_));
    EXPECT_FALSE(UpdateEclipsesByCount(list, t, *sat_, -4, *sun_));
}

TEST_F(EclipseCache, BadInputEndsQuickly)
{
    EclipsesInfoList list;
    UpdateEclipses(list, NAN, *sat_, 1.0, *sun_);
    UpdateEclipses(list, orbit_.epoch, *sat_, NAN, *sun_);
    UpdateEclipses(list, orbit_.epoch, *sat_, -5.0, *sun_);
    EXPECT_TRUE(list.eclipses.empty());
    // A span of many years is cut to one year.
    UpdateEclipses(list, orbit_.epoch, *sat_, 1e12, *sun_);
    EXPECT_EQ(list.searchedUntil, orbit_.epoch + 366.0);
    EXPECT_GT(list.eclipses.size(), 5000u);
    EXPECT_LT(list.eclipses.size(), 6000u);
    // A satellite that does not propagate gives no eclipses.
    sat_->FailAfter(orbit_.epoch - 10.0);
    EclipsesInfoList other;
    UpdateEclipses(other, orbit_.epoch, *sat_, 1.0, *sun_);
    EXPECT_TRUE(other.eclipses.empty());
    EXPECT_TRUE(UpdateEclipsesByCount(other, orbit_.epoch, *sat_, 1000000, *sun_));
    EXPECT_TRUE(other.eclipses.empty());
}

// Regression: a search that failed (the Sun's or the satellite's position
// not computed for a moment) was kept as "no eclipse within a year", and
// the eclipses view showed "---" for the satellite until its cache was reset.
TEST_F(EclipseCache, AFailedSearchIsNotKeptAsNoEclipse)
{
    auto failing = std::make_shared<bool>(true);
    const double sunAt[3] = {kAuKm, 0.0, 0.0};
    const SunEphemeris::Source fixed = SunEphemeris::Fixed(sunAt);
    SunEphemeris flaky([failing, fixed](double jd, double out[3]) { return !*failing && fixed(jd, out); });
    const double t = orbit_.epoch;
    EclipsesInfoList byCount, bySpan;
    UpdateEclipsesByCount(byCount, t, *sat_, 3, flaky);
    UpdateEclipses(bySpan, t, *sat_, 0.5, flaky);
    EXPECT_TRUE(byCount.eclipses.empty());
    EXPECT_TRUE(bySpan.eclipses.empty());
    *failing = false;
    EXPECT_TRUE(UpdateEclipsesByCount(byCount, t + 1e-5, *sat_, 3, flaky));
    EXPECT_EQ(byCount.eclipses.size(), 3u) << "the next update searches again";
    EXPECT_TRUE(UpdateEclipses(bySpan, t + 1e-5, *sat_, 0.5, flaky));
    EXPECT_GE(bySpan.eclipses.size(), 7u);

    // The satellite's position failing from some time on: the stretch
    // before it is searched, the rest is searched again once it computes.
    EclipsesInfoList list;
    sat_->FailAfter(t + 0.2);
    UpdateEclipsesByCount(list, t, *sat_, 5, *sun_);
    const size_t before = list.eclipses.size();
    EXPECT_GE(before, 2u);
    EXPECT_LT(before, 5u);
    sat_->FailAfter(1e12);
    EXPECT_TRUE(UpdateEclipsesByCount(list, t + 1e-5, *sat_, 5, *sun_));
    EXPECT_EQ(list.eclipses.size(), 5u);
    for (size_t i = 0; i + 1 < list.eclipses.size(); ++i)
        EXPECT_NEAR(list.eclipses[i + 1].entry - list.eclipses[i].entry, Period(), 1e-5) << i;
}

// Fault: a satellite that is never eclipsed was searched a year ahead at
// every recalculation of the eclipses view. The propagations of the Kepler
// satellite count the search's work.
TEST(EclipseSearchMemory, ANeverEclipsedSatelliteIsSearchedAgainOnlyWhenItsYearRunsShort)
{
    Orbit o;
    o.semiMajorAxisKm = 7000.0;
    o.inclinationRad = kepler::kPi / 2.0;
    o.raanRad = kepler::kPi / 2.0; // the plane faces the Sun
    auto sat = KeplerSatellite::Make(8, o);
    auto sun = FixedSun(kAuKm, 0.0, 0.0);
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(sat.Get(), nullptr));
    const double t = o.epoch;
    const double second = 1.0 / 86400.0;

    sat->ResetCalls();
    EXPECT_TRUE(instance->UpdateEclipsesByCount(t, *sat, 50, sun.get()));
    const uint64_t yearSearch = sat->Calls();
    EXPECT_GT(yearSearch, 0u);
    EXPECT_EQ(instance->GetEclipseCount(), 0);
    EXPECT_DOUBLE_EQ(instance->GetEclipses().searchedUntil, t + kEclipseSearchAheadDays);

    struct Later {
        double days;
        int count;
    };
    for (const Later later : {Later{second, 50}, Later{2 * second, 255}, Later{1.0, 50}, Later{29.0, 1}}) {
        sat->ResetCalls();
        EXPECT_FALSE(instance->UpdateEclipsesByCount(t + later.days, *sat, later.count, sun.get()))
            << later.days << " days later";
        EXPECT_EQ(sat->Calls(), 0u) << later.days << " days later: no search";
    }
    // A month on, the search goes on from where it stopped: a month's work.
    sat->ResetCalls();
    EXPECT_TRUE(instance->UpdateEclipsesByCount(t + 31.0, *sat, 50, sun.get()));
    EXPECT_GT(sat->Calls(), 0u);
    EXPECT_LT(sat->Calls(), yearSearch / 6);
    EXPECT_DOUBLE_EQ(instance->GetEclipses().searchedUntil, t + 31.0 + kEclipseSearchAheadDays);
    sat->ResetCalls();
    EXPECT_FALSE(instance->UpdateEclipsesByCount(t + 31.0 + second, *sat, 50, sun.get()));
    EXPECT_EQ(sat->Calls(), 0u);
    // An earlier time starts the list again, with a full search.
    sat->ResetCalls();
    EXPECT_TRUE(instance->UpdateEclipsesByCount(t - 1.0, *sat, 50, sun.get()));
    EXPECT_GT(sat->Calls(), yearSearch / 2);
}

// A satellite with eclipses keeps finding the next one as the view time
// passes them, and a list that is full searches nothing.
TEST(EclipseSearchMemory, AnEclipsedSatelliteStillFindsTheNextOnes)
{
    Orbit o;
    o.semiMajorAxisKm = 7000.0;
    auto sat = KeplerSatellite::Make(9, o);
    auto sun = FixedSun(kAuKm, 0.0, 0.0);
    EclipsesInfoList list;
    const double t = o.epoch;
    EXPECT_TRUE(UpdateEclipsesByCount(list, t, *sat, 5, *sun));
    ASSERT_EQ(list.eclipses.size(), 5u);
    sat->ResetCalls();
    EXPECT_FALSE(UpdateEclipsesByCount(list, t + 1.0 / 86400.0, *sat, 5, *sun));
    EXPECT_EQ(sat->Calls(), 0u);
    const double firstExit = list.eclipses.front().exit;
    const double lastEntry = list.eclipses.back().entry;
    EXPECT_TRUE(UpdateEclipsesByCount(list, firstExit + 1e-4, *sat, 5, *sun));
    ASSERT_EQ(list.eclipses.size(), 5u);
    EXPECT_DOUBLE_EQ(list.eclipses[3].entry, lastEntry);
    EXPECT_GT(list.eclipses[4].entry, lastEntry);
}

} // namespace
