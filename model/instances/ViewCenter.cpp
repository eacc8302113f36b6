/*
 * Keeps what a view is centred on and turns it into a geodetic position for a given time. The type
 * selects one of four stored alternatives: a trackable object, an observer of the database, an
 * observer given by name and coordinates, or a fixed position; the data of the alternatives not
 * selected mostly stays stored beside it. GetPosition looks objects and database observers up at
 * call time and copies each place it finds into the fixed position. That copy is what Resolve, Pan
 * and ReadProfile fall back on when the object or observer is gone. The XML and profile methods
 * save all alternatives, not just the selected one.
 */
#include "model/instances/ViewCenter.h"

#include "model/astro/Geometry.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr const char* kKeyType = "CENTER_TYPE";
constexpr const char* kKeyTrackableObject = "CENTER_TRACKABLE_OBJECT";
// Only read, and only from XML, when CENTER_TRACKABLE_OBJECT gives no whole number; neither writer
// stores it.
constexpr const char* kKeySatellite = "CENTER_SATELLITE";
constexpr const char* kKeyObserver = "CENTER_OBSERVER";
constexpr const char* kKeyObserverName = "CENTER_OBSERVER_NAME";
constexpr const char* kKeyObserverLongitude = "CENTER_OBSERVER_LONGITUDE";
constexpr const char* kKeyObserverLatitude = "CENTER_OBSERVER_LATITUDE";
constexpr const char* kKeyObserverAltitude = "CENTER_OBSERVER_ALTITUDE";
constexpr const char* kKeyLongitude = "CENTER_LONGITUDE";
constexpr const char* kKeyLatitude = "CENTER_LATITUDE";
constexpr const char* kKeyAltitude = "CENTER_ALTITUDE";
constexpr const char* kKeyFixedAltitudeKm = "CENTER_ALTITUDE_FIXED_KM";
constexpr const char* kKeyAltitudeFromObject = "CENTER_ALTITUDE_SATELLITE";

// The altitude is in metres. Longitude is normalised last, after the values are set, so a caller
// may pass one that has run past the end of the range.
GeodeticPosition FromDegrees(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    position.NormalizeLongitude();
    return position;
}

// Looks at the index part of the identifier alone: it tells neither the kind of object nor whether
// a catalogue holds it.
bool IndexInRange(ObjectId id)
{
    const uint32_t index = GetIdIndex(id);
    return index >= ViewCenter::kMinIndex && index <= ViewCenter::kMaxIndex;
}

// The satellite or body of a trackable identifier, held for the reading (a
// centre is no user of it); empty when its catalogue lacks it or it is
// marked deleted.
CHeldPtr<TrackableObject> FindObject(ObjectId id, const ViewCenterSources& sources)
{
    CHeldPtr<TrackableObject> object;
    if (IsSatelliteId(id) && sources.satellites)
        object = sources.satellites->LookupHeld(GetIdIndex(id));
    else if (IsSPICEBodyId(id) && sources.bodies)
        object = sources.bodies->Lookup(GetIdIndex(id));
    // A catalogue can still return an entry that is marked deleted. Letting it go here means
    // callers need to test only for an empty pointer.
    if (object && object->IsDeleted())
        object.Reset();
    return object;
}

// Works as FindObject does for observers: empty without a database, without an entry, or for a
// deleted one. Only the index of the identifier is used, its kind is not tested.
CHeldPtr<Observer> FindObserver(ObjectId id, const ViewCenterSources& sources)
{
    if (!sources.observers)
        return {};
    CHeldPtr<Observer> observer = sources.observers->LookupHeld(GetIdIndex(id));
    if (observer && observer->IsDeleted())
        observer.Reset();
    return observer;
}

// A centre may stand far above the ground (a body's sub-point with its
// distance), but not beyond the solar system.
constexpr double kMaxCenterAltitudeM = 1e13;

// The limits are inclusive and apply to magnitudes, so an altitude below zero passes as well.
bool IsUsableCenterPosition(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    // Written so that NaN fails every comparison.
    return std::fabs(longitudeDeg) <= kMaxObserverLongitudeDeg && std::fabs(latitudeDeg) <= kMaxObserverLatitudeDeg &&
           std::fabs(altitudeM) <= kMaxCenterAltitudeM;
}

// The three keys of one stored position, each optional.
struct PositionKeys {
    // The longitude key also names the position in the warning that TakeUsablePosition logs.
    const char* longitude;
    const char* latitude;
    const char* altitude;
};

// Takes the coordinates of a stored position when together with the ones it
// leaves out they make a usable position; otherwise the position stays as it
// was and the refusal is logged.
void TakeUsablePosition(GeodeticPosition& position, const PositionKeys& keys, const std::optional<double> longitudeDeg,
                        const std::optional<double> latitudeDeg, const std::optional<double> altitudeM)
{
    // Missing coordinates are filled from the present position for the check, so the result is
    // judged as a whole. With only a longitude of 10 stored, the test sees 10 with the old
    // latitude and altitude; if one of the three fails, the new longitude is refused too.
    const double lon = longitudeDeg.value_or(position.GetLongitudeDeg());
    const double lat = latitudeDeg.value_or(position.GetLatitudeDeg());
    const double alt = altitudeM.value_or(position.GetAltitude());
    if (!IsUsableCenterPosition(lon, lat, alt)) {
        ReportWarning(FormatStringId(IDS_CENTER_POSITION_REFUSED, keys.longitude, FormatDoubleExact(lon).c_str(),
                                     FormatDoubleExact(lat).c_str(), FormatDoubleExact(alt).c_str()));
        return;
    }
    // Only the coordinates that were given are set. Writing back the filled-in ones would send the
    // old values through degrees and back and could change their last digits.
    if (longitudeDeg)
        position.SetLongitudeDeg(*longitudeDeg);
    if (latitudeDeg)
        position.SetLatitudeDeg(*latitudeDeg);
    if (altitudeM)
        position.SetAltitude(*altitudeM);
}

// Keeps a missing attribute apart from a stored zero, which is a valid coordinate.
std::optional<double> OptionalAttribute(const pugi::xml_node& element, const char* name)
{
    double value = 0.0;
    if (GetAttributeDouble(element, name, value))
        return value;
    return std::nullopt;
}

void ReadPosition(const pugi::xml_node& element, const PositionKeys& keys, GeodeticPosition& position)
{
    TakeUsablePosition(position, keys, OptionalAttribute(element, keys.longitude),
                       OptionalAttribute(element, keys.latitude), OptionalAttribute(element, keys.altitude));
}

// Each key is read with a default of 0.0, so all three coordinates count as given, unlike in the
// XML reading: the position is either replaced whole or left whole.
void ReadPosition(const ProfileStore& profile, const std::string& section, const PositionKeys& keys,
                  GeodeticPosition& position)
{
    TakeUsablePosition(position, keys, profile.GetBinaryDouble(section, keys.longitude, 0.0),
                       profile.GetBinaryDouble(section, keys.latitude, 0.0),
                       profile.GetBinaryDouble(section, keys.altitude, 0.0));
}

constexpr PositionKeys kObserverPositionKeys = {kKeyObserverLongitude, kKeyObserverLatitude, kKeyObserverAltitude};
constexpr PositionKeys kFixedPositionKeys = {kKeyLongitude, kKeyLatitude, kKeyAltitude};

} // namespace

// Copying onto itself is skipped, so Resolve may be given this same centre as its output.
ViewCenter& ViewCenter::CopyTo(ViewCenter& other) const
{
    if (&other != this)
        other = *this;
    return other;
}

// Selects an alternative only when the data it needs has been stored, and otherwise returns false
// with the type unchanged. For objects and database observers this is just an index check; whether
// they exist is found out by Resolve or GetPosition. A fixed position needs nothing and is
// accepted at once.
bool ViewCenter::SetType(int32_t type)
{
    switch (type) {
    case kTrackableObject:
        if (!IndexInRange(objectId_))
            return false;
        break;
    case kDatabaseObserver:
        if (!IndexInRange(observerId_))
            return false;
        break;
    case kNamedObserver:
        if (observerName_.empty())
            return false;
        break;
    case kFixedPosition:
        break;
    default:
        return false;
    }
    type_ = type;
    return true;
}

// Stores the identifier without checking it. The observer and fixed position stay, so SetType can
// go back to them.
void ViewCenter::SetObject(ObjectId objectId)
{
    type_ = kTrackableObject;
    objectId_ = objectId;
}

// The two kinds of observer exclude each other: the name is cleared here, after which SetType
// refuses kNamedObserver, and SetObserverPosition clears the identifier in turn.
void ViewCenter::SetObserver(ObjectId observerId)
{
    type_ = kDatabaseObserver;
    observerId_ = observerId;
    observerName_.clear();
}

void ViewCenter::SetObserverPosition(double longitudeDeg, double latitudeDeg, double altitudeM, const std::string& name)
{
    type_ = kNamedObserver;
    observerPosition_ = FromDegrees(longitudeDeg, latitudeDeg, altitudeM);
    observerName_ = name;
    observerId_ = kNoObjectId;
}

void ViewCenter::SetFixedPosition(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    type_ = kFixedPosition;
    SetFixedCoordinates(longitudeDeg, latitudeDeg, altitudeM);
}

// Leaves the type alone. While the centre is an object or a database observer, the next successful
// GetPosition overwrites these coordinates.
void ViewCenter::SetFixedCoordinates(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    fixedPosition_ = FromDegrees(longitudeDeg, latitudeDeg, altitudeM);
}

// The altitude is stored as given, in kilometres; the limits are applied to the result of
// GetPosition. The object's altitude is used only for a trackable object, the other types take the
// fixed one.
void ViewCenter::SetAltitudeSource(bool fromObject, int32_t fixedAltitudeKm)
{
    altitudeFromObject_ = fromObject;
    fixedAltitudeKm_ = fixedAltitudeKm;
}

// Tests the stored identifier whatever the present type is.
bool ViewCenter::ObjectExists(const ViewCenterSources& sources) const
{
    return static_cast<bool>(FindObject(objectId_, sources));
}

bool ViewCenter::ObserverExists(const ViewCenterSources& sources) const
{
    return static_cast<bool>(FindObserver(observerId_, sources));
}

// Gives a copy whose type can be used now, and leaves this centre as it is unless it is itself the
// output. A lost object or observer becomes a fixed position, which shows the last place
// GetPosition stored rather than jumping elsewhere.
void ViewCenter::Resolve(ViewCenter& out, bool objectsAllowed, const ViewCenterSources& sources) const
{
    CopyTo(out);
    if (out.type_ == kTrackableObject) {
        // Only a trackable identifier is looked up; one of another kind keeps the object type
        // here.
        if (IsTrackableId(out.objectId_) && !out.ObjectExists(sources))
            out.type_ = kFixedPosition;
    } else if (out.type_ == kDatabaseObserver) {
        if (!out.ObserverExists(sources))
            out.type_ = kFixedPosition;
    }
    // Runs after the lookups, so an existing object also becomes a fixed position in a view that
    // may not centre on objects.
    if (out.type_ == kTrackableObject && !objectsAllowed)
        out.type_ = kFixedPosition;
}

// Not const, because a found object or database observer also updates the fixed position. Returns
// false when the target is missing or its position cannot be computed; the fixed position then
// keeps its last value and out holds no usable place.
bool ViewCenter::GetPosition(double julianDate, GeodeticPosition& out, const ViewCenterSources& sources)
{
    out.Clear();
    const double fixedAltitudeM = fixedAltitudeKm_ * 1000.0;
    bool produced = false;
    switch (type_) {
    case kFixedPosition:
    case kNamedObserver:
        out = type_ == kFixedPosition ? fixedPosition_ : observerPosition_;
        // When the view uses the altitude, the fixed one replaces the position's own: 800 km gives
        // 800000 m. Otherwise the stored altitude is passed on.
        if (altitudeInUse_)
            out.SetAltitude(fixedAltitudeM);
        produced = true;
        break;
    case kDatabaseObserver:
        if (const CHeldPtr<Observer> observer = FindObserver(observerId_, sources)) {
            out = observer->GetPosition();
            if (altitudeInUse_)
                out.SetAltitude(fixedAltitudeM);
            // Stored before the limits below are applied, so the fixed position can hold an
            // altitude outside them.
            fixedPosition_ = out;
            produced = true;
        }
        break;
    case kTrackableObject:
        if (const CHeldPtr<TrackableObject> object = FindObject(objectId_, sources)) {
            GeodeticPosition position;
            if (object->GetGeodeticPosition(julianDate, position)) {
                out.SetLongitude(position.GetLongitude());
                out.SetLatitude(position.GetLatitude());
                // Without altitude in use an object is reduced to its sub-point at zero altitude,
                // whereas observers and fixed positions keep theirs.
                if (!altitudeInUse_)
                    out.SetAltitude(0.0);
                else if (altitudeFromObject_)
                    out.SetAltitude(position.GetAltitude());
                else
                    out.SetAltitude(fixedAltitudeM);
                fixedPosition_ = out;
                produced = true;
            }
        }
        break;
    default:
        break;
    }
    // Applied even when nothing was produced, so out then has at least the lower limit as its
    // altitude.
    if (altitudeInUse_) {
        const double altitudeKm = out.GetAltitudeKm();
        // NaN falls to the lower bound.
        if (!(altitudeKm >= kMinAltitudeKm))
            out.SetAltitudeKm(kMinAltitudeKm);
        else if (altitudeKm > kMaxAltitudeKm)
            out.SetAltitudeKm(kMaxAltitudeKm);
    }
    return produced;
}

// An object centre gives an empty text. For a database observer that is not found, text keeps what
// the caller passed in.
void ViewCenter::GetDescription(std::string& text, bool withMask, const ViewCenterSources& sources) const
{
    switch (type_) {
    case kTrackableObject:
        text.clear();
        break;
    case kDatabaseObserver:
        if (const CHeldPtr<Observer> observer = FindObserver(observerId_, sources))
            text = withMask ? observer->GetDisplayName() : observer->GetName();
        break;
    case kFixedPosition: {
        std::string longitude, latitude;
        FormatLongitude(fixedPosition_.GetLongitudeDeg(), longitude, 3, true);
        FormatLatitude(fixedPosition_.GetLatitudeDeg(), latitude, 3, true);
        text = longitude + ", " + latitude;
        break;
    }
    case kNamedObserver:
        text = observerName_;
        break;
    default:
        break;
    }
}

// Moves the centre by the given degrees and makes it a fixed position. An observer at longitude 10
// panned by 5 becomes a fixed position at 15 and no longer follows the observer.
void ViewCenter::Pan(double julianDate, double longitudeChangeDeg, double latitudeChangeDeg,
                     const ViewCenterSources& sources)
{
    // The move has to start from where the view is now. GetPosition does not store a named
    // observer's place itself, so it is taken over here; if nothing can be computed, the move
    // starts from the last fixed position.
    if (type_ != kFixedPosition) {
        GeodeticPosition current;
        if (GetPosition(julianDate, current, sources))
            fixedPosition_ = current;
    }
    type_ = kFixedPosition;
    altitudeFromObject_ = false;
    fixedPosition_.AddLongitudeDeg(longitudeChangeDeg);
    fixedPosition_.AddLatitudeDeg(latitudeChangeDeg);
}

// Changes the fixed altitude by whole kilometres and makes it the altitude source; the type stays.
// When the altitude came from the object, its present altitude is the starting point: 418.3 km is
// rounded up to 419, and a change of 10 gives 429, provided the limits of GetPosition do not
// intervene.
void ViewCenter::AdjustFixedAltitude(double julianDate, int32_t changeKm, const ViewCenterSources& sources)
{
    if (altitudeFromObject_ && type_ == kTrackableObject) {
        // The object's own altitude, as a view that uses the altitude sees it.
        const bool inUse = altitudeInUse_;
        // GetPosition would return zero altitude for an object if this were off. The flag is put
        // back right after the call, before the result is tested, so a failed computation restores
        // it too.
        altitudeInUse_ = true;
        GeodeticPosition current;
        const bool computed = GetPosition(julianDate, current, sources);
        altitudeInUse_ = inUse;
        if (computed) {
            // Replaces the altitude GetPosition stored with the one held to its limits.
            fixedPosition_.SetAltitude(current.GetAltitude());
            const double roundedUp = std::ceil(current.GetAltitudeKm());
            // Converting a double outside the range of the integer is undefined, so it is tested
            // before the cast.
            if (roundedUp >= INT32_MIN && roundedUp <= INT32_MAX)
                fixedAltitudeKm_ = static_cast<int32_t>(roundedUp);
        }
    }
    // Added in 64 bits so that the sum cannot overflow. A result of zero or less, or above
    // INT32_MAX, is dropped and the altitude stays: 419 with a change of -500 remains 419.
    const int64_t sum = static_cast<int64_t>(fixedAltitudeKm_) + changeKm;
    if (sum > 0 && sum <= INT32_MAX)
        fixedAltitudeKm_ = static_cast<int32_t>(sum);
    altitudeFromObject_ = false;
}

// Reads into the present centre: coordinates that are missing or refused keep their values. No
// catalogue is consulted, so the type may name an object that does not exist until Resolve is
// applied.
void ViewCenter::ReadXml(const pugi::xml_node& element)
{
    GetAttributeInt32(element, kKeyType, type_);

    // The centre's object and observer are read whole (GetAttributeWholeInt32):
    // by their leading digits a damaged value would centre on another object.
    int32_t objectId = 0;
    int32_t catalogNumber = 0;
    // The general identifier wins over the satellite key, whose bare catalogue number must first
    // be made into a satellite identifier.
    if (GetAttributeWholeInt32(element, kKeyTrackableObject, objectId))
        objectId_ = static_cast<ObjectId>(objectId);
    else if (GetAttributeWholeInt32(element, kKeySatellite, catalogNumber))
        objectId_ = MakeSatelliteId(static_cast<uint32_t>(catalogNumber));

    int32_t observerId = 0;
    if (GetAttributeWholeInt32(element, kKeyObserver, observerId)) {
        // "None" would otherwise become observer 4194303, which a database
        // may hold.
        const ObjectId stored = static_cast<ObjectId>(observerId);
        observerId_ = stored == kNoObjectId ? kNoObjectId : MakeObserverId(stored);
    }

    GetAttributeString(element, kKeyObserverName, observerName_);
    ReadPosition(element, kObserverPositionKeys, observerPosition_);
    ReadPosition(element, kFixedPositionKeys, fixedPosition_);
    GetAttributeInt32(element, kKeyFixedAltitudeKm, fixedAltitudeKm_);
    GetAttributeBool(element, kKeyAltitudeFromObject, altitudeFromObject_);
}

// Identifiers are written as signed numbers, so one with its top bit set appears negative; ReadXml
// casts it back to the same bits. Whether the altitude is in use is not saved.
void ViewCenter::WriteXml(pugi::xml_node element) const
{
    SetAttributeInt(element, kKeyType, type_);
    SetAttributeInt(element, kKeyTrackableObject, static_cast<int32_t>(objectId_));
    SetAttributeInt(element, kKeyObserver, static_cast<int32_t>(observerId_));
    SetAttributeText(element, kKeyObserverName, observerName_);
    // Angles are held in radians but stored in degrees, and a plain conversion may not return the
    // same radians when read. The altitude needs no conversion and is written as it is.
    SetAttributeDoubleExact(element, kKeyObserverLongitude, DegreesReadingBackTo(observerPosition_.GetLongitude()));
    SetAttributeDoubleExact(element, kKeyObserverLatitude, DegreesReadingBackTo(observerPosition_.GetLatitude()));
    SetAttributeDoubleExact(element, kKeyObserverAltitude, observerPosition_.GetAltitude());
    SetAttributeDoubleExact(element, kKeyLongitude, DegreesReadingBackTo(fixedPosition_.GetLongitude()));
    SetAttributeDoubleExact(element, kKeyLatitude, DegreesReadingBackTo(fixedPosition_.GetLatitude()));
    SetAttributeDoubleExact(element, kKeyAltitude, fixedPosition_.GetAltitude());
    SetAttributeInt(element, kKeyFixedAltitudeKm, fixedAltitudeKm_);
    SetAttributeInt(element, kKeyAltitudeFromObject, altitudeFromObject_ ? 1 : 0);
}

// Replaces the whole saved state, as every key has a default, where ReadXml keeps what is missing.
// It also settles the type at once against the catalogues it is given.
void ViewCenter::ReadProfile(const ProfileStore& profile, const std::string& section,
                             const ViewCenterSources& sources)
{
    type_ = profile.GetInt(section, kKeyType, kFixedPosition);
    objectId_ = static_cast<ObjectId>(profile.GetBinaryInt32(section, kKeyTrackableObject, -1));
    observerId_ = static_cast<ObjectId>(profile.GetBinaryInt32(section, kKeyObserver, -1));
    observerName_ = profile.GetString(section, kKeyObserverName, "");
    // Unusable stored coordinates leave a new centre's zeros.
    observerPosition_ = GeodeticPosition();
    // Must come before the reading, since refused coordinates leave the position untouched and
    // would otherwise keep those of the earlier centre.
    fixedPosition_ = GeodeticPosition();
    ReadPosition(profile, section, kObserverPositionKeys, observerPosition_);
    ReadPosition(profile, section, kFixedPositionKeys, fixedPosition_);
    fixedAltitudeKm_ = profile.GetInt(section, kKeyFixedAltitudeKm, kDefaultFixedAltitudeKm);
    altitudeFromObject_ = profile.GetInt(section, kKeyAltitudeFromObject, 0) != 0;

    // Needs the identifiers and the fixed position read first. An identifier that is neither a
    // satellite nor a body also falls back here, unlike in Resolve, and so does one whose
    // catalogue is not given. The altitude source is reset along with a lost object because there
    // is no object left to supply it.
    if (type_ == kTrackableObject && !ObjectExists(sources)) {
        altitudeFromObject_ = false;
        type_ = kFixedPosition;
    } else if (type_ == kDatabaseObserver && !ObserverExists(sources)) {
        type_ = kFixedPosition;
    }
}

// Writes the keys ReadProfile reads. The fixed position is saved for every type, so a centre whose
// object has gone by the next start still opens at its last stored place.
void ViewCenter::WriteProfile(ProfileStore& profile, const std::string& section) const
{
    profile.WriteInt(section, kKeyType, type_);
    profile.WriteBinaryInt32(section, kKeyTrackableObject, static_cast<int32_t>(objectId_));
    profile.WriteBinaryInt32(section, kKeyObserver, static_cast<int32_t>(observerId_));
    profile.WriteString(section, kKeyObserverName, observerName_);
    profile.WriteBinaryDouble(section, kKeyObserverLongitude, DegreesReadingBackTo(observerPosition_.GetLongitude()));
    profile.WriteBinaryDouble(section, kKeyObserverLatitude, DegreesReadingBackTo(observerPosition_.GetLatitude()));
    profile.WriteBinaryDouble(section, kKeyObserverAltitude, observerPosition_.GetAltitude());
    profile.WriteBinaryDouble(section, kKeyLongitude, DegreesReadingBackTo(fixedPosition_.GetLongitude()));
    profile.WriteBinaryDouble(section, kKeyLatitude, DegreesReadingBackTo(fixedPosition_.GetLatitude()));
    profile.WriteBinaryDouble(section, kKeyAltitude, fixedPosition_.GetAltitude());
    profile.WriteInt(section, kKeyFixedAltitudeKm, fixedAltitudeKm_);
    profile.WriteInt(section, kKeyAltitudeFromObject, altitudeFromObject_ ? 1 : 0);
}
