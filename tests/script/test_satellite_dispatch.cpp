// The script object "s": every property against the engine's accessor with
// the conversion the property applies, the whole-degree and height rules,
// the debris test, the empty values without a satellite and the order of the
// property table.

#include "script_fixtures.h"

#include "model/astro/TimeHelpers.h"
#include "model/search/PassSearch.h"
#include "model/search/Eclipse.h"
#include "script/SatelliteDispatch.h"

#include <QMetaProperty>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

using namespace scripttest;

// Compares two routes to the same value: SatelliteDispatch read by property name through Qt's
// meta-object system, and Expected(), which calls the engine itself and applies the unit and
// rounding rules. Both routes must get the same satellite, time and observer, which Inputs carries
// to the helpers. ScriptProperties() is the common list: its names look up the property, the entry
// in Expected() and the empty value without a satellite. The other tests compare with fixed
// numbers, so an error shared by both routes can still show.
constexpr double kJd = 2460311.0; // 2024-01-02 12:00 UTC
const GeodeticPosition kObserver(0.1, 0.9, 100.0);

// Passed by value, but s is a reference: every copy works on the same satellite, so the shared
// pointer that owns it has to outlive the call.
struct Inputs {
    Satellite& s;
    double jd;
    GeodeticPosition observer;
};

GeodeticPosition Where(Inputs in)
{
    GeodeticPosition p;
    in.s.GetGeodeticPosition(in.jd, p);
    return p;
}
double Elevation(Inputs in, bool* valid = nullptr)
{
    double el = 0, az = 0;
    const bool ok = in.s.GetLookAngles(in.jd, in.observer, el, az, false);
    if (valid)
        *valid = ok;
    return ok ? el : 0.0;
}
double Azimuth(Inputs in)
{
    double el = 0, az = 0;
    return in.s.GetLookAngles(in.jd, in.observer, el, az, false) ? az : 0.0;
}
RangeInformation Range(Inputs in)
{
    RangeInformation r;
    in.s.GetRangeRate(in.jd, in.observer, r);
    return r;
}
// Clears found when the search reports failure, so the pass properties need to test p.found alone.
// The times are Julian dates: a start 0.25 day after jd becomes 0.25 * 1440 = 360 minutes in
// obsPassStart.
PassInformation Pass(Inputs in)
{
    PassInformation pass;
    if (!PassSearch(in.s).FindNextPass(in.observer, in.jd, pass, false, true))
        pass.found = false;
    return pass;
}

// What each property must give, from the engine directly.
const std::map<std::string, std::function<QVariant(Inputs)>>& Expected()
{
    // Built once, on the first call. The engine gives orbit radii in metres, the properties
    // kilometres, with apogee and perigee as heights above the equatorial radius: 6778137 m
    // becomes 6778.137 - 6378.137 = 400 km. The type put into each QVariant matters too, since it
    // chooses how EveryPropertyIsTheEngineValue compares.
    static const std::map<std::string, std::function<QVariant(Inputs)>> table = {
        {"classification", [](Inputs i) { return QVariant(QString::fromStdString(i.s.GetClassification())); }},
        {"yearOfLaunch", [](Inputs i) { return QVariant(i.s.GetLaunchYear()); }},
        {"launchInYear", [](Inputs i) { return QVariant(i.s.GetLaunchNumber()); }},
        {"epochYear", [](Inputs i) { return QVariant(i.s.GetEpochYear()); }},
        {"epochDay", [](Inputs i) { return QVariant(i.s.GetEpochDayOfYear()); }},
        {"pieceOfLaunch", [](Inputs i) { return QVariant(QString::fromStdString(i.s.GetLaunchPiece())); }},
        {"revolutionNumberAtEpoch", [](Inputs i) { return QVariant(i.s.GetRevolutionAtEpoch()); }},
        {"ephemerisType", [](Inputs i) { return QVariant(i.s.GetEphemerisType()); }},
        {"elementNumber", [](Inputs i) { return QVariant(i.s.GetElementSetNumber()); }},
        {"semiMajorAxis", [](Inputs i) { return QVariant(i.s.GetSemiMajorAxis() / 1000.0); }},
        {"apogee", [](Inputs i) { return QVariant(i.s.GetApogeeRadius() / 1000.0 - 6378.137); }},
        {"perigee", [](Inputs i) { return QVariant(i.s.GetPerigeeRadius() / 1000.0 - 6378.137); }},
        {"altitudeChange", [](Inputs i) { return QVariant(i.s.GetAltitudeChangePerDay()); }},
        {"firstTimeDerivative", [](Inputs i) { return QVariant(i.s.GetMeanMotionFirstDerivative()); }},
        {"secondTimeDerivative", [](Inputs i) { return QVariant(i.s.GetMeanMotionSecondDerivative()); }},
        {"decayRate", [](Inputs i) { return QVariant(i.s.GetBStar()); }},
        {"inclination", [](Inputs i) { return QVariant(i.s.GetInclination()); }},
        {"ascendingNode", [](Inputs i) { return QVariant(i.s.GetRightAscension()); }},
        {"eccentricity", [](Inputs i) { return QVariant(i.s.GetEccentricity()); }},
        {"argumentOfPerigee", [](Inputs i) { return QVariant(i.s.GetArgumentOfPerigee()); }},
        {"meanAnomaly", [](Inputs i) { return QVariant(i.s.GetMeanAnomaly()); }},
        {"meanMotion", [](Inputs i) { return QVariant(i.s.GetMeanMotion()); }},
        {"age", [](Inputs i) { return QVariant(double(i.s.GetAgeYears())); }},
        {"ageOfGP", [](Inputs i) { return QVariant(int(std::trunc(i.s.GetAgeOfElementsDays()))); }},
        {"ageOfTLE", [](Inputs i) { return QVariant(int(std::trunc(i.s.GetAgeOfElementsDays()))); }},
        {"identifier", [](Inputs i) { return QVariant(int(i.s.GetId())); }},
        {"name", [](Inputs i) { return QVariant(QString::fromStdString(i.s.GetName())); }},
        {"nameNSSDC", [](Inputs i) { return QVariant(QString::fromStdString(i.s.GetInternationalDesignator())); }},
        {"orbitalPeriod", [](Inputs i) { return QVariant(i.s.GetPeriodMinutes()); }},
        {"revolutionNumber", [](Inputs i) { return QVariant(i.s.GetRevolutionNumber(i.jd)); }},
        {"inEclipse", [](Inputs i) { const int e = SatelliteEclipseState(i.s,
                                                                         i.jd); return QVariant(e == 1 || e == 2); }},
        {"inUmbralEclipse", [](Inputs i) { return QVariant(SatelliteEclipseState(i.s, i.jd) == 1); }},
        {"altitude", [](Inputs i) { return QVariant(Where(i).GetAltitudeKm()); }},
        {"longitude",
         [](Inputs i) { return QVariant(double((int(std::trunc(Where(i).GetLongitudeDeg())) + 360) % 360)); }},
        {"latitude", [](Inputs i) { return QVariant(std::trunc(Where(i).GetLatitudeDeg())); }},
        {"obsAltitude", [](Inputs i) { return QVariant(Elevation(i)); }},
        {"obsAzimuth", [](Inputs i) { return QVariant(Azimuth(i)); }},
        {"obsRange", [](Inputs i) { return QVariant(Range(i).rangeKm); }},
        {"obsRangeRate", [](Inputs i) { return QVariant(Range(i).rangeRateKmPerSec); }},
        {"obsPassStart",
         [](Inputs i) { const auto p = Pass(i); return QVariant(p.found ? (p.aosTime - i.jd) * 1440.0 : 0.0); }},
        {"obsPassEnd",
         [](Inputs i) { const auto p = Pass(i); return QVariant(p.found ? (p.losTime - i.jd) * 1440.0 : 0.0); }},
        {"obsPassDuration",
         [](Inputs i) { const auto p = Pass(i); return QVariant(p.found ? (p.losTime - p.aosTime) * 1440.0 : 0.0); }},
        {"obsPassMaxElevation",
         [](Inputs i) { const auto p = Pass(i); return QVariant(p.found ? p.culminationElevation : 0.0); }},
        {"obsVisible",
         [](Inputs i) { bool ok = false; const double el = Elevation(i, &ok); return QVariant(ok && el >= 0.0); }},
        {"isDebris", [](Inputs i) {
             // A shorter rule than that of ScriptIsDebris: it looks for " DEB" whatever the type
             // is and ignores "R/B" in the name. It is enough for kFixtures, where the rocket body
             // has type 2 and the fragment has " DEB" in its name. A fixture of type 1 named
             // "COSMOS DEB" would need the full rule here.
             const int type = i.s.GetObjectType();
             return QVariant(type == 2 || type == 3 || i.s.GetName().find(" DEB") != std::string::npos);
         }},
    };
    return table;
}

TEST(SatelliteDispatch, ThePropertiesFollowTheTableInOrder)
{
    SatelliteDispatch object;
    const QMetaObject* meta = object.metaObject();
    // Skips the inherited properties, such as QObject's objectName, so that index 0 of the table
    // meets the first property declared by SatelliteDispatch itself.
    const int first = meta->propertyOffset();
    // Stops the test here on a mismatch, because the loop below uses the table's count to index
    // the meta-object.
    ASSERT_EQ(meta->propertyCount() - first, int(kScriptPropertyCount));
    for (std::size_t i = 0; i < kScriptPropertyCount; ++i) {
        const QMetaProperty property = meta->property(first + int(i));
        EXPECT_STREQ(property.name(), ScriptProperties()[i].name) << "id " << i + 1;
        EXPECT_FALSE(property.isWritable()) << property.name();
        // The next test looks names up with at(), which throws for a missing key; a new property
        // without an entry in Expected() is reported here by name.
        EXPECT_TRUE(Expected().count(property.name())) << property.name();
        EXPECT_NE(std::string(ScriptProperties()[i].help), "") << property.name();
    }
}

TEST(SatelliteDispatch, EveryPropertyIsTheEngineValue)
{
    // The object is declared after the shared pointer and so destroyed before it; the raw pointer
    // given to SetSatellite stays valid for the object's whole life.
    for (const Fixture& fixture : kFixtures) {
        CSharedPtr<Satellite> satellite = Make(fixture);
        ASSERT_TRUE(satellite) << fixture.label;
        SatelliteDispatch object;
        object.SetTime(kJd);
        object.SetObserverPosition(kObserver);
        object.SetSatellite(satellite.Get());
        const Inputs inputs{*satellite, kJd, kObserver};
        for (std::size_t i = 0; i < kScriptPropertyCount; ++i) {
            const char* name = ScriptProperties()[i].name;
            const QVariant got = object.property(name);
            const QVariant want = Expected().at(name)(inputs);
            // The tolerance is absolute up to 1 and relative above: 1e-9 for an eccentricity,
            // about 4.2e-5 km for a semi-major axis of 42164 km. Integers, booleans and strings
            // must agree exactly as text.
            if (want.typeId() == QMetaType::Double)
                EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-9 * std::max(1.0, std::fabs(want.toDouble())))
                    << fixture.label << " " << name;
            else
                EXPECT_EQ(got.toString(), want.toString()) << fixture.label << " " << name;
        }
    }
}

// Checks the sense of the values against wide bounds in kilometres. For the Molniya-like set,
// 2.006 revolutions a day give a semi-major axis near 26560 km; with eccentricity 0.72 the perigee
// is about 1060 km up and the apogee about 39300 km, inside 100 to 45000. No observer is set, as
// none of these values depends on one.
TEST(SatelliteDispatch, KindsOfSatelliteReadAsExpected)
{
    struct Case {
        // Index into kFixtures, so reordering that array or inserting before its end changes which
        // satellite a case describes.
        std::size_t fixture;
        bool retrograde;
        bool debris;
        double minPerigee, maxApogee;
    };
    const Case cases[] = {
        {0, false, false, 300, 500},     {1, false, false, 35000, 36500}, {2, false, false, 100, 45000},
        {3, true, true, 0, 2000},        {4, true, true, 0, 2000},
    };
    for (const Case& c : cases) {
        CSharedPtr<Satellite> satellite = Make(kFixtures[c.fixture]);
        SatelliteDispatch object;
        object.SetTime(kJd);
        object.SetSatellite(satellite.Get());
        EXPECT_EQ(object.GetInclination() > 90, c.retrograde) << kFixtures[c.fixture].label;
        EXPECT_EQ(object.GetIsDebris(), c.debris) << kFixtures[c.fixture].label;
        EXPECT_GE(object.GetPerigee(), c.minPerigee) << kFixtures[c.fixture].label;
        EXPECT_LE(object.GetApogee(), c.maxApogee) << kFixtures[c.fixture].label;
    }
}

TEST(SatelliteDispatch, TheAgeCountsFromTheDesignatorsLaunchYear)
{
    // No catalogue data: the launch year comes from the designator alone.
    const struct {
        std::size_t fixture;
        int launchYear;
    } cases[] = {{0, 1998}, {1, 2010}, {2, 1990}};
    // The expected age is a difference of calendar years taken from the computer's clock, not from
    // kJd, so no time is set on the object. With the clock in 2025, a launch in 1998 gives 27,
    // whatever the month.
    SystemTime now;
    JulianDateToSystemTime(now, CurrentJulianDate());
    for (const auto& c : cases) {
        CSharedPtr<Satellite> satellite = Make(kFixtures[c.fixture]);
        SatelliteDispatch object;
        object.SetSatellite(satellite.Get());
        EXPECT_EQ(object.GetAge(), static_cast<double>(now.year - c.launchYear)) << kFixtures[c.fixture].label;
    }
}

TEST(SatelliteDispatch, WholeDegreesOfTheSubSatellitePoint)
{
    // Truncation towards zero comes first, then the wrap into 0 to 359: -179.6 becomes -179 and
    // then 181. Rounding down instead would turn -0.4 into 359 rather than 0.
    const struct {
        double in, longitude;
    } longitudes[] = {{-0.4, 0}, {-179.6, 181}, {179.6, 179}, {0.0, 0}, {-1.0, 359}, {359.9, 359}};
    for (const auto& c : longitudes)
        EXPECT_EQ(ScriptLongitude(c.in), c.longitude) << c.in;
    // Latitude is cut towards zero as well but keeps its sign: -51.7 gives -51, where rounding
    // down would give -52. For -0.2 a result of negative zero also passes, as it compares equal to
    // 0.
    const struct {
        double in, latitude;
    } latitudes[] = {{-51.7, -51}, {51.7, 51}, {-0.2, 0}, {89.99, 89}};
    for (const auto& c : latitudes)
        EXPECT_EQ(ScriptLatitude(c.in), c.latitude) << c.in;
}

TEST(SatelliteDispatch, ACircularOrbitFourHundredKilometresUpHasThatApogeeAndPerigee)
{
    // a = 6778.137 km: n = sqrt(mu / a^3) in revolutions per day.
    const double a = 6778.137;
    // With a in kilometres and mu in km^3/s^2 the root is in radians per second; the factor makes
    // it about 15.56 revolutions per day, a period of some 92.6 minutes.
    const double n = std::sqrt(398600.8 / (a * a * a)) * 86400.0 / (2 * M_PI);
    char omm[256];
    std::snprintf(omm, sizeof omm, "2000-001A,2024-01-01T12:00:00.000000,%.10f,0,51.6,0,0,0,999,1,0,0,0", n);
    // Fixture keeps only a pointer to the omm buffer, so the buffer must stay in scope until Make
    // has copied its text into the XML entry.
    const Fixture circular{"circular", 11111, "CIRCULAR", omm, 1};
    CSharedPtr<Satellite> satellite = Make(circular);
    ASSERT_TRUE(satellite);
    SatelliteDispatch object;
    object.SetSatellite(satellite.Get());
    EXPECT_NEAR(object.GetApogee(), 400.0, 2.0);
    EXPECT_NEAR(object.GetPerigee(), 400.0, 2.0);
    // Much tighter than the 2 km above: with eccentricity 0, a(1 + e) and a(1 - e) are the same
    // radius, whatever value the engine derives for a.
    EXPECT_NEAR(object.GetApogee(), object.GetPerigee(), 1e-9);
}

// Types 2 and 3 are debris under any name, and types 1 and 4 are not, even with DEB or R/B in the
// name. Only type 0 leaves the decision to the name: the mark needs a blank before it and may be
// followed by blanks or a bracketed suffix. A " DEB" that begins a longer word is not made good by
// a later " DEB", but a later " R/B" still counts.
TEST(SatelliteDispatch, DebrisByTypeAndByName)
{
    const struct {
        int type;
        const char* name;
        bool debris;
    } cases[] = {
        {2, "ANYTHING", true},
        {3, "PIECE", true},
        {1, "COSMOS DEB", false},
        {4, "STATION R/B", false},
        {0, "FENGYUN 1C DEB", true},
        {0, "FENGYUN 1C DEB   ", true},
        {0, "COSMOS 2251 DEB (X)", true},
        {0, "SL-8 R/B(2)", true},
        {0, "THOR DEB(3)", true},
        {0, "COSMOS DEBRIS DEB", false},
        {0, "DEB", false},
        {0, "SAT R/BX", false},
        {0, "COSMOS DEBRIS R/B", true},
        {0, "PLAIN", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptIsDebris(c.type, c.name), c.debris) << c.type << " '" << c.name << "'";
}

TEST(SatelliteDispatch, WithoutASatelliteEveryPropertyIsEmpty)
{
    SatelliteDispatch object;
    object.SetTime(kJd);
    for (std::size_t i = 0; i < kScriptPropertyCount; ++i) {
        const ScriptProperty& p = ScriptProperties()[i];
        const QVariant value = object.property(p.name);
        switch (p.type) {
        case ScriptPropertyType::String: EXPECT_TRUE(value.toString().isEmpty()) << p.name; break;
        case ScriptPropertyType::Bool: EXPECT_FALSE(value.toBool()) << p.name; break;
        default: EXPECT_EQ(value.toDouble(), 0.0) << p.name; break;
        }
    }
    EXPECT_EQ(object.GetIdentifier(), 0);
}

} // namespace
