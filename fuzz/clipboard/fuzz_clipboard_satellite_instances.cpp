// SATELLITE_INSTANCE records: numbers in 1..0x3FFFFF, at most one per record's
// least size, and every record read writes back to a record that reads to
// the same style.
#include "model/instances/ClipboardFormats.h"
#include "model/instances/SatelliteInstanceGroup.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    ClipboardData offered;
    offered.Put(ClipboardFormat::SatelliteInstance, payload);
    const std::vector<uint32_t> numbers = GetSatellitesFromData(offered);
    // Number, object record and the style's fixed part.
    if (numbers.size() > size / (4 + 43 + 14))
        std::abort();
    const auto records = SatelliteInstanceGroup::ParseDragData(payload);
    if (records.size() != numbers.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].first != numbers[i] || numbers[i] < 1 || numbers[i] > kMaxClipboardId)
            std::abort();
        std::vector<uint8_t> again;
        if (!records[i].second->WriteToStream(again))
            std::abort();
        CSharedPtr<SatelliteInstance> copy(new SatelliteInstance());
        size_t offset = 0;
        if (!copy->ReadFromStream(again, offset) || offset != again.size())
            std::abort();
        const auto style = copy->GetStyle();
        const auto want = records[i].second->GetStyle();
        if (style.styleTracks != want.styleTracks || style.lineFootprint != want.lineFootprint ||
            style.footprint != want.footprint || style.shadow != want.shadow)
            std::abort();
    }
    return 0;
}
