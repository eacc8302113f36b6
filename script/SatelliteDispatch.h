#pragma once
// The object the script engine shows as "s": 45 read-only properties of the
// current satellite at the search time, seen from the search observer. Every
// read recomputes its value; without a satellite each property answers the
// empty value of its type. The property order is the table's order
// (ScriptProperties()), which gives each property its 1-based id.
//
// One thread: the evaluator's (the satellite is not counted; the caller keeps
// it alive while it is set).

#include "model/astro/GeodeticPosition.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <string>

class Satellite;

enum class ScriptPropertyType { String, Short, Long, Double, Bool };

struct ScriptProperty {
    const char* name;
    ScriptPropertyType type;
    const char* help;
};

// The 45 properties in dispatch order (id = index + 1).
const ScriptProperty* ScriptProperties();
inline constexpr std::size_t kScriptPropertyCount = 45;

// Whole degrees of a sub-satellite point: longitude truncated toward zero and
// taken into 0..359, latitude truncated toward zero.
double ScriptLongitude(double longitudeDeg);
double ScriptLatitude(double latitudeDeg);
// The debris test by object type, and by name for type 0.
bool ScriptIsDebris(int objectType, const std::string& name);

class SatelliteDispatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString classification READ GetClassification)
    Q_PROPERTY(int yearOfLaunch READ GetYearOfLaunch)
    Q_PROPERTY(int launchInYear READ GetLaunchInYear)
    Q_PROPERTY(int epochYear READ GetEpochYear)
    Q_PROPERTY(double epochDay READ GetEpochDay)
    Q_PROPERTY(QString pieceOfLaunch READ GetPieceOfLaunch)
    Q_PROPERTY(int revolutionNumberAtEpoch READ GetRevolutionNumberAtEpoch)
    Q_PROPERTY(int ephemerisType READ GetEphemerisType)
    Q_PROPERTY(int elementNumber READ GetElementNumber)
    Q_PROPERTY(double semiMajorAxis READ GetSemiMajorAxis)
    Q_PROPERTY(double apogee READ GetApogee)
    Q_PROPERTY(double perigee READ GetPerigee)
    Q_PROPERTY(double altitudeChange READ GetAltitudeChange)
    Q_PROPERTY(double firstTimeDerivative READ GetFirstTimeDerivative)
    Q_PROPERTY(double secondTimeDerivative READ GetSecondTimeDerivative)
    Q_PROPERTY(double decayRate READ GetDecayRate)
    Q_PROPERTY(double inclination READ GetInclination)
    Q_PROPERTY(double ascendingNode READ GetAscendingNode)
    Q_PROPERTY(double eccentricity READ GetEccentricity)
    Q_PROPERTY(double argumentOfPerigee READ GetArgumentOfPerigee)
    Q_PROPERTY(double meanAnomaly READ GetMeanAnomaly)
    Q_PROPERTY(double meanMotion READ GetMeanMotion)
    Q_PROPERTY(double age READ GetAge)
    Q_PROPERTY(int ageOfGP READ GetAgeOfGP)
    Q_PROPERTY(int ageOfTLE READ GetAgeOfTLE)
    Q_PROPERTY(int identifier READ GetIdentifier)
    Q_PROPERTY(QString name READ GetName)
    Q_PROPERTY(QString nameNSSDC READ GetNameNSSDC)
    Q_PROPERTY(double orbitalPeriod READ GetOrbitalPeriod)
    Q_PROPERTY(int revolutionNumber READ GetRevolutionNumber)
    Q_PROPERTY(bool inEclipse READ GetInEclipse)
    Q_PROPERTY(bool inUmbralEclipse READ GetInUmbralEclipse)
    Q_PROPERTY(double altitude READ GetAltitude)
    Q_PROPERTY(double longitude READ GetLongitude)
    Q_PROPERTY(double latitude READ GetLatitude)
    Q_PROPERTY(double obsAltitude READ GetObsAltitude)
    Q_PROPERTY(double obsAzimuth READ GetObsAzimuth)
    Q_PROPERTY(double obsRange READ GetObsRange)
    Q_PROPERTY(double obsRangeRate READ GetObsRangeRate)
    Q_PROPERTY(double obsPassStart READ GetObsPassStart)
    Q_PROPERTY(double obsPassEnd READ GetObsPassEnd)
    Q_PROPERTY(double obsPassDuration READ GetObsPassDuration)
    Q_PROPERTY(double obsPassMaxElevation READ GetObsPassMaxElevation)
    Q_PROPERTY(bool obsVisible READ GetObsVisible)
    Q_PROPERTY(bool isDebris READ GetIsDebris)

public:
    explicit SatelliteDispatch(QObject* parent = nullptr) : QObject(parent) {}

    void SetTime(double julianDate) { time_ = julianDate; }
    void SetObserverPosition(const GeodeticPosition& observer) { observer_ = observer; }
    void SetRefraction(bool on) { refraction_ = on; }
    void SetSatellite(Satellite* satellite) { satellite_ = satellite; }
    Satellite* GetSatellite() const { return satellite_; }
    double GetTime() const { return time_; }

    QString GetClassification() const;
    int GetYearOfLaunch() const;
    int GetLaunchInYear() const;
    int GetEpochYear() const;
    double GetEpochDay() const;
    QString GetPieceOfLaunch() const;
    int GetRevolutionNumberAtEpoch() const;
    int GetEphemerisType() const;
    int GetElementNumber() const;
    double GetSemiMajorAxis() const;
    double GetApogee() const;
    double GetPerigee() const;
    double GetAltitudeChange() const;
    double GetFirstTimeDerivative() const;
    double GetSecondTimeDerivative() const;
    double GetDecayRate() const;
    double GetInclination() const;
    double GetAscendingNode() const;
    double GetEccentricity() const;
    double GetArgumentOfPerigee() const;
    double GetMeanAnomaly() const;
    double GetMeanMotion() const;
    double GetAge() const;
    int GetAgeOfGP() const;
    int GetAgeOfTLE() const { return GetAgeOfGP(); }
    int GetIdentifier() const;
    QString GetName() const;
    QString GetNameNSSDC() const;
    double GetOrbitalPeriod() const;
    int GetRevolutionNumber() const;
    bool GetInEclipse() const;
    bool GetInUmbralEclipse() const;
    double GetAltitude() const;
    double GetLongitude() const;
    double GetLatitude() const;
    double GetObsAltitude() const;
    double GetObsAzimuth() const;
    double GetObsRange() const;
    double GetObsRangeRate() const;
    double GetObsPassStart() const;
    double GetObsPassEnd() const;
    double GetObsPassDuration() const;
    double GetObsPassMaxElevation() const;
    bool GetObsVisible() const;
    bool GetIsDebris() const;

private:
    struct Look {
        bool valid = false;
        double elevation = 0.0;
        double azimuth = 0.0;
    };
    Look LookAngles() const;
    // The pass found from the search time; not found without one.
    bool NextPass(double& startMin, double& endMin, double& maxElevation) const;
    bool Position(GeodeticPosition& position) const;

    GeodeticPosition observer_;
    Satellite* satellite_ = nullptr;
    double time_ = 0.0;
    bool refraction_ = false;
};
