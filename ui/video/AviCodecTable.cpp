#include "ui/video/AviCodecTable.h"

#include "ui/video/AviCompressionOptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

const std::vector<AviCodecEntry>& AviCodecTable() {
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
    for (const AviCodecEntry& entry : AviCodecTable())
        if (FourCCFromText(entry.fourCC) == fourCC)
            return &entry;
    return nullptr;
}

bool AviCodecAvailable(const AviCodecEntry& entry) {
    const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoderName);
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    return codec && avi && avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

std::vector<AviCodecEntry> AvailableAviCodecs() {
    std::vector<AviCodecEntry> available;
    for (const AviCodecEntry& entry : AviCodecTable())
        if (AviCodecAvailable(entry))
            available.push_back(entry);
    return available;
}

std::string AviCodecLongName(const AviCodecEntry& entry) {
    const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoderName);
    return codec && codec->long_name ? codec->long_name : entry.encoderName;
}
