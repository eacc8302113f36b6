/*
 * Scales altitudes, longitudes and latitudes to pixels and back, picks round altitudes for the
 * grid, and cuts tracks into pixel polylines. For the grid, GridAltitudes screens the range first,
 * then takes the spacing from GridStep and the base to count from out of GridLowerLimit. TrackPath
 * expects its points in track order, because Add compares each with the one before to notice an
 * edge crossing. The scaling functions divide by the extent, width or height unchecked, so callers
 * must keep these from being zero.
 */
#include "views/graphics/plots/AltitudeGeometry.h"

#include "model/astro/Geometry.h"

#include <cmath>
#include <limits>

namespace altitude_plot {

bool IsUsableRange(double minimumKm, double maximumKm)
{
    // The extent too: ends of opposite signs near the largest double overflow it.
    return std::isfinite(minimumKm) && std::isfinite(maximumKm) && minimumKm < maximumKm &&
           std::isfinite(maximumKm - minimumKm);
}

double AltitudeToY(double altitudeKm, double minimumKm, double maximumKm, double height)
{
    // For 0 to 40000 km and height 400, an altitude of 10000 km gives y = 300.
    return height - (altitudeKm - minimumKm) / std::fabs(maximumKm - minimumKm) * height;
}

double LongitudeToX(double longitudeDeg, double centerLongitudeDeg, double width)
{
    return std::fmod(longitudeDeg + 360.0 - centerLongitudeDeg + 180.0, 360.0) * width / 360.0;
}

double LatitudeToX(double latitudeDeg, double width)
{
    return std::fmod(latitudeDeg + 90.0 + 180.0, 180.0) * width / 180.0;
}

int RoundPixel(double value)
{
    // The negated test also catches NaN, which comes out as the smallest int.
    if (!(value > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(value < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(value));
}

double AltitudeAtY(double y, double minimumKm, double maximumKm, double height)
{
    // The fraction first: a range near the largest double times the height overflows.
    return minimumKm + std::fabs(maximumKm - minimumKm) * ((height - y) / height);
}

double LongitudeAtX(double x, double centerLongitudeDeg, double width)
{
    // With centre 0 the left edge reads 180 and the middle 360, a whole turn from -180 and 0.
    return centerLongitudeDeg + 180.0 + x * 360.0 / width;
}

double LatitudeAtX(double x, double width)
{
    return x * 180.0 / width - 90.0;
}

double GridStep(double minimumKm, double maximumKm)
{
    const double extent = std::fabs(maximumKm - minimumKm);
    double step = std::pow(10.0, std::floor(std::log10(extent)));
    // log10 may land a hair below a power of ten.
    if (step * 10.0 <= extent)
        step *= 10.0;
    // An extent of 40000 keeps the step 10000, 80000 doubles it to 20000, 15000 quarters it to
    // 2500 and 25000 halves it to 5000.
    const double ratio = extent / step;
    if (ratio >= 7)
        step *= 2;
    else if (ratio <= 2)
        step /= 4;
    else if (ratio <= 3)
        step /= 2;
    return step;
}

double GridLowerLimit(double minimumKm, double maximumKm, double stepKm)
{
    const double extent = std::fabs(maximumKm - minimumKm);
    double lower = (maximumKm + minimumKm) / 2 - extent / 2;
    // fmod keeps the sign of its first operand, so for a negative end the subtraction moves up
    // towards zero and a further step is taken off: with step 10000, 300 becomes 0 and -300
    // becomes -10000.
    if (lower > 0)
        lower -= std::fmod(lower, stepKm);
    else if (lower < 0)
        lower = lower - std::fmod(lower, stepKm) - stepKm;
    return lower;
}

std::vector<double> GridAltitudes(double minimumKm, double maximumKm)
{
    std::vector<double> lines;
    if (!IsUsableRange(minimumKm, maximumKm))
        return lines;
    const double extent = maximumKm - minimumKm;
    const double step = GridStep(minimumKm, maximumKm);
    // An extent close to the smallest doubles can leave no usable step.
    if (!(step > 0) || !std::isfinite(step))
        return lines;
    const double lower = GridLowerLimit(minimumKm, maximumKm, step);
    // For 0 to 40000 km this gives 10000, 20000, 30000 and 40000; the lower limit itself gets no
    // line.
    for (int i = 0; i < extent / step; ++i)
        lines.push_back(lower + step + i * step);
    return lines;
}

double EdgeAltitude(double longitudePrevDeg, double altitudePrevKm, double longitudeDeg, double altitudeKm,
                    double centerLongitudeDeg)
{
    const double r = centerLongitudeDeg - 180.0;
    if (longitudeDeg > longitudePrevDeg) // leaving through the left edge
        return altitudePrevKm + (altitudeKm - altitudePrevKm) * (r - longitudePrevDeg) /
                                    (longitudeDeg - longitudePrevDeg - 360.0);
    // Leaving through the right edge. With centre 0, a step from 170 degrees at 1000 km to -170 at
    // 1200 km crosses after 10 of its 20 degrees, at 1100 km.
    return altitudePrevKm + (altitudeKm - altitudePrevKm) * (r + 360.0 - longitudePrevDeg) /
                                (longitudeDeg - longitudePrevDeg + 360.0);
}

double PlotGeometry::X(double longitudeDeg, double latitudeDeg) const
{
    return longitudeAxis ? LongitudeToX(longitudeDeg, centerLongitudeDeg, width) : LatitudeToX(latitudeDeg, width);
}

void TrackPath::AddPixel(Pixel p)
{
    if (current_.empty() || !(current_.back() == p))
        current_.push_back(p);
}

void TrackPath::Flush()
{
    // A single pixel makes no line and is dropped.
    if (current_.size() > 1)
        pieces_.push_back(std::move(current_));
    current_.clear();
}

void TrackPath::Add(double longitudeDeg, double latitudeDeg, double altitudeKm)
{
    // A skipped point leaves the previous one in place, so the next good point is joined to that.
    if (!std::isfinite(longitudeDeg) || !std::isfinite(latitudeDeg) || !std::isfinite(altitudeKm))
        return;
    if (!g_.longitudeAxis) {
        AddPixel({RoundPixel(LatitudeToX(latitudeDeg, g_.width)), RoundPixel(g_.Y(altitudeKm))});
        return;
    }
    double longitude = longitudeDeg;
    WrapDegreesAbove(longitude, g_.centerLongitudeDeg - 180.0);
    // Into (lonc - 180, lonc + 180]: the reference itself is the right edge.
    if (longitude <= g_.centerLongitudeDeg - 180.0)
        longitude += 360.0;
    const Pixel pixel{RoundPixel(LongitudeToX(longitude, g_.centerLongitudeDeg, g_.width)),
                      RoundPixel(g_.Y(altitudeKm))};
    // A jump this large is read as the short way round across the edge, so real steps must stay
    // below half a turn.
    if (any_ && std::fabs(longitude - prevLongitude_) >= 180.0) {
        const double edge = EdgeAltitude(prevLongitude_, prevAltitude_, longitude, altitudeKm, g_.centerLongitudeDeg);
        const int y = RoundPixel(g_.Y(edge));
        const bool leftEdge = longitude > prevLongitude_;
        AddPixel({leftEdge ? 0 : g_.width, y});
        // The exit pixel must be in before the flush and the entry pixel after it, or a line would
        // run across the whole plot.
        Flush();
        AddPixel({leftEdge ? g_.width : 0, y});
    }
    AddPixel(pixel);
    any_ = true;
    // The reduced longitude is kept, as EdgeAltitude needs both ends in the same turn.
    prevLongitude_ = longitude;
    prevAltitude_ = altitudeKm;
}

std::vector<std::vector<Pixel>> TrackPath::Finish()
{
    Flush();
    return std::move(pieces_);
}

} // namespace altitude_plot
