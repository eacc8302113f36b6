#pragma once
// The Sun, the Moon and the planets as one view shows them: SPICEBodyInstance
// is a TrackableObjectInstance (display attributes, track settings, caches)
// holding a counted reference to the body; SPICEBodyInstanceGroup is a view's
// map of them by body key (the NAIF id; a negative id as its absolute value
// with bit 21 set), saved in the document as "SPICEBodyGroup" and offered as
// SPICE_BODY_INSTANCE drag data.
//
// An instance gives its body back through SPICEBodyCatalog::ReleaseBody
// (which never drops the catalogue's own reference) while the catalogue lists
// that very body, so the catalogue must outlive the instances and groups made
// for it (the application keeps it for the whole run). Every user reaches the
// body through GetBody, which drops a body marked deleted.
//
// Threads: the view reads and changes its group under its instance-group
// lock; the group also locks itself and instances guard their body pointer,
// so a view worker may call GetBody while the user-interface thread reads.
// The bodies' own computations take SpiceLock.

#include "model/core/KeyedInstanceGroup.h"
#include "model/bodies/SPICEBody.h"
#include "model/core/SmartPtr.h"
#include "model/instances/TrackableObjectInstance.h"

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
class SPICEBodyCatalog;
class SPICEBodyInstanceGroup;

class SPICEBodyInstance : public TrackableObjectInstance {
public:
    // No body (the application's default instance, a reader's scratch record).
    SPICEBodyInstance() = default;
    // A reference on the body, then the attributes of the template, or of the
    // default instance when there is none. catalog: where the reference is
    // given back (null: released directly).
    SPICEBodyInstance(SPICEBodyCatalog* catalog, SPICEBody* body, TrackableObjectInstance* templateInstance);
    // From a document element: the default attributes with DISPLAY,
    // DISPLAYLABEL and OPAQUE cleared, then the element's (LoadXml); a
    // reference on the body.
    SPICEBodyInstance(SPICEBodyCatalog* catalog, const pugi::xml_node& element, SPICEBody* body);

    // The application's DefaultSPICEBody whose attributes new instances copy;
    // without one set, a bare instance's are used.
    static void SetDefaultInstance(const CSharedPtr<SPICEBodyInstance>& instance);
    static CSharedPtr<SPICEBodyInstance> GetDefaultInstance();

    // The attributes on an existing element (TrackableObjectInstance's form).
    virtual void SaveXml(pugi::xml_node& element) const;
    virtual void LoadXml(const pugi::xml_node& element);

    // The body while it is not marked deleted. Once it is: the instance
    // leaves the group (when given), gives the body back, forgets it, sets
    // removed and returns null.
    SPICEBody* GetBody(SPICEBodyInstanceGroup* group = nullptr, bool* removed = nullptr);
    // The body while it is held and not marked deleted, changing nothing (for
    // readers such as the document writer).
    SPICEBody* PeekBody() const;
    // The key of the body held (even a deleted one), 0 without one.
    uint32_t GetBodyKey() const;

protected:
    // Gives the body back through the catalogue.
    ~SPICEBodyInstance() override;

private:
    void TakeBody(SPICEBody* body);
    void GiveBack(SPICEBody* body) const;

    SPICEBodyCatalog* catalog_ = nullptr;
    mutable std::mutex bodyLock_;
    SPICEBody* body_ = nullptr; // one reference, given back on release
};

class SPICEBodyInstanceGroup : public CSmartPtr, public KeyedInstanceGroup<SPICEBodyInstance> {
public:
    // catalog: where ReadXml finds bodies and instances give them back.
    explicit SPICEBodyInstanceGroup(SPICEBodyCatalog* catalog = nullptr);
    // Public: a view embeds its group. The instances are marked deleted, then
    // released.
    ~SPICEBodyInstanceGroup() override = default;


    // False when the key is present or there is no body; otherwise an
    // instance of the body with the template's attributes (the default
    // instance's without one).
    bool AddBodyWithStyle(uint32_t key, SPICEBody* body, TrackableObjectInstance* templateInstance);
    bool AddBody(uint32_t key, SPICEBody* body);
    // Removes the instance, marks it deleted and calls the modified handler.
    bool RemoveBody(uint32_t key);
    // The instance when objectId is a body ObjectId whose index is here.
    CSharedPtr<SPICEBodyInstance> Lookup(ObjectId objectId) const;

    // A "SPICEBodyGroup" element (name compared case-insensitively): "Name"
    // when present, then one instance per child "xx<key>" whose key (1 to
    // 0x3FFFFF) the catalogue holds; the first of two equal keys wins. False,
    // nothing read, for another element.
    bool ReadXml(const pugi::xml_node& element);
    // Appends "SPICEBodyGroup" with "Name" and one "ID<key>" per instance
    // whose body is not marked deleted.
    void WriteXml(pugi::xml_node parent) const;

    // The SPICE_BODY_INSTANCE payload: per instance in key order the key
    // (int32) and the instance record. False, out unchanged, when empty.
    bool BuildDragData(std::vector<uint8_t>& out) const;
    // The payload on the data; false, nothing offered, for an empty group or
    // an unregistered format.
    bool PutOnDataSource(ClipboardData& data) const;
    // Reads such a payload into (key, instance holding the record's
    // attributes) pairs until a record is incomplete; keys outside
    // 1..0x3FFFFF are dropped.
    static std::vector<std::pair<uint32_t, CSharedPtr<SPICEBodyInstance>>> ParseDragData(
        std::span<const uint8_t> data);

private:
    SPICEBodyCatalog* catalog_ = nullptr;
};
