#pragma once
// Writes the .shp main file of an ESRI shapefile (ESRI Shapefile Technical
// Description, 1998) holding PolyLine or Polygon records: the only part of a
// shapefile the program reads.

#include "tools/refdata/Pn2File.h"

#include <string>
#include <vector>

namespace refdata {

enum class ShapeType : int { PolyLine = 3, Polygon = 5 };

// One record: its parts in order, each a run of points.
using ShapeRecord = std::vector<std::vector<LonLat>>;

// The whole file: header, then one record per entry (records without a point
// are left out). Polygon rings are closed where they are not, and turned
// clockwise (outer) or anticlockwise (holes) as the format asks; which is a
// hole is told by holes[i][p] when given.
std::string BuildShapeFile(ShapeType type, const std::vector<ShapeRecord>& records,
                           const std::vector<std::vector<bool>>& holes = {});

// The rings of a PN2 file grouped by feature, one record per feature in the
// order the features first appear; holes are the inner boundaries.
void GroupByFeature(const std::vector<Ring>& rings, std::vector<ShapeRecord>& records,
                    std::vector<std::vector<bool>>& holes);

} // namespace refdata
