/*
 * Keeps named groups of satellites and carries them between memory and an XML file. A group maps
 * catalogue numbers to satellites and holds one group lock on each member; the numbers a damaged
 * catalogue could not supply wait in a separate set, so that a save still lists them. The map owns
 * one reference on each group by name, and its load reads the groups, compares the file's stamp
 * with the catalogue's and, where the two do not belong together, puts ungrouped satellites into
 * the default group. The catalogue has to be loaded before the groups, because members are found
 * in it by number. Locks and references are collected under a mutex and given back after it is
 * left.
 */
#include "model/objects/SatelliteGroup.h"

#include "model/core/Numbers.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/core/StringTable.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"

#include <cmath>
#include <strings.h>

// --- SatelliteGroup ---------------------------------------------------------------

// Group locks are given back only after the group's own lock is left: giving
// one back takes the catalogue's lock, and a thread that holds that one may be
// waiting for this group.

SatelliteGroup::~SatelliteGroup()
{
    // Only members hold a group lock; unresolved numbers have no satellite behind them and need no
    // release.
    for (const auto& [number, satellite] : members_)
        satellite->ReleaseGroupLock();
}

void SatelliteGroup::AddSatellite(uint32_t number, Satellite* satellite)
{
    if (!satellite)
        return;
    Satellite* replaced = nullptr;
    {
        std::lock_guard lock(mutex_);
        // A number stands in members_ or in unresolved_, not in both. It is erased before the test
        // for an unchanged member, so the rule holds on that path too.
        unresolved_.erase(number);
        // For a new number the subscript inserts a null pointer, which later tells that nothing
        // was replaced. The reference writes straight into the map entry.
        Satellite*& member = members_[number];
        // Adding the same satellite twice must not take a second lock, since the single entry
        // gives back only one.
        if (member == satellite)
            return;
        satellite->AddGroupLock();
        replaced = member;
        member = satellite;
    }
    if (replaced)
        replaced->ReleaseGroupLock();
}

bool SatelliteGroup::RemoveSatellite(uint32_t number)
{
    Satellite* satellite = nullptr;
    {
        std::lock_guard lock(mutex_);
        // An unresolved number is forgotten here even though the result is then false: the return
        // value speaks of real members only, yet the next save no longer lists the number.
        unresolved_.erase(number);
        const auto it = members_.find(number);
        if (it == members_.end())
            return false;
        satellite = it->second;
        members_.erase(it);
    }
    satellite->ReleaseGroupLock();
    return true;
}

// The caller has already taken one group lock for each satellite in members, and the group takes
// those locks over. With merge, members that are not named stay; without it, the old content goes
// entirely. Example: the group holds 5 and 7 and receives 7 with the same satellite. Merging
// leaves 5 and 7 and gives back the extra lock on 7; replacing leaves 7 alone and gives back the
// old locks of 5 and 7.
void SatelliteGroup::ReplaceMembers(std::map<uint32_t, Satellite*> members, bool merge)
{
    std::vector<Satellite*> released;
    {
        std::lock_guard lock(mutex_);
        if (merge) {
            for (auto& [number, satellite] : members) {
                unresolved_.erase(number);
                Satellite*& member = members_[number];
                if (member)
                    released.push_back(member); // the new entry brought its own lock
                member = satellite;
            }
        } else {
            for (const auto& [number, satellite] : members_)
                released.push_back(satellite);
            members_ = std::move(members);
            unresolved_.clear();
        }
    }
    for (Satellite* satellite : released)
        satellite->ReleaseGroupLock();
}

// The pointer comes without a reference, and satellite is left untouched when the number is not a
// member.
bool SatelliteGroup::Lookup(uint32_t number, Satellite*& satellite) const
{
    std::lock_guard lock(mutex_);
    const auto it = members_.find(number);
    if (it == members_.end())
        return false;
    satellite = it->second;
    return true;
}

size_t SatelliteGroup::GetCount() const
{
    std::lock_guard lock(mutex_);
    return members_.size();
}

// The visitor runs inside the loop over the map with the group's lock held, so it must not add or
// remove members of this group.
void SatelliteGroup::ForEach(const std::function<void(uint32_t number, Satellite* satellite)>& visit) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [number, satellite] : members_)
        visit(number, satellite);
}

// Numbers come in ascending order. Unresolved ones are left out, though WriteXml includes them.
std::vector<uint32_t> SatelliteGroup::GetNumbers() const
{
    std::vector<uint32_t> numbers;
    std::lock_guard lock(mutex_);
    for (const auto& [number, satellite] : members_)
        numbers.push_back(number);
    return numbers;
}

size_t SatelliteGroup::RemoveDeleted()
{
    std::vector<Satellite*> released;
    {
        std::lock_guard lock(mutex_);
        for (auto it = members_.begin(); it != members_.end();) {
            if (it->second->IsDeleted()) {
                released.push_back(it->second);
                // erase returns the following entry, so the iterator is advanced in only one of
                // the two branches.
                it = members_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Satellite* satellite : released)
        satellite->ReleaseGroupLock();
    return released.size();
}

namespace {

// Whole UTC days from the launch date to the date of nowJulianDate; false for
// an unknown launch date.
bool DaysSinceLaunch(const Satellite& satellite, double nowJulianDate, double& days)
{
    const SystemTime launch = satellite.GetLaunchDate();
    if (launch.year == 0)
        return false;
    SystemTime today;
    JulianDateToSystemTime(today, nowJulianDate);
    // Both times are cut to midnight so that dates are counted, not elapsed hours: a launch at
    // 23:50 and a current time of 00:10 the next day give 1, where the raw difference would round
    // to 0.
    today.hour = today.minute = today.second = today.milliseconds = 0;
    SystemTime launchDay = launch;
    launchDay.hour = launchDay.minute = launchDay.second = launchDay.milliseconds = 0;
    // Rounding removes any small remainder of the Julian date arithmetic, so the limits can be
    // compared with whole days.
    days = std::round(SystemTimeToJulianDate(today) - SystemTimeToJulianDate(launchDay));
    return true;
}

// A launch date, which only the catalogue data (SATCAT) gives, narrows the
// group to the last 30 days; without one, element sets alone tell only the
// launch year of the designator, and the launches of the current UTC year
// belong (a later year is a bad designator).
bool LaunchedRecently(Satellite& satellite, double nowJulianDate, int currentYear)
{
    double days = 0.0;
    if (DaysSinceLaunch(satellite, nowJulianDate, days))
        return days >= 0.0 && days <= SatelliteGroup::kRecentLaunchDays;
    return satellite.GetLaunchYear() == currentYear;
}

} // namespace

void SatelliteGroup::RefreshRecentLaunches(const SatelliteCatalog& catalog, double nowJulianDate)
{
    // The new members, each with the lock it will hold, taken under the
    // catalogue's lock; then they replace the old ones, whose locks go back.
    SystemTime now;
    JulianDateToSystemTime(now, nowJulianDate);
    std::map<uint32_t, Satellite*> recent;
    catalog.ForEach([&](uint32_t number, Satellite* satellite) {
        // Satellites marked deleted may still be in the catalogue's list while it is visited, and
        // must not gain a new lock.
        if (satellite->IsDeleted() || !LaunchedRecently(*satellite, nowJulianDate, now.year))
            return;
        satellite->AddGroupLock();
        recent[number] = satellite;
    });
    // Replacing without merge also drops the group's unresolved numbers. A satellite that stays in
    // the group has its new lock before the old one goes back, so it is never without one in
    // between.
    ReplaceMembers(std::move(recent), false);
}

void SatelliteGroup::WriteXml(pugi::xml_node& parent, const std::string& name) const
{
    pugi::xml_node group = parent.append_child("Group");
    SetAttributeText(group, "Name", name);
    // The set puts members and unresolved numbers into one ascending list.
    std::set<uint32_t> numbers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [number, satellite] : members_)
            numbers.insert(number);
        numbers.insert(unresolved_.begin(), unresolved_.end());
    }
    // The number is part of the element's name. ReadMembers takes it from behind the first two
    // characters, so the prefix has to stay two characters long.
    for (uint32_t number : numbers)
        group.append_child(MakeNumberedName("ID", number).c_str());
}

std::vector<uint32_t> SatelliteGroup::GetUnresolvedNumbers() const
{
    std::lock_guard lock(mutex_);
    return {unresolved_.begin(), unresolved_.end()};
}

// Adds the satellites listed under element to the group. They are gathered first, each with its
// lock, while the catalogue is locked; the group's own lock is taken only after the catalogue's is
// left.
void SatelliteGroup::ReadMembers(const pugi::xml_node& element, const SatelliteCatalog& catalog)
{
    std::map<uint32_t, Satellite*> listed;
    std::set<uint32_t> missing;
    const bool incomplete = catalog.IsIncomplete();
    {
        // The satellites cannot go away between the lookup and the lock.
        std::lock_guard catalogLock(catalog.GetRegistry()->mutex);
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            // A result of 0 stands for a name without a usable number, so the child is skipped.
            const uint32_t number = NumberAfterTwoCharacters(child.name(), Satellite::kMaxCatalogNumber);
            if (number == 0)
                continue;
            Satellite* satellite = nullptr;
            // Lookup takes the catalogue's lock again on this thread, so the registry's mutex must
            // allow that. With a complete catalogue, a number that is not found is dropped and the
            // next save leaves it out.
            if (!catalog.Lookup(static_cast<uint32_t>(number), satellite)) {
                // Its satellite may be in the damaged file that was moved aside.
                if (incomplete)
                    missing.insert(static_cast<uint32_t>(number));
                continue;
            }
            // A repeated number is skipped before the lock is taken; a second lock would have no
            // entry of its own to give it back.
            if (satellite->IsDeleted() || listed.count(static_cast<uint32_t>(number)))
                continue;
            satellite->AddGroupLock();
            listed[static_cast<uint32_t>(number)] = satellite;
        }
    }
    ReplaceMembers(std::move(listed), true);
    if (!missing.empty()) {
        std::lock_guard lock(mutex_);
        for (uint32_t number : missing) {
            // The group was unlocked since the merge, so another thread may have added the number
            // meanwhile; it must not then be listed as unresolved.
            if (!members_.count(number))
                unresolved_.insert(number);
        }
    }
}

// --- SatelliteGroupMap ------------------------------------------------------------

// Groups are released after the map's lock is left: the last release of a
// group gives back its members' locks, which takes the catalogue's lock.

SatelliteGroupMap::~SatelliteGroupMap()
{
    std::map<std::string, SatelliteGroup*> groups;
    {
        std::lock_guard lock(mutex_);
        groups.swap(groups_);
    }
    for (const auto& [name, group] : groups)
        group->Release();
}

void SatelliteGroupMap::SetAt(const std::string& name, SatelliteGroup* group)
{
    if (!group)
        return;
    SatelliteGroup* old = nullptr;
    {
        std::lock_guard lock(mutex_);
        // The new reference is taken before the old one is released, so storing a group under the
        // name it already has cannot destroy it.
        group->AddRef();
        SatelliteGroup*& entry = groups_[name];
        old = entry;
        entry = group;
    }
    if (old)
        old->Release();
}

// No reference is taken: the pointer is good only while something else, such as the map's entry,
// keeps the group.
bool SatelliteGroupMap::Lookup(const std::string& name, SatelliteGroup*& group) const
{
    std::lock_guard lock(mutex_);
    const auto it = groups_.find(name);
    if (it == groups_.end())
        return false;
    group = it->second;
    return true;
}

CSharedPtr<SatelliteGroup> SatelliteGroupMap::LookupShared(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    const auto it = groups_.find(name);
    // The reference is taken under the map's lock, so a Remove on another thread cannot release
    // the last one between the search and the return.
    return it == groups_.end() ? CSharedPtr<SatelliteGroup>() : CSharedPtr<SatelliteGroup>(it->second);
}

CSharedPtr<SatelliteGroup> SatelliteGroupMap::GetOrCreate(const std::string& name)
{
    // The lock covers both the search and the insertion, so two threads asking for one new name
    // get the same group. SetAt locks again on this thread, so the mutex must allow that.
    std::lock_guard lock(mutex_);
    const auto it = groups_.find(name);
    if (it != groups_.end())
        return CSharedPtr<SatelliteGroup>(it->second);
    CSharedPtr<SatelliteGroup> group(new SatelliteGroup);
    SetAt(name, group.Get());
    return group;
}

bool SatelliteGroupMap::Remove(const std::string& name)
{
    SatelliteGroup* group = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = groups_.find(name);
        if (it == groups_.end())
            return false;
        group = it->second;
        groups_.erase(it);
    }
    // Only the map's reference goes; a group held elsewhere lives on with its members.
    group->Release();
    return true;
}

size_t SatelliteGroupMap::GetCount() const
{
    std::lock_guard lock(mutex_);
    return groups_.size();
}

// The visitor runs under the map's lock and must not add or remove groups. Visitors that go on
// into a group take the locks in the order map, then group.
void SatelliteGroupMap::ForEach(const std::function<void(const std::string& name, SatelliteGroup* group)>& visit) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [name, group] : groups_)
        visit(name, group);
}

std::vector<std::string> SatelliteGroupMap::GetNames() const
{
    std::vector<std::string> names;
    std::lock_guard lock(mutex_);
    for (const auto& [name, group] : groups_)
        names.push_back(name);
    return names;
}

// Counts memberships, not satellites: one deleted satellite found in three groups adds 3. The
// references keep the groups alive while they are worked on outside the map's lock.
size_t SatelliteGroupMap::RemoveDeletedMembers()
{
    std::vector<CSharedPtr<SatelliteGroup>> groups;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, group] : groups_)
            groups.emplace_back(group);
    }
    size_t removed = 0;
    for (const CSharedPtr<SatelliteGroup>& group : groups)
        removed += group->RemoveDeleted();
    return removed;
}

void SatelliteGroupMap::RefreshRecentLaunches(const SatelliteCatalog& catalog, double nowJulianDate)
{
    const CSharedPtr<SatelliteGroup> group = LookupShared(SatelliteGroup::kRecentLaunchesName);
    // Without a group of that name nothing happens; it is not created here.
    if (group)
        group->RefreshRecentLaunches(catalog, nowJulianDate);
}

void SatelliteGroupMap::RefreshRecentLaunches(const SatelliteCatalog& catalog)
{
    RefreshRecentLaunches(catalog, CurrentJulianDate());
}

bool SatelliteGroupMap::Load(const SatelliteCatalog& catalog, const ProgressCallback& progress)
{
    return LoadFrom(UserDataReadPath(kFileName), catalog, progress);
}

bool SatelliteGroupMap::LoadFrom(const std::string& path, const SatelliteCatalog& catalog,
                                 const ProgressCallback& progress)
{
    // Only the address is kept, and SaveTo uses it for the stamp, so the catalogue must outlive
    // later saves of this map.
    catalog_ = &catalog;
    mendedAtLoad_ = false;
    pugi::xml_document document;
    // The two paths differ when the default file is read from somewhere other than where saves go.
    // For a path the caller chose, reading and saving use the same one.
    const std::string savePath = path == UserDataReadPath(kFileName) ? UserDataWritePath(kFileName) : path;
    const bool loaded = LoadXmlStore(path, document, savePath) == XmlStoreState::Loaded;
    // The user's catalogue beside no groups' file of its own (missing,
    // damaged and put aside, or the shipped copy read in its place): the
    // save that wrote the catalogue had put every satellite in a group.
    const bool withoutOwnGroups = catalog.LoadedOwnFile() && !(loaded && savePath == path);
    bool fromTwoSaves = false;
    if (loaded) {
        const std::string stamp = DocumentElement(document).attribute(kCatalogStampAttribute).as_string();
        {
            std::lock_guard lock(mutex_);
            loadedStamp_ = stamp;
        }
        const std::string catalogStamp = catalog.LoadedStamp();
        // An empty stamp on either side proves nothing and raises no mismatch. Two stamps such as
        // "120-..." and "121-..." do differ and mark the files as coming from separate saves.
        fromTwoSaves = !withoutOwnGroups && !stamp.empty() && !catalogStamp.empty() && stamp != catalogStamp;
        if (fromTwoSaves)
            ReportWarning(FormatStringId(IDS_SATELLITE_FILES_FROM_TWO_SAVES, kFileName, SatelliteCatalog::kFileName,
                                         SatelliteCatalog::kFileName));
        int64_t index = 0;
        for (pugi::xml_node child = DocumentElement(document).first_child(); child;
             child = child.next_sibling(), ++index) {
            // When the callback stops the load, the groups read so far stay in the map and the
            // steps after the loop still run.
            if (!ReportProgress(progress, index, 0))
                break;
            if (child.type() != pugi::node_element || ::strcasecmp(child.name(), "Group") != 0)
                continue;
            std::string name;
            if (!GetAttributeText(child, "Name", name))
                continue;
            CSharedPtr<SatelliteGroup> group(new SatelliteGroup);
            // A group of the same name is replaced, not merged, so the last of two elements with
            // one name wins. Groups the file does not name stay in the map.
            SetAt(name, group.Get());
            group->ReadMembers(child, catalog);
        }
    }
    const std::string defaultName = LoadStringText(IDS_DEFAULT_SATELLITE_GROUP);
    // The default group exists after every load, even when no file could be read.
    const CSharedPtr<SatelliteGroup> root = GetOrCreate(defaultName);
    if (!fromTwoSaves && !withoutOwnGroups)
        return loaded;
    uint32_t first = 0;
    const size_t joined = JoinUngroupedToRoot(catalog, *root, first);
    if (joined != 0 && fromTwoSaves)
        ReportInformation(FormatStringId(IDS_UNGROUPED_SATELLITES_JOINED_ROOT, SatelliteCatalog::kFileName, kFileName,
                                         defaultName.c_str(), joined, first));
    else if (joined != 0)
        ReportWarning(FormatStringId(IDS_UNGROUPED_SATELLITES_JOINED_ROOT_NO_GROUPS, kFileName,
                                     SatelliteCatalog::kFileName, SatelliteCatalog::kFileName, defaultName.c_str(),
                                     joined, first));
    // Files from two saves count as mended even if no satellite had to join, because their stamps
    // still disagree on disk. Without an own groups' file, only a satellite that joined counts.
    mendedAtLoad_ = fromTwoSaves || joined != 0;
    return loaded;
}

// Puts every undeleted catalogue satellite that is in no group into root and returns how many
// there were. With 5, 7 and 9 in the catalogue and only 7 grouped, 5 and 9 join, the result is 2
// and first becomes 5, the lowest, as the catalogue is visited in number order. When none joins,
// first is unchanged.
size_t SatelliteGroupMap::JoinUngroupedToRoot(const SatelliteCatalog& catalog, SatelliteGroup& root, uint32_t& first)
{
    // When the catalogue was saved each of its satellites was in a group (a
    // new one joins the root group); the groups' file read here is older or
    // none, and never heard of those it leaves out. Nothing tells them from
    // a satellite the user had taken out of every group: the rule of new
    // satellites is kept.
    std::set<uint32_t> grouped;
    ForEach([&grouped](const std::string&, SatelliteGroup* group) {
        group->ForEach([&grouped](uint32_t number, Satellite*) { grouped.insert(number); });
    });
    // The holds keep the satellites alive after the catalogue's lock is left and until the group
    // has its own lock on them.
    std::vector<CHeldPtr<Satellite>> ungrouped;
    catalog.ForEach([&](uint32_t number, Satellite* satellite) {
        if (!satellite->IsDeleted() && grouped.count(number) == 0)
            ungrouped.emplace_back(satellite);
    });
    // Group locks are taken outside the catalogue's lock.
    for (const CHeldPtr<Satellite>& satellite : ungrouped)
        root.AddSatellite(satellite->GetCatalogNumber(), satellite.Get());
    if (!ungrouped.empty())
        first = ungrouped.front()->GetCatalogNumber();
    return ungrouped.size();
}

void SatelliteGroupMap::WriteXml(pugi::xml_document& document, const std::string& stamp) const
{
    pugi::xml_node root = document.append_child("SatelliteGroups");
    if (!stamp.empty())
        SetAttributeText(root, kCatalogStampAttribute, stamp);
    std::lock_guard lock(mutex_);
    for (const auto& [name, group] : groups_)
        group->WriteXml(root, name);
}

bool SatelliteGroupMap::Save(std::string* reason) const
{
    return SaveTo(UserDataWritePath(kFileName), reason);
}

bool SatelliteGroupMap::SaveTo(const std::string& path, std::string* reason) const
{
    pugi::xml_document document;
    // Null until a load has run; the file is then written without a stamp.
    const SatelliteCatalog* catalog = catalog_.load();
    WriteXml(document, catalog ? StampFor(*catalog, catalog->CurrentStamp()) : std::string());
    return SaveXmlFile(document, path, reason);
}

// A complete catalogue gives its current stamp. An incomplete one is saved without a stamp, so the
// groups keep the one read with their file instead of one computed from a partial set of
// satellites.
std::string SatelliteGroupMap::StampFor(const SatelliteCatalog& catalog, const std::string& catalogStamp) const
{
    if (!catalog.IsIncomplete())
        return catalogStamp;
    std::lock_guard lock(mutex_);
    return loadedStamp_;
}

bool SatelliteGroupMap::MendedAtLoad() const
{
    return mendedAtLoad_.load();
}

// Passes the record to the catalogue and then sees to membership. With group given, the satellite
// joins it even when the record changed nothing; without it, only a newly created satellite joins
// the default group. The result tells whether the catalogue changed, not whether a group did.
bool ApplyReceivedElementSet(SatelliteCatalog& catalog, SatelliteGroupMap* groups,
                             const OrbitMeanElementsMessageNameId& record, bool respectFreeze, bool force,
                             SatelliteGroup* group)
{
    bool created = false;
    const bool changed = catalog.UpdateFromElements(record, respectFreeze, force, &created);
    // A negative number must be turned away before the cast to unsigned. groups may be null, in
    // which case only a given group can receive the satellite.
    if (record.noradCatId < 0 || (!group && (!created || !groups)))
        return changed;
    const auto number = static_cast<uint32_t>(record.noradCatId);
    // The reference keeps the satellite alive until the group has locked it. It is empty when the
    // catalogue has no such number, for example after a refused record.
    const CSharedPtr<Satellite> satellite = catalog.LookupShared(number);
    if (!satellite)
        return changed;
    if (group) {
        group->AddSatellite(number, satellite.Get());
    } else if (const CSharedPtr<SatelliteGroup> root = groups->GetOrCreate(LoadStringText(IDS_DEFAULT_SATELLITE_GROUP))) {
        root->AddSatellite(number, satellite.Get());
    }
    return changed;
}
