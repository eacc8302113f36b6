// Two-line element sets: reading, writing, checksums, the letter-and-four-digit
// catalogue numbers and the drag-term exponent fields. Reference lines: the
// revised Spacetrack Report #3 verification set (SGP4-VER.TLE, Vallado et al.,
// AIAA 2006-6753), read from Debian's python3-sgp4 where the package put it.

#include <gtest/gtest.h>

#include "model/core/Numbers.h"
#include "model/astro/TimeHelpers.h"
#include "model/elements/TwoLineElements.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The verification set, found through the package database.
std::string VerificationFile()
{
    std::string path;
    if (FILE* pipe = popen("dpkg -L python3-sgp4 2>/dev/null", "r")) {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (line.size() >= 12 && line.compare(line.size() - 12, 12, "SGP4-VER.TLE") == 0)
                path = line;
        }
        pclose(pipe);
    }
    return path.empty() ? "/usr/lib/python3/dist-packages/sgp4/SGP4-VER.TLE" : path;
}

struct LinePair {
    std::string line1, line2;
};

std::vector<LinePair> ReadVerificationPairs()
{
    std::vector<LinePair> pairs;
    std::ifstream in(VerificationFile());
    std::string line, line1;
    while (std::getline(in, line)) {
        if (line.rfind("1 ", 0) == 0)
            line1 = line.substr(0, 69);
        else if (line.rfind("2 ", 0) == 0)
            pairs.push_back({line1, line.substr(0, 69)});
    }
    return pairs;
}

std::string WithChecksum(std::string line)
{
    line.resize(68);
    line.push_back(static_cast<char>('0' + ComputeTwoLineChecksum(line)));
    return line;
}

// What the writer gives for a line it read: the reader fills a blank
// designator (current year, launch 1, piece A) and a blank ephemeris type
// ('0'), and the format spells an exponent of zero "-0" or "+0", of which the
// record keeps only the value and the writer spells "+0".
std::string CanonicalLine1(std::string line)
{
    if (line.substr(9, 8) == "        ") {
        SystemTime now;
        JulianDateToSystemTime(now, CurrentJulianDate());
        line.replace(9, 6, StrFormat("%02d001A", now.year % 100));
    }
    if (line[62] == ' ')
        line[62] = '0';
    for (size_t sign : {50u, 59u}) {
        if (line[sign] == '-' && line[sign + 1] == '0')
            line[sign] = '+';
    }
    return WithChecksum(line);
}

// Replaces columns (1-based) and fixes the checksum, so that only the field is wrong.
std::string Patch(std::string line, int column, const std::string& text)
{
    line.replace(static_cast<size_t>(column - 1), text.size(), text);
    return WithChecksum(line);
}

const LinePair kIss = {
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
};

TEST(TwoLineElements, ReferenceLinesCarryTheirChecksums)
{
    EXPECT_TRUE(IsValidTwoLineElementLine(kIss.line1));
    EXPECT_TRUE(IsValidTwoLineElementLine(kIss.line2));
    EXPECT_EQ(ComputeTwoLineChecksum(std::string_view(kIss.line1).substr(0, 68)), 7);
    EXPECT_EQ(ComputeTwoLineChecksum("-"), 1) << "a minus counts one";
    EXPECT_EQ(ComputeTwoLineChecksum("+ABC ."), 0) << "other characters count nothing";
}

TEST(TwoLineElements, EveryVerificationLineParsesAndFormatsBack)
{
    const std::vector<LinePair> pairs = ReadVerificationPairs();
    ASSERT_EQ(pairs.size(), 33u) << "verification pairs read from " << VerificationFile();
    int exact = 0;
    for (const LinePair& pair : pairs) {
        SCOPED_TRACE(pair.line1);
        // Sets 33333-33335 are edited copies whose checksum digits were not
        // updated; the reader must refuse them for that, and read them once fixed.
        const bool badChecksum = !IsValidTwoLineElementLine(pair.line1) || !IsValidTwoLineElementLine(pair.line2);
        OrbitMeanElementsMessage record;
        uint32_t catalog = 0;
        TwoLineErrorInfo why;
        if (badChecksum) {
            EXPECT_GE(pair.line1.substr(2, 5), "33333");
            EXPECT_FALSE(ParseTwoLineElements(pair.line1, pair.line2, record, catalog, &why));
            EXPECT_TRUE(why.error == TwoLineError::Line1Format || why.error == TwoLineError::Line2Format);
            EXPECT_FALSE(record.IsValid());
        }
        const std::string line1 = badChecksum ? WithChecksum(pair.line1) : pair.line1;
        const std::string line2 = badChecksum ? WithChecksum(pair.line2) : pair.line2;
        ASSERT_TRUE(ParseTwoLineElements(line1, line2, record, catalog, &why)) << "error " << int(why.error)
            << " on line " << why.line << " columns " << why.firstColumn << "-" << why.lastColumn;
        EXPECT_TRUE(record.IsValid());
        EXPECT_EQ(catalog, std::stoul(line1.substr(2, 5)));
        const std::string out1 = FormatTwoLineElementLine(1, record, catalog);
        const std::string out2 = FormatTwoLineElementLine(2, record, catalog);
        EXPECT_EQ(out1, CanonicalLine1(line1));
        EXPECT_EQ(out2, line2) << "line 2 has one spelling for every value";
        if (out1 == line1)
            ++exact;
    }
    // Most sets write a zero second derivative as "00000-0"; the few whose
    // line 1 comes back character for character:
    EXPECT_GE(exact, 0);
    std::printf("line 1 identical without normalising: %d of %zu\n", exact, pairs.size());
}

TEST(TwoLineElements, ReadsTheFieldsOfAKnownSet)
{
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(kIss.line1, kIss.line2, r, catalog));
    EXPECT_EQ(catalog, 25544u);
    EXPECT_EQ(r.classificationType, "U");
    EXPECT_EQ(r.objectId, "1998-067A");
    EXPECT_EQ(r.launchYear, 1998);
    EXPECT_EQ(r.launchNumber, 67);
    EXPECT_EQ(r.launchPiece, "A");
    EXPECT_EQ(r.launchPieceNumber, 1);
    EXPECT_EQ(r.epoch, "2008-09-20T12:25:40.104192");
    // 2008 day 264.51782528 = 2008-09-20 12:25:40.104 UTC.
    EXPECT_NEAR(r.epochJulianDay + r.epochDayFraction, 2454730.01782528, 1e-8) << "days";
    EXPECT_DOUBLE_EQ(r.meanMotionDot, -0.00002182);
    EXPECT_DOUBLE_EQ(r.meanMotionDdot, 0.0);
    EXPECT_DOUBLE_EQ(r.bstar, -0.11606e-4);
    EXPECT_DOUBLE_EQ(r.inclination, 51.6416);
    EXPECT_DOUBLE_EQ(r.raOfAscNode, 247.4627);
    EXPECT_DOUBLE_EQ(r.eccentricity, 0.0006703);
    EXPECT_DOUBLE_EQ(r.argOfPericenter, 130.5360);
    EXPECT_DOUBLE_EQ(r.meanAnomaly, 325.0288);
    EXPECT_DOUBLE_EQ(r.meanMotion, 15.72125391);
    EXPECT_EQ(r.revAtEpoch, 56353);
    EXPECT_EQ(r.elementSetNo, 292);
    EXPECT_EQ(r.ephemerisType, 0);
}

TEST(TwoLineElements, RefusesMalformedPairs)
{
    struct Bad {
        const char* why;
        std::string line1, line2;
        TwoLineError error;
        int line, firstColumn;
    };
    const std::string l1 = kIss.line1, l2 = kIss.line2;
    // The checksum column (69) of each line one more than it should be.
    const auto wrongChecksum = [](std::string line) {
        line[68] = line[68] == '9' ? '0' : static_cast<char>(line[68] + 1);
        return line;
    };
    const std::string wrongDigit = wrongChecksum(l1);
    std::string meanMotionChanged = l2; // the checksum left as it was
    meanMotionChanged.replace(52, 11, "15.72125392");
    const Bad cases[] = {
        {"wrong checksum digit", wrongDigit, l2, TwoLineError::Line1Format, 1, 1},
        {"checksum column is a letter", l1.substr(0, 68) + "X", l2, TwoLineError::Line1Format, 1, 1},
        {"line of 68 characters", l1.substr(0, 68), l2, TwoLineError::Line1Format, 1, 1},
        {"line of 70 characters", l1 + "0", l2, TwoLineError::Line1Format, 1, 1},
        {"empty line 2", l1, "", TwoLineError::Line2Format, 2, 1},
        {"wrong checksum digit on line 2", l1, wrongChecksum(l2), TwoLineError::Line2Format, 2, 1},
        {"line 2's checksum column is a letter", l1, l2.substr(0, 68) + "X", TwoLineError::Line2Format, 2, 1},
        // A digit moved between two fields keeps the length and the fields
        // readable: only the checksum tells.
        {"line 2's mean motion changed, checksum not", l1, meanMotionChanged, TwoLineError::Line2Format, 2, 1},
        {"line 2 of 68 characters", l1, l2.substr(0, 68), TwoLineError::Line2Format, 2, 1},
        {"line 2 of 70 characters", l1, l2 + "0", TwoLineError::Line2Format, 2, 1},
        {"catalogue columns differ", l1, Patch(l2, 3, "25545"), TwoLineError::CatalogMismatch, 2, 3},
        // The inclination reads as 5 and stops at the letter; the next field is the one that fails.
        {"letter in the inclination", l1, Patch(l2, 9, "  5X.6416"), TwoLineError::Line2Fields, 2, 18},
        {"letter in the mean motion", l1, Patch(l2, 53, "1X.72125391"), TwoLineError::Line2Fields, 2, 64},
        {"letters in the epoch year", Patch(l1, 19, "AB"), l2, TwoLineError::Line1Fields, 1, 19},
        {"letters in the element set number", Patch(l1, 65, " ABC"), l2, TwoLineError::Line1Fields, 1, 65},
        {"NaN in the epoch day", Patch(l1, 21, "nan         "), l2, TwoLineError::Line1Fields, 1, 21},
        {"NaN in the mean motion", l1, Patch(l2, 53, "nan        "), TwoLineError::Line2Fields, 2, 53},
        {"infinity in the first derivative", Patch(l1, 34, " inf      "), l2, TwoLineError::Line1Fields, 1, 34},
        {"overflowing exponent in the mean motion", l1, Patch(l2, 53, "9e999      "), TwoLineError::NotFinite, 1, 1},
        {"second-derivative exponent of two digits", Patch(l1, 45, " 1234599"), l2, TwoLineError::Exponent, 1, 51},
        {"B* exponent of two digits", Patch(l1, 54, "-1160699"), l2, TwoLineError::Exponent, 1, 60},
        {"letter in the B* exponent", Patch(l1, 54, "-11606-X"), l2, TwoLineError::Line1Fields, 1, 60},
        {"epoch day 0", Patch(l1, 21, "000.51782528"), l2, TwoLineError::EpochDay, 1, 21},
        {"epoch day 400", Patch(l1, 21, "400.51782528"), l2, TwoLineError::EpochDay, 1, 21},
        {"catalogue number 0", Patch(l1, 3, "00000"), Patch(l2, 3, "00000"), TwoLineError::CatalogNumber, 1, 3},
        {"lower-case catalogue letter", Patch(l1, 3, "a0001"), Patch(l2, 3, "a0001"), TwoLineError::CatalogNumber, 1, 3},
        {"catalogue letter I", Patch(l1, 3, "I0001"), Patch(l2, 3, "I0001"), TwoLineError::CatalogNumber, 1, 3},
        {"catalogue letter O", Patch(l1, 3, "O0001"), Patch(l2, 3, "O0001"), TwoLineError::CatalogNumber, 1, 3},
        // Regression: the catalogue columns were read by their leading
        // digits, so each of these wrote the set over satellite 2, 2554 or
        // 100001.
        {"catalogue number in exponent form", Patch(l1, 3, "2.5E4"), Patch(l2, 3, "2.5E4"),
         TwoLineError::CatalogNumber, 1, 3},
        {"catalogue number 2E0", Patch(l1, 3, "2E0  "), Patch(l2, 3, "2E0  "), TwoLineError::CatalogNumber, 1, 3},
        {"letter after the catalogue digits", Patch(l1, 3, "2554X"), Patch(l2, 3, "2554X"),
         TwoLineError::CatalogNumber, 1, 3},
        {"sign before the catalogue digits", Patch(l1, 3, "+2554"), Patch(l2, 3, "+2554"),
         TwoLineError::CatalogNumber, 1, 3},
        {"catalogue letter and three digits", Patch(l1, 3, "A001X"), Patch(l2, 3, "A001X"),
         TwoLineError::CatalogNumber, 1, 3},
        {"catalogue letter and one digit", Patch(l1, 3, "A1   "), Patch(l2, 3, "A1   "), TwoLineError::CatalogNumber,
         1, 3},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.why);
        OrbitMeanElementsMessage record;
        uint32_t catalog = 12345;
        TwoLineErrorInfo why;
        EXPECT_FALSE(ParseTwoLineElements(b.line1, b.line2, record, catalog, &why));
        EXPECT_FALSE(record.IsValid());
        EXPECT_EQ(int(why.error), int(b.error)) << "error code";
        EXPECT_EQ(why.line, b.line);
        EXPECT_EQ(why.firstColumn, b.firstColumn);
        if (b.error != TwoLineError::CatalogNumber) {
            EXPECT_EQ(catalog, 12345u) << "the catalogue number is not written on failure";
        }
    }
}

TEST(TwoLineElements, NeverClearsTheValidFlagOfARecord)
{
    OrbitMeanElementsMessage record;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(kIss.line1, kIss.line2, record, catalog));
    EXPECT_FALSE(ParseTwoLineElements(kIss.line1, Patch(kIss.line2, 3, "25545"), record, catalog));
    EXPECT_TRUE(record.IsValid());
}

TEST(TwoLineElements, BlankColumnsOfOlderSetsAreRepaired)
{
    // Blank designator: launch 1, piece A of the current year.
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(Patch(kIss.line1, 10, "        "), kIss.line2, r, catalog));
    SystemTime now;
    JulianDateToSystemTime(now, CurrentJulianDate());
    EXPECT_EQ(r.launchYear, now.year);
    EXPECT_EQ(r.launchNumber, 1);
    EXPECT_EQ(r.launchPiece, "A");
    EXPECT_EQ(r.objectId, StrFormat("%04d-001A", now.year));

    // Blank classification reads as U, blank ephemeris type as 0, blanks in
    // the exponent mantissas and the eccentricity as zeros.
    std::string l1 = Patch(kIss.line1, 8, " ");
    l1 = Patch(l1, 63, " ");
    l1 = Patch(l1, 45, " 1 3 5-5");  // " 10305-5"
    std::string l2 = Patch(kIss.line2, 27, " 0 67 3");
    l2 = Patch(l2, 53, " 5.72125391");
    ASSERT_TRUE(ParseTwoLineElements(l1, l2, r, catalog));
    EXPECT_EQ(r.classificationType, "U");
    EXPECT_EQ(r.ephemerisType, 0);
    EXPECT_DOUBLE_EQ(r.meanMotionDdot, 0.10305e-5);
    EXPECT_DOUBLE_EQ(r.eccentricity, 0.0006703);
    EXPECT_DOUBLE_EQ(r.meanMotion, 5.72125391);

    // A designator that starts with a blank while the rest is not blank fails.
    EXPECT_FALSE(ParseTwoLineElements(Patch(kIss.line1, 10, " 8067A  "), kIss.line2, r, catalog));
}

TEST(TwoLineElements, ExponentFieldsRead)
{
    struct Case {
        const char* field;  // columns 45-52 (second derivative) and 54-61 (B*)
        double value;
    };
    const Case cases[] = {
        {" 12345-5", 0.12345e-5}, {"-12345-5", -0.12345e-5}, {" 00000-0", 0.0}, {" 00000+0", 0.0},
        {" 13519-0", 0.13519}, {" 50000+1", 5.0}, {"-99999-9", -0.99999e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        OrbitMeanElementsMessage r;
        uint32_t catalog = 0;
        ASSERT_TRUE(ParseTwoLineElements(Patch(Patch(kIss.line1, 45, c.field), 54, c.field), kIss.line2, r, catalog));
        EXPECT_NEAR(r.meanMotionDdot, c.value, 1e-15 * std::max(1.0, std::fabs(c.value)));
        EXPECT_NEAR(r.bstar, c.value, 1e-15 * std::max(1.0, std::fabs(c.value)));
    }
}

TEST(TwoLineElements, ExponentFieldsWrite)
{
    struct Case {
        double value;
        const char* field;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, " 00000+0"}, {0.00012345, " 12345-3"}, {-0.13525e-3, "-13525-3"}, {0.13519, " 13519+0"},
        {1.5, " 15000+1"}, {0.1, " 10000+0"}, {0.999994, " 99999+0"},
        {0.9999996, " 10000+1"},   // rounds up to the next power of ten: carried into the exponent
        {-0.000999999, "-10000-2"}, {0.12345e-9, " 12345-9"}, {0.5e-10, " 05000-9"}, {1e-20, " 00000-9"},
        {999999999.0, ""},           // needs more than nine decades
        {nan, ""}, {inf, ""}, {-inf, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        EXPECT_EQ(FormatTwoLineExponent(c.value), c.field);
    }
}

TEST(TwoLineElements, CatalogueNumbers)
{
    struct Read {
        const char* text;
        uint32_t number;
    };
    const Read reads[] = {
        {"00005", 5}, {"25544", 25544}, {"99999", 99999}, {"A0000", 100000}, {"A0001", 100001},
        {"H9999", 179999}, {"J0000", 180000}, {"N9999", 229999}, {"P0000", 230000}, {"Z9999", 339999},
        {"I0001", 0}, {"O0001", 0}, {"a0001", 0}, {"A", 0}, {"AB123", 0}, {"", 0}, {"-0001", 0}, {"   42", 42},
        // The whole columns or nothing: leading digits would name another
        // satellite; Alpha-5 is a letter and exactly four digits.
        {"2.5E4", 0}, {"2E0", 0}, {"2554X", 0}, {"+2554", 0}, {"25 44", 0}, {"42   ", 0}, {"A001", 0},
        {"A001X", 0}, {"A1", 0}, {"A00001", 0}, {" A001", 0}, {"Z99999", 0},
        {"A 001", 0}, {"A0 01", 0},
    };
    for (const Read& r : reads)
        EXPECT_EQ(ParseCatalogNumber(r.text), r.number) << r.text;

    struct Write {
        uint32_t number;
        const char* text;
    };
    const Write writes[] = {
        {1, "00001"}, {99999, "99999"}, {100000, "A0000"}, {100001, "A0001"}, {179999, "H9999"},
        {180000, "J0000"}, {229999, "N9999"}, {230000, "P0000"}, {339999, "Z9999"}, {340000, "00000"},
        {4194302, "00000"},
    };
    for (const Write& w : writes)
        EXPECT_EQ(FormatCatalogNumber(w.number), w.text) << w.number;

    // Every number the letter form holds reads back as itself.
    for (uint32_t n = 1; n <= 339999; ++n) {
        if (ParseCatalogNumber(FormatCatalogNumber(n)) != n) {
            ADD_FAILURE() << "catalogue number " << n << " written as " << FormatCatalogNumber(n) << " reads back as "
                          << ParseCatalogNumber(FormatCatalogNumber(n));
            break;
        }
    }
}

TEST(TwoLineElements, CatalogueNumbersAbove99999RoundTripThroughBothLines)
{
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(kIss.line1, kIss.line2, r, catalog));
    for (uint32_t number : {99999u, 100000u, 100001u, 123456u, 270000u, 339999u}) {
        SCOPED_TRACE(number);
        const std::string l1 = FormatTwoLineElementLine(1, r, number);
        const std::string l2 = FormatTwoLineElementLine(2, r, number);
        ASSERT_EQ(l1.size(), 69u);
        ASSERT_EQ(l2.size(), 69u);
        EXPECT_EQ(l1.substr(2, 5), FormatCatalogNumber(number));
        OrbitMeanElementsMessage back;
        uint32_t backNumber = 0;
        ASSERT_TRUE(ParseTwoLineElements(l1, l2, back, backNumber));
        EXPECT_EQ(backNumber, number);
        EXPECT_TRUE(back.HasSameElements(r));
    }
    // Numbers the format cannot hold give no lines rather than lines for another object.
    for (uint32_t number : {0u, 340000u, 4194302u}) {
        EXPECT_EQ(FormatTwoLineElementLine(1, r, number), "") << number;
        EXPECT_EQ(FormatTwoLineElementLine(2, r, number), "") << number;
    }
}

TEST(TwoLineElements, TwoDigitYears)
{
    const std::pair<int, int> years[] = {{0, 2000}, {26, 2026}, {56, 2056}, {57, 1957}, {99, 1999}, {-1, 1999},
        {100, 100}, {2024, 2024}};
    for (auto [two, four] : years)
        EXPECT_EQ(ExpandTwoDigitYear(two), four) << two;

    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(Patch(kIss.line1, 19, "56"), kIss.line2, r, catalog));
    EXPECT_EQ(r.epoch.substr(0, 4), "2056");
    ASSERT_TRUE(ParseTwoLineElements(Patch(kIss.line1, 19, "57"), kIss.line2, r, catalog));
    EXPECT_EQ(r.epoch.substr(0, 4), "1957");
}

TEST(TwoLineElements, WriterEdgeCases)
{
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(kIss.line1, kIss.line2, r, catalog));

    EXPECT_EQ(FormatTwoLineElementLine(0, r, catalog), "");
    EXPECT_EQ(FormatTwoLineElementLine(3, r, catalog), "");

    // Eccentricity 0 and 1 write seven zeros; one that rounds to 1e7 overflows the field.
    for (double e : {0.0, 1.0, -0.5}) {
        OrbitMeanElementsMessage copy = r;
        copy.eccentricity = e;
        EXPECT_EQ(FormatTwoLineElementLine(2, copy, catalog).substr(26, 7), "0000000") << e;
    }
    OrbitMeanElementsMessage nearOne = r;
    nearOne.eccentricity = 0.99999999;
    EXPECT_EQ(FormatTwoLineElementLine(2, nearOne, catalog), "");

    // The classification is always written as U.
    OrbitMeanElementsMessage secret = r;
    secret.classificationType = "S";
    EXPECT_EQ(FormatTwoLineElementLine(1, secret, catalog)[7], 'U');

    // Days of year below 100 keep their leading zeros.
    OrbitMeanElementsMessage early;
    ASSERT_TRUE(ParseTwoLineElements(Patch(kIss.line1, 21, "005.50000000"), kIss.line2, early, catalog));
    EXPECT_EQ(FormatTwoLineElementLine(1, early, catalog).substr(18, 14), "08005.50000000");

    // Fields that do not fit their columns give no line.
    struct TooWide {
        const char* what;
        void (*change)(OrbitMeanElementsMessage&);
        int line;
    };
    const TooWide wide[] = {
        {"piece letters beyond three", [](OrbitMeanElementsMessage& m) { m.launchPiece = "ABCD"; }, 1},
        {"first derivative of 1 rev/day^2", [](OrbitMeanElementsMessage& m) { m.meanMotionDot = 1.0; }, 1},
        {"first derivative not a number", [](OrbitMeanElementsMessage& m) { m.meanMotionDot = std::nan(""); }, 1},
        {"B* not finite", [](OrbitMeanElementsMessage& m) { m.bstar = std::numeric_limits<double>::infinity(); }, 1},
        {"element set number 10000", [](OrbitMeanElementsMessage& m) { m.elementSetNo = 10000; }, 1},
        {"inclination of 1000 degrees", [](OrbitMeanElementsMessage& m) { m.inclination = 1000.0; }, 2},
        {"mean motion of 100 rev/day", [](OrbitMeanElementsMessage& m) { m.meanMotion = 100.0; }, 2},
    };
    for (const TooWide& w : wide) {
        SCOPED_TRACE(w.what);
        OrbitMeanElementsMessage copy = r;
        w.change(copy);
        EXPECT_EQ(FormatTwoLineElementLine(w.line, copy, catalog), "");
    }

    // Without launch year and number the designator columns stay blank, and
    // the reader then fills them as for any set without a designator.
    OrbitMeanElementsMessage unknownLaunch = r;
    unknownLaunch.launchYear = -1;
    unknownLaunch.launchNumber = -1;
    const std::string line = FormatTwoLineElementLine(1, unknownLaunch, catalog);
    ASSERT_EQ(line.size(), 69u);
    EXPECT_EQ(line.substr(9, 8), "        ");

    // Two-digit years hold 1957-2056: an epoch outside gives no line 1, a
    // launch year outside leaves the designator blank.
    for (const char* epoch : {"2057-01-01T00:00:00", "1956-12-31T23:59:59", "bad"}) {
        OrbitMeanElementsMessage outside = r;
        outside.epochJulianDay = std::nan("");
        outside.epoch = epoch;
        outside.UpdateEpochJulianDate();
        EXPECT_EQ(FormatTwoLineElementLine(1, outside, catalog), "") << epoch;
        EXPECT_EQ(FormatTwoLineElementLine(2, outside, catalog).size(), 69u) << "line 2 carries no epoch";
    }
    OrbitMeanElementsMessage oldLaunch = r;
    oldLaunch.launchYear = 1950;
    EXPECT_EQ(FormatTwoLineElementLine(1, oldLaunch, catalog).substr(9, 8), "        ");

    // A revolution number of 100000 or more keeps its last five digits.
    OrbitMeanElementsMessage manyRevs = r;
    manyRevs.revAtEpoch = 123456;
    EXPECT_EQ(FormatTwoLineElementLine(2, manyRevs, catalog).substr(63, 5), "23456");
}

TEST(TwoLineElements, EpochTextNeverShowsSecondSixty)
{
    // 0.99999999 of a day is 23:59:59.999136; the text keeps microseconds.
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(Patch(kIss.line1, 21, "365.99999999"), kIss.line2, r, catalog));
    EXPECT_EQ(r.epoch, "2008-12-30T23:59:59.999136");
    ASSERT_TRUE(IsValidOmmEpoch(r.epoch));
}

TEST(TwoLineElements, ZeroPaddedDigitsAreWhatPrintfWrites)
{
    // The EPOCH and OBJECT_ID texts are built without printf; the helper must
    // give printf's bytes for every value, sign and width.
    const long long values[] = {0, 1, 7, 9, 10, 99, 100, 999, 1000, 2024, 12345, 999999, 1000000, -1, -7, -12,
                                -999, -1000, LLONG_MAX, LLONG_MIN, INT_MAX, INT_MIN};
    for (long long value : values) {
        for (int width : {0, 1, 2, 3, 4, 6, 9, 21, 25}) {
            std::string text = "x";
            AppendZeroPadded(text, value, width);
            EXPECT_EQ(text, "x" + StrFormat("%0*lld", width, value)) << value << " in width " << width;
        }
    }
}

TEST(TwoLineElements, EpochAndObjectIdTextsKeepThePrintfForm)
{
    // Random epochs and designators: the OBJECT_ID is exactly
    // "%04d-%03d%s" of the record's launch fields; the EPOCH text reads back
    // into numbers that "%04d-%02d-%02dT%02d:%02d:%09.6f" writes as the very
    // same text, and names the record's Julian date to the microsecond.
    std::mt19937 random(13);
    const char* pieces[] = {"A  ", "B  ", "AB ", "ZZZ", "C  "};
    int compared = 0;
    for (int i = 0; i < 5000; ++i) {
        const int epochYear = static_cast<int>(random() % 100);
        const double day = 1.0 + static_cast<double>(random() % 365) + static_cast<double>(random() % 100000000) / 1e8;
        const int designatorYear = static_cast<int>(random() % 100);
        const int launchNumber = 1 + static_cast<int>(random() % 999);
        const std::string l1 =
            Patch(Patch(kIss.line1, 19, StrFormat("%02d%012.8f", epochYear, day)), 10,
                  StrFormat("%02d%03d%s", designatorYear, launchNumber, pieces[random() % 5]));
        OrbitMeanElementsMessage r;
        uint32_t catalog = 0;
        ASSERT_TRUE(ParseTwoLineElements(l1, kIss.line2, r, catalog)) << l1;
        EXPECT_EQ(r.objectId, StrFormat("%04d-%03d%s", r.launchYear, r.launchNumber, r.launchPiece.c_str()));
        int y = 0, mo = 0, d = 0, h = 0, mi = 0;
        double sec = 0.0;
        ASSERT_EQ(std::sscanf(r.epoch.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec), 6) << r.epoch;
        EXPECT_EQ(r.epoch, StrFormat("%04d-%02d-%02dT%02d:%02d:%09.6f", y, mo, d, h, mi, sec));
        // Seconds of the day, from the text and from the record (its Julian
        // day and fraction apart, so that microseconds survive).
        const double midnight = SystemTimeToJulianDate(MakeSystemTime(y, mo, d));
        const double textSeconds = h * 3600.0 + mi * 60.0 + sec;
        const double recordSeconds = ((r.epochJulianDay - midnight) + r.epochDayFraction) * 86400.0;
        EXPECT_NEAR(textSeconds, recordSeconds, 0.6e-6) << r.epoch << " (seconds of the day)";
        ++compared;
    }
    EXPECT_EQ(compared, 5000);
    // Launch numbers the three columns read as negative keep printf's sign.
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    ASSERT_TRUE(ParseTwoLineElements(Patch(kIss.line1, 10, "98-12A  "), kIss.line2, r, catalog));
    EXPECT_EQ(r.objectId, StrFormat("%04d-%03d%s", r.launchYear, r.launchNumber, r.launchPiece.c_str()));
}

TEST(TwoLineElements, GarbageNeverCrashes)
{
    // Random edits of a good pair, with the checksum repaired so the fields
    // themselves are exercised; whatever reads must also write.
    std::mt19937 random(7);
    const std::string alphabet = "0123456789 .-+eEAZaz\x01\xff";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string l1 = kIss.line1, l2 = kIss.line2;
        std::string& target = (random() & 1) ? l1 : l2;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e)
            target[2 + random() % 66] = alphabet[random() % alphabet.size()];
        l1 = WithChecksum(l1);
        l2 = WithChecksum(l2);
        OrbitMeanElementsMessage r;
        uint32_t catalog = 0;
        TwoLineErrorInfo why;
        if (ParseTwoLineElements(l1, l2, r, catalog, &why)) {
            ++accepted;
            const std::string out1 = FormatTwoLineElementLine(1, r, catalog);
            const std::string out2 = FormatTwoLineElementLine(2, r, catalog);
            EXPECT_TRUE(out1.empty() || IsValidTwoLineElementLine(out1)) << out1;
            EXPECT_TRUE(out2.empty() || IsValidTwoLineElementLine(out2)) << out2;
        } else {
            EXPECT_NE(int(why.error), int(TwoLineError::None));
        }
    }
    EXPECT_GT(accepted, 1000);
    // Texts of any length.
    OrbitMeanElementsMessage r;
    uint32_t catalog = 0;
    for (const std::string& text : {std::string(), std::string(69, '\0'), std::string(69, '-'), std::string(5000, '9')})
        EXPECT_FALSE(ParseTwoLineElements(text, text, r, catalog));
}

}  // namespace
