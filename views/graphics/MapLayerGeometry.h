#pragma once
// The geometry of the world-map layers without a painter: small circles
// (footprints, the day hemisphere) with their detours round the map edges,
// polylines that wrap at the edges (boundaries, ground tracks, user lines),
// and the screen direction of a heading. Everything returns whole-pixel point
// lists the view strokes or fills, so the worker, the tests and the
// benchmarks share one implementation. Angles on the sphere are radians
// unless the name says degrees; bearings follow the engine (model/astro/
// Geometry.h): from north towards the west.

#include "views/graphics/MapProjection.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace map_layers {

using map_projection::Kind;
using map_projection::Point;
using map_projection::Rect;

// The map a layer draws on: projection, rectangle and centre longitude c.
struct MapGeometry {
    Kind kind = nullptr;
    Rect rect;
    double centerLonDeg = 0;

    // r = c - 180 brought into (-180, 180]: the left edge meridian.
    double EdgeReferenceDeg() const;
    // The longitude brought into (r, r + 360], projected with centre r + 180,
    // rounded to whole pixels.
    Point ProjectWrapped(double lonDeg, double latDeg) const;
    // The map's left and right edge points at a latitude, rounded.
    Point LeftEdge(double latDeg) const;
    Point RightEdge(double latDeg) const;
};

using Figure = std::vector<Point>;

// Copies from into to's storage. Storage too small, or more than twice what
// from needs with kRunRoom, is replaced by one with room for from's size
// plus an eighth and kRunRoom points: a kept run is made again every few
// frames a sample longer or shorter, and an exact fit would move it to a new
// block at almost every sample, each old block left as a hole between the
// runs that stay, while storage that never shrank would keep the largest
// piece each place ever held.
inline constexpr std::size_t kRunRoom = 16;
void CopyWithRoom(const Figure& from, Figure& to);

// A closed small circle as one figure. centreOutside: the projected centre is
// not inside the figure (odd-even rule), so the circle surrounds a pole and
// the figure encloses the other side of the map; fill the rectangle minus it.
struct SmallCircle {
    Figure points;
    bool centreOutside = false;
};

// The point at angular distance radius and bearing from (lon0, lat0), with
// its wrapped longitude in degrees.
Point GetCirclePoint(const MapGeometry& map, double lon0, double lat0, double radius, double bearing,
                     double* wrappedLonDeg = nullptr);

// When the two points' longitudes differ by more than 180 degrees, the detour
// just outside the drawable area from the edge the circle leaves by to the
// one it enters by; otherwise nothing is added.
void BridgeCircleOverEdge(const MapGeometry& map, Figure& path, double newLonDeg, double previousLonDeg,
                          double lon0, double lat0, double radius, double bearing);

SmallCircle BuildSmallCircle(const MapGeometry& map, double lon0, double lat0, double radius, double step);
// The same into circle, reusing its storage (one per drawing thread keeps a
// frame of footprints free of allocations).
void BuildSmallCircle(const MapGeometry& map, double lon0, double lat0, double radius, double step,
                      SmallCircle& circle);

// A box of whole pixels [left, right) x [top, bottom) that holds every pixel
// the figure of BuildSmallCircle covers on the map (a circle over the map
// edge: the map's whole width), found without building it; none for a circle
// round a pole.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<PixelBox> SmallCircleBox(const MapGeometry& map, double lon0, double lat0, double radius);

// Odd-even point in polygon (the polygon is closed implicitly).
bool ContainsOddEven(const Figure& polygon, Point p);

// A point as a wrapped polyline takes it: the longitude brought into the
// map's range and the latitude (degrees), and its pixel.
struct WrappedVertex {
    double lon = 0, lat = 0;
    Point p;
};

// Points a polyline took from its start, kept so that another polyline can
// take them again as it would take the points one by one (a ground track's
// samples, the same for many frames, between ends that move every frame):
// the first and last point, and the pieces as they were cut, the first
// beginning at first.p and the last still open, each kept whatever its size.
struct WrappedRun {
    WrappedVertex first, last;
    std::vector<Figure> pieces; // none: no point was taken
};

// A polyline that is cut where it crosses the map edge: each crossing ends
// the current piece exactly at the edge and starts the next at the opposite
// edge. Ground tracks and user lines.
class WrappedPolyline {
public:
    explicit WrappedPolyline(const MapGeometry& map);
    void Add(double lonDeg, double latDeg);
    // The point as Add takes it; false when it is not a number (Add leaves
    // it out).
    bool Vertex(double lonDeg, double latDeg, WrappedVertex& vertex) const;
    void Add(const WrappedVertex& vertex);
    // The run's points, as Add would take them one by one.
    void Add(const WrappedRun& run);
    // The finished pieces of at least two points, the current one included.
    std::vector<Figure> Pieces() const;
    // The same without a copy; the polyline takes no more points after.
    const std::vector<Figure>& Finish();

    // The points taken so far as a run: a polyline made for it keeps its
    // first piece whatever its size. It takes no more points after.
    static WrappedPolyline ForRun(const MapGeometry& map);
    WrappedRun TakeRun();
    // The points taken so far as run, into run's own storage (CopyWithRoom).
    void TakeRunInto(WrappedRun& run);

    // Starts again empty on the same map (a run's polyline stays one),
    // keeping the storage of the pieces made so far: a frame builds tens of
    // thousands of tracks one after the other.
    void Restart();

private:
    void EndPiece();
    // A piece appended to pieces_, empty, with storage from spare_ when any.
    Figure& NewPiece();

    MapGeometry map_;
    double r_;
    bool first_ = true;
    bool keepsFirstPiece_ = false;
    WrappedVertex firstVertex_;
    double previousLon_ = 0, previousLat_ = 0;
    Point previous_;
    Figure current_;
    std::vector<Figure> pieces_;
    std::vector<Figure> spare_; // emptied pieces, for their storage
};

// A polyline set of (longitude, latitude) pairs in degrees, where a pair with
// either value -999 lifts the pen, as figures of one path.
std::vector<Figure> BuildPolylineSet(const MapGeometry& map, const std::vector<std::pair<double, double>>& pairs);

// A user line: legs longer than 1 degree of arc follow the great circle in
// 1-degree steps. Points are (longitude, latitude) in degrees.
std::vector<Figure> BuildGreatCircleLine(const MapGeometry& map, const std::vector<std::pair<double, double>>& points);

// The meridians every 30 degrees (-90..90 by 1 degree, not rounded) and the
// parallels at -60..60 by 30 as straight lines edge to edge.
std::vector<std::vector<Point>> BuildGrid(const MapGeometry& map);

// Screen angle (radians clockwise from screen up) of a heading given
// clockwise from north (east = +pi/2) at (lonDeg, latDeg), projected at (x, y).
double GetScreenHeading(const MapGeometry& map, double heading, double x, double y, double lonDeg, double latDeg);

// The footprint radius (central half-angle, radians) for an altitude in
// metres and a minimum elevation; nothing for an altitude that is not finite
// or is negative (the position is invalid, not a circle).
std::optional<double> FootprintRadius(double altitudeM, double minElevationRad, bool refraction);

// Where an equirectangular Earth image (longitude -180 at its left column)
// is cut so the map starts at the centre's antimeridian: image columns
// [sourceSplit, width) go to map columns [0, targetSplit), then columns
// [0, sourceSplit) to [targetSplit, W). At centre 0 the whole image goes to
// the whole map (sourceSplit is the width, targetSplit 0).
struct EquirectangularSplit {
    int sourceSplit = 0;
    int targetSplit = 0;
};
EquirectangularSplit SplitEquirectangular(int imageWidth, int mapWidth, double centerLonDeg);

} // namespace map_layers
