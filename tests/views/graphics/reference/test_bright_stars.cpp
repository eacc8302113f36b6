// The bright-star catalogue: fixed-width records of the Bright Star Catalogue,
// 5th Revised Edition (J2000 position in columns 76-90, V in 103-107, counted
// from 1), indexed by HR number.

#include "reference_test_support.h"
#include "tests/model/support/data_folders.h"
#include "views/graphics/reference/BrightStarCatalog.h"

#include <gtest/gtest.h>

using namespace reference_test;

namespace {

// Feeds hand-built star records to the catalogue and checks which HR slot they land in and what
// that slot then holds. Single lines from a table go through ParseRecord, each on a fresh
// catalogue; whole texts go through LoadText, and a file on disk through Load. A line can end as a
// usable star, as a slot that is filled but marked invalid, or as a refusal that leaves no star
// behind. The size tells a catalogue loaded from an empty file from one whose file was missing.
struct RecordCase {
    const char* name;
    std::string line;
    bool stored;          // ParseRecord's result
    std::size_t hr;       // where to look (0: nothing stored anywhere)
    // Agrees with stored in every row. When both are false and hr is not 0, the slot still keeps
    // its HR number and the fields that could be read, such as the right ascension of HR 93.
    bool valid;
    double rightAscensionDeg;
    double declinationDeg;
    double magnitude;
};

std::vector<RecordCase> RecordCases()
{
    // 06h 45m 08s gives 90 + 11.25 + 8/240 = 101.283333 degrees, and 16 deg 42' 58" south gives
    // -(16 + 42/60 + 58/3600) = -16.716111. The .9 second is dropped; counting it would add
    // 0.00375 degrees.
    const std::string sirius = StarRecord("2491", "9Alp CMa");
    return {
        {"a record of 197 characters", sirius, true, 2491, true, 101.283333333, -16.716111111, -1.46},
        {"147 characters are ignored", sirius.substr(0, 147), false, 0, false, 0, 0, 0},
        {"148 characters are parsed", sirius.substr(0, 148), true, 2491, true, 101.283333333, -16.716111111, -1.46},
        {"HR 9999 is stored", StarRecord("9999"), true, 9999, true, 101.283333333, -16.716111111, -1.46},
        {"HR 1 is stored", StarRecord("   1"), true, 1, true, 101.283333333, -16.716111111, -1.46},
        {"HR 0 is refused", StarRecord("   0"), false, 0, false, 0, 0, 0},
        {"HR -1 is refused", StarRecord("  -1"), false, 0, false, 0, 0, 0},
        {"HR -999 is refused", StarRecord("-999"), false, 0, false, 0, 0, 0},
        // The field is four characters: a longer number is cut there, never
        // narrowed to 16 bits onto star 1.
        {"65537 reads as HR 6553", CatalogRecord({{0, "65537"}, {75, "064508.9-164258"}, {102, "-1.46"}}), true, 6553,
         true, 101.283333333, -16.716111111, -1.46},
        {"the sign is taken from position 83", StarRecord("  10", "", "000000.0", "-", "003000", " 5.00"), true, 10, true,
         0.0, -0.5, 5.0},
        {"tenths of a second of right ascension are ignored", StarRecord("  11", "", "123045.9", "+", "000000", " 5.00"),
         true, 11, true, 187.6875, 0.0, 5.0},
        {"blank coordinates are stored invalid", CatalogRecord({{0, "  92"}, {102, " 6.00"}}), false, 92, false, 0, 0,
         6.0},
        {"blank declination is stored invalid", CatalogRecord({{0, "  93"}, {75, "010000.0"}, {102, " 6.00"}}), false, 93,
         false, 15.0, 0, 6.0},
        {"blank magnitude is stored invalid", StarRecord("  95", "", "010000.0", "+", "100000", "     "), false, 95,
         false, 15.0, 10.0, 0.0},
        {"a line of blanks", std::string(200, ' '), false, 0, false, 0, 0, 0},
        {"a 1 MB line of digits is read by its columns", std::string(1 << 20, '1'), true, 1111, true,
         167.795833333, 11.186388889, 11111.0},
        {"a 1 MB line of letters", std::string(1 << 20, 'x'), false, 0, false, 0, 0, 0},
    };
}

TEST(BrightStarCatalog, RecordCases)
{
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.name);
        BrightStarCatalog catalog;
        EXPECT_EQ(catalog.ParseRecord(c.line), c.stored);
        // A refused line has no slot to look up, so the whole catalogue is scanned for a stray
        // star. The loop also holds if the catalogue has no slots at all.
        if (c.hr == 0) {
            for (const BrightStarInfo& star : catalog.Stars())
                EXPECT_FALSE(star.isValid || star.hrNumber != 0) << star.hrNumber;
            continue;
        }
        // Stops the test before a slot is read from a catalogue that was not sized.
        ASSERT_EQ(catalog.Size(), BrightStarCatalog::kSize);
        const BrightStarInfo& star = catalog[c.hr];
        EXPECT_EQ(star.isValid, c.valid);
        EXPECT_EQ(star.hrNumber, c.hr);
        // The table rounds to nine decimals, so the tolerance has to absorb that, yet it stays far
        // below one second of right ascension (about 0.004 degrees).
        EXPECT_NEAR(star.rightAscension, c.rightAscensionDeg, 1e-8) << "degrees";
        EXPECT_NEAR(star.declination, c.declinationDeg, 1e-8) << "degrees";
        EXPECT_NEAR(star.visualMagnitude, c.magnitude, 1e-12) << "magnitudes";
    }
}

TEST(BrightStarCatalog, TextFieldsAndColours)
{
    const std::string line = CatalogRecord({{0, "2491"},
                                            {4, " 9Alp CMa "},
                                            {25, " 48915"},
                                            {75, "064508.9-164258"},
                                            {102, "-1.46"},
                                            {109, " 0.00"},
                                            {115, "-0.05"},
                                            {121, "-0.03"},
                                            {127, "A1Vm                "}});
    BrightStarCatalog catalog;
    ASSERT_TRUE(catalog.ParseRecord(line));
    const BrightStarInfo& star = catalog[2491];
    // The trailing blank of the field is cut, as are those after the spectral type.
    EXPECT_EQ(star.name, " 9Alp CMa"); // leading blanks remain
    EXPECT_EQ(star.spectralType, "A1Vm");
    EXPECT_EQ(star.hdNumber, 48915u);
    EXPECT_DOUBLE_EQ(star.colorBV, 0.0);
    EXPECT_DOUBLE_EQ(star.colorUB, -0.05);
    EXPECT_DOUBLE_EQ(star.colorRI, -0.03);
}

TEST(BrightStarCatalog, LaterRecordOverwritesAndTheSizeIsFixed)
{
    BrightStarCatalog catalog;
    // The line end, "\r\n" too, is not part of the line: 147 characters and a
    // carriage return are still too short.
    catalog.LoadText(StarRecord("   7", "first") + "\n" + StarRecord("   7", "second") + "\r\n" +
                     StarRecord("   8").substr(0, 147) + "\r\n");
    ASSERT_EQ(catalog.Size(), BrightStarCatalog::kSize);
    // Both records name HR 7, so they share one slot and the later line wins.
    EXPECT_EQ(catalog[7].name, "second");
    EXPECT_FALSE(catalog[8].isValid);
    // No record can fill slot 0 or 10000: HR 0 is refused, and four characters reach only 9999.
    EXPECT_FALSE(catalog[0].isValid);
    EXPECT_FALSE(catalog[10000].isValid);

    BrightStarCatalog empty;
    empty.LoadText("");
    EXPECT_EQ(empty.Size(), BrightStarCatalog::kSize);
}

TEST(BrightStarCatalog, FilesFromTheConstellationsFolder)
{
    ScopedDataFolders folders("stars");
    const std::string program = (folders.Root() / "program").string() + "/";
    // Must run before the first WriteFile below, which creates the folder and the file.
    BrightStarCatalog missing;
    EXPECT_FALSE(missing.Load(program));
    EXPECT_EQ(missing.Size(), 0u);

    // An empty file still counts as loaded and gives the full set of slots, unlike the missing
    // one.
    WriteFile(folders.Root() / "program" / "Constellations" / "catalog", std::string());
    BrightStarCatalog empty;
    EXPECT_TRUE(empty.Load(program));
    EXPECT_EQ(empty.Size(), BrightStarCatalog::kSize);

    // Noise, a 1 MB line, fields missing, then one good record.
    std::string text = BinaryNoise(200000, 7) + "\n" + std::string(1 << 20, '9') + "\n" +
                       StarRecord("  12").substr(0, 100) + "\n" + StarRecord("  13") + "\n";
    // Replaces the empty file, since WriteFile truncates. The noise has a fixed seed, so each run
    // reads the same bytes.
    WriteFile(folders.Root() / "program" / "Constellations" / "catalog", text);
    BrightStarCatalog noisy;
    EXPECT_TRUE(noisy.Load(program));
    ASSERT_EQ(noisy.Size(), BrightStarCatalog::kSize);
    // The good record comes last, so it shows that reading goes on past the noise and the long
    // line.
    EXPECT_TRUE(noisy[13].isValid);
    // Its line was cut to 100 characters, below the 148 a record needs.
    EXPECT_FALSE(noisy[12].isValid);
}

} // namespace
