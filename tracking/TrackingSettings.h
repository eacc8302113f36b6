#pragma once
// The antenna settings of a tracking view and their place in the view's
// "Properties" element. Plain C++ (no Qt).
//
// A view keeps two copies: the edited one (user-interface thread: defaults at
// construction, the document, the settings page) and the committed one (the
// worker's, zeroed until its first update, taken over under the view's
// computation lock). Angles in degrees, azimuth clockwise from north; flags
// are 1 or 0.

#include "model/core/ObjectId.h"

#include <pugixml.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TrackingSink;

// Where rotor logs go unless the user names another place: the folder
// "RotorLogs/" of the user data folder (model/core/Paths.h).
std::string DefaultRotorLogFolder();

struct TrackingSettings {
    double azimuthOffsetDegrees = 0;
    double elevationOffsetDegrees = 0;
    double azimuthDeadbandDegrees = 2;
    double elevationDeadbandDegrees = 2;
    double azimuthMinimumDegrees = 0;
    double azimuthMaximumDegrees = 360;
    double elevationMinimumDegrees = 0;
    double elevationMaximumDegrees = 90;
    double parkAzimuthDegrees = 180;
    double parkElevationDegrees = 90;
    std::int32_t parkWhenNotTracking = 1;
    std::int32_t parkWhenExiting = 1;
    double presetElevationDegrees = 0;
    double presetMinutes = 2;
    std::int32_t preset = 1;
    std::int32_t logToFile = 0;
    std::int32_t logWithoutOffsets = 0;
    std::int32_t reportWithoutOffsets = 0;
    // A folder without a base name: one file per day named by its date.
    std::string logFileName = DefaultRotorLogFolder();
    double azimuthOffsetClockwiseDegrees = 0;
    double azimuthOffsetCounterClockwiseDegrees = 0;
    double elevationOffsetAscendingDegrees = 0;
    double elevationOffsetDescendingDegrees = 0;

    // Every field 0 and the text empty: the committed copy before the first update.
    static TrackingSettings Zeroed();

    friend bool operator==(const TrackingSettings&, const TrackingSettings&) = default;
};

// Worker thread: copies the edited settings over the committed ones under the
// view's computation lock.
void CommitTrackingSettings(const TrackingSettings& edited, TrackingSettings& committed,
                            std::recursive_mutex& computationLock);

// The largest angle (degrees) or preset time (minutes) a document may give: a
// hundred turns, more than any rotator travels or any offset, deadband or
// preset needs.
inline constexpr double kMaxTrackingValue = 36000.0;

// What the view persists beside the record.
struct TrackingDocumentValues {
    ObjectId trackedObject = kNoObjectId;
    // The table's object columns from left to right (written), or the order
    // read from the document that the column build consumes (read).
    std::vector<ObjectId> columnOrder;
};

// Writes the tracking view's own "Properties" attributes, in the document's
// order; the base view's keys follow. Numbers in the C locale, doubles exactly.
void SaveTrackingProperties(pugi::xml_node& properties, const TrackingSettings& settings,
                            const TrackingDocumentValues& values);

// Reads them. A missing attribute leaves its field unchanged; text that is not
// a number reads as 0. A value that is not a finite number, or lies beyond
// kMaxTrackingValue either way, is refused (the field keeps its value), and a pair of limits whose minimum is not below its
// maximum keeps the values held before: each refusal is a warning to `sink`
// naming the view and the key. The column order read is appended to
// values.columnOrder. User-interface thread.
void LoadTrackingProperties(const pugi::xml_node& properties, TrackingSettings& settings,
                            TrackingDocumentValues& values, const std::string& viewName, TrackingSink& sink);
