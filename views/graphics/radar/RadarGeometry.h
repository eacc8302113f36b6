#pragma once
// The radar sky plot's geometry as plain functions: elevation and azimuth to
// a point of the drawing and back, the horizon polygon the grid and
// constellation layers clip to, the horizon mask's outline sampled every 2.5
// degrees of azimuth, and a star's colour between the stars and background
// colours by its magnitude. No Qt; the view, its tests and the benchmarks
// share them.
//
// Units: degrees for elevations and azimuths (azimuth 0 north, growing
// clockwise), pixels of a drawing W wide and H high with its origin at
// (0, 0); colours are COLORREF (0x00BBGGRR).

#include <cstdint>
#include <utility>
#include <vector>

namespace radar_plot {

struct Point {
    double x = 0;
    double y = 0;
};

// R = min(W, H) / 2: the horizon's radius.
double HorizonRadius(double width, double height);
// r = (90 - e) / 90 x R; x = W / 2 + r sin(a), y = H / 2 - r cos(a): the
// zenith in the middle, the horizon on R, elevation -90 on 2R.
Point ProjectAltAz(double elevationDeg, double azimuthDeg, double width, double height);
// The inverse: elevation = 90 - |d| x 90 / R, azimuth = atan2(dx, dy) in
// [0, 360). A point beyond 2R gives an elevation below -90.
void UnprojectPoint(double x, double y, double width, double height, double& elevationDeg, double& azimuthDeg);

// 90 points at elevation 0 and azimuths k x 360 / 89 for k = 1..90, in
// order (a closed 89-gon).
std::vector<Point> HorizonPolygon(double width, double height);

// One mask entry: azimuth and elevation in degrees.
using MaskEntry = std::pair<double, double>;
// The points of one mask segment from A to B: A, then every 2.5 degrees of
// azimuth from A (n = floor(|azB - azA| / 2.5) points, the first at A) with
// the elevation interpolated, then B.
std::vector<Point> MaskSegment(const MaskEntry& a, const MaskEntry& b, double width, double height);
// The closed outline of a mask: the segments between consecutive entries,
// then from the last back to the first with 360 added to its azimuth. Empty
// for no entries.
std::vector<Point> MaskOutline(const std::vector<MaskEntry>& entries, double width, double height);

// Per channel: stars + (background - stars) x magnitude / limit, held to
// 0..255 and truncated. With a limit of 0 every star drawn (magnitude 0 or
// brighter) takes the stars colour; a magnitude that is not a number the
// background colour.
struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb StarColor(uint32_t starsColor, uint32_t backgroundColor, double magnitude, int limitingMagnitude);

} // namespace radar_plot
