#pragma once
// What the Orbital plug-in makes of the controller's messages: positions and
// targets for the host, telemetry lines (logged when a value changes or once
// an hour), fault and error reports. Plain C++; runs on the rotor's loop
// thread.

#include "plugins/common/RotorControl.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Where the handler's reports go (the rotor object, which passes them to the
// host's IMessageFeedback when it holds one). Texts are UTF-8.
class OrbitalReportSink {
public:
    virtual bool HasFeedback() const = 0;
    virtual void ReportInformation(const std::string& text) = 0;
    virtual void ReportError(const std::string& text) = 0;
    virtual void ReportTargetPosition(double azimuthDegrees, double elevationDegrees) = 0;
    virtual void ReportPositionAndDifference(double azimuthDegrees, double elevationDegrees,
                                             double azimuthDifferenceDegrees, double elevationDifferenceDegrees) = 0;
    // A message carried the antenna's position: the controller answers. True
    // when the position is to be reported again even where it did not
    // change (the host may have taken the controller for silent meanwhile).
    virtual bool PositionAnswered() { return false; }

protected:
    ~OrbitalReportSink() = default;
};

// The controller's last reported values; kRotorNoValue until received.
struct OrbitalPositions {
    double targetAzimuth = kRotorNoValue;
    double targetElevation = kRotorNoValue;
    double azimuth = kRotorNoValue;
    double elevation = kRotorNoValue;
    double azimuthDifferential = kRotorNoValue;
    double elevationDifferential = kRotorNoValue;
};

class OrbitalReplyHandler {
public:
    // A telemetry value is logged again after this long even when unchanged.
    static constexpr std::int64_t kTelemetryRepeatSeconds = 3600;
    // Keys remembered at most; beyond, the key logged longest ago is forgotten,
    // so a controller sending ever new names costs bounded memory.
    static constexpr std::size_t kMaxTelemetryKeys = 1024;

    explicit OrbitalReplyHandler(OrbitalReportSink& sink) : sink_(sink) {}

    // One received message (the bytes between STX and ETX). Text that is not
    // JSON, or members of unexpected types, end the handling without a report.
    void OnMessage(std::string_view bytes);

    const OrbitalPositions& Positions() const { return positions_; }
    std::size_t TelemetryKeys() const { return telemetry_.size(); }

private:
    struct TelemetryValueSent {
        std::string value;
        std::int64_t unixSeconds = 0;
    };

    void OnElements(const nlohmann::ordered_json& message);
    void OnFault(const nlohmann::ordered_json& message);
    void OnError(const nlohmann::ordered_json& message);
    void OnTelemetry(const std::string& name, const std::string& value, std::int64_t now);

    OrbitalReportSink& sink_;
    OrbitalPositions positions_;
    std::map<std::string, TelemetryValueSent> telemetry_;
};
