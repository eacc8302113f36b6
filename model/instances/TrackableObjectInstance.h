#pragma once
// A trackable object as one view shows it: the view's display attributes of
// the object (colour, symbol, label, track lengths and line styles) and the
// view's cached results for it: pass lists per observer, the sampled tracks
// ahead and behind, the latest position and look angles, and the cached
// position and pass at the view's time. Satellite instances
// (model/SatelliteInstance.h) derive from it.
//
// Units: Julian dates (UTC) and days; degrees for the latest position's
// longitude, latitude and look angles, metres for its altitude; observer
// positions are GeodeticPosition values (radians, metres).
//
// Threads: view workers compute into the caches while the user-interface
// thread reads them. The attributes, the latest position, the cached position
// and pass, the map of pass lists and the tracks each have a lock held only
// while values are copied in or out, never across a propagation; pass lists
// are worked on as a copy and stored back whole, so a reader sees either the
// old or the new list.

#include "model/astro/GeodeticPosition.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassesInfoList.h"
#include "model/instances/PositionsInfoList.h"
#include "model/core/SmartPtr.h"
#include "model/core/SystemTime.h"
#include "model/objects/TrackableObject.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class ProfileStore;

// The position of an object seen from an observer at one time, with the
// element-set epoch it was computed from.
struct CachedPositionRecord {
    bool valid = false;
    double julianDate = 0.0;
    GeodeticPosition observer;
    RangeInformation range;
    SystemTime epoch{};
};

// The pass of an object at a view's time with the context it was computed for.
struct CachedPassInformation {
    bool valid = false;
    bool refraction = false;
    SystemTime epoch{};
    GeodeticPosition observer;
    HorizonMaskEntryList maskEntries;
    PassInformation pass{};
};

class TrackableObjectInstance : public CSmartPtr {
public:
    // UNITTRACKS values.
    enum TrackUnit : int32_t { kTrackUnitNone = 0, kTrackUnitPeriod = 1, kTrackUnitMinute = 2, kTrackUnitHour = 3,
                               kTrackUnitDay = 4 };

    struct Attributes {
        uint32_t color = 0xFFFFFF;           // COLOR, 0x00BBGGRR
        uint32_t colorBackground = 0xFFFFFF; // COLORBACKGROUND
        int32_t shape = 1;                   // SHAPE (a marker shape)
        int32_t lineForward = 0;             // LINEFORWARD (a line style)
        int32_t lineBackward = 0;            // LINEBACKWARD
        int32_t unitTracks = 0;              // UNITTRACKS
        double numTracksForward = 0.0;       // NUMTRACKSFORWARD, in UNITTRACKS units
        double numTracksBackward = 0.0;      // NUMTRACKSBACKWARD
        bool opaque = false;                 // OPAQUE
        bool display = true;                 // DISPLAY
        bool displayLabel = true;            // DISPLAYLABEL
        bool operator==(const Attributes&) const = default;
    };
    static constexpr size_t kStreamRecordSize = 43;

    TrackableObjectInstance() = default;

    Attributes GetAttributes() const;
    void SetAttributes(const Attributes& attributes);

    // Days of one track unit: 0 none, 1 the period given, 2 a minute, 3 an
    // hour, 4 a day, any other value the period.
    static double GetTrackUnitDays(int32_t unit, double periodDays);
    double GetTrackUnitDays(double periodDays) const;

    // Run-time mark of the tracking host; never saved.
    bool IsSelected() const { return selected_.load(std::memory_order_acquire); }
    void SetSelected(bool selected) { selected_.store(selected, std::memory_order_release); }
    // Set for satellites: cached positions and passes are valid only for the
    // element-set epoch they were computed with.
    bool IsEpochKeyed() const { return epochKeyed_; }

    // --- Latest position and the cached records -------------------------------
    // Stores the valid flag and, when valid, the five values (degrees, metres).
    virtual void SetSelectionRange(bool valid, double longitudeDeg, double latitudeDeg, double altitudeM,
                                   double elevationDeg, double azimuthDeg);
    // Outputs may be null; written only when valid.
    virtual bool GetSelectionRange(double* longitudeDeg, double* latitudeDeg, double* altitudeM,
                                   double* elevationDeg, double* azimuthDeg) const;
    // The latest position as a GeodeticPosition with its look angles.
    bool GetCurrentPositionVector(GeodeticPosition& position, double& elevationDeg, double& azimuthDeg) const;

    void SetCachedPosition(const CachedPositionRecord& record);
    // True, with a copy, when the cached record is valid for this observer,
    // exactly this date and (epoch-keyed instances) this epoch.
    virtual bool GetCachedPosition(const GeodeticPosition& observer, double julianDate, CachedPositionRecord& record,
                                   const SystemTime& epoch) const;
    void SetCachedPass(const CachedPassInformation& record);
    // True, with a copy, when the cached pass was computed for this observer,
    // refraction flag, (epoch-keyed) epoch and mask, and t lies in its window:
    // from its search start to its (mask) LOS, or for an earlier t from its
    // (mask) AOS to its (mask) LOS. maskEntries null: no mask.
    bool GetCachedPass(const GeodeticPosition& observer, double julianDate, CachedPassInformation& record,
                       bool refraction, const HorizonMaskEntryList* maskEntries, const SystemTime& epoch) const;
    // Whether GetOrFindPass gives a pass known by one end (IsOpenPass).
    enum class OpenPasses { Refused, Given };
    // The pass at t: the cached one while GetCachedPass holds it for this
    // context, else the first pass from t on (above the mask when there is
    // one, FindPassFrom) searched now and stored as the cached pass. mask and
    // maskEntries go together (its entries, read once by the caller; both
    // null without a mask). False, with record.valid cleared and the cache
    // left as it was, when no pass is found. A pass known by one end is
    // never stored (a search from a later time may find its other end); it
    // is given when asked for, else taken as no pass. Any thread; the search
    // runs outside every lock of the instance.
    bool GetOrFindPass(TrackableObject& object, const GeodeticPosition& observer, double julianDate, bool refraction,
                       const CSharedPtr<HorizonMask>& mask, const HorizonMaskEntryList* maskEntries,
                       CachedPassInformation& record, OpenPasses open = OpenPasses::Refused);

    // --- Attributes' persistence ------------------------------------------------
    // DISPLAY, DISPLAYLABEL and OPAQUE are set exactly when present; the
    // numbers are read (C conversion rules, 32-bit saturation) when present.
    void ReadXml(const pugi::xml_node& element);
    void WriteXml(pugi::xml_node& element) const;
    // Profile keys COLOR, SHAPE, DISPLAY, LABEL, COLORBACKGROUND, OPAQUE,
    // UNIT_TRACKS, LINE_FORWARD, LINE_BACKWARD (integers), FORWARD and
    // BACKWARD (texts, "%f").
    void ReadProfileDefaults(const ProfileStore& profile, const std::string& section);
    void WriteProfileDefaults(ProfileStore& profile, const std::string& section) const;
    // The 43-byte little-endian record of the clipboard formats. Reading stops
    // at the first field that is not complete (the fields before it are
    // taken) and advances offset by what was read; true when all were read.
    bool WriteToStream(std::vector<uint8_t>& out) const;
    bool ReadFromStream(std::span<const uint8_t> data, size_t& offset);
    void CopyAttributesFrom(TrackableObjectInstance& instance);

    // --- Pass lists ---------------------------------------------------------------
    // The passes of the object over one observer from t for span days; true
    // when the stored list changed. mask may be empty. A pass whose set lies
    // beyond the search (IsOpenPass) ends the list in both kinds of update
    // and stays in it while its context holds.
    bool UpdatePassesForSpan(double julianDate, uint32_t observerId, const GeodeticPosition& observer,
                             TrackableObject& object, double spanDays, bool refraction,
                             const CSharedPtr<HorizonMask>& mask);
    // At least count passes from t on (at most 10000). Passes that ended
    // before t leave the list; true when it changed (passes left or joined,
    // or the context changed). A search that found nothing is not repeated
    // from the same place (nor, for an empty list, within the hour).
    bool UpdatePassesByCount(double julianDate, uint32_t observerId, const GeodeticPosition& observer,
                             TrackableObject& object, int count, bool refraction, const CSharedPtr<HorizonMask>& mask);
    // A copy of the index-th pass of the observer's list (found and
    // above-mask cleared first); false without a list or out of range.
    bool GetPass(uint32_t observerId, int index, PassInformation& pass) const;
    size_t GetPassCount(uint32_t observerId) const;
    // A copy of the observer's whole list; false without one.
    bool GetPassList(uint32_t observerId, PassesInfoList& list) const;

    // --- Tracks ---------------------------------------------------------------------
    // The object's geodetic positions on the grid first + k step inside
    // (from, to]; samples of the previous window on the same grid are kept.
    // Returns the track it stored: another drawing may store its own before
    // this one reads it back. While the update runs the instance holds no
    // track of that direction (the kept samples are moved, not copied): a
    // drawing that asks meanwhile finds none and samples its own.
    PositionsInfoList UpdateTrackPositions(TrackableObject& object, double from, double to, double stepDays,
                                           bool forward);
    bool GetTrackPosition(bool forward, int index, GeodeticPosition& position) const;
    PositionsInfoList GetTrack(bool forward) const;
    // Lets both tracks' samples go (a drawing that keeps what it draws of
    // them its own way).
    void ReleaseTracks();

protected:
    ~TrackableObjectInstance() override = default;
    void SetEpochKeyed(bool keyed) { epochKeyed_ = keyed; }
    // Clears the latest position, the cached position and the cached pass.
    void ClearCachedResults();

private:
    mutable std::mutex attributesLock_;
    Attributes attributes_;

    mutable std::mutex positionLock_; // latest position
    bool latestValid_ = false;
    double latestLongitudeDeg_ = 0.0, latestLatitudeDeg_ = 0.0, latestAltitudeM_ = 0.0;
    double latestElevationDeg_ = 0.0, latestAzimuthDeg_ = 0.0;

    mutable std::mutex cacheLock_; // cached position and pass
    CachedPositionRecord cachedPosition_;
    CachedPassInformation cachedPass_;

    // A list with where its last search found nothing (NaN: none), so the
    // count update does not repeat a search that cannot succeed.
    struct StoredPassList {
        PassesInfoList list;
        double failedFrom = std::numeric_limits<double>::quiet_NaN();
    };
    bool CopyPassList(uint32_t observerId, PassesInfoList& list, double* failedFrom = nullptr) const;
    void StorePassList(uint32_t observerId, const PassesInfoList& list,
                       double failedFrom = std::numeric_limits<double>::quiet_NaN());

    mutable std::mutex passListsLock_; // the map; each list has its own lock too
    std::map<uint32_t, StoredPassList> passLists_;

    mutable std::mutex trackLock_;
    PositionsInfoList forwardTrack_, backwardTrack_;

    std::atomic<bool> selected_{false};
    bool epochKeyed_ = false;
};
