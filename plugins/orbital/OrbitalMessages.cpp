/*
 * Builds the JSON texts sent to the antenna controller; framing and sending happen elsewhere.
 * Commands collect their members in an inner object that Set wraps, and queries list names that
 * Request wraps, both through Envelope. Small helpers turn positions, times and element sets into
 * the semicolon-separated strings that some members carry. Apart from the constant name lists
 * nothing is stored, so calls need no order.
 */
#include "plugins/orbital/OrbitalMessages.h"

#include "plugins/common/JsonWriter.h"

#include "model/core/Numbers.h"

#include <algorithm>

namespace {

// Upper limit of names in one telemetry request; OrbitalTelemetryRequests splits its list by it.
constexpr std::size_t kKeysPerRequest = 10;

// The kind becomes the name of the member that holds the inner object, here "set" or "request";
// the other two members are the same in every message.
std::string Envelope(const char* kind, const JsonObjectWriter& inner)
{
    JsonObjectWriter message;
    message.AddString("entity", "antenna_positioner");
    message.AddObject(kind, inner);
    message.AddString("response_type", "cached");
    return message.Text();
}

std::string Set(const JsonObjectWriter& inner) { return Envelope("set", inner); }

// Writes each name in the half-open range as a member with the integer 0. The range may be part of
// a longer list.
std::string Request(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    JsonObjectWriter inner;
    for (auto it = first; it != last; ++it)
        inner.AddInteger(*it, 0);
    return Envelope("request", inner);
}

} // namespace

// Modes other than 1 and 2 give an empty string, never null, so callers can test the first
// character and leave out "track".
const char* OrbitalTrackText(int trackingMode)
{
    switch (trackingMode) {
    case 1: return "IDLE";
    case 2: return "TLE";
    default: return "";
    }
}

// Puts the whole setup into one message. Empty texts are left out, while the numbers are written
// every time, so an offset of 0 is sent as 0.
std::string OrbitalConnectionSetup(const OrbitalSetup& s)
{
    JsonObjectWriter inner;
    inner.AddString("username", "QVN Skyvane");
    if (*OrbitalTrackText(s.trackingMode))
        inner.AddString("track", OrbitalTrackText(s.trackingMode));
    if (!s.elementSet.empty())
        inner.AddString("TLE", s.elementSet);
    inner.AddNumber("az_dynamic_offset", s.azimuthOffsetDegrees);
    inner.AddNumber("el_dynamic_offset", s.elevationOffsetDegrees);
    if (!s.systemLocation.empty())
        inner.AddString("system_location", s.systemLocation);
    if (!s.systemTime.empty())
        inner.AddString("system_time", s.systemTime);
    inner.AddNumber("epoch_offset", s.epochOffsetSeconds);
    inner.AddNumber("min_el", s.minimumElevationDegrees);
    if (!s.parkPosition.empty())
        inner.AddString("park_position", s.parkPosition);
    return Set(inner);
}

// Sends both offsets along with the mode. With a mode that has no text the message carries the
// offsets alone, the same as OrbitalPositionOffsets.
std::string OrbitalTrackingModeChange(int trackingMode, double azimuthOffsetDegrees, double elevationOffsetDegrees)
{
    JsonObjectWriter inner;
    if (*OrbitalTrackText(trackingMode))
        inner.AddString("track", OrbitalTrackText(trackingMode));
    inner.AddNumber("az_dynamic_offset", azimuthOffsetDegrees);
    inner.AddNumber("el_dynamic_offset", elevationOffsetDegrees);
    return Set(inner);
}

std::string OrbitalPointingTarget(double azimuthDegrees, double elevationDegrees)
{
    JsonObjectWriter inner;
    inner.AddNumber("az_target_position", azimuthDegrees);
    inner.AddNumber("el_target_position", elevationDegrees);
    return Set(inner);
}

// The epoch offset travels with the element set, so both change in one message.
std::string OrbitalElementSet(const std::string& elementSet, double epochOffsetSeconds)
{
    JsonObjectWriter inner;
    inner.AddString("TLE", elementSet);
    inner.AddNumber("epoch_offset", epochOffsetSeconds);
    return Set(inner);
}

std::string OrbitalPositionOffsets(double azimuthOffsetDegrees, double elevationOffsetDegrees)
{
    JsonObjectWriter inner;
    inner.AddNumber("az_dynamic_offset", azimuthOffsetDegrees);
    inner.AddNumber("el_dynamic_offset", elevationOffsetDegrees);
    return Set(inner);
}

std::string OrbitalSystemLocation(const std::string& location)
{
    JsonObjectWriter inner;
    inner.AddString("system_location", location);
    return Set(inner);
}

std::string OrbitalSystemTime(const std::string& time)
{
    JsonObjectWriter inner;
    inner.AddString("system_time", time);
    return Set(inner);
}

std::string OrbitalEpochOffset(double epochOffsetSeconds)
{
    JsonObjectWriter inner;
    inner.AddNumber("epoch_offset", epochOffsetSeconds);
    return Set(inner);
}

std::string OrbitalMinimumElevation(double degrees)
{
    JsonObjectWriter inner;
    inner.AddNumber("min_el", degrees);
    return Set(inner);
}

std::string OrbitalParkPosition(const std::string& park)
{
    JsonObjectWriter inner;
    inner.AddString("park_position", park);
    return Set(inner);
}

// Joins the parts without checking them; a semicolon inside the name would shift the fields for
// the reader.
std::string OrbitalElementSetText(const std::string& name, const std::string& line1, const std::string& line2)
{
    return name + ';' + line1 + ';' + line2;
}

// Takes longitude first but writes latitude first. Longitude 11.25, latitude 48.5 and altitude 500
// give MANUAL;48.500000;11.250000;500.000000. With gps set the numbers are ignored.
std::string OrbitalLocationText(bool gps, double longitudeDegrees, double latitudeDegrees, double altitudeMetres)
{
    if (gps)
        return "GPS";
    return StrFormat("MANUAL;%f;%f;%f", latitudeDegrees, longitudeDegrees, altitudeMetres);
}

std::string OrbitalTimeText(bool gps, std::uint32_t unixSeconds)
{
    if (gps)
        return "GPS";
    // The cast matches %lu, since a 32-bit integer need not have the size of unsigned long.
    return StrFormat("MANUAL;%lu", static_cast<unsigned long>(unixSeconds));
}

std::string OrbitalParkText(double azimuthDegrees, double elevationDegrees)
{
    return StrFormat("%f;%f", azimuthDegrees, elevationDegrees);
}

// Built on the first call and kept until the program ends, so the returned reference and its
// iterators stay valid.
const std::vector<std::string>& OrbitalPositionNames()
{
    static const std::vector<std::string> names{"az_target_position", "el_target_position",     "az_position",
                                                "el_position",        "az_target_differential", "el_target_differential"};
    return names;
}

const std::vector<std::string>& OrbitalTelemetryKeys()
{
    static const std::vector<std::string> keys{
        "system_status", "mode_switch",   "24V_supply",    "az_drive",    "el_drive",
        "az_encoder",    "el_encoder",    "C3_hb",         "C2_hb",       "SM_hb",
        "az_encoder_hb", "el_encoder_hb", "az_drive_hb",   "el_drive_hb", "ACU-2_status"};
    return keys;
}

// Asks for all six names at once, without splitting; a list grown past kKeysPerRequest would not
// be divided here.
std::string OrbitalPositionRequest()
{
    const auto& names = OrbitalPositionNames();
    return Request(names.begin(), names.end());
}

// The 15 keys give two requests: the first covers indexes 0 to 9, the second 10 to 14.
std::vector<std::string> OrbitalTelemetryRequests()
{
    const auto& keys = OrbitalTelemetryKeys();
    std::vector<std::string> requests;
    for (std::size_t first = 0; first < keys.size(); first += kKeysPerRequest) {
        // Cuts the last group at the end of the list; for first = 10 this is min(20, 15) = 15.
        const std::size_t last = std::min(first + kKeysPerRequest, keys.size());
        requests.push_back(Request(keys.begin() + first, keys.begin() + last));
    }
    return requests;
}
