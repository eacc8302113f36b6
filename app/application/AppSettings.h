#pragma once
// The program-wide settings of section APP_SETTINGS, the global time offset
// and the settings of section TLE_UPDATE that the reaction to new element sets
// reads. Plain C++ over the profile store.
//
// Threads: the settings record is written only on the user-interface thread
// (start-up, the settings dialog, exit); view threads read single values. The
// global time offset has its own lock, since views read it from their workers.

#include "model/core/ProfileStore.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

inline constexpr const char* kAppSettingsSection = "APP_SETTINGS";
// The main window keeps its clock interval as SETTINGS/UPDATE_RATE_MS; the
// application settings take that rate until they hold one of their own, so a
// profile with only the window's entry keeps the clock the user set.
inline constexpr const char* kFrameClockSection = "SETTINGS";

// Unit of the global time offset.
enum TimeOffsetUnit : int { kOffsetSeconds = 0, kOffsetMinutes = 1, kOffsetHours = 2, kOffsetDays = 3 };
// 86400, 1440, 24 and 1 units per day; any other unit counts as seconds.
double UnitsPerDay(int unit);

struct GlobalTimeOffsetValue {
    double value = 0.0;
    int unit = kOffsetSeconds;
    // The offset in days.
    double Days() const { return value / UnitsPerDay(unit); }
    bool operator==(const GlobalTimeOffsetValue&) const = default;
};

// Colours as 0x00BBGGRR.
using ColorRefValue = uint32_t;

struct AppSettingsRecord {
    GlobalTimeOffsetValue timeOffset;    // TIME_OFFSET ("%f" text), TIME_OFFSET_UNITS
    int updateRateMs = 1000;             // UPDATE_RATE_MS
    int timeZone = 0;                    // TIME_ZONE: 0 UTC, 1 local
    int alphaBlendFootprints = 55;       // ALPHA_BLEND_FOOTPRINTS
    int alphaBlendLongLatGrid = 85;      // ALPHA_BLEND_LONGLATGRID
    int alphaBlendBoundaries = 85;       // ALPHA_BLEND_BOUNDARIES
    int alphaBlendFillLand = 85;         // ALPHA_BLEND_FILL_LAND
    int alphaBlendFillSeas = 85;         // ALPHA_BLEND_FILL_SEAS
    int alphaBlendTerminator = 50;       // ALPHA_BLEND_TERMINATOR
    ColorRefValue colorTextualNormal = 0xFFFFFF;   // system window colour
    ColorRefValue colorTextualSelected = 0xD77800; // system highlight colour
    ColorRefValue colorTextualActive = 0x00FF00;
    bool refractionCorrection = true;    // REFRACTION_CORRECTION
    int api3D = 0;                       // 3D_API
    // COMPRESSION_OPTIONS, _PARMS, _FORMAT: kept as read for the movie
    // options, which own their layout (empty: absent, not written).
    std::vector<uint8_t> compressionOptions;
    std::vector<uint8_t> compressionOptionsParms;
    std::vector<uint8_t> compressionOptionsFormat;
    std::string fontTextual;             // FONT_TEXTUAL
    std::string fontVisual;              // FONT_VISUAL
    int fontSizeTextual = 0;
    int fontSizeVisual = 0;
    bool fontBoldTextual = false;
    bool fontBoldVisual = false;
    bool fontItalicTextual = false;
    bool fontItalicVisual = false;
    int symbolSizeSatellites = 0;
    int symbolSizeObservers = 0;

    bool operator==(const AppSettingsRecord&) const = default;
};

// The system colours that stand for the table colours on a first start.
struct SystemTableColors {
    ColorRefValue window = 0xFFFFFF;
    ColorRefValue highlight = 0xD77800;
};

// Why the settings file (or any file) could not be written, in the system's
// words: its folder missing or no folder, no file allowed there, or no room
// left, found by making and writing a probe file beside it (then removed).
// Empty when all of that works: the file itself was refused.
std::string WriteFailureReason(const std::string& fileName);

// Reads APP_SETTINGS in its order; absent entries take the defaults above
// (the table colours from the system). UPDATE_RATE_MS absent: SETTINGS'
// UPDATE_RATE_MS, default 1000. TIME_OFFSET that is no number reads 0.
AppSettingsRecord LoadAppSettings(const ProfileStore& profile, const SystemTableColors& system);
// Writes every entry in the save order (UPDATE_RATE_MS always).
void SaveAppSettings(ProfileStore& profile, const AppSettingsRecord& settings);

// The global time offset. Any thread.
class GlobalTimeOffset {
public:
    GlobalTimeOffsetValue Get() const;
    // Stores a different value or unit and, still under the lock, calls
    // changed; nothing happens when both are the same. True when it changed.
    bool Set(const GlobalTimeOffsetValue& offset, const std::function<void()>& changed);

private:
    mutable std::mutex mutex_;
    GlobalTimeOffsetValue offset_;
};

// The settings of the automated element-set update (section TLE_UPDATE) that
// the reaction to new element sets applies.
struct TleUpdateSettings {
    static constexpr const char* kSection = "TLE_UPDATE";

    int source = 0;                          // TLE_SOURCE (1 reads as 5)
    bool deleteDebris = false;               // DELETE_DEBRIS / DELETE_DEBRIS_V2
    bool deleteRocketBody = false;           // DELETE_ROCKET_BODY
    bool deleteDecays = false;               // DELETE_DECAYS: stale element sets
    bool deleteKnownDecayed = false;         // DELETE_KNOWN_DECAYED
    int decayLimitDays = 100;                // DECAY_LIMIT_DAYS
    bool deleteUpdateRecentLaunches = true;  // DELETE_UPDATE_RECENT_LAUNCHES
    bool updateGroupMembership = true;       // UPDATE_GROUP_MEMBERSHIP

    bool operator==(const TleUpdateSettings&) const = default;
};

// DELETE_DEBRIS is one switch for debris and rocket bodies alike: when it is
// not -1 it sets both flags. At -1 (or absent) the two are set apart, by
// DELETE_DEBRIS_V2 (absent or -1: off) and DELETE_ROCKET_BODY.
// UPDATE_GROUP_MEMBERSHIP defaults to on for the sources 0, 2 and 4.
TleUpdateSettings ReadTleUpdateSettings(const ProfileStore& profile);
// Writes DELETE_DEBRIS -1 and the two separate keys with the rest, so that
// the flags read back as set even when they differ.
void WriteTleUpdateSettings(ProfileStore& profile, const TleUpdateSettings& settings);
