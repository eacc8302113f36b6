#pragma once
// One reader over the fuzzer's bytes, with a sink that checks what reaches it.

#include "model/acquisition/GPDataReaders.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

template <class Reader>
int FuzzReader(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int stored = 0;
    Reader reader([&stored](const OrbitMeanElementsMessageNameId& record) {
        // Only valid records with a catalogue number may reach a sink.
        if (!record.IsValid() || record.noradCatId == -1)
            std::abort();
        ++stored;
        return (stored & 1) != 0;
    });
    reader.ParseText(text);
    if (reader.GetReadCount() != stored || reader.GetUpdatedCount() > stored)
        std::abort();
    return 0;
}
