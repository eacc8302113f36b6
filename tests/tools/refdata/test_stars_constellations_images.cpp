// The bright-star, constellation and land/sea-mask converters of the
// reference data generator on small inputs, read back by the program's own
// readers: the records they write hold what the sources said.

#include "tools/refdata/Constellations.h"
#include "tools/refdata/EarthImages.h"
#include "tools/refdata/KStarsStars.h"
#include "tools/refdata/StarCatalogue.h"
#include "views/graphics/reference/BrightStarCatalog.h"
#include "views/graphics/reference/ConstellationData.h"

#include <QColor>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace {

using namespace refdata;

// Splits text at line feeds and drops them. A line feed at the very end adds no empty last line,
// while a blank line in the middle stays as an empty string, so the readers meet it as they would
// in a file.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(StarCatalogue, XplanetLinesBecomeRecordsTheCatalogueReaderReadsBack)
{
    // Right ascension read back to whole seconds of time (the reader drops
    // the tenths), declination to whole seconds of arc.
    struct Case {
        // One xplanet line and what must come back from the record made of it; hr is also the
        // index the star is looked up by.
        const char* line;
        unsigned hr;
        const char* name;
        unsigned hd;
        double raDeg, decDeg, vMag;
    };
    // Right ascensions go from hours to degrees by a factor of 15: 12.5125 h is 12h30m45s, or
    // 187.6875 deg. In the last case 23.99999 h is 23h59m59.964s, which becomes 60.0 s at a tenth
    // of a second and carries through minutes and hours. A name of ten blanks reads back empty,
    // but the leading blanks of "  9Alp CMa" are kept.
    const Case cases[] = {
        // Sirius: 6.7525 h = 06h45m09.0s; -16.7161 deg = -16 42' 58".
        {"-16.7161  6.7525 -1.46 \"  9Alp CMa\" 2491  48915 151881", 2491, "  9Alp CMa", 48915, 101.2875,
         -(16 + 42 / 60.0 + 58 / 3600.0), -1.46},
        // Half a degree south: the sign stands before "00".
        {" -0.5000 12.5125  4.00 \"   Tst Tst\" 9999      1", 9999, "   Tst Tst", 1, 187.6875, -0.5, 4.0},
        // 23.99999 h rounds up to 24h, which is 0h.
        {" 10.0000 23.99999 5.10 \"          \"    7      0      0", 7, "", 0, 0.0, 10.0, 5.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CatalogueStar star;
        ASSERT_TRUE(ParseXplanetStar(c.line, star));
        const std::string record = FormatCatalogueRecord(star);
        EXPECT_EQ(record.size(), 148u);
        BrightStarCatalog catalogue;
        catalogue.LoadText(record + "\n");
        // The catalogue has its full size even after one record, so the size cannot tell whether
        // the star arrived; isValid of its entry does.
        ASSERT_EQ(catalogue.Size(), BrightStarCatalog::kSize);
        const BrightStarInfo& got = catalogue[c.hr];
        ASSERT_TRUE(got.isValid);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.hdNumber, c.hd);
        // The tolerance is far below one second of time (15" or about 0.0042 deg), so the expected
        // values must be the rounded ones. For Sirius -16.7161 itself would fail, being some
        // 0.00001 deg away from -16 42' 58".
        EXPECT_NEAR(got.rightAscension, c.raDeg, 1e-9) << "deg";
        EXPECT_NEAR(got.declination, c.decDeg, 1e-9) << "deg";
        EXPECT_NEAR(got.visualMagnitude, c.vMag, 1e-9) << "mag";
    }
}

TEST(StarCatalogue, ColourAndSpectralTypeGoToTheirColumns)
{
    CatalogueStar star;
    ASSERT_TRUE(ParseXplanetStar("89.2642  2.5302  2.02 \"  1Alp UMi\"  424   8890    308", star));
    // The xplanet line carries neither colour nor spectral type, so both are set by hand between
    // parsing and formatting. The negative B-V also checks that the sign fits its column.
    star.hasBv = true;
    star.bv = -0.62;
    star.spectralType = "F7";
    BrightStarCatalog catalogue;
    catalogue.LoadText(FormatCatalogueRecord(star) + "\n");
    EXPECT_DOUBLE_EQ(catalogue[424].colorBV, -0.62);
    EXPECT_EQ(catalogue[424].spectralType, "F7");
    EXPECT_DOUBLE_EQ(catalogue[424].colorUB, 0.0) << "blank";
}

// A KStars star file as its own header describes it: the fields of the
// shipped files, in their order and sizes.
class KStarsFile {
public:
    KStarsFile()
    {
        // The file starts with 124 bytes of text, left zero here, so the marker "SK" stands at
        // offsets 124 and 125. Tests that damage the marker rely on that offset.
        bytes.assign(124, 0);
        Put("SK", 2);
        Put8(1);
        Put16(11);
        const std::pair<const char*, int> fields[] = {{"RA", 4},  {"Dec", 4},       {"dRA", 4},       {"dDec", 4},
                                                      {"parallax", 4}, {"HD", 4},   {"mag", 2},       {"bv_index", 2},
                                                      {"spec_type", 2}, {"flags", 1}, {"unused", 1}};
        for (const auto& [name, size] : fields) {
            // Each field description takes 16 bytes: the name filled up with NULs to 10, size,
            // type and a four-byte scale. With eleven of them the header ends at byte 305 (129 +
            // 11 * 16).
            std::string padded(name);
            padded.resize(10, '\0');
            Put(padded.c_str(), 10);
            Put8(size);
            Put8(0);
            // The B-V scale of 100 matches the hundredths that With() writes: 62 stands for 0.62.
            Put32(std::string(name) == "bv_index" ? 100 : 10);
        }
    }
    // The file with one region holding the stars given as (HD, B-V in
    // hundredths, class); the region may claim another count.
    std::vector<unsigned char> With(const std::vector<std::tuple<int, int, const char*>>& stars, int claimed = -1) const
    {
        // Works on a copy, so the header built by the constructor stays as it was and With() can
        // be called again.
        KStarsFile file = *this;
        file.Put32(1);
        file.Put32(0);
        // The offset of the first star, counted from the start of the file. The size is taken
        // before this number is appended, so 8 covers the offset itself and the count after it:
        // 313 + 8 = 321.
        file.Put32(static_cast<std::uint32_t>(file.bytes.size() + 8));
        file.Put32(static_cast<std::uint32_t>(claimed < 0 ? static_cast<int>(stars.size()) : claimed));
        for (const auto& [hd, bv, spectral] : stars) {
            // The order and widths from here on must follow the field list of the constructor; one
            // star comes to 32 bytes, the sum of the sizes given there.
            for (int i = 0; i < 5; ++i) // RA, Dec, proper motions, parallax
                file.Put32(0);
            file.Put32(static_cast<std::uint32_t>(hd));
            file.Put16(0);
            // The mask keeps the low 16 bits, so a negative colour is stored in two's complement:
            // -15 becomes 0xFFF1, written as F1 FF.
            file.Put16(bv & 0xFFFF);
            // Exactly two bytes are copied, so a one-letter class is given with a blank, as "B ",
            // and is expected back as "B".
            file.Put(spectral, 2);
            file.Put8(0);
            file.Put8(0);
        }
        return file.bytes;
    }

private:
    void Put(const char* text, int n) { bytes.insert(bytes.end(), text, text + n); }
    void Put8(int v) { bytes.push_back(static_cast<unsigned char>(v)); }
    void Put16(int v)
    {
        // Low byte first, and Put32 likewise puts the low half first, which makes the file
        // little-endian: 321 is written as 41 01 00 00.
        Put8(v & 0xFF);
        Put8((v >> 8) & 0xFF);
    }
    void Put32(std::uint32_t v)
    {
        Put16(static_cast<int>(v & 0xFFFF));
        Put16(static_cast<int>(v >> 16));
    }
    std::vector<unsigned char> bytes;
};

TEST(KStarsStars, ColoursAreFoundByHdNumber)
{
    std::map<long, StarColor> byHd;
    std::string error;
    ASSERT_TRUE(ReadKStarsStars(KStarsFile().With({{48915, 0, "A0"}, {8890, 62, "F7"}, {0, 10, "G2"}, {5, -15, "B "}}),
                                byHd, error))
        << error;
    // The count is asserted before the look-ups because operator[] on the map would add an empty
    // entry for a missing star.
    ASSERT_EQ(byHd.size(), 3u) << "a star without an HD number is left out";
    EXPECT_DOUBLE_EQ(byHd[8890].bv, 0.62);
    EXPECT_EQ(byHd[8890].spectralClass, "F7");
    EXPECT_DOUBLE_EQ(byHd[5].bv, -0.15);
    EXPECT_EQ(byHd[5].spectralClass, "B");
}

TEST(KStarsStars, FilesNotLaidOutAsDescribedAreRefused)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    std::vector<unsigned char> wrongMarker = KStarsFile().With({});
    wrongMarker[124] = 'K';
    const std::vector<unsigned char> whole = KStarsFile().With({{1, 0, "A0"}});
    // The cut at 200 bytes falls inside the field list: 129 bytes come before it and 71 remain,
    // four whole descriptions and 7 bytes of the fifth. In the last case the file is 353 bytes
    // long, while two stars of 32 bytes from offset 321 would need 385.
    const Case cases[] = {
        {"empty", {}, "not a little-endian"},
        {"big-endian marker", wrongMarker, "not a little-endian"},
        {"fields cut short", std::vector<unsigned char>(whole.begin(), whole.begin() + 200), "cut short"},
        {"a region claiming more stars than the file holds", KStarsFile().With({{1, 0, "A0"}}, 2),
         "runs past the end"},
    };
    for (const Case& c : cases) {
        std::map<long, StarColor> byHd;
        std::string error;
        EXPECT_FALSE(ReadKStarsStars(c.bytes, byHd, error)) << c.what;
        // Only a fragment of the message is compared, enough to show that the file was refused for
        // the intended reason and not for another.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(StarCatalogue, LinesThatAreNotStarsAreSkipped)
{
    // In order: a heading, an empty line, a name without quotes, no numbers after the name, star
    // number 0, a right ascension beyond 24 h, a declination beyond -90 deg, and a name longer
    // than the ten characters of the accepted lines.
    for (const char* line : {"# Dec RA Mag Name BSN HD SAO", "", "-16.7 6.75 -1.46 no name 2491 48915",
                             "-16.7 6.75 -1.46 \"  9Alp CMa\"", "-16.7 6.75 -1.46 \"  9Alp CMa\" 0 48915",
                             "-16.7 24.5 -1.46 \"  9Alp CMa\" 2491 48915", "-96.0 6.75 -1.46 \"x\" 2491 48915",
                             "-16.7 6.75 -1.46 \"a name too long\" 2491 48915"}) {
        CatalogueStar star;
        EXPECT_FALSE(ParseXplanetStar(line, star)) << line;
    }
}

// Each entry is right ascension as HHMMSS, signed declination as DDMMSS, a three-letter
// abbreviation and the name. The tests below pick entries by position, so a new one belongs at the
// end of the Western part.
const char kNames[] = "C Western\n"
                      "012000+410000And ANDROMEDA\n"
                      "110000+520000UMa URSA MAJOR\n"
                      "103000+330000LMi LEO MINOR\n"
                      "154000+080000SCp SERPENS CAPUT\n"
                      "C Chinese\n"
                      "110000+520000    NORTHERN DIPPER\n";

TEST(Constellations, LabelsComeFromTheWesternSectionOnly)
{
    const std::vector<ConstellationName> names = ParseNames(WesternSection(Lines(kNames)));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[3].abbreviation, "Ser") << "KStars' SCp is Serpens";
    EXPECT_EQ(names[2].name, "Leo Minor");

    ConstellationNames labels;
    // The written file goes through the program's own line reader, so writer and reader are
    // checked against each other; the names come back in title case.
    for (const std::string& line : Lines(BuildNamesFile(names)))
        labels.ParseLine(line);
    ASSERT_EQ(labels.Entries().size(), 4u);
    const ConstellationNameEntry& uma = labels.Entries()[1];
    EXPECT_EQ(uma.abbreviation, "UMa");
    EXPECT_EQ(uma.name, "Ursa Major");
    EXPECT_DOUBLE_EQ(uma.rightAscension, 165.0);
    EXPECT_DOUBLE_EQ(uma.declination, 52.0);
    // 01h20m is 1.3333 h, written as 1.33, so the label lands at 19.95 deg instead of 20.
    EXPECT_DOUBLE_EQ(labels.Entries()[0].rightAscension, 1.33 * 15) << "RA written to 0.01 h";
}

TEST(Constellations, FiguresNameTheirStarsByHrAndCutAtAStarNotInTheCatalogue)
{
    const std::vector<ConstellationName> names = ParseNames(WesternSection(Lines(kNames)));
    // HD number to HR number. HD 1 is absent on purpose: it is the star that cuts the Leo Minor
    // figure.
    const std::map<long, int> hrByHd = {{358, 15}, {3627, 165}, {6860, 337}, {95418, 4295}, {95689, 4301}};
    // M starts a line and D draws on to the next star. "# LeoMinor" must find "Leo Minor" in spite
    // of the missing space, and "#D 12533" must be passed over, or 12533 would turn up among the
    // missing stars.
    const char clines[] = "C Western\n"
                          "# Andromeda\n"
                          "M 358\nD 3627\nD 6860\n"
                          "# \n"
                          "#D 12533\n"
                          "# LeoMinor\n"
                          "M 95418\nD 1\nD 95689\nD 358\n"
                          "# Ursa Major\n"
                          "M 95689\nD 95418\n"
                          "C Asterisms\n"
                          "# Big Dipper\nM 95689\nD 95418\n";
    std::vector<long> missing;
    const std::string file = BuildFiguresFile(WesternSection(Lines(clines)), names, hrByHd, missing);
    EXPECT_EQ(missing, std::vector<long>{1});

    ConstellationLines figures;
    for (const std::string& line : Lines(file))
        figures.ParseLine(line);
    ASSERT_EQ(figures.Entries().size(), 3u);
    EXPECT_EQ(figures.Entries()[0].abbreviation, "And");
    EXPECT_EQ(figures.Entries()[0].name, "Andromeda");
    EXPECT_EQ(figures.Entries()[0].polylines, (std::vector<std::vector<std::uint16_t>>{{15, 165, 337}}));
    // The unknown star cuts the line: 4295 alone draws nothing and is left out.
    EXPECT_EQ(figures.Entries()[1].abbreviation, "LMi");
    // HD 1 ends the line begun at 4295, and the next star, 4301, starts a new one although its
    // record says D; 358 then extends it to {4301, 15}.
    EXPECT_EQ(figures.Entries()[1].polylines, (std::vector<std::vector<std::uint16_t>>{{4301, 15}}));
    EXPECT_EQ(figures.Entries()[2].polylines, (std::vector<std::vector<std::uint16_t>>{{4301, 4295}}));
}

TEST(Constellations, BoundariesGetVi49AbbreviationsAndRightAscensionsFrom0To24Hours)
{
    const std::vector<ConstellationName> names = ParseNames(WesternSection(Lines(kNames)));
    // A colon opens a constellation; its vertices follow as right ascension in hours, declination
    // in degrees and a flag. Andromeda has vertices with both flag values, and all three must be
    // kept.
    const char cbounds[] = ":Andromeda\n"
                           "  -0.5698071   53.1870041 1\n"
                           "   1.0000000   35.0000000 0\n"
                           "  23.9000000   35.0000000 1\n"
                           ":Serpens Caput\n"
                           "  15.0000000   10.0000000 1\n"
                           ":Nowhere\n"
                           "   3.0000000    3.0000000 1\n"
                           ":Ursa Major\n"
                           "  11.0000000   nonsense 1\n"
                           "  11.0000000   50.0000000 1\n";
    std::vector<std::string> unknown;
    const std::string file = BuildBoundariesFile(Lines(cbounds), names, unknown);
    // A name without a match is reported, and its vertices are dropped instead of being added to
    // the constellation before it.
    EXPECT_EQ(unknown, std::vector<std::string>{"Nowhere"});

    ConstellationBoundaries boundaries;
    for (const std::string& line : Lines(file))
        boundaries.ParseLine(line);
    ASSERT_EQ(boundaries.Entries().size(), 3u);
    const ConstellationEntry& andromeda = boundaries.Entries()[0];
    EXPECT_EQ(andromeda.abbreviation, "AND");
    ASSERT_EQ(andromeda.vertices.size(), 3u);
    // The negative hour is moved up by 24: -0.5698071 h becomes 23.4301929 h, about 351.4529 deg.
    EXPECT_NEAR(andromeda.vertices[0].rightAscension, (24.0 - 0.5698071) * 15.0, 1e-4) << "deg";
    EXPECT_NEAR(andromeda.vertices[0].declination, 53.1870041, 1e-4) << "deg";
    // The labels call this constellation "Ser", but its boundary is "SER1", since Serpens lies in
    // two separate pieces.
    EXPECT_EQ(boundaries.Entries()[1].abbreviation, "SER1");
    EXPECT_EQ(boundaries.Entries()[2].abbreviation, "UMA");
    EXPECT_EQ(boundaries.Entries()[2].vertices.size(), 1u) << "the line that is not a number is left out";
}

TEST(EarthImages, TheMaskIsWhiteLandWithBlackLakesInAnEquirectangularFrame)
{
    // Land from 0 to 90 deg E and 0 to 45 deg N, with a lake in it.
    const std::vector<Ring> land = {{RingKind::OuterBoundary, 1, {{0, 0}, {90, 0}, {90, 45}, {0, 45}, {0, 0}}}};
    // The lake lies wholly inside the land, so it shows up only if lakes are painted after the
    // land. The first point of each ring is repeated at its end to close it.
    const std::vector<Ring> lakes = {{RingKind::OuterBoundary, 2, {{40, 20}, {50, 20}, {50, 30}, {40, 30}, {40, 20}}}};
    const QImage mask = DrawLandSeaMask(land, lakes, 360, 180);
    ASSERT_EQ(mask.size(), QSize(360, 180));
    EXPECT_EQ(mask.format(), QImage::Format_Mono);
    // At 360 by 180 a pixel is one degree, with column 0 at 180 deg west and row 0 at the north
    // pole. The half degrees used below hit pixel centres: (10.5, 10.5) is column 190, row 79,
    // well away from rounding at an edge.
    const auto white = [&mask](double lon, double lat) {
        // Compares the colour and not the stored bit, so the test does not depend on which bit
        // value the image's colour table makes white.
        return QColor(mask.pixel(static_cast<int>(lon + 180), static_cast<int>(90 - lat))).lightness() > 127;
    };
    EXPECT_TRUE(white(10.5, 10.5)) << "land";
    EXPECT_TRUE(white(80.5, 40.5)) << "land, north-east corner";
    EXPECT_FALSE(white(45.5, 25.5)) << "the lake";
    EXPECT_FALSE(white(-10.5, 10.5)) << "west of the land";
    EXPECT_FALSE(white(10.5, -10.5)) << "south of the land";
    EXPECT_FALSE(white(10.5, 50.5)) << "north of the land";
}

} // namespace
