// The map layers' geometry without a painter: footprints round the poles and
// across the map edge, the day hemisphere against the central angle to the
// sub-solar point, tracks, boundaries and user lines cut at the edges, the
// grid, the screen heading of a chevron and the footprint radius of an
// altitude that is not a position.

#include "views/graphics/MapLayerGeometry.h"

#include "model/astro/Geometry.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include "projection_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace map_layers;

namespace {

// Builds circles, tracks, lines and grids on small maps and checks the resulting points against
// known positions. A test makes its map with Map(), hands it to a builder and probes the figure,
// for circles through Filled(), with points sent through the same projection. Cases that loop over
// kAll run on each registered projection, while the user line, polyline and chevron cases use the
// cylindrical one, where positions can be worked out by hand. Case tables and ProjectWrapped()
// work in degrees, but the circle builder and GetScreenHeading() take radians, hence the factors
// of kRad. The tests share no mutable state and can run in any order.
constexpr double kPi = std::numbers::pi;

// The rectangle starts at the origin, so projected positions are offsets within the map. At the
// default size the cylindrical map has 2 pixels per degree: longitude 170 on a map centred on 0
// lies at x = (170 + 180) * 2 = 700.
MapGeometry Map(Kind kind, double center, double width = 720, double height = 360)
{
    return {kind, {0, 0, width, height}, center};
}

// What a fill of the circle covers: the figure, or the rectangle minus it.
bool Filled(const SmallCircle& circle, Point p)
{
    // The inequality is an exclusive or: centreOutside flips the answer of the odd-even test,
    // because the figure then encloses the part of the map that the circle does not cover.
    return ContainsOddEven(circle.points, p) != circle.centreOutside;
}

// Names the projection and centre in a failure message, since the same expectation runs for many
// pairs of them.
std::string Describe(Kind kind, double center)
{
    return std::string("projection ") + kind->name + " centre " + std::to_string(center);
}

} // namespace

TEST(MapLayerGeometry, FootprintsRoundThePolesFillBands)
{
    // insideLat lies in the circle at every longitude and outsideLat at none. With the centre at
    // 80 and a radius of 20, latitude 88 is at most 10 + 2 = 12 degrees away over the pole, and
    // latitude 30 is at least 50 degrees away.
    struct Case {
        double lat0;
        bool centreOutside;
        double insideLat, outsideLat;
    };
    // The two rows mirror each other, but the southern circle must come back as the figure of its
    // complement, so both branches of Filled() are used.
    const Case cases[] = {{80, false, 88, 30}, {-80, true, -88, -30}};
    for (Kind kind : kAll) {
        for (double center : {0.0, 100.0}) {
            const MapGeometry map = Map(kind, center);
            for (const Case& c : cases) {
                SCOPED_TRACE(Describe(kind, center) + " lat " + std::to_string(c.lat0));
                const SmallCircle circle = BuildSmallCircle(map, 30 * kRad, c.lat0 * kRad, 20 * kRad, 0.1);
                EXPECT_EQ(circle.centreOutside, c.centreOutside);
                // These are offsets from the map centre. With centre 100 the last one becomes
                // longitude 270, which ProjectWrapped() has to bring back onto the map.
                for (double lon : {-150.0, -60.0, 30.0, 120.0, 170.0}) {
                    EXPECT_TRUE(Filled(circle, map.ProjectWrapped(lon + center, c.insideLat))) << lon;
                    EXPECT_FALSE(Filled(circle, map.ProjectWrapped(lon + center, c.outsideLat))) << lon;
                }
            }
        }
    }
}

TEST(MapLayerGeometry, FootprintAcrossTheEdgeIsTwoPieces)
{
    for (Kind kind : kAll) {
        for (double center : {0.0, -45.0}) {
            SCOPED_TRACE(Describe(kind, center));
            const MapGeometry map = Map(kind, center);
            // The radius of 10 degrees reaches 8 degrees past the edge, so the circle must show up
            // at both sides of the map.
            const double lon0 = center + 178; // 2 degrees left of the right edge
            const SmallCircle circle = BuildSmallCircle(map, lon0 * kRad, 0, 10 * kRad, 0.1);
            EXPECT_FALSE(circle.centreOutside);
            EXPECT_TRUE(Filled(circle, map.ProjectWrapped(lon0 - 5, 0)));
            EXPECT_TRUE(Filled(circle, map.ProjectWrapped(lon0 + 5, 0))); // beyond the edge, at the left
            // The middle of the map is the point a badly joined figure would cover: an outline
            // that ran straight from one edge to the other would sweep across it.
            EXPECT_FALSE(Filled(circle, map.ProjectWrapped(center, 0)));
            EXPECT_FALSE(Filled(circle, map.ProjectWrapped(lon0, 30)));
            EXPECT_FALSE(Filled(circle, map.ProjectWrapped(lon0 + 5, -30)));
            // The detours lie outside the drawable area.
            int outside = 0;
            // Each vertex adds at most one, however many of the limits it breaks. The exact count
            // pins down the detour vertices that join the two pieces, so a change to the bridging
            // shows here even if the fill still looks right.
            for (const Point& p : circle.points)
                outside += p.x < 0 || p.x > map.rect.width || p.y < 0;
            EXPECT_EQ(outside, 8);
        }
    }
}

// Points 1 degree or more away from the terminator fall on the side the
// central angle to the sub-solar point says, on every map, at the equinox and
// both solstices.
TEST(MapLayerGeometry, DayHemisphereAgreesWithTheCentralAngle)
{
    for (Kind kind : kAll) {
        for (double center : {0.0, 150.0}) {
            const MapGeometry map = Map(kind, center);
            for (double sunLat : {-23.44, 0.0, 23.44}) {
                for (double sunLon : {-117.0, 10.0, 179.5}) {
                    SCOPED_TRACE(Describe(kind, center) + " sun " + std::to_string(sunLon) + ", " +
                                 std::to_string(sunLat));
                    // The day side is a circle with a radius of 90 degrees round the sub-solar
                    // point, so it goes through the same builder as a footprint.
                    const SmallCircle day = BuildSmallCircle(map, sunLon * kRad, sunLat * kRad, kPi / 2, 0.05);
                    int checked = 0;
                    for (double lat = -84; lat <= 84; lat += 6) {
                        // The samples start 3 degrees inside the left edge and stay clear of the
                        // right one, so no probe sits on an edge, where its side of the map would
                        // be ambiguous.
                        for (double lon = center - 177; lon < center + 177; lon += 7) {
                            const double angle = GreatCircleAngle(lat * kRad, lon * kRad, sunLat * kRad, sunLon * kRad);
                            // The figure is a polygon whose chords only approximate the
                            // terminator, so points this close to it may fall on either side and
                            // are left out.
                            if (std::fabs(angle - kPi / 2) < 1 * kRad)
                                continue;
                            const Point p = map.ProjectWrapped(lon, lat);
                            EXPECT_EQ(Filled(day, p), angle < kPi / 2) << lon << ", " << lat;
                            ++checked;
                        }
                    }
                    // Guards against a test that passes because it skipped everything. The grid
                    // has 29 latitudes and 51 longitudes, 1479 points in all, of which the
                    // terminator band removes only a small part.
                    EXPECT_GT(checked, 1000);
                }
            }
        }
    }
}

TEST(MapLayerGeometry, TrackAcrossTheEdgeEndsAtBothEdges)
{
    for (Kind kind : kAll) {
        SCOPED_TRACE(Describe(kind, 0));
        const MapGeometry map = Map(kind, 0);
        struct Leg {
            double fromLon, toLon;
        };
        // The first leg crosses the date line eastward, the second westward, so leaving and
        // entering edges swap.
        for (const Leg leg : {Leg{170, -170}, Leg{-170, 170}}) {
            WrappedPolyline track(map);
            track.Add(leg.fromLon - 10, -10);
            track.Add(leg.fromLon, 0);
            track.Add(leg.toLon, 10);
            track.Add(leg.toLon + (leg.toLon > 0 ? -10 : 10), 20);
            const std::vector<Figure> pieces = track.Pieces();
            // An assertion rather than an expectation, because the lines below index both pieces.
            ASSERT_EQ(pieces.size(), 2u);
            const bool eastward = leg.fromLon > 0;
            // The crossing lies halfway between longitudes 170 and -170, so the latitude there is
            // halfway between 0 and 10, which gives 5.
            const Point leaving = eastward ? map.RightEdge(5) : map.LeftEdge(5);
            const Point entering = eastward ? map.LeftEdge(5) : map.RightEdge(5);
            EXPECT_EQ(pieces[0].back().x, leaving.x);
            EXPECT_EQ(pieces[0].back().y, leaving.y);
            EXPECT_EQ(pieces[1].front().x, entering.x);
            EXPECT_EQ(pieces[1].front().y, entering.y);
            // No segment may span half the map: one that did would be a stroke drawn from edge to
            // edge instead of a cut.
            for (const Figure& piece : pieces)
                for (size_t i = 1; i < piece.size(); ++i)
                    EXPECT_LT(std::fabs(piece[i].x - piece[i - 1].x), map.rect.width / 2);
        }
    }
}

TEST(MapLayerGeometry, UserLineTakesTheShortWayOverTheDateLine)
{
    const MapGeometry map = Map(map_projection::kCylindrical, 0);
    // The difference of the raw longitudes is 340 degrees, but the great circle between the two
    // points is only 20 degrees long and passes over the edge.
    const std::vector<Figure> pieces = BuildGreatCircleLine(map, {{170, 0}, {-170, 0}});
    ASSERT_EQ(pieces.size(), 2u);
    size_t points = 0;
    for (const Figure& piece : pieces) {
        for (const Point& p : piece) {
            EXPECT_TRUE(p.x >= 700 || p.x <= 20) << p.x; // within 10 degrees of the edges
            // Both ends are on the equator, so each intermediate point must stay at half the
            // height of 360.
            EXPECT_EQ(p.y, 180);
        }
        points += piece.size();
    }
    EXPECT_GE(points, 21u); // 1-degree steps, plus the edge points
    // A short leg is one straight piece.
    EXPECT_EQ(BuildGreatCircleLine(map, {{10, 0}, {10.5, 0.5}}).size(), 1u);
}

TEST(MapLayerGeometry, PolylineSetsLiftThePenAndCrossTheEdge)
{
    const MapGeometry map = Map(map_projection::kCylindrical, 0);
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> pairs;
        size_t figures;
    };
    // A -999 in either coordinate ends the current figure and is not drawn itself. In the first
    // row it splits four good points into two figures; in the third it comes first and must not
    // leave an empty figure behind.
    const Case cases[] = {
        {"latitude only", {{10, 10}, {20, 10}, {30, -999}, {40, 20}, {50, 20}}, 2},
        {"longitude only", {{10, 10}, {20, 10}, {-999, 30}, {40, 20}, {50, 20}}, 2},
        {"both", {{-999, -999}, {10, 10}, {20, 10}}, 1},
        {"edge", {{170, 0}, {-170, 10}}, 2},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildPolylineSet(map, c.pairs).size(), c.figures);
    }
    // The cut falls at latitude 5, halfway along the segment. The second figure starts at the left
    // edge and ends at the real end point, x = (-170 + 180) * 2 = 20.
    const std::vector<Figure> edge = BuildPolylineSet(map, {{170, 0}, {-170, 10}});
    EXPECT_EQ(edge[0].back().x, map.RightEdge(5).x);
    EXPECT_EQ(edge[0].back().y, map.RightEdge(5).y);
    EXPECT_EQ(edge[1].front().x, map.LeftEdge(5).x);
    EXPECT_EQ(edge[1].back().x, map.ProjectWrapped(-170, 10).x);
}

TEST(MapLayerGeometry, GridHasTwelveMeridiansAndFiveParallels)
{
    for (Kind kind : kAll) {
        const std::vector<std::vector<Point>> grid = BuildGrid(Map(kind, 20));
        // Twelve meridians come first, then the five parallels, so index 0 is a meridian and index
        // 16 a parallel.
        ASSERT_EQ(grid.size(), 17u);
        // A meridian may be curved and needs many points, 181 for 180 one-degree steps; a parallel
        // is stored as its two ends only.
        EXPECT_EQ(grid[0].size(), 181u);
        EXPECT_EQ(grid[16].size(), 2u);
    }
}

TEST(MapLayerGeometry, ScreenHeadingOfAChevron)
{
    struct Case {
        double headingDeg, expectedDeg;
    };
    // Only the four main directions are used: meridians are vertical and parallels horizontal on a
    // cylindrical map, so the expected angle is the same at every latitude.
    const Case headings[] = {{90, 90}, {0, 0}, {180, 180}, {270, -90}};
    for (double center : {0.0, 75.0}) {
        const MapGeometry map = Map(map_projection::kCylindrical, center, 3600, 1800);
        // Across the map, including just beside each edge.
        for (double lon : {center - 179.9999999, center - 40, center, center + 100, center + 179.99999999}) {
            for (double lat : {-80.0, 0.0, 45.0}) {
                const Point p = map_projection::Project(map.kind, map.rect, lon, lat, center);
                for (const Case& h : headings) {
                    const double angle = GetScreenHeading(map, h.headingDeg * kRad, p.x, p.y, lon, lat);
                    double diff = angle / kRad - h.expectedDeg;
                    // Removes whole turns, so an angle of 270 also matches the expected -90: the
                    // difference of 360 rounds to one turn and becomes 0.
                    diff -= 360 * std::round(diff / 360);
                    EXPECT_NEAR(diff, 0, 1e-3) << center << " " << lon << " " << lat << " " << h.headingDeg;
                }
            }
        }
    }
}

TEST(MapLayerGeometry, FootprintRadiusOnlyOfAnAltitude)
{
    // None of these can be a height above the ground, and each must give an empty result instead
    // of a NaN or a meaningless radius.
    const double altitudes[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), -1.0};
    for (double altitude : altitudes)
        EXPECT_FALSE(FootprintRadius(altitude, 0, false).has_value()) << altitude;
    // A valid altitude does not rescue a NaN in the second argument.
    EXPECT_FALSE(FootprintRadius(400e3, std::nan(""), false).has_value());
    const auto leo = FootprintRadius(400e3, 0, false);
    ASSERT_TRUE(leo.has_value());
    // Altitudes are passed in metres, the formula here uses kilometres. For 400 km the ratio is
    // about 0.941 and the radius about 19.8 degrees.
    EXPECT_NEAR(*leo, std::acos(6378.137 / (6378.137 + 400)), 1e-12);
    const auto geo = FootprintRadius(35786e3, 10 * kRad, true);
    ASSERT_TRUE(geo.has_value());
    EXPECT_GT(*geo, 60 * kRad);
    // 81.3 degrees is about what the formula above gives for 35786 km, so it serves as the upper
    // limit for this call with 10 degrees as its second argument.
    EXPECT_LT(*geo, 81.3 * kRad);
    // Zero is still an altitude: the ratio is 1 and its arc cosine 0, so the result holds a value
    // rather than being empty.
    EXPECT_EQ(*FootprintRadius(0, 0, false), 0.0);
}

// The circle builder takes the centre's sines once and one destination per
// vertex; its vertices are those of the plain walk (GetCirclePoint and
// BridgeCircleOverEdge at every step), to the bit, on every projection and
// for circles round the poles, on the poles and across the edge. A reused
// circle gives the same points as a new one.
TEST(MapLayerGeometry, CircleVerticesAreThoseOfThePlainWalk)
{
    struct Case {
        double lonDeg, latDeg, radiusDeg, step;
    };
    // The rows cover plain circles, circles that contain a pole, both poles as centres, centres
    // close to the date line and a full hemisphere with the finer step.
    const Case cases[] = {{10, 5, 8, 0.1},     {-40, 50, 20, 0.1},  {178, -10, 15, 0.1}, {30, 75, 25, 0.1},
                          {-100, -70, 30, 0.1}, {0, 90, 20, 0.1},    {45, -90, 10, 0.1},  {120, 0, 81, 0.1},
                          {-179.9, 1, 0.5, 0.1}, {60, 23.4, 90, 0.05}};
    // Kept outside the loops so that each build starts with the vertices of the previous case
    // still in it.
    SmallCircle reused;
    for (Kind kind : kAll)
        for (double center : {0.0, 150.0, -75.5})
            for (const Case& c : cases) {
                SCOPED_TRACE(Describe(kind, center) + " circle at " + std::to_string(c.lonDeg) + ", " +
                             std::to_string(c.latDeg) + " radius " + std::to_string(c.radiusDeg));
                const MapGeometry map = Map(kind, center);
                const double lon0 = c.lonDeg * kRad, lat0 = c.latDeg * kRad, radius = c.radiusDeg * kRad;
                Figure plain;
                double previousLon = 0;
                plain.push_back(GetCirclePoint(map, lon0, lat0, radius, 0.0, &previousLon));
                double lon = 0, lat = 0;
                // The size of the next step depends on the latitude of the vertex just placed, so
                // the walk needs the latitude of the first vertex before it can begin.
                SphericalDestination(lon0, lat0, radius, 0.0, lon, lat);
                double previousLat = lat / kRad;
                double b = 0;
                for (bool last = false; !last;) {
                    double next = b + map_projection::CircleStepFactor(kind, previousLat) * c.step;
                    // Forces a vertex at exactly half a turn. With steps of 0.1 the walk would go
                    // from 3.1 to 3.2 and miss it.
                    if (next > kPi && b < kPi)
                        next = kPi;
                    // The closing vertex is computed at 0 and not at a full turn, so that it
                    // repeats the first vertex without a rounding difference.
                    if (next >= 2 * kPi) {
                        next = 0;
                        last = true;
                    }
                    double lonDeg = 0;
                    const Point p = GetCirclePoint(map, lon0, lat0, radius, next, &lonDeg);
                    // The bridge has to come before the new vertex is appended, because its detour
                    // belongs between the previous vertex and this one. It also compares the two
                    // longitudes, so previousLon may only be updated afterwards.
                    BridgeCircleOverEdge(map, plain, lonDeg, previousLon, lon0, lat0, radius, next);
                    plain.push_back(p);
                    SphericalDestination(lon0, lat0, radius, next, lon, lat);
                    previousLon = lonDeg;
                    previousLat = lat / kRad;
                    b = next;
                }
                const SmallCircle circle = BuildSmallCircle(map, lon0, lat0, radius, c.step);
                // Equal sizes are required first, since the loop indexes both figures by the same
                // counter.
                ASSERT_EQ(circle.points.size(), plain.size());
                for (std::size_t i = 0; i < plain.size(); ++i) {
                    ASSERT_EQ(circle.points[i].x, plain[i].x) << "vertex " << i;
                    ASSERT_EQ(circle.points[i].y, plain[i].y) << "vertex " << i;
                }
                BuildSmallCircle(map, lon0, lat0, radius, c.step, reused);
                // Vertices left over from the previous circle would show up as a larger size.
                EXPECT_EQ(reused.points.size(), circle.points.size());
                EXPECT_EQ(reused.centreOutside, circle.centreOutside);
            }
}
