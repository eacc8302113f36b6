/*
 * Carries the tool's settings between the profile, the updater and the dialog, and works out what
 * follows from them. Reading repairs an unknown unit and an out-of-range count, so the period
 * arithmetic gets usable numbers; writing stores the values as given. EffectivePeriodSeconds
 * builds on PeriodSeconds and CelestrakMinimumApplies. The file-list functions are a pair: one
 * joins paths into a single text, the other takes such a text apart. The functions keep no state
 * between calls.
 */
#include "app/tools/GPUpdateToolSettings.h"

#include "model/acquisition/StoredPassword.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"
#include "model/core/StringIds.h"

#include <algorithm>
#include <cctype>
#include <ctime>

// The values after the text are the stored key, the length in seconds and the range of the count.
// A month counts as 30 days: 30 * 86400 = 2592000. The first entry also serves as the fallback for
// an unknown key.
const std::array<GPIntervalUnit, 4> kGPIntervalUnits = {{
    {IDS_INTERVAL_HOURS, 1, 3600, 1, 99},
    {IDS_INTERVAL_DAYS, 2, 86400, 1, 99},
    {IDS_INTERVAL_WEEKS, 3, 604800, 1, 99},
    {IDS_INTERVAL_MONTHS, 4, 2592000, 1, 99},
}};

const std::array<GPSourceItem, 4> kGPSources = {{
    {GPUpdateSettings::kCelestrak, IDS_GP_SOURCE_CELESTRAK},
    {GPUpdateSettings::kSpaceTrack, IDS_GP_SOURCE_SPACETRACK},
    {GPUpdateSettings::kHttpFile, IDS_GP_SOURCE_HTTP_FILE},
    {GPUpdateSettings::kLocalFile, IDS_GP_SOURCE_LOCAL_FILE},
}};

const std::array<GPFileFilter, 7> kGPFileFilters = {{
    {"*.csv", IDS_FILTER_GP_CSV},
    {"*.json", IDS_FILTER_GP_JSON},
    {"*.kvn", IDS_FILTER_OMM_KVN},
    {"*.xml", IDS_FILTER_OMM_XML},
    {"*.tle", IDS_FILTER_TWO_LINE},
    {"*.3le", IDS_FILTER_THREE_LINE},
    {"*.*", IDS_FILTER_ALL_FILES},
}};

namespace {

constexpr const char* kSection = GPUpdateToolSettings::kSection;

std::string Lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would give where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

const GPIntervalUnit* FindIntervalUnit(int key)
{
    for (const GPIntervalUnit& unit : kGPIntervalUnits)
        if (unit.key == key)
            return &unit;
    return nullptr;
}

int64_t GPUpdateToolSettings::PeriodSeconds() const
{
    const GPIntervalUnit* unit = FindIntervalUnit(interval);
    // Two weeks give 604800 * 2 = 1209600.
    return unit ? unit->seconds * numIntervals : 0;
}

GPUpdateToolSettings ReadGPUpdateToolSettings(const ProfileStore& profile)
{
    GPUpdateToolSettings s;
    s.core = ReadTleUpdateSettings(profile);
    s.spaceTrackUser = profile.GetString(kSection, "SPACETRACK_USERNAME", "");
    s.spaceTrackPassword = ReadStoredPassword(profile, kSection, "SPACETRACK_PASSWORD");
    s.httpFile = profile.GetString(kSection, "HTTP_FILE", "");
    s.localFile = profile.GetString(kSection, "LOCAL_FILE", "");
    // A stored 4 is the months the user chose.
    s.interval = profile.GetInt(kSection, "INTERVAL", 3);
    // Must come before the lookup below, which dereferences the result without a test.
    if (!FindIntervalUnit(s.interval))
        s.interval = kGPIntervalUnits.front().key;
    const GPIntervalUnit& unit = *FindIntervalUnit(s.interval);
    // Clamped after the unit is settled, since the range belongs to the unit: 0 becomes 1 and 150
    // becomes 99.
    s.numIntervals = std::clamp(profile.GetInt(kSection, "NUM_INTERVALS", 1), unit.spinMinimum, unit.spinMaximum);
    // Any nonzero number reads as set; the writer stores 1 or 0.
    s.atLaunch = profile.GetInt(kSection, "AT_LAUNCH", 0) != 0;
    s.atInterval = profile.GetInt(kSection, "AT_INTERVAL", 0) != 0;
    s.updateSatcat = profile.GetInt(kSection, "UPDATE_SATCAT", 0) != 0;
    s.updateDecays = profile.GetInt(kSection, "UPDATE_DECAYS", 0) != 0;
    return s;
}

void WriteGPUpdateToolSettings(ProfileStore& profile, const GPUpdateToolSettings& s)
{
    WriteTleUpdateSettings(profile, s.core);
    profile.WriteString(kSection, "SPACETRACK_USERNAME", s.spaceTrackUser);
    WriteStoredPassword(profile, kSection, "SPACETRACK_PASSWORD", s.spaceTrackPassword);
    profile.WriteString(kSection, "HTTP_FILE", s.httpFile);
    profile.WriteString(kSection, "LOCAL_FILE", s.localFile);
    profile.WriteInt(kSection, "INTERVAL", s.interval);
    profile.WriteInt(kSection, "NUM_INTERVALS", s.numIntervals);
    profile.WriteInt(kSection, "AT_LAUNCH", s.atLaunch ? 1 : 0);
    profile.WriteInt(kSection, "AT_INTERVAL", s.atInterval ? 1 : 0);
    profile.WriteInt(kSection, "UPDATE_SATCAT", s.updateSatcat ? 1 : 0);
    profile.WriteInt(kSection, "UPDATE_DECAYS", s.updateDecays ? 1 : 0);
}

GPUpdateSettings ToUpdaterSettings(const GPUpdateToolSettings& s)
{
    GPUpdateSettings u;
    u.source = s.core.source;
    u.spaceTrackUser = s.spaceTrackUser;
    u.spaceTrackPassword = s.spaceTrackPassword;
    u.httpFile = s.httpFile;
    u.localFile = s.localFile;
    u.updateSatcat = s.updateSatcat;
    u.updateGroupMembership = s.core.updateGroupMembership;
    u.updateDecays = s.updateDecays;
    u.decayLimitDays = s.core.decayLimitDays;
    return u;
}

bool CelestrakMinimumApplies(const GPUpdateToolSettings& s, const std::string& celestrakHost)
{
    if (s.core.source == GPUpdateSettings::kCelestrak)
        return true;
    if (s.core.source != GPUpdateSettings::kHttpFile || celestrakHost.empty())
        return false;
    return Lower(s.httpFile).find(Lower("https://" + celestrakHost)) != std::string::npos;
}

int64_t EffectivePeriodSeconds(const GPUpdateToolSettings& s, const std::string& celestrakHost, bool& raised)
{
    raised = false;
    const int64_t period = s.PeriodSeconds();
    // Two hours from CelesTrak (7200) become 10800 with raised set; exactly three hours pass
    // unchanged. An unknown unit's 0 is also raised where the minimum applies.
    if (period < GPUpdateToolSettings::kCelestrakMinimumSeconds && CelestrakMinimumApplies(s, celestrakHost)) {
        raised = true;
        return GPUpdateToolSettings::kCelestrakMinimumSeconds;
    }
    return period;
}

GPSourceControls ControlsForSource(int source)
{
    GPSourceControls c;
    // Both Space-Track values enable the same controls.
    const bool spaceTrack = source == GPUpdateSettings::kSpaceTrack || source == GPUpdateSettings::kSpaceTrackAlternate;
    c.credentials = spaceTrack;
    c.httpFile = source == GPUpdateSettings::kHttpFile;
    c.localFile = source == GPUpdateSettings::kLocalFile;
    c.groupMembership = source == GPUpdateSettings::kCelestrak || source == GPUpdateSettings::kHttpFile ||
                        source == GPUpdateSettings::kLocalFile;
    c.satcat = source == GPUpdateSettings::kCelestrak || spaceTrack;
    c.decays = spaceTrack;
    return c;
}

std::string JoinFileList(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths) {
        if (!list.empty())
            list += ", ";
        if (path.find_first_of(",\"") == std::string::npos) {
            list += path;
            continue;
        }
        list += '"';
        for (const char c : path) {
            // A quote inside a quoted path is doubled: a"b.tle is written as "a""b.tle".
            if (c == '"')
                list += '"';
            list += c;
        }
        list += '"';
    }
    return list;
}

std::vector<std::string> SplitFileList(const std::string& list)
{
    std::vector<std::string> fields;
    SplitCsvLine(list, fields);
    std::vector<std::string> paths;
    for (const std::string& field : fields) {
        // Trimming drops the blank JoinFileList puts after its comma. The view points into field,
        // so the path is copied before fields goes away.
        const std::string_view path = TrimBlanks(field);
        if (!path.empty())
            paths.emplace_back(path);
    }
    return paths;
}

std::string FormatScheduleTime(int64_t secondsSince1970)
{
    const time_t t = static_cast<time_t>(secondsSince1970);
    tm parts{};
    // gmtime_r fills the caller's own buffer, so concurrent calls do not overwrite each other; it
    // returns null when the year does not fit.
    if (!gmtime_r(&t, &parts))
        return "0000-00-00 00:00 UTC";
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}
