// View centres on solar-system bodies: looked up in the body catalogue,
// followed as they move, their altitude clamped when the view uses it.

#include "model/core/ObjectId.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/ViewCenter.h"

#include "view_groups_support.h"

#include <gtest/gtest.h>

namespace {

constexpr double kJulianDate = 2460676.5; // 2025-01-01 00:00 UTC

// Only the bodies entry of the sources is filled in, so these tests reach no satellite or observer
// catalogue.
class ViewCenterBodyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view_groups_test::LoadProgramKernels();
        bodies_.LoadBodies();
        sources_.bodies = &bodies_;
    }

    // Reads the position straight from the catalogue, bypassing ViewCenter, to give the expected
    // value. The lookup result is dereferenced unchecked, so the id must be in the body table.
    GeodeticPosition BodyPosition(uint32_t naifId, double julianDate)
    {
        GeodeticPosition position;
        EXPECT_TRUE(bodies_.Lookup(naifId)->GetGeodeticPosition(julianDate, position));
        return position;
    }

    SPICEBodyCatalog bodies_;
    ViewCenterSources sources_;
};

TEST_F(ViewCenterBodyTest, ResolveLooksBodiesUpInTheirCatalogue)
{
    ViewCenter moon;
    moon.SetObject(MakeSPICEBodyId(301));
    ViewCenter out;
    moon.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 1);

    ViewCenter earth;
    earth.SetObject(MakeSPICEBodyId(399)); // not in the body table
    // The same output object is reused, so it still holds type 1 from the Moon; reading 4 shows
    // that Resolve overwrote it with a fixed position.
    earth.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 4);

    // A satellite identifier is not looked up among the bodies.
    ViewCenter satellite;
    // The number equals the Moon's, so only the kind of identifier keeps this from resolving to
    // type 1.
    satellite.SetObject(MakeSatelliteId(301));
    satellite.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 4);
}

TEST_F(ViewCenterBodyTest, FollowsTheBodyAndClampsItsAltitude)
{
    for (const uint32_t naifId : {10u, 301u, 5u}) {
        ViewCenter center;
        center.SetObject(MakeSPICEBodyId(naifId));
        // A quarter of a day turns the Earth by about 90 degrees, so a longitude kept from the
        // first pass would not match on the second.
        for (const double offset : {0.0, 0.25}) {
            const GeodeticPosition truth = BodyPosition(naifId, kJulianDate + offset);
            GeodeticPosition position;
            ASSERT_TRUE(center.GetPosition(kJulianDate + offset, position, sources_));
            EXPECT_EQ(position.GetLongitude(), truth.GetLongitude()) << naifId;
            EXPECT_EQ(position.GetLatitude(), truth.GetLatitude()) << naifId;
            EXPECT_EQ(position.GetAltitude(), 0) << "altitude not in use";
            // GetPosition also stores its result as the fixed position, which is what the centre
            // has left once its object can't be found.
            EXPECT_EQ(center.GetFixedPosition(), position);
        }
        // Every body is farther than 100000 km: with its own altitude in use
        // the view gets the upper bound.
        center.SetAltitudeSource(true, 10000);
        center.SetAltitudeInUse(true);
        GeodeticPosition position;
        ASSERT_TRUE(center.GetPosition(kJulianDate, position, sources_));
        // The Moon is the nearest of the three and stays beyond roughly 350000 km, so the bound
        // holds for each id at this date.
        EXPECT_GT(BodyPosition(naifId, kJulianDate).GetAltitudeKm(), 300000);
        EXPECT_EQ(position.GetAltitudeKm(), 100000) << naifId;

        // Starts non-empty so that an empty result proves GetDescription cleared the string.
        std::string text = "x";
        center.GetDescription(text, true, sources_);
        EXPECT_EQ(text, "") << "an object centre has no description of its own";
    }
}

TEST_F(ViewCenterBodyTest, PanFromTheMoonAndAdjustItsAltitude)
{
    ViewCenter center;
    center.SetObject(MakeSPICEBodyId(301));
    center.SetAltitudeSource(true, 10000);
    // The body's own distance, above 300000 km, is first cut to 100000; adding -1000 then gives
    // 99000. The type stays 1, so the centre still follows the Moon.
    center.AdjustFixedAltitude(kJulianDate, -1000, sources_);
    EXPECT_EQ(center.GetFixedAltitudeKm(), 99000) << "the clamped distance, less the change";
    EXPECT_EQ(center.GetType(), 1);

    const GeodeticPosition moon = BodyPosition(301, kJulianDate);
    // Panning detaches the centre from the Moon: it takes the body's position at this date, shifts
    // it and becomes a fixed position.
    center.Pan(kJulianDate, 0.5, 0.5, sources_);
    EXPECT_EQ(center.GetType(), 4);
    GeodeticPosition want = moon;
    // The Moon's distance is dropped, so the panned centre lies at altitude 0 despite the altitude
    // adjusted above.
    want.SetAltitude(0);
    want.AddLongitudeDeg(0.5);
    want.AddLatitudeDeg(0.5);
    EXPECT_EQ(center.GetFixedPosition(), want);
}

} // namespace
