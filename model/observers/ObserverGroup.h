#pragma once
// Named groups of observers, the folders of the observer list and editor, kept
// in ObsGroups.xml.
//
// Membership keeps an observer alive when no view uses it: a group holds a
// lock (not a reference) on each member. An observer that leaves its last
// group is marked deleted, so that views drop it, and is destroyed once only
// the observer database still holds it.
//
// Threads: each group and the table of groups have their own re-entrant lock.
// Lock order: the table, then a group, then the observer database.

#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class Observer;
class ObserverRegistry;

class ObserverGroup : public CSmartPtr {
public:
    explicit ObserverGroup(ObserverRegistry& registry);

    // Locks the observer when the identifier is not yet a member; stores it.
    void AddObserver(uint32_t id, Observer* observer);
    // True when the identifier was a member; its lock is dropped.
    bool RemoveObserver(uint32_t id);
    bool Lookup(uint32_t id, Observer*& observer) const;
    bool Contains(uint32_t id) const;
    size_t GetCount() const;
    // Member identifiers in ascending order.
    std::vector<uint32_t> GetIds() const;
    // Visits the members in ascending identifier order under the group's lock.
    void ForEach(const std::function<void(uint32_t id, Observer& observer)>& visit) const;

    // Drops one group's lock on the observer. When no group lists it any more
    // it is marked deleted, and when only the database holds it, destroyed.
    void DropObserverLock(Observer* observer);

    // Reads a "Group" element (name compared case-insensitively): every child
    // "xx<n>" whose identifier the database has becomes a member. While the
    // database is incomplete (its file was damaged) an identifier it lacks is
    // kept unresolved and reserved, so that the group file keeps it. False,
    // and nothing read, for another element name.
    bool ReadXml(const pugi::xml_node& element);
    // Identifiers kept from the file that name no observer (see ReadXml).
    std::vector<uint32_t> GetUnresolvedIds() const;
    // Appends "Group" with "Name" = name and one empty "ID<n>" per member and
    // unresolved identifier, in ascending order.
    void WriteXml(pugi::xml_node parent, const std::string& name) const;

protected:
    // Drops the lock on every member.
    ~ObserverGroup() override;

private:
    friend class ObserverGroups;
    // A repeated group name: the earlier group's unresolved identifiers join.
    void TakeUnresolved(const ObserverGroup& earlier);

    ObserverRegistry& registry_;
    mutable std::recursive_mutex mutex_;
    std::map<uint32_t, Observer*> members_;
    std::set<uint32_t> unresolved_;
};

class ObserverGroups {
public:
    static constexpr const char* kFileName = "ObsGroups.xml";

    explicit ObserverGroups(ObserverRegistry& registry);
    ObserverGroups(const ObserverGroups&) = delete;
    ObserverGroups& operator=(const ObserverGroups&) = delete;
    ~ObserverGroups();

    // Stores the group under the name with a reference; a group stored there
    // before is released.
    void Add(const std::string& name, ObserverGroup* group);
    bool Lookup(const std::string& name, CSharedPtr<ObserverGroup>& group) const;
    // Releases the group (its members' locks drop when that was the last
    // reference); true when there was one.
    bool Remove(const std::string& name);
    size_t GetCount() const;
    std::vector<std::string> GetNames() const;
    void ForEach(const std::function<void(const std::string& name, ObserverGroup& group)>& visit) const;

    // Start-up, after the observer database: every "Group" child of
    // ObsGroups.xml's root (user copy, else the program's Data copy), then the
    // group "Observers" when no group of that name was read.
    void Load();
    void LoadFromDocument(const pugi::xml_document& document);
    // Ensures the group "Observers" exists.
    void AddDefaultGroup();

    // "ObserverGroups" with each group under its name, in name order.
    void WriteXml(pugi::xml_node parent) const;
    // Writes ObsGroups.xml into the user data folder; true when written.
    bool Save() const;

    // Releases every group (shutdown).
    void RemoveAll();

private:
    ObserverRegistry& registry_;
    mutable std::recursive_mutex mutex_;
    std::map<std::string, CSharedPtr<ObserverGroup>> map_;
};
