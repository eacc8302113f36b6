// The shapefile reader: the layout of the ESRI Shapefile Technical
// Description (big-endian file code 9994 and lengths in 16-bit words,
// little-endian version 1000 and record contents), each record parsed inside
// its own content length.

#include "reference_test_support.h"
#include "tests/model/support/data_folders.h"
#include "views/graphics/reference/GISShapeFile.h"

#include <gtest/gtest.h>

#include <climits>

using namespace reference_test;

namespace {

// Builds shapefiles in memory, runs them through the reader and compares the resulting points, in
// which a separator stands after each part. A table covers the record types and damaged records,
// and further tests cover appending, truncation and loading from a folder. Two outcomes are kept
// apart throughout: a file whose header or size is wrong is refused and adds no points, while a
// bad record inside an accepted file loses just its own points, or ends the reading when its
// length cannot be followed.
const std::vector<Point> kThreeTwo{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
// The parts start at points 0 and 3, so a separator stands after the third point and another after
// the fifth. The last part gets one too.
const std::vector<Point> kThreeTwoRead{{1, 2}, {3, 4}, {5, 6}, kSep, {7, 8}, {9, 10}, kSep};
const std::vector<Point> kLine{{20, 30}, {21, 31}};
const std::vector<Point> kLineRead{{20, 30}, {21, 31}, kSep};

// Joins the runs in the order given, with nothing added between them; the separators are already
// in the runs.
std::vector<Point> Concat(std::initializer_list<std::vector<Point>> runs)
{
    std::vector<Point> out;
    for (const auto& r : runs)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

struct ShapeCase {
    const char* name;
    Bytes file;
    // The expected return value. It stays true when records are skipped, so the points have to
    // show what was lost.
    bool accepted;
    std::vector<Point> points;
};

std::vector<ShapeCase> Cases()
{
    const Bytes twoParts = Record(PolyContent(3, {0, 3}, kThreeTwo));
    const Bytes line = Record(PolyContent(3, {0}, kLine));
    const Bytes polygonZ = Record(PolyContent(15, {0}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    // The same ring with its optional measures, which make the record longer. The line that
    // follows it in the table is read correctly only if the reader steps by the announced length.
    const Bytes polygonZM = Record(PolyContent(15, {0}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}, true));
    const std::vector<Point> ringRead{{1, 1}, {2, 1}, {2, 2}, {1, 1}, kSep};
    Bytes multipoint;
    PutLittle(multipoint, 8);
    // Four numbers for the box and two for one point. The value 55 occurs in no expected list, so
    // it would show up if this record were read as a line.
    for (int i = 0; i < 4 + 1 * 2; ++i)
        PutDouble(multipoint, 55.0);
    PutLittle(multipoint, 0); // padding to whole words
    Bytes noZ = PolyContent(3, {0}, kLine);
    // The type is little-endian, so its low byte comes first. The content now claims to be a
    // PolyLineZ but still has the length of a plain line, with no room for Z values.
    noZ[0] = 13;

    HeaderFields shortLength;
    // The length counts 16-bit words and includes the 100 header bytes. The two-part record takes
    // 8 + 132 = 140 bytes, so the true length is 120 words and this header says 119.
    shortLength.lengthWords = static_cast<std::int32_t>((100 + twoParts.size()) / 2 - 1);
    HeaderFields wrongCode;
    wrongCode.code = 9995;
    HeaderFields wrongVersion;
    wrongVersion.version = 1001;

    // Most damaged records are followed by a good line, whose points prove that the reader found
    // the next boundary. A skipped record leaves no separator either, while a valid record with no
    // parts and no points leaves one. Part starts must begin at 0, rise strictly and stay below
    // the point count, so {0, 5} fails with five points. A negative content length gives no next
    // boundary, and the line after it must not appear.
    return {
        // The documented behaviour.
        {"two parts of 3 and 2 points", ShapeFile({twoParts}), true, kThreeTwoRead},
        {"polygon type 5 like a line", ShapeFile({Record(PolyContent(5, {0}, kLine))}), true, kLineRead},
        {"PolyLineZ type 13", ShapeFile({Record(PolyContent(13, {0}, kLine)), line}), true,
         Concat({kLineRead, kLineRead})},
        {"header length one word short", ShapeFile({twoParts}, shortLength), false, {}},
        {"PolygonZ without measures, then a line", ShapeFile({polygonZ, line}), true, Concat({ringRead, kLineRead})},
        {"PolygonZ with measures, then a line", ShapeFile({polygonZM, line}), true, Concat({ringRead, kLineRead})},
        {"null shape between two lines", ShapeFile({line, Record(NullContent()), line}), true,
         Concat({kLineRead, kLineRead})},
        {"other shape type skipped by its length", ShapeFile({Record(multipoint), line}), true, kLineRead},
        {"header only", ShapeFile({}), true, {}},
        {"wrong file code", ShapeFile({line}, wrongCode), false, {}},
        {"wrong version", ShapeFile({line}, wrongVersion), false, {}},
        {"record with no parts and no points", ShapeFile({Record(PolyContent(3, {}, {})), line}), true,
         Concat({{kSep}, kLineRead})},
        // Records that do not fit their own length are skipped; the next one is
        // read at its announced boundary.
        {"negative part count", ShapeFile({Record(PolyContentWithCounts(3, -1, 2, {0}, kLine)), line}), true,
         kLineRead},
        {"negative point count", ShapeFile({Record(PolyContentWithCounts(3, 1, -2, {0}, kLine)), line}), true,
         kLineRead},
        {"huge part count", ShapeFile({Record(PolyContentWithCounts(3, INT_MAX, 2, {0}, kLine)), line}), true,
         kLineRead},
        {"huge point count", ShapeFile({Record(PolyContentWithCounts(3, 1, INT_MAX, {0}, kLine)), line}), true,
         kLineRead},
        {"point count one more than the length holds",
         ShapeFile({Record(PolyContentWithCounts(3, 1, 3, {0}, kLine)), line}), true, kLineRead},
        {"PolyLineZ without room for its Z array", ShapeFile({Record(noZ), line}), true, kLineRead},
        {"descending part starts", ShapeFile({Record(PolyContent(3, {0, 3, 2}, kThreeTwo)), line}), true, kLineRead},
        {"repeated part start", ShapeFile({Record(PolyContent(3, {0, 0}, kThreeTwo)), line}), true, kLineRead},
        {"first part start not 0", ShapeFile({Record(PolyContent(3, {1, 3}, kThreeTwo)), line}), true, kLineRead},
        {"part start at the point count", ShapeFile({Record(PolyContent(3, {0, 5}, kThreeTwo)), line}), true,
         kLineRead},
        {"points without parts", ShapeFile({Record(PolyContent(3, {}, kLine)), line}), true, kLineRead},
        {"content length 0", ShapeFile({Record({}, 0), line}), true, kLineRead},
        {"content length 1 word", ShapeFile({Record({0, 0}, 1), line}), true, kLineRead},
        {"type only, no box", ShapeFile({Record({3, 0, 0, 0}, 2), line}), true, kLineRead},
        {"content length past the end keeps what was read", ShapeFile({line, Record(PolyContent(3, {0}, kLine), 1000)}),
         true, kLineRead},
        {"negative content length ends the reading", ShapeFile({line, Record(NullContent(), -2), line}), true,
         kLineRead},
        {"record header cut short", [&] {
             Bytes f = ShapeFile({line});
             // Four bytes, half of a record header: the record number without the content length.
             f.insert(f.end(), {0, 0, 0, 2});
             // The header length must cover the added bytes; otherwise the size check would refuse
             // the file before the cut record header is reached.
             SetLengthWords(f, static_cast<std::int32_t>(f.size() / 2));
             return f;
         }(), true, kLineRead},
    };
}

TEST(ShapeFileReader, CasesOfTheFormatAndOfBadRecords)
{
    for (const ShapeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        GISShapeFile shapes;
        EXPECT_EQ(shapes.ReadShapeBuffer(c.file.data(), c.file.size()), c.accepted);
        // Compared for refused files too, where the expected list is empty: a refusal must leave
        // no points behind.
        EXPECT_EQ(PointsOf(shapes), c.points);
    }
}

TEST(ShapeFileReader, AppendingKeepsTheFirstFilesPoints)
{
    const Bytes first = ShapeFile({Record(PolyContent(3, {0, 3}, kThreeTwo))});
    const Bytes second = ShapeFile({Record(PolyContent(5, {0}, kLine))});
    HeaderFields notShape;
    notShape.code = 1;
    const Bytes rejected = ShapeFile({}, notShape);
    GISShapeFile shapes;
    ASSERT_TRUE(shapes.ReadShapeBuffer(first.data(), first.size()));
    // The refused file comes between the two good ones, so the final comparison shows that it
    // neither clears the first file's points nor adds any.
    ASSERT_FALSE(shapes.ReadShapeBuffer(rejected.data(), rejected.size()));
    ASSERT_TRUE(shapes.ReadShapeBuffer(second.data(), second.size()));
    EXPECT_EQ(PointsOf(shapes), Concat({kThreeTwoRead, kLineRead}));
}

// Every prefix of a valid file: with the header's length left as it was, the
// size check refuses it; with the length set to the prefix, the records that
// end inside it are read and nothing of the one cut.
TEST(ShapeFileReader, TruncationAtEveryOffset)
{
    // Plain, null, measured and Z records are mixed so that the cuts fall inside different
    // layouts.
    const std::vector<Bytes> records{Record(PolyContent(3, {0, 3}, kThreeTwo)), Record(NullContent()),
                                     Record(PolyContent(15, {0}, kLine, true)), Record(PolyContent(13, {0}, kLine)),
                                     Record(PolyContent(5, {0}, kLine))};
    // Runs parallel to the records: entry i holds what record i gives, which is nothing for the
    // null shape.
    const std::vector<std::vector<Point>> reads{kThreeTwoRead, {}, kLineRead, kLineRead, kLineRead};
    const Bytes file = ShapeFile(records);
    std::vector<std::size_t> ends;
    std::size_t end = 100;
    for (const Bytes& r : records)
        ends.push_back(end += r.size());
    ASSERT_EQ(end, file.size());

    // Both limits are included: the empty buffer and the whole file.
    for (std::size_t size = 0; size <= file.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly the prefix, so that a read past it is a fault under
        // AddressSanitizer.
        Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        GISShapeFile asIs;
        // The header still states the full length, so no shorter prefix may pass.
        EXPECT_EQ(asIs.ReadShapeBuffer(prefix.data(), prefix.size()), size == file.size());
        // The length field lies in bytes 24 to 27; a shorter prefix has no room for it and stays
        // unpatched.
        if (size >= 28)
            SetLengthWords(prefix, static_cast<std::int32_t>(size / 2));
        GISShapeFile patched;
        // Below 100 bytes the header is incomplete. An odd size cannot be stated in words: 101 / 2
        // gives 50 words, which is 100 bytes and not 101.
        const bool accepted = size >= 100 && size % 2 == 0;
        EXPECT_EQ(patched.ReadShapeBuffer(prefix.data(), prefix.size()), accepted);
        std::vector<Point> want;
        // A record ending exactly at the cut counts as read. At size 240 the first record's seven
        // entries are expected, at 238 none. A refused prefix expects an empty list, because
        // accepted is part of the condition.
        for (std::size_t i = 0; accepted && i < ends.size() && ends[i] <= size; ++i)
            want.insert(want.end(), reads[i].begin(), reads[i].end());
        EXPECT_EQ(PointsOf(patched), want);
    }
}

TEST(ShapeFileReader, FilesFromTheBoundariesFolder)
{
    ScopedDataFolders folders("shapefile");
    const std::filesystem::path boundaries = folders.Root() / "program" / "BOUNDARIES";
    const Bytes good = ShapeFile({Record(PolyContent(3, {0}, kLine))});
    WriteFile(boundaries / "good.shp", good);
    Bytes longer = good;
    longer.push_back(0); // one byte more than the header says
    WriteFile(boundaries / "longer.shp", longer);
    // Fifty bytes end inside the 100-byte header.
    WriteFile(boundaries / "tiny.shp", Bytes(good.begin(), good.begin() + 50));

    const std::string program = (folders.Root() / "program").string() + "/";
    struct FileCase {
        const char* name;
        bool accepted;
        std::vector<Point> points;
    } cases[] = {
        {"good.shp", true, kLineRead},
        {"longer.shp", false, {}},
        {"tiny.shp", false, {}},
        {"missing.shp", false, {}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        GISShapeFile shapes;
        // The reader gets the program folder and a bare file name, and finds the file in the
        // BOUNDARIES folder below it. A missing file is a plain false, like a refused one.
        EXPECT_EQ(shapes.LoadBoundaryFile(program, c.name), c.accepted);
        EXPECT_EQ(PointsOf(shapes), c.points);
    }
}

} // namespace
