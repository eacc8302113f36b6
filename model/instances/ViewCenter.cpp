#include "model/instances/ViewCenter.h"

#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/core/ProfileStore.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr const char* kKeyType = "CENTER_TYPE";
constexpr const char* kKeyTrackableObject = "CENTER_TRACKABLE_OBJECT";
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

// The degrees whose conversion back (degrees x pi/180) gives exactly these
// radians. The plain product radians x 180/pi is sometimes an ulp off; of the
// nearby doubles that read back exactly, the one with the shortest text wins,
// so documents stay readable.
double DegreesFor(double radians)
{
    const double guess = radians * kRadiansToDegrees;
    if (!std::isfinite(guess) || guess * kDegreesToRadians == radians)
        return guess;
    double best = guess;
    size_t bestLength = SIZE_MAX;
    double candidate = guess;
    for (int step = 0; step < 4; ++step)
        candidate = std::nextafter(candidate, -INFINITY);
    for (int step = 0; step <= 8; ++step, candidate = std::nextafter(candidate, INFINITY)) {
        if (candidate * kDegreesToRadians != radians)
            continue;
        const size_t length = FormatDoubleExact(candidate).size();
        if (length < bestLength) {
            best = candidate;
            bestLength = length;
        }
    }
    return best;
}

GeodeticPosition FromDegrees(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    position.NormalizeLongitude();
    return position;
}

bool IndexInRange(ObjectId id)
{
    const uint32_t index = GetIdIndex(id);
    return index >= ViewCenter::kMinIndex && index <= ViewCenter::kMaxIndex;
}

// The satellite or body of a trackable identifier, with a reference; empty
// when its catalogue lacks it or it is marked deleted.
CSharedPtr<TrackableObject> FindObject(ObjectId id, const ViewCenterSources& sources)
{
    CSharedPtr<TrackableObject> object;
    if (IsSatelliteId(id) && sources.satellites)
        object = sources.satellites->LookupShared(GetIdIndex(id));
    else if (IsSPICEBodyId(id) && sources.bodies)
        object = sources.bodies->Lookup(GetIdIndex(id));
    if (object && object->IsDeleted())
        object.Reset();
    return object;
}

CSharedPtr<Observer> FindObserver(ObjectId id, const ViewCenterSources& sources)
{
    if (!sources.observers)
        return {};
    CSharedPtr<Observer> observer = sources.observers->LookupRef(GetIdIndex(id));
    if (observer && observer->IsDeleted())
        observer.Reset();
    return observer;
}

// Reads a double attribute into one coordinate only when it is present.
template <typename Setter>
void ReadIfPresent(const pugi::xml_node& element, const char* name, Setter set)
{
    double value = 0.0;
    if (GetAttributeDouble(element, name, value))
        set(value);
}

} // namespace

ViewCenter& ViewCenter::CopyTo(ViewCenter& other) const
{
    if (&other != this)
        other = *this;
    return other;
}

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

void ViewCenter::SetObject(ObjectId objectId)
{
    type_ = kTrackableObject;
    objectId_ = objectId;
}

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

void ViewCenter::SetFixedCoordinates(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    fixedPosition_ = FromDegrees(longitudeDeg, latitudeDeg, altitudeM);
}

void ViewCenter::SetAltitudeSource(bool fromObject, int32_t fixedAltitudeKm)
{
    altitudeFromObject_ = fromObject;
    fixedAltitudeKm_ = fixedAltitudeKm;
}

bool ViewCenter::ObjectExists(const ViewCenterSources& sources) const
{
    return static_cast<bool>(FindObject(objectId_, sources));
}

bool ViewCenter::ObserverExists(const ViewCenterSources& sources) const
{
    return static_cast<bool>(FindObserver(observerId_, sources));
}

void ViewCenter::Resolve(ViewCenter& out, bool objectsAllowed, const ViewCenterSources& sources) const
{
    CopyTo(out);
    if (out.type_ == kTrackableObject) {
        if (IsTrackableId(out.objectId_) && !out.ObjectExists(sources))
            out.type_ = kFixedPosition;
    } else if (out.type_ == kDatabaseObserver) {
        if (!out.ObserverExists(sources))
            out.type_ = kFixedPosition;
    }
    if (out.type_ == kTrackableObject && !objectsAllowed)
        out.type_ = kFixedPosition;
}

bool ViewCenter::GetPosition(double julianDate, GeodeticPosition& out, const ViewCenterSources& sources)
{
    out.Clear();
    const double fixedAltitudeM = fixedAltitudeKm_ * 1000.0;
    bool produced = false;
    switch (type_) {
    case kFixedPosition:
    case kNamedObserver:
        out = type_ == kFixedPosition ? fixedPosition_ : observerPosition_;
        if (altitudeInUse_)
            out.SetAltitude(fixedAltitudeM);
        produced = true;
        break;
    case kDatabaseObserver:
        if (const CSharedPtr<Observer> observer = FindObserver(observerId_, sources)) {
            out = observer->GetPosition();
            if (altitudeInUse_)
                out.SetAltitude(fixedAltitudeM);
            fixedPosition_ = out;
            produced = true;
        }
        break;
    case kTrackableObject:
        if (const CSharedPtr<TrackableObject> object = FindObject(objectId_, sources)) {
            GeodeticPosition position;
            if (object->GetGeodeticPosition(julianDate, position)) {
                out.SetLongitude(position.GetLongitude());
                out.SetLatitude(position.GetLatitude());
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

void ViewCenter::GetDescription(std::string& text, bool withMask, const ViewCenterSources& sources) const
{
    switch (type_) {
    case kTrackableObject:
        text.clear();
        break;
    case kDatabaseObserver:
        if (const CSharedPtr<Observer> observer = FindObserver(observerId_, sources))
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

void ViewCenter::Pan(double julianDate, double longitudeChangeDeg, double latitudeChangeDeg,
                     const ViewCenterSources& sources)
{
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

void ViewCenter::AdjustFixedAltitude(double julianDate, int32_t changeKm, const ViewCenterSources& sources)
{
    if (altitudeFromObject_ && type_ == kTrackableObject) {
        // The object's own altitude, as a view that uses the altitude sees it.
        const bool inUse = altitudeInUse_;
        altitudeInUse_ = true;
        GeodeticPosition current;
        const bool computed = GetPosition(julianDate, current, sources);
        altitudeInUse_ = inUse;
        if (computed) {
            fixedPosition_.SetAltitude(current.GetAltitude());
            const double roundedUp = std::ceil(current.GetAltitudeKm());
            if (roundedUp >= INT32_MIN && roundedUp <= INT32_MAX)
                fixedAltitudeKm_ = static_cast<int32_t>(roundedUp);
        }
    }
    const int64_t sum = static_cast<int64_t>(fixedAltitudeKm_) + changeKm;
    if (sum > 0 && sum <= INT32_MAX)
        fixedAltitudeKm_ = static_cast<int32_t>(sum);
    altitudeFromObject_ = false;
}

void ViewCenter::ReadXml(const pugi::xml_node& element)
{
    GetAttributeInt32(element, kKeyType, type_);

    int32_t objectId = 0;
    uint32_t catalogNumber = 0;
    if (GetAttributeInt32(element, kKeyTrackableObject, objectId))
        objectId_ = static_cast<ObjectId>(objectId);
    else if (GetAttributeUInt(element, kKeySatellite, catalogNumber))
        objectId_ = MakeSatelliteId(catalogNumber);

    int32_t observerId = 0;
    if (GetAttributeInt32(element, kKeyObserver, observerId)) {
        // "None" would otherwise become observer 4194303, which a database
        // may hold.
        const ObjectId stored = static_cast<ObjectId>(observerId);
        observerId_ = stored == kNoObjectId ? kNoObjectId : MakeObserverId(stored);
    }

    GetAttributeString(element, kKeyObserverName, observerName_);
    ReadIfPresent(element, kKeyObserverLongitude, [this](double v) { observerPosition_.SetLongitudeDeg(v); });
    ReadIfPresent(element, kKeyObserverLatitude, [this](double v) { observerPosition_.SetLatitudeDeg(v); });
    ReadIfPresent(element, kKeyObserverAltitude, [this](double v) { observerPosition_.SetAltitude(v); });
    ReadIfPresent(element, kKeyLongitude, [this](double v) { fixedPosition_.SetLongitudeDeg(v); });
    ReadIfPresent(element, kKeyLatitude, [this](double v) { fixedPosition_.SetLatitudeDeg(v); });
    ReadIfPresent(element, kKeyAltitude, [this](double v) { fixedPosition_.SetAltitude(v); });
    GetAttributeInt32(element, kKeyFixedAltitudeKm, fixedAltitudeKm_);
    GetAttributeBool(element, kKeyAltitudeFromObject, altitudeFromObject_);
}

void ViewCenter::WriteXml(pugi::xml_node element) const
{
    SetAttributeInt(element, kKeyType, type_);
    SetAttributeInt(element, kKeyTrackableObject, static_cast<int32_t>(objectId_));
    SetAttributeInt(element, kKeyObserver, static_cast<int32_t>(observerId_));
    SetAttributeText(element, kKeyObserverName, observerName_);
    SetAttributeDoubleExact(element, kKeyObserverLongitude, DegreesFor(observerPosition_.GetLongitude()));
    SetAttributeDoubleExact(element, kKeyObserverLatitude, DegreesFor(observerPosition_.GetLatitude()));
    SetAttributeDoubleExact(element, kKeyObserverAltitude, observerPosition_.GetAltitude());
    SetAttributeDoubleExact(element, kKeyLongitude, DegreesFor(fixedPosition_.GetLongitude()));
    SetAttributeDoubleExact(element, kKeyLatitude, DegreesFor(fixedPosition_.GetLatitude()));
    SetAttributeDoubleExact(element, kKeyAltitude, fixedPosition_.GetAltitude());
    SetAttributeInt(element, kKeyFixedAltitudeKm, fixedAltitudeKm_);
    SetAttributeInt(element, kKeyAltitudeFromObject, altitudeFromObject_ ? 1 : 0);
}

void ViewCenter::ReadProfile(const ProfileStore& profile, const std::string& section,
                             const ViewCenterSources& sources)
{
    type_ = profile.GetInt(section, kKeyType, kFixedPosition);
    objectId_ = static_cast<ObjectId>(profile.GetBinaryInt32(section, kKeyTrackableObject, -1));
    observerId_ = static_cast<ObjectId>(profile.GetBinaryInt32(section, kKeyObserver, -1));
    observerName_ = profile.GetString(section, kKeyObserverName, "");
    observerPosition_.SetLongitudeDeg(profile.GetBinaryDouble(section, kKeyObserverLongitude, 0.0));
    observerPosition_.SetLatitudeDeg(profile.GetBinaryDouble(section, kKeyObserverLatitude, 0.0));
    observerPosition_.SetAltitude(profile.GetBinaryDouble(section, kKeyObserverAltitude, 0.0));
    fixedPosition_.SetLongitudeDeg(profile.GetBinaryDouble(section, kKeyLongitude, 0.0));
    fixedPosition_.SetLatitudeDeg(profile.GetBinaryDouble(section, kKeyLatitude, 0.0));
    fixedPosition_.SetAltitude(profile.GetBinaryDouble(section, kKeyAltitude, 0.0));
    fixedAltitudeKm_ = profile.GetInt(section, kKeyFixedAltitudeKm, kDefaultFixedAltitudeKm);
    altitudeFromObject_ = profile.GetInt(section, kKeyAltitudeFromObject, 0) != 0;

    if (type_ == kTrackableObject && !ObjectExists(sources)) {
        altitudeFromObject_ = false;
        type_ = kFixedPosition;
    } else if (type_ == kDatabaseObserver && !ObserverExists(sources)) {
        type_ = kFixedPosition;
    }
}

void ViewCenter::WriteProfile(ProfileStore& profile, const std::string& section) const
{
    profile.WriteInt(section, kKeyType, type_);
    profile.WriteBinaryInt32(section, kKeyTrackableObject, static_cast<int32_t>(objectId_));
    profile.WriteBinaryInt32(section, kKeyObserver, static_cast<int32_t>(observerId_));
    profile.WriteString(section, kKeyObserverName, observerName_);
    profile.WriteBinaryDouble(section, kKeyObserverLongitude, DegreesFor(observerPosition_.GetLongitude()));
    profile.WriteBinaryDouble(section, kKeyObserverLatitude, DegreesFor(observerPosition_.GetLatitude()));
    profile.WriteBinaryDouble(section, kKeyObserverAltitude, observerPosition_.GetAltitude());
    profile.WriteBinaryDouble(section, kKeyLongitude, DegreesFor(fixedPosition_.GetLongitude()));
    profile.WriteBinaryDouble(section, kKeyLatitude, DegreesFor(fixedPosition_.GetLatitude()));
    profile.WriteBinaryDouble(section, kKeyAltitude, fixedPosition_.GetAltitude());
    profile.WriteInt(section, kKeyFixedAltitudeKm, fixedAltitudeKm_);
    profile.WriteInt(section, kKeyAltitudeFromObject, altitudeFromObject_ ? 1 : 0);
}
