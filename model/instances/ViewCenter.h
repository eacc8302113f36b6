#pragma once
// What a view is centred on: a trackable object (satellite or solar-system
// body, followed as it moves), an observer of the database, a fixed position,
// or an observer given only by name and position (one that came with dropped
// data). When the object or observer no longer exists the centre falls back
// to the fixed position, which always holds the last position computed.
//
// A plain value: the owning view guards its copy (it edits a copy on its
// property page and commits it through Resolve). The catalogues it looks up
// are passed in (ViewCenterSources); their own locks make those lookups safe
// from a view's worker thread.

#include "model/astro/GeodeticPosition.h"
#include "model/core/ObjectId.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

class ObserverDatabase;
class ProfileStore;
class SatelliteCatalog;
class SPICEBodyCatalog;

// Where a centre looks its object or observer up; a null catalogue holds
// nothing.
struct ViewCenterSources {
    const SatelliteCatalog* satellites = nullptr;
    const SPICEBodyCatalog* bodies = nullptr;
    const ObserverDatabase* observers = nullptr;
};

class ViewCenter {
public:
    enum Type : int32_t {
        kTrackableObject = 1,
        kDatabaseObserver = 2,
        kFixedPosition = 4,
        kNamedObserver = 8,
    };
    static constexpr int32_t kDefaultFixedAltitudeKm = 10000;
    // The range a centre altitude in use is clamped to.
    static constexpr double kMinAltitudeKm = 250.0;
    static constexpr double kMaxAltitudeKm = 100000.0;
    // The identifier indexes SetType accepts for objects and observers.
    static constexpr uint32_t kMinIndex = 1;
    static constexpr uint32_t kMaxIndex = 4194302;

    // Registry section of the application's default centre.
    static constexpr const char* kProfileSection = "CenterPosition";

    // Type 4, no object or observer, both positions zero, no name, both
    // flags clear, fixed altitude 10000 km.
    ViewCenter() = default;

    // Copies every field (the altitude-in-use flag too); returns other.
    ViewCenter& CopyTo(ViewCenter& other) const;
    // Every field compared exactly (a NaN coordinate never compares equal).
    bool operator==(const ViewCenter& other) const = default;

    int32_t GetType() const { return type_; }
    // 1 only when the object identifier's index lies in 1..4194302, 2 only
    // when the observer identifier's does, 8 only with a name, 4 always; any
    // other value is refused. True when the type was set.
    bool SetType(int32_t type);

    // Type 1 on the object (no check here; Resolve checks at use).
    void SetObject(ObjectId objectId);
    // Type 2 on the observer; the name is emptied.
    void SetObserver(ObjectId observerId);
    // Type 8: the observer position (degrees, metres; longitude normalised to
    // [-pi, pi]) and name; no database observer.
    void SetObserverPosition(double longitudeDeg, double latitudeDeg, double altitudeM, const std::string& name);
    // Type 4 on the fixed position (degrees, metres; longitude normalised).
    void SetFixedPosition(double longitudeDeg, double latitudeDeg, double altitudeM);
    // The fixed position as SetFixedPosition, the type unchanged.
    void SetFixedCoordinates(double longitudeDeg, double latitudeDeg, double altitudeM);
    void SetAltitudeSource(bool fromObject, int32_t fixedAltitudeKm);
    // The view works with the centre's altitude (a viewing distance); set by
    // the property page when it shows the altitude controls, never saved.
    void SetAltitudeInUse(bool inUse) { altitudeInUse_ = inUse; }

    ObjectId GetObjectId() const { return objectId_; }
    ObjectId GetObserverId() const { return observerId_; }
    const GeodeticPosition& GetFixedPosition() const { return fixedPosition_; }
    const GeodeticPosition& GetObserverPosition() const { return observerPosition_; }
    const std::string& GetObserverName() const { return observerName_; }
    bool IsAltitudeInUse() const { return altitudeInUse_; }
    bool IsAltitudeFromObject() const { return altitudeFromObject_; }
    int32_t GetFixedAltitudeKm() const { return fixedAltitudeKm_; }

    // Copies this centre into out, then checks what it refers to: a type-1
    // satellite or body that its catalogue lacks (or that is marked deleted),
    // or a type-2 observer the database lacks, turns out into type 4 (the last
    // fixed position). A type-1 identifier of neither kind stays as it is.
    // Finally type 1 becomes 4 when objects are not allowed.
    void Resolve(ViewCenter& out, bool objectsAllowed, const ViewCenterSources& sources) const;

    // The centre position at a Julian date (UTC). Types 4 and 8: their
    // position. Type 2: the observer's position. Type 1: the object's
    // sub-point (longitude, latitude) with altitude 0 when altitude is not in
    // use, the object's own when it comes from the object, else the fixed
    // altitude. For types 2 and 8 with altitude in use the altitude is the
    // fixed altitude. Types 1 and 2 store the result as the fixed position.
    // With altitude in use the result's altitude is clamped to 250..100000 km
    // whatever else happened. False (out cleared) when the observer or object
    // is missing, its position cannot be computed, or the type is unknown.
    bool GetPosition(double julianDate, GeodeticPosition& out, const ViewCenterSources& sources);

    // Type 1: empty text. Type 2: the observer's display name (with its mask
    // when withMask) or plain name; text unchanged when the database lacks it.
    // Type 4: "longitude, latitude" with hemisphere letters to hundredths of a
    // second. Type 8: the stored name. Other types leave text unchanged.
    void GetDescription(std::string& text, bool withMask, const ViewCenterSources& sources) const;

    // Moves the centre by degrees: unless already type 4, the current centre
    // position becomes the fixed position when it can be computed; then type
    // 4, altitude from object cleared, longitude wrapped and latitude clamped
    // to +-90.
    void Pan(double julianDate, double longitudeChangeDeg, double latitudeChangeDeg, const ViewCenterSources& sources);
    // A type-1 centre with the altitude from the object first takes the
    // object's current altitude (clamped as GetPosition does with the altitude
    // in use) as the fixed position's altitude and the fixed altitude (km,
    // rounded up); then the change is added when the sum stays above 0 (and
    // within 32 bits); from then on the altitude does not come from the object.
    void AdjustFixedAltitude(double julianDate, int32_t changeKm, const ViewCenterSources& sources);

    // Attributes of the view's centre element. Reading starts from the record
    // as it stands: a missing attribute keeps its field, but a missing
    // CENTER_OBSERVER_NAME empties the name; CENTER_SATELLITE (a catalogue
    // number) stands in for a missing CENTER_TRACKABLE_OBJECT; CENTER_OBSERVER
    // keeps its index bits with the observer kind (all ones stays none).
    // Identifiers and the type are not validated here (Resolve does it at
    // use); a position whose coordinates no computation can use (not finite,
    // longitude beyond 360 degrees, latitude beyond 90, altitude beyond 1e13
    // m) is refused whole with a warning and keeps its values. Writing puts every
    // key but CENTER_SATELLITE; angles are written so that reading restores
    // the same radians.
    void ReadXml(const pugi::xml_node& element);
    void WriteXml(pugi::xml_node element) const;

    // The registry form of the same keys (binary 4-byte identifiers, 8-byte
    // degrees and metres). Reading applies the defaults of a new centre
    // (identifiers none), refuses unusable positions as ReadXml does (they
    // keep the defaults), then turns a type-1 centre whose object is in
    // neither catalogue into type 4 (altitude from object cleared), and a
    // type-2 centre whose observer is not in the database into type 4.
    void ReadProfile(const ProfileStore& profile, const std::string& section, const ViewCenterSources& sources);
    void WriteProfile(ProfileStore& profile, const std::string& section) const;

private:
    bool ObjectExists(const ViewCenterSources& sources) const;
    bool ObserverExists(const ViewCenterSources& sources) const;

    int32_t type_ = kFixedPosition;
    GeodeticPosition fixedPosition_;
    GeodeticPosition observerPosition_;
    std::string observerName_;
    ObjectId objectId_ = kNoObjectId;
    ObjectId observerId_ = kNoObjectId;
    bool altitudeInUse_ = false;
    bool altitudeFromObject_ = false;
    int32_t fixedAltitudeKm_ = kDefaultFixedAltitudeKm;
};
