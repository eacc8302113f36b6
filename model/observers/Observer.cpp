/*
 * Keeps an observer's name, position and mask name behind its own mutex, turns them into texts and
 * XML, and ties the object's life to its entry in the registry's database. A new observer gets its
 * identifier and values first and is then stored by ObserverDatabase::SetAt, which takes the
 * table's reference. Release and ReleaseHold both run through Drop, which works under the
 * database's lock when there is a registry; the destructor then leaves the mask's users and the
 * table. The registry is called with the observer's own mutex free, so the lock order is database
 * first, observer second.
 */
#include "model/observers/Observer.h"

#include "model/astro/Geometry.h"
#include "model/core/Formatting.h"
#include "model/observers/HorizonMask.h"
#include "model/core/Notifications.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kAngleTextPrecision = 3; // degrees, minutes, seconds, hundredths

// 61239 "W", 61241 "S", 61346 "m", 61347 "km"

std::string LatitudeText(double degrees, bool hemisphere)
{
    std::string text;
    ::FormatLatitude(degrees, text, kAngleTextPrecision, hemisphere);
    return text;
}

std::string LongitudeText(double degrees, bool hemisphere)
{
    std::string text;
    ::FormatLongitude(degrees, text, kAngleTextPrecision, hemisphere);
    return text;
}

// Longitude in [-180, 180] as the longitude texts show it.
double ShownLongitude(double degrees)
{
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 270
    // becomes -90 and -190 becomes 170, while 180 and -180 both stay as they are.
    double x = std::fmod(degrees, 360.0);
    if (x < -180.0)
        x += 360.0;
    else if (x > 180.0)
        x -= 360.0;
    return x;
}

double ParseDms(std::string_view text, int negativeLetterId)
{
    // A string_view need not end in a null character, which sscanf relies on.
    const std::string copy(text);
    int degrees = 0, minutes = 0, seconds = 0, hundredths = 0;
    char letter = 0;
    // The count reaches 5 only when the letter was read too, so a text without one gives 0. Text
    // after the letter is not looked at.
    if (std::sscanf(copy.c_str(), "%d:%d:%d.%d%c", &degrees, &minutes, &seconds, &hundredths, &letter) != 5)
        return 0.0;
    // "12:30:15.50W" gives 12 + 0.5 + 0.0041667 + 0.0001389 = 12.5043056, which the letter then
    // turns negative. The last number is taken as whole hundredths, so it needs both digits.
    double value = degrees + minutes / 60.0 + seconds / 3600.0 + hundredths / 360000.0;
    // Just the first character of the loaded text is compared; any other letter leaves the value
    // positive.
    if (letter == LoadStringText(negativeLetterId)[0])
        value = -value;
    return value;
}

} // namespace

// The registry is kept as a plain pointer and used again in Drop and in the destructor, so it has
// to outlive the observer.
Observer::Observer(ObserverRegistry* registry) : registry_(registry) {}

namespace {

Observer* CreateListed(ObserverRegistry& registry, uint32_t id, const std::string& name,
                       const GeodeticPosition& position, CSharedPtr<Observer>* callerReference)
{
    // An identifier out of range leaves callerReference untouched, so CreateShared then returns
    // its empty pointer.
    if (id < 1 || id > Observer::kMaxCreatedId)
        return nullptr;
    auto* observer = new Observer(&registry);
    // The identifier must be in place before SetAt: AddRef announces it, and IsListed and the
    // destructor find the table's entry through it.
    observer->SetId(id);
    observer->SetNameAndPosition(name, position);
    registry.Database().SetAt(id, observer, callerReference);
    return observer;
}

} // namespace

Observer* Observer::Create(ObserverRegistry& registry, uint32_t id, const std::string& name,
                           const GeodeticPosition& position)
{
    return CreateListed(registry, id, name, position, nullptr);
}

CSharedPtr<Observer> Observer::CreateShared(ObserverRegistry& registry, uint32_t id, const std::string& name,
                                            const GeodeticPosition& position)
{
    CSharedPtr<Observer> observer;
    // The returned raw pointer is not needed, because SetAt fills observer while the entry is
    // stored.
    CreateListed(registry, id, name, position, &observer);
    return observer;
}

// The destructor is protected, so a reader's scratch object is deleted through here. Since the
// table does not list that object, its destructor leaves the registry alone.
void Observer::Discard() { delete this; }

Observer::~Observer()
{
    if (!registry_)
        return;
    const uint32_t id = GetId();
    // Only the observer listed under its identifier speaks for it: a scratch
    // or replaced observer of the same identifier must leave the entry and the
    // mask's users alone.
    Observer* listed = nullptr;
    // With the table already emptied by RemoveAll the lookup fails as well, and neither masks nor
    // table are touched.
    if (!registry_->Database().Lookup(id, listed) || listed != this)
        return;
    if (!registry_->IsQuitting()) {
        CSharedPtr<HorizonMask> mask;
        if (registry_->Masks().Lookup(GetHorizonMaskName(), mask))
            mask->RemoveUser(id);
    }
    // RemoveKey compares the pointer again under the lock before it erases.
    registry_->Database().RemoveKey(id, this);
}

int32_t Observer::AddRef()
{
    const uint64_t counts = AddCounts(kRefUnit);
    // The announcement uses the counts this very change returned; reading them again could pick up
    // another thread's change.
    PostObserverUsageChanged(GetId(), Users(counts));
    return Refs(counts);
}

int32_t Observer::Release()
{
    // Read before the drop, because the observer may no longer exist when the change is announced.
    const uint32_t id = GetId();
    uint64_t counts = 0;
    const int32_t count = Drop(kRefUnit, counts);
    // counts holds the state right after this caller's unit went. When Drop went on to give up the
    // table's reference too, that reference is still included here.
    PostObserverUsageChanged(id, Users(counts));
    return count;
}

int32_t Observer::ReleaseHold()
{
    // A hold is a reference and a hold at once, so both units go in one step; the counts are not
    // used because holds are not announced.
    uint64_t counts = 0;
    return Drop(kRefUnit | kHoldUnit, counts);
}

int32_t Observer::Drop(uint64_t units, uint64_t& counts)
{
    // Copied because the observer may be gone after DropCounts. The guard below locks a mutex of
    // the database, not of the observer, so it can still be unlocked then.
    ObserverRegistry* registry = registry_;
    if (!registry) {
        counts = DropCounts(units);
        return Refs(counts);
    }
    // Under the database's lock, so that the table's reference cannot be given
    // up by another thread between the two steps below.
    std::lock_guard guard(registry->Database().mutex_);
    counts = DropCounts(units);
    const int32_t count = Refs(counts);
    if (count <= 0)
        return count; // gone
    // A deleted observer that nothing but the table holds any more ends here,
    // whoever let go last (a worker's lookup or snapshot as well as a view
    // instance).
    if (count == 1 && GetLockCount() == 0 && IsDeleted() && registry->Database().IsListed(this)) {
        // Called on the base class by name, since the override would announce the change and enter
        // Drop again. For example, a deleted observer held by the table and one view goes from 2
        // to 1 in DropCounts and from 1 to 0 here.
        CSmartPtr::Release();
        return 0;
    }
    return count;
}

std::string Observer::GetName() const
{
    std::lock_guard guard(mutex_);
    return name_;
}

GeodeticPosition Observer::GetPosition() const
{
    std::lock_guard guard(mutex_);
    return position_;
}

void Observer::SetNameAndPosition(const std::string& name, const GeodeticPosition& position)
{
    // Both values change under one lock, so WriteXml, which copies them under one lock, cannot
    // pair a new name with an old position.
    std::lock_guard guard(mutex_);
    name_ = name;
    position_ = position;
}

bool Observer::IsSameAs(const Observer& other) const
{
    if (&other == this)
        return IsAtPosition(GetPosition());
    // The other observer's values are copied before this one's mutex is taken. The two mutexes are
    // never held together, so two threads comparing the same pair in opposite directions cannot
    // block each other.
    const GeodeticPosition otherPosition = other.GetPosition();
    const std::string otherName = other.GetName();
    std::lock_guard guard(mutex_);
    return position_ == otherPosition && name_ == otherName;
}

bool Observer::IsAtPosition(const GeodeticPosition& position) const
{
    std::lock_guard guard(mutex_);
    return position_ == position;
}

std::string Observer::GetHorizonMaskName() const
{
    std::lock_guard guard(mutex_);
    return maskName_;
}

CSharedPtr<HorizonMask> Observer::GetHorizonMask() const
{
    CSharedPtr<HorizonMask> mask;
    // The name is copied out first, so the collection is searched without holding the observer's
    // mutex.
    const std::string name = GetHorizonMaskName();
    if (registry_ && !name.empty())
        registry_->Masks().Lookup(name, mask);
    return mask;
}

void Observer::SetHorizonMaskName(const std::string& name, bool updateUsers)
{
    std::string previous;
    {
        // The names are exchanged under the mutex, which is free again before any mask is called.
        std::lock_guard guard(mutex_);
        previous = maskName_;
        maskName_ = name;
    }
    if (!updateUsers || !registry_)
        return;
    CSharedPtr<HorizonMask> mask;
    // Leaving comes before joining: when the old and the new name are the same, the opposite order
    // would end with the observer missing from its mask's users.
    if (registry_->Masks().Lookup(previous, mask))
        mask->RemoveUser(GetId());
    if (!name.empty() && registry_->Masks().Lookup(name, mask))
        mask->AddUser(GetId());
}

std::string Observer::FormatAltitude() const { return StrFormat("%2.1f", GetPosition().GetAltitude()); }

std::string Observer::FormatLatitude() const { return LatitudeText(GetPosition().GetLatitudeDeg(), true); }

std::string Observer::FormatLongitude() const { return LongitudeText(GetPosition().GetLongitudeDeg(), true); }

std::string Observer::FormatLatitudeMagnitude() const
{
    return LatitudeText(std::fabs(GetPosition().GetLatitudeDeg()), false);
}

std::string Observer::FormatLongitudeMagnitude() const
{
    // The longitude is brought into the shown range before its sign is dropped: 270 gives 90, to
    // go with IsEastLongitude's answer of west. Taking the magnitude first would leave 270 to be
    // formatted.
    return LongitudeText(std::fabs(ShownLongitude(GetPosition().GetLongitudeDeg())), false);
}

bool Observer::IsNorthLatitude() const { return GetPosition().GetLatitude() >= 0.0; }

// 180 counts as east and -180 as west, since ShownLongitude leaves both unchanged.
bool Observer::IsEastLongitude() const { return ShownLongitude(GetPosition().GetLongitudeDeg()) >= 0.0; }

std::string Observer::GetDisplayName() const
{
    const std::string name = GetName();
    const std::string maskName = GetHorizonMaskName();
    // A mask name may be stored without a mask of that name existing; the plain name is shown
    // then.
    if (registry_ && !maskName.empty() && registry_->Masks().Contains(maskName))
        return StrFormat("%s [%s]", name.c_str(), maskName.c_str());
    return name;
}

std::string Observer::GetDescription() const
{
    return StrFormat("%s [%s %s %s]", GetName().c_str(), FormatLongitude().c_str(), FormatLatitude().c_str(),
                     FormatAltitude().c_str());
}

std::string Observer::GetTooltipText() const
{
    return GetName() + "\n" + FormatLongitude() + "\n" + FormatLatitude() + "\n" +
           StrFormat("%g%s", GetPosition().GetAltitude(), LoadStringText(IDS_UNIT_M));
}

std::string Observer::GetHtmlDescription(double longitudeDeg, double latitudeDeg, double altitudeM) const
{
    // The position comes from the arguments and not from the observer; an altitude of 1234 metres
    // appears as 1.234 with the kilometre unit.
    return GetName() + "<br />" + LongitudeText(longitudeDeg, true) + "<br />" + LatitudeText(latitudeDeg, true) +
           "<br />" + StrFormat("%3.3f%s", altitudeM / 1000.0, LoadStringText(IDS_UNIT_KM));
}

bool Observer::ReadXml(const pugi::xml_node& element)
{
    const uint32_t id = ObserverIdFromElementName(element.name());
    if (id == 0)
        return false;
    // The identifier is set before the attributes are checked, so a rejected element can still
    // leave it changed. The other fields change only on success.
    SetId(id);

    std::string name, longitude, latitude, altitude, maskName;
    if (!GetAttributeText(element, "NAME", name) || !GetAttributeText(element, "LON", longitude) ||
        !GetAttributeText(element, "LAT", latitude))
        return false;
    const double longitudeDeg = StringToDouble(longitude);
    const double latitudeDeg = StringToDouble(latitude);
    const bool hasAltitude = GetAttributeText(element, "ALT", altitude);
    // A missing altitude means sea-level 0 and is no reason to refuse the element.
    const double altitudeM = hasAltitude ? StringToDouble(altitude) : 0.0;
    // A position no computation can use would only be written back again.
    if (!IsUsableObserverPosition(longitudeDeg, latitudeDeg, altitudeM)) {
        ReportWarning(FormatStringId(IDS_OBSERVER_POSITION_REFUSED, id, name.c_str(), longitude.c_str(),
                                     latitude.c_str(), hasAltitude ? altitude.c_str() : "0"));
        return false;
    }
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    // The result is ignored because the mask is optional; without the attribute maskName stays
    // empty and replaces any earlier name.
    GetAttributeText(element, "MSK", maskName);

    // Everything has been read and checked by now, so the three fields change together. The
    // observer joins the mask's users later, in ObserverDatabase::SetAt.
    std::lock_guard guard(mutex_);
    name_ = name;
    position_ = position;
    maskName_ = maskName;
    return true;
}

void Observer::WriteXml(pugi::xml_node parent) const
{
    std::string name, maskName;
    GeodeticPosition position;
    {
        // One lock gives a matching set of values, and the XML is built from the copies after it
        // is released.
        std::lock_guard guard(mutex_);
        name = name_;
        maskName = maskName_;
        position = position_;
    }
    pugi::xml_node element = parent.append_child(MakeNumberedName("ID", GetId()).c_str());
    SetAttributeText(element, "NAME", name);
    SetAttributeText(element, "LON", FormatDoubleExact(DegreesReadingBackTo(position.GetLongitude())));
    SetAttributeText(element, "LAT", FormatDoubleExact(DegreesReadingBackTo(position.GetLatitude())));
    SetAttributeDoubleExact(element, "ALT", position.GetAltitude());
    SetAttributeText(element, "MSK", maskName);
}

// The bounds themselves are accepted, so 360, -90 and -12000 pass; infinities fall outside them.
bool IsUsableObserverPosition(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    // Written so that NaN fails every comparison.
    return std::fabs(longitudeDeg) <= kMaxObserverLongitudeDeg && std::fabs(latitudeDeg) <= kMaxObserverLatitudeDeg &&
           altitudeM >= kMinObserverAltitudeM && altitudeM <= kMaxObserverAltitudeM;
}

uint32_t ObserverIdFromElementName(std::string_view name)
{
    // The limit for reading is one above the limit for creating: 4194303 is accepted from an
    // element but refused by Create and not handed out by FindFreeId.
    return NumberAfterTwoCharacters(name, Observer::kMaxReadId);
}

double ParseLatitudeDms(std::string_view text) { return ParseDms(text, IDS_OBSERVER_SOUTH); }

double ParseLongitudeDms(std::string_view text) { return ParseDms(text, IDS_OBSERVER_WEST); }

double StringToDouble(std::string_view text)
{
    // The copy supplies the terminating null character the C conversion needs.
    const std::string copy(text);
    return CStrToD(copy.c_str());
}
