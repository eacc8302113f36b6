#pragma once
// Turns the records of one telemetry stream into the antenna position, log
// messages for the host and rows of the three daily CSV files. Made for each
// stream with the log folder the object has when the stream starts; one
// thread only.

#include "plugins/meos/CsvLogFile.h"
#include "plugins/meos/MeosContexts.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

// The 16 telemetry names, in the order of the status file's columns.
extern const std::array<const char*, 16> kMeosTelemetryNames;

// "YYYY-MM-DD hh:mm:ss.uuuuuu" for a UTC second and microseconds; false when
// the second is outside the calendar the files use (years 1970 to 9999).
bool MeosCalendarText(long long seconds, long long microseconds, std::string& text);

// The time text of a record's "timestamp" and, where it gives one, the new
// resume timestamp (decimal digits only).
struct MeosTimestamp {
    std::string timeText;
    std::optional<std::string> resume;
};
MeosTimestamp ReadMeosTimestamp(const nlohmann::json& timestamp);

class TelemetryRecorder {
public:
    TelemetryRecorder(MeosContext& context, const std::string& logFolder);

    // One event of the stream (its type and its data text).
    void HandleEvent(const std::string& type, const std::string& data, const std::string& logFolder,
                     std::string& resumeTimestamp);

private:
    void HandleLog(const nlohmann::json& record, const std::string& timeText, const std::string& logFolder);
    void HandleStatus(const nlohmann::json& record, const std::string& timeText, const std::string& logFolder);
    void HandleConfig(const nlohmann::json& record, const std::string& timeText, const std::string& logFolder);

    MeosContext& context_;
    std::optional<double> lastAzimuth_;
    std::optional<double> lastElevation_;
    CSVLogFile log_;
    CSVLogFile status_;
    CSVLogFile config_;
};
