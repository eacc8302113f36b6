// Prints where the maps put the satellites and the Sun, for map_oracle.py to
// recompute independently: for each element set named on the command line,
// at three times, the sub-satellite point and its pixel on every projection
// at two centre longitudes; a grid of points from pole to pole (every
// latitude row of the tables and between them) on every projection at the
// same centres; then the sub-solar point at the equinox, both solstices and
// a winter night.
//
// Usage: map_oracle_dump <program folder> <file.tle> NAME...
// Output lines, blank-separated:
//   SAT name jd lon lat altitude_m
//   PIX name jd kind centre width height x y
//   GRID kind centre width height lon lat x y    (x, y unrounded)
//   SUN jd lon lat            (or "SUN jd FAILED")

#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/Sun.h"
#include "model/core/Paths.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

// The marker tests' drawing area: a 1200 x 700 window less its last pixel.
constexpr double kWidth = 1199, kHeight = 699;

std::map<std::string, std::pair<std::string, std::string>> ReadSets(const char* path)
{
    std::map<std::string, std::pair<std::string, std::string>> sets;
    std::ifstream in(path);
    std::string line, name, line1;
    int state = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (state == 0)
            name = line;
        else if (state == 1)
            line1 = line;
        else
            sets[name] = {line1, line};
        state = (state + 1) % 3;
    }
    return sets;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s program-folder file.tle NAME...\n", argv[0]);
        return 2;
    }
    const auto sets = ReadSets(argv[2]);
    const map_projection::Kind kinds[] = {map_projection::kCylindrical, map_projection::kElliptical,
                                          map_projection::kRobinson, map_projection::kSinusoidal};
    const double centers[] = {0.0, 150.0};
    const double offsets[] = {0.0, 0.31, 1.77};
    for (int i = 3; i < argc; ++i) {
        const auto it = sets.find(argv[i]);
        OrbitMeanElementsMessage elements;
        uint32_t number = 0;
        if (it == sets.end() || !ParseTwoLineElements(it->second.first, it->second.second, elements, number)) {
            std::fprintf(stderr, "no usable element set %s\n", argv[i]);
            return 2;
        }
        CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, argv[i], elements, false));
        const double epoch = elements.epochJulianDay + elements.epochDayFraction;
        for (double offset : offsets) {
            const double t = epoch + offset;
            GeodeticPosition p;
            if (!satellite || !satellite->GetGeodeticPosition(t, p)) {
                std::printf("SAT %s %.10f FAILED\n", argv[i], t);
                continue;
            }
            std::printf("SAT %s %.10f %.10f %.10f %.3f\n", argv[i], t, p.GetLongitudeDeg(), p.GetLatitudeDeg(),
                        p.GetAltitude());
            for (int k = 0; k < int(std::size(kinds)); ++k)
                for (double center : centers) {
                    const map_layers::MapGeometry map{kinds[k], {0, 0, kWidth, kHeight}, center};
                    const map_layers::Point at = map.ProjectWrapped(p.GetLongitudeDeg(), p.GetLatitudeDeg());
                    std::printf("PIX %s %.10f %d %.1f %.0f %.0f %.0f %.0f\n", argv[i], t, k, center, kWidth,
                                kHeight, at.x, at.y);
                }
        }
    }

    // Every 2.5 degrees of latitude, the poles included, at longitudes
    // spread over the map on both sides of the centre, unrounded.
    const map_projection::Rect rect{0, 0, kWidth, kHeight};
    for (int k = 0; k < int(std::size(kinds)); ++k)
        for (double center : centers)
            for (int i = -36; i <= 36; ++i)
                for (double a : {-172.5, -120.0, -45.0, 0.0, 37.5, 90.0, 150.0, 177.5}) {
                    const double lat = i * 2.5;
                    const map_projection::Point at = map_projection::Project(kinds[k], rect, center + a, lat, center);
                    std::printf("GRID %d %.1f %.0f %.0f %.1f %.1f %.9f %.9f\n", k, center, kWidth, kHeight, center + a,
                                lat, at.x, at.y);
                }

    SetProgramFolder(argv[1]);
    if (!LoadSpiceKernels()) {
        std::fprintf(stderr, "no kernels under %s\n", argv[1]);
        return 2;
    }
    CSharedPtr<SPICEBodySun> sun(SPICEBodySun::Create());
    // 2024: March equinox, June and December solstices (UTC), and a January night.
    const double dates[] = {2460389.629167, 2460482.369444, 2460665.888889, 2460311.5 + 0.9};
    for (double jd : dates) {
        GeodeticPosition p;
        if (sun && sun->GetGeodeticPosition(jd, p))
            std::printf("SUN %.10f %.10f %.10f\n", jd, p.GetLongitudeDeg(), p.GetLatitudeDeg());
        else
            std::printf("SUN %.10f FAILED\n", jd);
    }
    return 0;
}
