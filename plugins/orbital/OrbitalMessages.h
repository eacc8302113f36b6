#pragma once
// The texts the Orbital plug-in sends to the controller's antenna positioner:
// {"entity":"antenna_positioner","set"|"request":{...},"response_type":"cached"},
// compact, members in the order given here, numbers as "%f". Values must be
// finite (the callers refuse others). Plain C++, any thread.

#include <cstdint>
#include <string>
#include <vector>

// The stored values the connection setup repeats after every connection.
struct OrbitalSetup {
    int trackingMode = 0;        // 1 Direct, 2 TLE; "track" only for these
    std::string elementSet;      // "name;line1;line2"; left out when empty
    double azimuthOffsetDegrees = 0;
    double elevationOffsetDegrees = 0;
    std::string systemLocation;  // left out when empty
    std::string systemTime;      // left out when empty
    double epochOffsetSeconds = 0;
    double minimumElevationDegrees = 0;
    std::string parkPosition;    // left out when empty
};

// "IDLE" for Direct, "TLE" for TLE tracking, empty for any other mode.
const char* OrbitalTrackText(int trackingMode);

std::string OrbitalConnectionSetup(const OrbitalSetup& setup);
std::string OrbitalTrackingModeChange(int trackingMode, double azimuthOffsetDegrees, double elevationOffsetDegrees);
std::string OrbitalPointingTarget(double azimuthDegrees, double elevationDegrees);
std::string OrbitalElementSet(const std::string& elementSet, double epochOffsetSeconds);
std::string OrbitalPositionOffsets(double azimuthOffsetDegrees, double elevationOffsetDegrees);
std::string OrbitalSystemLocation(const std::string& location);
std::string OrbitalSystemTime(const std::string& time);
std::string OrbitalEpochOffset(double epochOffsetSeconds);
std::string OrbitalMinimumElevation(double degrees);
std::string OrbitalParkPosition(const std::string& park);

// The stored texts of the set messages.
std::string OrbitalElementSetText(const std::string& name, const std::string& line1, const std::string& line2);
// "MANUAL;lat;lon;alt" (latitude first) or "GPS".
std::string OrbitalLocationText(bool gps, double longitudeDegrees, double latitudeDegrees, double altitudeMetres);
// "MANUAL;seconds" or "GPS".
std::string OrbitalTimeText(bool gps, std::uint32_t unixSeconds);
std::string OrbitalParkText(double azimuthDegrees, double elevationDegrees);

// The six position names, in request order.
const std::vector<std::string>& OrbitalPositionNames();
// The fifteen telemetry keys, in request order.
const std::vector<std::string>& OrbitalTelemetryKeys();
// One request for the position names.
std::string OrbitalPositionRequest();
// The telemetry keys in requests of at most ten keys each.
std::vector<std::string> OrbitalTelemetryRequests();
