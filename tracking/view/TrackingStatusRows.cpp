/*
 * Turns one satellite's or body's pass and position data into the status list's cell texts and
 * background colours. The row title ids double as the keys that FormatStatusCell switches on, so a
 * row needs both an entry in the table and a case. TrackingInPass supplies the kind of in-pass
 * flag that TrackingCellBackground takes. The functions keep no state between calls; the caller
 * passes in the time.
 */
#include "tracking/view/TrackingStatusRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/StringIds.h"

#include <cstdio>

namespace {

const std::string kMissing = "---";

// The width of 3 never pads, since three decimals already need five characters: 0.5 gives "0.500"
// and 1234.5678 gives "1234.568".
std::string Fixed3(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3.3f", value);
    return buffer;
}

} // namespace

// One entry more than kTrackingRowCount, the name row standing first.
const std::array<int, kTrackingRowCount + 1>& TrackingRowTitleIds()
{
    static const std::array<int, kTrackingRowCount + 1> kIds = {
        IDS_TRACKING_ROW_NAME,       IDS_TEXTUAL_CATALOG_NUMBER, IDS_TEXTUAL_ORBIT_NUMBER,
        IDS_TEXTUAL_AOS,             IDS_TEXTUAL_LOS,            IDS_TEXTUAL_AOS_AZIMUTH,
        IDS_TEXTUAL_LOS_AZIMUTH,     IDS_TEXTUAL_MAX_ELEVATION,  IDS_TEXTUAL_CONTACT_TIME,
        IDS_TEXTUAL_DURATION,        IDS_TEXTUAL_ELEVATION,      IDS_TEXTUAL_AZIMUTH,
        IDS_TEXTUAL_RANGE,           IDS_TEXTUAL_RANGE_RATE,     IDS_TEXTUAL_LONGITUDE,
        IDS_TEXTUAL_LATITUDE,        IDS_TEXTUAL_ALTITUDE,
    };
    return kIds;
}

std::string FormatStatusCell(int rowId, const TrackingCellInputs& in, double julianDate, bool local)
{
    std::string text;
    const PassSummary& p = in.pass;
    switch (rowId) {
    case IDS_TRACKING_ROW_NAME: return in.name;
    case IDS_TEXTUAL_CATALOG_NUMBER: return in.catalogueText;
    case IDS_TEXTUAL_ORBIT_NUMBER: return in.orbitText;
    case IDS_TEXTUAL_AOS:
    case IDS_TEXTUAL_LOS:
        // A time that cannot be formatted shows the same dashes as a missing pass.
        if (!in.hasPass || !FormatJulianDate(rowId == IDS_TEXTUAL_AOS ? p.aos : p.los, text, false, local))
            return kMissing;
        return text;
    case IDS_TEXTUAL_AOS_AZIMUTH:
    case IDS_TEXTUAL_LOS_AZIMUTH:
        if (!in.hasPass)
            return kMissing;
        FormatAzimuth(rowId == IDS_TEXTUAL_AOS_AZIMUTH ? p.aosAzimuth : p.losAzimuth, text, 2, 0);
        return text;
    case IDS_TEXTUAL_MAX_ELEVATION:
        if (!in.hasPass)
            return kMissing;
        FormatElevation(p.maximumElevation, text, 0, 0);
        return text;
    case IDS_TEXTUAL_CONTACT_TIME:
        if (!in.hasPass)
            return kMissing;
        // Julian dates count days, so the difference is a length in days.
        FormatDuration(p.los - p.aos, text);
        return text;
    case IDS_TEXTUAL_DURATION:
        // Counts down to AOS while it lies ahead, then to LOS.
        if (!in.hasPass)
            return kMissing;
        // With AOS at 100.25 and LOS at 100.50, time 100.00 gives 0.25 days to AOS; at exactly
        // 100.25 the count has switched to LOS, again 0.25 days.
        FormatDuration(p.aos > julianDate ? p.aos - julianDate : p.los - julianDate, text);
        return text;
    case IDS_TEXTUAL_ELEVATION:
        if (!in.hasPosition)
            return kMissing;
        FormatElevation(in.elevationDeg, text, 2, 0);
        return text;
    case IDS_TEXTUAL_AZIMUTH:
        if (!in.hasPosition)
            return kMissing;
        FormatAzimuth(in.azimuthDeg, text, 2, 0);
        return text;
    case IDS_TEXTUAL_RANGE: return in.hasRange ? Fixed3(in.rangeKm) : kMissing;
    case IDS_TEXTUAL_RANGE_RATE: return in.hasRange ? Fixed3(in.rangeRateKmPerSec) : kMissing;
    case IDS_TEXTUAL_LONGITUDE:
        if (!in.hasPosition)
            return kMissing;
        FormatLongitude(in.position.GetLongitudeDeg(), text, 2, true);
        return text;
    case IDS_TEXTUAL_LATITUDE:
        if (!in.hasPosition)
            return kMissing;
        FormatLatitude(in.position.GetLatitudeDeg(), text, 2, true);
        return text;
    case IDS_TEXTUAL_ALTITUDE: return in.hasPosition ? Fixed3(in.position.GetAltitudeKm()) : kMissing;
    // An unknown row gives an empty cell, not dashes.
    default: return {};
    }
}

// A known pass decides by time alone, AOS included and LOS excluded. Without one, a satellite
// counts while above the horizon; a body does not.
bool TrackingInPass(const TrackingCellInputs& in, bool isBody, double julianDate)
{
    if (!in.hasPosition)
        return false;
    if (in.hasPass)
        return in.pass.aos <= julianDate && julianDate < in.pass.los;
    return !isBody && in.elevationDeg > 0;
}

// Tracked cells ignore both given colours; these serve only untracked cells outside a pass.
ColorRef TrackingCellBackground(bool selected, bool tracked, bool inPass, ColorRef selectedColor,
                                ColorRef normalColor)
{
    if (selected) {
        if (tracked)
            return inPass ? MakeColor(0, 255, 127) : MakeColor(255, 255, 127);
        return inPass ? MakeColor(255, 127, 127) : selectedColor;
    }
    if (tracked)
        return inPass ? MakeColor(0, 255, 0) : MakeColor(255, 255, 0);
    return inPass ? MakeColor(255, 127, 0) : normalColor;
}
