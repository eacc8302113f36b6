#pragma once
// One AVI file written frame by frame on FFmpeg (the "avi" muxer, one video
// stream), with the encoder that the compression options name: the movie
// module's writer (MovieModule.h). Frames come as
// the caller's bottom-up rows (stride x height bytes, 32 or 24 bits per pixel,
// blue first; 8-bit grey palette indices for uncompressed files only);
// uncompressed files keep 24 and 32 bits bottom-up as BI_RGB does, every other
// form is turned upright, so players show them the right way up.
//
// Failures are reported to the message log (model/core/Report.h) naming the file.
// Threads: one writer is used by one recording thread; it copies the options
// it records with at Open, under their lock.

#include "ui/video/AviCompressionOptions.h"
#include "ui/video/MovieModule.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class AviWriter final : public MovieFileWriter {
public:
    // Records with a copy of the application's options taken at Open.
    explicit AviWriter(std::string path);
    // Records with these options (copied at Open).
    AviWriter(std::string path, const AviCompressionOptions& options);
    ~AviWriter() override;
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file and its video stream: rate = acceleration x 1,000,000 /
    // frame period over a scale of 1000 (64-bit, at least 1, at most 2^31 - 1).
    bool Open(int framePeriodMs, int acceleration) override;
    // Opens the encoder for frames of that size; the HRESULT-like result is 0
    // on success (S_OK), nonzero otherwise.
    bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) override;
    // One frame of stride x height bytes at the next position.
    bool WriteFrame(const void* bytes, int64_t byteCount) override;
    // Drains the encoder, writes the index and trailer, frees everything. Any
    // number of times.
    void Close() override;

    const std::string& Path() const { return path_; }
    // The stream's declared rate (frames per 1000 s) after Open.
    int32_t Rate() const { return rate_; }
    // The FourCC of the encoder in use after Open ("DIB " when it fell back).
    std::string CompressorFourCC() const;

    // Tests: the file size at which frames are refused (2,147,483,647 by default).
    void SetMaximumFileBytesForTest(int64_t bytes) { maximumBytes_ = bytes; }

    // The stream rate for a frame period and acceleration (the Open formula).
    static int32_t StreamRate(int framePeriodMs, int acceleration);

private:
    struct Ffmpeg;
    bool WritePackets(bool draining);
    void ReportWriteFailed();
    void ApplyParameters(void* dictionary);

    std::string path_;
    std::optional<AviCompressionOptions> givenOptions_;
    AviCompressionOptions options_;
    std::unique_ptr<Ffmpeg> ff_;
    int32_t rate_ = 0;
    int64_t nextFrame_ = 0;
    int64_t maximumBytes_ = 2147483647;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
};
