// One 1280 x 720 space-weather frame as the view's worker draws it: all eight
// days with levels, bars and badges, into a QImage.

#include "views/spaceweather/SpaceWeatherDrawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Builds the eight day records and the image once, then times DrawScales alone with a painter
// opened on that same image each round. The painter ends with the round, which matters because an
// image accepts only one active painter at a time.
void BM_ScalesFrame(benchmark::State& state)
{
    std::vector<spaceweather::SpaceWeatherPrediction> records;
    for (int day = -4; day <= 3; ++day) {
        spaceweather::SpaceWeatherPrediction record;
        record.day = day;
        // Masking gives levels 0 to 3 even for negative days: -4 gives 0, -1 gives 3.
        record.radio = {true, "minor", day & 3, 35, 5, -1};
        record.solar = {true, "none", 0, -1, -1, 20};
        record.geomagnetic = {true, "strong", (day + 4) % 6, -1, -1, -1};
        records.push_back(record);
    }
    QImage image(1280, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        benchmark::DoNotOptimize(spaceweather::DrawScales(painter, image.rect(), records, {}, QStringLiteral("2024-05-10 16:54:00")));
    }
}
BENCHMARK(BM_ScalesFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plug-in here, so the variable must be set before this.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
