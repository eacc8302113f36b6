#pragma once
// A satellite as one view shows it: a counted reference to the shared
// Satellite, the display attributes of TrackableObjectInstance plus the
// satellite's drawing style (track style, footprint and its line, shadow,
// footprint elevation circles), and the view's per-satellite results: the
// eclipse cache and the close approaches with other satellites.
//
// Threads: a view worker computes eclipses and close approaches while the
// user-interface thread reads them and edits the style. The style lock guards
// the style and the elevation list, the close-approach lock the summary list;
// the eclipse cache and the per-pair close-approach lists have locks of their
// own. Each is held only while values are copied, never across a search: an
// update works on a copy and stores it back whole. The satellite pointer has
// a lock too, so GetSatellite may run on any thread.

#include "model/search/Eclipse.h"
#include "model/search/NearCollision.h"
#include "model/search/NearCollisionScreening.h"
#include "model/objects/Satellite.h"
#include "model/instances/TrackableObjectInstance.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class ProfileStore;

// What GetSatellite needs of the view's instance group: the removal of the
// instance whose satellite was deleted from the catalogue.
class SatelliteInstanceOwner {
public:
    virtual void RemoveSatellite(uint32_t catalogNumber) = 0;

protected:
    ~SatelliteInstanceOwner() = default;
};

// One close approach in the instance's summary, in time order.
struct NearCollisionSummary {
    NearCollisionInformation approach;
    int32_t otherNumber = 0; // the other satellite's catalogue number
    int32_t reserved = 0;
};

class SatelliteInstance : public TrackableObjectInstance, public NearCollisionDayStore {
public:
    struct Style {
        int32_t styleTracks = 1;   // STYLETRACKS (interpreted by the map views)
        int32_t lineFootprint = 1; // LINEFOOTPRINT (a line style)
        bool footprint = false;    // FOOTPRINT
        bool shadow = true;        // SHADOW
        std::string elevationsText; // ELEVATIONS
        bool operator==(const Style&) const = default;
    };

    // No satellite; STYLETRACKS 1, FOOTPRINT 0, SHADOW 1, elevations {0} (the
    // application's default instance, a clipboard reader's scratch record).
    SatelliteInstance();
    // A reference on the satellite and the style of the given instance, or of
    // the default instance when none is given.
    SatelliteInstance(Satellite* satellite, SatelliteInstance* style);
    // From a document element: the default instance's style, no cached
    // results, then the element's attributes (LoadXml).
    SatelliteInstance(Satellite* satellite, const pugi::xml_node& element);

    // The application's DefaultSatellite whose style new instances copy;
    // without one set, a bare instance (default constructor) is used.
    static void SetDefaultInstance(const CSharedPtr<SatelliteInstance>& instance);
    static CSharedPtr<SatelliteInstance> GetDefaultInstance();

    Style GetStyle() const;
    void SetStyle(const Style& style); // the text goes through SetElevationsText
    // Splits at ',', ':' and ' ', reads each part as a number (C rules: a
    // part that is no number reads 0) and keeps 0 <= v < 90 in text order;
    // {0} when none remains. The text is kept as given.
    void SetElevationsText(const std::string& text);
    std::string GetElevationsText() const;
    std::vector<double> GetElevations() const; // degrees

    // --- Persistence -------------------------------------------------------------
    // The base attributes, then FOOTPRINT="1" and SHADOW="1" when set,
    // STYLETRACKS, LINEFOOTPRINT and ELEVATIONS.
    virtual void SaveXml(pugi::xml_node& element) const;
    // The base attributes; FOOTPRINT and SHADOW set exactly when present;
    // LINEFOOTPRINT and STYLETRACKS when present; ELEVATIONS (empty when
    // absent).
    virtual void LoadXml(const pugi::xml_node& element);
    virtual void CopyStyleFrom(SatelliteInstance& instance);
    // The base profile keys, then STYLE_TRACKS (2), LINE_FOOTPRINT (1),
    // FOOTPRINT (0), SHADOW (1) and ELEVATIONS ("").
    virtual void SaveDefaults(ProfileStore& profile, const std::string& section) const;
    virtual void LoadDefaults(const ProfileStore& profile, const std::string& section);
    // The base record, then STYLETRACKS (4), LINEFOOTPRINT (4), FOOTPRINT (1),
    // SHADOW (1), the length of ELEVATIONS in UTF-16 code units (4) and the
    // units. Reading: false when the base record is short (nothing more
    // read); otherwise false, with an empty text, when a part is missing or
    // the length is negative or longer than the rest; the elevation list is
    // then rebuilt from the text read.
    virtual bool WriteToStream(std::vector<uint8_t>& out) const;
    virtual bool ReadFromStream(std::span<const uint8_t> data, size_t& offset);

    // --- The satellite -------------------------------------------------------------
    // The satellite, or null. When it has been marked deleted, the instance
    // gives its reference back, leaves the group (when given) and forgets it.
    Satellite* GetSatellite(SatelliteInstanceOwner* group = nullptr);
    // The catalogue number of the satellite held (0 without one).
    uint32_t GetCatalogNumber() const;

    // --- Eclipses (the default Sun ephemeris when sun is null) ---------------------
    bool UpdateEclipses(double start, Satellite& satellite, double spanDays, SunEphemeris* sun = nullptr);
    bool UpdateEclipsesByCount(double start, Satellite& satellite, int count, SunEphemeris* sun = nullptr);
    // A copy of the index-th eclipse (valid cleared first); false out of range.
    bool GetEclipse(int index, EclipseInformation& eclipse) const;
    int GetEclipseCount() const;
    EclipsesInfoList GetEclipses() const;

    // --- Close approaches -----------------------------------------------------------
    // Keeps the approaches with the other satellite current for the whole
    // days [startDay, startDay + spanDays] and, when they changed, merges them
    // into the summary; true then. The pair's list is stored back in every
    // case. A satellite never approaches itself.
    bool UpdateNearCollisions(Satellite& own, Satellite& other, int32_t startDay, int32_t spanDays);
    int GetNearCollisionCount() const;
    // A copy of the index-th summary record; false (flag and number cleared)
    // out of range.
    bool LookupNearCollision(int index, NearCollisionSummary& record) const;
    // Every summary record, in time order.
    std::vector<NearCollisionSummary> GetNearCollisions() const;

    // --- Close approaches screened by whole day (NearCollisionScreening) -----------
    // Days screened against the catalogue are kept by day number; storing or
    // dropping a day rebuilds the summary from the per-pair lists and every
    // day held, in time order.
    bool TrimScreenedDays(int32_t firstDay, int32_t lastDay, const MeanElements& ownElements, bool discardAll,
                          std::vector<int32_t>& kept) override;
    void StoreScreenedDay(int32_t day, const MeanElements& ownElements,
                          std::vector<ScreenedPartnerApproach> approaches) override;
    // The days held, increasing.
    std::vector<int32_t> GetScreenedDays() const;

protected:
    ~SatelliteInstance() override = default;

private:
    static std::vector<double> ParseElevations(const std::string& text);

    mutable std::mutex styleLock_;
    Style style_;
    std::vector<double> elevations_{0.0};

    mutable std::mutex satelliteLock_;
    CSharedPtr<Satellite> satellite_;
    uint32_t catalogNumber_ = 0;

    mutable std::mutex eclipseLock_;
    EclipsesInfoList eclipses_;

    mutable std::mutex masterLock_; // the per-pair lists
    NearCollisionsMasterList master_;
    mutable std::mutex closeApproachLock_; // the summary
    std::vector<NearCollisionSummary> summary_;

    // Rebuilds the summary from the per-pair lists and the screened days.
    void RebuildNearCollisionSummary();
    mutable std::mutex screenedLock_; // the screened days
    std::map<int32_t, std::vector<ScreenedPartnerApproach>> screenedDays_;
    MeanElements screenedElements_;
};
