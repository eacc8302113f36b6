#pragma once
// The satellites of one view: a name and the view's SatelliteInstance objects
// by catalogue number, saved in the document as a "SatelliteGroup" element and
// offered as SATELLITE_INSTANCE drag and clipboard data. The group holds one
// counted reference to each instance.
//
// A group read from a document holds no reference to itself, and destroying
// a group never touches the application's satellite groups (SatGroups.xml),
// even one of the same name: a view's group and a user's group are different
// things.
//
// Threads: the view reads and changes its group under its instance-group
// lock; the group also locks itself, so a view worker may look instances up
// while the user-interface thread changes the map.

#include "model/core/KeyedInstanceGroup.h"
#include "model/instances/SatelliteInstance.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

class ClipboardData;
class SatelliteCatalog;

class SatelliteInstanceGroup : public CSmartPtr,
                               public SatelliteInstanceOwner,
                               public KeyedInstanceGroup<SatelliteInstance> {
public:
    SatelliteInstanceGroup() = default;
    explicit SatelliteInstanceGroup(const std::string& name);
    // Reads the element (ReadXml) with the satellites of the catalogue.
    SatelliteInstanceGroup(const pugi::xml_node& element, const SatelliteCatalog& catalog);
    // Public: a view embeds its group. The instances are marked deleted, then
    // released.
    ~SatelliteInstanceGroup() override = default;

    bool AddSatellite(uint32_t catalogNumber, Satellite* satellite);
    // False when the number is present (the existing style stays) or there is
    // no satellite; otherwise a new instance with the style of the given
    // instance, or of the default instance when none is given.
    bool AddSatelliteWithStyle(uint32_t catalogNumber, Satellite* satellite, SatelliteInstance* style);
    // When present: the instance is marked deleted, leaves the map, and the
    // modified handler runs.
    void RemoveSatellite(uint32_t catalogNumber) override;
    // The instance when objectId is a satellite ObjectId whose index is here.
    CSharedPtr<SatelliteInstance> Lookup(ObjectId objectId) const;
    std::vector<uint32_t> GetNumbers() const;

    // A "SatelliteGroup" element (name compared case-insensitively): "Name"
    // becomes the name (empty when missing); each child "xx<n>" with n in
    // 1..0x3FFFFF that the catalogue holds (not deleted) gets an instance from
    // the child, unless the number is already here (the first wins). False,
    // nothing read, for another element.
    bool ReadXml(const pugi::xml_node& element, const SatelliteCatalog& catalog);
    // Appends "SatelliteGroup" with "Name" and one "ID<n>" per instance whose
    // satellite is still in the catalogue; an instance whose satellite was
    // deleted leaves the group here (a look-up, as the view's next would do).
    void WriteXml(pugi::xml_node parent);

    // The SATELLITE_INSTANCE payload: per instance in number order the number
    // (int32) and the instance record. False, out unchanged, when the group
    // is empty or a record cannot be written.
    bool BuildDragData(std::vector<uint8_t>& out) const;
    // The payload on the data; false, nothing offered, for an empty group or
    // an unregistered format.
    bool PutOnDataSource(ClipboardData& data) const;
    // Reads such a payload into (number, instance holding the record's style)
    // pairs until a record is incomplete; numbers outside 1..0x3FFFFF are
    // dropped. The instances hold no satellite.
    static std::vector<std::pair<uint32_t, CSharedPtr<SatelliteInstance>>> ParseDragData(
        std::span<const uint8_t> data);
};
