#pragma once
// What the globe benchmarks share: the Earth's day and night images of the
// build's program folder, lent to the views as their graphic services.

#include "views/graphics/GraphicServices.h"

#include <QCoreApplication>
#include <QImage>

namespace view_bench {

class EarthImages final : public GraphicServices {
public:
    EarthImages()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/Images/");
        day = QImage(folder + QStringLiteral("EarthDay.jpg"));
        night = QImage(folder + QStringLiteral("EarthNight.jpg"));
    }
    QImage EarthDayImage() override { return day; }
    QImage EarthNightImage() override { return night; }
    QImage day, night;
};

} // namespace view_bench
