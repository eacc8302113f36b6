/*
 * Turns stored profile entries into plain settings records and back, one entry per field, and
 * guards the time offset that several threads share. Each load function pairs with a save function
 * under the same section and key names, so a key changed in one must change in the other. Loading
 * settles defaults and older forms of an entry, while saving writes the settled values, so a load
 * followed by a save can change what the store holds. The offset object stands apart from the
 * stored record: nothing here copies one into the other. The probe for write failures leaves the
 * settings file itself untouched.
 */
#include "app/application/AppSettings.h"

#include "model/core/Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

// Serves as the divisor in GlobalTimeOffsetValue::Days: 90 with kOffsetMinutes gives 90 / 1440 =
// 0.0625 days. Seconds go through the default case together with unknown units, so a bad unit from
// the profile cannot lead to a division by zero.
double UnitsPerDay(int unit)
{
    switch (unit) {
    case kOffsetMinutes: return 1440.0;
    case kOffsetHours: return 24.0;
    case kOffsetDays: return 1.0;
    default: return 86400.0;
    }
}

// The checks run from the outside in: the folder, then a new file in it, then the named file. The
// first that fails gives the reason, so a later message implies that the earlier steps worked.
std::string WriteFailureReason(const std::string& fileName)
{
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return std::strerror(ENOTDIR);
    // mkstemp replaces the six X characters in place, so probe must be a writable string.
    // Afterwards it holds the real name, which unlink needs below.
    std::string probe = (folder / ".write-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return std::strerror(errno);
    // As much as a settings file holds, and to the disk.
    const std::string block(64 * 1024, ' ');
    // Holds the error number across close and unlink, since either call may overwrite errno before
    // the text is made.
    int error = 0;
    // The fsync matters because a file system may accept a write into memory and report a full
    // disk only when the data is flushed. ENOSPC stands in when the write came up short and errno
    // is zero.
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : ENOSPC;
    ::close(fd);
    ::unlink(probe.c_str());
    if (error != 0)
        return std::strerror(error);
    // ENOENT is no failure here: the file does not exist yet, and the probe has just shown that
    // its folder accepts new files.
    if (::access(fileName.c_str(), W_OK) != 0 && errno != ENOENT)
        return std::strerror(errno);
    return {};
}

AppSettingsRecord LoadAppSettings(const ProfileStore& profile, const SystemTableColors& system)
{
    const std::string s = kAppSettingsSection;
    AppSettingsRecord r;
    r.timeOffset.value = CStrToD(profile.GetString(s, "TIME_OFFSET", "").c_str());
    r.timeOffset.unit = profile.GetInt(s, "TIME_OFFSET_UNITS", kOffsetSeconds);
    // Here -1 means "no rate of its own", so a stored -1 falls back just as an absent entry does.
    // With no entry here and 250 in the SETTINGS section, the record gets 250.
    r.updateRateMs = profile.GetInt(s, "UPDATE_RATE_MS", -1);
    if (r.updateRateMs == -1)
        r.updateRateMs = profile.GetInt(kFrameClockSection, "UPDATE_RATE_MS", 1000);
    r.timeZone = profile.GetInt(s, "TIME_ZONE", 0);
    r.alphaBlendFootprints = profile.GetInt(s, "ALPHA_BLEND_FOOTPRINTS", 55);
    r.alphaBlendLongLatGrid = profile.GetInt(s, "ALPHA_BLEND_LONGLATGRID", 85);
    r.alphaBlendBoundaries = profile.GetInt(s, "ALPHA_BLEND_BOUNDARIES", 85);
    r.alphaBlendFillLand = profile.GetInt(s, "ALPHA_BLEND_FILL_LAND", 85);
    r.alphaBlendFillSeas = profile.GetInt(s, "ALPHA_BLEND_FILL_SEAS", 85);
    r.alphaBlendTerminator = profile.GetInt(s, "ALPHA_BLEND_TERMINATOR", 50);
    // The profile holds colours as signed integers, so the system colour is cast to int for the
    // default and the result is cast back. The same pair of casts appears in SaveAppSettings,
    // which keeps the bits unchanged.
    r.colorTextualNormal = static_cast<ColorRefValue>(
        profile.GetInt(s, "COLOR_TEXTUAL_NORMAL", static_cast<int>(system.window)));
    r.colorTextualSelected = static_cast<ColorRefValue>(
        profile.GetInt(s, "COLOR_TEXTUAL_SELECTED", static_cast<int>(system.highlight)));
    r.colorTextualActive = static_cast<ColorRefValue>(profile.GetInt(s, "COLOR_TEXTUAL_ACTIVE", 0x00FF00));
    r.refractionCorrection = profile.GetInt(s, "REFRACTION_CORRECTION", 1) != 0;
    r.api3D = profile.GetInt(s, "3D_API", 0);
    // An absent entry becomes an empty vector, the state that SaveAppSettings takes as "do not
    // write".
    r.compressionOptions = profile.GetBinary(s, "COMPRESSION_OPTIONS").value_or(std::vector<uint8_t>{});
    r.compressionOptionsParms = profile.GetBinary(s, "COMPRESSION_OPTIONS_PARMS").value_or(std::vector<uint8_t>{});
    r.compressionOptionsFormat = profile.GetBinary(s, "COMPRESSION_OPTIONS_FORMAT").value_or(std::vector<uint8_t>{});
    r.fontTextual = profile.GetString(s, "FONT_TEXTUAL", "");
    r.fontVisual = profile.GetString(s, "FONT_VISUAL", "");
    r.fontSizeTextual = profile.GetInt(s, "FONT_SIZE_TEXTUAL", 0);
    r.fontSizeVisual = profile.GetInt(s, "FONT_SIZE_VISUAL", 0);
    r.fontBoldTextual = profile.GetInt(s, "FONT_BOLD_TEXTUAL", 0) != 0;
    r.fontBoldVisual = profile.GetInt(s, "FONT_BOLD_VISUAL", 0) != 0;
    r.fontItalicTextual = profile.GetInt(s, "FONT_ITALIC_TEXTUAL", 0) != 0;
    r.fontItalicVisual = profile.GetInt(s, "FONT_ITALIC_VISUAL", 0) != 0;
    r.symbolSizeSatellites = profile.GetInt(s, "SYMBOL_SIZE_SATELLITES", 0);
    r.symbolSizeObservers = profile.GetInt(s, "SYMBOL_SIZE_OBSERVERS", 0);
    return r;
}

void SaveAppSettings(ProfileStore& profile, const AppSettingsRecord& r)
{
    const std::string s = kAppSettingsSection;
    // "%f" keeps six decimals, so 1.23456789 is stored as 1.234568 and a reloaded record can
    // compare unequal to the one saved.
    profile.WriteString(s, "TIME_OFFSET", StrFormat("%f", r.timeOffset.value));
    profile.WriteInt(s, "TIME_OFFSET_UNITS", r.timeOffset.unit);
    // Once this is written, the next load finds a rate in this section and no longer looks at the
    // one in SETTINGS, unless the value is -1.
    profile.WriteInt(s, "UPDATE_RATE_MS", r.updateRateMs);
    profile.WriteInt(s, "TIME_ZONE", r.timeZone);
    profile.WriteInt(s, "ALPHA_BLEND_FOOTPRINTS", r.alphaBlendFootprints);
    profile.WriteInt(s, "ALPHA_BLEND_LONGLATGRID", r.alphaBlendLongLatGrid);
    profile.WriteInt(s, "ALPHA_BLEND_BOUNDARIES", r.alphaBlendBoundaries);
    profile.WriteInt(s, "ALPHA_BLEND_FILL_LAND", r.alphaBlendFillLand);
    profile.WriteInt(s, "ALPHA_BLEND_FILL_SEAS", r.alphaBlendFillSeas);
    profile.WriteInt(s, "ALPHA_BLEND_TERMINATOR", r.alphaBlendTerminator);
    profile.WriteInt(s, "COLOR_TEXTUAL_NORMAL", static_cast<int>(r.colorTextualNormal));
    profile.WriteInt(s, "COLOR_TEXTUAL_ACTIVE", static_cast<int>(r.colorTextualActive));
    profile.WriteInt(s, "COLOR_TEXTUAL_SELECTED", static_cast<int>(r.colorTextualSelected));
    profile.WriteInt(s, "REFRACTION_CORRECTION", r.refractionCorrection ? 1 : 0);
    profile.WriteInt(s, "3D_API", r.api3D);
    // Skipping an empty block leaves an entry already in the store as it was. Emptying the vector
    // therefore does not erase the stored bytes.
    if (!r.compressionOptions.empty())
        profile.WriteBinary(s, "COMPRESSION_OPTIONS", r.compressionOptions);
    if (!r.compressionOptionsParms.empty())
        profile.WriteBinary(s, "COMPRESSION_OPTIONS_PARMS", r.compressionOptionsParms);
    if (!r.compressionOptionsFormat.empty())
        profile.WriteBinary(s, "COMPRESSION_OPTIONS_FORMAT", r.compressionOptionsFormat);
    profile.WriteString(s, "FONT_TEXTUAL", r.fontTextual);
    profile.WriteString(s, "FONT_VISUAL", r.fontVisual);
    profile.WriteInt(s, "FONT_SIZE_TEXTUAL", r.fontSizeTextual);
    profile.WriteInt(s, "FONT_SIZE_VISUAL", r.fontSizeVisual);
    profile.WriteInt(s, "FONT_BOLD_TEXTUAL", r.fontBoldTextual ? 1 : 0);
    profile.WriteInt(s, "FONT_BOLD_VISUAL", r.fontBoldVisual ? 1 : 0);
    profile.WriteInt(s, "FONT_ITALIC_TEXTUAL", r.fontItalicTextual ? 1 : 0);
    profile.WriteInt(s, "FONT_ITALIC_VISUAL", r.fontItalicVisual ? 1 : 0);
    profile.WriteInt(s, "SYMBOL_SIZE_SATELLITES", r.symbolSizeSatellites);
    profile.WriteInt(s, "SYMBOL_SIZE_OBSERVERS", r.symbolSizeObservers);
}

// Returns a copy made under the lock, so a reader never pairs the value of one offset with the
// unit of another.
GlobalTimeOffsetValue GlobalTimeOffset::Get() const
{
    std::lock_guard lock(mutex_);
    return offset_;
}

// The comparison is by field, not by length of time: going from 1 hour to 60 minutes counts as a
// change although Days() is equal for both. The callback runs with the mutex held, so it must not
// call Get or Set on this object, as std::mutex cannot be locked twice by one thread.
bool GlobalTimeOffset::Set(const GlobalTimeOffsetValue& offset, const std::function<void()>& changed)
{
    if (Get() == offset)
        return false;
    std::lock_guard lock(mutex_);
    // Get released the lock after the first comparison, so another thread may have stored this
    // very offset since. The member is read directly because calling Get here would lock the mutex
    // again.
    if (offset_ == offset)
        return false;
    offset_ = offset;
    if (changed)
        changed();
    return true;
}

TleUpdateSettings ReadTleUpdateSettings(const ProfileStore& profile)
{
    const std::string s = TleUpdateSettings::kSection;
    TleUpdateSettings t;
    t.source = profile.GetInt(s, "TLE_SOURCE", 0);
    // The replacement happens in the record; the store keeps 1 until WriteTleUpdateSettings runs.
    if (t.source == 1)
        t.source = 5;
    // The combined switch wins over the separate keys: DELETE_DEBRIS 1 with DELETE_ROCKET_BODY 0
    // still sets both flags.
    const int debrisAndRockets = profile.GetInt(s, "DELETE_DEBRIS", -1);
    if (debrisAndRockets != -1) {
        t.deleteDebris = debrisAndRockets != 0;
        t.deleteRocketBody = debrisAndRockets != 0;
    } else {
        const int debris = profile.GetInt(s, "DELETE_DEBRIS_V2", -1);
        t.deleteDebris = debris != -1 && debris != 0;
        t.deleteRocketBody = profile.GetInt(s, "DELETE_ROCKET_BODY", 0) != 0;
    }
    t.deleteDecays = profile.GetInt(s, "DELETE_DECAYS", 0) != 0;
    t.decayLimitDays = profile.GetInt(s, "DECAY_LIMIT_DAYS", 100);
    t.deleteKnownDecayed = profile.GetInt(s, "DELETE_KNOWN_DECAYED", 0) != 0;
    t.deleteUpdateRecentLaunches = profile.GetInt(s, "DELETE_UPDATE_RECENT_LAUNCHES", 1) != 0;
    // Supplies a default and nothing more: a stored UPDATE_GROUP_MEMBERSHIP wins whatever the
    // source. A stored source of 1 has become 5 by now, so its default is off.
    const bool membershipDefault = t.source == 0 || t.source == 2 || t.source == 4;
    t.updateGroupMembership = profile.GetInt(s, "UPDATE_GROUP_MEMBERSHIP", membershipDefault ? 1 : 0) != 0;
    return t;
}

void WriteTleUpdateSettings(ProfileStore& profile, const TleUpdateSettings& t)
{
    const std::string s = TleUpdateSettings::kSection;
    profile.WriteInt(s, "TLE_SOURCE", t.source);
    // With debris on and rocket bodies off, an old 1 left in this entry would turn both on at the
    // next read.
    profile.WriteInt(s, "DELETE_DEBRIS", -1);
    profile.WriteInt(s, "DELETE_DEBRIS_V2", t.deleteDebris ? 1 : 0);
    profile.WriteInt(s, "DELETE_ROCKET_BODY", t.deleteRocketBody ? 1 : 0);
    profile.WriteInt(s, "DELETE_DECAYS", t.deleteDecays ? 1 : 0);
    profile.WriteInt(s, "DECAY_LIMIT_DAYS", t.decayLimitDays);
    profile.WriteInt(s, "DELETE_KNOWN_DECAYED", t.deleteKnownDecayed ? 1 : 0);
    profile.WriteInt(s, "DELETE_UPDATE_RECENT_LAUNCHES", t.deleteUpdateRecentLaunches ? 1 : 0);
    // Writing the flag fixes it: a later change of source no longer alters it through the default.
    profile.WriteInt(s, "UPDATE_GROUP_MEMBERSHIP", t.updateGroupMembership ? 1 : 0);
}
