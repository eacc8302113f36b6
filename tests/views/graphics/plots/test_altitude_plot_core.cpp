// The altitude plot's core, which needs no window: the grid table, the
// coordinates, the track split at the edges with the interpolated altitude,
// the settings' keys and the refused ranges, and the print and recording
// arithmetic.

#include "views/graphics/plots/AltitudeGeometry.h"
#include "views/graphics/plots/AltitudeSettings.h"
#include "views/graphics/plots/PlotOutputRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace altitude_plot;

namespace {

struct GridCase {
    double minimum, maximum;
    std::vector<double> lines;
};

} // namespace

// The grid table: 0..40000 gives 10000-40000; 0..1000 every 250; 0..2500
// every 500; 0..8000 every 2000; 100..1000 at 200 to 1000. A negative lower
// end that is an exact multiple moves one step lower (-1000..1000: the first
// line at -1000).
TEST(AltitudeGrid, LinesOfTheTable)
{
    const GridCase cases[] = {
        {0, 40000, {10000, 20000, 30000, 40000}},
        {0, 1000, {250, 500, 750, 1000}},
        {0, 2500, {500, 1000, 1500, 2000, 2500}},
        {0, 8000, {2000, 4000, 6000, 8000}},
        {100, 1000, {200, 400, 600, 800, 1000}},
        {-1000, 1000, {-1000, -750, -500, -250, 0, 250, 500, 750}},
        {-300, 700, {-250, 0, 250, 500}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        const std::vector<double> lines = GridAltitudes(c.minimum, c.maximum);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i], c.lines[i], 1e-9) << "line " << i;
    }
}

TEST(AltitudeGrid, StepAndLowerLimit)
{
    EXPECT_DOUBLE_EQ(GridStep(0, 40000), 10000);
    EXPECT_DOUBLE_EQ(GridStep(0, 1000), 250);
    EXPECT_DOUBLE_EQ(GridStep(100, 1000), 200);
    EXPECT_DOUBLE_EQ(GridLowerLimit(100, 1000, 200), 0);
    EXPECT_DOUBLE_EQ(GridLowerLimit(-1000, 1000, 250), -1250);
    EXPECT_DOUBLE_EQ(GridLowerLimit(-300, 700, 250), -500);
}

TEST(AltitudeGrid, UnusableRangesHaveNoLines)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double ranges[][2] = {{500, 500}, {600, 500}, {nan, 1000}, {0, inf}};
    for (const auto& r : ranges) {
        EXPECT_FALSE(IsUsableRange(r[0], r[1])) << r[0] << ".." << r[1];
        EXPECT_TRUE(GridAltitudes(r[0], r[1]).empty());
    }
    EXPECT_TRUE(IsUsableRange(0, 40000));
}

// The centre at 10 E: longitude 10 in the middle, -170 at the edges, the
// meridian 0 W / 36 left of the middle; the latitude axis from -90 at the
// left edge; y of the mid altitude half-way down.
TEST(AltitudeCoordinates, CentreEdgesAndMeridians)
{
    const double w = 1440, h = 800;
    EXPECT_DOUBLE_EQ(LongitudeToX(10, 10, w), w / 2);
    EXPECT_DOUBLE_EQ(LongitudeToX(-170, 10, w), 0);
    EXPECT_DOUBLE_EQ(LongitudeToX(190, 10, w), 0);
    EXPECT_DOUBLE_EQ(LongitudeToX(0, 10, w), w / 2 - w / 36);
    EXPECT_DOUBLE_EQ(LatitudeToX(-90, w), 0);
    EXPECT_DOUBLE_EQ(LatitudeToX(0, w), w / 2);
    EXPECT_DOUBLE_EQ(LatitudeToX(45, w), 3 * w / 4);
    EXPECT_DOUBLE_EQ(AltitudeToY(20000, 0, 40000, h), h / 2);
    EXPECT_DOUBLE_EQ(AltitudeToY(0, 0, 40000, h), h);
    EXPECT_DOUBLE_EQ(AltitudeToY(40000, 0, 40000, h), 0);
    EXPECT_DOUBLE_EQ(AltitudeAtY(h / 2, 0, 40000, h), 20000);
    EXPECT_DOUBLE_EQ(LongitudeAtX(w / 2, 10, w), 370);
    EXPECT_DOUBLE_EQ(LatitudeAtX(w / 4, w), -45);
    EXPECT_EQ(RoundPixel(2.5), 3);
    EXPECT_EQ(RoundPixel(-2.5), -3);
    EXPECT_EQ(RoundPixel(std::numeric_limits<double>::quiet_NaN()), std::numeric_limits<int>::min());
}

namespace {

PlotGeometry Plot360(double center = 0, bool longitudeAxis = true)
{
    PlotGeometry g;
    g.width = 360;
    g.height = 400;
    g.minimumKm = 0;
    g.maximumKm = 40000;
    g.centerLongitudeDeg = center;
    g.longitudeAxis = longitudeAxis;
    return g;
}

using Piece = std::vector<Pixel>;

} // namespace

// From 170 E at 1000 km to 170 W at 3000 km, the step leaves through the
// right edge at 2000 km and comes back at the left one; the reverse step
// leaves through the left edge at the same altitude. No segment crosses the
// plot.
TEST(AltitudeTrack, SplitAtTheEdgesWithTheInterpolatedAltitude)
{
    EXPECT_DOUBLE_EQ(EdgeAltitude(170, 1000, -170, 3000, 0), 2000);
    EXPECT_DOUBLE_EQ(EdgeAltitude(-170, 3000, 170, 1000, 0), 2000);

    TrackPath east(Plot360());
    east.Add(170, 0, 1000);
    east.Add(-170, 0, 3000);
    EXPECT_EQ(east.Finish(), (std::vector<Piece>{{{350, 390}, {360, 380}}, {{0, 380}, {10, 370}}}));

    TrackPath west(Plot360());
    west.Add(-170, 0, 3000);
    west.Add(170, 0, 1000);
    EXPECT_EQ(west.Finish(), (std::vector<Piece>{{{10, 370}, {0, 380}}, {{360, 380}, {350, 390}}}));
}

// With the centre at 100 E the edge lies at 80 W: a step from 90 W to 70 W
// crosses it (the longitudes are wrapped round the centre first).
TEST(AltitudeTrack, EdgesFollowTheCentre)
{
    TrackPath path(Plot360(100));
    path.Add(-70, 0, 2000);
    path.Add(-90, 0, 2000);
    EXPECT_EQ(path.Finish(), (std::vector<Piece>{{{10, 380}, {0, 380}}, {{360, 380}, {350, 380}}}));
}

TEST(AltitudeTrack, SamePixelsKeptOnceAndBadPointsSkipped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TrackPath path(Plot360());
    path.Add(0, 0, 1000);
    path.Add(0.2, 0, 1010);
    path.Add(nan, 0, 1000);
    path.Add(10, 0, 1000);
    path.Add(20, 0, nan);
    EXPECT_EQ(path.Finish(), (std::vector<Piece>{{{180, 390}, {190, 390}}}));

    TrackPath single(Plot360());
    single.Add(0, 0, 1000);
    EXPECT_TRUE(single.Finish().empty());
}

// The latitude axis never splits: a step from 80 N to 80 S is one line.
TEST(AltitudeTrack, LatitudeAxisIsOneLine)
{
    TrackPath path(Plot360(0, false));
    path.Add(0, 80, 1000);
    path.Add(180, -80, 1000);
    EXPECT_EQ(path.Finish(), (std::vector<Piece>{{{340, 390}, {20, 390}}}));
}

// ---- Settings ------------------------------------------------------------------------------

TEST(AltitudeSettingsKeys, SavedInTheirOrderAndReadBack)
{
    AltitudeSettings settings;
    settings.showAltitudeGrid = false;
    settings.longitudeAxis = false;
    settings.backgroundColor = 0x102030;
    settings.minimumAltitudeKm = 150.5;
    settings.maximumAltitudeKm = 2000;
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    settings.Save(properties);
    std::vector<std::string> keys;
    for (const pugi::xml_attribute& a : properties.attributes())
        keys.push_back(a.name());
    EXPECT_EQ(keys, (std::vector<std::string>{"ALTITUDE", "LON_LAT", "LONGITUDE", "COLOR_BACKGROUND",
                                              "COLOR_ALTITUDE_GRID", "COLOR_LONLAT_GRID", "ALTITUDE_MIN_KM",
                                              "ALTITUDE_MAX_KM"}));
    EXPECT_STREQ(properties.attribute("COLOR_ALTITUDE_GRID").value(), "8355711");
    EXPECT_STREQ(properties.attribute("LONGITUDE").value(), "0");
    AltitudeSettings read;
    read.Load(properties);
    EXPECT_EQ(read, settings);
}

// A document whose range is empty, reversed, or not numbers opens with
// 0..40000 km; a missing key keeps the value already there.
TEST(AltitudeSettingsKeys, UnusableDocumentRangesKeepTheDefaults)
{
    struct Case {
        const char* minimum;
        const char* maximum;
        double wantMinimum, wantMaximum;
    };
    const Case cases[] = {
        {"500", "500", 0, 40000},    {"600", "500", 0, 40000},   {"nan", "1000", 0, 40000},
        {"abc", "1000", 0, 40000},   {"100", "1e999", 0, 40000}, {"100", "", 0, 40000},
        {" 100 ", "1000", 100, 1000}, {"-50.5", "2e3", -50.5, 2000}, {nullptr, "1000", 0, 1000},
        {"35000", nullptr, 35000, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minimum ? c.minimum : "(none)") + ".." + (c.maximum ? c.maximum : "(none)"));
        pugi::xml_document document;
        pugi::xml_node properties = document.append_child("Properties");
        if (c.minimum)
            properties.append_attribute("ALTITUDE_MIN_KM") = c.minimum;
        if (c.maximum)
            properties.append_attribute("ALTITUDE_MAX_KM") = c.maximum;
        AltitudeSettings settings;
        settings.Load(properties);
        EXPECT_EQ(settings.minimumAltitudeKm, c.wantMinimum);
        EXPECT_EQ(settings.maximumAltitudeKm, c.wantMaximum);
    }
}

// ---- Output arithmetic -------------------------------------------------------------------------------

TEST(PlotOutputRules, PrintUnitsAndPageFit)
{
    const plot_output::PrintUnits at600 = plot_output::UnitsForQuality(600);
    EXPECT_TRUE(at600.documentUnits);
    EXPECT_DOUBLE_EQ(at600.scale, 0.5);
    EXPECT_TRUE(plot_output::UnitsForQuality(300).documentUnits);
    EXPECT_FALSE(plot_output::UnitsForQuality(150).documentUnits);

    using plot_output::Size;
    // A wide window on an upright page keeps the width; a tall one the height.
    EXPECT_EQ(plot_output::FitPageToWindow({1600, 800}, {4800, 6600}), (Size{4800, 2400}));
    EXPECT_EQ(plot_output::FitPageToWindow({400, 800}, {4800, 6600}), (Size{3300, 6600}));
    EXPECT_EQ(plot_output::FitPageToWindow({3, 2}, {100, 100}), (Size{100, 67}));
    EXPECT_EQ(plot_output::FitPageToWindow({0, 800}, {4800, 6600}), (Size{4800, 6600}));
}

TEST(PlotOutputRules, ImmediateFrames)
{
    EXPECT_EQ(plot_output::ImmediateFrameCount(1, 1000), 60);
    EXPECT_EQ(plot_output::ImmediateFrameCount(2, 333), 360);
    EXPECT_EQ(plot_output::ImmediateFrameCount(0, 1000), 0);
    EXPECT_EQ(plot_output::ImmediateFrameCount(-1, 1000), 0);
    EXPECT_EQ(plot_output::ImmediateFrameCount(1, 0), 60000);
    EXPECT_DOUBLE_EQ(plot_output::ImmediateFrameDate(2460000.5, 1000, 59), 2460000.5 + 59.0 / 86400.0);
}
