#pragma once
// The sets of centre kinds a view takes (ViewBase::SetCenterKinds): any kind,
// or only places on the Earth, for a view that looks up from its centre and
// has no use for an object there.

#include "model/instances/ViewCenter.h"

#include <cstdint>

namespace center_kinds {

inline constexpr int32_t kAny = ViewCenter::kTrackableObject | ViewCenter::kDatabaseObserver |
                                ViewCenter::kFixedPosition | ViewCenter::kNamedObserver;
inline constexpr int32_t kPlaces = ViewCenter::kDatabaseObserver | ViewCenter::kFixedPosition |
                                   ViewCenter::kNamedObserver;

} // namespace center_kinds
