/*
 * Shares positions between copies until one is edited, and numbers the changes. Adding or removing
 * one position goes through Own, which makes the deque unshared and stamps the new revision before
 * the edit.
 */
#include "model/instances/PositionsInfoList.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_lastRevision{0};

} // namespace

void PositionsInfoList::Changed()
{
    // One counter serves all lists, so two separate changes never get the same number. Adding 1
    // keeps 0 for unchanged lists.
    revision_ = g_lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::deque<GeodeticPosition>& PositionsInfoList::Own()
{
    if (!positions_)
        positions_ = std::make_shared<std::deque<GeodeticPosition>>();
    else if (positions_.use_count() > 1)
        positions_ = std::make_shared<std::deque<GeodeticPosition>>(*positions_);
    Changed();
    return *positions_;
}

void PositionsInfoList::RemoveHead()
{
    if (!IsEmpty())
        Own().pop_front();
}

void PositionsInfoList::RemoveTail()
{
    if (!IsEmpty())
        Own().pop_back();
}

void PositionsInfoList::RemoveAll()
{
    if (!IsEmpty()) {
        // Drops this list's share only; copies keep theirs.
        positions_.reset();
        Changed();
    }
}

bool PositionsInfoList::GetPosition(int index, GeodeticPosition& position) const
{
    if (index < 0 || static_cast<size_t>(index) >= GetCount())
        return false;
    position = (*positions_)[static_cast<size_t>(index)];
    return true;
}

void PositionsInfoList::SetFirstTime(double julianDate)
{
    // NaN fails the first comparison and is ignored too.
    if (julianDate >= 0.0 && julianDate != firstTime_) {
        firstTime_ = julianDate;
        Changed();
    }
}

void PositionsInfoList::SetStep(double days)
{
    if (days != step_) {
        step_ = days;
        Changed();
    }
}

void PositionsInfoList::SetMeanElements(const MeanElements& elements)
{
    // Not compared, so equal elements also give a new revision.
    elements_ = elements;
    Changed();
}
