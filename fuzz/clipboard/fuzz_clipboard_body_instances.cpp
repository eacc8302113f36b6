// SPICE_BODY_INSTANCE records: keys in 1..0x3FFFFF, one per 47 bytes at most,
// and every record read writes back to the 43 bytes it came from (flags
// written as 0 or 1).
#include "model/instances/ClipboardFormats.h"
#include "model/instances/SPICEBodyInstance.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kRecord = 4 + TrackableObjectInstance::kStreamRecordSize; // key and record
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    ClipboardData offered;
    offered.Put(ClipboardFormat::SpiceBodyInstance, payload);
    const std::vector<uint32_t> keys = GetSPICEBodiesFromData(offered);
    if (keys.size() > size / kRecord)
        std::abort();
    const auto records = SPICEBodyInstanceGroup::ParseDragData(payload);
    if (records.size() != keys.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].first != keys[i] || keys[i] < 1 || keys[i] > kMaxClipboardId)
            std::abort();
        std::vector<uint8_t> again;
        records[i].second->WriteToStream(again);
        if (again.size() != TrackableObjectInstance::kStreamRecordSize)
            std::abort();
    }
    // Records are fixed-size: with every key in range, record k sits at
    // k x kRecord and writes back byte for byte but for its flags.
    bool allKept = true;
    size_t whole = size / kRecord;
    for (size_t k = 0; k < whole; ++k) {
        uint32_t key = 0;
        std::memcpy(&key, data + k * kRecord, 4);
        allKept = allKept && key >= 1 && key <= kMaxClipboardId;
    }
    if (allKept) {
        if (records.size() != whole)
            std::abort();
        for (size_t k = 0; k < whole; ++k) {
            std::vector<uint8_t> again;
            records[k].second->WriteToStream(again);
            std::vector<uint8_t> original(data + k * kRecord + 4, data + (k + 1) * kRecord);
            // DISPLAY, DISPLAYLABEL and OPAQUE: any byte but 0 is set, written as 1.
            for (const size_t flag : {8u, 9u, 14u})
                original[flag] = original[flag] != 0 ? 1 : 0;
            if (again != original)
                std::abort();
        }
    }
    return 0;
}
