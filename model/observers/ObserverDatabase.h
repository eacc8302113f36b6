#pragma once
// The application's table of observers by identifier, and the identifier
// remap used while a document's observers are merged in.
//
// Lifetime: each entry holds one reference on its observer. Holders that took
// a further reference give it back through ReleaseObserver, which also drops
// the database's reference once nothing else holds the observer and no group
// lists it, so that the observer is destroyed and leaves the table. Groups
// drop their locks through DropGroupLock.
//
// Threads: the table has its own re-entrant lock; lookups may come from view
// workers. Lock order: observer groups, then this table, then the horizon-mask
// collection, then a single mask or observer. Callers must not hold the
// collection's locked iteration while calling in here.

#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class Observer;
class ObserverRegistry;

// Old identifier -> new identifier of the document observers renumbered while
// a document is read; the views' observer groups of that document translate
// through it; the document reader empties it when done. Thread-safe.
class ObserverIdRemap {
public:
    void SetAt(uint32_t oldId, uint32_t newId);
    bool Lookup(uint32_t oldId, uint32_t& newId) const;
    // oldId itself when it has no entry.
    uint32_t Translate(uint32_t oldId) const;
    void RemoveAll();
    size_t GetCount() const;

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, uint32_t> map_;
};

class ObserverDatabase {
public:
    static constexpr const char* kFileName = "ObsValues.xml";

    explicit ObserverDatabase(ObserverRegistry& registry);
    ObserverDatabase(const ObserverDatabase&) = delete;
    ObserverDatabase& operator=(const ObserverDatabase&) = delete;
    // Releases every observer once.
    ~ObserverDatabase();

    // The observer without a reference: the caller takes one when it keeps it,
    // and must be on the thread that changes the table (or use LookupRef).
    bool Lookup(uint32_t id, Observer*& observer) const;
    // The observer with a reference taken under the table's lock; safe from
    // any thread.
    CSharedPtr<Observer> LookupRef(uint32_t id) const;
    // The same with a hold (not a user: for a worker's reading).
    CHeldPtr<Observer> LookupHeld(uint32_t id) const;
    bool Contains(uint32_t id) const;

    // Takes a reference on the observer and stores it under id. An observer
    // stored there before loses the table's reference (it lives on while
    // others hold it, but is no longer listed). The observer joins the users
    // of the mask it names when that mask exists.
    void SetAt(uint32_t id, Observer* observer, CSharedPtr<Observer>* callerReference = nullptr);

    // Gives back a reference a holder took: Release, and when only the table
    // is left holding the observer and no group lists it, the table's
    // reference too (the observer is destroyed and leaves the table). An id
    // that is not listed does nothing. Always 0. (A plain Release of an
    // observer marked deleted does the same, so lookups that end in a plain
    // release never keep a deleted observer listed.)
    int ReleaseObserver(uint32_t id);
    // The same for a holder that keeps the pointer: an observer that is not
    // (or no longer) the table's entry is simply released.
    int ReleaseObserver(Observer* observer);
    // A group gives back its lock: when no group lists the observer any more
    // it is marked deleted (views drop it at their next lookup), and when the
    // table then holds the only reference, the table lets go and the observer
    // ends. Runs under the table's lock, so no release on another thread can
    // end the observer half-way.
    void DropGroupLock(Observer* observer);

    size_t GetCount() const;
    // Identifiers in ascending order.
    std::vector<uint32_t> GetIds() const;
    // Visits every observer in ascending identifier order under the lock; the
    // visitor must not add or remove observers.
    void ForEach(const std::function<void(uint32_t id, Observer& observer)>& visit) const;
    // The smallest identifier from 1 to 4194302 not in the table and not
    // reserved; 0 when all are taken.
    uint32_t FindFreeId() const;
    // The same from the identifier from on: a caller adding many observers
    // passes the last one it was given plus one, so that it never scans the
    // taken identifiers again.
    uint32_t FindFreeId(uint32_t from) const;

    // True once Load found ObsValues.xml damaged (it was moved aside): the
    // groups then keep the identifiers they list that the table lacks, and
    // those identifiers are reserved so that no new observer takes one.
    bool IsIncomplete() const;
    void ReserveId(uint32_t id);
    bool IsReserved(uint32_t id) const;

    // Start-up: every "ID<n>" child of ObsValues.xml's root (user copy, else the
    // program's Data copy); a later element with the same identifier takes the
    // entry; unreadable elements are skipped; a missing or unparsable file
    // leaves the table as it was (an unparsable one is moved aside and
    // reported, see LoadXmlStore).
    void Load();
    // Loads one document (any root name) the same way.
    void LoadFromDocument(const pugi::xml_document& document);
    // A document's "Observers" element: new identifiers are stored; an
    // identifier held by the same observer (name and position) means that one;
    // a clash with a different observer takes the first free identifier and is
    // recorded in the registry's ObserverIdRemap. Unreadable elements and
    // observers that find no free identifier leave everything as it was.
    void MergeFromDocument(const pugi::xml_node& element);

    // "Observers" with every observer that is not marked deleted, in ascending
    // identifier order (what ObsValues.xml keeps).
    void WriteXml(pugi::xml_node parent) const;
    // "Observers" with the observers that views use (reference count above 1)
    // or a group lists (lock count above 0): a view centre may name a group's
    // observer that no view holds.
    void WriteDocumentXml(pugi::xml_node parent) const;
    // Writes ObsValues.xml into the user data folder; true when written.
    bool Save() const;

    // Releases the table's reference on every observer and empties the table
    // (shutdown).
    void RemoveAll();

private:
    friend class Observer;
    // True while the table's entry for the observer's identifier is it.
    bool IsListed(const Observer* observer) const;
    // The observer's destructor: removes the entry only while it is this
    // observer's.
    void RemoveKey(uint32_t id, const Observer* observer);
    void WriteObservers(pugi::xml_node parent, bool documentOnly) const;

    ObserverRegistry& registry_;
    mutable std::recursive_mutex mutex_;
    std::map<uint32_t, Observer*> map_;
    bool incomplete_ = false;
    std::set<uint32_t> reserved_;
};
