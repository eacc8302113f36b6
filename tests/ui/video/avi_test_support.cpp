/*
 * Supplies the AVI tests with known input and an outside check of the output. Generated frames go
 * into the writer under test, and the finished file is then decoded through libavformat or
 * described by the ffprobe program. Meanwhile a CaughtLog collects the log messages posted during
 * its lifetime, behind a mutex because a recording may post from a thread of its own. The frame
 * generator and the decoder are tied together by the corner block: it has a fixed colour and
 * place, so one sampled pixel shows both colour and orientation.
 */
#include "avi_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <random>

class CaughtLog::Sink final : public NotificationSink {
public:
    void Post(Notification notification) override {
        // Other notifications are dropped, since lParam is read below as a severity and that holds
        // for log messages alone.
        if (notification.message != UWM_LOG_MESSAGE)
            return;
        std::scoped_lock lock(mutex);
        messages.push_back({static_cast<MessageSeverity>(notification.lParam), notification.text});
    }
    mutable std::mutex mutex;
    std::vector<LoggedMessage> messages;
};

CaughtLog::CaughtLog() : sink_(std::make_shared<Sink>()) {
    AttachNotificationSink(sink_);
}

CaughtLog::~CaughtLog() {
    // This clears the sink and does not restore an earlier one, so two CaughtLog objects must not
    // overlap in time.
    AttachNotificationSink(nullptr);
}

std::vector<LoggedMessage> CaughtLog::Messages() const {
    // The list is copied under the lock, so callers can walk their copy while another thread keeps
    // posting.
    std::scoped_lock lock(sink_->mutex);
    return sink_->messages;
}

bool CaughtLog::Has(MessageSeverity severity, const std::string& part) const {
    for (const LoggedMessage& message : Messages())
        if (message.severity == severity && message.text.find(part) != std::string::npos)
            return true;
    return false;
}

int64_t PatternStride(int width, int bits) {
    // Rounds the row up to whole 32-bit words. For 321 pixels of 24 bits: 7704 bits + 31 = 7735, /
    // 32 = 241 words, * 4 = 964 bytes, one of them padding. Widening first keeps the product out
    // of int range trouble.
    return (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
}

std::vector<uint8_t> PatternFrame(int width, int height, int bits, int index) {
    const int pixelBytes = bits / 8;
    const int64_t stride = PatternStride(width, bits);
    std::vector<uint8_t> bytes(static_cast<size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y) {
        // Picture row y sits at memory row height - 1 - y.
        uint8_t* row = bytes.data() + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = row + static_cast<int64_t>(x) * pixelBytes;
            const bool corner = x < 32 && y < 32;
            // The square moves 3 pixels right per frame: x 40 to 79 at index 0, 55 to 94 at index
            // 5. It starts at row 60, so a picture 48 rows high shows none of it.
            const bool square = x >= 40 + index * 3 && x < 80 + index * 3 && y >= 60 && y < 100;
            if (pixelBytes == 1) {
                pixel[0] = corner ? kCornerIndex : square ? 250 : static_cast<uint8_t>(x + y);
                continue;
            }
            // Bytes run blue, green, red. The gradients wrap at 256: x + y = 300 is stored as 44.
            pixel[0] = corner ? kCornerB : square ? 250 : static_cast<uint8_t>(x + y);
            pixel[1] = corner ? kCornerG : square ? 250 : static_cast<uint8_t>(y * 2);
            pixel[2] = corner ? kCornerR : square ? 250 : static_cast<uint8_t>(x);
            if (pixelBytes == 4)
                pixel[3] = 255;
        }
    }
    return bytes;
}

ReadBack ReadAvi(const std::filesystem::path& path) {
    ReadBack result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return result;
    // A file without exactly one stream counts as not opened.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        avformat_close_input(&format);
        return result;
    }
    const AVStream* stream = format->streams[0];
    const AVCodecParameters* parameters = stream->codecpar;
    result.opened = true;
    result.width = parameters->width;
    result.height = parameters->height;
    result.codecName = avcodec_get_name(parameters->codec_id);
    // The tag's lowest byte is the first character. A zero tag gives four NUL characters, not an
    // empty string.
    for (int i = 0; i < 4; ++i)
        result.fourCC.push_back(static_cast<char>((parameters->codec_tag >> (8 * i)) & 0xFF));
    // The declared rate: the header's scale and rate became the time base.
    result.rateNum = stream->time_base.den;
    result.rateDen = stream->time_base.num;

    const AVCodec* decoderCodec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* decoder = decoderCodec ? avcodec_alloc_context3(decoderCodec) : nullptr;
    // On failure here opened stays true and frames stays 0, so a test that counts frames still
    // notices.
    if (!decoder || avcodec_parameters_to_context(decoder, parameters) < 0 ||
        avcodec_open2(decoder, decoderCodec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        return result;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto takeFrames = [&] {
        // One packet may yield no frame or several, so this reads until the decoder asks for more
        // input or reports its end.
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            if (result.frames++ == 0) {
                // The top-left pixel as RGB.
                uint8_t rgb[3] = {};
                uint8_t* target[4] = {rgb, nullptr, nullptr, nullptr};
                int targetStride[4] = {3, 0, 0, 0};
                SwsContext* scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                                    frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT,
                                                    nullptr, nullptr, nullptr);
                std::vector<uint8_t> picture(static_cast<size_t>(frame->width) * frame->height * 3);
                // sws_scale converts the whole picture, so the target is a full frame of RGB rows
                // without padding.
                target[0] = picture.data();
                targetStride[0] = frame->width * 3;
                if (scaler) {
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, targetStride);
                    sws_freeContext(scaler);
                    // A pixel inside the corner block, clear of its edge.
                    const uint8_t* pixel = picture.data() + (8 * frame->width + 8) * 3;
                    result.cornerR = pixel[0];
                    result.cornerG = pixel[1];
                    result.cornerB = pixel[2];
                }
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (avcodec_send_packet(decoder, packet) >= 0)
            takeFrames();
        av_packet_unref(packet);
    }
    // A null packet starts draining: frames the decoder still holds back come out in the last
    // takeFrames call.
    avcodec_send_packet(decoder, nullptr);
    takeFrames();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return result;
}

TempFolder::TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("skyvane-avi-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> Ffprobe(const std::filesystem::path& path) {
    std::map<std::string, std::string> fields;
    // The paths come from TempFolder: no quote can be in them.
    if (path.string().find('\'') != std::string::npos)
        return fields;
    // With -count_frames ffprobe decodes the stream, which is what fills nb_read_frames.
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,codec_tag_string,width,height,nb_read_frames,r_frame_rate "
                                "-of default=noprint_wrappers=1 '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return fields;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Splits at the first equals sign: "width=320" becomes fields["width"] = "320".
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            fields[text.substr(0, equals)] = text.substr(equals + 1);
    }
    pclose(pipe);
    return fields;
}
