// Marble's PN2 reader and the shapefile writer of the reference data
// generator, on hand-made files: node decoding, colour indices, multi-
// geometries, every malformed header the reader must refuse, and shapefiles
// that the program's own reader reads back point for point.

#include "tools/refdata/Boundaries.h"
#include "tools/refdata/Pn2File.h"
#include "tools/refdata/ShapeFileWriter.h"
#include "views/graphics/reference/GISShapeFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace refdata;
using Bytes = std::vector<unsigned char>;

// A PN2 file written as Marble's description gives it (big-endian).
class Pn2Builder {
public:
    Pn2Builder& U8(int v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // Masking each byte lets a negative value through as two's complement: -4140 (latitude -34.5)
    // goes out as EF D4.
    Pn2Builder& U16(int v) { return U8((v >> 8) & 0xFF).U8(v & 0xFF); }
    Pn2Builder& U32(std::uint32_t v) { return U16(static_cast<int>(v >> 16)).U16(static_cast<int>(v & 0xFFFF)); }
    // Six bytes in all: the version, the four-byte ring count and the colour flag.
    Pn2Builder& Header(int version, std::uint32_t rings, bool color) { return U8(version).U32(rings).U8(color); }
    // An absolute node (degrees) and its relative nodes (offsets in 1/120 degree).
    Pn2Builder& Node(double latDeg, double lonDeg, const std::vector<std::pair<int, int>>& relative = {})
    {
        // The cast truncates toward zero, so a coordinate reads back unchanged only if it is a
        // whole multiple of 1/120 degree: 10.25 becomes 1230, 49 becomes 5880.
        U16(static_cast<int>(latDeg * 120) & 0xFFFF).U16(static_cast<int>(lonDeg * 120) & 0xFFFF);
        // The count leaves out the absolute node itself, so a node without relative ones writes 0
        // and takes six bytes.
        U16(static_cast<int>(relative.size()));
        for (const auto& [dLat, dLon] : relative)
            U8(dLat & 0xFF).U8(dLon & 0xFF);
        return *this;
    }
    Bytes bytes;
};

std::vector<std::pair<double, double>> LonLats(const Ring& ring)
{
    std::vector<std::pair<double, double>> out;
    for (const LonLat& p : ring.points)
        out.emplace_back(p.lonDeg, p.latDeg);
    return out;
}

TEST(Pn2Reader, AbsoluteAndRelativeNodesBecomeDegrees)
{
    Pn2Builder f;
    // A ring starts with its flag, feature id and node count. The 2 counts absolute nodes only;
    // with the two relative nodes of the first, the ring has four points.
    f.Header(2, 1, false).U8(0).U32(7).U32(2);
    f.Node(49.0, -100.0, {{1, 2}, {-3, -4}}).Node(-34.5, 18.5);
    const Pn2Result r = ReadPn2(f.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rings.size(), 1u);
    EXPECT_EQ(r.rings[0].kind, RingKind::LineString);
    EXPECT_EQ(r.rings[0].featureId, 7u);
    // Both relative nodes are offsets from the absolute node, not from each other: the second
    // longitude is -100 - 4/120, where a running sum would give -100 - 2/120.
    const std::vector<std::pair<double, double>> want = {
        {-100.0, 49.0}, {-100.0 + 2 / 120.0, 49.0 + 1 / 120.0}, {-100.0 - 4 / 120.0, 49.0 - 3 / 120.0}, {18.5, -34.5}};
    EXPECT_EQ(LonLats(r.rings[0]), want);
}

TEST(Pn2Reader, ColourIndicesAndMultiGeometriesAreStepped)
{
    // With colours: every top-level ring but an inner boundary has one; the
    // rings inside a multi-geometry have none.
    Pn2Builder f;
    // The 4 counts the rings that hold points: one outer, one inner and the two inside the
    // multi-geometry. The multi-geometry itself is not counted.
    f.Header(2, 4, true);
    // The 9 is the colour index, between the feature id and the node count. A reader that did not
    // step over it would take the node count from the wrong bytes.
    f.U8(2).U32(1).U8(9).U32(1).Node(10, 10, {{0, 1}, {1, 0}});
    f.U8(3).U32(1).U32(1).Node(10.25, 10.25);
    // Flag 4, feature id, colour index, then the number of rings inside. Those rings follow with
    // their own flags and ids but no colour byte.
    f.U8(4).U32(2).U8(5).U8(2);
    f.U8(2).U32(2).U32(1).Node(-5, 20);
    f.U8(1).U32(2).U32(1).Node(-6, 21);
    const Pn2Result r = ReadPn2(f.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rings.size(), 4u);
    EXPECT_EQ(r.rings[0].kind, RingKind::OuterBoundary);
    EXPECT_EQ(r.rings[0].points.size(), 3u);
    EXPECT_EQ(r.rings[1].kind, RingKind::InnerBoundary);
    EXPECT_EQ(LonLats(r.rings[1]), (std::vector<std::pair<double, double>>{{10.25, 10.25}}));
    EXPECT_EQ(r.rings[2].featureId, 2u);
    // The last ring comes out right only if every optional colour byte before it was stepped over
    // correctly.
    EXPECT_EQ(LonLats(r.rings[3]), (std::vector<std::pair<double, double>>{{21.0, -6.0}}));
}

TEST(Pn2Reader, MalformedFilesAreRefusedWithTheReason)
{
    const auto file = [](auto build) {
        Pn2Builder f;
        build(f);
        return f.bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        // A part of the expected message, searched for with find, so the rest of the wording may
        // change freely.
        const char* reason;
    };
    // Each entry has one defect. The node cut short, for example, holds two of the six bytes a
    // node needs, and the relative count 0xFFFF is -1 when read as signed.
    const Case cases[] = {
        {"empty", {}, "header is cut short"},
        {"version 3", file([](Pn2Builder& f) { f.Header(3, 0, false); }), "version 3"},
        {"a node cut short", file([](Pn2Builder& f) { f.Header(2, 1, false).U8(0).U32(1).U32(1).U16(1); }),
         "ring is cut short"},
        {"more nodes announced than held",
         file([](Pn2Builder& f) { f.Header(2, 1, false).U8(0).U32(1).U32(2).Node(1, 1); }), "ring is cut short"},
        {"a negative relative count",
         file([](Pn2Builder& f) { f.Header(2, 1, false).U8(0).U32(1).U32(1).U16(0).U16(0).U16(0xFFFF); }),
         "ring is cut short"},
        {"an unknown flag", file([](Pn2Builder& f) { f.Header(2, 1, false).U8(7).U32(1); }), "unknown ring flag 7"},
        {"a multi-geometry inside a multi-geometry",
         file([](Pn2Builder& f) { f.Header(2, 1, false).U8(4).U32(1).U8(1).U8(4).U32(1); }), "multi-geometry"},
        {"fewer rings than announced",
         file([](Pn2Builder& f) { f.Header(2, 2, false).U8(0).U32(1).U32(1).Node(1, 1); }),
         "announces 2 rings, the file holds 1"},
    };
    for (const Case& c : cases) {
        const Pn2Result r = ReadPn2(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
        // A refused file must yield no rings at all, even in the last case, where one complete
        // ring comes before the shortage is known.
        EXPECT_TRUE(r.rings.empty()) << c.what;
    }
}

// The points the program reads from a written shapefile, separators as (-999, -999).
std::vector<std::pair<double, double>> ReadBack(const std::string& file)
{
    GISShapeFile shapes;
    EXPECT_TRUE(shapes.ReadShapeBuffer(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    std::vector<std::pair<double, double>> out;
    for (const BoundaryPosition& p : shapes.Points())
        out.emplace_back(p.longitude, p.latitude);
    return out;
}

// Twice the signed area by the shoelace sum, positive for an anticlockwise ring with y upwards.
// The ring must repeat its first point at the end, as no closing edge is added here. The closed
// square (0,0), (10,0), (10,10), (0,10) gives 0 + 100 + 100 + 0 = 200.
double SignedArea2(const std::vector<std::pair<double, double>>& ring)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return sum;
}

TEST(ShapeFileWriter, PolyLinesReadBackPartByPart)
{
    const std::vector<ShapeRecord> records = {
        {{{-123.0, 49.0}, {-95.0, 49.0}}, {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}},
        {}, // no point: left out
        {{{18.5, -34.4}, {18.4, -34.3}}},
    };
    const std::string file = BuildShapeFile(ShapeType::PolyLine, records);
    const std::pair<double, double> s{-999.0, -999.0};
    // A separator follows every part, the last one included. The empty record leaves neither a
    // point nor a separator, so the third record comes straight after the first.
    EXPECT_EQ(ReadBack(file), (std::vector<std::pair<double, double>>{
                                  {-123.0, 49.0}, {-95.0, 49.0}, s, {1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}, s,
                                  {18.5, -34.4}, {18.4, -34.3}, s}));
    // Shape type in the header, file length in 16-bit words.
    EXPECT_EQ(static_cast<unsigned char>(file[32]), 3);
    // Plain char may be signed; without the cast a byte of 0x80 or more would turn negative and
    // spoil the OR below.
    const auto word = [&file](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    EXPECT_EQ(((word(24) << 24) | (word(25) << 16) | (word(26) << 8) | word(27)) * 2u, file.size());
}

TEST(ShapeFileWriter, PolygonRingsAreClosedAndOrientedAsTheFormatAsks)
{
    // An anticlockwise outer ring without its closing point, and a clockwise hole.
    const std::vector<ShapeRecord> records = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}}}};
    // The flags mark holes, one list per record and one entry per ring. Both rings are given in
    // the opposite direction to the one wanted, so the writer has to reverse each.
    const auto points = ReadBack(BuildShapeFile(ShapeType::Polygon, records, {{false, true}}));
    // The outer ring grows from 4 points to 5 by being closed, while the hole is already closed
    // and stays at 5. With a separator after each, the outer ring is at 0 to 4 and the hole at 6
    // to 10.
    ASSERT_EQ(points.size(), 5u + 1 + 5 + 1);
    const std::vector<std::pair<double, double>> outer(points.begin(), points.begin() + 5);
    const std::vector<std::pair<double, double>> hole(points.begin() + 6, points.begin() + 11);
    EXPECT_EQ(outer.front(), outer.back());
    EXPECT_LT(SignedArea2(outer), 0.0) << "outer rings run clockwise";
    EXPECT_GT(SignedArea2(hole), 0.0) << "holes run anticlockwise";
}

TEST(ShapeFileWriter, AnEmptyLayerIsAValidFileWithoutPoints)
{
    // ReadBack also expects the reader to accept the file, so an empty result from a refused file
    // would still fail.
    EXPECT_TRUE(ReadBack(BuildShapeFile(ShapeType::Polygon, {})).empty());
}

TEST(CountriesWithInternalLines, AnInternalLineSelectsEveryRingOfItsCountry)
{
    // A closed ring, 10 degrees a side, with (x, y) as its lower left corner.
    const auto square = [](std::uint32_t id, double x, double y, RingKind kind) {
        return Ring{kind, id, {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}}};
    };
    const std::vector<Ring> countries = {
        square(1, 0, 0, RingKind::OuterBoundary),
        square(1, 30, 0, RingKind::OuterBoundary), // the same country's island
        square(2, 0, 20, RingKind::OuterBoundary),
    };
    // Its ends touch the border; its middle lies in country 1.
    const std::vector<Ring> lines = {Ring{RingKind::LineString, 9, {{0, 5}, {4, 5}, {6, 5}, {10, 5}}},
                                     Ring{RingKind::LineString, 10, {{50, 50}, {51, 51}}}};
    const std::vector<Ring> chosen = CountriesWithInternalLines(countries, lines);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].featureId, 1u);
    EXPECT_EQ(chosen[1].featureId, 1u);
}

} // namespace
