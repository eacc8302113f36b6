#pragma once
// The altitude plot's coordinates and grid as plain functions: altitude to y,
// longitude or latitude to x, the altitude grid's step and lower limit, and
// the tracks in pixels, split where they leave one edge of the longitude axis
// and come back at the other. No Qt; the view, its tests and the benchmark
// share them.
//
// Units: kilometres for altitudes, degrees for longitudes and latitudes,
// pixels of a drawing W wide and H high with its origin at (0, 0).

#include <cstdint>
#include <vector>

namespace altitude_plot {

// Defaults of the vertical range, kept whenever a range is refused.
inline constexpr double kDefaultMinimumKm = 0.0;
inline constexpr double kDefaultMaximumKm = 40000.0;

// A range the plot can scale: both ends and their difference finite and the
// minimum below the maximum (an empty or reversed range would divide by zero
// or draw every object off the plot, an infinite extent put every altitude on
// one row).
bool IsUsableRange(double minimumKm, double maximumKm);

// y(a) = H - (a - A0) / |A1 - A0| x H.
double AltitudeToY(double altitudeKm, double minimumKm, double maximumKm, double height);
// x(lon) = ((lon + 360 - lonc + 180) mod 360) x W / 360: the centre in the
// middle, lonc +- 180 at the edges.
double LongitudeToX(double longitudeDeg, double centerLongitudeDeg, double width);
// x(lat) = ((lat + 90 + 180) mod 180) x W / 180: -90 at the left edge.
double LatitudeToX(double latitudeDeg, double width);
// Half away from zero; values beyond the int range are held at its ends.
int RoundPixel(double value);

// The altitude under a pixel row, and the longitude or latitude under a
// pixel column (the status bar's reading; the longitude is not normalised).
double AltitudeAtY(double y, double minimumKm, double maximumKm, double height);
double LongitudeAtX(double x, double centerLongitudeDeg, double width);
double LatitudeAtX(double x, double width);

// The grid spacing for the range: h = 10^floor(log10(E)) for E = |A1 - A0|,
// doubled when E / h >= 7, else quartered when E / h <= 2, else halved when
// E / h <= 3.
double GridStep(double minimumKm, double maximumKm);
// The line below the first: the range's lower end brought down to a
// multiple of the step (a negative exact multiple one step lower still).
double GridLowerLimit(double minimumKm, double maximumKm, double stepKm);
// The altitudes of the grid lines, lowest first: L + h + i h while i < E / h.
// Empty for a range that is not usable.
std::vector<double> GridAltitudes(double minimumKm, double maximumKm);

// The altitude where a track step crosses the edge of the longitude axis:
// from (lonPrev, altPrev) to (lon, alt), both in (lonc - 180, lonc + 180],
// the step crossing the antimeridian r = lonc - 180 of the centre.
double EdgeAltitude(double longitudePrevDeg, double altitudePrevKm, double longitudeDeg, double altitudeKm,
                    double centerLongitudeDeg);

struct Pixel {
    int x = 0;
    int y = 0;
    bool operator==(const Pixel&) const = default;
};

// The geometry of one plot.
struct PlotGeometry {
    int width = 0;
    int height = 0;
    double minimumKm = kDefaultMinimumKm;
    double maximumKm = kDefaultMaximumKm;
    double centerLongitudeDeg = 0;
    bool longitudeAxis = true;

    double X(double longitudeDeg, double latitudeDeg) const;
    double Y(double altitudeKm) const { return AltitudeToY(altitudeKm, minimumKm, maximumKm, height); }
};

// A track turned into pixel polylines: consecutive points that round to the
// same pixel are kept once; on the longitude axis a step of 180 degrees or
// more crosses an edge, where the polyline ends at the interpolated edge
// altitude and a new one starts at the opposite edge. Points with a value
// that is not finite are skipped.
class TrackPath {
public:
    explicit TrackPath(const PlotGeometry& geometry) : g_(geometry) {}
    void Add(double longitudeDeg, double latitudeDeg, double altitudeKm);
    // The polylines so far, each with more than one point.
    std::vector<std::vector<Pixel>> Finish();

private:
    void AddPixel(Pixel p);
    void Flush();

    PlotGeometry g_;
    std::vector<std::vector<Pixel>> pieces_;
    std::vector<Pixel> current_;
    bool any_ = false;
    double prevLongitude_ = 0, prevAltitude_ = 0;
};

} // namespace altitude_plot
