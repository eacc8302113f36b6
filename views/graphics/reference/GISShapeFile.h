#pragma once
// Lines and polygons of ESRI shapefiles (the .shp main file) as one flat array
// of longitude/latitude points in degrees; every part is followed by the part
// separator (-999, -999), after which a drawing client starts a new polyline.
// Several files can be appended into one object.
//
// Filled once at start-up on the loader thread, read-only afterwards: any
// thread may read the points without a lock once loading is done.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BoundaryPosition {
    double longitude = 0.0;
    double latitude = 0.0;
};

// Longitude and latitude of the part separator.
inline constexpr double kPartSeparator = -999.0;

inline bool IsPartSeparator(const BoundaryPosition& p)
{
    return p.longitude == kPartSeparator || p.latitude == kPartSeparator;
}

class GISShapeFile {
public:
    // Appends "<program folder>BOUNDARIES/<file name>" (the folder ends with
    // '/'); true when the file was opened and its header accepted.
    bool LoadBoundaryFile(const std::string& programFolder, const std::string& fileName);
    // Appends one .shp file; same result.
    bool ReadShapeFile(const std::string& path);
    // Appends the geometry of a whole .shp file held in memory; same result.
    // The header's length must equal size.
    bool ReadShapeBuffer(const unsigned char* data, std::size_t size);

    const std::vector<BoundaryPosition>& Points() const { return points_; }
    std::size_t Size() const { return points_.size(); }
    const BoundaryPosition& operator[](std::size_t i) const { return points_[i]; }

private:
    // One record's content (shape type first), parsed inside its length.
    void ReadRecordContents(const unsigned char* content, std::size_t length);

    std::vector<BoundaryPosition> points_;
};
