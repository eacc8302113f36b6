/*
 * Puts AviWriter and FFmpeg's encoder lookups behind the MovieModule interface, through one
 * stateless object that is built on first use.
 */
#include "ui/video/AviMovieModule.h"

#include "ui/video/AviWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

class AviModule final : public MovieModule {
public:
    std::unique_ptr<MovieFileWriter> CreateWriter(const std::string& path) const override {
        return std::make_unique<AviWriter>(path);
    }
    bool CodecAvailable(const AviCodecEntry& entry) const override { return EncoderAvailable(entry); }
    std::string CodecLongName(const AviCodecEntry& entry) const override {
        const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoderName);
        return codec && codec->long_name ? codec->long_name : entry.encoderName;
    }
};

} // namespace

const MovieModule& AviMovieModule() {
    static const AviModule module;
    return module;
}

// An encoder alone is not enough, as the AVI muxer must also accept its codec.
// avformat_query_codec gives 1 for yes, 0 for no and a negative value when it can't tell; only 1
// counts.
bool EncoderAvailable(const AviCodecEntry& entry) {
    const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoderName);
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    return codec && avi && avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}
