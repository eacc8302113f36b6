#pragma once
// One catalogued Earth satellite, identified by its catalogue number and shared
// by every view, group and worker that uses it: its propagator (the
// mean-elements record and the SGP4 state built from it, Sgp4Propagator.h),
// and the catalogue data the element-set and catalogue services deliver
// (owner, launch site, dates, type, radar cross-section, decay and re-entry
// messages).
//
// Threads: any thread may use a satellite. The propagator's lock guards the
// element set and the SGP4 state (and the numbers the satellite had), and is
// the innermost lock of the system. Catalogue data has a small lock of its own.
// Release and ReleaseGroupLock may drop the last count on any thread: a
// registered satellite is destroyed and leaves its catalogue under the
// catalogue's lock (SatelliteRegistry.h). Owners of group locks must use
// ReleaseGroupLock, not CSmartPtr::ReleaseLock.

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/SatelliteRegistry.h"
#include "model/objects/Sgp4Propagator.h"
#include "model/objects/TrackableObject.h"

#include <pugixml.hpp>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

class Satellite : public TrackableObject {
public:
    static constexpr uint32_t kMinCatalogNumber = 1;
    static constexpr uint32_t kMaxCatalogNumber = kMaxNoradCatId; // the 22-bit index range of an ObjectId

    // Object types and radar cross-section classes.
    enum ObjectType : int32_t { kTypeUnknown = 0, kTypePayload = 1, kTypeRocketBody = 2, kTypeDebris = 3, kTypePlatform = 4 };
    enum RadarCrossSection : int32_t { kRcsUnknown = 0, kRcsSmall = 1, kRcsMedium = 2, kRcsLarge = 3 };

    // A satellite from elements, or null when the number lies outside
    // 1-4194302 or the record is not valid. The result holds no reference yet
    // (the caller's CSharedPtr or the catalogue takes the first). registry: the
    // catalogue the satellite will live in (null: a stand-alone satellite).
    // built: a state already built from these elements (by the catalogue's
    // check), kept instead of being built again on the first request.
    static Satellite* CreateFromElements(const std::shared_ptr<SatelliteRegistry>& registry, uint32_t catalogNumber,
                                         const std::string& name, const OrbitMeanElementsMessage& elements,
                                         bool userDefined, const Sgp4StateBuild* built = nullptr);
    // The SGP4 state of an element set (WGS-72, AFSPC mode), as a satellite
    // builds it; ready when the propagator takes the set.
    static void BuildSgp4State(const OrbitMeanElementsMessage& elements, Sgp4StateBuild& build)
    {
        Sgp4Propagator::BuildState(elements, build);
    }
    // A satellite from an "ID<number>" element of SatGPValues.xml; it registers
    // itself in the registry when the element holds a valid element set.
    // Null when the element name or the number is not usable.
    static Satellite* CreateFromXml(const std::shared_ptr<SatelliteRegistry>& registry, const pugi::xml_node& element);

    // The SGP4 state is over-aligned; see Satellite.cpp for why these are not
    // the library's aligned allocation.
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* pointer, std::size_t size, std::align_val_t alignment) noexcept;

    // Reference counting that is safe for the last release on any thread.
    int32_t Release() override;
    int32_t ReleaseHold() override;
    int32_t AddGroupLock() { return AddLock(); }
    bool ReleaseGroupLock();
    // Leaves the local box score (once), then marks the satellite deleted.
    void MarkDeleted() override;

    // Identity.
    uint32_t GetId() const override { return catalogNumber_; }
    uint32_t GetCatalogNumber() const { return catalogNumber_; }
    std::string GetIdString() const override;
    void FormatId(std::string& text) const override;
    void FormatRevolutionNumber(std::string& text, double julianDate) const override;

    // --- Element updates ---------------------------------------------------
    // Replaces name and elements when force is set or the record's EPOCH text
    // is greater than the current one; the SGP4 state is rebuilt on the next
    // request. False (nothing changed) otherwise or for an invalid record.
    bool UpdateFromElements(const std::string& name, const OrbitMeanElementsMessage& elements, bool force);
    // From two lines: replaces name, number and elements when force is set or
    // the mean elements differ; a valid unchanged set only renames.
    bool UpdateFromTwoLineElements(const std::string& name, const std::string& line1, const std::string& line2,
                                   bool force);
    // A copy of the element record.
    OrbitMeanElementsMessage GetElements() const;
    bool HasValidElements() const;

    bool IsUserDefined() const { return userDefined_.load(std::memory_order_acquire); }
    void SetUserDefined(bool userDefined) { userDefined_.store(userDefined, std::memory_order_release); }
    // Frozen satellites refuse downloaded and imported element sets (memory only).
    bool IsFrozen() const { return frozen_.load(std::memory_order_acquire); }
    void SetFrozen(bool frozen) { frozen_.store(frozen, std::memory_order_release); }

    // --- SGP4 ---------------------------------------------------------------
    // The propagator's: builds the SGP4 state once per element set; true when
    // it is ready. A failed initialisation is tried again by the next caller.
    bool EnsureSgp4Initialized() { return propagator_.EnsureInitialized(); }
    bool IsSgp4Initialized() const { return propagator_.IsInitialized(); }
    // How often the SGP4 state was built (diagnostics: once per element set).
    uint32_t GetSgp4InitialisationCount() const { return propagator_.GetInitialisationCount(); }
    // For the searches that propagate many samples under one hold of its
    // lock (model/search/HorizonWalk.h).
    Sgp4Propagator& GetPropagator() { return propagator_; }
    // TEME position (km) and velocity (km/s, may be null) at minutes from the
    // epoch; false when the state cannot be built, propagation fails or the
    // position is not finite.
    bool GetPositionVelocityAtMinutes(double minutesSinceEpoch, double positionKm[3], double velocityKmPerSec[3]);
    bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) override;
    // The same look angles as the base class (to about 1e-6 degrees), from
    // the Earth-fixed position directly rather than through a geodetic
    // round trip: the pass search and the views call these for every sample.
    bool GetLookAngles(double julianDate, const GeodeticPosition& observer, double& elevationDeg, double& azimuthDeg,
                       bool refraction) override;
    bool GetLookAnglesAndPosition(double julianDate, const GeodeticPosition& observer, double& elevationDeg,
                                  double& azimuthDeg, GeodeticPosition& position, bool refraction) override;
    bool GetLookAnglesFrom(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                           double& azimuthDeg, bool refraction) override;
    bool GetLookAnglesAndPositionFrom(double julianDate, const ObserverFrame& observer, double& elevationDeg,
                                      double& azimuthDeg, GeodeticPosition& position, bool refraction) override;
    bool SampleForSearch(double julianDate, const ObserverFrame& observer, double& elevationDeg, double& azimuthDeg,
                         GeodeticPosition& position, bool refraction) override;
    // False for geosynchronous satellites (flag set: mean motion within 0.06
    // rev/day of 1.0027) and when the orbit's inclination plus horizon
    // half-angle at apogee cannot reach the observer's latitude.
    bool CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous) override;
    // The latitude-reach test of CanBeVisibleFrom on the current elements:
    // false when the orbit's inclination plus horizon half-angle at apogee
    // cannot reach the observer's latitude. With refraction also true where
    // the orbit reaches over the apparent horizon (AtmosphericRefraction(0)
    // below the horizontal plane) of the observer's point of the ellipsoid,
    // with margins for the osculating orbit; see Satellite.cpp.
    bool OrbitReachesLatitude(const GeodeticPosition& observer, bool refraction = false);
    // The Earth-central angle from the observer's vertical (from its geodetic
    // latitude) within which a point at radiusKm in the observer's meridian
    // lies above a horizon depressionRad below the horizontal plane; off the
    // meridian a point of the same latitude and radius is seen lower.
    // Negative when no point at that radius clears that horizon.
    static double ReachAngle(const GeodeticPosition& observer, double radiusKm, double depressionRad);
    // sqrt(altitude km) / 25000 and / 502500 days.
    double GetCoarseStepFactor(const GeodeticPosition& position) override;
    double GetFineStepFactor(const GeodeticPosition& position) override;
    // (central angle to the observer - widest horizon circle of the orbit) /
    // fastest angular motion over the ground, with margins; see Satellite.cpp.
    double GetRiseLowerBoundDays(const ObserverFrame& observer, const GeodeticPosition& position) override;

    // --- Orbit-derived values (0 or empty without valid elements) ------------
    double GetPeriodDays() override;
    double GetPeriodMinutes() override;
    // (T^2 GM / 4 pi^2)^(1/3) metres for a period in minutes (GM = 5.972e24 x
    // 6.6742e-11 m^3/s^2).
    static double SemiMajorAxisFromPeriod(double periodMinutes);
    double GetSemiMajorAxis();       // metres
    double GetApogeeRadius();        // metres from the Earth's centre
    double GetPerigeeRadius();       // metres
    double GetAltitudeChangePerDay(); // metres per day, from MEAN_MOTION_DOT
    double GetMeanMotionFirstDerivative();  // 2 x MEAN_MOTION_DOT, rev/day^2
    double GetMeanMotionSecondDerivative(); // 6 x MEAN_MOTION_DDOT, rev/day^3
    double GetEpochJulianDate();
    void GetEpoch(SystemTime& epoch) override; // now (UTC) without elements
    double GetEpochDayOfYear();
    int GetEpochYear();
    // Days from the epoch to nowJulianDate (to the current UTC time without
    // it); negative for an epoch in the future.
    double GetAgeOfElementsDays(double nowJulianDate);
    double GetAgeOfElementsDays();
    // Calendar years between the launch year of the international
    // designator (GetLaunchYear) and the current UTC year; 0 without a
    // launch year (no designator or no valid elements).
    int GetAgeYears(int currentYear);
    int GetAgeYears();
    int32_t GetRevolutionNumber(double julianDate) override;
    MeanElements GetMeanElements() override;

    // Plain element accessors, published units (degrees, rev/day).
    double GetInclination();
    double GetRightAscension();
    double GetArgumentOfPerigee();
    double GetMeanAnomaly();
    double GetMeanMotion();
    double GetEccentricity() override;
    double GetBStar();
    int32_t GetElementSetNumber();
    int32_t GetEphemerisType();
    int32_t GetRevolutionAtEpoch();
    std::string GetEpochText();
    std::string GetClassification(); // "?" without elements
    std::string GetInternationalDesignator();
    int32_t GetLaunchYear();   // 0 when unknown
    int32_t GetLaunchNumber(); // 0 when unknown
    std::string GetLaunchPiece();
    std::string FormatLaunchPiece();
    // Line 1 or 2 of the two-line form for this catalogue number; empty
    // without elements.
    std::string FormatTwoLineElements(int line);

    // --- Catalogue data ------------------------------------------------------
    int32_t GetDecayPrecedence() const;
    void SetDecayPrecedence(int32_t precedence); // values above 4 are ignored
    SystemTime GetDecayMessageEpoch() const;
    void SetDecayMessageEpoch(const SystemTime& time);
    SystemTime GetDecayEpoch() const;
    void SetDecayEpoch(const SystemTime& time);
    SystemTime GetReentryMessageEpoch() const;
    void SetReentryMessageEpoch(const SystemTime& time);
    SystemTime GetReentryEpoch() const;
    void SetReentryEpoch(const SystemTime& time);
    int32_t GetReentryNextReport() const;
    void SetReentryNextReport(int32_t value);
    int32_t GetReentryWindow() const;
    void SetReentryWindow(int32_t value);
    static constexpr float kNoCoordinate = std::numeric_limits<float>::max();
    float GetReentryLongitude() const;
    float GetReentryLatitude() const;
    void SetReentryPosition(float longitudeDeg, float latitudeDeg);

    SystemTime GetLaunchDate() const; // year 0 when unknown
    SystemTime GetDecayDate() const;  // year 0 when not decayed
    bool HasDecayDate() const;
    // Years below 1900, months outside 1-12 and days outside 1-31 are ignored.
    void SetLaunchDate(int year, int month, int day);
    void SetDecayDate(int year, int month, int day);
    void SetLaunchDate(const SystemTime& date);
    void SetDecayDate(const SystemTime& date);
    // The user's short date; empty when the year is 0.
    std::string FormatLaunchDate() const;
    std::string FormatDecayDate() const;

    int32_t GetRadarCrossSectionClass() const;
    void SetRadarCrossSectionClass(int32_t rcsClass);
    // Square metres: <= 0 unknown, < 0.1 small, <= 1 medium, above large.
    void SetRadarCrossSection(double squareMetres);
    // The class of a radar cross-section in square metres: unknown for 0 or
    // less, small below 0.1, medium up to 1, large above.
    static int32_t RadarCrossSectionClassOf(double squareMetres);
    std::string GetRadarCrossSectionText() const;
    int32_t GetObjectType() const;
    void SetObjectType(int32_t type); // values above 4 give 0
    std::string GetObjectTypeText() const;

    std::string GetOwner() const;
    void SetOwner(const std::string& owner); // trimmed
    std::string GetLaunchSite() const;
    void SetLaunchSite(const std::string& site);
    // Full names through the reference catalogues; the abbreviation itself
    // when unknown or when the satellite has no catalogue.
    std::string GetOwnerName() const;
    std::string GetLaunchSiteName() const;

    // --- Information pages ----------------------------------------------------
    // False for names ending in " DEB" or " R/B" (after cutting a trailing
    // parenthesised part).
    bool HasNssdcInformation() const;
    // The NSSDC page of the satellite: the host, "/nmc/spacecraftDisplay.do?id="
    // and the designator; empty for debris, rocket bodies and satellites
    // without a designator (a warning is reported then). openPage returns 0
    // on success or an error code that is reported.
    std::string ShowNssdcPage(const std::string& host, const std::function<int(const std::string& url)>& openPage);

    // --- Catalogue file ---------------------------------------------------------
    // Appends the "ID<number>" element with this satellite's attributes.
    void WriteXml(pugi::xml_node& parent);

    const std::shared_ptr<SatelliteRegistry>& GetRegistry() const { return registry_; }

protected:
    // For CreateFromElements and derived test doubles: number, name and
    // elements as given, without checks.
    Satellite(std::shared_ptr<SatelliteRegistry> registry, uint32_t catalogNumber, const std::string& name,
              const OrbitMeanElementsMessage& elements, bool userDefined);
    ~Satellite() override;

private:
    Satellite(std::shared_ptr<SatelliteRegistry> registry, uint32_t catalogNumber);
    // read (a member pointer or a function of the record) applied to the
    // element record under the propagator lock; fallback without a valid set.
    template <typename Read, typename T>
    T ElementValue(Read read, T fallback) const;
    // A catalogue-data member read or written under its lock.
    template <typename T>
    T ReadData(const T& member) const;
    template <typename T, typename Value>
    void WriteData(T& member, Value&& value);
    void SetCatalogNumber(uint32_t catalogNumber);
    // Reads the catalogue attributes after the element set (valid sets only).
    void ReadCatalogAttributes(const pugi::xml_node& element);

    // Over-aligned (the SGP4 state); a satellite takes no more room than
    // when these were its own members (30,000 in a catalogue).
    Sgp4Propagator propagator_;
    const std::shared_ptr<SatelliteRegistry> registry_;
    std::atomic<uint32_t> catalogNumber_{0};
    // The number it was made with and, after two lines renumbered it, the
    // numbers it had since (under the propagator lock; read by the
    // destructor, which nothing else reaches): where it may be registered.
    const uint32_t firstNumber_;
    std::vector<uint32_t> formerNumbers_;
    std::atomic<bool> userDefined_{false};
    std::atomic<bool> frozen_{false};

    mutable std::mutex dataMutex_; // the catalogue data below
    int32_t decayPrecedence_ = 0;
    SystemTime decayMessageEpoch_{};
    SystemTime decayEpoch_{};
    SystemTime reentryMessageEpoch_{};
    SystemTime reentryEpoch_{};
    int32_t reentryNextReport_ = 0;
    int32_t reentryWindow_ = 0;
    float reentryLongitude_ = kNoCoordinate;
    float reentryLatitude_ = kNoCoordinate;
    SystemTime launchDate_{};
    SystemTime decayDate_{};
    int32_t radarCrossSection_ = kRcsUnknown;
    int32_t objectType_ = kTypeUnknown;
    std::string owner_;
    std::string launchSite_;
};
