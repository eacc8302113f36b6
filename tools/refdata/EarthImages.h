#pragma once
// The program's Earth images (Images folder), equirectangular with longitude
// -180 at the left edge and latitude +90 at the top:
// - EarthDay.jpg and EarthNight.jpg: xplanet-images' earth.jpg and night.jpg
//   (NASA Visible Earth), copied as they are;
// - EarthMonochrome.bmp: the land/sea mask (white land, black sea and lakes),
//   drawn from the Natural Earth 1:50m land and lake polygons.

#include "tools/refdata/Pn2File.h"

#include <QImage>

#include <string>
#include <vector>

namespace refdata {

// Fills the rings of each feature white (land) or black (water) with the
// even-odd rule over a black image of the given size, without antialiasing,
// and returns it as a one-bit image.
QImage DrawLandSeaMask(const std::vector<Ring>& land, const std::vector<Ring>& lakes, int width, int height);

bool WriteEarthImages(const std::string& xplanetImagesFolder, const std::string& naturalEarthFolder,
                      const std::string& imagesFolder, std::string& error);

} // namespace refdata
