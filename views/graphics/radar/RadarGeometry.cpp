/*
 * Maps sky directions to plot points and back, and mixes star colours. The horizon and mask
 * outlines are built from points of ProjectAltAz, so they share its centre and scale. MaskOutline
 * joins the output of MaskSegment, one call per pair of neighbouring entries. Nothing is kept
 * between calls.
 */
#include "views/graphics/radar/RadarGeometry.h"

#include "model/astro/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace radar_plot {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kMaskStepDeg = 2.5;

} // namespace

double HorizonRadius(double width, double height)
{
    return std::min(width, height) / 2.0;
}

Point ProjectAltAz(double elevationDeg, double azimuthDeg, double width, double height)
{
    const double r = (90.0 - elevationDeg) / 90.0 * HorizonRadius(width, height);
    return {width / 2.0 + r * std::sin(azimuthDeg * kRad), height / 2.0 - r * std::cos(azimuthDeg * kRad)};
}

void UnprojectPoint(double x, double y, double width, double height, double& elevationDeg, double& azimuthDeg)
{
    const double dx = x - width / 2.0;
    const double dy = height / 2.0 - y;
    elevationDeg = 90.0 - std::hypot(dx, dy) * 90.0 / HorizonRadius(width, height);
    // The arguments are swapped from the usual y, x order, so that 0 points up and angles grow
    // clockwise; the centre itself gives azimuth 0.
    azimuthDeg = std::atan2(dx, dy) / kRad;
    if (azimuthDeg < 0)
        azimuthDeg += 360.0;
}

std::vector<Point> HorizonPolygon(double width, double height)
{
    std::vector<Point> points;
    points.reserve(90);
    // The step k = 89 lands on 360 degrees, and k = 90 repeats the direction of k = 1, which
    // closes the polygon.
    for (int k = 1; k <= 90; ++k)
        points.push_back(ProjectAltAz(0.0, k * 360.0 / 89.0, width, height));
    return points;
}

std::vector<Point> MaskSegment(const MaskEntry& a, const MaskEntry& b, double width, double height)
{
    const auto [azA, elA] = a;
    const auto [azB, elB] = b;
    const double span = std::fabs(azB - azA);
    std::vector<Point> points{ProjectAltAz(elA, azA, width, height)};
    // Converting a NaN or infinite span to int would be undefined; such a segment is just its two
    // ends.
    if (std::isfinite(span)) {
        const int n = int(std::floor(span / kMaskStepDeg));
        const double direction = azB < azA ? -1.0 : 1.0;
        // From (10, 0) to (20, 8) n is 4: azimuths 10, 12.5, 15 and 17.5 at elevations 0, 2, 4 and
        // 6. A span under 2.5 skips the loop, so the division by span can't meet zero.
        for (int i = 0; i < n; ++i) {
            const double step = i * kMaskStepDeg;
            points.push_back(ProjectAltAz(elA + (elB - elA) * step / span, azA + direction * step, width, height));
        }
    }
    points.push_back(ProjectAltAz(elB, azB, width, height));
    return points;
}

std::vector<Point> MaskOutline(const std::vector<MaskEntry>& entries, double width, double height)
{
    std::vector<Point> outline;
    if (entries.empty())
        return outline;
    const auto append = [&](const MaskEntry& a, const MaskEntry& b) {
        const std::vector<Point> segment = MaskSegment(a, b, width, height);
        outline.insert(outline.end(), segment.begin(), segment.end());
    };
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        append(entries[i], entries[i + 1]);
    // Adding 360 keeps the closing segment going clockwise: 350 to 10 becomes 350 to 370, not 340
    // degrees back.
    append(entries.back(), {entries.front().first + 360.0, entries.front().second});
    return outline;
}

Rgb StarColor(uint32_t starsColor, uint32_t backgroundColor, double magnitude, int limitingMagnitude)
{
    const auto channel = [&](int (*part)(ColorRef)) {
        const int s = part(starsColor), b = part(backgroundColor);
        if (limitingMagnitude == 0)
            return s;
        const double value = s + (b - s) * magnitude / limitingMagnitude;
        if (!std::isfinite(value))
            return b;
        // Stars 255, background 0, magnitude 3 and limit 6 give 127.5, so 127.
        return int(std::clamp(value, 0.0, 255.0));
    };
    return {channel(ColorRed), channel(ColorGreen), channel(ColorBlue)};
}

} // namespace radar_plot
