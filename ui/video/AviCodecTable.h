#pragma once
// Which FFmpeg encoder a compressor FourCC stands for, and which of the
// compression options it uses. One table for the writer and the chooser; what
// the linked encoders can record is asked of the movie module (MovieModule.h),
// loaded on first use.

#include <cstdint>
#include <string>
#include <vector>

struct AviCodecEntry {
    const char* fourCC;      // as stored in the options record
    const char* encoderName; // libavcodec's encoder name
    bool usesQuality;        // quality maps onto the encoder's scale
    bool usesKeyFrames;      // key frame every n maps onto the group size
    bool usesDataRate;       // bytes per second map onto the bit rate
};

const std::vector<AviCodecEntry>& AviCodecTable();
// The entry of a FourCC, or null when the table has none.
const AviCodecEntry* FindAviCodec(uint32_t fourCC);
// True when the movie module's libavcodec has the entry's encoder and the AVI
// muxer takes its codec; false without the module.
bool AviCodecAvailable(const AviCodecEntry& entry);
// libavcodec's descriptive name of the entry's encoder (its encoder name when
// it has none, or without the module).
std::string AviCodecLongName(const AviCodecEntry& entry);
// The table's entries that this build can record, uncompressed first; none
// without the module (its error reported).
std::vector<AviCodecEntry> AvailableAviCodecs();
