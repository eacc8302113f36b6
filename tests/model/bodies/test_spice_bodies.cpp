// The body table, the bodies' identity, periods and tooltips, the catalogue's
// references, and the Earth shape read from the planetary-constants kernel.
#include "model/core/Formatting.h"
#include "TestPaths.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/StringTable.h"
#include "model/bodies/Sun.h"
#include "model/search/Eclipse.h"
#include "sun_moon_oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SPICEBodyTable, NineRowsInOrder)
{
    struct Want {
        int32_t id, nameId;
        const char* name;
        double period;
    };
    const Want want[] = {
        {10, 61045, "Sun", 1.0},     {1, 61046, "Mercury", 1.0}, {2, 61047, "Venus", 1.0},
        {301, 61048, "Moon", 1.035}, {4, 61049, "Mars", 1.0},    {5, 61050, "Jupiter", 1.0},
        {6, 61051, "Saturn", 1.0},   {7, 61052, "Uranus", 1.0},  {8, 61053, "Neptune", 1.0},
    };
    const auto table = SPICEBodyTable();
    ASSERT_EQ(table.size(), 9u);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].naifId, want[i].id) << "row " << i;
        EXPECT_EQ(table[i].nameId, want[i].nameId) << "row " << i;
        EXPECT_EQ(table[i].periodDays, want[i].period) << "row " << i;
        EXPECT_STREQ(LoadStringText(table[i].nameId), want[i].name);
        EXPECT_NE(std::string(table[i].nssdcUrl), "");
        EXPECT_NE(std::string(table[i].encyclopediaUrl), "");
    }
    EXPECT_EQ(FindSPICEBodyRow(301), &table[3]);
    EXPECT_EQ(FindSPICEBodyRow(399), nullptr);
}

TEST(SPICEBody, IdentityPeriodAndName)
{
    CSharedPtr<SPICEBody> moon(new SPICEBody(*FindSPICEBodyRow(301)));
    EXPECT_EQ(moon->GetId(), 301u);
    EXPECT_EQ(moon->GetName(), "Moon");
    EXPECT_EQ(moon->GetTargetName(), "301");
    EXPECT_DOUBLE_EQ(moon->GetPeriodDays(), 1.035);
    EXPECT_DOUBLE_EQ(moon->GetPeriodMinutes(), 1.035 * 24 * 60);
    EXPECT_DOUBLE_EQ(moon->GetRangeRateStepSeconds(), 1000.0);
    EXPECT_EQ(moon->GetObjectId(), MakeSPICEBodyId(301));
    // No identifier or revolution text: the base class leaves the text alone.
    std::string text = "unchanged";
    moon->FormatId(text);
    EXPECT_EQ(text, "unchanged");
    moon->FormatRevolutionNumber(text, 2461000.5);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(moon->GetIdString(), "Moon");
    EXPECT_EQ(moon->GetEccentricity(), 0.0);
    EXPECT_EQ(moon->GetRevolutionNumber(2461000.5), 0);
    EXPECT_EQ(SatelliteEclipseState(*moon, 2461000.5), 0);
    EXPECT_EQ(moon->GetNssdcUrl(), FindSPICEBodyRow(301)->nssdcUrl);

    // A negative NAIF id: its absolute value with bit 21 set.
    SPICEBodyRow spacecraft{-5, 61045, 1.0, "", ""};
    CSharedPtr<SPICEBody> negative(new SPICEBody(spacecraft));
    EXPECT_EQ(negative->GetId(), 2097157u);
    EXPECT_EQ(negative->GetTargetName(), "-5");

    CSharedPtr<SPICEBody> empty(new SPICEBody());
    EXPECT_EQ(empty->GetId(), 0u);
    EXPECT_EQ(empty->GetName(), "");
    EXPECT_EQ(empty->GetPeriodDays(), 0.0);
}

TEST(SPICEBody, TooltipScalesTheDistance)
{
    CSharedPtr<SPICEBody> moon(new SPICEBody(*FindSPICEBodyRow(301)));
    struct Case {
        double altitudeM;
        const char* tail;
    };
    const Case cases[] = {
        {384400e3, "384.4 Mm"},       // the Moon
        {1.496e11, "149.6 Gm"},       // 1 au
        {1.0e11, "100000.0 Mm"},      // not above 1e11: still Mm
        {4.5e12, "4500.0 Gm"},        // Neptune
        {2.0e14, "200.0 Tm"},
    };
    for (const Case& c : cases) {
        std::string text;
        moon->FormatTooltipText(text, 12.345, -6.789, c.altitudeM);
        std::string lon, lat;
        FormatLongitude(12.345, lon, 2, true);
        FormatLatitude(-6.789, lat, 2, true);
        EXPECT_EQ(text, "Moon\n" + lon + "\n" + lat + "\n" + c.tail) << c.altitudeM;
    }
    std::string atPosition, direct;
    GeodeticPosition p(0.5, -0.25, 3.8e8);
    moon->FormatTooltipAtPosition(p, atPosition);
    moon->FormatTooltipText(direct, p.GetLongitudeDeg(), p.GetLatitudeDeg(), p.GetAltitude());
    EXPECT_EQ(atPosition, direct);
}

TEST(SPICEBodyCatalog, LoadsTheTableWithTheSun)
{
    SPICEBodyCatalog catalog;
    SPICEBodySun* sun = catalog.LoadBodies();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(catalog.GetSun(), sun);
    EXPECT_EQ(catalog.GetCount(), 9u);
    EXPECT_EQ(catalog.Lookup(10), sun);
    EXPECT_EQ(sun->GetName(), "Sun");
    const std::vector<SPICEBody*> bodies = catalog.GetBodies();
    ASSERT_EQ(bodies.size(), 9u);
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(bodies[i]->GetNaifId(), SPICEBodyTable()[i].naifId);
        EXPECT_EQ(bodies[i]->GetRefCount(), 1) << "the catalogue's own reference";
    }
    EXPECT_EQ(catalog.Lookup(399), nullptr);
}

// Counts how often a body is destroyed.
class CountedBody : public SPICEBody {
public:
    explicit CountedBody(int* destroyed) : SPICEBody(*FindSPICEBodyRow(4)), destroyed_(destroyed) {}

protected:
    ~CountedBody() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(SPICEBodyCatalog, ReferencesAreTakenAndGivenBack)
{
    int destroyed = 0;
    {
        SPICEBodyCatalog catalog;
        auto* mars = new CountedBody(&destroyed);
        catalog.Add(4, mars);
        EXPECT_EQ(mars->GetRefCount(), 1);
        EXPECT_EQ(catalog.Lookup(4), mars);
        EXPECT_EQ(mars->GetRefCount(), 1) << "Lookup takes no reference";

        // A view takes a reference and gives it back through the catalogue.
        mars->AddRef();
        catalog.ReleaseBody(4);
        EXPECT_EQ(mars->GetRefCount(), 1);
        EXPECT_EQ(catalog.Lookup(4), mars) << "the entry stays";

        // An extra give-back cannot take the catalogue's own reference.
        catalog.ReleaseBody(4);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(catalog.Lookup(4), mars);
        catalog.ReleaseBody(12345); // unknown id: nothing happens

        // Another body under the same id replaces and releases the first.
        auto* second = new CountedBody(&destroyed);
        catalog.Add(4, second);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(catalog.Lookup(4), second);
        catalog.Add(5, nullptr);
        EXPECT_EQ(catalog.Lookup(5), nullptr);
    }
    EXPECT_EQ(destroyed, 2) << "the destructor releases every stored body";
}

TEST(SpiceKernels, EarthShapeFromThePlanetaryConstants)
{
    oracle::LoadProgramKernels();
    const SpiceEarthShape shape = GetSpiceEarthShape();
    // pck00010: BODY399_RADII = (6378.1366, 6378.1366, 6356.7519). The two
    // equatorial radii are equal, yet the flattening is (equatorial - polar) /
    // equatorial, about 1/298, so sites lie on the ellipsoid, not a sphere.
    EXPECT_DOUBLE_EQ(shape.radiiKm[0], 6378.1366);
    EXPECT_DOUBLE_EQ(shape.radiiKm[1], 6378.1366);
    EXPECT_DOUBLE_EQ(shape.radiiKm[2], 6356.7519);
    EXPECT_DOUBLE_EQ(shape.flattening, (6378.1366 - 6356.7519) / 6378.1366);
    EXPECT_NEAR(1.0 / shape.flattening, 298.257, 0.01);
    EXPECT_EQ(SpiceKernelPath("skyvane.bsp"), std::string(SKYVANE_BINARY_DIR) + "/bin/SPICE/skyvane.bsp");
}

TEST(SpiceKernels, PolarSitesHaveALocalFrame)
{
    // At a pole the west direction comes from the site's meridian, so the
    // Sun still has its elevation there (the declination, less parallax).
    oracle::LoadProgramKernels();
    CSharedPtr<SPICEBodySun> sun(SPICEBodySun::Create());
    for (double latitude : {90.0, -90.0}) {
        GeodeticPosition pole;
        pole.SetLatitudeDeg(latitude);
        const double jd = 2461213.0; // 2026-06-21 12:00
        double elevation = 0, azimuth = 0;
        ASSERT_TRUE(sun->GetLookAnglesFromSite(jd, pole, false, elevation, azimuth));
        const oracle::Observed want = oracle::Observe(oracle::Body::Sun, oracle::TtFromUtcJulianDate(jd), 0.0,
                                                      latitude, 0.0);
        EXPECT_NEAR(elevation, want.elevationDeg, 0.01) << "latitude " << latitude;
        EXPECT_NEAR(std::fabs(elevation), 23.43, 0.05) << "latitude " << latitude;
    }
}

} // namespace
