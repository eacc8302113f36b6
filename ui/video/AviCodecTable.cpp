/*
 * Maps each FourCC to an encoder name and the options that encoder uses, and asks the movie module
 * which of them can be recorded. The table itself is fixed and readable without the module;
 * availability and long names go through movie_module::Get, whose null result each caller handles.
 */
#include "ui/video/AviCodecTable.h"

#include "ui/video/AviCompressionOptions.h"
#include "ui/video/MovieModule.h"

const std::vector<AviCodecEntry>& AviCodecTable() {
    // Built once and never changed, so the pointers FindAviCodec returns stay valid until static
    // objects are destroyed at exit.
    static const std::vector<AviCodecEntry> table = {
        {"DIB ", "rawvideo", false, false, false},
        {"MJPG", "mjpeg", true, false, false},
        {"FMP4", "mpeg4", true, true, true},
        {"MP42", "msmpeg4v2", true, true, true},
        {"MP43", "msmpeg4", true, true, true},
        {"HFYU", "huffyuv", false, false, false},
        {"FFV1", "ffv1", false, true, false},
        {"ULRG", "utvideo", false, false, false},
        {"ZMBV", "zmbv", false, true, false},
        {"cvid", "cinepak", false, true, false},
        {"CRAM", "msvideo1", false, true, false},
        {"MPNG", "png", false, false, false},
        {"H264", "libx264", true, true, true},
    };
    return table;
}

const AviCodecEntry* FindAviCodec(uint32_t fourCC) {
    // The whole code must match, including the trailing space of "DIB ".
    for (const AviCodecEntry& entry : AviCodecTable())
        if (FourCCFromText(entry.fourCC) == fourCC)
            return &entry;
    return nullptr;
}

bool AviCodecAvailable(const AviCodecEntry& entry) {
    const MovieModule* module = movie_module::Get();
    return module && module->CodecAvailable(entry);
}

std::vector<AviCodecEntry> AvailableAviCodecs() {
    std::vector<AviCodecEntry> available;
    const MovieModule* module = movie_module::Get();
    if (!module)
        return available;
    // Copies keep the table's order, which puts uncompressed first in the chooser.
    for (const AviCodecEntry& entry : AviCodecTable())
        if (module->CodecAvailable(entry))
            available.push_back(entry);
    return available;
}

std::string AviCodecLongName(const AviCodecEntry& entry) {
    const MovieModule* module = movie_module::Get();
    return module ? module->CodecLongName(entry) : std::string(entry.encoderName);
}
