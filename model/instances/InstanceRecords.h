#pragma once
// The keyed instance records that the satellite and body instance formats
// carry: for each instance its key (little-endian uint32) and then the
// instance's own stream record.

#include "model/core/ClipboardBytes.h"
#include "model/instances/ClipboardFormats.h"
#include "model/core/SmartPtr.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// All of a group's instances; false (out untouched) when the group is empty or
// a record cannot be written.
template <typename Instance, typename Group>
bool BuildKeyedInstanceRecords(const Group& group, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> data;
    bool written = true;
    group.ForEach([&](uint32_t key, Instance& instance) {
        ByteWriter(data).PutUInt32(key);
        written = instance.WriteToStream(data) && written;
    });
    if (data.empty() || !written)
        return false;
    out = std::move(data);
    return true;
}

// Puts a group's records on the data source under format, when it is registered.
template <typename Instance, typename Group>
bool PutKeyedInstanceRecords(const Group& group, ClipboardData& data, ClipboardFormat format)
{
    if (!data.IsRegistered(format))
        return false;
    std::vector<uint8_t> payload;
    if (!BuildKeyedInstanceRecords<Instance>(group, payload))
        return false;
    return data.Put(format, std::move(payload));
}

// Reads records up to the first that cannot be read; keys outside
// 1..kMaxClipboardId are read past and left out.
template <typename Instance>
std::vector<std::pair<uint32_t, CSharedPtr<Instance>>> ParseKeyedInstanceRecords(std::span<const uint8_t> data)
{
    std::vector<std::pair<uint32_t, CSharedPtr<Instance>>> records;
    ByteReader reader(data);
    uint32_t key = 0;
    while (reader.ReadUInt32(key)) {
        CSharedPtr<Instance> scratch(new Instance());
        size_t offset = reader.Offset();
        if (!scratch->ReadFromStream(data, offset))
            break;
        reader.SetOffset(offset);
        if (key >= 1 && key <= kMaxClipboardId)
            records.emplace_back(key, std::move(scratch));
    }
    return records;
}
