// The tooltips of satellites and solar-system bodies at the position a view
// stored in its instance of them: the object's own tooltip text for that
// longitude, latitude and altitude, and nothing while the instance holds no
// position. (No body positions are computed: no kernels are needed.)

#include "satellite_test_support.h"

#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/instances/SatelliteInstance.h"
#include "model/instances/InstanceTooltips.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TooltipCase {
    double longitudeDeg;
    double latitudeDeg;
    double altitudeM;
    const char* satelliteText; // 3 decimals of seconds, km to the metre
    const char* moonText;      // whole seconds, Mm / Gm / Tm to one decimal
};

// Texts as the tooltip formats give them: "%s\n%s\n%s\n%1.3f %s" for a
// satellite, "%s\n%s\n%s\n%1.1f %s" with the altitude scaled for a body.
const TooltipCase kCases[] = {
    {8.5, -47.4, 420123.0, "ISS-LIKE\n8\u00b030'00.00\" E\n47\u00b024'00.00\" S\n420.123 km",
     "Moon\n8\u00b030'00\" E\n47\u00b024'00\" S\n0.4 Mm"},
    {-122.25, 23.4375, 3.844e8, "ISS-LIKE\n122\u00b015'00.00\" W\n23\u00b026'15.00\" N\n384400.000 km",
     "Moon\n122\u00b015'00\" W\n23\u00b026'15\" N\n384.4 Mm"},
    {190.0, 0.0, 1.496e11, "ISS-LIKE\n170\u00b000'00.00\" W\n0\u00b000'00.00\" N\n149600000.000 km",
     "Moon\n170\u00b000'00\" W\n0\u00b000'00\" N\n149.6 Gm"},
};

TEST(InstanceTooltips, SatelliteTooltipAtTheInstancesPosition)
{
    CSharedPtr<Satellite> satellite = satellite_test::MakeSatellite("ISS-LIKE");
    ASSERT_TRUE(satellite);
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
    EXPECT_EQ(FormatTooltipAtInstance(*satellite, *instance), "") << "no position stored yet";
    for (const TooltipCase& c : kCases) {
        instance->SetSelectionRange(true, c.longitudeDeg, c.latitudeDeg, c.altitudeM, 10.0, 20.0);
        EXPECT_EQ(FormatTooltipAtInstance(*satellite, *instance), c.satelliteText);
        std::string direct;
        satellite->FormatTooltipText(direct, c.longitudeDeg, c.latitudeDeg, c.altitudeM);
        EXPECT_EQ(FormatTooltipAtInstance(*satellite, *instance), direct);
    }
    // A view that lost the position (the propagation failed) shows nothing.
    instance->SetSelectionRange(false, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(FormatTooltipAtInstance(*satellite, *instance), "");
}

TEST(InstanceTooltips, BodyTooltipAtTheInstancesPosition)
{
    SPICEBodyCatalog catalog;
    catalog.LoadBodies();
    SPICEBody* moon = catalog.Lookup(301);
    ASSERT_NE(moon, nullptr);
    {
        CSharedPtr<SPICEBodyInstance> instance(new SPICEBodyInstance(&catalog, moon, nullptr));
        EXPECT_EQ(FormatTooltipAtInstance(*moon, *instance), "") << "no position stored yet";
        for (const TooltipCase& c : kCases) {
            instance->SetSelectionRange(true, c.longitudeDeg, c.latitudeDeg, c.altitudeM, -5.0, 90.0);
            EXPECT_EQ(FormatTooltipAtInstance(*moon, *instance), c.moonText);
        }
        instance->SetSelectionRange(false, 0.0, 0.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(FormatTooltipAtInstance(*moon, *instance), "");
    }
}

} // namespace
