#pragma once
// Places on or above the Earth on the WGS-84 ellipsoid, and their conversion to
// and from Earth-fixed and inertial Cartesian coordinates.
//
// GeodeticPosition is a plain value: longitude and latitude in radians (east
// and north positive), altitude in metres above the ellipsoid. Inertial
// coordinates are turned into Earth-fixed ones about the z axis by the
// Greenwich mean sidereal angle alone (no precession, nutation or polar
// motion): the frame of the SGP4 output to this level of detail.
//
// No state is shared; any thread may use these functions on its own values.

#include <pugixml.hpp>

// WGS-84 (NIMA TR8350.2) and the angle factors used throughout the engine.
constexpr double kEquatorialRadiusKm = 6378.137;
constexpr double kPolarRadiusKm = 6356.752314245179;
constexpr double kEccentricitySquared = 0.0066943799901413165;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// One turn in radians: the engine's one definition.
constexpr double kTwoPi = 6.283185307179586;
// b / a, 0.99664718933525...
constexpr double kAxisRatio = kPolarRadiusKm / kEquatorialRadiusKm;

// Earth-fixed x, y, z (km) -> geodetic longitude, latitude (radians) and
// altitude (metres). Iterates tan(lat) = (z + e^2 N sin^3 lat) / (r - e^2 N
// cos^3 lat), N the prime-vertical radius, from lat = atan(z / ((1 - e^2) r))
// until it changes by at most 1e-9 rad or 10 passes. On the polar axis the
// latitude is +-90 degrees and the altitude |z| - b; the Earth's centre gives
// longitude 0, latitude 0 and altitude -a; NaN coordinates give NaN results.
// Always returns true.
bool EcefToGeodetic(double& longitude, double& latitude, double& altitudeM, double xKm, double yKm, double zKm);
// The same in closed form, for the many samples of a search that only sizes
// its steps by the result: Bowring's formula (Survey Review 23, 1976), the
// latitude from the parametric latitude in one step, sines and cosines from
// their ratios. From low orbits to beyond the geostationary one it agrees
// with EcefToGeodetic within 1e-8 rad and half a metre at about a quarter of
// its cost. On the polar axis and at the centre it is EcefToGeodetic.
void EcefToGeodeticClosedForm(double& longitude, double& latitude, double& altitudeM, double xKm, double yKm,
                              double zKm);

// Geodetic longitude, latitude (radians) and altitude (km, not metres) ->
// Earth-fixed x, y, z (km): x = cos lon cos lat (N + h), y = sin lon cos lat
// (N + h), z = ((b/a)^2 N + h) sin lat.
void GeodeticToEcef(double longitude, double latitude, double altitudeKm, double& xKm, double& yKm, double& zKm);

class GeodeticPosition {
public:
    GeodeticPosition() = default;
    GeodeticPosition(double longitude, double latitude, double altitudeM)
        : longitude_(longitude), latitude_(latitude), altitude_(altitudeM)
    {
    }

    void Clear() { longitude_ = latitude_ = altitude_ = 0.0; }

    double GetLongitude() const { return longitude_; }  // radians
    double GetLatitude() const { return latitude_; }    // radians
    double GetAltitude() const { return altitude_; }    // metres
    double GetLongitudeDeg() const { return longitude_ * kRadiansToDegrees; }
    double GetLatitudeDeg() const { return latitude_ * kRadiansToDegrees; }
    double GetAltitudeKm() const { return altitude_ / 1000.0; }

    // Stored unchanged, without range checks.
    void SetLongitude(double radians) { longitude_ = radians; }
    void SetLatitude(double radians) { latitude_ = radians; }
    void SetAltitude(double metres) { altitude_ = metres; }
    void SetLongitudeDeg(double degrees) { longitude_ = degrees * kDegreesToRadians; }
    void SetLatitudeDeg(double degrees) { latitude_ = degrees * kDegreesToRadians; }
    void SetAltitudeKm(double km) { altitude_ = km * 1000.0; }

    // Exact comparison of all three fields; a NaN field makes positions unequal.
    bool operator==(const GeodeticPosition& other) const
    {
        return longitude_ == other.longitude_ && latitude_ == other.latitude_ && altitude_ == other.altitude_;
    }
    bool operator!=(const GeodeticPosition& other) const { return !(*this == other); }

    // Adds radians, then wraps once into [-pi, pi] (5 pi added to 0 gives 3 pi).
    void AddLongitude(double radians);
    void AddLongitudeDeg(double degrees);
    // Adds degrees; a positive change ending above 90 degrees stops at 90, a
    // negative one ending below -90 stops at -90.
    void AddLatitudeDeg(double degrees);
    // fmod into (-2 pi, 2 pi), then once into [-pi, pi].
    void NormalizeLongitude();
    // Brings the longitude into [start, start + 360] degrees (the map views use
    // their centre longitude - 180).
    void NormalizeLongitudeFrom(double startDeg);

    // Sets the position from x, y, z in km. julianDate > 0: the coordinates are
    // inertial (TEME, the SGP4 output's frame; other inertial frames are
    // treated alike) and the longitude is turned back by the Greenwich mean
    // sidereal time of that date (UTC taken as UT1); otherwise they are
    // Earth-fixed. Returns the result of EcefToGeodetic (true).
    bool FromCartesian(double julianDate, double xKm, double yKm, double zKm);
    bool FromCartesian(double julianDate, const double xyzKm[3]);
    // Earth-fixed x, y, z in km through EcefToGeodeticClosedForm.
    void FromEarthFixedClosedForm(const double xyzKm[3]);
    // x, y, z in km: Earth-fixed for julianDate <= 0, else inertial (the
    // longitude turned forward by the sidereal time, the sum not wrapped).
    void ToCartesian(double julianDate, double& xKm, double& yKm, double& zKm) const;
    void ToCartesian(double julianDate, double xyzKm[3]) const;

    // Read an attribute of an XML element as a double (C locale); the value
    // read, or the default when the attribute is missing, is stored in degrees
    // (longitude, latitude) or metres (altitude). True when the attribute was
    // there.
    bool ReadLongitudeDeg(const pugi::xml_node& element, const char* name, double defaultDeg);
    bool ReadLatitudeDeg(const pugi::xml_node& element, const char* name, double defaultDeg);
    bool ReadAltitude(const pugi::xml_node& element, const char* name, double defaultM);

private:
    double longitude_ = 0.0;
    double latitude_ = 0.0;
    double altitude_ = 0.0;
};
