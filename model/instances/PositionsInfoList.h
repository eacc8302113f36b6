#pragma once
// A track of an object's geodetic positions on a regular time grid: the k-th
// position (from 0, head first) belongs to first time + k x step. Carries the
// element snapshot of the object it was computed from, so that a new element
// set invalidates it.
//
// Copies share their positions until one of them changes (a track of
// hundreds of positions is handed from the instance to every drawing of it,
// many times a second, and changes only when a sample is added). Every change
// gives the list a new revision, a number no other content ever had: two
// lists of one revision hold the same positions.
//
// Threads: no lock of its own; a view fills and reads its tracks under its
// computation lock. Copies on different threads are independent.

#include "model/astro/GeodeticPosition.h"
#include "model/elements/OrbitMeanElementsMessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class PositionsInfoList {
public:
    PositionsInfoList() = default;
    PositionsInfoList(const PositionsInfoList&) = default;
    PositionsInfoList& operator=(const PositionsInfoList&) = default;

    void AddHead(const GeodeticPosition& position) { Own().push_front(position); }
    void AddTail(const GeodeticPosition& position) { Own().push_back(position); }
    // Nothing on an empty list.
    void RemoveHead();
    void RemoveTail();
    void RemoveAll();
    size_t GetCount() const { return positions_ ? positions_->size() : 0; }
    bool IsEmpty() const { return GetCount() == 0; }
    // A copy of the index-th position; false, position unchanged, out of range.
    bool GetPosition(int index, GeodeticPosition& position) const;

    double GetFirstTime() const { return firstTime_; } // Julian date (UTC)
    // A negative time is ignored.
    void SetFirstTime(double julianDate);
    double GetStep() const { return step_; } // days
    void SetStep(double days);
    MeanElements GetMeanElements() const { return elements_; }
    void SetMeanElements(const MeanElements& elements);

    // The content's revision: changed by every change of the positions, the
    // first time or the step (0: an empty list never changed).
    uint64_t Revision() const { return revision_; }

private:
    // The positions, copied first when another list shares them.
    std::deque<GeodeticPosition>& Own();
    void Changed();

    std::shared_ptr<std::deque<GeodeticPosition>> positions_;
    MeanElements elements_;
    double firstTime_ = 0.0;
    double step_ = 0.0;
    uint64_t revision_ = 0;
};
