#pragma once
// Reader of Marble's PN2 vector files (version 2), the packed Natural Earth
// layers of the marble-qt-data package.
//
// The format as Marble describes it: a header (u8 version, u32 number of
// rings, u8 "has a map colour" flag), then the rings. Each ring starts with a
// flag (0 line string, 1 linear ring, 2 outer and 3 inner polygon boundary,
// 4 a multi-geometry holding that many rings, counted by a u8) and the u32 id
// of the feature it belongs to; a u8 colour index follows for every flag but
// an inner boundary when the file has colours (never for the rings inside a
// multi-geometry). Then the u32 number of absolute nodes; each is i16
// latitude, i16 longitude and the i16 number of relative nodes that follow
// it, each an i8 latitude and i8 longitude offset from its absolute node.
// Angles are in 1/120 degree; every number is big-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace refdata {

struct LonLat {
    double lonDeg = 0.0;
    double latDeg = 0.0;
};

enum class RingKind : std::uint8_t { LineString = 0, LinearRing = 1, OuterBoundary = 2, InnerBoundary = 3 };

struct Ring {
    RingKind kind = RingKind::LineString;
    std::uint32_t featureId = 0;
    std::vector<LonLat> points;
};

struct Pn2Result {
    bool ok = false;
    std::string error; // what was wrong and where, when !ok
    std::vector<Ring> rings;
};

// Reads a whole file held in memory. Refuses another version, a count that
// runs past the end, an unknown flag and bytes left over.
Pn2Result ReadPn2(const std::vector<unsigned char>& bytes);
Pn2Result ReadPn2File(const std::string& path);

} // namespace refdata
