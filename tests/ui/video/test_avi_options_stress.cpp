// A recording thread copies the application's options at Open while the
// user-interface side assigns them: every copy is whole (run under ThreadSanitizer).
#include "avi_test_support.h"
#include "ui/video/AviWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(AviCompressionOptionsStress, RecordingsCopyWhileTheChooserAssigns) {
    AviCompressionOptions application;
    SetApplicationCompressionOptions(&application);
    TempFolder folder;
    CaughtLog log;
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        const auto frame = PatternFrame(32, 16, 32, 0);
        // Records until the assigning loop is done, but makes at least five attempts even if that
        // loop finishes first.
        for (int i = 0; !done.load() || i < 5; ++i) {
            AviWriter writer((folder.Path() / "stress.avi").string());
            if (!writer.Open(40, 1))
                continue;
            int32_t result = -1;
            if (writer.SetFormat(32, 16, 32, result))
                writer.WriteFrame(frame.data(), static_cast<int64_t>(frame.size()));
            // Every copy is one of the two records assigned below.
            const std::string fourCC = writer.CompressorFourCC();
            // A copy taken before the first assignment holds the reset value, which also reads
            // "DIB ".
            EXPECT_TRUE(fourCC == "DIB " || fourCC == "MJPG") << fourCC;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        // Even rounds assign MJPG with parameters such as "q=10", odd rounds "DIB " with none, so
        // handler and byte buffer change together and a torn copy has something to mix up.
        const std::string parameters = i % 2 ? "" : "q=" + std::to_string(i);
        AviCompressOptionsRecord record;
        record.handler = FourCCFromText(i % 2 ? "DIB " : "MJPG");
        record.quality = 5000;
        record.flags = avi_flags::kValid;
        record.parameters = parameters.empty() ? nullptr : parameters.data();
        record.parameterBytes = static_cast<uint32_t>(parameters.size());
        AviCompressionOptions chosen;
        chosen.Assign(record);
        EXPECT_TRUE(AssignApplicationCompressionOptions(chosen));
    }
    done = true;
    // The recorder must have ended before the options are unregistered, because they live on this
    // stack frame.
    recorder.join();
    SetApplicationCompressionOptions(nullptr);
    // With no application options registered there is nothing to assign to, and the call says so.
    EXPECT_FALSE(AssignApplicationCompressionOptions(AviCompressionOptions()));
}

} // namespace
