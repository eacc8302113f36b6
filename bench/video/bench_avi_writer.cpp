// Recording 600 frames of 1280 x 720 (32 bits, bottom-up) into an AVI file in
// a temporary folder, as a view's recording hands them to the writer.
//
// Goal: above 30 frames per second for MJPG on one core (the "frames/s"
// counter; run pinned, e.g. taskset -c 2).

#include <benchmark/benchmark.h>

#include "ui/video/AviWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 600;

// A frame with a moving bar over a gradient, so encoders have real work.
std::vector<uint8_t> Frame(int index) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* pixel = bytes.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
            const bool bar = (x + index * 4) % kWidth < 64;
            pixel[0] = bar ? 255 : static_cast<uint8_t>(x / 5);
            pixel[1] = bar ? 255 : static_cast<uint8_t>(y / 3);
            pixel[2] = static_cast<uint8_t>((x + y) / 8);
            pixel[3] = 255;
        }
    return bytes;
}

void RecordMovie(benchmark::State& state, const char* fourCC) {
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = FourCCFromText(fourCC);
    record.quality = 7500;
    record.flags = avi_flags::kValid;
    AviCompressionOptions options;
    options.Assign(record);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(Frame(i * 8));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("skyvane-bench-" + std::string(fourCC, 3) + ".avi");
    for (auto _ : state) {
        AviWriter writer(path.string(), options);
        int32_t result = 0;
        if (!writer.Open(40, 1) || !writer.SetFormat(kWidth, kHeight, 32, result)) {
            state.SkipWithError("the writer could not be opened");
            break;
        }
        for (int i = 0; i < kFrames; ++i) {
            const auto& frame = frames[static_cast<size_t>(i) % frames.size()];
            writer.WriteFrame(frame.data(), static_cast<int64_t>(frame.size()));
        }
        writer.Close();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK_CAPTURE(RecordMovie, Uncompressed, "DIB ")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(RecordMovie, MJPG, "MJPG")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(RecordMovie, FMP4, "FMP4")->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
