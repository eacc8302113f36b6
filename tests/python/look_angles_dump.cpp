// Prints our look angles for the table of cases the look-angle oracle
// (look_angles_oracle.py) recomputes: every element set named on the command
// line from a two-line file, seen from a set of observers at a set of times.
//
// Usage: look_angles_dump <file.tle> NAME... 
// Output, one line per case, blank-separated: name, observer longitude and
// latitude (degrees), altitude (metres), Julian date, elevation and azimuth
// (degrees, no refraction), range (km); or "name ... FAILED" when the
// satellite cannot be propagated.

#include "model/objects/Satellite.h"
#include "model/elements/TwoLineElements.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s file.tle NAME...\n", argv[0]);
        return 2;
    }
    std::map<std::string, std::pair<std::string, std::string>> sets;
    std::ifstream in(argv[1]);
    std::string line, name;
    int state = 0;
    std::string line1;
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
    // Longitude, latitude (degrees), altitude (metres): equator, mid-latitude,
    // polar, southern, a high mountain, near the date line.
    const double observers[][3] = {{10.0, 0.0, 0.0},       {8.5, 47.4, 500.0},   {18.9, 69.6, 100.0},
                                   {18.4, -33.9, 20.0},    {-68.1, -16.5, 4000.0}, {179.9, 64.7, 0.0}};
    const double offsets[] = {0.0, 0.013, 0.1, 0.37, 1.5, 3.2, 7.0};
    for (int i = 2; i < argc; ++i) {
        const auto it = sets.find(argv[i]);
        if (it == sets.end()) {
            std::fprintf(stderr, "no element set %s\n", argv[i]);
            return 2;
        }
        OrbitMeanElementsMessage elements;
        uint32_t number = 0;
        if (!ParseTwoLineElements(it->second.first, it->second.second, elements, number)) {
            std::fprintf(stderr, "%s does not parse\n", argv[i]);
            return 2;
        }
        CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, argv[i], elements, false));
        const double epoch = elements.epochJulianDay + elements.epochDayFraction;
        for (const auto& o : observers) {
            GeodeticPosition observer;
            observer.SetLongitudeDeg(o[0]);
            observer.SetLatitudeDeg(o[1]);
            observer.SetAltitude(o[2]);
            for (double offset : offsets) {
                const double t = epoch + offset;
                double elevation = 0.0, azimuth = 0.0, range = 0.0;
                const bool ok = satellite && satellite->GetLookAngles(t, observer, elevation, azimuth, false) &&
                                satellite->GetRange(t, observer, range);
                if (ok)
                    std::printf("%s %.10f %.10f %.6f %.10f %.12f %.12f %.9f\n", argv[i], o[0], o[1], o[2], t,
                                elevation, azimuth, range);
                else
                    std::printf("%s %.10f %.10f %.6f %.10f FAILED\n", argv[i], o[0], o[1], o[2], t);
            }
        }
    }
    return 0;
}
