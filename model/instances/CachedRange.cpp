/*
 * Asks the instance's cache first and, on a miss, fills a fresh record and stores it, so that both
 * paths end in the same validity check and copy.
 */
#include "model/instances/CachedRange.h"

#include "model/instances/TrackableObjectInstance.h"

bool GetOrComputeRange(TrackableObjectInstance& instance, TrackableObject& object, const GeodeticPosition& observer,
                       double julianDate, RangeInformation& range)
{
    SystemTime epoch{};
    object.GetEpoch(epoch);
    CachedPositionRecord record;
    if (!instance.GetCachedPosition(observer, julianDate, record, epoch)) {
        RangeInformation computed;
        if (!object.GetRangeRate(julianDate, observer, computed) || !computed.valid)
            return false;
        record = CachedPositionRecord{};
        record.valid = true;
        record.julianDate = julianDate;
        record.observer = observer;
        record.range = computed;
        record.epoch = epoch;
        instance.SetCachedPosition(record);
    }
    // A record found in the cache is checked here too; the caller's range stays unwritten on every
    // false return.
    if (!record.valid || !record.range.valid)
        return false;
    range = record.range;
    return true;
}
