#pragma once
// How a view shows an observer: one ObserverInstance per observer and view,
// holding a reference on the shared Observer and the view's display attributes
// for it; and ObserverInstanceGroup, a view's instances by observer identifier
// (a KeyedInstanceGroup, as the satellite and body groups are).
//
// An instance gives its observer back through
// ObserverDatabase::ReleaseObserver (never a plain Release), so that an
// observer that no view and no group holds any more is destroyed. Every user
// reaches the observer through GetObserver, which drops an observer the
// editor has deleted.
//
// Threads: the view reads and changes its group under its instance-group lock;
// the group also locks itself, and instances guard their observer pointer, so
// a view worker may call GetObserver while the user-interface thread reads.

#include "model/core/KeyedInstanceGroup.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class Observer;
class ObserverInstanceGroup;
class ObserverRegistry;
class ProfileStore;

class ObserverInstance : public CSmartPtr {
public:
    static constexpr size_t kStreamRecordSize = 15;

    // Display attributes as the document, the profile and the drag records
    // carry them.
    struct Style {
        uint32_t color = 0;           // symbol, 0x00BBGGRR
        uint32_t colorBackground = 0; // label background
        int32_t shape = 0;            // marker shape
        bool opaque = false;          // label background drawn opaque
        bool display = false;         // observer shown
        bool displayLabel = false;    // label shown
        bool operator==(const Style&) const = default;
    };

    // The profile defaults of the application's default instance.
    static constexpr Style kProfileDefaults{65280, 0xFF00FF, 2, false, true, true};

    // No observer, attributes unset (the application's default instance, or a
    // scratch record for reading drag data).
    explicit ObserverInstance(ObserverRegistry* registry = nullptr);
    // A reference on the observer, the attributes of the template, or of the
    // registry's default instance when there is none.
    ObserverInstance(ObserverRegistry& registry, Observer* observer, const ObserverInstance* templateInstance);
    // From a document element: the default attributes with DISPLAY,
    // DISPLAYLABEL and OPAQUE cleared, then the element's attributes; a
    // reference on the observer.
    ObserverInstance(ObserverRegistry& registry, const pugi::xml_node& element, Observer* observer);

    Style GetStyle() const;
    void SetStyle(const Style& style);
    void CopyStyleFrom(const ObserverInstance& instance);

    // The observer while it is not marked deleted. Once it is: the instance
    // leaves the group (when given), gives the observer back, forgets it, sets
    // removed and returns null.
    Observer* GetObserver(ObserverInstanceGroup* group = nullptr, bool* removed = nullptr);
    // The observer while it is held and not marked deleted, without giving a
    // deleted one back (for readers that must not change the view's group).
    Observer* PeekObserver() const;
    // The identifier of the observer held (even a deleted one), 0 without one.
    uint32_t GetObserverId() const;

    // The attributes on an existing element: DISPLAY, DISPLAYLABEL and OPAQUE
    // are true when present (written "1" only when set); COLOR, SHAPE and
    // COLORBACKGROUND as decimal integers, kept when missing.
    void ReadXml(const pugi::xml_node& element);
    void WriteXml(pugi::xml_node element) const;

    // The drag record, little-endian without padding: COLOR (4), SHAPE (4),
    // DISPLAY (1), DISPLAYLABEL (1), COLORBACKGROUND (4), OPAQUE (1). Reading
    // advances offset; false, nothing changed, when the record is incomplete.
    bool ReadFromStream(std::span<const uint8_t> data, size_t& offset);
    bool WriteToStream(std::vector<uint8_t>& out) const;

    // The profile section of the default instance: COLOR, SHAPE, DISPLAY,
    // LABEL, COLORBACKGROUND, OPAQUE (flags true when not 0).
    void ReadProfile(const ProfileStore& profile, const std::string& section);
    void WriteProfile(ProfileStore& profile, const std::string& section) const;

protected:
    // Gives the observer back through the database.
    ~ObserverInstance() override;

private:
    void TakeObserver(Observer* observer);

    ObserverRegistry* registry_ = nullptr;
    mutable std::mutex mutex_;
    Style style_;
    Observer* observer_ = nullptr; // one reference, given back on release
};

class ObserverInstanceGroup : public CSmartPtr, public KeyedInstanceGroup<ObserverInstance> {
public:
    // Removing an instance marks the registry's document modified.
    explicit ObserverInstanceGroup(ObserverRegistry& registry);
    // Marks every instance deleted, then releases them. Public: a view embeds
    // its group.
    ~ObserverInstanceGroup() override = default;

    // False when the identifier is present; otherwise an instance of the
    // observer with the template's attributes (the default instance's without
    // one).
    bool AddObserver(uint32_t id, Observer* observer, const ObserverInstance* templateInstance = nullptr);
    // Removes the instance, marks it deleted and marks the document modified.
    bool RemoveObserver(uint32_t id);
    // The instance when objectId is an observer ObjectId whose index is here.
    bool Lookup(CSharedPtr<ObserverInstance>& instance, uint32_t objectId) const;
    std::vector<uint32_t> GetIds() const { return GetKeys(); }

    // An "ObserverGroup" element (name compared case-insensitively): "Name",
    // then one instance per child "xx<n>", n translated through the registry's
    // ObserverIdRemap; identifiers the database lacks and repeated ones are
    // skipped.
    bool ReadXml(const pugi::xml_node& element);
    // Appends "ObserverGroup" with "Name" and one "ID<n>" per instance whose
    // observer is not deleted.
    void WriteXml(pugi::xml_node parent) const;

    // The OBSERVER_INSTANCE drag payload: per instance the identifier (int32)
    // and its record. False, out unchanged, for an empty group.
    bool BuildDragData(std::vector<uint8_t>& out) const;
    // Reads such a payload into (identifier, record) pairs until one is
    // incomplete; identifiers outside 1..4194303 are dropped.
    static std::vector<std::pair<uint32_t, ObserverInstance::Style>> ParseDragData(std::span<const uint8_t> data);

private:
    ObserverRegistry& registry_;
};
