#include "model/bodies/SPICEBody.h"

#include "model/bodies/BodyFrames.h"
#include "model/core/Formatting.h"
#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/core/ObjectId.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/SpiceLock.h"
#include "model/core/StringTable.h"
#include "platform/spice/spice.h"

#include <cmath>
#include <cstring>

namespace {

// The information pages are configuration: NASA's NSSDC fact sheets and the
// English Wikipedia articles.
constexpr SPICEBodyRow kBodyTable[] = {
    {10, IDS_BODY_SUN, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/sunfact.html",
     "https://en.wikipedia.org/wiki/Sun"},
    {1, IDS_BODY_MERCURY, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/mercuryfact.html",
     "https://en.wikipedia.org/wiki/Mercury_(planet)"},
    {2, IDS_BODY_VENUS, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/venusfact.html",
     "https://en.wikipedia.org/wiki/Venus"},
    {301, IDS_BODY_MOON, 1.035, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/moonfact.html",
     "https://en.wikipedia.org/wiki/Moon"},
    {4, IDS_BODY_MARS, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/marsfact.html",
     "https://en.wikipedia.org/wiki/Mars"},
    {5, IDS_BODY_JUPITER, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/jupiterfact.html",
     "https://en.wikipedia.org/wiki/Jupiter"},
    {6, IDS_BODY_SATURN, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/saturnfact.html",
     "https://en.wikipedia.org/wiki/Saturn"},
    {7, IDS_BODY_URANUS, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/uranusfact.html",
     "https://en.wikipedia.org/wiki/Uranus"},
    {8, IDS_BODY_NEPTUNE, 1.0, "https://nssdc.gsfc.nasa.gov/planetary/factsheet/neptunefact.html",
     "https://en.wikipedia.org/wiki/Neptune"},
};

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The (north, west, up) rows of the site's local frame on the kernel's Earth
// ellipsoid: up the ellipsoid normal at the surface point (altitude 0), west
// = up x (0, 0, 1) normalised, north = west x up. At a pole up x z vanishes;
// west is then taken as its limit along the site's meridian, (sin lon, -cos
// lon, 0). Under SpiceLock; a SPICE failure is left pending.
void LocalFrame(const GeodeticPosition& site, const SpiceEarthShape& shape, double frame[3][3])
{
    double point[3] = {0.0, 0.0, 0.0};
    georec_c(site.GetLongitude(), site.GetLatitude(), 0.0, shape.radiiKm[0], shape.flattening, point);
    double up[3] = {0.0, 0.0, 1.0};
    surfnm_c(shape.radiiKm[0], shape.radiiKm[1], shape.radiiKm[2], point, up);
    const double axis[3] = {0.0, 0.0, 1.0};
    double west[3] = {0.0, 0.0, 0.0};
    ucrss_c(up, axis, west);
    if (west[0] == 0.0 && west[1] == 0.0 && west[2] == 0.0) {
        west[0] = std::sin(site.GetLongitude());
        west[1] = -std::cos(site.GetLongitude());
    }
    double north[3];
    ucrss_c(west, up, north);
    for (int i = 0; i < 3; ++i) {
        frame[0][i] = north[i];
        frame[1][i] = west[i];
        frame[2][i] = up[i];
    }
}

// Elevation and azimuth (radians) of a vector given in the local frame:
// elevation = latitude, azimuth = -longitude of reclat_c.
void LocalAngles(const double frame[3][3], const double vector[3], double& elevation, double& azimuth)
{
    double local[3];
    mxv_c(frame, vector, local);
    double radius = 0.0, longitude = 0.0, latitude = 0.0;
    reclat_c(local, &radius, &longitude, &latitude);
    elevation = latitude;
    azimuth = -longitude;
}

// Ephemeris time and the Julian date as the SPICE layer read it (six
// decimals). Under SpiceLock.
bool JulianDateToEtRounded(double julianDate, double& et, double& usedJulianDate)
{
    const std::string text = StrFormat("JD %f", julianDate);
    str2et_c(text.c_str(), &et);
    if (failed_c())
        return false;
    return ParseDouble(std::string_view(text).substr(3), usedJulianDate);
}

// Apparent geocentric J2000 position (km) of a SPICE target. Under SpiceLock.
bool ApparentJ2000(const char* target, double et, double positionKm[3])
{
    double lightTime = 0.0;
    spkpos_c(target, et, "J2000", "LT+S", "EARTH", positionKm, &lightTime);
    return !failed_c();
}

void Rotate(const double m[3][3], const double in[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
}

// EquatorialToHorizontal's rotation and the inputs it was built for; only
// touched under SpiceLock.
struct HorizonRotationCache {
    bool valid = false;
    double julianDate = 0.0, longitude = 0.0, latitude = 0.0;
    double rotation[3][3] = {};
    bool failureReported = false;
};

HorizonRotationCache& HorizonCache()
{
    static HorizonRotationCache cache;
    return cache;
}

} // namespace

std::span<const SPICEBodyRow> SPICEBodyTable()
{
    return kBodyTable;
}

const SPICEBodyRow* FindSPICEBodyRow(int32_t naifId)
{
    for (const SPICEBodyRow& row : kBodyTable)
        if (row.naifId == naifId)
            return &row;
    return nullptr;
}

bool SpiceJulianDateToEt(double julianDate, double& et)
{
    SpiceLockGuard lock;
    double used = 0.0;
    return JulianDateToEtRounded(julianDate, et, used);
}

SPICEBody::SPICEBody()
{
    SetObjectId(MakeSPICEBodyId(0));
}

SPICEBody::SPICEBody(const SPICEBodyRow& row) : row_(row), target_(StrFormat("%d", row.naifId))
{
    SetName(LoadStringText(row.nameId));
    SetRangeRateStepSeconds(1000.0);
    SetObjectId(MakeSPICEBodyId(GetId()));
}

uint32_t SPICEBody::GetId() const
{
    if (row_.naifId < 0)
        return static_cast<uint32_t>(-static_cast<int64_t>(row_.naifId)) | 0x200000u;
    return static_cast<uint32_t>(row_.naifId);
}

void SPICEBody::FormatTooltipText(std::string& text, double longitudeDeg, double latitudeDeg, double altitudeM) const
{
    std::string longitude, latitude;
    FormatLongitude(longitudeDeg, longitude, 2, true);
    FormatLatitude(latitudeDeg, latitude, 2, true);
    double scaled = altitudeM / 1e6;
    int unit = IDS_UNIT_MM;
    if (altitudeM > 1e14) {
        scaled = altitudeM / 1e12;
        unit = IDS_UNIT_TM;
    } else if (altitudeM > 1e11) {
        scaled = altitudeM / 1e9;
        unit = IDS_UNIT_GM;
    }
    text = StrFormat("%s\n%s\n%s\n%1.1f %s", GetName().c_str(), longitude.c_str(), latitude.c_str(), scaled,
                     LoadStringText(unit));
}

void SPICEBody::FormatTooltipAtPosition(const GeodeticPosition& position, std::string& text) const
{
    FormatTooltipText(text, position.GetLongitudeDeg(), position.GetLatitudeDeg(), position.GetAltitude());
}

double SPICEBody::GetPeriodDays()
{
    return row_.periodDays;
}

double SPICEBody::GetPeriodMinutes()
{
    return row_.periodDays * 24.0 * 60.0;
}

bool SPICEBody::GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3])
{
    if (velocityKmPerSec != nullptr)
        velocityKmPerSec[0] = velocityKmPerSec[1] = velocityKmPerSec[2] = 0.0;
    return GetInertialPosition(julianDate, positionKm[0], positionKm[1], positionKm[2]);
}

bool SPICEBody::GetInertialPosition(double julianDate, double& xKm, double& yKm, double& zKm)
{
    SpiceLockGuard lock;
    double et = 0.0, used = 0.0, p[3];
    if (!JulianDateToEtRounded(julianDate, et, used) || !ApparentJ2000(target_.c_str(), et, p)) {
        ReportSpiceError(3, &inertialPositionReported_);
        return false;
    }
    xKm = p[0];
    yKm = p[1];
    zKm = p[2];
    return true;
}

namespace {

// The body's apparent position turned Earth-fixed (km). Under SpiceLock.
bool EarthFixedApparent(const std::string& target, double julianDate, double positionKm[3])
{
    double et = 0.0, used = 0.0, p[3];
    if (!JulianDateToEtRounded(julianDate, et, used) || !ApparentJ2000(target.c_str(), et, p))
        return false;
    double m[3][3];
    J2000ToEarthFixedMatrix(et, used, m);
    Rotate(m, p, positionKm);
    return true;
}

} // namespace

bool SPICEBody::GetGeodeticPosition(double julianDate, GeodeticPosition& position)
{
    double p[3];
    {
        SpiceLockGuard lock;
        if (!EarthFixedApparent(target_, julianDate, p)) {
            ReportSpiceError(3, &inertialPositionReported_);
            return false;
        }
    }
    return position.FromCartesian(0.0, p);
}

bool SPICEBody::GetRange(double julianDate, const GeodeticPosition& observer, double& rangeKm)
{
    double p[3];
    {
        SpiceLockGuard lock;
        if (!EarthFixedApparent(target_, julianDate, p)) {
            ReportSpiceError(3, &inertialPositionReported_);
            return false;
        }
    }
    double o[3];
    observer.ToCartesian(0.0, o);
    rangeKm = PointDistance(p, o);
    return true;
}

bool SPICEBody::GetEarthFixedPosition(double julianDate, double& longitude, double& latitude)
{
    SpiceLockGuard lock;
    const SpiceEarthShape shape = GetSpiceEarthShape();
    double sun[3];
    // The near point of the ellipsoid to the Sun has the Sun's own geodetic
    // longitude and latitude: the Sun lies on that point's normal.
    bool ok = EarthFixedApparent("SUN", julianDate, sun);
    if (ok) {
        double altitude = 0.0;
        recgeo_c(sun, shape.radiiKm[0], shape.flattening, &longitude, &latitude, &altitude);
        ok = !failed_c();
    }
    if (!ok) {
        ReportSpiceError(3, &subSolarPointReported_);
        return false;
    }
    return true;
}

bool SPICEBody::GetSunVectorFromSite(double et, const GeodeticPosition& site, double vectorKm[3])
{
    SpiceLockGuard lock;
    const SpiceEarthShape shape = GetSpiceEarthShape();
    double point[3] = {0.0, 0.0, 0.0}, sun[3], m[3][3];
    georec_c(site.GetLongitude(), site.GetLatitude(), 0.0, shape.radiiKm[0], shape.flattening, point);
    if (failed_c() || !ApparentJ2000("SUN", et, sun) || !J2000ToEarthFixedAtEt(et, m)) {
        ReportSpiceError(3, &sunVectorReported_);
        return false;
    }
    double fixed[3];
    Rotate(m, sun, fixed);
    for (int i = 0; i < 3; ++i)
        vectorKm[i] = fixed[i] - point[i];
    return true;
}

bool SPICEBody::GetLookAnglesFromSite(double julianDate, const GeodeticPosition& site, bool refraction,
                                      double& elevationDeg, double& azimuthDeg)
{
    SpiceLockGuard lock;
    double et = 0.0, used = 0.0;
    if (!JulianDateToEtRounded(julianDate, et, used)) {
        ReportSpiceError(3, &lookAnglesReported_);
        return false;
    }
    return ComputeLookAnglesAtEt(et, site, refraction, elevationDeg, azimuthDeg);
}

bool SPICEBody::ComputeLookAnglesAtEt(double et, const GeodeticPosition& site, bool refraction,
                                      double& elevationDeg, double& azimuthDeg)
{
    SpiceLockGuard lock;
    double v[3];
    if (!GetSunVectorFromSite(et, site, v))
        return false;
    double frame[3][3];
    LocalFrame(site, GetSpiceEarthShape(), frame);
    double elevation = 0.0, azimuth = 0.0;
    LocalAngles(frame, v, elevation, azimuth);
    if (failed_c()) {
        ReportSpiceError(3, &lookAnglesReported_);
        return false;
    }
    elevationDeg = elevation * dpr_c();
    azimuthDeg = azimuth * dpr_c();
    if (refraction)
        elevationDeg += AtmosphericRefraction(elevationDeg);
    return true;
}

bool EquatorialToHorizontal(double rightAscension, double declination, double siteLongitude, double siteLatitude,
                            double julianDate, bool refraction, double& elevation, double& azimuth)
{
    // A direction or site that is not a number has no place in the sky.
    if (!std::isfinite(rightAscension) || !std::isfinite(declination) || !std::isfinite(siteLongitude) ||
        !std::isfinite(siteLatitude))
        return false;
    SpiceLockGuard lock;
    HorizonRotationCache& cache = HorizonCache();
    if (!cache.valid || julianDate != cache.julianDate || siteLongitude != cache.longitude ||
        siteLatitude != cache.latitude) {
        cache.valid = false;
        double et = 0.0, used = 0.0;
        bool ok = JulianDateToEtRounded(julianDate, et, used);
        if (ok) {
            double earthFixed[3][3], local[3][3];
            J2000ToEarthFixedMatrix(et, used, earthFixed);
            LocalFrame(GeodeticPosition(siteLongitude, siteLatitude, 0.0), GetSpiceEarthShape(), local);
            mxm_c(local, earthFixed, cache.rotation);
            ok = !failed_c();
        }
        if (!ok) {
            ReportSpiceError(3, &cache.failureReported);
            return false;
        }
        cache.julianDate = julianDate;
        cache.longitude = siteLongitude;
        cache.latitude = siteLatitude;
        cache.valid = true;
    }
    double direction[3];
    radrec_c(1.0, rightAscension, declination, direction);
    LocalAngles(cache.rotation, direction, elevation, azimuth);
    if (refraction)
        elevation += AtmosphericRefraction(elevation * kDegreesPerRadian) * kRadiansPerDegree;
    return true;
}
