#pragma once
// Named sets of catalogue satellites kept by the user or filled from the
// element-set sources, stored in SatGroups.xml. Each member holds one group
// lock on its satellite, which keeps it alive after the catalogue let it go.
//
// Threads: each group and the group map have their own lock, so the
// element-set worker may fill source groups while the user-interface thread
// reads them. Neither lock is held while the catalogue's lock is taken (group
// locks and groups are given back after leaving them), so a thread that holds
// the catalogue's lock may use groups.

#include "model/core/Progress.h"
#include "model/objects/Satellite.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class SatelliteCatalog;

class SatelliteGroup : public CSmartPtr {
public:
    static constexpr const char* kRecentLaunchesName = "Last 30 Days' Launches";
    static constexpr double kRecentLaunchDays = 30.0;

    SatelliteGroup() = default;

    // Stores the satellite under the number; the lock is taken when the number
    // joins (or moves to a different satellite, whose old one is let go).
    void AddSatellite(uint32_t number, Satellite* satellite);
    // True when the number was a member; its lock is given back.
    bool RemoveSatellite(uint32_t number);
    // No reference or lock taken.
    bool Lookup(uint32_t number, Satellite*& satellite) const;
    size_t GetCount() const;
    // Visits members in number order under the group's lock; the visitor must
    // not change the group.
    void ForEach(const std::function<void(uint32_t number, Satellite* satellite)>& visit) const;
    std::vector<uint32_t> GetNumbers() const;
    // Lets go of the members the catalogue deleted (marked deleted), whose
    // locks alone kept them alive; how many left.
    size_t RemoveDeleted();

    // Holds exactly the catalogue satellites (not marked deleted) launched in
    // the 30 days up to nowJulianDate (launch date at or after the UTC date 30
    // days before, and not after today); a satellite without a launch date
    // belongs when its designator's launch year is the UTC year of
    // nowJulianDate.
    void RefreshRecentLaunches(const SatelliteCatalog& catalog, double nowJulianDate);

    // Appends a "Group" element with the name and one "ID<number>" child per
    // member and unresolved number, in number order.
    void WriteXml(pugi::xml_node& parent, const std::string& name) const;
    // Adds the members listed by a "Group" element's children that the
    // catalogue holds. While the catalogue is incomplete (its file was
    // damaged) a number it lacks is kept unresolved, so that the next save
    // still lists it; adding or removing that number, or replacing every
    // member, lets it go.
    void ReadMembers(const pugi::xml_node& element, const SatelliteCatalog& catalog);
    std::vector<uint32_t> GetUnresolvedNumbers() const;

protected:
    ~SatelliteGroup() override;

private:
    // Members that arrive with their group lock already taken: they replace
    // all members, or (merge) join them; displaced members' locks go back
    // after the group's lock is left.
    void ReplaceMembers(std::map<uint32_t, Satellite*> members, bool merge);

    mutable std::mutex mutex_;
    std::map<uint32_t, Satellite*> members_;
    std::set<uint32_t> unresolved_;
};

class SatelliteGroupMap {
public:
    static constexpr const char* kFileName = "SatGroups.xml";

    SatelliteGroupMap() = default;
    // Gives back every group's reference.
    ~SatelliteGroupMap();
    SatelliteGroupMap(const SatelliteGroupMap&) = delete;
    SatelliteGroupMap& operator=(const SatelliteGroupMap&) = delete;

    // Takes one reference; a different group under that name is let go.
    void SetAt(const std::string& name, SatelliteGroup* group);
    // No reference taken.
    bool Lookup(const std::string& name, SatelliteGroup*& group) const;
    CSharedPtr<SatelliteGroup> LookupShared(const std::string& name) const;
    // The group of that name, made empty and registered when missing.
    CSharedPtr<SatelliteGroup> GetOrCreate(const std::string& name);
    bool Remove(const std::string& name);
    size_t GetCount() const;
    // Visits groups in name order under the map's lock.
    void ForEach(const std::function<void(const std::string& name, SatelliteGroup* group)>& visit) const;
    std::vector<std::string> GetNames() const;

    // Every group lets go of the satellites the catalogue deleted: the
    // member lists' refresh after deletions, so that no list shows them and
    // no save writes them. How many members left.
    size_t RemoveDeletedMembers();

    // Refreshes the group named exactly "Last 30 Days' Launches", if any.
    void RefreshRecentLaunches(const SatelliteCatalog& catalog, double nowJulianDate);
    void RefreshRecentLaunches(const SatelliteCatalog& catalog);

    // Reads SatGroups.xml (user data folder, else the program's "Data"
    // folder): "Group" elements (any case) with a Name; members the catalogue
    // holds. Afterwards a "Satellites" group exists. False when the file is
    // missing or unreadable. The catalogue is remembered: saves stamp the
    // file with its satellites.
    //
    // A pair of files that is not one save is mended: each satellite of the
    // catalogue that no group holds joins "Satellites", as a new one does,
    // the log says so, and MendedAtLoad tells the caller to write
    // both files at once. Not one save: a file stamped with other satellites
    // than the catalogue's file (kCatalogStampAttribute; a save that ended
    // after the catalogue's file), read all the same with a warning (the
    // catalogue is whole, the groups keep the members it holds); or the
    // catalogue's own file (SatelliteCatalog::LoadedOwnFile) beside no
    // groups' file of its own: missing, damaged and put aside, or the
    // shipped copy read in its place. The shipped catalogue (no save of the
    // user's) and a pair of one save join nothing: there a satellite the
    // user took out of every group stays out.
    bool Load(const SatelliteCatalog& catalog, const ProgressCallback& progress = {});
    bool LoadFrom(const std::string& path, const SatelliteCatalog& catalog, const ProgressCallback& progress = {});
    // True when saved, else reason (when given) says why.
    bool Save(std::string* reason = nullptr) const;
    bool SaveTo(const std::string& path, std::string* reason = nullptr) const;
    // stamp: the satellites the catalogue's file of the same save holds
    // (CatalogStamp); empty writes none.
    void WriteXml(pugi::xml_document& document, const std::string& stamp = {}) const;
    // The stamp a save of the groups writes beside a catalogue file stamped
    // catalogStamp: that one, or, while the catalogue is incomplete (its
    // members kept by number), the stamp the groups were read with.
    std::string StampFor(const SatelliteCatalog& catalog, const std::string& catalogStamp) const;
    // True when the last load mended a pair of files that was not one save
    // (above): both files are to be written again.
    bool MendedAtLoad() const;

private:
    // Puts the catalogue's satellites that no group holds into root; how
    // many, and the first one's number in first.
    size_t JoinUngroupedToRoot(const SatelliteCatalog& catalog, SatelliteGroup& root, uint32_t& first);

    mutable std::recursive_mutex mutex_;
    std::map<std::string, SatelliteGroup*> groups_;
    std::atomic<const SatelliteCatalog*> catalog_{nullptr};
    std::string loadedStamp_; // under mutex_
    std::atomic<bool> mendedAtLoad_{false};
};

// The one way element sets received from outside reach the catalogue (an
// element-set file, the CelesTrak, Space-Track and URL-list downloads, the
// remote update commands): the catalogue takes the record
// (SatelliteCatalog::UpdateFromElements with respectFreeze and force), the
// satellite joins `group` when the source names one and the catalogue holds
// it, and a satellite the record brought into the catalogue joins the root
// group "Satellites" when the source names none: a satellite in no group
// shows in no list. groups null touches no group. True when the catalogue
// changed.
bool ApplyReceivedElementSet(SatelliteCatalog& catalog, SatelliteGroupMap* groups,
                             const OrbitMeanElementsMessageNameId& record, bool respectFreeze, bool force,
                             SatelliteGroup* group = nullptr);
