/*
 * Writes bottom-up picture rows into an AVI file through FFmpeg, in the order Open, SetFormat,
 * WriteFrame for each picture, Close. Open picks the encoder and creates the stream; SetFormat
 * settles the pixel format, opens the encoder and writes the header. WriteFrame passes the rows to
 * the encoder, whose packets WritePackets collects, measures against the size limit and writes.
 * Raw() splits the path: uncompressed frames go in without conversion, the others through the
 * scaler.
 */
#include "ui/video/AviWriter.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "ui/video/AviCodecTable.h"
#include "ui/video/AviMovieModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int32_t kSOk = 0;
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057);
constexpr uint32_t kDefaultQuality = 0xFFFFFFFF;
constexpr size_t kLongestParameter = 256;
// Each AVI chunk: its 8-byte header, and a 16-byte entry in the index at Close.
constexpr int64_t kChunkOverhead = 8 + 16;

// Text of nothing but blanks gives an empty string. A newline is not trimmed, as ApplyParameters
// has already split on it.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// Owns the FFmpeg objects, so resetting ff_ frees them at whatever stage Open or SetFormat
// stopped. The stream belongs to format, and codec and entry are borrowed, so the destructor
// leaves those three alone.
struct AviWriter::Ffmpeg {
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    const AVCodec* codec = nullptr;
    const AviCodecEntry* entry = nullptr;
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* converted = nullptr;
    AVFrame* wrapped = nullptr;
    AVPacket* packet = nullptr;
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
    bool headerWritten = false;
    uint32_t greyPalette[256] = {};

    bool Raw() const { return entry && std::strcmp(entry->encoderName, "rawvideo") == 0; }

    ~Ffmpeg() {
        sws_freeContext(scaler);
        av_frame_free(&converted);
        av_frame_free(&wrapped);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        // The output is closed first, because avformat_free_context does not close it.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

AviWriter::AviWriter(std::string path) : path_(std::move(path)) {}

AviWriter::AviWriter(std::string path, const AviCompressionOptions& options)
    : path_(std::move(path)), givenOptions_(options) {}

AviWriter::~AviWriter() {
    Close();
}

// The division drops the fraction: 40 ms at acceleration 1 gives 25000, which is 25 frames a
// second over the scale of 1000, and 33 ms gives 30303. The lower clamp keeps the rate from
// becoming a zero denominator in the time base.
int32_t AviWriter::StreamRate(int framePeriodMs, int acceleration) {
    if (framePeriodMs <= 0)
        return 1;
    // 64 bits: the product passes 2^31 from an acceleration of 2,148 at 1 ms.
    const int64_t rate = static_cast<int64_t>(acceleration) * 1000000 / framePeriodMs;
    return static_cast<int32_t>(std::clamp<int64_t>(rate, 1, INT32_MAX));
}

// Names the encoder that Open settled on, which may differ from the one asked for; empty before
// Open and after Close.
std::string AviWriter::CompressorFourCC() const {
    return ff_ && ff_->entry ? ff_->entry->fourCC : std::string();
}

bool AviWriter::Open(int framePeriodMs, int acceleration) {
    // Finishes an earlier file first, so one writer can be opened again.
    Close();
    if (framePeriodMs < 1 || acceleration < 1) {
        ReportError(FormatStringId(IDS_AVI_BAD_TIMING, path_.c_str()));
        return false;
    }
    // Taken once here, so a later change of the application's options does not reach this
    // recording.
    options_ = givenOptions_ ? *givenOptions_ : ApplicationCompressionOptionsCopy();
    rate_ = StreamRate(framePeriodMs, acceleration);

    ff_ = std::make_unique<Ffmpeg>();
    if (avformat_alloc_output_context2(&ff_->format, nullptr, "avi", path_.c_str()) < 0 || !ff_->format) {
        ReportError(FormatStringId(IDS_AVI_OPEN_FAILED, path_.c_str()));
        Close();
        return false;
    }
    if (avio_open(&ff_->format->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0) {
        ReportError(FormatStringId(IDS_AVI_OPEN_FAILED, path_.c_str()));
        Close();
        return false;
    }

    const uint32_t handler = options_.Record().handler;
    const AviCodecEntry* entry = FindAviCodec(handler);
    // The table's first entry is the fallback and is not tested itself: if its encoder is missing
    // too, codec stays null, no stream is made and Open fails below.
    if (!entry || !EncoderAvailable(*entry)) {
        ReportWarning(FormatStringId(IDS_AVI_CODEC_MISSING, FourCCText(handler).c_str()));
        entry = &AviCodecTable().front();
    }
    ff_->entry = entry;
    ff_->codec = avcodec_find_encoder_by_name(entry->encoderName);
    ff_->stream = ff_->codec ? avformat_new_stream(ff_->format, nullptr) : nullptr;
    if (!ff_->stream) {
        // avio_open has already created the file, so it is removed again, after Close has let go
        // of it.
        Close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        return false;
    }
    ff_->stream->time_base = AVRational{1000, rate_};
    return true;
}

// The argument is an AVDictionary**, passed as void* so that the header needs no FFmpeg types.
// Flags of 0 let a new value replace an old one, so a line "crf=18" overrides the value SetFormat
// derived from the quality, and of two lines with the same key the later wins.
void AviWriter::ApplyParameters(void* dictionary) {
    auto** dict = static_cast<AVDictionary**>(dictionary);
    const std::vector<uint8_t> bytes = options_.ParameterBytes();
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    // When no newline is left, end is the text's size and start becomes size + 1, which ends the
    // loop. Text that ends in a newline gives one last empty line, skipped below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        // Only the first '=' splits, so "a=b=c" sets a to "b=c". A faulty line is reported and
        // skipped while the others still apply; a tab inside a line or any non-ASCII byte makes it
        // faulty.
        const size_t equals = line.find('=');
        const bool printable = std::all_of(line.begin(), line.end(),
                                           [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
        if (equals == std::string::npos || equals == 0 || line.size() > kLongestParameter || !printable) {
            ReportWarning(FormatStringId(IDS_AVI_BAD_PARAMETER, line.substr(0, 64).c_str()));
            continue;
        }
        av_dict_set(dict, Trimmed(line.substr(0, equals)).c_str(), Trimmed(line.substr(equals + 1)).c_str(), 0);
    }
}

bool AviWriter::SetFormat(int width, int height, int bitsPerPixel, int32_t& result) {
    result = kSOk;
    if (!ff_ || !ff_->stream)
        return false;
    // 8-bit frames are palette indices, which only the uncompressed form keeps.
    const bool supportedBits = bitsPerPixel == 32 || bitsPerPixel == 24 || (bitsPerPixel == 8 && ff_->Raw());
    // Once an encoder has been allocated, even by a call that failed later, a further call is
    // refused until the file is opened again.
    if (ff_->encoder || width <= 0 || height <= 0 || !supportedBits) {
        result = kEInvalidArg;
        ReportWriteFailed();
        return false;
    }
    width_ = width;
    height_ = height;
    bits_ = bitsPerPixel;
    ff_->sourceFormat = bitsPerPixel == 32 ? AV_PIX_FMT_BGRA : bitsPerPixel == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_PAL8;

    AVCodecContext* encoder = avcodec_alloc_context3(ff_->codec);
    ff_->encoder = encoder;
    if (!encoder) {
        result = kEFail;
        ReportWriteFailed();
        return false;
    }
    AVRational timeBase{1000, rate_};
    // Brings 1000/25000 down to 1/25. Some encoders limit the denominator (MPEG-4 to 65535), so a
    // rate of 100000 is usable only as 1/100.
    av_reduce(&timeBase.num, &timeBase.den, timeBase.num, timeBase.den, INT_MAX);
    encoder->width = width;
    encoder->height = height;
    encoder->time_base = timeBase;
    encoder->framerate = av_inv_q(timeBase);
    // Raw frames keep the caller's format. Otherwise the encoder's closest match to the source is
    // taken, where the 0 says that alpha need not survive.
    if (ff_->Raw())
        encoder->pix_fmt = ff_->sourceFormat;
    else if (ff_->codec->pix_fmts)
        encoder->pix_fmt = avcodec_find_best_pix_fmt_of_list(ff_->codec->pix_fmts, ff_->sourceFormat, 0, nullptr);
    else
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;

    AVDictionary* parameters = nullptr;
    const AviCompressOptionsRecord record = options_.Record();
    const AviCodecEntry& entry = *ff_->entry;
    // Any other quality above 10000 is ignored like the default mark. At 7500, libx264 gets 51 -
    // 38.25 = 12.75 and the others get 31 - 22 = 9, as the integer division cuts 22.5 to 22.
    if (entry.usesQuality && record.quality != kDefaultQuality && record.quality <= 10000) {
        if (std::strcmp(entry.encoderName, "libx264") == 0) {
            // Constant rate factor: 51 (worst) at quality 0 down to 0 at 10000.
            const double crf = 51.0 - 51.0 * record.quality / 10000.0;
            av_dict_set(&parameters, "crf", std::to_string(crf).c_str(), 0);
        } else {
            // The MPEG family's quantiser: 31 (worst) at quality 0 down to 1 at 10000.
            const int q = 31 - static_cast<int>(record.quality) * 30 / 10000;
            // FFmpeg expects a fixed quantiser in lambda units, hence the factor; without the flag
            // the encoder would not work at constant quality.
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = FF_QP2LAMBDA * q;
        }
    }
    if (entry.usesKeyFrames && (record.flags & avi_flags::kKeyFrames) && record.keyFrameEvery > 0)
        encoder->gop_size = static_cast<int>(std::min<uint32_t>(record.keyFrameEvery, INT_MAX));
    // Bytes become bits: 250,000 gives 2,000,000. The product is 64-bit because large rates would
    // overflow 32 bits.
    if (entry.usesDataRate && (record.flags & avi_flags::kDataRate) && record.bytesPerSecond > 0)
        encoder->bit_rate = static_cast<int64_t>(record.bytesPerSecond) * 8;
    ApplyParameters(&parameters);

    // avcodec_open2 removes the entries it recognises, so those left over are unknown to the
    // encoder. They are reported but do not stop the recording.
    const int opened = avcodec_open2(encoder, ff_->codec, &parameters);
    for (const AVDictionaryEntry* unused = av_dict_get(parameters, "", nullptr, AV_DICT_IGNORE_SUFFIX); unused;
         unused = av_dict_get(parameters, "", unused, AV_DICT_IGNORE_SUFFIX))
        ReportWarning(FormatStringId(IDS_AVI_BAD_PARAMETER, (std::string(unused->key) + "=" + unused->value).c_str()));
    av_dict_free(&parameters);
    if (opened < 0 || avcodec_parameters_from_context(ff_->stream->codecpar, encoder) < 0) {
        result = kEFail;
        ReportWriteFailed();
        return false;
    }
    // Only a hint: avformat_write_header may choose another time base, which is why WritePackets
    // rescales to the one the stream then has.
    ff_->stream->time_base = timeBase;
    // These changes to codecpar come after avcodec_parameters_from_context, which would overwrite
    // them, and before the header, which is written from them.
    if (!ff_->Raw()) {
        // The FourCC of the options, where the muxer would pick its own first
        // tag (MSVC for CRAM).
        ff_->stream->codecpar->codec_tag = FourCCFromText(entry.fourCC);
    } else {
        // Uncompressed rows stay bottom-up: the muxer then declares a positive
        // height, as BI_RGB frames have, and drops the marker from the header.
        static const char kBottomUp[] = "BottomUp";
        AVCodecParameters* parameters = ff_->stream->codecpar;
        // Palette frames go top-down: with the marker, the muxer's palette
        // breaks the header.
        if (bitsPerPixel > 8)
            parameters->extradata = static_cast<uint8_t*>(av_mallocz(sizeof kBottomUp + AV_INPUT_BUFFER_PADDING_SIZE));
        // The size counts the terminating zero, which is part of the marker the muxer compares.
        // The memory comes from FFmpeg's allocator because avformat_free_context frees it.
        if (parameters->extradata) {
            std::memcpy(parameters->extradata, kBottomUp, sizeof kBottomUp);
            parameters->extradata_size = sizeof kBottomUp;
        }
        parameters->codec_tag = 0;
        parameters->bits_per_coded_sample = bitsPerPixel;
    }
    if (avformat_write_header(ff_->format, nullptr) < 0) {
        result = kEFail;
        ReportWriteFailed();
        return false;
    }
    // From here on Close writes a trailer, even if an allocation below fails.
    ff_->headerWritten = true;

    // Palette entries are 32-bit words of alpha, red, green and blue: index 0x80 becomes
    // 0xFF808080, an opaque mid grey.
    for (uint32_t i = 0; i < 256; ++i)
        ff_->greyPalette[i] = 0xFF000000u | i << 16 | i << 8 | i;
    ff_->packet = av_packet_alloc();
    ff_->wrapped = av_frame_alloc();
    if (!ff_->Raw()) {
        ff_->scaler = sws_getContext(width, height, ff_->sourceFormat, width, height, encoder->pix_fmt,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
        ff_->converted = av_frame_alloc();
        // av_frame_get_buffer sizes the planes from these three fields, so they are set before it
        // runs.
        if (ff_->converted) {
            ff_->converted->format = encoder->pix_fmt;
            ff_->converted->width = width;
            ff_->converted->height = height;
        }
        if (!ff_->scaler || !ff_->converted || av_frame_get_buffer(ff_->converted, 0) < 0) {
            result = kEFail;
            ReportWriteFailed();
            return false;
        }
    }
    if (!ff_->packet || !ff_->wrapped) {
        result = kEFail;
        ReportWriteFailed();
        return false;
    }
    return true;
}

bool AviWriter::WriteFrame(const void* bytes, int64_t byteCount) {
    if (!ff_ || !ff_->headerWritten || !ff_->packet)
        return false;
    // Taken before the checks, so a rejected frame still uses up its position and later frames
    // keep their time.
    const int64_t position = nextFrame_++;
    const int64_t rowBytes = static_cast<int64_t>(width_) * (bits_ / 8);
    if (!bytes || byteCount < rowBytes * height_) {
        ReportWriteFailed();
        return false;
    }
    // The caller's row padding is found from the total: 101 pixels of 24 bits need 303 bytes, and
    // 15,200 bytes for 50 rows give a stride of 304.
    const int64_t stride = byteCount / height_;
    // FFmpeg's line sizes are int.
    if (stride > INT_MAX) {
        ReportWriteFailed();
        return false;
    }
    const auto* rows = static_cast<const uint8_t*>(bytes);

    AVFrame* frame = nullptr;
    if (ff_->Raw()) {
        // Stored as given: bottom-up rows, as the stream's header declares.
        frame = ff_->wrapped;
        // This frame borrows the caller's rows and holds no buffer reference, so
        // avcodec_send_frame copies the pixels and av_frame_unref frees nothing of the caller's.
        av_frame_unref(frame);
        frame->format = ff_->sourceFormat;
        frame->width = width_;
        frame->height = height_;
        frame->data[0] = const_cast<uint8_t*>(rows);
        frame->linesize[0] = static_cast<int>(stride);
        if (ff_->sourceFormat == AV_PIX_FMT_PAL8) {
            // Starting at the last row with a negative stride walks the bottom-up rows from the
            // top of the picture down.
            frame->data[0] = const_cast<uint8_t*>(rows + stride * (height_ - 1));
            frame->linesize[0] = -static_cast<int>(stride);
            // The caller gives indices only: a grey ramp stands for the palette.
            frame->data[1] = reinterpret_cast<uint8_t*>(ff_->greyPalette);
            frame->linesize[1] = 0;
        }
    } else {
        frame = ff_->converted;
        // The encoder may still hold a reference to the previous picture; the frame then gets a
        // new buffer, so that scaling does not overwrite a queued picture.
        if (av_frame_make_writable(frame) < 0) {
            ReportWriteFailed();
            return false;
        }
        // From the last row upwards: the encoder gets the picture upright.
        const uint8_t* source[4] = {rows + stride * (height_ - 1), nullptr, nullptr, nullptr};
        const int sourceStride[4] = {-static_cast<int>(stride), 0, 0, 0};
        sws_scale(ff_->scaler, source, sourceStride, 0, height_, frame->data, frame->linesize);
    }
    // One unit of the encoder's time base is one frame, so the frame number serves as its
    // timestamp.
    frame->pts = position;
    const int sent = avcodec_send_frame(ff_->encoder, frame);
    if (ff_->Raw()) {
        // The caller's rows are borrowed for this call only, so the reused frame must not go on
        // pointing at them.
        frame->data[0] = nullptr;
        frame->data[1] = nullptr;
        av_frame_unref(frame);
    }
    if (sent < 0) {
        ReportWriteFailed();
        return false;
    }
    return WritePackets(false);
}

// Collects everything the encoder has ready before writing any of it, so the size limit accepts or
// refuses the packets of one call together. An encoder that delays its output may give none yet,
// which counts as success.
bool AviWriter::WritePackets(bool draining) {
    std::vector<AVPacket*> ready;
    int received = 0;
    while ((received = avcodec_receive_packet(ff_->encoder, ff_->packet)) >= 0) {
        av_packet_rescale_ts(ff_->packet, ff_->encoder->time_base, ff_->stream->time_base);
        ff_->packet->stream_index = ff_->stream->index;
        // The clone keeps the data when the shared packet is reused. A failed clone is null, which
        // the write loop below turns into a failure.
        ready.push_back(av_packet_clone(ff_->packet));
        av_packet_unref(ff_->packet);
    }
    auto freeReady = [&ready] {
        for (AVPacket*& packet : ready)
            av_packet_free(&packet);
    };
    // EAGAIN means that the encoder wants another frame, the normal end of the loop. End of stream
    // is normal only while draining.
    const bool failed = received != AVERROR(EAGAIN) && !(draining && received == AVERROR_EOF);
    int64_t pending = 0;
    for (const AVPacket* packet : ready)
        pending += (packet ? packet->size : 0) + kChunkOverhead;
    // A packet of 1,000 bytes counts as 1,024 on top of the current position. Landing exactly on
    // the limit is still allowed.
    if (!failed && avio_tell(ff_->format->pb) + pending > maximumBytes_) {
        freeReady();
        ReportWarning(FormatStringId(IDS_AVI_MAXIMUM_SIZE, path_.c_str()));
        return false;
    }
    bool written = !failed;
    // av_write_frame leaves the packet with its caller, so freeReady releases them all, written or
    // not. After the first failure the rest are skipped.
    for (AVPacket* packet : ready)
        if (written && (!packet || av_write_frame(ff_->format, packet) < 0))
            written = false;
    freeReady();
    // Output is buffered, so a failed disk write may show up only in this field and not in
    // av_write_frame's result.
    if (written && ff_->format->pb->error < 0)
        written = false;
    if (!written)
        ReportWriteFailed();
    return written;
}

void AviWriter::ReportWriteFailed() {
    ReportError(FormatStringId(IDS_AVI_WRITE_FAILED, path_.c_str()));
}

void AviWriter::Close() {
    if (ff_) {
        if (ff_->headerWritten) {
            // A null frame makes the encoder give up the pictures it still holds; they must be in
            // the file before the trailer, which writes the index. The trailer follows even if
            // this fails, so frames already written are still indexed.
            if (ff_->encoder && ff_->packet && avcodec_send_frame(ff_->encoder, nullptr) >= 0)
                WritePackets(true);
            av_write_trailer(ff_->format);
        }
        ff_.reset();
    }
    // Timestamps of the next file start at 0 again.
    nextFrame_ = 0;
}
