#pragma once
// What the AVI tests share: the message log caught in memory, frames of a
// moving pattern in the writer's bottom-up layout, and a file read back with
// libavformat.

#include "model/core/Notifications.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct LoggedMessage {
    MessageSeverity severity;
    std::string text;
};

// Catches the message log while it lives.
class CaughtLog {
public:
    CaughtLog();
    ~CaughtLog();
    std::vector<LoggedMessage> Messages() const;
    bool Has(MessageSeverity severity, const std::string& part) const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

// The colour of the picture's top-left corner in every frame (blue, green, red).
constexpr uint8_t kCornerB = 40, kCornerG = 60, kCornerR = 220;
// ... and its palette index in 8-bit frames (the writer's grey ramp).
constexpr uint8_t kCornerIndex = 100;

// One frame of width x height in bottom-up rows of bits/8 bytes per pixel
// (8 bits: palette indices),
// rows padded to 4 bytes: a fixed corner block and a square moving with index.
std::vector<uint8_t> PatternFrame(int width, int height, int bits, int index);
int64_t PatternStride(int width, int bits);

struct ReadBack {
    bool opened = false;
    int frames = 0; // decoded frames
    int width = 0;
    int height = 0;
    std::string codecName;
    std::string fourCC;
    int rateNum = 0; // the stream's declared frame rate
    int rateDen = 0;
    uint8_t cornerR = 0, cornerG = 0, cornerB = 0; // first frame, top-left pixel
};
ReadBack ReadAvi(const std::filesystem::path& path);

// ffprobe's view of the first video stream (codec_name, codec_tag_string,
// width, height, nb_read_frames, r_frame_rate), empty when it cannot run.
std::map<std::string, std::string> Ffprobe(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};
