#pragma once
// A named line of (azimuth, elevation) points below which an observer cannot
// see, and the area below it as an integer region on the arc-minute plane
// (x = azimuth x 60 in 0..21600, y = elevation x 60 in 0..5400).
//
// Masks are shared: the collection keeps them by name, pass searches and view
// caches copy their entries and region, and the mask remembers which observers
// name it so that a new name or its end reaches them. Entries and region are
// guarded by the mask's lock, so worker threads may copy them and test
// directions while the editor replaces them on the user-interface thread.

#include "model/core/IntegerRegion.h"
#include "model/core/SmartPtr.h"
#include "model/observers/HorizonMaskFloor.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ObserverRegistry;

struct HorizonMaskEntry {
    float azimuth = 0.0f;   // degrees, 0 to 360
    float elevation = 0.0f; // degrees
};

using HorizonMaskEntryList = std::vector<HorizonMaskEntry>;

// Same length and, entry by entry, equal azimuths and elevations (a NaN never
// compares equal). Two empty lists are equal.
bool EntryListsEqual(const HorizonMaskEntryList& list, const HorizonMaskEntryList& other);

class HorizonMask : public CSmartPtr {
public:
    static constexpr int32_t kPlaneWidth = 21600;  // 360 degrees in arc-minutes
    static constexpr int32_t kPlaneHeight = 5400;  // 90 degrees in arc-minutes
    // The most entries a stored mask may hold (one every 5 arc-minutes of
    // azimuth with room to spare); ReadXml refuses a larger one.
    static constexpr size_t kMaxEntries = 5000;

    // registry: where the users' observers live (null for a mask that no
    // observer can use, such as a scratch copy). A mask made without entries
    // has no region until RebuildRegion: nothing counts as below it.
    explicit HorizonMask(ObserverRegistry* registry = nullptr);
    // Copies the entries; the name comes later with Rename, the region with the
    // first RebuildRegion or SetEntries.
    HorizonMask(ObserverRegistry* registry, const HorizonMaskEntryList& entries);

    // A mask never reports itself deleted: holders keep using it until they let
    // go, whatever a caller marks.
    void MarkDeleted() override {}

    std::string GetName() const;
    // Stores the name and gives every user that the observer database knows the
    // new name (their users' entries stay as they are).
    void Rename(const std::string& name);

    // The entries, copied under the lock (the list is replaced).
    void GetEntries(HorizonMaskEntryList& entries) const;
    HorizonMaskEntryList GetEntries() const;
    // Replaces the entries, then rebuilds the region.
    void SetEntries(const HorizonMaskEntryList& entries);
    // Rebuilds the region from the entries: without entries the whole plane
    // (0, 0)-(21600, 5400) is below the mask; otherwise the polygon
    // (0, E0), each entry, (21600, E0), (21600, 0), (0, 0), (0, E0), E0 being
    // the elevation at north (the mean of the ends when they lie at 0 and 360,
    // else interpolated across north), filled with the winding rule. Always
    // true.
    bool RebuildRegion();
    // The region; while the mask has none yet, the 1 x 1 rectangle at (0, 0).
    // With floor, also the region's floor (HorizonMaskFloor.h), built with it.
    // Always true.
    bool CopyRegion(IntegerRegion& region, std::shared_ptr<const HorizonMaskFloor>* floor = nullptr) const;
    // Elevation and azimuth in degrees: elevation clamped to 0..90, then
    // tested against the region as RegionHolds does. False while there is no
    // region.
    bool IsBelowMask(double elevationDeg, double azimuthDeg) const;

    // The column of an azimuth (degrees) on the arc-minute plane: taken modulo
    // 360 into [0, 360) and rounded to a whole arc-minute (halves away from
    // zero); within half an arc-minute of 360 it is north, column 0 (column
    // 21600 lies outside every region, so the sliver west of north would
    // otherwise be above any mask).
    static int32_t AzimuthColumn(double azimuthDeg);
    // Whether the direction lies in a region of the arc-minute plane: the
    // point (AzimuthColumn, elevation x 60 rounded to a whole arc-minute). The
    // one test of a direction against a mask, for the pass search and the
    // tracking view alike.
    static bool RegionHolds(const IntegerRegion& region, double elevationDeg, double azimuthDeg);

    // The observers (by identifier) whose mask name is this mask's name.
    void AddUser(uint32_t observerId);
    void RemoveUser(uint32_t observerId);
    size_t GetUserCount() const;
    std::set<uint32_t> GetUsers() const;

    // Reads a "HorizonMask" element (name compared case-sensitively) with its
    // "NAME" and one child per entry ("ALT" 0 <= elevation < 80, "AZ"
    // 0 <= azimuth <= 360, as 32-bit floats; children failing either are
    // skipped, whatever their element name). The region is rebuilt when the
    // element has any child. True when at least one entry was read; name is set
    // whenever "NAME" was present. An element with more than kMaxEntries
    // children is refused whole (false, nothing read) with a warning.
    // report, when given, says what was left out.
    struct ReadReport {
        bool tooLarge = false;     // refused whole for its size
        size_t skippedEntries = 0; // element children that gave no entry
    };
    bool ReadXml(const pugi::xml_node& element, std::string& name, ReadReport* report = nullptr);
    // Appends "HorizonMask" with "NAME" = name and one "Entry" per entry.
    void WriteXml(pugi::xml_node parent, const std::string& name) const;

protected:
    ~HorizonMask() override;

private:
    ObserverRegistry* registry_ = nullptr;

    mutable std::recursive_mutex lock_; // entries and region
    HorizonMaskEntryList entries_;
    IntegerRegion region_;
    std::shared_ptr<const HorizonMaskFloor> floor_;
    bool hasRegion_ = false;

    mutable std::mutex infoMutex_; // name and users
    std::string name_;
    std::set<uint32_t> users_;
};
