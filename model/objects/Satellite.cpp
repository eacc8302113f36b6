/*
 * Implements one satellite: its allocation, registration under a catalogue number, orbital
 * elements, positions and look angles, and catalogue data such as owner and dates. The element set
 * lives in propagator_ and is read or replaced under that object's mutex, which position requests
 * also go through. Catalogue fields have their own dataMutex_, and the registry's mutex covers
 * registration and destruction. Satellites come from the two Create functions, which return null
 * for unusable input. Later updates replace the whole element set at once, and orbit values such
 * as period and apogee are computed from the current set on each call.
 */
#include "model/objects/Satellite.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/astro/TimeHelpers.h"
#include "model/elements/TwoLineElements.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include <sys/mman.h>

namespace {

// Epochs compare as times: texts differ in their digits of the seconds and
// in zero padding, and an unreadable one must not decide.
bool IsLaterEpoch(const OrbitMeanElementsMessage& candidate, const OrbitMeanElementsMessage& current)
{
    // When the days are equal the fractions are compared alone, which keeps digits that a sum
    // would lose: a double near 2460000 resolves only about 40 microseconds. When the days differ
    // the sums decide, so a fraction of 1 or more still counts correctly.
    if (candidate.epochJulianDay != current.epochJulianDay)
        return candidate.epochJulianDay + candidate.epochDayFraction > current.epochJulianDay + current.epochDayFraction;
    return candidate.epochDayFraction > current.epochDayFraction;
}

// rev/day -> rad/min.
constexpr double kRevPerDayToRadPerMin = kTwoPi / 1440.0;

bool ValidDateParts(int year, int month, int day)
{
    // A zero date fails this test, so the setters below ignore one instead of clearing the stored
    // date.
    return year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

SystemTime MakeDate(int year, int month, int day)
{
    return MakeSystemTime(year, month, day);
}

int CurrentUtcYear()
{
    SystemTime now;
    JulianDateToSystemTime(now, CurrentJulianDate());
    return now.year;
}

} // namespace

// --- Construction and lifetime ------------------------------------------------

// The C library's aligned allocation carves each block out of a larger one
// and leaves the pieces in its free lists, and blocks of a satellite's size
// go to its sorted large-block lists: loading a catalogue of tens of
// thousands of satellites spent a third of its time, and a second load more
// than half, searching them. Satellites take their blocks from slabs of their
// own instead, in constant time; a block given back serves the next
// satellite. Slabs stay for the life of the process (the catalogue's does).
// Derived classes (other sizes) get an ordinary block aligned by hand.
// A slab is one huge page where the system offers them: each fresh page
// costs a fault, tens of microseconds on a virtual machine, and 30,000
// satellites (56 MB) spent about a second in them.
namespace {

// Hands out blocks of one size. Free blocks form a linked list whose links are stored in the
// blocks themselves, so Take and Give only move the head of the list under the mutex. Give must
// get each block once per Take, or two satellites would later share it.
class SatelliteBlocks {
public:
    // Rounds the size up to a multiple of 64 so that every block in a slab starts aligned: 1000
    // bytes become 1063 / 64 * 64 = 1024.
    explicit SatelliteBlocks(size_t size) : blockSize_((size + kAlign - 1) / kAlign * kAlign) {}

    void* Take()
    {
        std::lock_guard lock(mutex_);
        if (!free_) {
            // Aligning the slab to its own size of 2 MB lets a single huge page cover it. The
            // advice below is only a hint: its result is ignored, and the slab works with ordinary
            // pages too.
            auto* slab = static_cast<char*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
            if (!slab)
                throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
            ::madvise(slab, kSlabBytes, MADV_HUGEPAGE);
#endif
            // Links the blocks from last to first, so that the lowest address is handed out first.
            // With 1024-byte blocks k runs from 2047 down to 0; a remainder too small for a block
            // stays unused at the end of the slab.
            for (size_t k = kSlabBytes / blockSize_; k-- > 0;)
                free_ = new (slab + k * blockSize_) FreeBlock{free_};
        }
        FreeBlock* block = free_;
        free_ = block->next;
        return block;
    }

    void Give(void* pointer)
    {
        std::lock_guard lock(mutex_);
        // The link overwrites the first bytes of the block, so the object in it must already be
        // destroyed.
        free_ = new (pointer) FreeBlock{free_};
    }

    static constexpr size_t kAlign = 64;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr size_t kSlabBytes = size_t{2} << 20;
    const size_t blockSize_;
    std::mutex mutex_;
    FreeBlock* free_ = nullptr;
};

SatelliteBlocks& Blocks()
{
    // Never destroyed: satellites may outlive every other static.
    static SatelliteBlocks* blocks = new SatelliteBlocks(sizeof(Satellite));
    return *blocks;
}

} // namespace

void* Satellite::operator new(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::uintptr_t>(alignment);
    // Slab blocks fit exactly this size and no alignment above 64. Operator delete repeats the
    // same test to find out where a block came from, so the two conditions must change together.
    if (size == sizeof(Satellite) && align <= SatelliteBlocks::kAlign)
        return Blocks().Take();
    void* block = std::malloc(size + align + sizeof(void*));
    if (!block)
        throw std::bad_alloc();
    // Leaves room for one pointer, then rounds up to the alignment, which must be a power of two
    // for the mask to work. With alignment 64 and a block at 0x1010, 0x1010 + 8 + 63 = 0x1057 is
    // masked to 0x1040.
    const std::uintptr_t object =
        (reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + align - 1) & ~(align - 1);
    // The word just before the object keeps the address malloc returned, the only one that free
    // accepts; operator delete reads it back from there.
    reinterpret_cast<void**>(object)[-1] = block;
    return reinterpret_cast<void*>(object);
}

void Satellite::operator delete(void* pointer, std::size_t size, std::align_val_t alignment) noexcept
{
    if (!pointer)
        return;
    if (size == sizeof(Satellite) && static_cast<std::uintptr_t>(alignment) <= SatelliteBlocks::kAlign)
        Blocks().Give(pointer);
    else
        std::free(static_cast<void**>(pointer)[-1]);
}

// Without a registry the satellite gets an empty one of its own, so registry_ is never null and
// the other methods use it unchecked. firstNumber_ must be set before SetCatalogNumber runs, which
// compares against it.
Satellite::Satellite(std::shared_ptr<SatelliteRegistry> registry, uint32_t catalogNumber)
    : registry_(registry ? std::move(registry) : std::make_shared<SatelliteRegistry>()), firstNumber_(catalogNumber)
{
    SetCatalogNumber(catalogNumber);
}

Satellite::Satellite(std::shared_ptr<SatelliteRegistry> registry, uint32_t catalogNumber, const std::string& name,
                     const OrbitMeanElementsMessage& elements, bool userDefined)
    : Satellite(std::move(registry), catalogNumber)
{
    SetName(name);
    propagator_.ReplaceElementsLocked(elements); // not shared yet
    userDefined_ = userDefined;
}

Satellite::~Satellite()
{
    // Constant time: a satellite is registered under a number it has or had
    // (SatelliteRegistry.h), so those entries are the only ones to look at.
    // Unreadable and duplicate entries of a loaded file, never registered or
    // already replaced, are destroyed by the thousand.
    std::lock_guard lock(registry_->mutex);
    auto& satellites = registry_->satellites;
    // Removes an entry only when it points to this satellite: another one may have been registered
    // under the number since, and its entry has to stay.
    const auto leave = [&](uint32_t number) {
        const auto it = satellites.find(number);
        if (it != satellites.end() && it->second.satellite == this)
            satellites.erase(it);
    };
    leave(catalogNumber_);
    leave(firstNumber_);
    for (uint32_t number : formerNumbers_)
        leave(number);
}

void Satellite::SetCatalogNumber(uint32_t catalogNumber)
{
    // The exchange returns the old number in the same step. Going from 100 to 200, 300 and back to
    // 200 stores 200 and 300 in formerNumbers_: 100 is already held in firstNumber_, and a number
    // is not stored twice. The destructor depends on this list to find leftover entries.
    const uint32_t previous = catalogNumber_.exchange(catalogNumber);
    // Renumbered after it may have been registered: remember where.
    if (previous != 0 && previous != catalogNumber && previous != firstNumber_ &&
        std::find(formerNumbers_.begin(), formerNumbers_.end(), previous) == formerNumbers_.end())
        formerNumbers_.push_back(previous);
    // The object identifier is derived from the number, so both have to change together.
    SetObjectId(MakeSatelliteId(catalogNumber));
}

// Returns null for a number out of range or an invalid element set, else a new satellite that the
// caller takes over. A propagator state already built from the same elements can be passed in
// built, which saves building it again for the first position.
Satellite* Satellite::CreateFromElements(const std::shared_ptr<SatelliteRegistry>& registry, uint32_t catalogNumber,
                                         const std::string& name, const OrbitMeanElementsMessage& elements,
                                         bool userDefined, const Sgp4StateBuild* built)
{
    if (catalogNumber < kMinCatalogNumber || catalogNumber > kMaxCatalogNumber || !elements.IsValid())
        return nullptr;
    auto* satellite = new Satellite(registry, catalogNumber, name, elements, userDefined);
    if (built)
        satellite->propagator_.AdoptBuiltState(*built);
    return satellite;
}

Satellite* Satellite::CreateFromXml(const std::shared_ptr<SatelliteRegistry>& registry, const pugi::xml_node& element)
{
    // "ID" and the catalogue number in digits; another name is warned about.
    const std::string_view elementName = element.name();
    if (!elementName.starts_with("ID"))
        return nullptr;
    // For an element named ID25544 this gives 25544. A result below the smallest catalogue number
    // rejects the element.
    const long long number = NumberAfterTwoCharacters(elementName, kMaxCatalogNumber);
    if (number < kMinCatalogNumber)
        return nullptr;
    auto* satellite = new Satellite(registry, static_cast<uint32_t>(number));
    std::string name;
    GetAttributeString(element, "NAME", name);
    satellite->SetName(std::string(TrimBlanks(name)));
    // Only the presence of the attribute counts, whatever its value: VIRTUAL="0" also marks the
    // satellite as user-defined.
    satellite->userDefined_ = static_cast<bool>(element.attribute("VIRTUAL"));
    OrbitMeanElementsMessage elements;
    elements.ReadXmlAttributes(element);
    satellite->propagator_.ReplaceElementsLocked(std::move(elements)); // not shared yet
    // The store is checked as every reader is: a set that cannot be used
    // would only be propagated to nothing and saved back.
    // The state the check builds is the one the first position needs: kept.
    std::string reason;
    const bool valid = satellite->propagator_.Elements().IsValid();
    Sgp4StateBuild built;
    // Invalid elements skip this check and are dropped without a warning; a set that is valid but
    // unusable is reported with its reason. Both end in the deletion below.
    if (valid && !IsUsableElementSet(satellite->propagator_.Elements(), &reason, &built)) {
        const std::string object = name.empty() ? StrFormat("%lld", number)
                                                : StrFormat("%s (%lld)", satellite->GetName().c_str(), number);
        ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, object.c_str(), reason.c_str()));
    }
    if (!valid || !reason.empty()) {
        delete satellite; // never shared: no count to release
        return nullptr;
    }
    // Reached only when the check has passed, so built holds the state for exactly the elements
    // just stored.
    satellite->propagator_.AdoptBuiltState(built);
    satellite->ReadCatalogAttributes(element);
    return satellite;
}

// Parses everything into locals first and takes the lock only to store the result. All six fields
// are overwritten: a missing or out-of-range class or type becomes 0, and a missing owner or site
// becomes empty, so nothing from before remains.
void Satellite::ReadCatalogAttributes(const pugi::xml_node& element)
{
    int value = 0;
    int32_t rcs = 0, type = 0;
    if (GetAttributeInt(element, "XSEC", value))
        rcs = value > 3 || value < 0 ? 0 : value;
    value = 0;
    if (GetAttributeInt(element, "TYPE", value))
        type = value > 4 || value < 0 ? 0 : value;
    SystemTime launch{}, decay{};
    GetAttributeDate(element, "LNCH", launch);
    GetAttributeDate(element, "DECY", decay);
    std::string owner, site;
    GetAttributeString(element, "OWNR", owner);
    GetAttributeString(element, "SITE", site);
    std::lock_guard lock(dataMutex_);
    radarCrossSection_ = rcs;
    objectType_ = type;
    launchDate_ = launch;
    decayDate_ = decay;
    owner_ = std::string(TrimBlanks(owner));
    launchSite_ = std::string(TrimBlanks(site));
}

int32_t Satellite::Release()
{
    // Keep the registry alive past our own destruction, and destroy under its
    // lock so that no lookup sees a dying satellite.
    const std::shared_ptr<SatelliteRegistry> registry = registry_;
    std::lock_guard lock(registry->mutex);
    return TrackableObject::Release();
}

// Takes the same two precautions as Release, a registry reference of its own and the registry
// lock, around giving up a hold; ReleaseGroupLock does so too.
int32_t Satellite::ReleaseHold()
{
    const std::shared_ptr<SatelliteRegistry> registry = registry_;
    std::lock_guard lock(registry->mutex);
    return TrackableObject::ReleaseHold();
}

bool Satellite::ReleaseGroupLock()
{
    const std::shared_ptr<SatelliteRegistry> registry = registry_;
    std::lock_guard lock(registry->mutex);
    return ReleaseLock();
}

void Satellite::MarkDeleted()
{
    // A second call ends here, so the satellite is taken out of the local box score only once.
    if (IsDeleted())
        return;
    {
        std::lock_guard lock(registry_->mutex);
        // No reference catalogues may be attached, in which case there is no score to correct. The
        // removal uses the current owner, type and decay date, which must still be those the
        // satellite was counted with.
        if (ReferenceCatalogs* references = registry_->references.load())
            references->RemoveFromLocalBoxScore(GetOwner(), GetObjectType(), HasDecayDate(),
                                                           IsUserDefined());
    }
    TrackableObject::MarkDeleted();
}

std::string Satellite::GetIdString() const
{
    return StrFormat("%d", static_cast<int>(catalogNumber_));
}

void Satellite::FormatId(std::string& text) const
{
    text = GetIdString();
}

void Satellite::FormatRevolutionNumber(std::string& text, double julianDate) const
{
    // The cast is needed only because GetRevolutionNumber is not declared const; it reads the
    // elements and changes nothing.
    text = StrFormat("%d", const_cast<Satellite*>(this)->GetRevolutionNumber(julianDate));
}

// --- Element updates -------------------------------------------------------------

OrbitMeanElementsMessage Satellite::GetElements() const
{
    // Returns a copy made under the lock, so a later update does not alter what the caller holds.
    std::lock_guard lock(propagator_.Mutex());
    return propagator_.Elements();
}

bool Satellite::HasValidElements() const
{
    std::lock_guard lock(propagator_.Mutex());
    return propagator_.Elements().IsValid();
}

bool Satellite::UpdateFromElements(const std::string& name, const OrbitMeanElementsMessage& elements, bool force)
{
    if (!elements.IsValid())
        return false;
    // The lock spans the comparison and the replacement. Otherwise two updates could both compare
    // with the same old set, and the older one could be stored last.
    std::lock_guard lock(propagator_.Mutex());
    // An equal epoch is refused as well, so loading the same set twice reports no change. force
    // skips this test but not the validity test above, and a refused update leaves the name alone
    // too.
    if (!force && !IsLaterEpoch(elements, propagator_.Elements()))
        return false;
    SetName(name);
    propagator_.ReplaceElementsLocked(elements);
    return true;
}

bool Satellite::UpdateFromTwoLineElements(const std::string& name, const std::string& line1, const std::string& line2,
                                          bool force)
{
    OrbitMeanElementsMessage parsed;
    uint32_t number = 0;
    if (!ParseTwoLineElements(line1, line2, parsed, number) || !parsed.IsValid())
        return false;
    std::lock_guard lock(propagator_.Mutex());
    // Unlike UpdateFromElements this looks for any difference, not a later epoch, so an older set
    // replaces a newer one even without force.
    if (force || !parsed.HasSameElements(propagator_.Elements())) {
        // The satellite takes over the number in the lines. One outside the valid range is
        // ignored, and the old number stays while the elements are still replaced.
        if (number >= kMinCatalogNumber && number <= kMaxCatalogNumber)
            SetCatalogNumber(number);
        SetName(name);
        propagator_.ReplaceElementsLocked(std::move(parsed));
        return true;
    }
    // With unchanged elements a new name is still stored, but the result stays false: true means
    // that the elements were replaced.
    if (GetName() != name)
        SetName(name);
    return false;
}

// --- SGP4 ---------------------------------------------------------------------------

bool Satellite::GetPositionVelocityAtMinutes(double minutesSinceEpoch, double positionKm[3],
                                             double velocityKmPerSec[3])
{
    return propagator_.WithInitialisedState(
        [&] { return propagator_.PropagateLocked(minutesSinceEpoch, positionKm, velocityKmPerSec); });
}

bool Satellite::GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3])
{
    // The minutes since epoch are worked out inside the same call as the propagation, so both use
    // one element set. Computed beforehand, they could belong to a set that an update has just
    // replaced.
    return propagator_.WithInitialisedState([&] {
        return propagator_.PropagateLocked(propagator_.MinutesSinceEpochLocked(julianDate), positionKm,
                                           velocityKmPerSec);
    });
}

// Builds the observer's frame on every call. Code that samples many instants for one observer
// should build it once and call GetLookAnglesFrom.
bool Satellite::GetLookAngles(double julianDate, const GeodeticPosition& observer, double& elevationDeg,
                              double& azimuthDeg, bool refraction)
{
    return GetLookAnglesFrom(julianDate, ObserverFrame(observer), elevationDeg, azimuthDeg, refraction);
}

bool Satellite::GetLookAnglesAndPosition(double julianDate, const GeodeticPosition& observer, double& elevationDeg,
                                         double& azimuthDeg, GeodeticPosition& position, bool refraction)
{
    return GetLookAnglesAndPositionFrom(julianDate, ObserverFrame(observer), elevationDeg, azimuthDeg, position,
                                        refraction);
}

bool Satellite::GetLookAnglesFrom(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                  double& azimuthDeg, bool refraction)
{
    double temeKm[3], ecefKm[3];
    // On failure the outputs keep the caller's values, so they may be used only after a true
    // result. No velocity is needed, hence the null pointer.
    if (!GetPositionVelocity(julianDate, temeKm, nullptr))
        return false;
    TemeToEarthFixed(julianDate, temeKm, ecefKm);
    ComputeLookAnglesEarthFixed(observer, ecefKm, elevationDeg, azimuthDeg, refraction);
    return true;
}

bool Satellite::GetLookAnglesAndPositionFrom(double julianDate, const ObserverFrame& observer,
                                             double& elevationDeg, double& azimuthDeg, GeodeticPosition& position,
                                             bool refraction)
{
    double temeKm[3], ecefKm[3];
    if (!GetPositionVelocity(julianDate, temeKm, nullptr))
        return false;
    // The rotation to the Earth-fixed frame is done once, and both the ground position and the
    // look angles come from its result, so they describe the same instant.
    TemeToEarthFixed(julianDate, temeKm, ecefKm);
    position.FromCartesian(0.0, ecefKm);
    ComputeLookAnglesEarthFixed(observer, ecefKm, elevationDeg, azimuthDeg, refraction);
    return true;
}

bool Satellite::SampleForSearch(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                double& azimuthDeg, GeodeticPosition& position, bool refraction)
{
    double temeKm[3], ecefKm[3];
    if (!GetPositionVelocity(julianDate, temeKm, nullptr))
        return false;
    TemeToEarthFixed(julianDate, temeKm, ecefKm);
    // The one difference from GetLookAnglesAndPositionFrom: the geodetic position comes from the
    // closed-form conversion. The look angles are computed from the vector in the same way.
    position.FromEarthFixedClosedForm(ecefKm);
    ComputeLookAnglesEarthFixed(observer, ecefKm, elevationDeg, azimuthDeg, refraction);
    return true;
}

// Quick test before a pass search. False has two meanings: with geosynchronous set the satellite
// moves too little for passes to be searched, otherwise the orbit does not reach the observer or
// cannot be propagated. Callers therefore have to look at the flag as well.
bool Satellite::CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous)
{
    geosynchronous = false;
    if (!EnsureSgp4Initialized())
        return false;
    double n;
    {
        std::lock_guard lock(propagator_.Mutex());
        n = propagator_.Elements().meanMotion * kRevPerDayToRadPerMin;
    }
    // Back in revolutions per day, this accepts 0.9427 to 1.0627, around the 1.0027 turns the
    // Earth makes in a day. A satellite at 15.5 goes on to the latitude test.
    if (std::fabs(n * 1440.0 / kTwoPi - 1.0027) < 0.06) {
        geosynchronous = true;
        return false;
    }
    return OrbitReachesLatitude(observer);
}

namespace {

// How far SGP4's osculating orbit goes past its mean elements: the radius up
// to 0.1 % over the mean apogee near the epoch (its short-period terms, the J3
// swing of the eccentricity, Brouwer's mean motion against Kozai's), to 0.14 %
// with two days of drag; a deep-space orbit's latitude up to 0.07 degrees over
// its inclination (the Moon's and the Sun's terms). Measured on the sets of
// bench/search/pass_edge_survey --grazing; the margins keep some room over
// that and no more, since an orbit let through costs a search of 20 periods.
constexpr double kApogeeMargin = 1.002;
constexpr double kInclinationMarginRad = 0.1 * kDegreesToRadians;

} // namespace

// The vertical is the ellipsoid's normal: the horizontal plane lies p = a w +
// altitude from the centre (w = sqrt(1 - e^2 sin^2 lat)), and the centre lies
// q = (a / w) e^2 sin|lat| cos lat off the normal, on the pole's side. A point
// gamma from the vertical towards the equator is seen depressionRad below the
// horizontal where r cos(gamma - depression) = p cos(depression) + q
// sin(depression). With no depression on a sphere (q = 0, p = a) this is the
// horizon half-angle acos(a / r).
double Satellite::ReachAngle(const GeodeticPosition& observer, double radiusKm, double depressionRad)
{
    // The absolute value makes both hemispheres alike, as the ellipsoid is symmetric about the
    // equator.
    const double s = std::fabs(std::sin(observer.GetLatitude()));
    const double w = std::sqrt(1.0 - kEccentricitySquared * s * s);
    const double p = kEquatorialRadiusKm * w + observer.GetAltitude() / 1000.0;
    const double q = kEquatorialRadiusKm / w * kEccentricitySquared * s * std::cos(observer.GetLatitude());
    const double c = (p * std::cos(depressionRad) + q * std::sin(depressionRad)) / radiusKm;
    // The orbit stays below the lowered horizon plane when c exceeds 1: a radius of 6300 km
    // against p = 6378 km gives 1.012. The negated comparison also catches NaN. The result -1
    // means out of reach, and callers must test for it.
    if (!(c <= 1.0))
        return -1.0;
    // Solves cos(gamma - depression) = c for gamma. At the equator at altitude 0 with no
    // depression, a radius of 6778 km gives c = 0.941 and an angle of about 19.8 degrees.
    return depressionRad + std::acos(c);
}

bool Satellite::OrbitReachesLatitude(const GeodeticPosition& observer, bool refraction)
{
    double n, e, i;
    {
        // All three values are read under one lock so that they belong to the same element set.
        std::lock_guard lock(propagator_.Mutex());
        n = propagator_.Elements().meanMotion * kRevPerDayToRadPerMin;
        e = propagator_.Elements().eccentricity;
        i = propagator_.Elements().inclination * kDegreesToRadians;
    }
    // Semi-major axis (km) from the period in seconds, 376.99... = 2 pi x 60.
    const double a = 21.618058 * std::pow(376.99111843077515 / n, 2.0 / 3.0);
    // Earth-central half-angle of the horizon circle seen from apogee.
    const double h = std::acos(kEquatorialRadiusKm / ((1.0 + e) * a));
    // A retrograde orbit reaches the latitude 180 degrees minus its inclination: 98 degrees counts
    // as 82.
    if (i >= kTwoPi / 4.0)
        i = kTwoPi / 2.0 - i;
    const double latitude = std::fabs(observer.GetLatitude());
    const bool geometric = i + h > latitude;
    // The margins and refraction are tried only when the plain test fails, so they can let more
    // orbits through but not reject one that already passed.
    if (geometric || !refraction)
        return geometric;
    // Refraction lifts every point below the horizontal plane by its value at
    // 0 degrees: the apparent horizon lies that far below the plane.
    const double reach =
        ReachAngle(observer, kApogeeMargin * (1.0 + e) * a, AtmosphericRefraction(0.0) * kDegreesToRadians);
    // The first condition is needed because ReachAngle reports out of reach as -1, which would
    // otherwise be added as an angle.
    return reach >= 0.0 && i + kInclinationMarginRad + reach > latitude;
}

// Search steps grow with the square root of the altitude, as higher satellites cross the sky more
// slowly: 400 km gives 20 / 25000 = 0.0008. The fine factor has the same form and is about 20
// times smaller, 0.00004 at that height.
double Satellite::GetCoarseStepFactor(const GeodeticPosition& position)
{
    return std::sqrt(position.GetAltitudeKm()) / 25000.0;
}

double Satellite::GetFineStepFactor(const GeodeticPosition& position)
{
    return std::sqrt(position.GetAltitudeKm()) / 502500.0;
}

// Tells a search how long the satellite surely stays below the horizon: the central angle still to
// be covered divided by the highest rate at which it can close. The result 0 means that nothing
// can be skipped, and each doubtful case returns it.
double Satellite::GetRiseLowerBoundDays(const ObserverFrame& observer, const GeodeticPosition& position)
{
    double horizon, rate;
    if (!propagator_.GetRiseBound(horizon, rate))
        return 0.0;
    if (!(rate > 0.0))
        return 0.0;
    // Central angle between the observer and the satellite's ground point.
    const double* o = observer.earthFixedKm;
    double p[3];
    position.ToCartesian(0.0, p);
    const double dot = o[0] * p[0] + o[1] * p[1] + o[2] * p[2];
    const double norms = std::sqrt((o[0] * o[0] + o[1] * o[1] + o[2] * o[2]) * (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    if (!(norms > 0.0))
        return 0.0;
    // Rounding can push the quotient slightly past 1 when the two directions coincide, and acos
    // would then give NaN; the clamp prevents that.
    const double angle = std::acos(std::clamp(dot / norms, -1.0, 1.0));
    if (!(angle > horizon))
        return 0.0;
    // The rate is in radians per second. An angle of 1.0 with a horizon of 0.35 and a rate of
    // 0.0012 gives 542 seconds, or 0.00627 days.
    return (angle - horizon) / rate / 86400.0;
}

// --- Orbit-derived values ---------------------------------------------------------------

template <typename Read, typename T>
T Satellite::ElementValue(Read read, T fallback) const
{
    // Shared by the element getters below: takes the lock, returns the fallback for an invalid
    // set, else applies read. std::invoke accepts a member pointer as well as a lambda, and the
    // value is returned as a copy, so nothing refers to the elements once the lock is gone.
    std::lock_guard lock(propagator_.Mutex());
    if (!propagator_.Elements().IsValid())
        return fallback;
    return static_cast<T>(std::invoke(read, propagator_.Elements()));
}

// Mean motion is in revolutions per day, so 15.5 gives 0.0645 days. The result 0 stands for no
// usable period, and callers such as GetRevolutionNumber test for it before dividing.
double Satellite::GetPeriodDays()
{
    return ElementValue(
        [](const OrbitMeanElementsMessage& e) { return e.meanMotion > 0.0 ? 1.0 / e.meanMotion : 0.0; }, 0.0);
}

double Satellite::GetPeriodMinutes()
{
    return ElementValue(
        [](const OrbitMeanElementsMessage& e) { return e.meanMotion > 0.0 ? 1440.0 / e.meanMotion : 0.0; }, 0.0);
}

double Satellite::SemiMajorAxisFromPeriod(double periodMinutes)
{
    const double t = periodMinutes * 60.0;
    return std::cbrt(t * t * 5.972e24 * 6.6742e-11 / (4.0 * M_PI * M_PI));
}

double Satellite::GetSemiMajorAxis()
{
    return SemiMajorAxisFromPeriod(GetPeriodMinutes());
}

// Measured in metres from the Earth's centre, as is the perigee radius; it is not a height above
// the ground.
double Satellite::GetApogeeRadius()
{
    return (1.0 + GetEccentricity()) * GetSemiMajorAxis();
}

double Satellite::GetPerigeeRadius()
{
    return (1.0 - GetEccentricity()) * GetSemiMajorAxis();
}

double Satellite::GetAltitudeChangePerDay()
{
    double n, ndot;
    {
        std::lock_guard lock(propagator_.Mutex());
        if (!propagator_.Elements().IsValid())
            return 0.0;
        n = propagator_.Elements().meanMotion;
        ndot = propagator_.Elements().meanMotionDot;
    }
    // The element set holds half the first derivative, so twice the field is the change in one
    // day. With n = 15.5 and ndot = 0.0001 the next value is 15.5002, and the axis shrinks by
    // about 58 metres. The result is negative for a decaying orbit.
    const double next = n + 2.0 * ndot;
    // A strongly negative derivative could bring the next mean motion to 0 or below, where no
    // period exists.
    if (!(n > 0.0) || !(next > 0.0))
        return 0.0;
    return SemiMajorAxisFromPeriod(1440.0 / next) - SemiMajorAxisFromPeriod(1440.0 / n);
}

// Undoes the convention of two-line elements, which store the first derivative divided by 2 and
// the second divided by 6.
double Satellite::GetMeanMotionFirstDerivative()
{
    return ElementValue([](const OrbitMeanElementsMessage& e) { return 2.0 * e.meanMotionDot; }, 0.0);
}

double Satellite::GetMeanMotionSecondDerivative()
{
    return ElementValue([](const OrbitMeanElementsMessage& e) { return 6.0 * e.meanMotionDdot; }, 0.0);
}

double Satellite::GetEpochJulianDate()
{
    return ElementValue(
        [](const OrbitMeanElementsMessage& e) {
            return e.epochJulianDay > 0.0 ? e.epochJulianDay + e.epochDayFraction : 0.0;
        },
        0.0);
}

void Satellite::GetEpoch(SystemTime& epoch)
{
    const double jd = GetEpochJulianDate();
    // Without an epoch the current time is returned, so a caller that has to tell the two apart
    // should use GetEpochJulianDate, which gives 0.
    JulianDateToSystemTime(epoch, jd > 0.0 ? jd : CurrentJulianDate());
}

double Satellite::GetEpochDayOfYear()
{
    std::lock_guard lock(propagator_.Mutex());
    if (!propagator_.Elements().IsValid())
        return 0.0;
    int year = 0;
    double day = 0.0;
    propagator_.Elements().GetEpochYearAndDayOfYear(year, day);
    return day;
}

int Satellite::GetEpochYear()
{
    std::lock_guard lock(propagator_.Mutex());
    if (!propagator_.Elements().IsValid())
        return 0;
    const std::string text = propagator_.Elements().epoch;
    unsigned year = 0;
    // Reads at most the first four digits of the epoch text; text that does not start with a
    // number gives 0.
    return std::sscanf(text.c_str(), "%4u", &year) == 1 ? static_cast<int>(year) : 0;
}

double Satellite::GetAgeOfElementsDays(double nowJulianDate)
{
    const double epoch = GetEpochJulianDate();
    // An epoch in the future gives a negative age. An unknown epoch gives 0, the same as a set of
    // this very moment.
    return epoch > 0.0 ? nowJulianDate - epoch : 0.0;
}

double Satellite::GetAgeOfElementsDays()
{
    return GetAgeOfElementsDays(CurrentJulianDate());
}

int Satellite::GetAgeYears(int currentYear)
{
    // The catalogue's launch date is often missing; the designator is not.
    const int32_t launchYear = GetLaunchYear();
    // Only calendar years are subtracted: a launch in December counts as 1 year old the following
    // January.
    return launchYear > 0 ? currentYear - launchYear : 0;
}

int Satellite::GetAgeYears()
{
    return GetAgeYears(CurrentUtcYear());
}

int32_t Satellite::GetRevolutionNumber(double julianDate)
{
    const double period = GetPeriodDays();
    const double epoch = GetEpochJulianDate();
    // Also covers an invalid element set, whose period reads as 0; dividing by it would be
    // meaningless.
    if (!(period > 0.0))
        return GetRevolutionAtEpoch();
    // Far from the epoch, or from a counter near its end, the sum leaves the
    // 32-bit range: it stops at the ends instead of wrapping.
    // std::round halves away from zero, as RoundToInt does within its range.
    const double sum = GetRevolutionAtEpoch() + std::round((julianDate - epoch) / period);
    if (std::isnan(sum))
        return GetRevolutionAtEpoch();
    // The clamp must come before the cast, because converting a double outside the 32-bit range to
    // an integer is undefined.
    return static_cast<int32_t>(std::clamp(sum, double{INT32_MIN}, double{INT32_MAX}));
}

MeanElements Satellite::GetMeanElements()
{
    std::lock_guard lock(propagator_.Mutex());
    return propagator_.Elements().IsValid() ? propagator_.Elements().GetMeanElements() : MeanElements{};
}

// These getters give 0 or empty text for an invalid set, which cannot be told from a real 0;
// HasValidElements can tell. Angles are in degrees and mean motion is in revolutions per day. Each
// call locks separately, so take GetElements when several values have to match.
double Satellite::GetInclination() { return ElementValue(&OrbitMeanElementsMessage::inclination, 0.0); }
double Satellite::GetRightAscension() { return ElementValue(&OrbitMeanElementsMessage::raOfAscNode, 0.0); }
double Satellite::GetArgumentOfPerigee() { return ElementValue(&OrbitMeanElementsMessage::argOfPericenter, 0.0); }
double Satellite::GetMeanAnomaly() { return ElementValue(&OrbitMeanElementsMessage::meanAnomaly, 0.0); }
double Satellite::GetMeanMotion() { return ElementValue(&OrbitMeanElementsMessage::meanMotion, 0.0); }
double Satellite::GetEccentricity() { return ElementValue(&OrbitMeanElementsMessage::eccentricity, 0.0); }
double Satellite::GetBStar() { return ElementValue(&OrbitMeanElementsMessage::bstar, 0.0); }
int32_t Satellite::GetElementSetNumber() { return ElementValue(&OrbitMeanElementsMessage::elementSetNo, 0); }
int32_t Satellite::GetEphemerisType() { return ElementValue(&OrbitMeanElementsMessage::ephemerisType, 0); }
int32_t Satellite::GetRevolutionAtEpoch() { return ElementValue(&OrbitMeanElementsMessage::revAtEpoch, 0); }
std::string Satellite::GetEpochText() { return ElementValue(&OrbitMeanElementsMessage::epoch, std::string()); }
std::string Satellite::GetClassification()
{
    return ElementValue(&OrbitMeanElementsMessage::classificationType, std::string("?"));
}
std::string Satellite::GetInternationalDesignator()
{
    return ElementValue(&OrbitMeanElementsMessage::objectId, std::string());
}
int32_t Satellite::GetLaunchYear()
{
    // An unknown year, stored as a negative number, is returned as 0, so callers such as
    // GetAgeYears need only one test.
    return ElementValue([](const OrbitMeanElementsMessage& e) { return e.launchYear < 0 ? 0 : e.launchYear; }, 0);
}
int32_t Satellite::GetLaunchNumber()
{
    return ElementValue([](const OrbitMeanElementsMessage& e) { return e.launchNumber < 0 ? 0 : e.launchNumber; }, 0);
}
std::string Satellite::GetLaunchPiece() { return ElementValue(&OrbitMeanElementsMessage::launchPiece, std::string()); }

std::string Satellite::FormatLaunchPiece()
{
    std::lock_guard lock(propagator_.Mutex());
    if (!propagator_.Elements().IsValid())
        return {};
    const OrbitMeanElementsMessage& elements = propagator_.Elements();
    // A negative piece number means there is none to show. Piece A with number 1 is shown as "A
    // [1]".
    if (elements.launchPieceNumber < 0)
        return elements.launchPiece;
    return StrFormat("%s [%d]", elements.launchPiece.c_str(), static_cast<int>(elements.launchPieceNumber));
}

std::string Satellite::FormatTwoLineElements(int line)
{
    std::lock_guard lock(propagator_.Mutex());
    if (!propagator_.Elements().IsValid())
        return {};
    // The number comes from the satellite, not from the element set, so a renumbered satellite
    // prints its current number.
    return FormatTwoLineElementLine(line, propagator_.Elements(), catalogNumber_);
}

// --- Catalogue data ----------------------------------------------------------------------

template <typename T>
T Satellite::ReadData(const T& member) const
{
    // The member arrives by reference and is copied here, under the lock. Callers must pass the
    // field itself: an expression that already read it would do so without the lock.
    std::lock_guard lock(dataMutex_);
    return member;
}

template <typename T, typename Value>
void Satellite::WriteData(T& member, Value&& value)
{
    // The value is prepared before the call, so trimming or converting text does not lengthen the
    // time under the lock.
    std::lock_guard lock(dataMutex_);
    member = std::forward<Value>(value);
}

int32_t Satellite::GetDecayPrecedence() const { return ReadData(decayPrecedence_); }
void Satellite::SetDecayPrecedence(int32_t precedence)
{
    // A value above 4 is ignored and the old one stays, whereas the radar class and object type
    // setters turn a bad value into unknown.
    if (precedence > 4)
        return;
    WriteData(decayPrecedence_, precedence);
}
SystemTime Satellite::GetDecayMessageEpoch() const { return ReadData(decayMessageEpoch_); }
void Satellite::SetDecayMessageEpoch(const SystemTime& time) { WriteData(decayMessageEpoch_, time); }
SystemTime Satellite::GetDecayEpoch() const { return ReadData(decayEpoch_); }
void Satellite::SetDecayEpoch(const SystemTime& time) { WriteData(decayEpoch_, time); }
SystemTime Satellite::GetReentryMessageEpoch() const { return ReadData(reentryMessageEpoch_); }
void Satellite::SetReentryMessageEpoch(const SystemTime& time) { WriteData(reentryMessageEpoch_, time); }
SystemTime Satellite::GetReentryEpoch() const { return ReadData(reentryEpoch_); }
void Satellite::SetReentryEpoch(const SystemTime& time) { WriteData(reentryEpoch_, time); }
int32_t Satellite::GetReentryNextReport() const { return ReadData(reentryNextReport_); }
void Satellite::SetReentryNextReport(int32_t value) { WriteData(reentryNextReport_, value); }
int32_t Satellite::GetReentryWindow() const { return ReadData(reentryWindow_); }
void Satellite::SetReentryWindow(int32_t value) { WriteData(reentryWindow_, value); }
float Satellite::GetReentryLongitude() const { return ReadData(reentryLongitude_); }
float Satellite::GetReentryLatitude() const { return ReadData(reentryLatitude_); }
void Satellite::SetReentryPosition(float longitudeDeg, float latitudeDeg)
{
    std::lock_guard lock(dataMutex_);
    reentryLongitude_ = longitudeDeg;
    reentryLatitude_ = latitudeDeg;
}
SystemTime Satellite::GetLaunchDate() const { return ReadData(launchDate_); }
SystemTime Satellite::GetDecayDate() const { return ReadData(decayDate_); }
// Year 0 stands for no date. This test decides whether the satellite counts as decayed in the box
// scores.
bool Satellite::HasDecayDate() const { return ReadData(decayDate_).year != 0; }
int32_t Satellite::GetRadarCrossSectionClass() const { return ReadData(radarCrossSection_); }
int32_t Satellite::GetObjectType() const { return ReadData(objectType_); }
std::string Satellite::GetOwner() const { return ReadData(owner_); }
std::string Satellite::GetLaunchSite() const { return ReadData(launchSite_); }
// The box score does not follow this change: a satellite already counted has to be removed under
// its old owner first and added again afterwards. The same holds for the object type and the decay
// date.
void Satellite::SetOwner(const std::string& owner) { WriteData(owner_, std::string(TrimBlanks(owner))); }
void Satellite::SetLaunchSite(const std::string& site) { WriteData(launchSite_, std::string(TrimBlanks(site))); }

void Satellite::SetLaunchDate(int year, int month, int day)
{
    // Invalid parts leave the stored date as it was.
    if (!ValidDateParts(year, month, day))
        return;
    std::lock_guard lock(dataMutex_);
    launchDate_ = MakeDate(year, month, day);
}

void Satellite::SetDecayDate(int year, int month, int day)
{
    if (!ValidDateParts(year, month, day))
        return;
    std::lock_guard lock(dataMutex_);
    decayDate_ = MakeDate(year, month, day);
}

// Only the date parts are passed on, so a time of day in the argument is dropped.
void Satellite::SetLaunchDate(const SystemTime& date)
{
    SetLaunchDate(date.year, date.month, date.day);
}

void Satellite::SetDecayDate(const SystemTime& date)
{
    SetDecayDate(date.year, date.month, date.day);
}

namespace {

std::string FormatDateOnly(const SystemTime& date)
{
    std::string text;
    if (date.year != 0)
        FormatSystemTime(date, text, false, false, false);
    return text;
}

} // namespace

std::string Satellite::FormatLaunchDate() const
{
    return FormatDateOnly(GetLaunchDate());
}

std::string Satellite::FormatDecayDate() const
{
    return FormatDateOnly(GetDecayDate());
}

void Satellite::SetRadarCrossSectionClass(int32_t rcsClass)
{
    std::lock_guard lock(dataMutex_);
    radarCrossSection_ = rcsClass >= 0 && rcsClass <= 3 ? rcsClass : kRcsUnknown;
}

int32_t Satellite::RadarCrossSectionClassOf(double squareMetres)
{
    // Zero, negative and NaN areas all count as unknown.
    if (!(squareMetres > 0.0))
        return kRcsUnknown;
    // Both limits belong to the medium class: 0.05 is small, 0.1 and 1.0 are medium, 1.5 is large.
    return squareMetres < 0.1 ? kRcsSmall : squareMetres <= 1.0 ? kRcsMedium : kRcsLarge;
}

void Satellite::SetRadarCrossSection(double squareMetres)
{
    SetRadarCrossSectionClass(RadarCrossSectionClassOf(squareMetres));
}

std::string Satellite::GetRadarCrossSectionText() const
{
    switch (GetRadarCrossSectionClass()) {
    case kRcsSmall: return LoadStringText(IDS_RCS_SMALL);
    case kRcsMedium: return LoadStringText(IDS_RCS_MEDIUM);
    case kRcsLarge: return LoadStringText(IDS_RCS_LARGE);
    default: return {};
    }
}

void Satellite::SetObjectType(int32_t type)
{
    std::lock_guard lock(dataMutex_);
    objectType_ = type >= 0 && type < 5 ? type : kTypeUnknown;
}

std::string Satellite::GetObjectTypeText() const
{
    const int32_t type = GetObjectType();
    // The order must follow the type numbers, as type 1 reads entry 0 and type 4 reads entry 3.
    // Type 0, unknown, has no entry and gives empty text.
    static constexpr int kTypeNames[] = {IDS_OBJECT_TYPE_PAYLOAD, IDS_OBJECT_TYPE_ROCKET_BODY,
                                         IDS_OBJECT_TYPE_DEBRIS, IDS_OBJECT_TYPE_PLATFORM};
    return type >= 1 && type <= 4 ? LoadStringText(kTypeNames[type - 1]) : std::string();
}

std::string Satellite::GetOwnerName() const
{
    const std::string owner = GetOwner();
    ReferenceCatalogs* references = registry_->references.load();
    // Without reference catalogues the abbreviation itself is returned, as it is for an owner the
    // table lacks. GetLaunchSiteName behaves likewise.
    return references ? references->GetOwnerName(owner) : owner;
}

std::string Satellite::GetLaunchSiteName() const
{
    const std::string site = GetLaunchSite();
    ReferenceCatalogs* references = registry_->references.load();
    return references ? references->GetLaunchSiteName(site) : site;
}

// --- Information pages ----------------------------------------------------------------------

bool Satellite::HasNssdcInformation() const
{
    // Judges by the end of the name, after cutting off the last bracketed part and whatever
    // follows it: "ALPHA DEB (OLD)" becomes "ALPHA DEB", whose ending " DEB" means there is no
    // page.
    std::string name = GetName();
    const size_t close = name.rfind(')');
    if (close != std::string::npos) {
        const size_t open = name.rfind('(', close);
        if (open != std::string::npos) {
            name.erase(open);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
        }
    }
    // The endings looked for have four characters with a blank in front, so a shorter name cannot
    // be an object name followed by one of them. This also keeps the substr below in range.
    if (name.size() < 5)
        return true;
    const std::string tail = name.substr(name.size() - 4);
    return tail != " DEB" && tail != " R/B";
}

std::string Satellite::ShowNssdcPage(const std::string& host,
                                     const std::function<int(const std::string& url)>& openPage)
{
    // Both refusals warn the user and return empty text without calling openPage.
    if (!HasNssdcInformation()) {
        ReportWarning(LoadStringText(IDS_NO_INFO_DEBRIS_ROCKET_BODY));
        return {};
    }
    const std::string designator = GetInternationalDesignator();
    if (designator.empty()) {
        ReportWarning(FormatStringId(IDS_NSSDC_ID_FAILED, GetName().c_str()));
        return {};
    }
    const std::string url = host + "/nmc/spacecraftDisplay.do?id=" + designator;
    // openPage returns 0 for success and an error code otherwise. Without it the address is only
    // built. A failed opening is reported, but the address is still returned.
    const int error = openPage ? openPage(url) : 0;
    if (error != 0)
        ReportWarning(FormatStringId(IDS_NAVIGATE_FAILED, url.c_str(), static_cast<unsigned>(error)));
    return url;
}

// --- Catalogue file --------------------------------------------------------------------------

void Satellite::WriteXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(MakeNumberedName("ID", catalogNumber_).c_str());
    // The attribute is left out for other satellites because the reader looks only at its
    // presence.
    if (IsUserDefined())
        SetAttributeInt(element, "VIRTUAL", 1);
    // GetElements takes and releases the propagator's mutex before dataMutex_ is locked, so the
    // two are not held together here.
    GetElements().WriteXmlAttributes(element, GetName());
    std::lock_guard lock(dataMutex_);
    // Each value below is written only when it is set; a missing attribute reads back as 0 or
    // empty, so nothing is lost. The decay message and reentry fields are not written and do not
    // survive a save and a load.
    if (radarCrossSection_ >= 1 && radarCrossSection_ <= 3)
        SetAttributeInt(element, "XSEC", radarCrossSection_);
    if (objectType_ >= 1 && objectType_ <= 4)
        SetAttributeInt(element, "TYPE", objectType_);
    // Dates are eight digits, year first and padded with zeros, so month 3 is written as 03.
    if (launchDate_.year != 0)
        SetAttributeText(element, "LNCH",
                         StrFormat("%04d%02d%02d", launchDate_.year, launchDate_.month, launchDate_.day));
    if (decayDate_.year != 0)
        SetAttributeText(element, "DECY", StrFormat("%04d%02d%02d", decayDate_.year, decayDate_.month, decayDate_.day));
    if (!owner_.empty())
        SetAttributeText(element, "OWNR", owner_);
    if (!launchSite_.empty())
        SetAttributeText(element, "SITE", launchSite_);
}
