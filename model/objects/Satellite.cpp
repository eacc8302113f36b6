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
#include <cstring>
#include <functional>
#include <utility>

#include <sys/mman.h>

namespace {

// Epochs compare as times: texts differ in their digits of the seconds and
// in zero padding, and an unreadable one must not decide.
bool IsLaterEpoch(const OrbitMeanElementsMessage& candidate, const OrbitMeanElementsMessage& current)
{
    if (candidate.epochJulianDay != current.epochJulianDay)
        return candidate.epochJulianDay + candidate.epochDayFraction > current.epochJulianDay + current.epochDayFraction;
    return candidate.epochDayFraction > current.epochDayFraction;
}

// rev/day -> rad/min, and the derivative factors of the propagator interface.
constexpr double kRevPerDayToRadPerMin = kTwoPi / 1440.0;
constexpr double kRevPerDay2ToRadPerMin2 = kTwoPi / (1440.0 * 1440.0);
constexpr double kRevPerDay3ToRadPerMin3 = kTwoPi / (1440.0 * 1440.0 * 1440.0);
// Julian date of 1949 December 31 00:00 UT, the propagator's epoch origin.
constexpr double kJulianDate1950 = 2433281.5;

bool ValidDateParts(int year, int month, int day)
{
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

class SatelliteBlocks {
public:
    explicit SatelliteBlocks(size_t size) : blockSize_((size + kAlign - 1) / kAlign * kAlign) {}

    void* Take()
    {
        std::lock_guard lock(mutex_);
        if (!free_) {
            auto* slab = static_cast<char*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
            if (!slab)
                throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
            ::madvise(slab, kSlabBytes, MADV_HUGEPAGE);
#endif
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
    if (size == sizeof(Satellite) && align <= SatelliteBlocks::kAlign)
        return Blocks().Take();
    void* block = std::malloc(size + align + sizeof(void*));
    if (!block)
        throw std::bad_alloc();
    const std::uintptr_t object =
        (reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + align - 1) & ~(align - 1);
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
    elements_ = elements;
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
    const uint32_t previous = catalogNumber_.exchange(catalogNumber);
    // Renumbered after it may have been registered: remember where.
    if (previous != 0 && previous != catalogNumber && previous != firstNumber_ &&
        std::find(formerNumbers_.begin(), formerNumbers_.end(), previous) == formerNumbers_.end())
        formerNumbers_.push_back(previous);
    SetObjectId(MakeSatelliteId(catalogNumber));
}

Satellite* Satellite::CreateFromElements(const std::shared_ptr<SatelliteRegistry>& registry, uint32_t catalogNumber,
                                         const std::string& name, const OrbitMeanElementsMessage& elements,
                                         bool userDefined, const Sgp4StateBuild* built)
{
    if (catalogNumber < kMinCatalogNumber || catalogNumber > kMaxCatalogNumber || !elements.IsValid())
        return nullptr;
    auto* satellite = new Satellite(registry, catalogNumber, name, elements, userDefined);
    if (built)
        satellite->AdoptBuiltState(*built);
    return satellite;
}

Satellite* Satellite::CreateFromXml(const std::shared_ptr<SatelliteRegistry>& registry, const pugi::xml_node& element)
{
    long long number = 0;
    if (!ParseNumberedName(element.name(), "ID", number) || number < kMinCatalogNumber || number > kMaxCatalogNumber)
        return nullptr;
    auto* satellite = new Satellite(registry, static_cast<uint32_t>(number));
    std::string name;
    GetAttributeString(element, "NAME", name);
    satellite->SetName(std::string(TrimBlanks(name)));
    satellite->userDefined_ = static_cast<bool>(element.attribute("VIRTUAL"));
    satellite->elements_.ReadXmlAttributes(element);
    // The store is checked as every reader is: a set that cannot be used
    // would only be propagated to nothing and saved back.
    // The state the check builds is the one the first position needs: kept.
    std::string reason;
    const bool valid = satellite->elements_.IsValid();
    Sgp4StateBuild built;
    if (valid && !IsUsableElementSet(satellite->elements_, &reason, &built)) {
        const std::string object = name.empty() ? StrFormat("%lld", number)
                                                : StrFormat("%s (%lld)", satellite->GetName().c_str(), number);
        ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, object.c_str(), reason.c_str()));
    }
    if (!valid || !reason.empty()) {
        delete satellite; // never shared: no count to release
        return nullptr;
    }
    satellite->AdoptBuiltState(built);
    satellite->ReadCatalogAttributes(element);
    return satellite;
}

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
    if (IsDeleted())
        return;
    {
        std::lock_guard lock(registry_->mutex);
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
    text = StrFormat("%d", const_cast<Satellite*>(this)->GetRevolutionNumber(julianDate));
}

// --- Element updates -------------------------------------------------------------

OrbitMeanElementsMessage Satellite::GetElements() const
{
    std::lock_guard lock(propagatorLock_);
    return elements_;
}

bool Satellite::HasValidElements() const
{
    std::lock_guard lock(propagatorLock_);
    return elements_.IsValid();
}

bool Satellite::UpdateFromElements(const std::string& name, const OrbitMeanElementsMessage& elements, bool force)
{
    if (!elements.IsValid())
        return false;
    std::lock_guard lock(propagatorLock_);
    if (!force && !IsLaterEpoch(elements, elements_))
        return false;
    SetName(name);
    elements_ = elements;
    initialised_ = false;
    return true;
}

bool Satellite::UpdateFromTwoLineElements(const std::string& name, const std::string& line1, const std::string& line2,
                                          bool force)
{
    OrbitMeanElementsMessage parsed;
    uint32_t number = 0;
    if (!ParseTwoLineElements(line1, line2, parsed, number) || !parsed.IsValid())
        return false;
    std::lock_guard lock(propagatorLock_);
    if (force || !parsed.HasSameElements(elements_)) {
        if (number >= kMinCatalogNumber && number <= kMaxCatalogNumber)
            SetCatalogNumber(number);
        SetName(name);
        elements_ = parsed;
        initialised_ = false;
        return true;
    }
    if (GetName() != name)
        SetName(name);
    return false;
}

// --- SGP4 ---------------------------------------------------------------------------

bool Satellite::EnsureSgp4Initialized()
{
    if (initialised_.load(std::memory_order_acquire))
        return true;
    std::lock_guard gate(initGate_);
    // The answer is whether the state could be built: an update may clear the
    // flag again the moment the lock is left, which is no failure.
    return InitializeSgp4();
}

namespace {

// The state record starts zeroed, as the propagator expects.
bool InitialiseSgp4State(const OrbitMeanElementsMessage& e, SkyvaneSgp4State& state)
{
    std::memset(&state, 0, sizeof state);
    return SkyvaneSgp4Initialise(
        SKYVANE_SGP4_WGS72, SKYVANE_SGP4_MODE_AFSPC, "0", e.epochJulianDay - kJulianDate1950 + e.epochDayFraction,
        e.bstar, e.meanMotionDot * kRevPerDay2ToRadPerMin2, e.meanMotionDdot * kRevPerDay3ToRadPerMin3,
        e.eccentricity, e.argOfPericenter * kDegreesToRadians, e.inclination * kDegreesToRadians,
        e.meanAnomaly * kDegreesToRadians, e.meanMotion * kRevPerDayToRadPerMin,
        e.raOfAscNode * kDegreesToRadians, &state);
}

} // namespace

void Satellite::BuildSgp4State(const OrbitMeanElementsMessage& elements, Sgp4StateBuild& build)
{
    build.ready = InitialiseSgp4State(elements, build.state);
}

void Satellite::AdoptBuiltState(const Sgp4StateBuild& build)
{
    if (!build.ready)
        return;
    std::lock_guard lock(propagatorLock_);
    ++initialisations_;
    state_ = build.state;
    ComputeRiseBoundConstants();
    initialised_ = true;
}

bool Satellite::InitializeSgp4()
{
    std::lock_guard lock(propagatorLock_);
    // Another thread may have rebuilt the state while this one waited for the
    // lock: once per element set.
    if (initialised_.load(std::memory_order_acquire))
        return true;
    if (!elements_.IsValid())
        return false;
    ++initialisations_;
    const bool ready = InitialiseSgp4State(elements_, state_);
    if (ready)
        ComputeRiseBoundConstants();
    initialised_ = ready;
    return ready;
}

bool Satellite::PropagateLocked(double minutesSinceEpoch, double positionKm[3], double velocityKmPerSec[3])
{
    double r[3], v[3];
    if (!SkyvaneSgp4Propagate(&state_, minutesSinceEpoch, r, v))
        return false;
    if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]))
        return false;
    std::memcpy(positionKm, r, sizeof r);
    if (velocityKmPerSec)
        std::memcpy(velocityKmPerSec, v, sizeof v);
    return true;
}

template <typename Work>
bool Satellite::WithInitialisedState(Work work)
{
    if (!EnsureSgp4Initialized())
        return false;
    std::lock_guard lock(propagatorLock_);
    // An element update between the gate and this lock cleared the flag:
    // rebuild here, under the lock, where no further update can come between
    // the state and its use. The gate is not waited for while holding the lock.
    if (!initialised_.load(std::memory_order_acquire) && !InitializeSgp4())
        return false;
    return work();
}

bool Satellite::GetPositionVelocityAtMinutes(double minutesSinceEpoch, double positionKm[3],
                                             double velocityKmPerSec[3])
{
    return WithInitialisedState(
        [&] { return PropagateLocked(minutesSinceEpoch, positionKm, velocityKmPerSec); });
}

bool Satellite::GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3])
{
    return WithInitialisedState([&] {
        const double minutes = (julianDate - elements_.epochJulianDay - elements_.epochDayFraction) * 1440.0;
        return PropagateLocked(minutes, positionKm, velocityKmPerSec);
    });
}

namespace {

// TEME position (km) at a Julian date -> Earth-fixed (km): a rotation about z
// by the Greenwich mean sidereal time (UTC taken as UT1), the same frame
// GeodeticPosition::FromCartesian uses.
// A TEME vector turned by the Greenwich sidereal angle (cosine c, sine s).
void TurnBySiderealAngle(double c, double s, const double teme[3], double ecef[3])
{
    ecef[0] = c * teme[0] + s * teme[1];
    ecef[1] = -s * teme[0] + c * teme[1];
    ecef[2] = teme[2];
}

void TemeToEarthFixed(double julianDate, const double temeKm[3], double ecefKm[3])
{
    const double gmst = GreenwichMeanSiderealTime(julianDate);
    TurnBySiderealAngle(std::cos(gmst), std::sin(gmst), temeKm, ecefKm);
}

// Two vectors of the same time turned at once (the velocity without the
// frame's rotation).
void TemeToEarthFixed(double julianDate, const double temeKm[3], double ecefKm[3], const double temeOther[3],
                      double ecefOther[3])
{
    const double gmst = GreenwichMeanSiderealTime(julianDate);
    const double c = std::cos(gmst), s = std::sin(gmst);
    TurnBySiderealAngle(c, s, temeKm, ecefKm);
    TurnBySiderealAngle(c, s, temeOther, ecefOther);
}

} // namespace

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
    position.FromEarthFixedClosedForm(ecefKm);
    ComputeLookAnglesEarthFixed(observer, ecefKm, elevationDeg, azimuthDeg, refraction);
    return true;
}

bool Satellite::FindNextPass(const GeodeticPosition& observer, double julianDate, PassInformation& pass,
                             bool refraction, bool culmination)
{
    if (!EnsureSgp4Initialized()) {
        pass.searchStart = julianDate;
        pass.found = false;
        return false;
    }
    return TrackableObject::FindNextPass(observer, julianDate, pass, refraction, culmination);
}

bool Satellite::CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous)
{
    geosynchronous = false;
    if (!EnsureSgp4Initialized())
        return false;
    double n;
    {
        std::lock_guard lock(propagatorLock_);
        n = elements_.meanMotion * kRevPerDayToRadPerMin;
    }
    if (std::fabs(n * 1440.0 / kTwoPi - 1.0027) < 0.06) {
        geosynchronous = true;
        return false;
    }
    return OrbitReachesLatitude(observer);
}

bool Satellite::OrbitReachesLatitude(const GeodeticPosition& observer)
{
    double n, e, i;
    {
        std::lock_guard lock(propagatorLock_);
        n = elements_.meanMotion * kRevPerDayToRadPerMin;
        e = elements_.eccentricity;
        i = elements_.inclination * kDegreesToRadians;
    }
    // Semi-major axis (km) from the period in seconds, 376.99... = 2 pi x 60.
    const double a = 21.618058 * std::pow(376.99111843077515 / n, 2.0 / 3.0);
    // Earth-central half-angle of the horizon circle seen from apogee.
    const double h = std::acos(kEquatorialRadiusKm / ((1.0 + e) * a));
    if (i >= kTwoPi / 4.0)
        i = kTwoPi / 2.0 - i;
    return i + h > std::fabs(observer.GetLatitude());
}

namespace {

// The Earth's rotation rate (rad/s), and GM (km^3/s^2) and J2 of WGS-72, for
// the motion bound below.
constexpr double kEarthRotationRadPerSec = 7.292115146706979e-5;
constexpr double kGmKm3PerSec2 = 398600.8;
constexpr double kJ2 = 1.082616e-3;

} // namespace

// A day is walked from sample to sample: each sample proves for how long the
// satellite certainly keeps to its side of the horizon, and the next sample
// is taken where that proof ends.
//
// Motion bound. In the Earth-fixed frame, turning at w about the z axis, the
// satellite's position r moves as r'' = n - 2 w x r', with
//   n = (w^2 - GM / |r|^3) r - w^2 z e_z + p,
// p what the propagator adds to a point mass (J2, Moon and Sun: under 1e-8
// km/s^2 at geosynchronous height, where gravity and the centrifugal term
// nearly cancel). The Coriolis term turns the velocity without changing the
// speed, so while |n| <= B the speed stays below V + B tau and r within
// V tau + B tau^2 / 2 of where it was; B bounds n over T = 1 hour when
//   B >= max |w^2 - GM / rho^3| (|r| + R) over | rho - |r| | <= R
//        + w^2 (|z| + R) + P,   R = V T + B T^2 / 2
// (at the first moment it did not, it still would). V is the propagator's
// Earth-fixed speed plus a slop s for its velocity, which is not quite the
// derivative of its position (1.4e-4 km/s apart at most over the test sets;
// s = 5e-4); P = 1e-7 km/s^2 plus ten times J2's acceleration.
//
// Jumps. The position of a near-equatorial deep-space set also jumps now and
// then (by up to 41 km over years of the test sets, months apart). Predicted
// with the sample's velocity v and its Coriolis turn, r(t + tau) - r(t) -
// v tau + w x v tau^2 of the continuous motion is at most D = s tau + w s
// tau^2 + B tau^2 / 2 + w (B + 2 w (V + B T)) tau^3 / 3; so a single jump
// within a step shows at the step's end as a miss m, the jump at most m + D.
// A step missing by more than D leaves the day to the crossing search.
//
// Horizon. The apparent horizon is the cone sin(elevation) = sin(h) (h < 0
// with refraction): the side is the sign of g = (r - o) . up - |r - o| sin h,
// range times (sin(elevation) - sin(h)). Within a step g moves towards 0 at
// most at the rate along v (when it does), plus k s (k = 1 + |sin h|), with
// a second derivative of at most k (B + 2 w Vmax) + |sin h| Vmax^2 / (range -
// R) (Vmax = V + B T), and a jump moves it by at most k 2 D. The step is the
// longest tau up to T whose sum of those (its reach) stays below |g|, or
// below a reserve kept for later days when they are asked about. A sample
// that proves less than 10 minutes, about the crossing search's own step,
// may be near a crossing and ends the walk; so the walk never takes more
// samples than a day of 10-minute steps.
//
// Later days: a satellite keeping pace with the Earth comes back to nearly the
// same Earth-fixed place one sidereal day later; what it moves in between
// (its drift, and the slow turn of its daily figure) is measured at 24 times
// of the day. Over j days the same time of day lies at most j S + A j^2 / 2
// away, S a quarter more than the largest daily shift measured and A = 3
// km/day^2 for the drift's change (the geostationary resonance changes a drift
// by at most about 0.0017 deg/day^2, 1.3 km/day^2). While that stays below
// the clearance, the least any step may move before reaching the horizon, no
// day can reach the horizon.
namespace {

constexpr double kWalkLongestStepSec = 3600.0;
constexpr double kWalkShortestStepSec = 600.0;
constexpr double kVelocitySlopKmPerSec = 5e-4;
// The distance from the horizon (km) from which a reserve for later days is
// considered.
constexpr double kReserveFromKm = 1000.0;
constexpr int kShiftPhases = 24;
constexpr double kShiftAllowance = 1.25;
constexpr double kDriftChangeKmPerDay2 = 3.0;

// The bound B on the acceleration but Coriolis's over kWalkLongestStepSec
// either side of a sample at `radius` from the centre and `z` from the
// equator plane moving at `speed` (slop included); 0 when none is found.
double AccelerationBound(double radius, double z, double speed)
{
    const double w2 = kEarthRotationRadPerSec * kEarthRotationRadPerSec;
    const double T = kWalkLongestStepSec;
    const auto bound = [&](double b) {
        const double R = speed * T + b * T * T / 2.0;
        const double lo = radius - R;
        const double hi = radius + R;
        if (!(lo > 0.5 * radius))
            return std::numeric_limits<double>::infinity();
        const double k = std::max(std::fabs(w2 - kGmKm3PerSec2 / (lo * lo * lo)),
                                  std::fabs(w2 - kGmKm3PerSec2 / (hi * hi * hi)));
        const double j2 = kJ2 * kGmKm3PerSec2 * kEquatorialRadiusKm * kEquatorialRadiusKm / (lo * lo * lo * lo);
        return k * hi + w2 * (std::fabs(z) + R) + 1e-7 + 10.0 * j2;
    };
    // The bound grows far more slowly than B (about 0.15 times as fast at
    // geosynchronous height), so iterating climbs to the fixed point.
    double b = bound(0.0);
    for (int i = 0; i < 4 && std::isfinite(b); ++i)
        b = bound(b);
    b *= 1.05;
    return bound(b) < b ? b : 0.0;
}

// The bounds of one step from a sample: D(tau) (Miss) and how far the
// distance to the horizon may shrink (Reach).
struct StepBounds {
    double b = 0.0;         // the acceleration bound but Coriolis's
    double vMax = 0.0;      // the speed bound over the step, slop included
    double toward = 0.0;    // the rate the distance to the horizon shrinks at
    double kappa = 1.0;     // 1 + |sin h|
    double curvature = 0.0; // bound of the distance's second derivative
    double Miss(double tau) const
    {
        const double w = kEarthRotationRadPerSec;
        const double s = kVelocitySlopKmPerSec;
        return s * tau + w * s * tau * tau + b * tau * tau / 2.0 + w * (b + 2.0 * w * vMax) * tau * tau * tau / 3.0;
    }
    double Reach(double tau) const
    {
        return (toward + kappa * kVelocitySlopKmPerSec) * tau + curvature * tau * tau / 2.0 +
               2.0 * kappa * Miss(tau);
    }
    // The longest step up to kWalkLongestStepSec whose reach stays within
    // `allowed` (reach grows with tau), to a second.
    double LongestStep(double allowed) const
    {
        if (Reach(kWalkLongestStepSec) <= allowed)
            return kWalkLongestStepSec;
        double lo = 0.0, hi = kWalkLongestStepSec;
        while (hi - lo > 1.0) {
            const double mid = (lo + hi) / 2.0;
            (Reach(mid) <= allowed ? lo : hi) = mid;
        }
        return lo;
    }
};

} // namespace

bool Satellite::StaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction)
{
    return DaysOnOneSideOfHorizon(observer, julianDate, refraction, true, kSiderealDayDays) >= kSiderealDayDays;
}

double Satellite::DaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction,
                                         bool forward, double maxDays, bool* above, double* sureDays)
{
    if (sureDays)
        *sureDays = 0.0;
    if (!(maxDays > 0.0) || !EnsureSgp4Initialized())
        return 0.0;
    // Refraction lifts an orbit that cannot reach the observer geometrically
    // over the horizon all the same: then the samples decide.
    if (!refraction && !OrbitReachesLatitude(observer)) {
        if (above)
            *above = false;
        return maxDays;
    }
    // The apparent horizon: refraction lifts everything below the horizon by
    // its value at 0 degrees, and raises the apparent elevation monotonically.
    const double horizonDeg = refraction ? -AtmosphericRefraction(0.0) : 0.0;
    const double sinHorizon = std::sin(horizonDeg * kDegreesToRadians);
    const ObserverFrame frame(observer);
    const double* observerKm = frame.earthFixedKm;
    const double up[3] = {frame.cosLatitude * frame.cosLongitude, frame.cosLatitude * frame.sinLongitude,
                          frame.sinLatitude};
    // The day in increasing time: the resonance integration of deep-space
    // orbits carries on from its last time.
    const double dayStart = forward ? julianDate : julianDate - kSiderealDayDays;
    const double dayEnd = dayStart + kSiderealDayDays;
    const bool laterDays = maxDays > kSiderealDayDays;
    const auto minutesAt = [this](double t) {
        return (t - elements_.epochJulianDay - elements_.epochDayFraction) * 1440.0;
    };
    int side = 0;
    double clearanceKm = std::numeric_limits<double>::infinity();
    // Whole days j after the one sampled with j S + A j^2 / 2 below the
    // clearance, S from the largest shift measured.
    const auto wholeDaysAfter = [&clearanceKm](double largestShift) {
        const double shift = kShiftAllowance * largestShift;
        const double a = kDriftChangeKmPerDay2;
        return std::floor((std::sqrt(shift * shift + 2.0 * a * clearanceKm) - shift) / a);
    };
    double firstKm[3] = {0.0, 0.0, 0.0};
    double largestShiftKm = 0.0;
    // The walk is proven to keep its side up to this time.
    double sureUntil = dayStart;
    const bool clear = WithInitialisedState([&] {
        double t = dayStart;
        double previousKm[3], previousVelocity[3];
        double stepSec = 0.0;
        StepBounds previous{};
        // Later days need a clearance of at least S + A / 2, S at least the
        // shift of the day's first time. When the first sample lies far from
        // the horizon the day's end is sampled at once, and when the first
        // sample lies twice that clearance away, the steps keep that much
        // (and at least half of each sample's distance) in reserve while
        // every sample so far could. Nearer, the day most likely comes closer
        // still somewhere, and the reserve would only shorten the steps.
        double endKm[3];
        bool haveEnd = false;
        bool reserving = false;
        double oneMoreDayKm = 0.0;
        for (int samples = 0;; ++samples) {
            double temeKm[3], temeKmPerSec[3], ecefKm[3], velocityKmPerSec[3];
            if (haveEnd && !(t < dayEnd)) {
                std::memcpy(ecefKm, endKm, sizeof ecefKm);
            } else {
                if (!PropagateLocked(minutesAt(t), temeKm, temeKmPerSec))
                    return false;
                // Earth-fixed position and velocity: v_ef = R v_teme - w x r_ef.
                TemeToEarthFixed(t, temeKm, ecefKm, temeKmPerSec, velocityKmPerSec);
                velocityKmPerSec[0] += kEarthRotationRadPerSec * ecefKm[1];
                velocityKmPerSec[1] -= kEarthRotationRadPerSec * ecefKm[0];
            }
            if (samples > 0) {
                // A step whose end the motion bound cannot explain jumped.
                const double w = kEarthRotationRadPerSec * stepSec * stepSec;
                const double miss = std::hypot(
                    ecefKm[0] - previousKm[0] - previousVelocity[0] * stepSec - w * previousVelocity[1],
                    ecefKm[1] - previousKm[1] - previousVelocity[1] * stepSec + w * previousVelocity[0],
                    ecefKm[2] - previousKm[2] - previousVelocity[2] * stepSec);
                if (!(miss <= previous.Miss(stepSec)))
                    return false;
            }
            // g = (r - o) . up - |r - o| sin h: range times (sin(elevation)
            // - sin h), whose sign is the side of the apparent horizon.
            const double lineKm[3] = {ecefKm[0] - observerKm[0], ecefKm[1] - observerKm[1],
                                      ecefKm[2] - observerKm[2]};
            const double range = std::hypot(lineKm[0], lineKm[1], lineKm[2]);
            const double beyond = lineKm[0] * up[0] + lineKm[1] * up[1] + lineKm[2] * up[2] - range * sinHorizon;
            const int here = beyond > 0.0 ? 1 : (beyond < 0.0 ? -1 : 0);
            if (here == 0 || (side != 0 && here != side))
                return false;
            side = here;
            sureUntil = t;
            if (samples == 0)
                std::memcpy(firstKm, ecefKm, sizeof ecefKm);
            if (!(t < dayEnd)) {
                // The same time one day on (before, going backward).
                largestShiftKm = std::hypot(ecefKm[0] - firstKm[0], ecefKm[1] - firstKm[1], ecefKm[2] - firstKm[2]);
                return true;
            }
            const double speed = std::hypot(velocityKmPerSec[0], velocityKmPerSec[1], velocityKmPerSec[2]);
            StepBounds bounds;
            bounds.b = AccelerationBound(std::hypot(ecefKm[0], ecefKm[1], ecefKm[2]), ecefKm[2],
                                         speed + kVelocitySlopKmPerSec);
            if (!(bounds.b > 0.0))
                return false;
            bounds.vMax = speed + kVelocitySlopKmPerSec + bounds.b * kWalkLongestStepSec;
            const double nearest = range - (speed + kVelocitySlopKmPerSec) * kWalkLongestStepSec -
                                   bounds.b * kWalkLongestStepSec * kWalkLongestStepSec / 2.0;
            if (!(nearest > 0.0))
                return false;
            // |g| and its rate along the velocity.
            const double g = std::fabs(beyond);
            const double rate = velocityKmPerSec[0] * up[0] + velocityKmPerSec[1] * up[1] +
                                velocityKmPerSec[2] * up[2] -
                                sinHorizon *
                                    (velocityKmPerSec[0] * lineKm[0] + velocityKmPerSec[1] * lineKm[1] +
                                     velocityKmPerSec[2] * lineKm[2]) /
                                    range;
            bounds.toward = std::max(0.0, side > 0 ? -rate : rate);
            bounds.kappa = 1.0 + std::fabs(sinHorizon);
            bounds.curvature = bounds.kappa * (bounds.b + 2.0 * kEarthRotationRadPerSec * bounds.vMax) +
                               std::fabs(sinHorizon) * bounds.vMax * bounds.vMax / nearest;
            double longest = 0.0;
            if (samples == 0 && laterDays && g >= kReserveFromKm) {
                double endTemeKm[3];
                if (!PropagateLocked(minutesAt(dayEnd), endTemeKm, nullptr))
                    return false;
                TemeToEarthFixed(dayEnd, endTemeKm, endKm);
                haveEnd = true;
                oneMoreDayKm =
                    kShiftAllowance * std::hypot(endKm[0] - firstKm[0], endKm[1] - firstKm[1], endKm[2] - firstKm[2]) +
                    kDriftChangeKmPerDay2 / 2.0;
                reserving = g >= 2.0 * bounds.kappa * oneMoreDayKm;
            }
            if (reserving) {
                longest = bounds.LongestStep(g - std::max(bounds.kappa * oneMoreDayKm, g / 2.0));
                reserving = longest >= kWalkShortestStepSec;
            }
            if (!reserving)
                longest = bounds.LongestStep(g);
            if (!(longest >= kWalkShortestStepSec))
                return false;
            stepSec = std::min(longest, (dayEnd - t) * 86400.0);
            clearanceKm = std::min(clearanceKm, (g - bounds.Reach(stepSec)) / bounds.kappa);
            std::memcpy(previousKm, ecefKm, sizeof ecefKm);
            std::memcpy(previousVelocity, velocityKmPerSec, sizeof velocityKmPerSec);
            previous = bounds;
            // The last step lands on the day's end exactly.
            t = stepSec < (dayEnd - t) * 86400.0 ? t + stepSec / 86400.0 : dayEnd;
        }
    });
    if (!clear) {
        if (sureDays && forward)
            *sureDays = std::max(0.0, sureUntil - dayStart);
        return 0.0;
    }
    if (above)
        *above = side > 0;
    if (!laterDays)
        return maxDays;
    // The other times of the day can only raise the largest shift, and fewer
    // days follow from a larger one: when the first already allows none, they
    // are not sampled.
    if (wholeDaysAfter(largestShiftKm) >= 1.0) {
        const double hourDays = kSiderealDayDays / kShiftPhases;
        const double shiftDays = forward ? kSiderealDayDays : -kSiderealDayDays;
        const bool measured = WithInitialisedState([&] {
            for (int j = 1; j < kShiftPhases; ++j) {
                const double t = dayStart + j * hourDays;
                double temeKm[3], ecefKm[3], laterKm[3];
                if (!PropagateLocked(minutesAt(t), temeKm, nullptr))
                    return false;
                TemeToEarthFixed(t, temeKm, ecefKm);
                if (!PropagateLocked(minutesAt(t + shiftDays), temeKm, nullptr))
                    return false;
                TemeToEarthFixed(t + shiftDays, temeKm, laterKm);
                largestShiftKm = std::max(largestShiftKm, std::hypot(laterKm[0] - ecefKm[0], laterKm[1] - ecefKm[1],
                                                                     laterKm[2] - ecefKm[2]));
            }
            return true;
        });
        if (!measured)
            return kSiderealDayDays;
    }
    const double days = wholeDaysAfter(largestShiftKm);
    if (!std::isfinite(days))
        return kSiderealDayDays;
    return std::min(maxDays, kSiderealDayDays * (1.0 + std::max(0.0, days)));
}

double Satellite::GetCoarseStepFactor(const GeodeticPosition& position)
{
    return std::sqrt(position.GetAltitudeKm()) / 25000.0;
}

double Satellite::GetFineStepFactor(const GeodeticPosition& position)
{
    return std::sqrt(position.GetAltitudeKm()) / 502500.0;
}

void Satellite::ComputeRiseBoundConstants()
{
    riseHorizonRad_ = 0.0;
    riseRateRadPerSec_ = 0.0;
    const double n = elements_.meanMotion * kTwoPi / 86400.0; // rad/s
    const double e = elements_.eccentricity;
    if (!(n > 0.0) || !(e >= 0.0) || !(e < 1.0))
        return;
    // Widest horizon circle (central angle) the orbit can have: seen from
    // apogee (semi-major axis from Kepler's third law, WGS-72 GM, 5 % over)
    // by an observer on a sphere inside the polar radius; 2.5 degrees more
    // cover refraction, the ellipsoid's tilt of the horizon and geodetic
    // against geocentric latitudes.
    const double apogeeKm = 1.05 * (1.0 + e) * std::cbrt(398600.8 / (n * n));
    riseHorizonRad_ = std::acos(std::min(1.0, 6350.0 / apogeeKm)) + 2.5 * kDegreesToRadians;
    // Fastest motion of the ground point: the orbital angular rate at perigee,
    // n (1 + e)^2 / (1 - e^2)^(3/2), 10 % over, plus the Earth's rotation.
    riseRateRadPerSec_ = 1.1 * n * (1.0 + e) * (1.0 + e) / std::pow(1.0 - e * e, 1.5) + 7.292115e-5;
}

double Satellite::GetRiseLowerBoundDays(const ObserverFrame& observer, const GeodeticPosition& position)
{
    double horizon, rate;
    {
        std::lock_guard lock(propagatorLock_);
        if (!initialised_.load(std::memory_order_acquire))
            return 0.0;
        horizon = riseHorizonRad_;
        rate = riseRateRadPerSec_;
    }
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
    const double angle = std::acos(std::clamp(dot / norms, -1.0, 1.0));
    if (!(angle > horizon))
        return 0.0;
    return (angle - horizon) / rate / 86400.0;
}

// --- Orbit-derived values ---------------------------------------------------------------

template <typename Read, typename T>
T Satellite::ElementValue(Read read, T fallback) const
{
    std::lock_guard lock(propagatorLock_);
    if (!elements_.IsValid())
        return fallback;
    return static_cast<T>(std::invoke(read, elements_));
}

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
        std::lock_guard lock(propagatorLock_);
        if (!elements_.IsValid())
            return 0.0;
        n = elements_.meanMotion;
        ndot = elements_.meanMotionDot;
    }
    const double next = n + 2.0 * ndot;
    if (!(n > 0.0) || !(next > 0.0))
        return 0.0;
    return SemiMajorAxisFromPeriod(1440.0 / next) - SemiMajorAxisFromPeriod(1440.0 / n);
}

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
    JulianDateToSystemTime(epoch, jd > 0.0 ? jd : CurrentJulianDate());
}

double Satellite::GetEpochDayOfYear()
{
    std::lock_guard lock(propagatorLock_);
    if (!elements_.IsValid())
        return 0.0;
    int year = 0;
    double day = 0.0;
    elements_.GetEpochYearAndDayOfYear(year, day);
    return day;
}

int Satellite::GetEpochYear()
{
    std::lock_guard lock(propagatorLock_);
    if (!elements_.IsValid())
        return 0;
    const std::string text = elements_.epoch;
    unsigned year = 0;
    return std::sscanf(text.c_str(), "%4u", &year) == 1 ? static_cast<int>(year) : 0;
}

double Satellite::GetAgeOfElementsDays(double nowJulianDate)
{
    const double epoch = GetEpochJulianDate();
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
    if (!(period > 0.0))
        return GetRevolutionAtEpoch();
    // Far from the epoch, or from a counter near its end, the sum leaves the
    // 32-bit range: it stops at the ends instead of wrapping.
    // std::round halves away from zero, as RoundToInt does within its range.
    const double sum = GetRevolutionAtEpoch() + std::round((julianDate - epoch) / period);
    if (std::isnan(sum))
        return GetRevolutionAtEpoch();
    return static_cast<int32_t>(std::clamp(sum, double{INT32_MIN}, double{INT32_MAX}));
}

MeanElements Satellite::GetMeanElements()
{
    std::lock_guard lock(propagatorLock_);
    return elements_.IsValid() ? elements_.GetMeanElements() : MeanElements{};
}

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
    return ElementValue([](const OrbitMeanElementsMessage& e) { return e.launchYear < 0 ? 0 : e.launchYear; }, 0);
}
int32_t Satellite::GetLaunchNumber()
{
    return ElementValue([](const OrbitMeanElementsMessage& e) { return e.launchNumber < 0 ? 0 : e.launchNumber; }, 0);
}
std::string Satellite::GetLaunchPiece() { return ElementValue(&OrbitMeanElementsMessage::launchPiece, std::string()); }

std::string Satellite::FormatLaunchPiece()
{
    std::lock_guard lock(propagatorLock_);
    if (!elements_.IsValid())
        return {};
    if (elements_.launchPieceNumber < 0)
        return elements_.launchPiece;
    return StrFormat("%s [%d]", elements_.launchPiece.c_str(), static_cast<int>(elements_.launchPieceNumber));
}

std::string Satellite::FormatTwoLineElements(int line)
{
    std::lock_guard lock(propagatorLock_);
    if (!elements_.IsValid())
        return {};
    return FormatTwoLineElementLine(line, elements_, catalogNumber_);
}

// --- Catalogue data ----------------------------------------------------------------------

template <typename T>
T Satellite::ReadData(const T& member) const
{
    std::lock_guard lock(dataMutex_);
    return member;
}

template <typename T, typename Value>
void Satellite::WriteData(T& member, Value&& value)
{
    std::lock_guard lock(dataMutex_);
    member = std::forward<Value>(value);
}

int32_t Satellite::GetDecayPrecedence() const { return ReadData(decayPrecedence_); }
void Satellite::SetDecayPrecedence(int32_t precedence)
{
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
bool Satellite::HasDecayDate() const { return ReadData(decayDate_).year != 0; }
int32_t Satellite::GetRadarCrossSectionClass() const { return ReadData(radarCrossSection_); }
int32_t Satellite::GetObjectType() const { return ReadData(objectType_); }
std::string Satellite::GetOwner() const { return ReadData(owner_); }
std::string Satellite::GetLaunchSite() const { return ReadData(launchSite_); }
void Satellite::SetOwner(const std::string& owner) { WriteData(owner_, std::string(TrimBlanks(owner))); }
void Satellite::SetLaunchSite(const std::string& site) { WriteData(launchSite_, std::string(TrimBlanks(site))); }

void Satellite::SetLaunchDate(int year, int month, int day)
{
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

void Satellite::SetRadarCrossSection(double squareMetres)
{
    int32_t rcsClass = kRcsUnknown;
    if (squareMetres > 0.0)
        rcsClass = squareMetres < 0.1 ? kRcsSmall : squareMetres <= 1.0 ? kRcsMedium : kRcsLarge;
    std::lock_guard lock(dataMutex_);
    radarCrossSection_ = rcsClass;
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
    static constexpr int kTypeNames[] = {IDS_OBJECT_TYPE_PAYLOAD, IDS_OBJECT_TYPE_ROCKET_BODY,
                                         IDS_OBJECT_TYPE_DEBRIS, IDS_OBJECT_TYPE_PLATFORM};
    return type >= 1 && type <= 4 ? LoadStringText(kTypeNames[type - 1]) : std::string();
}

std::string Satellite::GetOwnerName() const
{
    const std::string owner = GetOwner();
    ReferenceCatalogs* references = registry_->references.load();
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
    if (name.size() < 5)
        return true;
    const std::string tail = name.substr(name.size() - 4);
    return tail != " DEB" && tail != " R/B";
}

std::string Satellite::ShowNssdcPage(const std::string& host,
                                     const std::function<int(const std::string& url)>& openPage)
{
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
    const int error = openPage ? openPage(url) : 0;
    if (error != 0)
        ReportWarning(FormatStringId(IDS_NAVIGATE_FAILED, url.c_str(), static_cast<unsigned>(error)));
    return url;
}

// --- Catalogue file --------------------------------------------------------------------------

void Satellite::WriteXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(MakeNumberedName("ID", catalogNumber_).c_str());
    if (IsUserDefined())
        SetAttributeInt(element, "VIRTUAL", 1);
    GetElements().WriteXmlAttributes(element, GetName());
    std::lock_guard lock(dataMutex_);
    if (radarCrossSection_ >= 1 && radarCrossSection_ <= 3)
        SetAttributeInt(element, "XSEC", radarCrossSection_);
    if (objectType_ >= 1 && objectType_ <= 4)
        SetAttributeInt(element, "TYPE", objectType_);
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
