/*
 * Keeps a view's satellite instances by catalogue number and moves them between memory, the
 * document's XML and drag or clipboard records. The map work is left to KeyedInstanceGroup; the
 * code here adds the satellite-specific checks and instance construction. Reading XML and adding
 * by hand both end in InsertNew, so an entry already present survives either route. The record
 * methods hand over to shared templates.
 */
#include "model/instances/SatelliteInstanceGroup.h"

#include "model/instances/ClipboardFormats.h"
#include "model/instances/InstanceRecords.h"
#include "model/core/Numbers.h"
#include "model/core/ObjectId.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/core/Xml.h"

#include <strings.h>

namespace {

// The number in an element name "xx<n>": any two leading characters (not
// checked), then decimal digits only; 0 unless it lies in 1..0x3FFFFF, so a
// number too large for the catalogue's key never wraps onto another.
uint32_t NumberFromElementName(const char* name)
{
    return NumberAfterTwoCharacters(name, kMaxClipboardId);
}

} // namespace

SatelliteInstanceGroup::SatelliteInstanceGroup(const std::string& name) : KeyedInstanceGroup(name) {}

SatelliteInstanceGroup::SatelliteInstanceGroup(const pugi::xml_node& element, const SatelliteCatalog& catalog)
{
    // The result is dropped: an element of another name leaves the group empty and unnamed, with
    // no error to the caller.
    ReadXml(element, catalog);
}

bool SatelliteInstanceGroup::AddSatellite(uint32_t catalogNumber, Satellite* satellite)
{
    return AddSatelliteWithStyle(catalogNumber, satellite, nullptr);
}

bool SatelliteInstanceGroup::AddSatelliteWithStyle(uint32_t catalogNumber, Satellite* satellite,
                                                   SatelliteInstance* style)
{
    if (!satellite)
        return false;
    return InsertNew(catalogNumber, [&] { return new SatelliteInstance(satellite, style); });
}

void SatelliteInstanceGroup::RemoveSatellite(uint32_t catalogNumber)
{
    Remove(catalogNumber);
}

CSharedPtr<SatelliteInstance> SatelliteInstanceGroup::Lookup(ObjectId objectId) const
{
    // The predicate limits the match to satellite ids, as an index alone does not tell the kind of
    // object.
    return LookupId(objectId, IsSatelliteId);
}

std::vector<uint32_t> SatelliteInstanceGroup::GetNumbers() const
{
    return GetKeys();
}

bool SatelliteInstanceGroup::ReadXml(const pugi::xml_node& element, const SatelliteCatalog& catalog)
{
    if (strcasecmp(element.name(), "SatelliteGroup") != 0)
        return false;
    std::string name;
    GetAttributeString(element, "Name", name);
    SetName(name);
    for (const pugi::xml_node& child : element.children()) {
        // Text and comment nodes are children too in pugixml.
        if (child.type() != pugi::node_element)
            continue;
        const uint32_t number = NumberFromElementName(child.name());
        // "ID25544" gives 25544; "ID12a" gives 0 and is skipped, without ending the read.
        if (number == 0)
            continue;
        // This counted reference holds the satellite while the instance is built from the raw
        // pointer.
        const CSharedPtr<Satellite> satellite = catalog.LookupShared(number);
        if (!satellite || satellite->IsDeleted())
            continue;
        // The first element of a number wins.
        InsertNew(number, [&] { return new SatelliteInstance(satellite.Get(), child); });
    }
    return true;
}

void SatelliteInstanceGroup::WriteXml(pugi::xml_node parent)
{
    pugi::xml_node element = parent.append_child("SatelliteGroup");
    SetAttributeText(element, "Name", GetName());
    ForEach([&](uint32_t number, SatelliteInstance& instance) {
        // This look-up can remove the instance from the group during the walk, so WriteXml is not
        // const and ForEach must tolerate removal.
        if (!instance.GetSatellite(this))
            return;
        // The prefix must stay two characters long, since reading skips exactly two.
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

std::vector<std::pair<uint32_t, CSharedPtr<SatelliteInstance>>> SatelliteInstanceGroup::ParseDragData(std::span<const uint8_t> data)
{
    // The pairs suit AddSatelliteWithStyle, with the parsed instance as the style, once the caller
    // has found the satellite.
    return ParseKeyedInstanceRecords<SatelliteInstance>(data);
}
