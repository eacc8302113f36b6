#pragma once
// Reference data about the satellite population that the application keeps for
// the life of the process: full names of owners and launch sites by their
// catalogue abbreviation (shipped, read-only files), and the two SATCAT box
// scores: the global one (counted from catalogue downloads, stored in
// SATCAT_Global.xml) and the local one (counted over our own satellites).
//
// Threads: the name tables are filled at start-up and then read from any
// thread (a reader-writer lock keeps a late reload safe). The box scores carry
// their own locks; the element-set worker, the catalogue and the views may
// count and copy them at the same time.

#include "model/core/Progress.h"
#include "model/objects/SATCATBoxScore.h"

#include <pugixml.hpp>

#include <map>
#include <shared_mutex>
#include <string>

class Satellite;

class ReferenceCatalogs {
public:
    static constexpr const char* kOwnersFile = "SatelliteOwners.xml";
    static constexpr const char* kLaunchSitesFile = "SatelliteLaunchSites.xml";
    static constexpr const char* kGlobalBoxScoreFile = "SATCAT_Global.xml";

    // Read the shipped tables from the program's "Data" folder. A missing or
    // unreadable file leaves the table empty without a message. The progress
    // callback is called between entries (the splash keeps painting); when it
    // asks to stop, the entries read so far stay. True when the file loaded.
    bool LoadOwners(const ProgressCallback& progress = {});
    bool LoadLaunchSites(const ProgressCallback& progress = {});
    // The same from any path (tests, tools).
    bool LoadOwnersFrom(const std::string& path, const ProgressCallback& progress = {});
    bool LoadLaunchSitesFrom(const std::string& path, const ProgressCallback& progress = {});

    // The full name; the abbreviation itself when unknown (case-sensitive);
    // empty for an empty abbreviation.
    std::string GetOwnerName(const std::string& abbreviation) const;
    std::string GetLaunchSiteName(const std::string& abbreviation) const;
    size_t GetOwnerCount() const;
    size_t GetLaunchSiteCount() const;

    // Empties both box scores, then reads SATCAT_Global.xml (user data folder,
    // else the program's "Data" folder). When its document element reads, the
    // global box score is filled from it and the local one takes its update
    // date. Silent on failure; true when the file was read.
    bool LoadGlobalBoxScore();
    // Writes the global box score as SATCAT_Global.xml in the user data folder,
    // stamping now (UTC) as the update date on both box scores. Callable from
    // the element-set worker. Silent on failure; true when saved.
    bool SaveGlobalBoxScore(const SystemTime& nowUtc);
    bool SaveGlobalBoxScore();

    void ClearBoxScores();
    void AddToGlobalBoxScore(const std::string& owner, bool isPayload, bool decayed);
    // A satellite's contribution to the local box score: nothing for a
    // user-defined satellite; payload = object type 1; decayed = it has a
    // decay date.
    void AddToLocalBoxScore(const std::string& owner, int objectType, bool decayed, bool userDefined);
    void RemoveFromLocalBoxScore(const std::string& owner, int objectType, bool decayed, bool userDefined);
    // The same for a satellite's owner, object type, decay date and
    // user-defined flag (catalogue downloads recount with these).
    void AddToLocalBoxScore(const Satellite& satellite);
    void RemoveFromLocalBoxScore(const Satellite& satellite);
    // Copies the global (true) or local (false) box score for a view.
    void GetBoxScore(SATCATBoxScore& copy, bool global) const;

    SATCATBoxScore& GlobalBoxScore() { return global_; }
    SATCATBoxScore& LocalBoxScore() { return local_; }

private:
    using NameTable = std::map<std::string, std::string>;
    bool LoadTable(const std::string& path, NameTable& table, const ProgressCallback& progress);
    std::string LookupName(const NameTable& table, const std::string& abbreviation) const;

    mutable std::shared_mutex tablesMutex_;
    NameTable owners_;
    NameTable launchSites_;
    SATCATBoxScore global_;
    SATCATBoxScore local_;
};

// One name table from any document element: each child with a non-empty NAME
// maps its ABBR0, ABBR1, ... attributes (up to the first missing one; empty
// ones skipped) to that name; later entries replace earlier mappings. The
// progress callback runs between entries; false from it stops reading.
void ReadAbbreviationTable(const pugi::xml_node& root, std::map<std::string, std::string>& table,
                           const ProgressCallback& progress = {});
