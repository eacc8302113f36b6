/*
 * Holds one group's satellite instances in a map keyed by catalogue number, together with a name
 * and a handler for changes, all guarded by one mutex. Visitors and the handler run on copies
 * taken under the lock, after it is released, so they may call back into the group. Reading XML
 * fills the map from satellites found in the catalogue, and writing walks it through ForEach.
 * Instances are shared pointers: a holder may outlive the membership, and the deleted mark is how
 * it learns of that.
 */
#include "model/SatelliteInstanceGroup.h"

#include "model/ClipboardFormats.h"
#include "model/InstanceRecords.h"
#include "model/Numbers.h"
#include "model/ObjectId.h"
#include "model/SatelliteCatalog.h"
#include "model/Xml.h"

#include <strings.h>

namespace {

// The number in an element name "xx<n>": any two leading characters (not
// checked), then a decimal number (C rules); 0 unless it lies in 1..0x3FFFFF,
// so a number too large for the catalogue's key never wraps onto another.
uint32_t NumberFromElementName(const char* name)
{
    // The two leading characters are skipped, so "ID25544" gives 25544, while "ID" alone has no
    // number and gives 0.
    const std::string_view view(name);
    if (view.size() <= 2)
        return 0;
    const long number = CStrToL(std::string(view.substr(2)).c_str());
    return number >= 1 && number <= static_cast<long>(kMaxClipboardId) ? static_cast<uint32_t>(number) : 0;
}

} // namespace

SatelliteInstanceGroup::SatelliteInstanceGroup(const std::string& name) : name_(name) {}

SatelliteInstanceGroup::SatelliteInstanceGroup(const pugi::xml_node& element, const SatelliteCatalog& catalog)
{
    ReadXml(element, catalog);
}

SatelliteInstanceGroup::~SatelliteInstanceGroup()
{
    // The map is emptied under the lock, but marking and releasing the instances happen outside
    // it. Anyone still holding an instance finds it marked deleted.
    std::map<uint32_t, CSharedPtr<SatelliteInstance>> instances;
    {
        std::lock_guard guard(mutex_);
        instances.swap(map_);
    }
    for (auto& entry : instances)
        entry.second->MarkDeleted();
    instances.clear();
}

std::string SatelliteInstanceGroup::GetName() const
{
    std::lock_guard guard(mutex_);
    return name_;
}

void SatelliteInstanceGroup::SetName(const std::string& name)
{
    std::lock_guard guard(mutex_);
    name_ = name;
}

// Of the methods here only RemoveSatellite calls the handler; adding satellites and reading XML do
// not.
void SatelliteInstanceGroup::SetModifiedHandler(std::function<void()> handler)
{
    std::lock_guard guard(mutex_);
    modified_ = std::move(handler);
}

bool SatelliteInstanceGroup::AddSatellite(uint32_t catalogNumber, Satellite* satellite)
{
    return AddSatelliteWithStyle(catalogNumber, satellite, nullptr);
}

// Returns false both for a null satellite and for a number already present. In the second case the
// stored instance stays as it was, and the given style is ignored.
bool SatelliteInstanceGroup::AddSatelliteWithStyle(uint32_t catalogNumber, Satellite* satellite,
                                                   SatelliteInstance* style)
{
    if (!satellite)
        return false;
    std::lock_guard guard(mutex_);
    if (map_.count(catalogNumber) != 0)
        return false;
    map_.emplace(catalogNumber, CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite, style)));
    return true;
}

void SatelliteInstanceGroup::RemoveSatellite(uint32_t catalogNumber)
{
    // Both are declared outside the locked block so that they outlive it. The handler runs when
    // the map no longer holds the satellite and the instance is already marked, so it may ask the
    // group for its new count.
    CSharedPtr<SatelliteInstance> removed;
    std::function<void()> modified;
    {
        std::lock_guard guard(mutex_);
        const auto it = map_.find(catalogNumber);
        if (it == map_.end())
            return;
        removed = std::move(it->second);
        map_.erase(it);
        modified = modified_;
    }
    removed->MarkDeleted();
    if (modified)
        modified();
    // Released outside the group's lock: the instance lets its satellite go.
    removed.Reset();
}

bool SatelliteInstanceGroup::Contains(uint32_t catalogNumber) const
{
    std::lock_guard guard(mutex_);
    return map_.count(catalogNumber) != 0;
}

// An id of another kind and a number not in the group both give an empty pointer. The returned
// reference keeps the instance alive even if it is removed meanwhile.
CSharedPtr<SatelliteInstance> SatelliteInstanceGroup::Lookup(ObjectId objectId) const
{
    if (!IsSatelliteId(objectId))
        return {};
    std::lock_guard guard(mutex_);
    const auto it = map_.find(GetIdIndex(objectId));
    return it == map_.end() ? CSharedPtr<SatelliteInstance>() : it->second;
}

size_t SatelliteInstanceGroup::GetCount() const
{
    std::lock_guard guard(mutex_);
    return map_.size();
}

// The numbers come out in ascending order, as the map keeps them, and are a copy that later
// changes do not touch.
std::vector<uint32_t> SatelliteInstanceGroup::GetNumbers() const
{
    std::lock_guard guard(mutex_);
    std::vector<uint32_t> numbers;
    for (const auto& entry : map_)
        numbers.push_back(entry.first);
    return numbers;
}

// Visits a snapshot in ascending number order. An instance removed during the walk is still
// visited, by then marked deleted, and one added during it is not.
void SatelliteInstanceGroup::ForEach(
    const std::function<void(uint32_t catalogNumber, SatelliteInstance& instance)>& visit) const
{
    std::vector<std::pair<uint32_t, CSharedPtr<SatelliteInstance>>> snapshot;
    {
        std::lock_guard guard(mutex_);
        snapshot.assign(map_.begin(), map_.end());
    }
    for (auto& [number, instance] : snapshot)
        visit(number, *instance);
}

// The instances stay in the map, so the count and lookups do not change.
void SatelliteInstanceGroup::MarkAllDeleted()
{
    std::lock_guard guard(mutex_);
    for (auto& entry : map_)
        entry.second->MarkDeleted();
}

void SatelliteInstanceGroup::SetAllSelected(bool selected)
{
    std::lock_guard guard(mutex_);
    for (auto& entry : map_)
        entry.second->SetSelected(selected);
}

// Returns false only when the element is not a satellite group; children that are skipped do not
// change the result. Members already present stay.
bool SatelliteInstanceGroup::ReadXml(const pugi::xml_node& element, const SatelliteCatalog& catalog)
{
    if (strcasecmp(element.name(), "SatelliteGroup") != 0)
        return false;
    std::string name;
    GetAttributeString(element, "Name", name);
    SetName(name);
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const uint32_t number = NumberFromElementName(child.name());
        if (number == 0)
            continue;
        // The shared pointer keeps the satellite alive until the instance has been made from it.
        // The lookup comes before the group's lock is taken.
        const CSharedPtr<Satellite> satellite = catalog.LookupShared(number);
        if (!satellite || satellite->IsDeleted())
            continue;
        // Locked for each child separately, so another thread may see the group partly read.
        std::lock_guard guard(mutex_);
        if (map_.count(number) != 0)
            continue; // the first element of a number wins
        map_.emplace(number, CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite.Get(), child)));
    }
    return true;
}

void SatelliteInstanceGroup::WriteXml(pugi::xml_node parent)
{
    pugi::xml_node element = parent.append_child("SatelliteGroup");
    SetAttributeText(element, "Name", GetName());
    ForEach([&](uint32_t number, SatelliteInstance& instance) {
        // An instance that no longer yields a satellite is left out of the document.
        if (!instance.GetSatellite(this))
            return;
        // The two-letter prefix is what NumberFromElementName skips when the group is read again.
        pugi::xml_node child = element.append_child(MakeNumberedName("ID", number).c_str());
        instance.SaveXml(child);
    });
}

bool SatelliteInstanceGroup::BuildDragData(std::vector<uint8_t>& out) const
{
    return BuildKeyedInstanceRecords<SatelliteInstance>(*this, out);
}

bool SatelliteInstanceGroup::PutOnDataSource(ClipboardData& data) const
{
    return PutKeyedInstanceRecords<SatelliteInstance>(*this, data, ClipboardFormat::SatelliteInstance);
}

// Only parses: the caller gets pairs of number and instance, and no group is changed.
std::vector<std::pair<uint32_t, CSharedPtr<SatelliteInstance>>> SatelliteInstanceGroup::ParseDragData(std::span<const uint8_t> data)
{
    return ParseKeyedInstanceRecords<SatelliteInstance>(data);
}
