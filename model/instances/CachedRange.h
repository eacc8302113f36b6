#pragma once
// An object's range and range rate from an observer, through its instance's
// cached record: the views that show them (the textual values, the tracking
// status table) compute each one once per observer, date and epoch.

#include "model/astro/GeodeticPosition.h"
#include "model/objects/TrackableObject.h"

class TrackableObjectInstance;

// The cached record while TrackableObjectInstance::GetCachedPosition holds
// it for this observer, date and element-set epoch, else computed now
// (TrackableObject::GetRangeRate) and stored as the cached record. False,
// the cache left as it was, when it cannot be computed. Any thread; the
// computation runs outside every lock of the instance.
bool GetOrComputeRange(TrackableObjectInstance& instance, TrackableObject& object, const GeodeticPosition& observer,
                       double julianDate, RangeInformation& range);
