#pragma once
// The application-wide set of satellites by catalogue number, stored in
// SatGPValues.xml. Every entry holds one reference on its satellite; a
// satellite removes its own entry when it is destroyed.
//
// Threads: every operation takes the catalogue's lock (the registry's), so the
// element-set worker, remote commands and the user-interface thread may change
// and read it at the same time. Lookup without a reference is for the thread
// that changes the catalogue; other threads use LookupShared, which takes the
// reference under the lock.

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/Progress.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteRegistry.h"
#include "model/core/SmartPtr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ReferenceCatalogs;

// Element sets the catalogue takes: every number finite and within what the
// element-set formats hold (inclination in [0, 180] degrees, node, argument
// of pericentre and mean anomaly in [0, 360], eccentricity in [0, 1), mean
// motion from 1e-8 to 17.1 rev/day, its first derivative below 1 in size, its
// second derivative and BSTAR printable in the two-line exponent field, i.e.
// below about 1e9 in size), an EPOCH text that
// names a real UTC time (IsValidOmmEpoch), and SGP4 initialises them (an orbit
// found under the surface at its epoch counts: SGP4 reports it as decayed).
// Otherwise false with a short reason for the log when reason is given.
// built, when given, receives the SGP4 state the check builds, for the
// satellite that takes the set (Satellite::CreateFromElements).
bool IsUsableElementSet(const OrbitMeanElementsMessage& elements, std::string* reason = nullptr,
                        Sgp4StateBuild* built = nullptr);
// An element set that names its catalogue number and nothing else: no epoch
// and every element 0 (a record from a table without elements).
bool NamesOnlyItsNumber(const OrbitMeanElementsMessage& elements);
// A received name keeps at most as many characters as the element-set
// sources' name fields hold (25: the catalogue's OBJECT_NAME; the title line
// of a three-line set holds 24), so a text of any length in a file or a
// remote command cannot become a satellite's name whole.
constexpr size_t kMaxObjectNameCharacters = 25;
std::string BoundedObjectName(std::string_view name);
// The object as the log names it: "OBJECT_NAME (number)" or the number.
std::string ElementSetObjectText(const OrbitMeanElementsMessageNameId& record);
// A received record whose NORAD_CAT_ID was given but is not a catalogue
// number (OrbitMeanElementsMessageNameId::UnreadCatalogNumber) is refused
// with a warning naming the object (its name, else its OBJECT_ID) and the
// field; true when it was such a record. Every reader and remote command
// that takes keyword/value records says it through this one.
bool ReportUnreadCatalogNumber(const OrbitMeanElementsMessageNameId& record);
// The same for a two-line set refused for its catalogue columns
// (TwoLineError::CatalogNumber): name is the set's title, else its OBJECT_ID.
void ReportTwoLineCatalogNumber(const std::string& name, std::string_view line1);

// SatGPValues.xml and SatGroups.xml are saved one after the other, so a
// program that ends between the two leaves a pair from two saves. Each file's
// root carries the stamp of the satellites the pair was written with (their
// count and a hash of their numbers, "<count>-<16 hex digits>"; readers of the
// files ignore the attribute), and loading the groups compares the two.
inline constexpr const char* kCatalogStampAttribute = "CATALOG_STAMP";
std::string CatalogStamp(std::vector<uint32_t> numbers);

class SatelliteCatalog {
public:
    static constexpr const char* kFileName = "SatGPValues.xml";

    // references: owner and site names and the local box score (may be null).
    explicit SatelliteCatalog(ReferenceCatalogs* references = nullptr);
    // Marks every satellite deleted and gives back the catalogue's references;
    // satellites that others still hold stay alive.
    ~SatelliteCatalog();
    SatelliteCatalog(const SatelliteCatalog&) = delete;
    SatelliteCatalog& operator=(const SatelliteCatalog&) = delete;

    // Satellites made for this catalogue are created with its registry.
    const std::shared_ptr<SatelliteRegistry>& GetRegistry() const { return registry_; }
    ReferenceCatalogs* GetReferences() const { return registry_->references.load(); }

    // No reference taken.
    bool Lookup(uint32_t number, Satellite*& satellite) const;
    // A counted reference, or empty.
    CSharedPtr<Satellite> LookupShared(uint32_t number) const;
    // A hold (not a user: for a worker's reading), or empty.
    CHeldPtr<Satellite> LookupHeld(uint32_t number) const;
    // Takes one reference and stores the satellite under the number; a
    // different satellite under that number leaves (its reference given back).
    // False for a satellite made for another catalogue.
    bool SetAt(uint32_t number, Satellite* satellite);
    // Gives back one reference (a view's) and keeps the entry.
    void ReleaseSatellite(uint32_t number);

    size_t GetCount() const;
    // Visits every entry in number order under the lock; the visitor must not
    // add or remove satellites.
    void ForEach(const std::function<void(uint32_t number, Satellite* satellite)>& visit) const;
    // Holds on every satellite, in number order: the reader (a worker's
    // pass over the catalogue) is no user of them.
    std::vector<CHeldPtr<Satellite>> GetSatellites() const;

    // Adds or updates the satellite of the record's NORAD_CAT_ID; true when the
    // catalogue changed. An element set that is not usable (IsUsableElementSet)
    // or whose fields are not what the formats write (HoldsFormatValues: an
    // epoch text beside the layout, a revolution number that does not read)
    // changes nothing, even when forced: it is reported as a warning naming
    // the object unless it only names its number. A frozen satellite refuses
    // when respectFreeze is set.
    // An existing satellite takes the record when force is set or its EPOCH is
    // newer; a new number gets a new satellite named OBJECT_NAME (or the
    // number). A number whose satellite was deleted while still held elsewhere
    // gets a new satellite; created, when given, tells whether the record
    // brought a new satellite into the catalogue.
    bool UpdateFromElements(const OrbitMeanElementsMessageNameId& record, bool respectFreeze, bool force,
                            bool* created = nullptr);

    // Deletes (marks deleted, gives back the catalogue's reference) every
    // satellite that a selected rule matches, in this order: decayed and it
    // has a decay date; stale, not user-defined and its elements more than
    // staleDays old at nowJulianDate (an epoch in the future is never stale);
    // debris and type 3; rocket bodies and type 2; type unknown and the name
    // holds " DEB" (debris) or " R/B" (rocket bodies). Returns the number
    // deleted.
    size_t DeleteUnwanted(bool deleteDebris, bool deleteRocketBodies, bool deleteDecayed, bool deleteStale,
                          double staleDays, double nowJulianDate);
    size_t DeleteUnwanted(bool deleteDebris, bool deleteRocketBodies, bool deleteDecayed, bool deleteStale,
                          double staleDays);
    // Marks one satellite deleted and gives back the catalogue's reference.
    bool Delete(uint32_t number);

    // Reads SatGPValues.xml (user data folder, else the program's "Data"
    // folder). Invalid elements are skipped; registered satellites that are
    // not user-defined and have an owner are counted in the local box score.
    // False when the file is missing or unreadable (the catalogue unchanged);
    // an unreadable one is moved aside and reported (LoadXmlStore), and the
    // catalogue counts as incomplete from then on.
    bool Load(const ProgressCallback& progress = {});
    bool LoadFrom(const std::string& path, const ProgressCallback& progress = {});
    // Writes every satellite not marked deleted to SatGPValues.xml in the user
    // data folder; true when saved, else reason (when given) says why.
    bool Save(std::string* reason = nullptr) const;
    bool SaveTo(const std::string& path, std::string* reason = nullptr) const;
    // The file's content as the save writes it, stamped with the satellites
    // it holds (no stamp while the catalogue is incomplete).
    void WriteXml(pugi::xml_document& document) const;
    // The stamp of the satellites not marked deleted, as a save writes it.
    std::string CurrentStamp() const;
    // The stamp of the file the last load read (empty: none, or a file
    // written before files were stamped).
    std::string LoadedStamp() const;

    // True once a load found the file damaged: satellites it held are
    // unknown, so the groups keep the numbers they list that are missing.
    bool IsIncomplete() const { return incomplete_.load(); }
    // True when the last load read the file saves write (the user's own),
    // not the program's shipped copy: the groups' file of the same save
    // belongs beside it.
    bool LoadedOwnFile() const { return loadedOwnFile_.load(); }

private:
    // With the lock held: marks deleted and gives back the catalogue's reference.
    void DeleteLocked(uint32_t number);

    std::shared_ptr<SatelliteRegistry> registry_;
    std::atomic<bool> incomplete_{false};
    std::atomic<bool> loadedOwnFile_{false};
    mutable std::mutex stampMutex_;
    std::string loadedStamp_;
};
