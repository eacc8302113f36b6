#pragma once
// The Sun, the Moon and the planets as trackable objects whose positions come
// from the SPICE layer (platform/spice) and the program's kernels.
//
// Positions: apparent (light time and stellar aberration, "LT+S") geocentric
// J2000 vectors in km. Earth-fixed forms (geodetic position, sub-solar point,
// site-to-Sun vector, look angles, EquatorialToHorizontal) turn them with the
// precession-nutation and apparent sidereal time of model/BodyFrames.h, not
// with the sidereal time alone nor with the kernel's low-accuracy IAU_EARTH
// rotation. Times at the interface are Julian dates in UTC, used to six
// decimals (about 0.09 s), or ephemeris times (TDB seconds past J2000) where a
// name says "Et". Angles are degrees unless a name says radians.
//
// Like the base class, a body writes no identifier or revolution text
// (FormatId, FormatRevolutionNumber), has eccentricity 0, revolution number 0
// and eclipse state 0.
//
// Threads: every operation may run on any thread; each one that calls the
// SPICE layer holds SpiceLock for its whole computation. A failure returns
// false and is logged once per body and computation (61678).

#include "model/astro/GeodeticPosition.h"
#include "model/objects/TrackableObject.h"

#include <cstdint>
#include <span>
#include <string>

struct SpiceEarthShape;

// One row of the static body table.
struct SPICEBodyRow {
    int32_t naifId = 0;
    int32_t nameId = 0;       // string-table id of the display name
    double periodDays = 0.0;  // apparent period of the daily motion across the sky
    const char* nssdcUrl = ""; // fact sheet
    const char* encyclopediaUrl = "";
};

// The nine rows in table order: Sun, Mercury, Venus, Moon, Mars, Jupiter,
// Saturn, Uranus, Neptune (planets as their system barycentres, NAIF 1..8).
std::span<const SPICEBodyRow> SPICEBodyTable();
// The row of a NAIF id, or null.
const SPICEBodyRow* FindSPICEBodyRow(int32_t naifId);

class SPICEBody : public TrackableObject {
public:
    // An empty row (no name, id 0, period 0).
    SPICEBody();
    // The row's values; the name from the string table; range-rate step 1000 s.
    explicit SPICEBody(const SPICEBodyRow& row);

    // The NAIF id; a negative id gives its absolute value with bit 21 set.
    uint32_t GetId() const override;
    // Name, longitude and latitude (2 decimals, hemisphere letter) and the
    // altitude (metres) as "%1.1f" in Tm above 1e14 m, Gm above 1e11 m, else Mm.
    void FormatTooltipText(std::string& text, double longitudeDeg, double latitudeDeg,
                           double altitudeM) const override;
    double GetPeriodDays() override;
    double GetPeriodMinutes() override;
    // Fills only the position (km, J2000, apparent geocentric); the velocity,
    // when asked for, is set to 0.
    bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) override;
    // The apparent geocentric position turned Earth-fixed (see the top), on the
    // WGS-84 ellipsoid.
    bool GetGeodeticPosition(double julianDate, GeodeticPosition& position) override;
    // Distance (km) from the observer's Earth-fixed position to the body's.
    bool GetRange(double julianDate, const GeodeticPosition& observer, double& rangeKm) override;

    // The Sun's elevation and azimuth (degrees; azimuth from north towards
    // east in -180..180) seen from the site, whatever body is asked. With
    // refraction the elevation includes AtmosphericRefraction.
    virtual bool GetLookAnglesFromSite(double julianDate, const GeodeticPosition& site, bool refraction,
                                       double& elevationDeg, double& azimuthDeg);
    // The sub-solar point (radians), whatever body is asked.
    virtual bool GetEarthFixedPosition(double julianDate, double& longitude, double& latitude);
    // Apparent geocentric J2000 position (km).
    virtual bool GetInertialPosition(double julianDate, double& xKm, double& yKm, double& zKm);
    // Earth-fixed vector (km) from the site's surface point (altitude 0 on the
    // kernel's Earth ellipsoid) to the Sun's apparent position.
    virtual bool GetSunVectorFromSite(double et, const GeodeticPosition& site, double vectorKm[3]);

    // GetLookAnglesFromSite at an ephemeris time.
    bool ComputeLookAnglesAtEt(double et, const GeodeticPosition& site, bool refraction, double& elevationDeg,
                               double& azimuthDeg);

    int32_t GetNaifId() const { return row_.naifId; }
    int32_t GetNameId() const { return row_.nameId; }
    // The SPICE target name: the NAIF id as decimal text.
    const std::string& GetTargetName() const { return target_; }
    std::string GetNssdcUrl() const { return row_.nssdcUrl; }
    std::string GetEncyclopediaUrl() const { return row_.encyclopediaUrl; }

    // The tooltip for a position a view cached for this body (its instance's).
    void FormatTooltipAtPosition(const GeodeticPosition& position, std::string& text) const;

protected:
    ~SPICEBody() override = default;

    // Report-once flags, one per computation; read and written under SpiceLock.
    bool riseTransitSetReported_ = false;
    bool subSolarPointReported_ = false;
    bool inertialPositionReported_ = false;
    bool lookAnglesReported_ = false;
    bool sunVectorReported_ = false;

private:
    // Elevation and azimuth (degrees) of an Earth-fixed vector seen from the
    // site; called under SpiceLock.
    bool AnglesInSiteFrame(const GeodeticPosition& site, const SpiceEarthShape& shape, const double vectorKm[3],
                           bool refraction, double& elevationDeg, double& azimuthDeg);

    SPICEBodyRow row_;
    std::string target_;
};

// The Sun's look angles from one site at many times near each other (a day's
// samples, a rise or set search): SPICEBody::GetLookAnglesFromSite and
// ComputeLookAnglesAtEt at a fraction of their cost.
//  - Built once: the site's surface point and local frame.
//  - Per hour of ephemeris time (a node), the full computation: the Sun's
//    apparent position, the precession-nutation matrix and the equation of
//    the equinoxes. Between nodes they come from cubic (four-node Lagrange)
//    interpolation, good to 3e-6 km for the Sun and far better for the
//    rest. Where the ephemeris' records join (jumps of metres that no
//    interpolation across them follows; they show in the nodes' fourth
//    differences) each time takes the Sun from the SPICE layer.
//  - Per time: the sidereal angle and the turn into the site's frame.
//  - UTC and ephemeris time convert linearly within a UTC day between the
//    SPICE layer's values at its two midnights (the periodic TDB - TT term
//    bends by under 1e-7 s in a day).
// AtJulianDate agrees with GetLookAnglesFromSite within 1e-9 degrees (the
// same rounded date and Earth rotation; 2e-10 degrees at most by the
// bounds above). AtEt takes the UTC of the instant from the day's line
// where ComputeLookAnglesAtEt writes and reads it back as a Julian date,
// which rounds it to 40 us: the two differ by up to 2e-7 degrees. A day
// holding a leap second, a time outside the ephemeris, a site or time that
// is not finite: the plain call answers instead, so the series fails
// exactly where it fails and its failure is logged as usual.
//
// Threads: a series belongs to one thread at a time; it holds SpiceLock while
// it reads the Sun's position or a day's midnights. The body must outlive it.
class SunLookAngleSeries {
public:
    SunLookAngleSeries(SPICEBody& body, const GeodeticPosition& site, bool refraction);
    SunLookAngleSeries(const SunLookAngleSeries&) = delete;
    SunLookAngleSeries& operator=(const SunLookAngleSeries&) = delete;

    // GetLookAnglesFromSite(julianDate, site, refraction, ...).
    bool AtJulianDate(double julianDate, double& elevationDeg, double& azimuthDeg);
    // ComputeLookAnglesAtEt(et, site, refraction, ...).
    bool AtEt(double et, double& elevationDeg, double& azimuthDeg);

    const GeodeticPosition& GetSite() const { return site_; }
    bool GetRefraction() const { return refraction_; }

private:
    struct Node {
        bool filled = false;
        bool sunOk = false;
        int64_t index = 0;
        double precessionNutation[3][3] = {};
        double equationOfEquinoxesRad = 0.0;
        double sunJ2000Km[3] = {0.0, 0.0, 0.0}; // apparent, geocentric
    };
    // The UTC day that starts at Julian date number - 0.5.
    struct Day {
        bool filled = false;
        bool linear = false; // false: the SPICE layer failed, or a leap second
        int64_t number = 0;
        double et0 = 0.0, et1 = 0.0;
    };
    static constexpr int kNodeSlots = 64; // direct-mapped by node index
    static constexpr int kDaySlots = 8;

    const Node& NodeAt(int64_t index);
    const Day& DayAt(int64_t number);
    void Interpolate(double et, double precessionNutation[3][3], double& equationOfEquinoxesRad, double sunJ2000Km[3],
                     bool& sunInterpolated);
    bool Angles(double et, double ut1JulianDate, double& elevationDeg, double& azimuthDeg);

    SPICEBody& body_;
    GeodeticPosition site_;
    bool refraction_;
    bool usable_ = false; // a finite site on a loaded Earth shape
    double pointKm_[3] = {0.0, 0.0, 0.0};
    double frame_[3][3] = {};
    Node nodes_[kNodeSlots];
    Day days_[kDaySlots];
};

// The ephemeris time of a Julian date (UTC) written "JD %f" (C locale). Takes
// SpiceLock; false leaves the SPICE failure pending for the caller, who should
// hold SpiceLock around both calls.
bool SpiceJulianDateToEt(double julianDate, double& et);

// Elevation and azimuth (radians; azimuth from north towards east in -pi..pi)
// of a direction given by J2000 right ascension and declination (radians) seen
// from the site (longitude, latitude in radians) at a Julian date (UTC). With
// refraction the elevation includes AtmosphericRefraction. The rotation is
// kept between calls with the same date and site. A failure is logged once
// per process; a direction or site that is not finite gives false silently.
bool EquatorialToHorizontal(double rightAscension, double declination, double siteLongitude, double siteLatitude,
                            double julianDate, bool refraction, double& elevation, double& azimuth);
