/*
 * Turns a satellite's properties into display text, driven by one table of kinds and name ids.
 * SatelliteInfoValues walks that table and asks SatelliteInfoValue for each kind's text, so its
 * result lines up by position with SatelliteInfoRows. SatelliteInfoText then joins names and
 * values that the caller supplies in matching order.
 */
#include "editors/satellites/SatelliteInfoRows.h"

#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/objects/Satellite.h"

namespace {

// The equatorial Earth radius the altitudes are measured from, km.
constexpr double kEarthRadiusKm = 6378.137;

// The position here sets the display order, while the kind selects the case in SatelliteInfoValue.
// The two differ because the kinds have gaps: kind 10 is at index 6. A new row needs an entry here
// and a case there, or its value stays blank.
constexpr SatelliteInfoRow kRows[] = {
    {0, IDS_SATINFO_NAME},
    {1, IDS_SATINFO_CATALOG_NUMBER},
    {4, IDS_SATINFO_CLASSIFICATION},
    {5, IDS_SATINFO_LAUNCH_YEAR},
    {6, IDS_SATINFO_LAUNCH_NUMBER},
    {7, IDS_SATINFO_LAUNCH_PIECE},
    {10, IDS_SATINFO_MEAN_MOTION_DOT},
    {11, IDS_SATINFO_MEAN_MOTION_DDOT},
    {12, IDS_SATINFO_BSTAR},
    {13, IDS_SATINFO_EPHEMERIS_TYPE},
    {14, IDS_SATINFO_ELEMENT_NUMBER},
    {15, IDS_SATINFO_INCLINATION},
    {16, IDS_SATINFO_RIGHT_ASCENSION},
    {17, IDS_SATINFO_ECCENTRICITY},
    {18, IDS_SATINFO_ARGUMENT_OF_PERIGEE},
    {19, IDS_SATINFO_MEAN_ANOMALY},
    {20, IDS_SATINFO_MEAN_MOTION},
    {21, IDS_SATINFO_REVOLUTION_AT_EPOCH},
    {22, IDS_SATINFO_PERIOD},
    {23, IDS_SATINFO_MEAN_ALTITUDE},
    {24, IDS_SATINFO_APOGEE_ALTITUDE},
    {25, IDS_SATINFO_PERIGEE_ALTITUDE},
    {26, IDS_SATINFO_EPOCH_DATE},
    {27, IDS_SATINFO_EPOCH_AGE},
    {28, IDS_SATINFO_AGE},
    {29, IDS_SATINFO_ALTITUDE_CHANGE},
    {30, IDS_SATINFO_NSSDC_ID},
    {31, IDS_SATINFO_OBJECT_TYPE},
    {32, IDS_SATINFO_OWNER},
    {33, IDS_SATINFO_LAUNCH_DATE},
    {34, IDS_SATINFO_DECAY_DATE},
    {35, IDS_SATINFO_LAUNCH_SITE},
    {36, IDS_SATINFO_RADAR_CROSS_SECTION},
};

// "%d", or "-" for an unknown (below 1) launch year or number.
std::string PositiveOrDash(int value) { return value < 1 ? std::string("-") : StrFormat("%d", value); }

// A distance from the Earth's centre in metres as an altitude in km.
std::string AltitudeKm(double radiusMetres) { return StrFormat("%3.0f", radiusMetres / 1000.0 - kEarthRadiusKm); }

} // namespace

// The span views a constant array with static storage, so callers may keep it without copying.
std::span<const SatelliteInfoRow> SatelliteInfoRows() { return kRows; }

std::string SatelliteInfoValue(Satellite& satellite, int kind, double nowJulianDate)
{
    switch (kind) {
    case 0: return satellite.GetName();
    case 1: return StrFormat("%d", static_cast<int>(satellite.GetId()));
    case 4: return satellite.GetClassification();
    // A launch year of 0 gives "-", 1998 gives "1998".
    case 5: return PositiveOrDash(satellite.GetLaunchYear());
    case 6: return PositiveOrDash(satellite.GetLaunchNumber());
    case 7: return satellite.GetLaunchPiece().empty() ? std::string("-") : satellite.FormatLaunchPiece();
    // The precision fixes eight decimals; the width of 8 never pads, since even 0.00000000 takes
    // ten characters.
    case 10: return StrFormat("%8.8f", satellite.GetMeanMotionFirstDerivative());
    case 11: return StrFormat("%g", satellite.GetMeanMotionSecondDerivative());
    case 12: return StrFormat("%g", satellite.GetBStar());
    case 13: return StrFormat("%d", satellite.GetEphemerisType());
    case 14: return StrFormat("%d", satellite.GetElementSetNumber());
    case 15: return StrFormat("%4.4f", satellite.GetInclination());
    case 16: return StrFormat("%4.4f", satellite.GetRightAscension());
    case 17: return StrFormat("%7.7f", satellite.GetEccentricity());
    case 18: return StrFormat("%4.4f", satellite.GetArgumentOfPerigee());
    case 19: return StrFormat("%4.4f", satellite.GetMeanAnomaly());
    case 20: return StrFormat("%8.8f", satellite.GetMeanMotion());
    case 21: return StrFormat("%d", satellite.GetRevolutionAtEpoch());
    case 22: return StrFormat("%f", satellite.GetPeriodMinutes());
    // The getters give radii from the Earth's centre in metres: 6778137 becomes 6778.137 km, less
    // 6378.137 leaves "400". The width of 3 pads shorter results with leading spaces.
    case 23: return AltitudeKm(satellite.GetSemiMajorAxis());
    case 24: return AltitudeKm(satellite.GetApogeeRadius());
    case 25: return AltitudeKm(satellite.GetPerigeeRadius());
    case 26: {
        std::string epoch = satellite.GetEpochText();
        return epoch.empty() ? std::string("-") : epoch;
    }
    // Julian dates count days, so the difference is the age in days: 2460310.5 less 2460308.0
    // shows "2.5". An epoch later than now gives a negative age.
    case 27: return StrFormat("%1.1f", nowJulianDate - satellite.GetEpochJulianDate());
    case 28: return StrFormat("%3.2f", static_cast<double>(satellite.GetAgeYears()));
    // The plus flag writes the sign for gains too, so a rise of 0.05 reads "+0.05" and a drop
    // "-0.05".
    case 29: return StrFormat("%+3.2f", satellite.GetAltitudeChangePerDay());
    case 30: return satellite.GetInternationalDesignator();
    case 31: return satellite.GetObjectTypeText();
    case 32: return satellite.GetOwnerName();
    case 33: return satellite.FormatLaunchDate();
    case 34: return satellite.FormatDecayDate();
    case 35: return satellite.GetLaunchSiteName();
    case 36: return satellite.GetRadarCrossSectionText();
    // Kinds 2, 3, 8 and 9, which have no row in the table, end here as well.
    default: return {};
    }
}

std::vector<std::string> SatelliteInfoValues(Satellite* satellite, double nowJulianDate)
{
    std::vector<std::string> values;
    values.reserve(std::size(kRows));
    for (const SatelliteInfoRow& row : kRows)
        values.push_back(satellite ? SatelliteInfoValue(*satellite, row.kind, nowJulianDate) : std::string());
    return values;
}

std::string SatelliteInfoText(const std::vector<std::string>& names, const std::vector<std::string>& values)
{
    std::string text;
    // The names decide the number of lines, and surplus values are dropped. Names "A" and "B" with
    // the single value "x" give "A: x" and "B: " on separate lines.
    for (size_t row = 0; row < names.size(); ++row) {
        text += names[row];
        text += ": ";
        if (row < values.size())
            text += values[row];
        text += "\r\n";
    }
    return text;
}
