/*
 * Computes what a search script reads from the current satellite and holds the table that
 * describes those properties. Some getters hand on orbital elements, at most changing their unit.
 * Others work out a position, eclipse state or view at time_, and the obs group also uses
 * observer_. Position, LookAngles and NextPass do the shared work and report failure, which the
 * getters turn into zero or false. Nothing is cached, so a changed time, observer, refraction
 * setting or satellite shows in the next read, and each read pays for its own calculation.
 */
#include "script/SatelliteDispatch.h"

#include "model/objects/Satellite.h"
#include "model/search/Eclipse.h"
#include "model/search/PassSearch.h"

#include <cmath>

namespace {

// Subtracted from the apogee and perigee radii, so those heights depend on the orbit's radius
// alone and not on the latitude below the satellite.
constexpr double kScriptEarthRadiusKm = 6378.137;

using T = ScriptPropertyType;
// The help strings are shown beside the names in the search page's choice.
constexpr ScriptProperty kProperties[kScriptPropertyCount] = {
    {"classification", T::String, "Classification letter of the element set"},
    {"yearOfLaunch", T::Short, "Launch year from the international designator"},
    {"launchInYear", T::Short, "Launch number within the launch year"},
    {"epochYear", T::Short, "Year of the element epoch"},
    {"epochDay", T::Double, "Day of year of the element epoch with its fraction"},
    {"pieceOfLaunch", T::String, "Piece letters of the international designator"},
    {"revolutionNumberAtEpoch", T::Long, "Revolution number at the epoch"},
    {"ephemerisType", T::Short, "Ephemeris type of the element set"},
    {"elementNumber", T::Short, "Element set number"},
    {"semiMajorAxis", T::Double, "Semi-major axis, km"},
    {"apogee", T::Double, "Apogee height above the equator, km"},
    {"perigee", T::Double, "Perigee height above the equator, km"},
    {"altitudeChange", T::Double, "Change of the semi-major axis, m per day"},
    {"firstTimeDerivative", T::Double, "First derivative of the mean motion, rev/day^2"},
    {"secondTimeDerivative", T::Double, "Second derivative of the mean motion, rev/day^3"},
    {"decayRate", T::Double, "B* drag term"},
    {"inclination", T::Double, "Inclination, degrees"},
    {"ascendingNode", T::Double, "Right ascension of the ascending node, degrees"},
    {"eccentricity", T::Double, "Eccentricity"},
    {"argumentOfPerigee", T::Double, "Argument of perigee, degrees"},
    {"meanAnomaly", T::Double, "Mean anomaly, degrees"},
    {"meanMotion", T::Double, "Mean motion, revolutions per day"},
    {"age", T::Double, "Age of the satellite, years"},
    {"ageOfGP", T::Long, "Whole days since the element epoch"},
    {"ageOfTLE", T::Long, "Whole days since the element epoch"},
    {"identifier", T::Long, "Catalog number"},
    {"name", T::String, "Name"},
    {"nameNSSDC", T::String, "International designator (NSSDC Id)"},
    {"orbitalPeriod", T::Double, "Orbital period, minutes"},
    {"revolutionNumber", T::Long, "Revolution number now"},
    {"inEclipse", T::Bool, "In the Earth's umbra or penumbra now"},
    {"inUmbralEclipse", T::Bool, "In the Earth's umbra now"},
    {"altitude", T::Double, "Height above the ellipsoid now, km"},
    {"longitude", T::Double, "Longitude of the sub-satellite point now, whole degrees 0-359"},
    {"latitude", T::Double, "Latitude of the sub-satellite point now, whole degrees"},
    {"obsAltitude", T::Double, "Elevation from the default centre now, degrees"},
    {"obsAzimuth", T::Double, "Azimuth from the default centre now, degrees"},
    {"obsRange", T::Double, "Distance from the default centre now, km"},
    {"obsRangeRate", T::Double, "Range rate from the default centre now, km/s"},
    {"obsPassStart", T::Double, "Minutes until the next pass starts"},
    {"obsPassEnd", T::Double, "Minutes until the next pass ends"},
    {"obsPassDuration", T::Double, "Length of the next pass, minutes"},
    {"obsPassMaxElevation", T::Double, "Highest elevation of the next pass, degrees"},
    {"obsVisible", T::Bool, "Above the default centre's horizon now"},
    {"isDebris", T::Bool, "Rocket body or debris"},
};

// fromStdString reads the bytes as UTF-8.
QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// " DEB" or " R/B" counts when it ends the name or is followed by "(" or " (".
bool MarkerTest(const std::string& name, const char* marker)
{
    // Only the first occurrence of the marker is looked at; what follows it decides.
    const std::size_t at = name.find(marker);
    if (at == std::string::npos)
        return false;
    const std::string rest = name.substr(at + std::char_traits<char>::length(marker));
    // With " DEB", "ABC DEB" leaves nothing and "ABC DEB (2)" leaves " (2)", so both count; "ABC
    // DEBUT" leaves "UT" and does not. The empty test must come first, because front() needs a
    // character.
    return rest.empty() || rest.rfind(" (", 0) == 0 || rest.front() == '(';
}

} // namespace

// The pointer carries no length, so callers count with kScriptPropertyCount. That constant also
// sizes the array: an entry too many does not compile, but one too few leaves a last entry with
// null texts.
const ScriptProperty* ScriptProperties() { return kProperties; }

double ScriptLongitude(double longitudeDeg)
{
    const int whole = static_cast<int>(std::trunc(longitudeDeg));
    // The % operator keeps the sign of its left side, so a full turn is added first: -75.6 is cut
    // to -75 and becomes 285, and 360 becomes 0. One turn is enough for longitudes down to -360.
    return static_cast<double>((whole + 360) % 360);
}

// Cutting toward zero makes -33.9 into -33, and everything between -1 and 1 counts as the equator.
double ScriptLatitude(double latitudeDeg) { return std::trunc(latitudeDeg); }

bool ScriptIsDebris(int objectType, const std::string& name)
{
    if (objectType == Satellite::kTypeRocketBody || objectType == Satellite::kTypeDebris)
        return true;
    // A known type settles the question, so an object of any other known type is not debris even
    // if its name ends in " DEB". Only the unknown type goes on to the name.
    if (objectType != Satellite::kTypeUnknown)
        return false;
    std::string trimmed = name;
    // Trailing blanks would stop a marker from counting as the end of the name. The cast is needed
    // because isspace is undefined for negative char values.
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.pop_back();
    return MarkerTest(trimmed, " DEB") || MarkerTest(trimmed, " R/B");
}

QString SatelliteDispatch::GetClassification() const
{
    return satellite_ ? ToQString(satellite_->GetClassification()) : QString();
}
int SatelliteDispatch::GetYearOfLaunch() const { return satellite_ ? satellite_->GetLaunchYear() : 0; }
int SatelliteDispatch::GetLaunchInYear() const { return satellite_ ? satellite_->GetLaunchNumber() : 0; }
int SatelliteDispatch::GetEpochYear() const { return satellite_ ? satellite_->GetEpochYear() : 0; }
double SatelliteDispatch::GetEpochDay() const { return satellite_ ? satellite_->GetEpochDayOfYear() : 0.0; }
QString SatelliteDispatch::GetPieceOfLaunch() const
{
    return satellite_ ? ToQString(satellite_->GetLaunchPiece()) : QString();
}
int SatelliteDispatch::GetRevolutionNumberAtEpoch() const { return satellite_ ? satellite_->GetRevolutionAtEpoch() : 0; }
int SatelliteDispatch::GetEphemerisType() const { return satellite_ ? satellite_->GetEphemerisType() : 0; }
int SatelliteDispatch::GetElementNumber() const { return satellite_ ? satellite_->GetElementSetNumber() : 0; }
// The satellite gives metres and the script gets kilometres: 7000000 becomes 7000.
double SatelliteDispatch::GetSemiMajorAxis() const { return satellite_ ? satellite_->GetSemiMajorAxis() / 1000.0 : 0.0; }
double SatelliteDispatch::GetApogee() const
{
    return satellite_ ? satellite_->GetApogeeRadius() / 1000.0 - kScriptEarthRadiusKm : 0.0;
}
double SatelliteDispatch::GetPerigee() const
{
    // A perigee radius of 6778137 m gives 6778.137 - 6378.137 = 400 km.
    return satellite_ ? satellite_->GetPerigeeRadius() / 1000.0 - kScriptEarthRadiusKm : 0.0;
}
// Handed on without the division by 1000, as the table promises metres per day.
double SatelliteDispatch::GetAltitudeChange() const { return satellite_ ? satellite_->GetAltitudeChangePerDay() : 0.0; }
double SatelliteDispatch::GetFirstTimeDerivative() const
{
    return satellite_ ? satellite_->GetMeanMotionFirstDerivative() : 0.0;
}
double SatelliteDispatch::GetSecondTimeDerivative() const
{
    return satellite_ ? satellite_->GetMeanMotionSecondDerivative() : 0.0;
}
double SatelliteDispatch::GetDecayRate() const { return satellite_ ? satellite_->GetBStar() : 0.0; }
double SatelliteDispatch::GetInclination() const { return satellite_ ? satellite_->GetInclination() : 0.0; }
double SatelliteDispatch::GetAscendingNode() const { return satellite_ ? satellite_->GetRightAscension() : 0.0; }
double SatelliteDispatch::GetEccentricity() const { return satellite_ ? satellite_->GetEccentricity() : 0.0; }
double SatelliteDispatch::GetArgumentOfPerigee() const { return satellite_ ? satellite_->GetArgumentOfPerigee() : 0.0; }
double SatelliteDispatch::GetMeanAnomaly() const { return satellite_ ? satellite_->GetMeanAnomaly() : 0.0; }
double SatelliteDispatch::GetMeanMotion() const { return satellite_ ? satellite_->GetMeanMotion() : 0.0; }
double SatelliteDispatch::GetAge() const { return satellite_ ? satellite_->GetAgeYears() : 0.0; }
int SatelliteDispatch::GetAgeOfGP() const
{
    // Truncation counts completed days: 2.9 gives 2. GetAgeOfTLE returns the same number. No time
    // is passed in, unlike in GetRevolutionNumber, which hands over time_.
    return satellite_ ? static_cast<int>(std::trunc(satellite_->GetAgeOfElementsDays())) : 0;
}
int SatelliteDispatch::GetIdentifier() const { return satellite_ ? static_cast<int>(satellite_->GetId()) : 0; }
QString SatelliteDispatch::GetName() const { return satellite_ ? ToQString(satellite_->GetName()) : QString(); }
QString SatelliteDispatch::GetNameNSSDC() const
{
    return satellite_ ? ToQString(satellite_->GetInternationalDesignator()) : QString();
}
double SatelliteDispatch::GetOrbitalPeriod() const { return satellite_ ? satellite_->GetPeriodMinutes() : 0.0; }
int SatelliteDispatch::GetRevolutionNumber() const { return satellite_ ? satellite_->GetRevolutionNumber(time_) : 0; }
bool SatelliteDispatch::GetInEclipse() const
{
    if (!satellite_)
        return false;
    // State 1 is the umbra, as GetInUmbralEclipse tests it, and 2 is the penumbra; any other state
    // answers false.
    const int state = SatelliteEclipseState(*satellite_, time_);
    return state == 1 || state == 2;
}
bool SatelliteDispatch::GetInUmbralEclipse() const
{
    return satellite_ && SatelliteEclipseState(*satellite_, time_) == 1;
}

// False without a satellite or when no position can be computed; callers then answer 0.0 and do
// not read `position`. A script cannot tell that 0.0 from a real zero.
bool SatelliteDispatch::Position(GeodeticPosition& position) const
{
    return satellite_ && satellite_->GetGeodeticPosition(time_, position);
}
double SatelliteDispatch::GetAltitude() const
{
    GeodeticPosition p;
    return Position(p) ? p.GetAltitudeKm() : 0.0;
}
double SatelliteDispatch::GetLongitude() const
{
    GeodeticPosition p;
    return Position(p) ? ScriptLongitude(p.GetLongitudeDeg()) : 0.0;
}
double SatelliteDispatch::GetLatitude() const
{
    GeodeticPosition p;
    return Position(p) ? ScriptLatitude(p.GetLatitudeDeg()) : 0.0;
}

// On failure the result keeps its defaults, both angles 0.0 and `valid` false. GetObsAltitude and
// GetObsAzimuth pass those zeros on, while GetObsVisible needs the flag.
SatelliteDispatch::Look SatelliteDispatch::LookAngles() const
{
    Look look;
    if (satellite_) {
        // Locals keep anything a failed call may have written out of the result.
        double elevation = 0.0, azimuth = 0.0;
        if (satellite_->GetLookAngles(time_, observer_, elevation, azimuth, refraction_)) {
            look.valid = true;
            look.elevation = elevation;
            look.azimuth = azimuth;
        }
    }
    return look;
}
double SatelliteDispatch::GetObsAltitude() const { return LookAngles().elevation; }
double SatelliteDispatch::GetObsAzimuth() const { return LookAngles().azimuth; }
double SatelliteDispatch::GetObsRange() const
{
    RangeInformation range;
    // The call must succeed and also mark its result valid, otherwise the answer is 0.0. The
    // refraction setting is not used here, unlike for the angles.
    return satellite_ && satellite_->GetRangeRate(time_, observer_, range) && range.valid ? range.rangeKm : 0.0;
}
double SatelliteDispatch::GetObsRangeRate() const
{
    RangeInformation range;
    // Same call and same tests as in GetObsRange, so the two properties fall back to 0.0 together.
    return satellite_ && satellite_->GetRangeRate(time_, observer_, range) && range.valid ? range.rangeRateKmPerSec
                                                                                          : 0.0;
}

// Shared by the four pass getters. Each call runs a new search, so a script that reads all four
// properties searches four times.
bool SatelliteDispatch::NextPass(double& startMin, double& endMin, double& maxElevation) const
{
    // Zeroed before the first return, because three of the getters ignore the result and pass on
    // whatever stands here.
    startMin = endMin = maxElevation = 0.0;
    if (!satellite_)
        return false;
    PassInformation pass;
    if (!PassSearch(*satellite_).FindNextPass(observer_, time_, pass, refraction_, true) || !pass.found)
        return false;
    // The times are in days, and a day has 1440 minutes: a start 0.25 days after time_ gives 360.
    // Nothing is clamped, so a start before time_ would come out negative.
    startMin = (pass.aosTime - time_) * 1440.0;
    endMin = (pass.losTime - time_) * 1440.0;
    maxElevation = pass.culminationElevation;
    return true;
}
double SatelliteDispatch::GetObsPassStart() const
{
    // Left uninitialised because NextPass sets all three on every path. 0.0 is therefore also the
    // answer when no pass is found.
    double s, e, m;
    NextPass(s, e, m);
    return s;
}
double SatelliteDispatch::GetObsPassEnd() const
{
    double s, e, m;
    NextPass(s, e, m);
    return e;
}
double SatelliteDispatch::GetObsPassDuration() const
{
    double s, e, m;
    // The length is the difference of two offsets from the same time_: a pass from minute 360 to
    // minute 372 lasts 12.
    return NextPass(s, e, m) ? e - s : 0.0;
}
double SatelliteDispatch::GetObsPassMaxElevation() const
{
    double s, e, m;
    NextPass(s, e, m);
    return m;
}
bool SatelliteDispatch::GetObsVisible() const
{
    const Look look = LookAngles();
    // The flag is needed because a failed calculation leaves the elevation at 0.0, which would
    // pass as on the horizon. An elevation of exactly 0 counts as visible.
    return look.valid && look.elevation >= 0.0;
}
bool SatelliteDispatch::GetIsDebris() const
{
    // The null test comes first, as both arguments are read from the satellite.
    return satellite_ && ScriptIsDebris(satellite_->GetObjectType(), satellite_->GetName());
}
