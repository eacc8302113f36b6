// OBSERVER_INSTANCE records: ids in 1..0x3FFFFF, at most one per 19 bytes,
// and the records read write back to the same bytes.
#include "model/core/ClipboardBytes.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/ObserverInstance.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    ClipboardData offered;
    offered.Put(ClipboardFormat::ObserverInstance, payload);
    const std::vector<uint32_t> ids = GetObserversFromData(offered);
    // Each record takes a 4-byte id plus the fixed style record, so more ids than whole records in
    // the input means the reader made some up.
    if (ids.size() > size / (4 + ObserverInstance::kStreamRecordSize))
        std::abort();
    for (const uint32_t id : ids) {
        if (id < 1 || id > kMaxClipboardId)
            std::abort();
    }
    const auto records = ObserverInstanceGroup::ParseDragData(payload);
    // The sizes must agree before the loop below uses one index for both lists.
    if (records.size() != ids.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].first != ids[i])
            std::abort();
        CSharedPtr<ObserverInstance> instance(new ObserverInstance());
        // The parser returns bare styles, so an instance is needed to write one out.
        instance->SetStyle(records[i].second);
        std::vector<uint8_t> record;
        instance->WriteToStream(record);
        size_t offset = 0;
        // Reading into a fresh instance ensures the compared style comes from the written bytes,
        // not from the first instance.
        CSharedPtr<ObserverInstance> again(new ObserverInstance());
        if (!again->ReadFromStream(record, offset) || !(again->GetStyle() == records[i].second))
            std::abort();
    }
    return 0;
}
