#include "model/instances/PositionsInfoList.h"

void PositionsInfoList::RemoveHead()
{
    if (!positions_.empty())
        positions_.pop_front();
}

void PositionsInfoList::RemoveTail()
{
    if (!positions_.empty())
        positions_.pop_back();
}

bool PositionsInfoList::GetPosition(int index, GeodeticPosition& position) const
{
    if (index < 0 || static_cast<size_t>(index) >= positions_.size())
        return false;
    position = positions_[static_cast<size_t>(index)];
    return true;
}

void PositionsInfoList::SetFirstTime(double julianDate)
{
    if (julianDate >= 0.0)
        firstTime_ = julianDate;
}
