// The constellation files: stick figures by HR number, label positions and
// boundary polygons.

#include "reference_test_support.h"
#include "tests/model/support/data_folders.h"
#include "views/graphics/reference/ConstellationData.h"

#include <gtest/gtest.h>

using namespace reference_test;

namespace {

using HRs = std::vector<std::uint16_t>;

// Feeds small texts to the three constellation parsers and compares the parsed entries with
// expected ones. The first three tests are tables: a row's text goes through LoadText into a fresh
// object, the number of entries is asserted, and then the entries are compared field by field. The
// last test goes through Load instead, with files written into a temporary program folder, so it
// also covers a missing file and noise around good lines. Coordinates are expected in degrees,
// although the texts give right ascension in hours.
struct FigureCase {
    const char* name;
    std::string text;
    // This list sets how many figures are expected. The check loop uses its index for names and
    // polylines too, so the three lists must have the same length in a row.
    std::vector<std::string> abbreviations;
    std::vector<std::string> names;
    // Nested by figure, then by text line, then by HR number. A blank line inside a figure still
    // takes a place as an empty inner list, so later polylines keep their positions.
    std::vector<std::vector<HRs>> polylines;
};

TEST(ConstellationLines, FigureCases)
{
    // Rows with bad tokens expect a 0 in the token's place, so the neighbours do not move up.
    // Plain narrowing to 16 bits would turn 65537 into 1 and -1 into 65535; both must come out as
    // 0, while a real 65535 stays. A header shorter than its fields still opens a figure, with
    // empty strings for what is lacking.
    const FigureCase cases[] = {
        {"name with blanks", "# UMa Ursa Major\n4301 4295\n", {"UMa"}, {"Ursa Major"}, {{{4301, 4295}}}},
        {"several blanks and tabs separate numbers", "# AND Andromeda\n  15 \t 165\t\t337   603  \n", {"AND"},
         {"Andromeda"}, {{{15, 165, 337, 603}}}},
        {"a blank line is an empty polyline", "# ORI Orion\n1 2\n\n3 4\n", {"ORI"}, {"Orion"}, {{{1, 2}, {}, {3, 4}}}},
        {"lines before the first figure are ignored", "1 2 3\n# CYG Cygnus\n7\n", {"CYG"}, {"Cygnus"}, {{{7}}}},
        {"a token that is not a number is HR 0", "# LYR Lyra\n7001 x 7056\n", {"LYR"}, {"Lyra"}, {{{7001, 0, 7056}}}},
        {"a number that does not fit 16 bits is HR 0", "# LYR Lyra\n65537 65535 -1\n", {"LYR"}, {"Lyra"},
         {{{0, 65535, 0}}}},
        {"a short header line", "#\n# A\n", {"", "A"}, {"", ""}, {{}, {}}},
        {"two figures", "# AND Andromeda\n1 2\n# ANT Antlia\n3 4\n5\n", {"AND", "ANT"}, {"Andromeda", "Antlia"},
         {{{1, 2}}, {{3, 4}, {5}}}},
        {"trimmed before the '#' test", "   # CMa Canis Major  \r\n2491 2294\n", {"CMa"}, {"Canis Major"},
         {{{2491, 2294}}}},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConstellationLines lines;
        lines.LoadText(c.text);
        // A wrong count ends the test here, before the loop could index past the parsed entries.
        ASSERT_EQ(lines.Entries().size(), c.abbreviations.size());
        for (std::size_t i = 0; i < c.abbreviations.size(); ++i) {
            EXPECT_EQ(lines.Entries()[i].abbreviation, c.abbreviations[i]);
            EXPECT_EQ(lines.Entries()[i].name, c.names[i]);
            EXPECT_EQ(lines.Entries()[i].polylines, c.polylines[i]);
        }
    }
}

struct LabelCase {
    const char* name;
    std::string line;
    // False means the line must give no entry; the expected values after it are then not looked
    // at.
    bool kept;
    double rightAscensionDeg;
    double declinationDeg;
    std::string abbreviation;
    std::string labelName;
};

TEST(ConstellationNames, LabelCases)
{
    // The fields stand in fixed columns: five characters of hours from column 0, six of degrees
    // from column 7, the abbreviation in columns 15 to 17 and the name from column 19. So 05.50
    // hours becomes 5.5 * 15 = 82.5 degrees. In the row of 1 MB of sevens the columns alone part
    // the fields: 77777 hours, 777777 degrees, "777" and 30 sevens.
    const LabelCase cases[] = {
        {"17 characters are skipped", "05.50  -05.00  OR", false, 0, 0, "", ""},
        {"18 characters give an empty name", "05.50  -05.00  ORI", true, 82.5, -5.0, "ORI", ""},
        {"right ascension in hours", "05.50  -05.00  ORI Orion", true, 82.5, -5.0, "ORI", "Orion"},
        {"the name is at most 30 characters, not trimmed",
         "12.00  +45.00  UMA Ursa Major                    and more", true, 180.0, 45.0, "UMA",
         "Ursa Major                    "},
        {"blank numbers give 0", "               CAS Cassiopeia", true, 0.0, 0.0, "CAS", "Cassiopeia"},
        {"a 1 MB line", std::string(1 << 20, '7'), true, 77777.0 * 15.0, 777777.0, "777", std::string(30, '7')},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConstellationNames names;
        names.LoadText(c.line);
        ASSERT_EQ(names.Entries().size(), c.kept ? 1u : 0u);
        // A skipped line leaves no entry 0 to read.
        if (!c.kept)
            continue;
        const ConstellationNameEntry& e = names.Entries()[0];
        EXPECT_NEAR(e.rightAscension, c.rightAscensionDeg, 1e-9) << "degrees";
        EXPECT_NEAR(e.declination, c.declinationDeg, 1e-9) << "degrees";
        EXPECT_EQ(e.abbreviation, c.abbreviation);
        EXPECT_EQ(e.name, c.labelName);
    }
}

struct Polygon {
    std::string abbreviation;
    // Right ascension first, declination second, both in degrees.
    std::vector<std::pair<double, double>> vertices;
};

struct BoundaryCase {
    const char* name;
    std::string text;
    std::vector<Polygon> polygons;
};

TEST(ConstellationBoundaries, BoundaryCases)
{
    // An entry is a run of usable lines with the same abbreviation, and it keeps the spelling of
    // its first line: "and" joins "AND". An unusable line in between does not break the run, but
    // another abbreviation does, so AND, ANT, AND gives three entries. Right ascension is
    // multiplied by 15, so 1.0 becomes 15. A word that is too long drops the whole line instead of
    // being cut.
    const BoundaryCase cases[] = {
        {"abbreviations compared ignoring case", "1.0 20.0 AND\n2.0 21.0 and\n3.0 22.0 AND\n4.0 -5.5 ANT\n",
         {{"AND", {{15, 20}, {30, 21}, {45, 22}}}, {"ANT", {{60, -5.5}}}}},
        {"a line with two numbers does not end the entry", "1.0 20.0 AND\n2.0 21.0\n3.0 22.0 AND\n",
         {{"AND", {{15, 20}, {45, 22}}}}},
        {"a later run of an abbreviation is a new entry", "1 1 AND\n2 2 ANT\n3 3 AND\n",
         {{"AND", {{15, 1}}}, {"ANT", {{30, 2}}}, {"AND", {{45, 3}}}}},
        {"a word of 9 characters is kept, of 10 skipped", "1 1 ABCDEFGHI\n2 2 ABCDEFGHIJ\n",
         {{"ABCDEFGHI", {{15, 1}}}}},
        {"single precision", "0.1 0.1 SER1\n", {{"SER1", {{double(0.1F) * 15.0, double(0.1F)}}}}},
        {"missing fields, letters, infinities", "\nAND\n1\nx 1 AND\n1 x AND\ninf 1 AND\n1 nan AND\n", {}},
        {"blanks and tabs around the fields", " \t 1.5\t-2.5   CYG  rest\n", {{"CYG", {{22.5, -2.5}}}}},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConstellationBoundaries boundaries;
        boundaries.LoadText(c.text);
        ASSERT_EQ(boundaries.Entries().size(), c.polygons.size());
        for (std::size_t i = 0; i < c.polygons.size(); ++i) {
            const ConstellationEntry& e = boundaries.Entries()[i];
            EXPECT_EQ(e.abbreviation, c.polygons[i].abbreviation);
            // The vertex loop runs over the parsed list and indexes the expected one, so the sizes
            // must agree first.
            ASSERT_EQ(e.vertices.size(), c.polygons[i].vertices.size());
            for (std::size_t v = 0; v < e.vertices.size(); ++v) {
                EXPECT_NEAR(e.vertices[v].rightAscension, c.polygons[i].vertices[v].first, 1e-5) << "degrees";
                EXPECT_NEAR(e.vertices[v].declination, c.polygons[i].vertices[v].second, 1e-5) << "degrees";
            }
        }
    }
}

// Noise, a 1 MB line and lines with fields missing: no crash, and whatever
// is kept is well formed; the files' good lines around them still count.
TEST(ConstellationFiles, BadInputInTheShippedFolder)
{
    ScopedDataFolders folders("constellations");
    const std::string program = (folders.Root() / "program").string() + "/";
    ConstellationLines noLines;
    ConstellationNames noNames;
    ConstellationBoundaries noBoundaries;
    // Nothing has been written yet: loading must report failure and leave the collections empty.
    EXPECT_FALSE(noLines.Load(program));
    EXPECT_FALSE(noNames.Load(program));
    EXPECT_FALSE(noBoundaries.Load(program));
    EXPECT_TRUE(noLines.Entries().empty() && noNames.Entries().empty() && noBoundaries.Entries().empty());

    const std::string noise = BinaryNoise(300000, 11);
    const std::string longLine(1 << 20, '5');
    const std::filesystem::path folder = folders.Root() / "program" / kConstellationFolder;
    // The newline after the noise ends its last line, so the good header starts a line of its own.
    // The long line belongs to the UMi figure as its second polyline, and the lone '#' then opens
    // another figure.
    WriteFile(folder / ConstellationLines::kFileName, noise + "\n# UMi Ursa Minor\n424 6789\n" + longLine + "\n#\n");
    WriteFile(folder / ConstellationNames::kFileName, noise + "\n02.50  +89.00  UMI Ursa Minor\n" + longLine + "\nshort\n");
    WriteFile(folder / ConstellationBoundaries::kFileName, noise + "\n1.0 88.0 UMI\n" + longLine + "\n1.0\n");

    ConstellationLines lines;
    ASSERT_TRUE(lines.Load(program));
    bool found = false;
    // The entry is searched for, not taken by index, because a noise line that happens to start
    // with '#' opens a figure of its own.
    for (const ConstellationLineEntry& e : lines.Entries())
        if (e.abbreviation == "UMi") {
            found = true;
            ASSERT_GE(e.polylines.size(), 2u);
            EXPECT_EQ(e.polylines[0], (HRs{424, 6789}));
            EXPECT_EQ(e.polylines[1], HRs{0}); // 1 MB of digits is no 16-bit number
        }
    EXPECT_TRUE(found);

    ConstellationNames names;
    ASSERT_TRUE(names.Load(program));
    found = false;
    // The limits must hold for entries made from noise as well. The line of fives is long enough
    // to be kept, as "555" with a name of 30 fives.
    for (const ConstellationNameEntry& e : names.Entries()) {
        EXPECT_LE(e.name.size(), 30u);
        EXPECT_LE(e.abbreviation.size(), 3u);
        found = found || e.abbreviation == "UMI";
    }
    EXPECT_TRUE(found);

    ConstellationBoundaries boundaries;
    ASSERT_TRUE(boundaries.Load(program));
    found = false;
    // The line of fives is a single field and gives no vertex. An entry without vertices must not
    // appear, whatever the noise holds.
    for (const ConstellationEntry& e : boundaries.Entries()) {
        EXPECT_LE(e.abbreviation.size(), 9u);
        EXPECT_FALSE(e.vertices.empty());
        found = found || e.abbreviation == "UMI";
    }
    EXPECT_TRUE(found);
}

} // namespace
