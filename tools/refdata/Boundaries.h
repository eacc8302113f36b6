#pragma once
// The five shapefiles of the program's BOUNDARIES folder, made from Marble's
// packed Natural Earth 1:50m layers.

#include "tools/refdata/Pn2File.h"

#include <string>
#include <vector>

namespace refdata {

// The features of countries (outer and inner boundaries of the 1:50m country
// polygons) that contain a first-level internal boundary line: one vertex in
// the middle of each line decides which country it lies in. A line whose
// middle lies in no country (or on a shared edge) selects none.
std::vector<Ring> CountriesWithInternalLines(const std::vector<Ring>& countries,
                                             const std::vector<Ring>& internalLines);

// Even-odd test in the lon/lat plane (the rings do not cross the antimeridian).
bool InsideRing(const std::vector<LonLat>& ring, const LonLat& p);

// Reads the layers from naturalEarthFolder (ending with '/') and writes the
// five files into boundariesFolder; false with the reason in error.
bool WriteBoundaryFiles(const std::string& naturalEarthFolder, const std::string& boundariesFolder,
                        std::string& error);

} // namespace refdata
