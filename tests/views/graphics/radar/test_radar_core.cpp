// The radar sky plot's core, which needs no window: the projection table and
// its inverse, the horizon polygon, the mask outline sampled every 2.5
// degrees, the star colour ramp (with a limit of 0), and the settings keys
// with their defaults, order and refused values.

#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/RadarSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace radar_plot;

// 400 x 300, R = 150: the zenith in the middle, elevation 0 azimuth 90 on
// the right of the horizon, elevation -90 azimuth 180 on 2R below.
TEST(RadarProjection, TheTable)
{
    struct Case {
        double elevation, azimuth, x, y;
    };
    const Case cases[] = {
        {90, 0, 200, 150}, {0, 90, 350, 150}, {-90, 180, 200, 450}, {0, 0, 200, 0}, {45, 270, 125, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elevation) + " / " + std::to_string(c.azimuth));
        const Point p = ProjectAltAz(c.elevation, c.azimuth, 400, 300);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
        double elevation = 0, azimuth = 0;
        UnprojectPoint(c.x, c.y, 400, 300, elevation, azimuth);
        EXPECT_NEAR(elevation, c.elevation, 1e-9);
        if (c.elevation < 90) {
            EXPECT_NEAR(azimuth, c.azimuth, 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(HorizonRadius(400, 300), 150);
}

// The centre reads elevation 90, azimuth 0; a corner of a wide window lies
// beyond 2R, below elevation -90.
TEST(RadarProjection, CentreAndCorners)
{
    double elevation = 0, azimuth = -1;
    UnprojectPoint(200, 150, 400, 300, elevation, azimuth);
    EXPECT_DOUBLE_EQ(elevation, 90);
    EXPECT_DOUBLE_EQ(azimuth, 0);
    UnprojectPoint(0, 0, 1600, 200, elevation, azimuth);
    EXPECT_LT(elevation, -90);
    UnprojectPoint(150, 200, 400, 300, elevation, azimuth);
    EXPECT_GE(azimuth, 0);
    EXPECT_LT(azimuth, 360);
}

TEST(RadarHorizon, NinetyPointsOnTheHorizonCircle)
{
    const std::vector<Point> polygon = HorizonPolygon(400, 300);
    ASSERT_EQ(polygon.size(), 90u);
    for (const Point& p : polygon)
        EXPECT_NEAR(std::hypot(p.x - 200, p.y - 150), 150, 1e-9);
    // k = 89 closes on north, k = 90 repeats the first step.
    EXPECT_NEAR(polygon[88].x, 200, 1e-9);
    EXPECT_NEAR(polygon[89].x, polygon[0].x, 1e-9);
}

// A mask of (90, 10) and (270, 20): from 90 to 270 every 2.5 degrees (72
// samples and B), then from 270 round to 450. At azimuth 120 the curve lies
// at 10 + 10 x 30 / 180 degrees of elevation.
TEST(RadarMask, OutlineSampledEveryTwoAndAHalfDegrees)
{
    const std::vector<MaskEntry> mask{{90, 10}, {270, 20}};
    const std::vector<Point> first = MaskSegment(mask[0], mask[1], 400, 400);
    ASSERT_EQ(first.size(), 1u + 72u + 1u);
    const Point at120 = ProjectAltAz(10 + 10.0 * 30 / 180, 120, 400, 400);
    EXPECT_NEAR(first[1 + 12].x, at120.x, 1e-9);
    EXPECT_NEAR(first[1 + 12].y, at120.y, 1e-9);
    const std::vector<Point> outline = MaskOutline(mask, 400, 400);
    EXPECT_EQ(outline.size(), 2 * first.size());
    // Downwards in azimuth: the samples go the other way.
    const std::vector<Point> back = MaskSegment({100, 5}, {90, 5}, 400, 400);
    ASSERT_EQ(back.size(), 1u + 4u + 1u);
    const Point at95 = ProjectAltAz(5, 95, 400, 400);
    EXPECT_NEAR(back[3].x, at95.x, 1e-9);
    EXPECT_TRUE(MaskOutline({}, 400, 400).empty());
    // Equal azimuths: no samples, no division by zero.
    EXPECT_EQ(MaskSegment({90, 5}, {90, 15}, 400, 400).size(), 2u);
}

// Limit 6, white stars on black: magnitude 3 is (127, 127, 127), the limit
// is the background; a limit of 0 gives the stars colour.
TEST(RadarStars, ColourRamp)
{
    EXPECT_EQ(StarColor(0xFFFFFF, 0x000000, 3, 6), (Rgb{127, 127, 127}));
    EXPECT_EQ(StarColor(0xFFFFFF, 0x000000, 0, 6), (Rgb{255, 255, 255}));
    EXPECT_EQ(StarColor(0xFFFFFF, 0x000000, 6, 6), (Rgb{0, 0, 0}));
    EXPECT_EQ(StarColor(0xFFFFFF, 0x000000, -1.5, 6), (Rgb{255, 255, 255}));
    EXPECT_EQ(StarColor(0x0000FF, 0x00FF00, 3, 6), (Rgb{127, 127, 0}));
    EXPECT_EQ(StarColor(0x123456, 0x000000, 0, 0), (Rgb{0x56, 0x34, 0x12}));
    EXPECT_EQ(StarColor(0xFFFFFF, 0x000000, std::numeric_limits<double>::quiet_NaN(), 6), (Rgb{0, 0, 0}));
}

TEST(RadarSettingsKeys, DefaultsOrderAndRoundTrip)
{
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    RadarSettings().Save(properties);
    std::vector<std::string> keys, values;
    for (const pugi::xml_attribute& a : properties.attributes()) {
        keys.push_back(a.name());
        values.push_back(a.value());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"ALT_AZ", "RA_DEC", "STARS", "CONSTELLATIONS", "CONSTELLATION_LINES",
                                              "CONSTELLATION_NAMES", "POSITION", "SHOWNEXTPASS", "LIMITING_MAGNITUDE",
                                              "COLOR_BACKGROUND", "COLOR_ALTAZ_GRID", "COLOR_RADEC_GRID",
                                              "COLOR_STARS", "COLOR_CONSTELLATION_LINES", "COLOR_CONSTELLATION_NAMES",
                                              "COLOR_CONSTELLATIONS", "COLOR_CENTRAL_POSITION",
                                              "COLOR_HORIZON_MASK"}));
    EXPECT_EQ(values, (std::vector<std::string>{"1", "0", "0", "0", "0", "0", "0", "1", "6", "0", "16777215",
                                                "16777215", "16777215", "8421504", "8421504", "8421504", "16777215",
                                                "6579300"}));
    RadarSettings changed;
    changed.options.showStars = true;
    changed.options.showNextPassOnly = false;
    changed.limitingMagnitude = 4;
    changed.colors.horizonMask = 0x102030;
    pugi::xml_node other = document.append_child("Other");
    changed.Save(other);
    RadarSettings read;
    read.Load(other);
    EXPECT_EQ(read, changed);
}

// Non-numeric colours and magnitude leave the defaults.
TEST(RadarSettingsKeys, UnreadableValuesKeepTheDefaults)
{
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    for (const char* key : {"COLOR_BACKGROUND", "COLOR_STARS", "COLOR_HORIZON_MASK"})
        properties.append_attribute(key) = "white";
    properties.append_attribute("COLOR_ALTAZ_GRID") = "-5";
    properties.append_attribute("COLOR_RADEC_GRID") = "4294967296";
    properties.append_attribute("LIMITING_MAGNITUDE") = "bright";
    properties.append_attribute("STARS") = "yes";
    properties.append_attribute("POSITION") = " 1 ";
    RadarSettings settings;
    settings.Load(properties);
    RadarSettings want;
    want.options.showCentralPosition = true;
    EXPECT_EQ(settings, want);
    pugi::xml_node negative = document.append_child("Negative");
    negative.append_attribute("LIMITING_MAGNITUDE") = "-1";
    settings.Load(negative);
    EXPECT_EQ(settings.limitingMagnitude, 6);
}
