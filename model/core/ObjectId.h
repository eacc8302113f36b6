#pragma once
// 32-bit identifiers that name any object a view, list, drag or the clipboard
// refers to: bits 30-31 the kind (01 satellite, 10 observer, 11 solar-system
// body), bits 22-29 a sub-index for list rows, bits 0-21 the index (catalogue
// number, observer id or NAIF id). All ones means no object.

#include <array>
#include <cstddef>
#include <cstdint>

using ObjectId = uint32_t;

inline constexpr ObjectId kNoObjectId = 0xFFFFFFFFu;
inline constexpr uint32_t kObjectIdIndexMask = 0x003FFFFFu;
inline constexpr uint32_t kObjectIdSubIndexMask = 0x3FC00000u;
inline constexpr uint32_t kObjectIdKindMask = 0xC0000000u;

constexpr ObjectId MakeSatelliteId(uint32_t index) { return (index & kObjectIdIndexMask) | 0x40000000u; }
constexpr ObjectId MakeObserverId(uint32_t index) { return (index & kObjectIdIndexMask) | 0x80000000u; }
constexpr ObjectId MakeSPICEBodyId(uint32_t index) { return (index & kObjectIdIndexMask) | 0xC0000000u; }

constexpr uint32_t GetIdIndex(ObjectId id) { return id & kObjectIdIndexMask; }
constexpr uint32_t GetIdSubIndex(ObjectId id) { return (id >> 22) & 0xFFu; }
// ORs the sub-index in: the id must carry none yet and subIndex must be 0-255.
constexpr ObjectId SetIdSubIndex(ObjectId id, uint32_t subIndex) { return id | (subIndex << 22); }
constexpr ObjectId ClearIdSubIndex(ObjectId id) { return id & ~kObjectIdSubIndexMask; }

constexpr bool IsSatelliteId(ObjectId id) { return id != kNoObjectId && (id & kObjectIdKindMask) == 0x40000000u; }
constexpr bool IsObserverId(ObjectId id) { return id != kNoObjectId && (id & kObjectIdKindMask) == 0x80000000u; }
constexpr bool IsSPICEBodyId(ObjectId id) { return id != kNoObjectId && (id & kObjectIdKindMask) == 0xC0000000u; }
constexpr bool IsTrackableId(ObjectId id) { return IsSatelliteId(id) || IsSPICEBodyId(id); }

// The nine clipboard and drag-and-drop formats, in registration order.
enum class ClipboardFormat : int {
    Satellite,
    Observer,
    SpiceBody,
    SatelliteInstance,
    TrackableInstance,
    ObserverInstance,
    SpiceBodyInstance,
    ObserverDatabase,
    HorizonMask,
};

inline constexpr std::array<const char*, 9> kClipboardFormatNames = {
    "SATELLITE",           "OBSERVER",          "SPICE_BODY",          "SATELLITE_INSTANCE", "TRACKABLE_INSTANCE",
    "OBSERVER_INSTANCE", "SPICE_BODY_INSTANCE", "OBSERVER_DATABASE", "HORIZON_MASK",
};

constexpr const char* ClipboardFormatName(ClipboardFormat format)
{
    return kClipboardFormatNames[static_cast<size_t>(format)];
}
