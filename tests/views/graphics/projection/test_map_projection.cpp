// The four map projections: known points of each (the published Robinson
// table, the Mollweide poles, the cylindrical and sinusoidal edges), the
// round trip Unproject(Project(p)) = p on a grid for several centres, and the
// outlines holding every projected point.

#include "views/graphics/MapProjection.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include "projection_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

using namespace map_projection;

namespace {

const char* Name(Kind kind)
{
    return kind->name;
}

struct ProjectCase {
    const char* what;
    Kind kind;
    Rect rect;
    double lon, lat, center;
    double x, y; // want, pixels
};

TEST(MapProjection, KnownPointsProject)
{
    const Rect r360{0, 0, 360, 180};
    const Rect r1000{0, 0, 1000, 500};
    const double kTol = 1e-9; // pixels
    const ProjectCase cases[] = {
        {"cylindrical centre meridian", kCylindrical, r360, 0, 0, 0, 180, 90},
        {"cylindrical left edge", kCylindrical, r360, -180, 0, 0, 0, 90},
        {"cylindrical north pole", kCylindrical, r360, 0, 90, 0, 180, 0},
        {"cylindrical offset rectangle", kCylindrical, Rect{10, 20, 360, 180}, 90, -45, 0, 280, 155},
        {"cylindrical longitude not reduced", kCylindrical, r360, 400, 0, 0, 580, 90},
        {"elliptical north pole skips Newton", kElliptical, r1000, 77, 90, 0, 500, 0},
        {"elliptical south pole", kElliptical, r1000, -30, -90, 0, 500, 500},
        {"elliptical equator edge", kElliptical, r1000, -180, 0, 0, 0, 250},
        {"elliptical longitude reduced by turns", kElliptical, r1000, 90 + 720, 0, 0, 750, 250},
        {"Robinson pole: rows 85 and 90", kRobinson, r1000, 90, 90, 0, 1000 * (0.5322 * 90 / 360 + 0.5), 0},
        {"Robinson -45", kRobinson, r1000, 0, -45, 0, 500, 250 * (1 + 0.5571)},
        {"Robinson halfway 42.5", kRobinson, r1000, 180, 42.5, 0, 1000 * ((0.9216 + 0.8962) / 2 / 2 + 0.5),
         250 * (1 - (0.4958 + 0.5571) / 2)},
        {"sinusoidal equator edge", kSinusoidal, r360, 180, 0, 0, 360, 90},
        {"sinusoidal 60 degrees", kSinusoidal, r360, 180, 60, 0, 270, 30},
        {"sinusoidal pole collapses", kSinusoidal, r360, 123, -90, 0, 180, 180},
    };
    for (const auto& c : cases) {
        const Point p = Project(c.kind, c.rect, c.lon, c.lat, c.center);
        EXPECT_NEAR(p.x, c.x, kTol) << c.what << ": x want " << c.x << " got " << p.x;
        EXPECT_NEAR(p.y, c.y, kTol) << c.what << ": y want " << c.y << " got " << p.y;
    }
}

struct UnprojectCase {
    const char* what;
    Kind kind;
    double x, y, center;
    bool ok;
    double lon, lat; // want, degrees (when ok)
};

TEST(MapProjection, KnownPointsUnproject)
{
    const Rect r{0, 0, 360, 180};
    const double kTol = 1e-9; // degrees
    const double cosSixty = std::cos(60 * M_PI / 180);
    const UnprojectCase cases[] = {
        {"cylindrical left edge gives 180", kCylindrical, 0, 90, 0, true, 180, 0},
        {"cylindrical centre gives 360, not 0", kCylindrical, 180, 90, 0, true, 360, 0},
        {"cylindrical beyond the rectangle still succeeds", kCylindrical, -90, -30, 0, true, 90, 120},
        {"elliptical centre", kElliptical, 180, 90, 20, true, 20, 0},
        {"elliptical left of the ellipse fails", kElliptical, 5, 10, 0, false, 0, 0},
        {"elliptical above the map fails", kElliptical, 180, -1, 0, false, 0, 0},
        {"elliptical north pole", kElliptical, 180, 0, 40, true, 40, 90},
        {"Robinson centre", kRobinson, 180, 90, -70, true, -70, 0},
        {"Robinson corner fails", kRobinson, 1, 1, 0, false, 0, 0},
        {"Robinson below the map fails", kRobinson, 180, 181, 0, false, 0, 0},
        {"sinusoidal centre line at 60", kSinusoidal, 180, 30, 0, true, 360, 60},
        // cos 60 degrees is not exactly a half in doubles: this lies just outside.
        {"sinusoidal right edge at 60 fails", kSinusoidal, 180 + cosSixty * 180, 30, 0, false, 0, 0},
        // On the equator the edge is exact (cos 0 = 1): the comparison is strict.
        {"sinusoidal equator's right edge fails (strict)", kSinusoidal, 360, 90, 0, false, 0, 0},
        {"sinusoidal equator's left edge fails (strict)", kSinusoidal, 0, 90, 0, false, 0, 0},
        {"sinusoidal just inside the equator's right edge", kSinusoidal, 360 - 1e-7, 90, 0, true, 180 - 1e-7, 0},
        {"sinusoidal just inside the equator's left edge", kSinusoidal, 1e-7, 90, 0, true, 180 + 1e-7, 0},
        {"sinusoidal pole fails: cos 0", kSinusoidal, 180, 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        double lon = -1, lat = -1;
        const bool ok = Unproject(c.kind, r, c.x, c.y, c.center, &lon, &lat);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok && c.ok) {
            EXPECT_NEAR(lon, c.lon, kTol) << c.what << ": longitude";
            EXPECT_NEAR(lat, c.lat, kTol) << c.what << ": latitude";
        }
    }
}

TEST(MapProjection, LatitudeAloneSucceedsOnTheCentreLineEverywhere)
{
    const Rect r{0, 0, 720, 360};
    for (Kind kind : {kSinusoidal, kCylindrical}) {
        for (int y = 1; y < 360; ++y) {
            double lon = 0, lat = 0;
            EXPECT_TRUE(Unproject(kind, r, 360, y, 0, &lon, &lat)) << Name(kind) << " y " << y;
            EXPECT_TRUE(Unproject(kind, r, 360, y, 0, nullptr, &lat)) << Name(kind) << " y " << y;
        }
    }
}

double TurnDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

TEST(MapProjection, RoundTripOnAGridForFiveCentres)
{
    const Rect rect{7, 11, 3600, 1800};
    const double kTol = 1e-9; // degrees
    for (Kind kind : kAll) {
        for (double center : {-170.0, -45.5, 0.0, 90.0, 179.0}) {
            for (int lat = -85; lat <= 85; lat += 5) {
                for (int a = -175; a <= 175; a += 5) {
                    const double lon = center + a;
                    const Point p = Project(kind, rect, lon, lat, center);
                    double lonBack = 0, latBack = 0;
                    ASSERT_TRUE(Unproject(kind, rect, p.x, p.y, center, &lonBack, &latBack))
                        << Name(kind) << " centre " << center << " lon " << lon << " lat " << lat;
                    EXPECT_NEAR(latBack, lat, kTol) << Name(kind) << " centre " << center << " lon " << lon;
                    EXPECT_NEAR(TurnDifference(lonBack, lon), 0.0, kTol)
                        << Name(kind) << " centre " << center << " lat " << lat << " want " << lon << " got "
                        << lonBack;
                }
            }
        }
    }
}

// Even-odd crossing test of a closed polygon.
bool Inside(const std::vector<Point>& poly, Point p)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

TEST(MapProjection, OutlinesHoldEveryProjectedPoint)
{
    const Rect rect{5, 5, 2000, 1000};
    for (Kind kind : kAll) {
        const std::vector<Point> outline = Outline(kind, rect);
        EXPECT_EQ(HasOutline(kind), !outline.empty()) << Name(kind);
        if (outline.empty())
            continue;
        EXPECT_EQ(outline.size(), 360u) << Name(kind);
        for (int lat = -88; lat <= 88; lat += 4) {
            for (int a = -178; a <= 178; a += 4) {
                const Point p = Project(kind, rect, a + 30.0, lat, 30.0);
                EXPECT_TRUE(Inside(outline, p)) << Name(kind) << " lat " << lat << " a " << a;
            }
        }
        EXPECT_FALSE(Inside(outline, {rect.left + 2, rect.top + 2})) << Name(kind) << " corner";
    }
}

TEST(MapProjection, OutlineOfTheEllipseIsItsEdge)
{
    const Rect rect{0, 0, 360, 180};
    const std::vector<Point> o = Outline(kElliptical, rect);
    ASSERT_EQ(o.size(), 360u);
    EXPECT_DOUBLE_EQ(o.front().x, 180); // the south pole, first
    EXPECT_DOUBLE_EQ(o.front().y, 180);
    EXPECT_DOUBLE_EQ(o[90].x, 0); // the equator's left end
    EXPECT_DOUBLE_EQ(o[90].y, 90);
    EXPECT_DOUBLE_EQ(o[180].x, 180); // the reflection starts at the north pole
    EXPECT_DOUBLE_EQ(o[180].y, 0);
}

TEST(MapProjection, CircleStepFactorFinerOnlyOnTheCylindricalMap)
{
    EXPECT_NEAR(CircleStepFactor(kCylindrical, 60), 0.6, 1e-12);
    EXPECT_NEAR(CircleStepFactor(kCylindrical, -90), 0.1, 1e-12);
    for (Kind kind : {kElliptical, kRobinson, kSinusoidal})
        EXPECT_EQ(CircleStepFactor(kind, 60), 1.0) << Name(kind);
}

// Robinson's table as he published it (1974) and Snyder reprinted it ("The
// Robinson Projection - A Computation Algorithm", 1990; "Flattening the
// Earth", 1993): every 5 degrees, X the parallel's length relative to the
// equator's, Y its distance from the equator relative to the pole's.
constexpr double kPublishedRobinson[][3] = {
    {0, 1.0000, 0.0000},  {5, 0.9986, 0.0620},  {10, 0.9954, 0.1240}, {15, 0.9900, 0.1860},
    {20, 0.9822, 0.2480}, {25, 0.9730, 0.3100}, {30, 0.9600, 0.3720}, {35, 0.9427, 0.4340},
    {40, 0.9216, 0.4958}, {45, 0.8962, 0.5571}, {50, 0.8679, 0.6176}, {55, 0.8350, 0.6769},
    {60, 0.7986, 0.7346}, {65, 0.7597, 0.7903}, {70, 0.7186, 0.8435}, {75, 0.6732, 0.8936},
    {80, 0.6213, 0.9394}, {85, 0.5722, 0.9761}, {90, 0.5322, 1.0000},
};

// Every row, and the map drawn by it: each tabulated parallel, north and
// south, meets the map's right edge at X and lies Y from the equator.
TEST(MapProjection, RobinsonTableIsThePublishedOne)
{
    ASSERT_EQ(kRobinsonRows, int(std::size(kPublishedRobinson)));
    const Rect r{0, 0, 1000, 500};
    for (int i = 0; i < kRobinsonRows; ++i) {
        const double lat = kPublishedRobinson[i][0], x = kPublishedRobinson[i][1], y = kPublishedRobinson[i][2];
        EXPECT_EQ(kRobinsonTable[i].latitudeDeg, lat);
        EXPECT_EQ(kRobinsonTable[i].x, x) << "latitude " << lat;
        EXPECT_EQ(kRobinsonTable[i].y, y) << "latitude " << lat;
        for (double sign : {1.0, -1.0}) {
            const Point p = Project(kRobinson, r, 180, sign * lat, 0);
            EXPECT_NEAR(p.x, 1000 * (x / 2 + 0.5), 1e-9) << "latitude " << sign * lat;
            EXPECT_NEAR(p.y, 250 * (1 - sign * y), 1e-9) << "latitude " << sign * lat;
        }
    }
}

TEST(MapProjection, DegenerateRectanglesAndNonNumbersDoNotCrash)
{
    double lon = 0, lat = 0;
    for (Kind kind : kAll) {
        EXPECT_FALSE(Unproject(kind, Rect{0, 0, 0, 0}, 1, 1, 0, &lon, &lat)) << Name(kind);
        (void)Project(kind, Rect{0, 0, 100, 50}, NAN, NAN, 0);
        (void)Project(kind, Rect{0, 0, 100, 50}, 1e300, -1e300, 0);
        (void)Unproject(kind, Rect{0, 0, 100, 50}, NAN, NAN, 0, &lon, &lat);
    }
}

} // namespace

namespace {

// 2 theta + sin 2 theta = pi sin(lat) by bisection: slow, but its error is
// only the double rounding, whatever the start and however flat the root.
double ThetaByBisection(double latDeg)
{
    const double target = M_PI * std::sin(latDeg * M_PI / 180);
    double lo = -M_PI / 2, hi = M_PI / 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (2 * mid + std::sin(2 * mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

TEST(MapProjection, MollweideAngleMatchesBisectionAtEveryLatitude)
{
    // Every tenth of a degree, plus points just off the table rows and the poles.
    std::vector<double> lats;
    for (int i = -900; i <= 900; ++i)
        lats.push_back(i / 10.0);
    for (double lat : {79.999999, 80.000001, 89.9999, 89.999999999, 0.0000001, 44.5})
        lats.push_back(lat), lats.push_back(-lat);
    for (double lat : lats) {
        const double want = ThetaByBisection(lat);
        const double got = MollweideTheta(lat);
        // At the poles the root is flat (theta moves like the cube root of the
        // distance to the pole), so bisection itself is only good to about
        // cbrt(6 x 1e-16) there.
        const double tol = std::fabs(lat) > 89.99 ? 2e-5 : 1e-11; // radians
        EXPECT_NEAR(got, want, tol) << "latitude " << lat << " want " << want << " got " << got << " difference "
                                    << got - want;
    }
}

} // namespace
