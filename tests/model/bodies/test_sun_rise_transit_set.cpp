// The Sun's rise, transit and set for the sites and dates of
// tests/data/sun/rise_transit_set_sites.txt against ERFA (sun_moon_oracle.h):
// rise and set within 2 s, the transit within 0.5 s, the transit elevation
// within 0.01 degrees, the polar flags as the oracle's noon and midnight
// elevations say, and refraction moving rise and set by the oracle's few
// minutes.
#include "model/astro/TimeHelpers.h"
#include "TestPaths.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/Sun.h"
#include "program_sun_fixture.h"
#include "sun_moon_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    double latitudeDeg = 0.0, longitudeDeg = 0.0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::string expected; // rise-set, polar-day, polar-night
};

std::vector<Case> ReadCases()
{
    std::vector<Case> cases;
    std::ifstream in(std::string(SKYVANE_TEST_DATA_DIR) + "/sun/rise_transit_set_sites.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Case c;
        std::string date, time;
        fields >> c.name >> c.latitudeDeg >> c.longitudeDeg >> date >> time >> c.expected;
        EXPECT_FALSE(fields.fail()) << line;
        EXPECT_EQ(std::sscanf(date.c_str(), "%d-%d-%d", &c.year, &c.month, &c.day), 3) << line;
        EXPECT_EQ(std::sscanf(time.c_str(), "%d:%d", &c.hour, &c.minute), 2) << line;
        cases.push_back(c);
    }
    return cases;
}

// A calendar time (UTC) as the program's Julian date: day number plus the
// clock reading over 24 h.
double JulianDate(int year, int month, int day, int hour, int minute)
{
    double d1, d2;
    EXPECT_EQ(eraCal2jd(year, month, day, &d1, &d2), 0);
    return d1 + d2 + (hour + minute / 60.0) / 24.0;
}

class SunDay : public oracle::ProgramSunTest {};

struct Outcome {
    bool ok = false;
    SunRiseTransitSet result;
    double riseEt = 0, setEt = 0, transitEt = 0;
};

constexpr double kTimeToleranceS = 2.0;
// The transit is the meridian crossing itself, not the whole second after it.
constexpr double kTransitToleranceS = 0.5;
constexpr double kElevationToleranceDeg = 0.01;

TEST_F(SunDay, AgreesWithErfaAtEverySite)
{
    const std::vector<Case> cases = ReadCases();
    ASSERT_GE(cases.size(), 20u);
    double worstTransit = 0, worstRise = 0, worstSet = 0, worstElevation = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeodeticPosition site;
        site.SetLatitudeDeg(c.latitudeDeg);
        site.SetLongitudeDeg(c.longitudeDeg);
        const double jd = JulianDate(c.year, c.month, c.day, c.hour, c.minute);
        Outcome without, with;
        for (bool refraction : {false, true}) {
            SCOPED_TRACE(refraction ? "with refraction" : "without refraction");
            Outcome& o = refraction ? with : without;
            SunRiseTransitSet& r = o.result;
            o.ok = sun_->ComputeRiseTransitSet(jd, site, refraction, r);
            ASSERT_NE(r.transitJulianDate, 0.0) << "the transit is given in every case";
            o.transitEt = oracle::EtOfProgramJulianDate(r.transitJulianDate);

            // Transit: the local solar noon is the meridian crossing.
            const double transit = oracle::TransitNear(o.transitEt, c.longitudeDeg, c.latitudeDeg);
            worstTransit = std::max(worstTransit, std::fabs(o.transitEt - transit));
            EXPECT_NEAR(o.transitEt, transit, kTransitToleranceS)
                << "transit: want " << transit << " s, got " << o.transitEt << " s, difference "
                << o.transitEt - transit << " s";
            // Shown at the second that holds the crossing (views drop the
            // fraction), unless the crossing is closer to a second's edge
            // than the difference found.
            {
                const double difference = o.transitEt - transit;
                const double crossingSeconds = (r.transitJulianDate - 0.5) * 86400.0 - difference;
                const double margin = std::fabs(difference) + 1e-3;
                if (std::floor(crossingSeconds - margin) == std::floor(crossingSeconds + margin)) {
                    std::string shown, want;
                    ASSERT_TRUE(FormatJulianDate(r.transitJulianDate, shown, false, false));
                    ASSERT_TRUE(FormatJulianDate(r.transitJulianDate - difference / 86400.0, want, false, false));
                    EXPECT_EQ(shown, want);
                }
            }
            // The solar day that holds the input time.
            const double inputEt = oracle::EtOfProgramJulianDate(jd);
            EXPECT_LE(std::fabs(o.transitEt - inputEt), 43200.0 + 60.0)
                << "transit " << (o.transitEt - inputEt) / 3600.0 << " h from the input time";

            // Transit elevation, refraction included when asked.
            const oracle::Observed atNoon =
                oracle::Observe(oracle::Body::Sun, oracle::TtFromSeconds(o.transitEt), c.longitudeDeg, c.latitudeDeg, 0.0);
            double wantElevation = atNoon.elevationDeg;
            if (refraction)
                wantElevation += AtmosphericRefraction(wantElevation);
            worstElevation = std::max(worstElevation, std::fabs(r.transitElevationDeg - wantElevation));
            EXPECT_NEAR(r.transitElevationDeg, wantElevation, kElevationToleranceDeg)
                << "transit elevation: want " << wantElevation << " deg, got " << r.transitElevationDeg
                << " deg, difference " << r.transitElevationDeg - wantElevation << " deg";

            // The flags from the oracle's noon and midnight.
            const bool wantNeverRises =
                oracle::SunAboveLimbHorizonDeg(oracle::TtFromSeconds(transit), c.longitudeDeg, c.latitudeDeg, refraction) <= 0.0;
            const bool wantNeverSets = !wantNeverRises &&
                oracle::SunAboveLimbHorizonDeg(oracle::TtFromSeconds(transit + 43200.0), c.longitudeDeg, c.latitudeDeg,
                                               refraction) >= 0.0;
            EXPECT_EQ(r.neverRises, wantNeverRises);
            EXPECT_EQ(r.neverSets, wantNeverSets);
            EXPECT_EQ(r.neverRises, c.expected == "polar-night") << "table expectation " << c.expected;
            EXPECT_EQ(r.neverSets, c.expected == "polar-day") << "table expectation " << c.expected;
            EXPECT_EQ(o.ok, c.expected == "rise-set");
            if (!o.ok) {
                EXPECT_EQ(r.riseJulianDate, 0.0);
                EXPECT_EQ(r.setJulianDate, 0.0);
                continue;
            }

            o.riseEt = oracle::EtOfProgramJulianDate(r.riseJulianDate);
            o.setEt = oracle::EtOfProgramJulianDate(r.setJulianDate);
            const double rise = oracle::CrossingFrom(transit, -1, c.longitudeDeg, c.latitudeDeg, refraction);
            const double set = oracle::CrossingFrom(transit, +1, c.longitudeDeg, c.latitudeDeg, refraction);
            worstRise = std::max(worstRise, std::fabs(o.riseEt - rise));
            worstSet = std::max(worstSet, std::fabs(o.setEt - set));
            EXPECT_NEAR(o.riseEt, rise, kTimeToleranceS)
                << "rise: want " << rise << " s, got " << o.riseEt << " s, difference " << o.riseEt - rise << " s";
            EXPECT_NEAR(o.setEt, set, kTimeToleranceS)
                << "set: want " << set << " s, got " << o.setEt << " s, difference " << o.setEt - set << " s";
        }
        if (without.ok && with.ok) {
            // Refraction lifts the Sun by about half a degree at the horizon:
            // it rises earlier and sets later, by the oracle's amounts.
            const double riseShift = without.riseEt - with.riseEt;
            const double setShift = with.setEt - without.setEt;
            const double wantRiseShift =
                oracle::CrossingFrom(oracle::TransitNear(without.transitEt, c.longitudeDeg, c.latitudeDeg), -1,
                                     c.longitudeDeg, c.latitudeDeg, false) -
                oracle::CrossingFrom(oracle::TransitNear(with.transitEt, c.longitudeDeg, c.latitudeDeg), -1,
                                     c.longitudeDeg, c.latitudeDeg, true);
            EXPECT_NEAR(riseShift, wantRiseShift, 2.0 * kTimeToleranceS)
                << "rise moved by " << riseShift << " s, want " << wantRiseShift << " s";
            EXPECT_GT(riseShift, 60.0);
            EXPECT_GT(setShift, 60.0);
            if (std::fabs(c.latitudeDeg) < 60.0) {
                // A few minutes away from the polar regions.
                EXPECT_LT(riseShift, 600.0) << "rise moved by " << riseShift << " s";
                EXPECT_LT(setShift, 600.0) << "set moved by " << setShift << " s";
            }
        }
    }
    std::printf("largest differences from ERFA: transit %.3f s, rise %.3f s, set %.3f s, transit elevation %.6f deg\n",
                worstTransit, worstRise, worstSet, worstElevation);
}

TEST_F(SunDay, EquatorRiseAndSetAboutSixHoursFromTransit)
{
    GeodeticPosition site(0.0, 0.0, 0.0);
    for (int month : {1, 4, 7, 10}) {
        SunRiseTransitSet r;
        ASSERT_TRUE(sun_->ComputeRiseTransitSet(JulianDate(2026, month, 15, 12, 0), site, false, r));
        const double before = (r.transitJulianDate - r.riseJulianDate) * 24.0;
        const double after = (r.setJulianDate - r.transitJulianDate) * 24.0;
        // The upper limb adds about a minute to each half of the day.
        EXPECT_NEAR(before, 6.0, 0.1) << "month " << month << ": rise " << before << " h before the transit";
        EXPECT_NEAR(after, 6.0, 0.1) << "month " << month << ": set " << after << " h after the transit";
    }
}

TEST_F(SunDay, EveningAndMorningInputsGiveThatSolarDaysNoon)
{
    // Longitude 0: the local solar time is UTC plus the equation of time
    // (under 17 minutes), so 22:30 UTC is late evening, 01:30 UTC early morning.
    GeodeticPosition site;
    site.SetLatitudeDeg(45.0);
    for (int hour : {1, 22}) {
        SunRiseTransitSet r;
        const double jd = JulianDate(2026, 5, 10, hour, 30);
        ASSERT_TRUE(sun_->ComputeRiseTransitSet(jd, site, false, r));
        const double noonOfDay = JulianDate(2026, 5, 10, 12, 0);
        EXPECT_NEAR(r.transitJulianDate, noonOfDay, 20.0 / 1440.0)
            << "input " << hour << ":30 UTC: want the transit near 12:00 UTC of that day, got JD "
            << r.transitJulianDate;
    }
}

TEST_F(SunDay, PolarNightKeepsTransitAndClearsTimes)
{
    GeodeticPosition site;
    site.SetLatitudeDeg(80.0);
    double rise = 1, set = 1, transit = 0, elevation = 0;
    bool neverRises = false, neverSets = true;
    EXPECT_FALSE(sun_->ComputeRiseTransitSet(JulianDate(2026, 12, 21, 12, 0), site, false, rise, set, transit,
                                             elevation, neverRises, neverSets));
    EXPECT_TRUE(neverRises);
    EXPECT_FALSE(neverSets);
    EXPECT_EQ(rise, 0.0);
    EXPECT_EQ(set, 0.0);
    EXPECT_NE(transit, 0.0);
    // 90 - 80 - 23.44 degrees at noon.
    EXPECT_NEAR(elevation, -13.44, 0.05) << "want the winter noon elevation, got " << elevation;
}

TEST_F(SunDay, AngularRadiusIsAboutSixteenArcMinutes)
{
    GeodeticPosition site;
    double et = 0.0, radius = 0.0;
    ASSERT_TRUE(SpiceJulianDateToEt(JulianDate(2026, 1, 3, 12, 0), et));
    ASSERT_TRUE(sun_->GetAngularRadius(et, site, radius));
    // Perihelion: 695500 km / 0.98329 au.
    const double want = std::asin(695500.0 / (0.98329 * oracle::kAuKm));
    EXPECT_NEAR(radius, want, 1e-6) << "want " << want << " rad, got " << radius << " rad";
    ASSERT_TRUE(SpiceJulianDateToEt(JulianDate(2026, 7, 6, 12, 0), et));
    ASSERT_TRUE(sun_->GetAngularRadius(et, site, radius));
    EXPECT_NEAR(radius, std::asin(695500.0 / (1.01664 * oracle::kAuKm)), 1e-6) << "aphelion: got " << radius;
}

TEST_F(SunDay, BadSitesFailWithoutHanging)
{
    SunRiseTransitSet r;
    const double nan = std::nan("");
    EXPECT_FALSE(sun_->ComputeRiseTransitSet(JulianDate(2026, 3, 1, 0, 0), GeodeticPosition(nan, 0.5, 0.0), false, r));
    EXPECT_FALSE(sun_->ComputeRiseTransitSet(JulianDate(2026, 3, 1, 0, 0), GeodeticPosition(0.5, nan, 0.0), true, r));
    EXPECT_FALSE(sun_->ComputeRiseTransitSet(nan, GeodeticPosition(0.5, 0.5, 0.0), false, r));
    // Outside the ephemeris (before 1950).
    EXPECT_FALSE(sun_->ComputeRiseTransitSet(2400000.5, GeodeticPosition(0.5, 0.5, 0.0), false, r));
    // A latitude beyond the pole is still a place on the ellipsoid's normal.
    EXPECT_NO_FATAL_FAILURE(sun_->ComputeRiseTransitSet(JulianDate(2026, 3, 1, 0, 0), GeodeticPosition(0.0, 3.0, 0.0), false, r));
}

} // namespace
