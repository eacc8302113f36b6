// SunLookAngleSeries against the plain calls it stands in for: the Sun's
// elevation and azimuth from a table of sites at a table of times (grid
// minutes, midnights, six-decimal ties, a leap-second day, the joints of the
// ephemeris' records, decades apart)
// within 1e-9 degrees of GetLookAnglesFromSite, in any order of the times;
// the ephemeris-time form within the 40 us that ComputeLookAnglesAtEt's
// Julian-date round trip rounds to; failures where the plain calls fail; and
// rise, transit and set found with a series shared over many days exactly as
// with a fresh one.
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/Sun.h"
#include "program_sun_fixture.h"
#include "sun_moon_oracle.h"
#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct LookSite {
    const char* name;
    double latitudeDeg, longitudeDeg;
};

const LookSite kLookSites[] = {
    {"Vienna", 48.2, 16.37},           {"Tromso", 69.65, 18.96},          {"Quito", -0.18, -78.47},
    {"Sydney", -33.87, 151.21},        {"date line east", 10.0, 180.0},   {"date line west", -40.0, -179.99},
    {"north pole", 90.0, 0.0},         {"south pole", -90.0, 45.0},       {"Longyearbyen", 78.22, 15.63},
};

GeodeticPosition LookPosition(const LookSite& s)
{
    return observer_test::PositionDeg(s.longitudeDeg, s.latitudeDeg);
}

// Julian dates (UTC) of the cases, each commented with what it exercises.
std::vector<double> Times()
{
    std::vector<double> t;
    // A day of one-minute grid times as the solar view makes them (lifted by
    // 1e-9 days), across the node hours and the UTC midnight.
    for (int minute = 0; minute <= 1500; minute += 7)
        t.push_back((2461100.5 * 1440.0 + minute) / 1440.0 + 1e-9);
    // Midnights themselves and the last microday before them.
    for (double midnight : {2461100.5, 2461101.5, 2455197.5})
        for (double offset : {0.0, -1e-6, 1e-6})
            t.push_back(midnight + offset);
    // Halfway between two microdays (the six-decimal rounding decides).
    t.push_back(2461100.7500005);
    t.push_back(2461100.7500004999);
    t.push_back(2461100.0078125); // an exact binary tie
    // 2016-12-31 ends with a leap second; the series hands such days to the
    // plain call. The hours around it.
    for (double h = -3.0; h <= 3.0; h += 0.37)
        t.push_back(2457754.5 + h / 24.0);
    // 17 days every 20 minutes: across a joint of the ephemeris' 16-day
    // records of the Earth, one of its largest jumps (early February 2001).
    for (int k = 0; k < 17 * 72; ++k)
        t.push_back(2451930.5 + k / 72.0);
    // Decades apart: 1975 to 2088.
    for (int k = 0; k < 41; ++k)
        t.push_back(2442413.5 + k * 1037.123457);
    // Random times of 2026.
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> year(2461041.5, 2461406.5);
    for (int k = 0; k < 60; ++k)
        t.push_back(year(random));
    return t;
}

double AngleDifferenceDeg(double a, double b)
{
    return std::fabs(oracle::AzimuthDifference(a, b));
}

class SunLookAngleSeriesTest : public oracle::ProgramSunTest {};

constexpr double kSameAngleDeg = 1e-9;

TEST_F(SunLookAngleSeriesTest, JulianDatesGiveThePlainCallsAngles)
{
    const std::vector<double> times = Times();
    double worstElevation = 0.0, worstAzimuth = 0.0;
    for (const LookSite& s : kLookSites) {
        SCOPED_TRACE(s.name);
        for (bool refraction : {false, true}) {
            SunLookAngleSeries series(*sun_, LookPosition(s), refraction);
            for (double jd : times) {
                double plainEl = 0, plainAz = 0, el = 0, az = 0;
                ASSERT_TRUE(sun_->GetLookAnglesFromSite(jd, LookPosition(s), refraction, plainEl, plainAz))
                    << "JD " << jd;
                ASSERT_TRUE(series.AtJulianDate(jd, el, az)) << "JD " << jd;
                const double dEl = std::fabs(el - plainEl), dAz = AngleDifferenceDeg(az, plainAz);
                EXPECT_LE(dEl, kSameAngleDeg) << "JD " << jd << " refraction " << refraction << ": want "
                                              << plainEl << " got " << el << " deg";
                // The azimuth of a Sun at the zenith has no meaning; none of
                // these comes within 1e-6 degrees of it.
                EXPECT_LE(dAz * std::cos(plainEl * oracle::kDeg), kSameAngleDeg)
                    << "JD " << jd << ": want " << plainAz << " got " << az << " deg";
                worstElevation = std::max(worstElevation, dEl);
                worstAzimuth = std::max(worstAzimuth, dAz * std::cos(plainEl * oracle::kDeg));
            }
        }
    }
    std::printf("worst difference from the plain call: elevation %.3g deg, azimuth %.3g deg (on the sky)\n",
                worstElevation, worstAzimuth);
    // Interpolating the Sun across the joints of the ephemeris' records
    // would leave up to 5e-10 degrees here; the series reads it there.
    EXPECT_LT(std::max(worstElevation, worstAzimuth), 5e-11);
}

// The kept nodes and days change only the cost: any order of the times
// gives the same bits.
TEST_F(SunLookAngleSeriesTest, OrderOfTheTimesChangesNothing)
{
    std::vector<double> times = Times();
    const GeodeticPosition site = LookPosition(kLookSites[0]);
    std::vector<double> inOrder;
    {
        SunLookAngleSeries series(*sun_, site, true);
        for (double jd : times) {
            double el = 0, az = 0;
            ASSERT_TRUE(series.AtJulianDate(jd, el, az));
            inOrder.insert(inOrder.end(), {el, az});
        }
    }
    std::vector<size_t> order(times.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(5));
    SunLookAngleSeries shuffled(*sun_, site, true);
    for (size_t i : order) {
        double el = 0, az = 0;
        ASSERT_TRUE(shuffled.AtJulianDate(times[i], el, az));
        EXPECT_EQ(el, inOrder[2 * i]) << "JD " << times[i];
        EXPECT_EQ(az, inOrder[2 * i + 1]) << "JD " << times[i];
    }
}

// ComputeLookAnglesAtEt reads the instant's UTC back as a Julian date, which
// rounds it to about 40 us (1.7e-7 degrees of the Earth's turn); the series
// takes the UTC from the day's line and agrees within that.
TEST_F(SunLookAngleSeriesTest, EphemerisTimesGiveThePlainCallsAngles)
{
    constexpr double kRoundTripDeg = 5e-7;
    const std::vector<double> times = Times();
    double worst = 0.0;
    for (const LookSite& s : kLookSites) {
        SCOPED_TRACE(s.name);
        SunLookAngleSeries series(*sun_, LookPosition(s), true);
        for (double jd : times) {
            const double et = oracle::EtOfProgramJulianDate(jd) + 0.123;
            double plainEl = 0, plainAz = 0, el = 0, az = 0;
            ASSERT_TRUE(sun_->ComputeLookAnglesAtEt(et, LookPosition(s), true, plainEl, plainAz)) << "ET " << et;
            ASSERT_TRUE(series.AtEt(et, el, az)) << "ET " << et;
            EXPECT_NEAR(el, plainEl, kRoundTripDeg) << "ET " << et;
            EXPECT_LE(AngleDifferenceDeg(az, plainAz) * std::cos(plainEl * oracle::kDeg), kRoundTripDeg)
                << "ET " << et << ": want " << plainAz << " got " << az;
            worst = std::max(worst, std::fabs(el - plainEl));
        }
    }
    std::printf("worst elevation difference at ephemeris times: %.3g deg\n", worst);
}

// Where the plain call fails (outside the ephemeris, a date that is not a
// number) the series fails too; a site that is not a number answers as the
// plain call does.
TEST_F(SunLookAngleSeriesTest, FailsWhereThePlainCallFails)
{
    const GeodeticPosition vienna = LookPosition(kLookSites[0]);
    SunLookAngleSeries series(*sun_, vienna, false);
    for (double jd : {2400000.5, 2600000.5, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        double el = 0, az = 0, plainEl = 0, plainAz = 0;
        const bool plain = sun_->GetLookAnglesFromSite(jd, vienna, false, plainEl, plainAz);
        EXPECT_EQ(series.AtJulianDate(jd, el, az), plain) << "JD " << jd;
        EXPECT_FALSE(plain) << "JD " << jd;
    }
    double el = 0, az = 0;
    EXPECT_FALSE(series.AtEt(-4.3e9, el, az)) << "1863, outside the ephemeris";
    EXPECT_FALSE(series.AtEt(std::nan(""), el, az));
    EXPECT_TRUE(series.AtJulianDate(2461100.6, el, az)) << "a failure leaves the series usable";

    const GeodeticPosition nowhere(std::nan(""), 0.5, 0.0);
    SunLookAngleSeries lost(*sun_, nowhere, false);
    double plainEl = 0, plainAz = 0;
    const bool plain = sun_->GetLookAnglesFromSite(2461100.6, nowhere, false, plainEl, plainAz);
    EXPECT_EQ(lost.AtJulianDate(2461100.6, el, az), plain);
    if (plain) {
        EXPECT_EQ(std::isnan(el), std::isnan(plainEl));
        EXPECT_EQ(std::isnan(az), std::isnan(plainAz));
    }
}

// The solar view shares one series between a year of searches and the
// samples between them; each day's answer is the fresh search's, bit for bit.
TEST_F(SunLookAngleSeriesTest, SharedSeriesFindsWhatAFreshSearchFinds)
{
    for (const LookSite& s : {kLookSites[0], kLookSites[1], kLookSites[2]}) {
        SCOPED_TRACE(s.name);
        SunLookAngleSeries series(*sun_, LookPosition(s), true);
        for (int day = 0; day < 370; day += 9) {
            const double jd = 2461100.75 + day;
            SunRiseTransitSet shared, fresh;
            const bool sharedFound = sun_->ComputeRiseTransitSet(jd, series, shared);
            double el = 0, az = 0;
            ASSERT_TRUE(series.AtJulianDate(jd + 0.3, el, az));
            const bool freshFound = sun_->ComputeRiseTransitSet(jd, LookPosition(s), true, fresh);
            EXPECT_EQ(sharedFound, freshFound) << "JD " << jd;
            EXPECT_EQ(shared.riseJulianDate, fresh.riseJulianDate) << "JD " << jd;
            EXPECT_EQ(shared.setJulianDate, fresh.setJulianDate) << "JD " << jd;
            EXPECT_EQ(shared.transitJulianDate, fresh.transitJulianDate) << "JD " << jd;
            EXPECT_EQ(shared.transitElevationDeg, fresh.transitElevationDeg) << "JD " << jd;
            EXPECT_EQ(shared.neverRises, fresh.neverRises) << "JD " << jd;
            EXPECT_EQ(shared.neverSets, fresh.neverSets) << "JD " << jd;
        }
    }
}

} // namespace
