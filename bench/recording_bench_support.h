#pragma once
// What the recording benchmarks share: a movie writer that only counts the
// frames, and the record dialog's answer of an immediate recording of 60
// frames at 1280 x 720, one second of view time apart.

#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/output/PictureOutput.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace recordbench {

class CountingWriter final : public PictureMovieWriter {
public:
    explicit CountingWriter(std::atomic<int>& frames) : frames_(frames) {}
    bool Open(int, int) override { return true; }
    bool SetFormat(int, int, int, int32_t& result) override
    {
        result = 0;
        return true;
    }
    bool WriteFrame(const void*, int64_t, double) override
    {
        ++frames_;
        return true;
    }
    void Close() override {}

private:
    std::atomic<int>& frames_;
};

class ImmediateMovieChoice final : public ViewExportDialogs {
public:
    bool ChooseMovie(ViewBase&, const QRect&, QString& path, SaveMovieOptions& options) override
    {
        path = moviePath;
        options.width = 1280;
        options.height = 720;
        options.immediate = 1;
        options.durationMinutes = 1;
        options.framePeriodMs = 1000;
        options.acceleration = 1;
        return true;
    }
    QString moviePath = QStringLiteral("bench.avi");
};

} // namespace recordbench
