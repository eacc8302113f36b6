/*
 * Keeps named groups of observers and moves them to and from the user's XML file. A group holds
 * one lock per member, taken when the member is added and given back through the observer
 * database, which may then end the observer. Loading looks each listed identifier up in that
 * database, so the database has to be filled first; identifiers that a damaged database lacks are
 * set aside and written out again on saving. Groups are reference-counted: the table holds one
 * reference on each, and replaced, removed or cleared entries are released after the table's own
 * lock is free.
 */
#include "model/observers/ObserverGroup.h"

#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Paths.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <strings.h>

// --- ObserverGroup -----------------------------------------------------------

ObserverGroup::ObserverGroup(ObserverRegistry& registry) : registry_(registry) {}

// The members are moved out first, so the locks are given back to the database without holding the
// group's lock.
ObserverGroup::~ObserverGroup()
{
    std::map<uint32_t, Observer*> members;
    {
        std::lock_guard guard(mutex_);
        members.swap(members_);
    }
    for (const auto& entry : members)
        DropObserverLock(entry.second);
}

void ObserverGroup::AddObserver(uint32_t id, Observer* observer)
{
    if (!observer)
        return;
    std::lock_guard guard(mutex_);
    // An identifier is either a member or unresolved, so it leaves the unresolved set once an
    // observer is known for it.
    unresolved_.erase(id);
    // Indexing creates a null slot for a new identifier, so a null previous value below means that
    // there is no old lock to give back.
    Observer*& slot = members_[id];
    // Adding the same pair again takes no second lock; removal gives back just one.
    if (slot == observer)
        return;
    observer->AddLock();
    // A different observer under the same identifier gives its lock back.
    Observer* previous = slot;
    // The slot is changed before the old lock is dropped, because the drop may destroy the
    // previous observer and the map must not point to it then. With A under 5, adding B under 5
    // locks B, stores B, then unlocks A.
    slot = observer;
    if (previous)
        DropObserverLock(previous);
}

// An unresolved identifier is forgotten too, so it is no longer written, but the result is still
// false because it was no member.
bool ObserverGroup::RemoveObserver(uint32_t id)
{
    Observer* observer = nullptr;
    {
        std::lock_guard guard(mutex_);
        unresolved_.erase(id);
        const auto it = members_.find(id);
        if (it == members_.end())
            return false;
        observer = it->second;
        // The entry goes before the lock does, since dropping the lock may end the observer.
        members_.erase(it);
        DropObserverLock(observer);
    }
    return true;
}

// The pointer comes without a reference or lock for the caller; it holds good only while the
// membership or another holder keeps the observer. On false the caller's pointer is left as it
// was.
bool ObserverGroup::Lookup(uint32_t id, Observer*& observer) const
{
    std::lock_guard guard(mutex_);
    const auto it = members_.find(id);
    if (it == members_.end())
        return false;
    observer = it->second;
    return true;
}

// Unresolved identifiers do not count as members, here or in GetCount and GetIds.
bool ObserverGroup::Contains(uint32_t id) const
{
    std::lock_guard guard(mutex_);
    return members_.count(id) != 0;
}

size_t ObserverGroup::GetCount() const
{
    std::lock_guard guard(mutex_);
    return members_.size();
}

std::vector<uint32_t> ObserverGroup::GetIds() const
{
    std::lock_guard guard(mutex_);
    std::vector<uint32_t> ids;
    for (const auto& entry : members_)
        ids.push_back(entry.first);
    return ids;
}

// The lock is re-entrant, so a visitor can call back into the group, but it must not remove the
// member being visited: that would invalidate the loop's iterator.
void ObserverGroup::ForEach(const std::function<void(uint32_t id, Observer& observer)>& visit) const
{
    std::lock_guard guard(mutex_);
    for (const auto& [id, observer] : members_)
        visit(id, *observer);
}

void ObserverGroup::DropObserverLock(Observer* observer)
{
    registry_.Database().DropGroupLock(observer);
}

// Adds to what the group already holds; nothing is cleared first. Children whose name yields
// identifier 0 are passed over.
bool ObserverGroup::ReadXml(const pugi::xml_node& element)
{
    if (strcasecmp(element.name(), "Group") != 0)
        return false;
    ObserverDatabase& database = registry_.Database();
    const bool incomplete = database.IsIncomplete();
    for (const pugi::xml_node& child : element.children()) {
        const uint32_t id = ObserverIdFromElementName(child.name());
        if (id == 0)
            continue;
        // Groups are read on the thread that changes the database.
        Observer* observer = nullptr;
        if (database.Lookup(id, observer)) {
            AddObserver(id, observer);
        } else if (incomplete) {
            // Its observer may be in the damaged file that was moved aside.
            database.ReserveId(id);
            std::lock_guard guard(mutex_);
            if (!members_.count(id))
                unresolved_.insert(id);
        }
    }
    return true;
}

std::vector<uint32_t> ObserverGroup::GetUnresolvedIds() const
{
    std::lock_guard guard(mutex_);
    return {unresolved_.begin(), unresolved_.end()};
}

void ObserverGroup::TakeUnresolved(const ObserverGroup& earlier)
{
    // The other group's identifiers are copied before this group's lock is taken, so the two locks
    // are not held together. With 4 and 9 unresolved there and 4 a member here, only 9 is added.
    const std::vector<uint32_t> ids = earlier.GetUnresolvedIds();
    std::lock_guard guard(mutex_);
    for (uint32_t id : ids) {
        if (!members_.count(id))
            unresolved_.insert(id);
    }
}

void ObserverGroup::WriteXml(pugi::xml_node parent, const std::string& name) const
{
    pugi::xml_node element = parent.append_child("Group");
    SetAttributeText(element, "Name", name);
    // The set merges both kinds in ascending order: members 2 and 8 with unresolved 5 give ID2,
    // ID5, ID8.
    std::set<uint32_t> ids;
    {
        std::lock_guard guard(mutex_);
        for (const auto& entry : members_)
            ids.insert(entry.first);
        ids.insert(unresolved_.begin(), unresolved_.end());
    }
    for (uint32_t id : ids)
        element.append_child(MakeNumberedName("ID", id).c_str());
}

// --- ObserverGroups ----------------------------------------------------------

ObserverGroups::ObserverGroups(ObserverRegistry& registry) : registry_(registry) {}

// Ending the groups drops locks through the registry's database, which must therefore still exist.
ObserverGroups::~ObserverGroups() { RemoveAll(); }

void ObserverGroups::Add(const std::string& name, ObserverGroup* group)
{
    CSharedPtr<ObserverGroup> previous;
    {
        std::lock_guard guard(mutex_);
        CSharedPtr<ObserverGroup>& slot = map_[name];
        // This extra reference keeps the replaced group alive until the table's lock is free;
        // otherwise the assignment could run its destructor, and the database calls in it, under
        // that lock.
        previous = slot;
        slot = group;
    }
    previous.Reset();
}

// The caller receives its own reference, so the group stays valid even if it is removed from the
// table meanwhile.
bool ObserverGroups::Lookup(const std::string& name, CSharedPtr<ObserverGroup>& group) const
{
    std::lock_guard guard(mutex_);
    const auto it = map_.find(name);
    if (it == map_.end())
        return false;
    group = it->second;
    return true;
}

bool ObserverGroups::Remove(const std::string& name)
{
    CSharedPtr<ObserverGroup> removed;
    {
        std::lock_guard guard(mutex_);
        const auto it = map_.find(name);
        if (it == map_.end())
            return false;
        removed = std::move(it->second);
        map_.erase(it);
    }
    removed.Reset();
    return true;
}

size_t ObserverGroups::GetCount() const
{
    std::lock_guard guard(mutex_);
    return map_.size();
}

std::vector<std::string> ObserverGroups::GetNames() const
{
    std::lock_guard guard(mutex_);
    std::vector<std::string> names;
    for (const auto& entry : map_)
        names.push_back(entry.first);
    return names;
}

void ObserverGroups::ForEach(const std::function<void(const std::string& name, ObserverGroup& group)>& visit) const
{
    std::lock_guard guard(mutex_);
    for (const auto& [name, group] : map_)
        visit(name, *group);
}

void ObserverGroups::Load()
{
    pugi::xml_document document;
    if (LoadXmlStore(UserDataReadPath(kFileName), document, UserDataWritePath(kFileName)) == XmlStoreState::Loaded)
        LoadFromDocument(document);
    else
        AddDefaultGroup();
}

void ObserverGroups::LoadFromDocument(const pugi::xml_document& document)
{
    const pugi::xml_node root = DocumentElement(document);
    for (const pugi::xml_node& child : root.children()) {
        registry_.PumpPaintMessages();
        std::string name;
        // A group without a name would be entered nowhere: its members stay
        // unlocked rather than being locked by a group that is thrown away.
        if (strcasecmp(child.name(), "Group") != 0 || !GetAttributeText(child, "Name", name))
            continue;
        CSharedPtr<ObserverGroup> group(new ObserverGroup(registry_));
        group->ReadXml(child);
        // A second group of a name takes the entry; the first one's members
        // move into it, so that nobody is deleted by a repeated name.
        CSharedPtr<ObserverGroup> earlier;
        // The new group locks the earlier members before the earlier group is let go. An observer
        // listed only in the earlier one goes from one lock to two and back to one, never reaching
        // zero, which would mark it deleted.
        if (Lookup(name, earlier)) {
            earlier->ForEach([&](uint32_t id, Observer& observer) { group->AddObserver(id, &observer); });
            group->TakeUnresolved(*earlier);
        }
        Add(name, group.Get());
    }
    AddDefaultGroup();
}

void ObserverGroups::AddDefaultGroup()
{
    const std::string name = LoadStringText(IDS_DEFAULT_OBSERVER_GROUP);
    CSharedPtr<ObserverGroup> group;
    // The temporary pointer lives until the whole statement ends, so the new group survives until
    // Add has taken the table's reference.
    if (!Lookup(name, group))
        Add(name, CSharedPtr<ObserverGroup>(new ObserverGroup(registry_)).Get());
}

void ObserverGroups::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("ObserverGroups");
    ForEach([&](const std::string& name, ObserverGroup& group) { group.WriteXml(element, name); });
}

bool ObserverGroups::Save() const
{
    pugi::xml_document document;
    // The document stands for its own top node here, so ObserverGroups becomes the root element.
    WriteXml(document);
    return SaveXmlFile(document, UserDataWritePath(kFileName));
}

void ObserverGroups::RemoveAll()
{
    std::map<std::string, CSharedPtr<ObserverGroup>> removed;
    {
        std::lock_guard guard(mutex_);
        removed.swap(map_);
    }
    removed.clear();
}
