#pragma once
// The globe's geometry without Qt or OpenGL: model coordinates, the camera
// matrices as GLU builds them (column-major, double), projecting and
// unprojecting points, the sphere's tessellation, circles on the Earth, the
// great-circle user lines, the marker visibility test, the label placement
// and the surface search under the pointer. The drawing feeds OpenGL with
// these numbers, and the window picks with the same matrices.
//
// Model coordinates are Earth-fixed kilometres with the axes exchanged for
// OpenGL: model x = Earth-fixed y, model y = Earth-fixed z (north), model z =
// Earth-fixed x (longitude 0, latitude 0).

#include <array>
#include <functional>
#include <vector>

namespace globe {

constexpr double kRadiusKm = 6378.137;
// The near and far planes of the perspective (km).
constexpr double kNearKm = 125.0;
constexpr double kFarKm = 200.0 * kRadiusKm;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, double s);
double Dot(const Vec3& a, const Vec3& b);
double Length(const Vec3& a);

// Column-major 4 x 4, element (row r, column c) at [c * 4 + r], as OpenGL.
using Matrix = std::array<double, 16>;
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

Matrix Identity();
// a x b (b applied first).
Matrix Multiply(const Matrix& a, const Matrix& b);
// The matrices of gluPerspective, gluLookAt and glRotated.
Matrix Perspective(double fovyDeg, double aspect, double zNear, double zFar);
Matrix LookAt(const Vec3& eye, const Vec3& center, const Vec3& up);
Matrix Rotation(double angleDeg, const Vec3& axis);
// gluProject and gluUnProject: false when w is 0 or the product is singular
// (a matrix of zeros, as before the first frame), the output then unchanged.
bool Project(const Vec3& object, const Matrix& modelView, const Matrix& projection, const Viewport& viewport,
             Vec3& window);
bool Unproject(const Vec3& window, const Matrix& modelView, const Matrix& projection, const Viewport& viewport,
               Vec3& object);

// The same with the product projection x model-view made once (Project)
// or its inverse (Unproject), for many points of one frame.
bool Invert(const Matrix& m, Matrix& inverse);
bool ProjectCombined(const Vec3& object, const Matrix& projectionModelView, const Viewport& viewport, Vec3& window);
bool UnprojectCombined(const Vec3& window, const Matrix& inverse, const Viewport& viewport, Vec3& object);

// The model point of a geodetic position (radians, km above the ellipsoid).
Vec3 GlobeVertex(double lonRad, double latRad, double altitudeKm);
Vec3 GlobeVertexDeg(double lonDeg, double latDeg, double altitudeKm);

// The matrices of one frame: the camera stands altitude km above the centre
// and looks at the Earth's centre, north up; the projection holds the
// perspective and the camera placement, the model-view turns the globe.
struct FrameMatrices {
    Matrix cameraModelView{};  // the identity once made
    Matrix projection{};
    Matrix modelView{};
    Viewport viewport;
    bool valid = false;
};
FrameMatrices MakeFrameMatrices(int width, int height, double viewAngleDeg, double centerLonDeg, double centerLatDeg,
                                double altitudeKm);

// The window point of a geodetic position (degrees, km), y upwards.
bool ProjectGeodetic(const FrameMatrices& m, double lonDeg, double latDeg, double altitudeKm, Vec3& window);
// A client point (y downwards) at a window depth -> longitude, latitude
// (radians) and altitude (metres); false before the first frame.
bool ScreenToGlobe(const FrameMatrices& m, double x, double y, double depth, double& lonRad, double& latRad,
                   double& altitudeM);
// The window depth of the point altitude km above the surface on the line
// from the camera to the Earth's centre; NaN before the first frame.
double GlobeToScreen(const FrameMatrices& m, double altitudeKm);

// The camera's model point with the globe unturned, and the visibility of a
// model point from it: a point nearer than the horizon is seen; one farther
// is hidden when it lies within the Earth's angular radius of the centre.
Vec3 CameraPoint(double centerLonDeg, double centerLatDeg, double altitudeKm);
bool PointVisible(const Vec3& point, const Vec3& camera, double altitudeKm);

// One band of the sphere: a triangle strip of 2 x (columns + 1) vertices.
struct SphereVertex {
    Vec3 position, normal;
    double s = 0, t = 0;
};
// The ellipsoid in 32 bands of 65 columns, the north pole at t = 0 and
// longitude -180 degrees at s = 0.
std::vector<std::vector<SphereVertex>> SphereBands(int bands = 32, int columns = 64);
// The grid: six meridian circles and five parallels, 64 vertices each.
std::vector<std::vector<Vec3>> GridLoops(double altitudeKm = 0.05);
// A circle of points at an arc (radians) round a centre (radians), on
// bearings 0, 360 / count, ... degrees.
std::vector<Vec3> SurfaceCircle(double lonRad, double latRad, double arcRad, int count, double altitudeKm);
// The footprint shade: 45 sectors of 8 degrees, each a quad strip of 2 (n + 1)
// points, n the whole 4-degree steps in the arc (at least 1).
std::vector<std::vector<Vec3>> FootprintSectors(double lonRad, double latRad, double arcRad);
// A user line through geodetic points (degrees, km): between two points
// more than 1 degree apart a vertex every whole degree of arc, the altitude
// interpolated by the arc covered.
struct GeoPoint {
    double lonDeg = 0, latDeg = 0, altitudeKm = 0;
};
std::vector<GeoPoint> DensifyGreatCircle(const std::vector<GeoPoint>& points);
// Polylines of a boundary set: pairs of degrees, -999 lifting the pen.
std::vector<std::vector<Vec3>> BoundaryStrips(const std::vector<std::pair<double, double>>& pairs,
                                              double altitudeKm = 0.05);

// The label block of DrawLabelGL in window coordinates (y upwards): its
// left edge and lower edge.
struct LabelBox {
    double left = 0, bottom = 0;
};
// placements: 0 automatic, 1 near, 2 far, 3 centred (vertical and horizontal).
LabelBox PlaceLabel(double x, double y, int markerSize, int blockWidth, int blockHeight, int ascent, int descent,
                    int rectWidth, int vertical, int horizontal);

// Zoom: the wheel's new angle (delta as a signed 16-bit number, / 120
// truncated, clamped 1..100) and the clamp of the page.
int WheelAngle(int angle, int delta);
int ClampViewAngle(long long angle);
// The smallest whole opening angle (degrees, 1..100) that shows the whole
// Earth, with a small margin, from altitude km in a window of that size:
// the perspective's angle is vertical, so a window taller than wide needs
// more. 0 for an empty window.
int WholeEarthViewAngle(int width, int height, double altitudeKm);

// One step of the surface search: narrows the bracket with (h, d); false
// when neither pair moves.
bool UpdateLimb(double h, double d, double& h1, double& d1, double& h2, double& d2);

// The point of the surface under a client point: the limb search of the
// read-out. screenToGlobe maps (x, y, depth) to lon, lat (radians) and
// altitude (m); globeToScreen an altitude (km) to a depth. False when the
// point is off the globe or the frame has no picture yet.
using ScreenToGlobeFn = std::function<bool(double x, double y, double depth, double& lon, double& lat, double& alt)>;
using GlobeToScreenFn = std::function<double(double altitudeKm)>;
bool SurfaceUnderPoint(double x, double y, double cameraAltitudeM, const ScreenToGlobeFn& screenToGlobe,
                       const GlobeToScreenFn& globeToScreen, double& lonRad, double& latRad);

} // namespace globe
