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

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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

// Julian dates from here on are written with six decimals (about 0.09 s);
// beyond this one (or not a number) they go through the text as written.
constexpr double kLargestRoundedJulianDate = 1e9;

// The Julian date to six decimals, the value "%f" writes (an exact tie
// aside): its whole days and the millionths of a day after them.
struct MicrodayDate {
    double whole = 0.0;
    double micro = 0.0; // 0 .. 999999

    double JulianDate() const { return whole + micro / 1e6; }
};

MicrodayDate RoundToMicroday(double julianDate)
{
    MicrodayDate date;
    date.whole = std::floor(julianDate);
    date.micro = std::nearbyint((julianDate - date.whole) * 1e6);
    if (date.micro >= 1e6) {
        date.whole += 1.0;
        date.micro -= 1e6;
    }
    return date;
}

double MicrodayJulianDate(double julianDate)
{
    return RoundToMicroday(julianDate).JulianDate();
}

// Ephemeris time and the Julian date as the SPICE layer read it (six
// decimals). Under SpiceLock.
bool JulianDateToEtRounded(double julianDate, double& et, double& usedJulianDate)
{
    if (!(std::fabs(julianDate) < kLargestRoundedJulianDate)) {
        const std::string text = StrFormat("JD %f", julianDate);
        str2et_c(text.c_str(), &et);
        if (failed_c())
            return false;
        return ParseDouble(std::string_view(text).substr(3), usedJulianDate);
    }
    const double used = MicrodayJulianDate(julianDate);
    char text[40] = "JD ";
    const std::to_chars_result written =
        std::to_chars(text + 3, text + sizeof text - 1, used, std::chars_format::fixed, 6);
    if (written.ec != std::errc())
        return false;
    *written.ptr = '\0';
    str2et_c(text, &et);
    if (failed_c())
        return false;
    usedJulianDate = used;
    return true;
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

// EquatorialToHorizontal's rotation and the inputs and kernels it was built
// for; only touched under SpiceLock.
struct HorizonRotationCache {
    unsigned kernelGeneration = 0;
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
    // The Earth's rotation at the date as read (UT1 = UTC), not at the UTC
    // that the ephemeris time converts back to: the same instant, without
    // a second conversion.
    const SpiceEarthShape shape = GetSpiceEarthShape();
    double point[3] = {0.0, 0.0, 0.0}, sun[3];
    georec_c(site.GetLongitude(), site.GetLatitude(), 0.0, shape.radiiKm[0], shape.flattening, point);
    if (failed_c() || !ApparentJ2000("SUN", et, sun)) {
        ReportSpiceError(3, &sunVectorReported_);
        return false;
    }
    double m[3][3], fixed[3], v[3];
    J2000ToEarthFixedMatrix(et, used, m);
    Rotate(m, sun, fixed);
    for (int i = 0; i < 3; ++i)
        v[i] = fixed[i] - point[i];
    return AnglesInSiteFrame(site, shape, v, refraction, elevationDeg, azimuthDeg);
}

bool SPICEBody::ComputeLookAnglesAtEt(double et, const GeodeticPosition& site, bool refraction,
                                      double& elevationDeg, double& azimuthDeg)
{
    SpiceLockGuard lock;
    double v[3];
    if (!GetSunVectorFromSite(et, site, v))
        return false;
    return AnglesInSiteFrame(site, GetSpiceEarthShape(), v, refraction, elevationDeg, azimuthDeg);
}

bool SPICEBody::AnglesInSiteFrame(const GeodeticPosition& site, const SpiceEarthShape& shape, const double vectorKm[3],
                                  bool refraction, double& elevationDeg, double& azimuthDeg)
{
    double frame[3][3];
    LocalFrame(site, shape, frame);
    double elevation = 0.0, azimuth = 0.0;
    LocalAngles(frame, vectorKm, elevation, azimuth);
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
    if (cache.kernelGeneration != SpiceKernelGeneration()) {
        cache = HorizonRotationCache{};
        cache.kernelGeneration = SpiceKernelGeneration();
    }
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

// ---- SunLookAngleSeries -------------------------------------------------------

namespace {

constexpr double kNodeStepSeconds = 3600.0;
// The Sun's apparent position is smooth enough for hourly cubic
// interpolation (fourth differences of the hourly positions stay under
// 1.2e-4 km from 1975 to 2055, an interpolation error of 3e-6 km), except
// where the ephemeris' records of the Earth join, with jumps of up to a few
// metres. A fourth difference over 3e-4 km marks such a joint: around it each
// time takes the Sun from the SPICE layer. A smaller jump, left in, moves the
// Sun by under 3e-4 km, 1.2e-10 degrees.
constexpr double kSunFourthDifferenceKm = 3e-4;
constexpr double kJ2000JulianDate = 2451545.0;
constexpr double kSecondsPerDay = 86400.0;
// A UTC day whose two midnights lie further from 86400 s apart than this
// holds a leap second (the periodic term moves them by under 3e-5 s).
constexpr double kLeapSecondTolerance = 0.5;
// Ephemeris times the series takes on (a little over 300,000 years).
constexpr double kLargestSeriesEt = 1e13;

} // namespace

SunLookAngleSeries::SunLookAngleSeries(SPICEBody& body, const GeodeticPosition& site, bool refraction)
    : body_(body), site_(site), refraction_(refraction)
{
    if (!std::isfinite(site.GetLongitude()) || !std::isfinite(site.GetLatitude()))
        return;
    SpiceLockGuard lock;
    const SpiceEarthShape shape = GetSpiceEarthShape();
    georec_c(site.GetLongitude(), site.GetLatitude(), 0.0, shape.radiiKm[0], shape.flattening, pointKm_);
    if (!failed_c())
        LocalFrame(site, shape, frame_);
    if (failed_c()) {
        // The plain calls meet the same failure and log it.
        ReportSpiceError(0, nullptr);
        return;
    }
    usable_ = true;
}

const SunLookAngleSeries::Node& SunLookAngleSeries::NodeAt(int64_t index)
{
    Node& node = nodes_[static_cast<size_t>(index & (kNodeSlots - 1))];
    if (node.filled && node.index == index)
        return node;
    node = Node();
    node.filled = true;
    node.index = index;
    const double et = static_cast<double>(index) * kNodeStepSeconds;
    J2000ToTrueOfDateMatrix(et, node.precessionNutation, node.equationOfEquinoxesRad);
    SpiceLockGuard lock;
    node.sunOk = ApparentJ2000("SUN", et, node.sunJ2000Km);
    if (!node.sunOk)
        ReportSpiceError(0, nullptr); // the times around take the Sun one by one
    return node;
}

const SunLookAngleSeries::Day& SunLookAngleSeries::DayAt(int64_t number)
{
    Day& day = days_[static_cast<size_t>(number & (kDaySlots - 1))];
    if (day.filled && day.number == number)
        return day;
    day = Day();
    day.filled = true;
    day.number = number;
    const double midnight = static_cast<double>(number) - 0.5;
    SpiceLockGuard lock;
    double used = 0.0;
    if (!JulianDateToEtRounded(midnight, day.et0, used) || !JulianDateToEtRounded(midnight + 1.0, day.et1, used)) {
        ReportSpiceError(0, nullptr);
        return day;
    }
    day.linear = std::fabs(day.et1 - day.et0 - kSecondsPerDay) < kLeapSecondTolerance;
    return day;
}

void SunLookAngleSeries::Interpolate(double et, double precessionNutation[3][3], double& equationOfEquinoxesRad,
                                     double sunJ2000Km[3], bool& sunInterpolated)
{
    const double fi = std::floor(et / kNodeStepSeconds);
    const int64_t i = static_cast<int64_t>(fi);
    // 0..1 between nodes i and i + 1 (the subtraction is exact).
    const double u = (et - fi * kNodeStepSeconds) / kNodeStepSeconds;
    // Nodes i-2 .. i+2: the last four interpolate, all five test the Sun.
    const Node* n[5];
    for (int k = 0; k < 5; ++k)
        n[k] = &NodeAt(i - 2 + k);
    // Lagrange weights of nodes i-1, i, i+1, i+2.
    const double w[4] = {-u * (u - 1.0) * (u - 2.0) / 6.0, (u + 1.0) * (u - 1.0) * (u - 2.0) / 2.0,
                         -(u + 1.0) * u * (u - 2.0) / 2.0, (u + 1.0) * u * (u - 1.0) / 6.0};
    const auto at = [&](auto value) {
        return w[0] * value(*n[1]) + w[1] * value(*n[2]) + w[2] * value(*n[3]) + w[3] * value(*n[4]);
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            precessionNutation[r][c] = at([&](const Node& node) { return node.precessionNutation[r][c]; });
    equationOfEquinoxesRad = at([](const Node& node) { return node.equationOfEquinoxesRad; });

    sunInterpolated = n[0]->sunOk && n[1]->sunOk && n[2]->sunOk && n[3]->sunOk && n[4]->sunOk;
    for (int c = 0; c < 3 && sunInterpolated; ++c) {
        // A joint of the ephemeris' records anywhere among the five nodes
        // shows as a fourth difference of at least the jump.
        const double fourth = n[0]->sunJ2000Km[c] - 4.0 * n[1]->sunJ2000Km[c] + 6.0 * n[2]->sunJ2000Km[c] -
                              4.0 * n[3]->sunJ2000Km[c] + n[4]->sunJ2000Km[c];
        sunInterpolated = std::fabs(fourth) <= kSunFourthDifferenceKm;
    }
    if (sunInterpolated)
        for (int c = 0; c < 3; ++c)
            sunJ2000Km[c] = at([&](const Node& node) { return node.sunJ2000Km[c]; });
}

bool SunLookAngleSeries::Angles(double et, double ut1JulianDate, double& elevationDeg, double& azimuthDeg)
{
    double np[3][3], ee = 0.0, sun[3];
    bool sunInterpolated = false;
    Interpolate(et, np, ee, sun, sunInterpolated);
    if (!sunInterpolated) {
        SpiceLockGuard lock;
        if (!ApparentJ2000("SUN", et, sun)) {
            // The plain call meets the failure again and logs it.
            ReportSpiceError(0, nullptr);
            return false;
        }
    }
    double trueOfDate[3];
    Rotate(np, sun, trueOfDate);
    const double g = GreenwichSiderealAngle(ut1JulianDate, ee);
    const double c = std::cos(g), s = std::sin(g);
    // R3(g) from the true equator and equinox to the Earth-fixed axes, then
    // from the site's surface point.
    const double v[3] = {c * trueOfDate[0] + s * trueOfDate[1] - pointKm_[0],
                         -s * trueOfDate[0] + c * trueOfDate[1] - pointKm_[1], trueOfDate[2] - pointKm_[2]};
    double elevation = 0.0, azimuth = 0.0;
    LocalAngles(frame_, v, elevation, azimuth);
    elevationDeg = elevation * dpr_c();
    azimuthDeg = azimuth * dpr_c();
    if (refraction_)
        elevationDeg += AtmosphericRefraction(elevationDeg);
    return true;
}

bool SunLookAngleSeries::AtJulianDate(double julianDate, double& elevationDeg, double& azimuthDeg)
{
    if (usable_ && std::fabs(julianDate) < kLargestRoundedJulianDate) {
        const MicrodayDate date = RoundToMicroday(julianDate);
        // The fraction of the UTC day as the SPICE layer reads "JD w.f":
        // from the text's digits, not from the Julian date as one number
        // (whose last bit is 40 us).
        double dayFraction = date.micro / 1e6 + 0.5;
        double dayNumber = date.whole;
        if (dayFraction >= 1.0) {
            dayFraction -= 1.0;
            dayNumber += 1.0;
        }
        const Day& day = DayAt(static_cast<int64_t>(dayNumber));
        if (day.linear) {
            const double et = day.et0 + dayFraction * (day.et1 - day.et0);
            if (Angles(et, date.JulianDate(), elevationDeg, azimuthDeg))
                return true;
        }
    }
    return body_.GetLookAnglesFromSite(julianDate, site_, refraction_, elevationDeg, azimuthDeg);
}

bool SunLookAngleSeries::AtEt(double et, double& elevationDeg, double& azimuthDeg)
{
    if (usable_ && std::fabs(et) < kLargestSeriesEt) {
        // UTC lies about a minute behind; the day is found from there.
        double dayNumber = std::floor(kJ2000JulianDate + et / kSecondsPerDay + 0.5);
        const Day* day = &DayAt(static_cast<int64_t>(dayNumber));
        if (day->linear && et < day->et0) {
            dayNumber -= 1.0;
            day = &DayAt(static_cast<int64_t>(dayNumber));
        } else if (day->linear && et >= day->et1) {
            dayNumber += 1.0;
            day = &DayAt(static_cast<int64_t>(dayNumber));
        }
        if (day->linear && et >= day->et0 && et < day->et1) {
            const double ut1 = (dayNumber - 0.5) + (et - day->et0) / (day->et1 - day->et0);
            if (Angles(et, ut1, elevationDeg, azimuthDeg))
                return true;
        }
    }
    return body_.ComputeLookAnglesAtEt(et, site_, refraction_, elevationDeg, azimuthDeg);
}
