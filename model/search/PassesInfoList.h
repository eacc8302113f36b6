#pragma once
// The passes of one object over one observer, with the context they were
// computed for: the object's element snapshot, the time from which the list is
// valid, the observer's position, a copy of the observer's horizon-mask
// entries and the refraction flag. An object instance keeps one list per
// observer and view (model/TrackableObjectInstance.h).
//
// Threads: every operation takes the list's own lock, so a view worker may
// replace a list whole while the user-interface thread reads passes from it;
// a reader sees either the old or the new list. Copying locks the source too
// (one lock at a time, the source first), so any list may be copied from any
// thread.

#include "model/astro/GeodeticPosition.h"
#include "model/observers/HorizonMask.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/TrackableObject.h"

#include <cstddef>
#include <mutex>
#include <vector>

class PassesInfoList {
public:
    // Empty: start 0, zero snapshot and position, refraction clear.
    PassesInfoList() = default;
    PassesInfoList(const PassesInfoList& other);
    PassesInfoList& operator=(const PassesInfoList& other);

    void RemoveAll();
    void AddPass(const PassInformation& pass);
    size_t GetCount() const;
    // A copy of the index-th pass; false, pass unchanged, when out of range.
    bool GetPass(size_t index, PassInformation& pass) const;
    bool GetPass(int index, PassInformation& pass) const;
    // The first or last pass; an empty list gives an empty (not found) pass.
    PassInformation GetHead() const;
    PassInformation GetTail() const;
    // Drops the first pass (nothing on an empty list).
    void RemoveHead();

    double GetStart() const;  // Julian date (UTC)
    void SetStart(double julianDate);
    GeodeticPosition GetObserverPosition() const;
    void SetObserverPosition(const GeodeticPosition& position);
    MeanElements GetMeanElements() const;
    void SetMeanElements(const MeanElements& elements);
    bool GetRefraction() const;
    void SetRefraction(bool refraction);
    // The target is replaced by the stored entries.
    void GetMaskEntries(HorizonMaskEntryList& entries) const;
    HorizonMaskEntryList GetMaskEntries() const;
    void SetMaskEntries(const HorizonMaskEntryList& entries);

    // Every pass in order (one lock for the whole copy).
    std::vector<PassInformation> GetPasses() const;

private:
    struct Content {
        MeanElements elements;
        double start = 0.0;
        GeodeticPosition observer;
        HorizonMaskEntryList maskEntries;
        std::vector<PassInformation> passes;
        bool refraction = false;
    };
    Content Copy() const;

    mutable std::mutex lock_;
    Content content_;
};
