#pragma once
// What the globe benchmarks share: the Earth's day and night images of the
// program folder (bench/program_data.h), lent to the views as their graphic
// services.

#include "bench/program_data.h"
#include "views/graphics/GraphicServices.h"

#include <QImage>

namespace view_bench {

class EarthImages final : public GraphicServices {
public:
    EarthImages()
    {
        day = QImage(QString::fromStdString(
            bench_data::ProgramFile("Images", "EarthDay.jpg", "skyvane_reference_files", "the Earth's day image")));
        night = QImage(QString::fromStdString(
            bench_data::ProgramFile("Images", "EarthNight.jpg", "skyvane_reference_files", "the Earth's night image")));
    }
    QImage EarthDayImage() override { return day; }
    QImage EarthNightImage() override { return night; }
    QImage day, night;
};

} // namespace view_bench
