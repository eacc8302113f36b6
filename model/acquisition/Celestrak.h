#pragma once
// The background element-set updater: fetches GP data from the source the
// settings choose (the CelesTrak groups listed in the shipped Data/GPUpdate.xml,
// Space-Track, a list of URLs, or a list of local files), merges every object
// into the satellite catalogue (downloads replace only older elements, files
// always; frozen satellites never change), logs what happened and posts "GP
// data changed". Also the CelesTrak satellite-catalogue (SATCAT) download and
// the Space-Track client (login, GP, SATCAT, decay and TIP queries, and the
// decay refresh of the decay view).
//
// Threads: UpdateGPData and ImportFiles run on the update worker
// (GPUpdateWorker.h), one at a time; UpdateDecayData runs on the decay view's
// own thread and may overlap an update (each uses its own HTTP session). The
// catalogue, groups and box scores carry their own locks. Set the providers
// before the first update; Cancel() may be called from any thread.

#include "model/acquisition/Http.h"
#include "model/core/Progress.h"
#include "model/core/SystemTime.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ProfileStore;
class ReferenceCatalogs;
class Satellite;
class SatelliteCatalog;
class SatelliteGroup;
class SatelliteGroupMap;

// Settings of section TLE_UPDATE that the updater reads.
struct GPUpdateSettings {
    // 1 is a second stored value for Space-Track, read as 5; the tool offers and writes 5.
    enum Source : int { kCelestrak = 0, kSpaceTrackAlternate = 1, kHttpFile = 2, kLocalFile = 4, kSpaceTrack = 5 };
    int source = kCelestrak;              // TLE_SOURCE
    std::string spaceTrackUser;           // SPACETRACK_USERNAME
    std::string spaceTrackPassword;       // SPACETRACK_PASSWORD (stored protected)
    std::string httpFile;                 // HTTP_FILE: URLs separated by "|" (or ", ")
    std::string localFile;                // LOCAL_FILE: paths separated by ","
    bool updateSatcat = false;            // UPDATE_SATCAT
    bool updateGroupMembership = true;    // UPDATE_GROUP_MEMBERSHIP (default 1 for sources 0, 2, 4)
    bool updateDecays = false;            // UPDATE_DECAYS
    int decayLimitDays = 100;             // DECAY_LIMIT_DAYS
};
GPUpdateSettings ReadGPUpdateSettings(const ProfileStore& profile);

// Host names of the services: settings of section SERVICES (CELESTRAK_HOST,
// SPACETRACK_HOST) whose defaults are the public services.
std::string CelestrakHost(const ProfileStore& profile);
std::string SpaceTrackHost(const ProfileStore& profile);

// What the updater works on. catalog and profile are required.
struct GPUpdateEnvironment {
    SatelliteCatalog* catalog = nullptr;
    SatelliteGroupMap* groups = nullptr;     // the user's satellite groups; null: none filled
    ReferenceCatalogs* references = nullptr; // box scores; null: not counted
    ProfileStore* profile = nullptr;
};

class CCelestrak {
public:
    static constexpr const char* kGPUpdateFile = "GPUpdate.xml";
    static constexpr const char* kSection = "CELESTRAK";
    static constexpr const char* kNextAllowedKey = "CELESTRAK_GP_NEXT_ALLOW_UPDATE";
    static constexpr const char* kSatcatLastModifiedKey = "CELESTRAK_SATCAT_LAST_MODIFIED";

    explicit CCelestrak(const GPUpdateEnvironment& environment);
    virtual ~CCelestrak();
    CCelestrak(const CCelestrak&) = delete;
    CCelestrak& operator=(const CCelestrak&) = delete;

    // Providers (defaults: the profile's settings, ReadHttpOptions of the
    // profile, the system clock in seconds since 1970 UTC, no progress). A
    // new clock restarts the decay-report throttle from its time.
    void SetSettingsProvider(std::function<GPUpdateSettings()> provider);
    void SetHttpOptionsProvider(std::function<HttpOptions()> provider);
    void SetClock(std::function<int64_t()> secondsSince1970);
    void SetProgress(ProgressCallback progress);

    // Shutdown: every step checks it; running transfers stop.
    void Cancel() { cancel_.Cancel(); }
    bool IsCancelled() const { return cancel_.IsCancelled() || progressRefused_; }
    // Lets an updater that was cancelled work again (tests).
    void ResetCancel();

    // One update from the source of the settings.
    void UpdateGPData();
    // Imports a comma-separated list of files; satellites new to the
    // catalogue join the root group "Satellites"; posts "GP data changed"
    // when any file was imported. Always false.
    bool ImportFiles(const std::string& fileList);
    // The same for paths given one by one, so that a path holding a comma
    // stays whole; blank entries are skipped.
    bool ImportFiles(const std::vector<std::string>& paths);

    // The sources.
    void UpdateFromCelestrak();
    void UpdateFromSpaceTrack();
    void UpdateFromUrlList();
    void UpdateFromFiles();

    // A CSV reply of the services: header of keywords, one object per line;
    // newer epochs replace unless forced; group (may be empty) receives the
    // objects and, with UPDATE_GROUP_MEMBERSHIP, loses members not listed.
    // A row that holds a NUL is refused with a warning naming source (the
    // reply's address, may be empty), the object and the field, and the
    // group then loses no member; a header that holds one reads no row.
    void ImportCsvText(const std::string& reply, const std::string& groupName, int& updated, int& read, bool forced,
                       const std::string& source = {});

    // CelesTrak satellite catalogue: directory check, then the catalogue.
    void UpdateSatcatFromCelestrak();
    void ImportCelestrakSatcat(const std::string& text, const std::string& source = {});

    // GET on a new session; "+" in the path becomes "%2b". error holds 61512
    // or 61513 and the helper's suffix on failure.
    bool HttpGet(const std::string& host, const std::string& path, uint16_t port, bool secure, std::string& reply,
                 std::string& error, uint32_t& status);

    // --- Space-Track ---------------------------------------------------------
    bool LoginSpaceTrack(const std::string& user, const std::string& password, std::string& error,
                         HttpSessionPtr& session, HttpConnectionPtr& connection);
    bool QuerySpaceTrackSatcat(HttpSession* session, HttpConnection* connection);
    bool QuerySpaceTrackDecays(HttpSession* session, HttpConnection* connection, int days);
    bool QuerySpaceTrackTip(HttpSession* session, HttpConnection* connection);
    // The replies of those queries (CSV, quotes kept): true when the reply
    // holds "OBJECT_NUMBER"; lines without a catalogued satellite only count
    // in the global box score (SATCAT) or are skipped.
    // A row that holds a NUL is refused with a warning naming source (may be
    // empty), the object and the field, as in the SATCAT of CelesTrak.
    bool ApplySpaceTrackSatcat(const std::string& reply, const std::string& source = {});
    bool ApplySpaceTrackDecays(const std::string& reply, const std::string& source = {});
    bool ApplySpaceTrackTip(const std::string& reply, const std::string& source = {});
    // The decay view's refresh; true when decays and TIP data were read.
    // Failures are reported under a throttle (hourly, then daily, weekly,
    // monthly) unless reportAtOnce.
    bool UpdateDecayData(int days, const std::string& user, const std::string& password, bool reportAtOnce);

private:
    // One row of a satellite catalogue (SATCAT), whichever service sent it.
    // CelesTrak gives the radar cross-section in square metres, Space-Track
    // its size class: both come here as the class
    // (Satellite::RadarCrossSectionClassOf for the value).
    struct SatcatRecord {
        int objectType = 0;
        std::string owner;
        std::string site;
        int launchYear = 0, launchMonth = 0, launchDay = 0;
        int decayYear = 0, decayMonth = 0, decayDay = 0;
        int32_t rcsClass = 0;
    };
    // Counts the row in the global box score and, for a satellite of the
    // catalogue (may be null), sets its catalogue data and counts it in the
    // local box score.
    void ApplySatcatRecord(const SatcatRecord& record, Satellite* satellite);
    enum class ServerResult { Done, Unreachable, Stopped };
    ServerResult UpdateFromServer(const pugi::xml_node& server, int& updated, int& read, int64_t& progressDone,
                                  int64_t progressTotal);
    void SyncGroupMembership(SatelliteGroup* group, const std::set<uint32_t>& seen);
    // Visits each row of a Space-Track reply whose first field names a
    // satellite of the catalogue that is not deleted; false when the reply
    // has no object numbers at all.
    // A row that holds a NUL is refused (RefuseRowWithNul, kind and source).
    bool ForEachListedSatellite(const std::string& reply, const char* kind, const std::string& source,
                                const std::function<void(const std::vector<std::string>& fields, Satellite* satellite)>& visit);
    // GET on an open Space-Track connection with the form header.
    bool SpaceTrackGet(HttpConnection* connection, const std::string& path, std::string& reply);
    // "host/path" of a Space-Track query, for the log.
    std::string SpaceTrackSource(const std::string& path) const;
    // Logs what a request noticed about its reply (not UTF-8).
    void NoteReply(const std::string& where, const HttpReplyNotes& notes) const;
    // "'host/path'", or "the reply" for an empty source.
    static std::string SourceName(const std::string& source);
    // A catalogue row (kind: "SATCAT", "decay", "TIP") that holds a NUL:
    // true, and a warning naming the object (the field in numberColumn, -1:
    // none), the source and the field. Read up to its NUL, a number
    // "255<NUL>44" would give the row's data to satellite 255.
    static bool RefuseRowWithNul(const char* kind, const std::vector<std::string>& header,
                                 const std::vector<std::string>& fields, int numberColumn, const std::string& source);
    bool Progress(int64_t done, int64_t total, std::string_view stage);
    HttpOptions CurrentHttpOptions() const;
    int64_t Now() const;

    GPUpdateEnvironment environment_;
    std::function<GPUpdateSettings()> settingsProvider_;
    std::function<HttpOptions()> httpOptionsProvider_;
    std::function<int64_t()> clock_;
    ProgressCallback progress_;
    CancelFlag cancel_;
    std::atomic<bool> progressRefused_{false};
    GPUpdateSettings settings_; // snapshot for the running update

    // Report throttle of UpdateDecayData.
    std::mutex throttleMutex_;
    int64_t lastDecayFailureReport_ = 0;
    int decayFailureReports_ = 0;
};

// "%Y-%m-%d %H:%M:%S UTC" of seconds since 1970.
std::string FormatUtcTimestamp(int64_t secondsSince1970);
// "%Y-%m-%d" of seconds since 1970.
std::string FormatUtcDate(int64_t secondsSince1970);
// Puts value into the first "%s" of a query text ("%%" stands for "%"); the
// text is never used as a printf format.
std::string SubstituteQuery(const std::string& query, const std::string& value);
