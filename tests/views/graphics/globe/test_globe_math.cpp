// The globe's geometry: the matrices as GLU builds them, the camera of a
// frame, picking the surface under the pointer, the tessellations and the
// rules of the keys, the wheel and the labels.

#include "model/astro/GeodeticPosition.h"
#include "views/graphics/globe/GlobeMath.h"
#include "views/graphics/globe/GlobeSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <algorithm>

using namespace globe;

namespace {

constexpr double kDeg = kDegreesToRadians;

FrameMatrices Camera(double lon = 0, double lat = 0, double alt = 10000, int angle = 33)
{
    return MakeFrameMatrices(800, 600, angle, lon, lat, alt);
}

ScreenToGlobeFn Picker(const FrameMatrices& m)
{
    return [&m](double x, double y, double d, double& lon, double& lat, double& alt) {
        return ScreenToGlobe(m, x, y, d, lon, lat, alt);
    };
}

GlobeToScreenFn Depth(const FrameMatrices& m)
{
    return [&m](double alt) { return GlobeToScreen(m, alt); };
}

} // namespace

TEST(GlobeMatrices, PerspectiveAndLookAtAreGlusOwn)
{
    // gluPerspective(90, 2, 1, 3): cot 45 = 1.
    const Matrix p = Perspective(90, 2, 1, 3);
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(p[5], 1.0, 1e-12);
    EXPECT_NEAR(p[10], -2.0, 1e-12);
    EXPECT_NEAR(p[11], -1.0, 1e-12);
    EXPECT_NEAR(p[14], -3.0, 1e-12);
    // Looking down -z from (0, 0, 5): a plain translation.
    const Matrix l = LookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    Matrix t = Identity();
    t[14] = -5;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(l[i], t[i], 1e-12) << i;
    // glRotated(90, 0, 0, 1) turns x into y.
    const Matrix r = Rotation(90, {0, 0, 1});
    EXPECT_NEAR(r[1], 1.0, 1e-12);
    EXPECT_NEAR(r[4], -1.0, 1e-12);
}

TEST(GlobeMatrices, ProjectAndUnprojectRoundTrip)
{
    const FrameMatrices m = Camera(20, 30);
    for (const Vec3 point : {Vec3{100, 2000, 6000}, Vec3{-3000, 0, 5000}, Vec3{0, 0, 6378}}) {
        Vec3 window, back;
        ASSERT_TRUE(Project(point, m.modelView, m.projection, m.viewport, window));
        ASSERT_TRUE(Unproject(window, m.modelView, m.projection, m.viewport, back));
        EXPECT_NEAR(back.x, point.x, 1e-6);
        EXPECT_NEAR(back.y, point.y, 1e-6);
        EXPECT_NEAR(back.z, point.z, 1e-6);
    }
}

TEST(GlobeMatrices, TheZeroMatricesBeforeTheFirstFrameUnprojectNothing)
{
    const FrameMatrices none;
    Vec3 object{1, 2, 3};
    EXPECT_FALSE(Unproject({10, 10, 0.5}, none.modelView, none.projection, {0, 0, 800, 600}, object));
    EXPECT_EQ(object.x, 1);
    double lon = 0, lat = 0, alt = 0;
    EXPECT_FALSE(ScreenToGlobe(none, 10, 10, 0.5, lon, lat, alt));
    EXPECT_TRUE(std::isnan(GlobeToScreen(none, 0)));
    EXPECT_FALSE(SurfaceUnderPoint(400, 300, 1e7, Picker(none), Depth(none), lon, lat));
}

TEST(GlobeCamera, TheCentreFacesTheCameraWithNorthUpAndEastRight)
{
    const FrameMatrices m = Camera(40, -25);
    Vec3 w;
    ASSERT_TRUE(ProjectGeodetic(m, 40, -25, 0, w));
    // The globe turns by the geodetic latitude, so the ellipsoid's point sits
    // within the geodetic-geocentric difference of the centre.
    EXPECT_NEAR(w.x, 400, 1e-6);
    EXPECT_NEAR(w.y, 300, 2);
    Vec3 east, north;
    ASSERT_TRUE(ProjectGeodetic(m, 45, -25, 0, east));
    ASSERT_TRUE(ProjectGeodetic(m, 40, -20, 0, north));
    EXPECT_GT(east.x, 400);
    EXPECT_NEAR(east.y, 300, 8);  // the parallel curves a little
    EXPECT_GT(north.y, 300);  // window y runs upwards
    EXPECT_NEAR(north.x, 400, 1e-6);
    // The camera's model matrix is the identity; the globe turns in the model-view.
    EXPECT_EQ(m.cameraModelView, Identity());
}

TEST(GlobeCamera, TheCameraMatricesAreThoseWrittenOut)
{
    // centre (0 E, 0 N), 10000 km, 33 degrees: the model-view is the
    // identity and the projection the perspective after the eye's shift.
    const FrameMatrices m = Camera();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.modelView[i], Identity()[i], 1e-15);
    const double f = 1 / std::tan(16.5 * kDeg);
    Matrix expected = Perspective(33, 800.0 / 600.0, 125, 200 * kRadiusKm);
    EXPECT_NEAR(expected[5], f, 1e-12);
    expected[14] += expected[10] * -(kRadiusKm + 10000);
    expected[15] += expected[11] * -(kRadiusKm + 10000);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.projection[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << i;
}

TEST(GlobePicking, TheReadOutFindsTheSurfaceUnderThePointer)
{
    struct Case {
        double centerLon, centerLat, alt, lon, lat;
    };
    for (const Case c : {Case{0, 0, 10000, 0, 0}, Case{0, 0, 10000, 20, 10}, Case{-75, 40, 5000, -70, 45},
                         Case{120, -60, 36000, 100, -30}, Case{10, 89, 2000, 60, 80}}) {
        const FrameMatrices m = Camera(c.centerLon, c.centerLat, c.alt);
        Vec3 w;
        ASSERT_TRUE(ProjectGeodetic(m, c.lon, c.lat, 0, w));
        double lon = 0, lat = 0;
        ASSERT_TRUE(SurfaceUnderPoint(w.x, 600 - w.y, c.alt * 1000, Picker(m), Depth(m), lon, lat))
            << c.lon << " " << c.lat;
        // 500 m of height along a slanted ray is a few hundredths of a degree.
        EXPECT_NEAR(lon / kDeg, c.lon, 0.05) << c.centerLon;
        EXPECT_NEAR(lat / kDeg, c.lat, 0.05) << c.centerLat;
    }
}

TEST(GlobePicking, OffTheDiscThereIsNoSurface)
{
    // From 36000 km the disc is 17 degrees across, inside the 33-degree field.
    const FrameMatrices m = Camera(0, 0, 36000);
    double lon = 0, lat = 0;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{799.0, 300.0}, std::pair{400.0, 2.0}, std::pair{650.0, 300.0}})
        EXPECT_FALSE(SurfaceUnderPoint(x, y, 3.6e7, Picker(m), Depth(m), lon, lat)) << x << " " << y;
    // At the disc's centre the centre itself.
    ASSERT_TRUE(SurfaceUnderPoint(400, 300, 3.6e7, Picker(m), Depth(m), lon, lat));
    EXPECT_NEAR(lon, 0, 1e-6);
    EXPECT_NEAR(lat, 0, 1e-6);
}

TEST(GlobePicking, UpdateLimbNarrowsTheBracket)
{
    struct Case {
        double h, h1, h2;
        bool accepted;
        double newH1, newH2;
    };
    const Case cases[] = {
        {-100, 300, -900, true, 300, -100},    // negative: replaces the deeper pair
        {-100, -50, -900, true, -50, -100},    // the first pair is shallower: the second
        {-100, -200, -900, true, -100, -900},  // the first pair first
        {200, 300, -900, true, 200, -900},     // positive: the higher pair
        {400, 300, -900, false, 300, -900},    // above both: refused
        {0, 300, -900, false, 300, -900},      // 0 never accepted
    };
    for (const Case& c : cases) {
        double h1 = c.h1, d1 = 1, h2 = c.h2, d2 = 2;
        EXPECT_EQ(UpdateLimb(c.h, 9, h1, d1, h2, d2), c.accepted) << c.h << " " << c.h1;
        EXPECT_EQ(h1, c.newH1);
        EXPECT_EQ(h2, c.newH2);
    }
}

TEST(GlobeZoom, WheelAndPageAngles)
{
    struct Case {
        int angle, delta, expected;
    };
    for (const Case c : {Case{33, 240, 31}, Case{100, -120, 100}, Case{33, 60, 33}, Case{33, -60, 33},
                         Case{1, 120, 1}, Case{50, -360, 53}, Case{3, 0x10000 + 240, 1}, Case{5, 0xFF88, 6}})
        EXPECT_EQ(WheelAngle(c.angle, c.delta), c.expected) << c.angle << " " << c.delta;
    EXPECT_EQ(ClampViewAngle(0), 1);
    EXPECT_EQ(ClampViewAngle(-7), 1);
    EXPECT_EQ(ClampViewAngle(250), 100);
    EXPECT_EQ(ClampViewAngle(1LL << 40), 100);
    EXPECT_EQ(ClampViewAngle(33), 33);
}

// A new globe shows the whole Earth: the limb (the surface points at the
// Earth-central angle of the horizon from the centre) projects inside the
// window, and the Earth still fills most of the window's smaller side. The
// default opening angle, 33 degrees, from 10,000 km puts the limb outside an
// 800 x 600 window.
TEST(GlobeZoom, WholeEarthAngleFitsTheLimbInTheWindow)
{
    struct Case {
        int width, height;
        double altitudeKm;
    } const cases[] = {
        {800, 600, 10000}, {1920, 1080, 10000}, {400, 900, 10000}, {640, 640, 10000},
        {800, 600, 36000}, {800, 600, 100000}, {800, 600, 2000},  {500, 900, 10000},
    };
    for (const Case& c : cases) {
        const int angle = WholeEarthViewAngle(c.width, c.height, c.altitudeKm);
        ASSERT_GE(angle, 1);
        ASSERT_LE(angle, 100);
        const FrameMatrices m = MakeFrameMatrices(c.width, c.height, angle, 0, 0, c.altitudeKm);
        const double theta = std::acos(kRadiusKm / (kRadiusKm + c.altitudeKm)) / kDeg;
        double left = c.width, right = 0, bottom = c.height, top = 0;
        const std::pair<double, double> limb[] = {{theta, 0.0}, {-theta, 0.0}, {0.0, theta}, {0.0, -theta}};
        for (const auto& [lon, lat] : limb) {
            Vec3 w;
            ASSERT_TRUE(ProjectGeodetic(m, lon, lat, 0, w));
            left = std::min(left, w.x);
            right = std::max(right, w.x);
            bottom = std::min(bottom, w.y);
            top = std::max(top, w.y);
        }
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                                 std::to_string(c.altitudeKm) + " km: angle " + std::to_string(angle);
        EXPECT_GE(left, 0) << name;
        EXPECT_LE(right, c.width) << name;
        EXPECT_GE(bottom, 0) << name;
        EXPECT_LE(top, c.height) << name;
        // Not lost in the window either (the clamp at 100 degrees aside).
        if (angle < 100) {
            EXPECT_GT(std::max(right - left, top - bottom), 0.8 * std::min(c.width, c.height)) << name;
        }
    }
    // The default opening angle cuts the Earth off.
    {
        const FrameMatrices m = MakeFrameMatrices(800, 600, GlobeSettings().viewAngle, 0, 0, 10000);
        const double theta = std::acos(kRadiusKm / (kRadiusKm + 10000)) / kDeg;
        Vec3 w;
        ASSERT_TRUE(ProjectGeodetic(m, 0, theta, 0, w));
        EXPECT_GT(w.y, 600);
    }
    EXPECT_EQ(WholeEarthViewAngle(0, 600, 10000), 0);
    EXPECT_EQ(WholeEarthViewAngle(800, 600, std::nan("")), 0);
}

TEST(GlobeVisibility, BehindTheEarthHiddenBetweenCameraAndHorizonSeen)
{
    const double h = 10000;
    const Vec3 camera = CameraPoint(0, 0, h);
    EXPECT_FALSE(PointVisible(GlobeVertexDeg(180, 0, 400), camera, h));        // behind
    EXPECT_FALSE(PointVisible(GlobeVertexDeg(100, 0, 400), camera, h));        // past the limb, low
    EXPECT_TRUE(PointVisible(GlobeVertexDeg(0, 0, 400), camera, h));           // under the camera
    EXPECT_TRUE(PointVisible(GlobeVertexDeg(100, 0, 36000), camera, h));       // far out beside the Earth
    EXPECT_TRUE(PointVisible(GlobeVertexDeg(30, 10, 9000), camera, h));        // between camera and horizon
    EXPECT_FALSE(PointVisible(GlobeVertexDeg(0, 0, 0), CameraPoint(0, 0, -10), -10));  // camera underground
}

TEST(GlobeGeometry, TheSphereHas32BandsOf65Columns)
{
    const auto bands = SphereBands();
    ASSERT_EQ(bands.size(), 32u);
    for (const auto& band : bands)
        ASSERT_EQ(band.size(), 130u);
    const SphereVertex& first = bands[0][0];
    EXPECT_NEAR(first.position.y, kPolarRadiusKm, 1e-9);  // the north pole
    EXPECT_EQ(first.s, 0.0);
    EXPECT_EQ(first.t, 0.0);
    // Column 32 is longitude 0 (model +z), on the equator at band 16's top.
    const SphereVertex& equator = bands[16][64];
    EXPECT_NEAR(equator.position.z, kRadiusKm, 1e-9);
    EXPECT_NEAR(equator.s, 0.5, 1e-12);
    EXPECT_NEAR(equator.t, 0.5, 1e-12);
    EXPECT_NEAR(Length(equator.normal), 1.0, 1e-12);
    // The left edge is longitude -180 (model -z).
    EXPECT_NEAR(bands[16][0].position.z, -kRadiusKm, 1e-9);
    EXPECT_EQ(bands[31][129].t, 1.0);
}

TEST(GlobeGeometry, GridCirclesAndFootprints)
{
    const auto grid = GridLoops();
    ASSERT_EQ(grid.size(), 11u);
    for (const auto& loop : grid)
        EXPECT_EQ(loop.size(), 64u);
    // The meridian loop of 0 degrees passes the north pole and longitude 180.
    EXPECT_NEAR(grid[0][16].y, kPolarRadiusKm + 0.05, 1e-6);
    EXPECT_NEAR(grid[0][32].z, -(kRadiusKm + 0.05), 1e-6);

    const auto circle = SurfaceCircle(0, 0, 90 * kDeg, 90, 0.1);
    ASSERT_EQ(circle.size(), 90u);
    for (const Vec3& p : circle)
        EXPECT_NEAR(p.z, 0, 1e-6);  // 90 degrees from (0, 0): the plane x = 0 of the Earth

    const auto sectors = FootprintSectors(0, 0, 21 * kDeg);
    ASSERT_EQ(sectors.size(), 45u);
    EXPECT_EQ(sectors[0].size(), 2u * (5 + 1));  // five whole 4-degree steps
    EXPECT_EQ(FootprintSectors(0, 0, 1 * kDeg)[3].size(), 4u);
    EXPECT_TRUE(FootprintSectors(0, 0, std::nan("")).empty());
}

TEST(GlobeGeometry, UserLinesGetAVertexEveryDegree)
{
    const auto line = DensifyGreatCircle({{0, 0, 0}, {10, 0, 1000}});
    ASSERT_EQ(line.size(), 11u);  // nine between the two
    for (int k = 1; k < 10; ++k) {
        EXPECT_NEAR(line[k].lonDeg, k, 1e-9);
        EXPECT_NEAR(line[k].latDeg, 0, 1e-9);
        EXPECT_NEAR(line[k].altitudeKm, 100 * k, 1e-6);
    }
    EXPECT_EQ(DensifyGreatCircle({{0, 0, 0}, {0.5, 0.5, 0}}).size(), 2u);
    EXPECT_EQ(DensifyGreatCircle({}).size(), 0u);
}

TEST(GlobeGeometry, BoundaryPairsSplitAtTheMarker)
{
    const auto strips = BoundaryStrips({{0, 0}, {1, 1}, {-999, -999}, {5, 5}, {-999, 0}, {2, 2}, {3, 3}, {4, 4}});
    ASSERT_EQ(strips.size(), 2u);  // the lone (5, 5) draws nothing
    EXPECT_EQ(strips[0].size(), 2u);
    EXPECT_EQ(strips[1].size(), 3u);
}

TEST(GlobeLabels, Placement)
{
    struct Case {
        double x, y;
        int vertical, horizontal;
        double left, bottom;
    };
    // Block 40 x 12, ascent 9, descent 3, marker 6, rectangle 200 wide.
    const Case cases[] = {
        {100, 100, 0, 0, 80, 100 - 3 - 1 - 9 - 3},  // centred, hanging below the marker
        {100, 5, 0, 0, 80, 5 + 3 + 1},               // near the bottom edge: above the marker
        {190, 100, 0, 0, 150, 84},                   // past the right edge: ends at x
        {10, 100, 0, 0, 10, 84},                     // past the left edge: starts at x
        {100, 100, 1, 1, 100, 88},
        {100, 100, 2, 2, 60, 100},
        {100, 100, 3, 3, 80, 94},
    };
    for (const Case& c : cases) {
        const LabelBox box = PlaceLabel(c.x, c.y, 6, 40, 12, 9, 3, 200, c.vertical, c.horizontal);
        EXPECT_EQ(box.left, c.left) << c.x << " " << c.y;
        EXPECT_EQ(box.bottom, c.bottom) << c.x << " " << c.y;
    }
}

TEST(GlobeSettingsKeys, DefaultsOrderAndBadValues)
{
    const GlobeSettings defaults;
    pugi::xml_document doc;
    pugi::xml_node properties = doc.append_child("Properties");
    defaults.Save(properties);
    std::string order;
    for (pugi::xml_attribute a : properties.attributes())
        order += std::string(a.name()) + "=" + a.value() + " ";
    EXPECT_EQ(order,
              "DAY_NIGHT=1 BOUNDARIES=0 BOUNDARIES_UNITEDSTATES=0 COASTLINES=0 LON_LAT=1 FILL_SEAS=0 FILL_LAND=0 "
              "TERMINATOR=1 COLOR_BACKGROUND=0 VIEW_ANGLE=33 COLOR_BOUNDARIES=8421504 COLOR_LON_LAT=8421504 "
              "COLOR_DAY=16777215 COLOR_NIGHT=8421504 COLOR_SEAS=8388608 COLOR_LAND=32768 "
              "COLOR_TERMINATOR=16777215 SHOW_IMAGE=1 ");

    // Missing VIEW_ANGLE keeps 33; text reads as 0; the rest as stored.
    pugi::xml_document bad;
    pugi::xml_node p = bad.append_child("Properties");
    p.append_attribute("SHOW_IMAGE") = "0";
    p.append_attribute("COLOR_DAY") = "garbage";
    p.append_attribute("FILL_LAND") = "1e999";
    GlobeSettings s;
    s.Load(p);
    EXPECT_EQ(s.viewAngle, 33);
    EXPECT_FALSE(s.showImage);
    EXPECT_EQ(s.colorDay, 0u);
    EXPECT_TRUE(s.fillLand);
    p.append_attribute("VIEW_ANGLE") = "250";
    s.Load(p);
    EXPECT_EQ(s.viewAngle, 250);  // loading does not clamp; the page and the drawing do
    GlobeSettings round;
    round.Load(properties);
    EXPECT_EQ(round, defaults);
}
