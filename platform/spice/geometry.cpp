// Coordinate conversions and vector helpers.
#include "internal.hpp"
#include "spice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace skyvane::spice::detail;

namespace {

bool checkShape(double re, double f, const char* routine)
{
    if (!(re > 0) || !std::isfinite(re)) {
        signalError("SPICE(VALUEOUTOFRANGE)", std::string(routine) + ": the equatorial radius " + fmtGeneral(re) + " is not positive.");
        return false;
    }
    if (!(f < 1) || !std::isfinite(f)) {
        signalError("SPICE(VALUEOUTOFRANGE)", std::string(routine) + ": the flattening " + fmtGeneral(f) + " is not below 1.");
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Geodetic (longitude, latitude in radians, altitude in km) on the spheroid of
// equatorial radius re and flattening f to body-fixed rectangular km:
// N = re / sqrt(1 - e2 sin^2 lat), e2 = f (2 - f);
// x, y = (N + alt) cos lat (cos lon, sin lon), z = (N (1 - e2) + alt) sin lat.
void georec_c(SpiceDouble lon, SpiceDouble lat, SpiceDouble alt, SpiceDouble re, SpiceDouble f, SpiceDouble rectan[3])
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkShape(re, f, "georec_c") || rectan == nullptr)
        return;
    const double e2 = f * (2.0 - f);
    const double sl = std::sin(lat), cl = std::cos(lat);
    const double n = re / std::sqrt(1.0 - e2 * sl * sl);
    rectan[0] = (n + alt) * cl * std::cos(lon);
    rectan[1] = (n + alt) * cl * std::sin(lon);
    rectan[2] = (n * (1.0 - e2) + alt) * sl;
}

// Rectangular to geodetic by fixed-point iteration on the latitude,
// lat = atan2(z + e2 N sin lat, p), and alt = p cos lat + z sin lat - re sqrt(1 - e2 sin^2 lat),
// a form that stays accurate at the poles.
void recgeo_c(ConstSpiceDouble rectan[3], SpiceDouble re, SpiceDouble f, SpiceDouble* lon, SpiceDouble* lat, SpiceDouble* alt)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkShape(re, f, "recgeo_c") || rectan == nullptr || lon == nullptr || lat == nullptr || alt == nullptr)
        return;
    const double x = rectan[0], y = rectan[1], z = rectan[2];
    const double e2 = f * (2.0 - f);
    const double p = std::hypot(x, y);
    double phi = std::atan2(z, p * (1.0 - e2));
    for (int i = 0; i < 100; ++i) {
        const double s = std::sin(phi);
        const double n = re / std::sqrt(1.0 - e2 * s * s);
        const double next = std::atan2(z + e2 * n * s, p);
        const bool done = std::fabs(next - phi) <= 1e-15;
        phi = next;
        if (done) break;
    }
    const double s = std::sin(phi);
    *lon = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
    *lat = phi;
    *alt = p * std::cos(phi) + z * s - re * std::sqrt(1.0 - e2 * s * s);
}

void latrec_c(SpiceDouble radius, SpiceDouble longitude, SpiceDouble latitude, SpiceDouble rectan[3])
{
    const double cl = std::cos(latitude);
    rectan[0] = radius * cl * std::cos(longitude);
    rectan[1] = radius * cl * std::sin(longitude);
    rectan[2] = radius * std::sin(latitude);
}

void reclat_c(ConstSpiceDouble rectan[3], SpiceDouble* radius, SpiceDouble* longitude, SpiceDouble* latitude)
{
    const double x = rectan[0], y = rectan[1], z = rectan[2];
    const double r = norm(rectan);
    double lon = 0.0, lat = 0.0;
    if (r > 0.0) {
        lat = std::atan2(z, std::hypot(x, y));
        if (x != 0.0 || y != 0.0) lon = std::atan2(y, x);
    }
    *radius = r;
    *longitude = lon;
    *latitude = lat;
}

void radrec_c(SpiceDouble range, SpiceDouble ra, SpiceDouble dec, SpiceDouble rectan[3])
{
    latrec_c(range, ra, dec, rectan);
}

// Outward unit normal of the ellipsoid x^2/a^2 + y^2/b^2 + z^2/c^2 = 1 at a surface point.
void surfnm_c(SpiceDouble a, SpiceDouble b, SpiceDouble c, ConstSpiceDouble point[3], SpiceDouble normal[3])
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || point == nullptr || normal == nullptr)
        return;
    if (!(a > 0) || !(b > 0) || !(c > 0)) {
        signalError("SPICE(BADAXISLENGTH)", "surfnm_c: the semi-axes " + fmtGeneral(a) + ", " + fmtGeneral(b) + ", " +
                                                fmtGeneral(c) + " are not all positive.");
        return;
    }
    // Scaling by the smallest axis keeps the squares in range.
    const double m = std::min({a, b, c});
    const double n[3] = {point[0] * (m / a) * (m / a), point[1] * (m / b) * (m / b), point[2] * (m / c) * (m / c)};
    const double len = norm(n);
    for (int i = 0; i < 3; ++i) normal[i] = len > 0 ? n[i] / len : 0.0;
}

void ucrss_c(ConstSpiceDouble v1[3], ConstSpiceDouble v2[3], SpiceDouble vout[3])
{
    // Scaling both inputs first avoids overflow and underflow in the products.
    const double m1 = std::max({std::fabs(v1[0]), std::fabs(v1[1]), std::fabs(v1[2])});
    const double m2 = std::max({std::fabs(v2[0]), std::fabs(v2[1]), std::fabs(v2[2])});
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3];
    for (int i = 0; i < 3; ++i) {
        if (m1 != 0.0) a[i] = v1[i] / m1;
        if (m2 != 0.0) b[i] = v2[i] / m2;
    }
    cross(a, b, c);
    const double len = norm(c);
    for (int i = 0; i < 3; ++i) vout[i] = len > 0 ? c[i] / len : 0.0;
}

void mxm_c(ConstSpiceDouble m1[3][3], ConstSpiceDouble m2[3][3], SpiceDouble mout[3][3])
{
    mxmInline(m1, m2, mout);
}

void mxv_c(ConstSpiceDouble m1[3][3], ConstSpiceDouble vin[3], SpiceDouble vout[3])
{
    mxvInline(m1, vin, vout);
}

SpiceDouble dpr_c(void) { return 180.0 / kPi; }

}  // extern "C"
