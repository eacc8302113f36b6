#pragma once
// Everything the GP Data Updates tool keeps in section TLE_UPDATE, and the
// rules that need no window: the interval units, the CelesTrak minimum of
// the schedule period, the sources' controls and the list of local files.
// The deletion and group part is the application's own record
// (TleUpdateSettings), which the reaction to new element sets reads.
//
// Plain values and free functions; any thread.

#include "app/application/AppSettings.h"
#include "model/acquisition/Celestrak.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ProfileStore;

// The interval units of the schedule, in combo order.
struct GPIntervalUnit {
    int textId;
    int key;          // INTERVAL
    int64_t seconds;
    int spinMinimum;
    int spinMaximum;
};
extern const std::array<GPIntervalUnit, 4> kGPIntervalUnits;
// The unit of an INTERVAL key, or null.
const GPIntervalUnit* FindIntervalUnit(int key);

// The sources in combo order: item data and text.
struct GPSourceItem {
    int source;
    int textId;
};
extern const std::array<GPSourceItem, 4> kGPSources;

// The filters of the local-file chooser, in order.
struct GPFileFilter {
    const char* pattern;
    int textId;
};
extern const std::array<GPFileFilter, 7> kGPFileFilters;

struct GPUpdateToolSettings {
    static constexpr const char* kSection = "TLE_UPDATE";
    static constexpr int64_t kCelestrakMinimumSeconds = 10800;

    TleUpdateSettings core;          // source, deletion and group membership
    std::string spaceTrackUser;      // SPACETRACK_USERNAME
    std::string spaceTrackPassword;  // SPACETRACK_PASSWORD, stored protected
    std::string httpFile;            // HTTP_FILE
    std::string localFile;           // LOCAL_FILE (see JoinFileList)
    int interval = 3;                // INTERVAL: 1 hours, 2 days, 3 weeks, 4 months
    int numIntervals = 1;            // NUM_INTERVALS, 1 to 99
    bool atLaunch = false;           // AT_LAUNCH
    bool atInterval = false;         // AT_INTERVAL
    bool updateSatcat = false;       // UPDATE_SATCAT
    bool updateDecays = false;       // UPDATE_DECAYS

    int Source() const { return core.source; }
    // The schedule period before the CelesTrak minimum (0 for an unknown unit).
    int64_t PeriodSeconds() const;
    bool operator==(const GPUpdateToolSettings&) const = default;
};

// Reads every key with its default. An INTERVAL of no unit reads as the first
// unit (hours); NUM_INTERVALS is clamped into the unit's range. The password
// reads empty when absent or when it does not decrypt.
GPUpdateToolSettings ReadGPUpdateToolSettings(const ProfileStore& profile);
// Writes every key (DELETE_DEBRIS as -1); the password only when its
// protection succeeds.
void WriteGPUpdateToolSettings(ProfileStore& profile, const GPUpdateToolSettings& settings);

// What the updater reads of them.
GPUpdateSettings ToUpdaterSettings(const GPUpdateToolSettings& settings);

// True when the CelesTrak usage policy limits the period: source CelesTrak,
// or an HTTP list holding "https://" + host (compared without case).
bool CelestrakMinimumApplies(const GPUpdateToolSettings& settings, const std::string& celestrakHost);
// The period to schedule: PeriodSeconds, raised to three hours where the
// minimum applies; raised tells whether it was.
int64_t EffectivePeriodSeconds(const GPUpdateToolSettings& settings, const std::string& celestrakHost, bool& raised);

// Which controls a source enables.
struct GPSourceControls {
    bool credentials = false;
    bool httpFile = false;
    bool localFile = false;
    bool groupMembership = false;
    bool satcat = false;
    bool decays = false;
    bool operator==(const GPSourceControls&) const = default;
};
GPSourceControls ControlsForSource(int source);

// The local-file list: paths joined with ", "; a path holding a comma or a
// double quote is quoted the way SplitCsvLine reads it (plain paths stay as
// they are, so lists written before read the same).
std::string JoinFileList(const std::vector<std::string>& paths);
std::vector<std::string> SplitFileList(const std::string& list);

// "%Y-%m-%d %H:%M UTC" of seconds since 1970.
std::string FormatScheduleTime(int64_t secondsSince1970);
