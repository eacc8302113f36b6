#pragma once
// A track of an object's geodetic positions on a regular time grid: the k-th
// position (from 0, head first) belongs to first time + k x step. Carries the
// element snapshot of the object it was computed from, so that a new element
// set invalidates it.
//
// Threads: no lock of its own; a view fills and reads its tracks under its
// computation lock.

#include "model/astro/GeodeticPosition.h"
#include "model/elements/OrbitMeanElementsMessage.h"

#include <cstddef>
#include <deque>

class PositionsInfoList {
public:
    PositionsInfoList() = default;
    PositionsInfoList(const PositionsInfoList&) = default;
    PositionsInfoList& operator=(const PositionsInfoList&) = default;

    void AddHead(const GeodeticPosition& position) { positions_.push_front(position); }
    void AddTail(const GeodeticPosition& position) { positions_.push_back(position); }
    // Nothing on an empty list.
    void RemoveHead();
    void RemoveTail();
    void RemoveAll() { positions_.clear(); }
    size_t GetCount() const { return positions_.size(); }
    bool IsEmpty() const { return positions_.empty(); }
    // A copy of the index-th position; false, position unchanged, out of range.
    bool GetPosition(int index, GeodeticPosition& position) const;

    double GetFirstTime() const { return firstTime_; } // Julian date (UTC)
    // A negative time is ignored.
    void SetFirstTime(double julianDate);
    double GetStep() const { return step_; } // days
    void SetStep(double days) { step_ = days; }
    MeanElements GetMeanElements() const { return elements_; }
    void SetMeanElements(const MeanElements& elements) { elements_ = elements; }

private:
    std::deque<GeodeticPosition> positions_;
    MeanElements elements_;
    double firstTime_ = 0.0;
    double step_ = 0.0;
};
