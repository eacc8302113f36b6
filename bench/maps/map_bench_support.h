#pragma once
// What the map benchmarks share: graphic services with the program folder's
// day image (bench/program_data.h) for both backgrounds, and the main that
// runs them on the offscreen platform.

#include "bench/program_data.h"
#include "views/graphics/GraphicServices.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace mapbench {

class DayImage final : public GraphicServices {
public:
    QImage EarthDayImage() override { return day; }
    QImage EarthNightImage() override { return day; }
    QImage day;
};

// Runs the registered benchmarks with the day image of the program folder
// as the Earth images.
inline int RunMapBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DayImage services;
    services.day = QImage(QString::fromStdString(
        bench_data::ProgramFile("Images", "EarthDay.jpg", "skyvane_reference_files", "the Earth's day image")));
    SetGraphicServices(&services);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SetGraphicServices(nullptr);
    return 0;
}

} // namespace mapbench
