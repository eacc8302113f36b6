#pragma once
// A named ground location from which objects are seen: identifier, name,
// geodetic position and the name of an optional horizon mask.
//
// One Observer exists per identifier. The observer database holds one
// reference on it for as long as it is listed there; view instances hold
// further references and give them back through
// ObserverDatabase::ReleaseObserver; observer groups hold locks. Every change
// of the users' count is announced (UWM_OBSERVER_USAGE_CHANGED) so that the
// observer list can show the usage; view workers' holds are not users. An
// observer marked deleted ends as soon as the database's reference is the
// only one left, whoever let go last.
//
// Threads: counts may change on any thread. Name, mask name and position are
// guarded by the observer's own mutex, so workers may read them while the
// editor changes them on the user-interface thread.

#include "model/astro/GeodeticPosition.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class HorizonMask;
class ObserverRegistry;

class Observer : public CSmartPtr {
public:
    static constexpr uint32_t kMaxCreatedId = 0x3FFFFE; // 4194302
    static constexpr uint32_t kMaxReadId = 0x3FFFFF;    // 4194303

    // Identifier 0, empty texts, zero position; filled by ReadXml. registry is
    // where the observer will be listed (null for a free-standing value).
    explicit Observer(ObserverRegistry* registry = nullptr);

    // Null unless 1 <= id <= 4194302; otherwise an observer without mask,
    // stored in the registry's database under id (which takes the database's
    // reference). The caller supplies an identifier that is not in use.
    static Observer* Create(ObserverRegistry& registry, uint32_t id, const std::string& name,
                            const GeodeticPosition& position);
    // As Create, with the caller's reference taken while the entry is stored,
    // so no other thread can end the new observer before the caller has put it
    // into a group or a view.
    static CSharedPtr<Observer> CreateShared(ObserverRegistry& registry, uint32_t id, const std::string& name,
                                             const GeodeticPosition& position);

    // Deletes an observer that nobody has taken a reference or lock on yet (a
    // reader's scratch observer whose element was rejected).
    void Discard();

    // Change the count as the base does and announce the users after it; a
    // hold is not announced.
    int32_t AddRef() override;
    int32_t Release() override;
    int32_t ReleaseHold() override;

    uint32_t GetId() const { return id_.load(std::memory_order_acquire); }
    void SetId(uint32_t id) { id_.store(id, std::memory_order_release); }
    ObserverRegistry* GetRegistry() const { return registry_; }

    std::string GetName() const;
    GeodeticPosition GetPosition() const;
    void SetNameAndPosition(const std::string& name, const GeodeticPosition& position);
    // Same position (exact) and same name (case-sensitive).
    bool IsSameAs(const Observer& other) const;
    bool IsAtPosition(const GeodeticPosition& position) const;

    std::string GetHorizonMaskName() const;
    // The collection's mask of that name; null when the name is empty or names
    // no mask.
    CSharedPtr<HorizonMask> GetHorizonMask() const;
    // Stores the name. With updateUsers, the observer first leaves the users of
    // the mask it named before and then joins those of the mask now named
    // (when those masks exist).
    void SetHorizonMaskName(const std::string& name, bool updateUsers);

    // Texts; angles as degrees, minutes, seconds and hundredths.
    std::string FormatAltitude() const; // metres, "%2.1f"
    std::string FormatLatitude() const; // with the hemisphere letter
    std::string FormatLongitude() const;
    std::string FormatLatitudeMagnitude() const; // without letter
    std::string FormatLongitudeMagnitude() const;
    bool IsNorthLatitude() const; // latitude >= 0
    // The longitude as the texts show it ([-180, 180]) is 0 or more: 0 is
    // East, as FormatLongitude writes it.
    bool IsEastLongitude() const;
    // "name [mask]" while the named mask exists, else the name.
    std::string GetDisplayName() const;
    // "name [longitude latitude altitude]".
    std::string GetDescription() const;
    // Name, longitude, latitude and altitude in metres, one per line.
    std::string GetTooltipText() const;
    // Name and the given position (degrees, metres shown as km) joined by
    // "<br />", for the web map's pop-ups.
    std::string GetHtmlDescription(double longitudeDeg, double latitudeDeg, double altitudeM) const;

    // Reads an "ID<n>" element (any two leading characters, then a decimal
    // number 1..4194303) with "NAME", "LON", "LAT" (degrees) required and
    // "ALT" (metres), "MSK" optional. Registers nothing and touches no mask's
    // users. True when identifier, name, longitude and latitude were read and
    // the position is usable (IsUsableObserverPosition); an unusable one is
    // refused with a warning naming the observer.
    bool ReadXml(const pugi::xml_node& element);
    // Appends "ID<n>" with NAME, LON, LAT, ALT and MSK (always, empty without
    // a mask). Degrees are written so that ReadXml restores the very same
    // radians.
    void WriteXml(pugi::xml_node parent) const;

protected:
    ~Observer() override;

private:
    // Drops the units (a reference, or a hold) under the database's lock and
    // ends a deleted observer that only the database still holds; counts
    // gets the counts after the drop.
    int32_t Drop(uint64_t units, uint64_t& counts);

    ObserverRegistry* registry_ = nullptr;
    std::atomic<uint32_t> id_{0};

    mutable std::mutex mutex_;
    std::string name_;
    std::string maskName_;
    GeodeticPosition position_;
};

// Positions an observer may take: every number finite, longitude within
// +-360 degrees (east or west of Greenwich, either convention), latitude within
// +-90 degrees and altitude from the deepest trench to the edge of space.
inline constexpr double kMaxObserverLongitudeDeg = 360.0;
inline constexpr double kMaxObserverLatitudeDeg = 90.0;
inline constexpr double kMinObserverAltitudeM = -12000.0;
inline constexpr double kMaxObserverAltitudeM = 100000.0;
bool IsUsableObserverPosition(double longitudeDeg, double latitudeDeg, double altitudeM);

// The identifier in an element name "xx<n>": any two leading characters, then
// decimal digits only (NumberAfterTwoCharacters, model/core/Xml.h); 0 when the
// name is shorter than three characters or holds no number in 1..4194303.
uint32_t ObserverIdFromElementName(std::string_view name);

// "%d:%d:%d.%d%c" (degrees, minutes, seconds, hundredths, hemisphere letter):
// 0 unless all five are read; negative for the letter "S" (latitude) or "W"
// (longitude), compared case-sensitively.
double ParseLatitudeDms(std::string_view text);
double ParseLongitudeDms(std::string_view text);
// The C library's string-to-double conversion in the C locale (0 when the text
// does not start with a number).
double StringToDouble(std::string_view text);

