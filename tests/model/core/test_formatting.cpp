// The angle texts, fixed-width numbers, CSV fields and lines, text lines and
// files and the server-address check of model/core/Formatting.h. Expected
// texts are written out from the published digit rule (hundredths of an
// arc-second, each form rounding its last unit with halves down, the carry
// running into the larger units), never taken from the code.

#include "model/core/Formatting.h"
#include "model/core/TextEncoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Degrees from degrees, minutes and seconds (the seconds may carry
// hundredths), so each edge below reads as the text it stands next to.
constexpr double Dms(double degrees, double minutes, double seconds)
{
    return degrees + minutes / 60.0 + seconds / 3600.0;
}

class CLocaleAfterTest : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

} // namespace

// --- Angle texts ------------------------------------------------------------------

TEST(AngleTexts, AzimuthAndElevation)
{
    struct Case {
        bool azimuth;
        double x;
        int precision, decimals;
        const char* want;
    };
    const Case cases[] = {
        {true, 359.9999, 2, 0, "360:00:00"},  // the carry reaches the degrees; no wrap afterwards
        {true, 123.456789, 3, 0, "123:27:24.44"},
        {true, 123.456789, 2, 0, "123:27:24"},
        {true, 10.508611, 1, 0, "10:31"},
        {true, 10.508333, 1, 0, "10:30"},    // exactly 30 seconds round down
        {true, 10.5, 0, 0, "10"},            // exactly 30 minutes round down
        {true, 10.51, 0, 0, "11"},
        {true, 50.0 / 360000, 2, 0, "0:00:00"},  // exactly 50 hundredths round down
        {true, 51.0 / 360000, 2, 0, "0:00:01"},
        {true, -5, 4, 3, "355.000"},
        {true, 365, 4, 1, "5.0"},
        {true, 10.99, 7, 0, "10"},  // unknown precision: whole degrees, no rounding by minutes
        {false, -12.5, 1, 0, "-12:30"},
        {false, 45.25, 2, 0, "45:15:00"},
        {false, -3.14159, 4, 2, "-3.14"},
        {false, -0.0001, 0, 0, "-0"},
        {false, 89.999999, 3, 0, "90:00:00.00"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        if (c.azimuth)
            FormatAzimuth(c.x, text, c.precision, c.decimals);
        else
            FormatElevation(c.x, text, c.precision, c.decimals);
        EXPECT_EQ(text, c.want) << (c.azimuth ? "azimuth " : "elevation ") << c.x << " precision " << c.precision;
    }
}

TEST(AngleTexts, LatitudeAndLongitude)
{
    struct Case {
        bool latitude;
        double x;
        int precision;
        bool hemisphere;
        const char* want;
    };
    const Case cases[] = {
        {true, -33.5, 1, true, "33°30' S"},
        {true, 51.4779, 2, true, "51°28'40\" N"},
        {true, 51.4779, 3, true, "51°28'40.44\" N"},
        {true, 51.4779, 0, true, "51° N"},
        {true, 51.9779, 4, true, "51° N"},  // outside 0-3: whole degrees
        {true, 0, 1, true, "0°00' N"},
        {true, -33.5, 1, false, "-33°30'"},
        {true, 12.25, 2, false, "12°15'00\""},
        {false, 190, 0, true, "170° W"},
        {false, -190, 0, true, "170° E"},
        {false, 359, 1, true, "1°00' W"},
        {false, 540, 0, true, "180° E"},
        {false, -0.25, 1, true, "0°15' W"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        if (c.latitude)
            FormatLatitude(c.x, text, c.precision, c.hemisphere);
        else
            FormatLongitude(c.x, text, c.precision, c.hemisphere);
        EXPECT_EQ(text, c.want) << (c.latitude ? "latitude " : "longitude ") << c.x << " precision " << c.precision;
    }
    std::string text = "untouched";
    FormatLatitude(kNaN, text, 2, true);
    FormatLongitude(kNaN, text, 2, true);
    EXPECT_EQ(text, "untouched") << "nothing is written for a NaN";
    FormatAzimuth(kNaN, text, 2, 0);  // no crash; the digits of 0
    EXPECT_EQ(text, "0:00:00");
    FormatElevation(1e300, text, 3, 0);  // no crash
}

TEST(AngleTexts, FixedWidth)
{
    EXPECT_EQ(FormatFixedWidth(3.14159, 3), "3.142");
    EXPECT_EQ(FormatFixedWidth(2.5, 6), "2.500000");
    EXPECT_EQ(FormatFixedWidth(-1.25, 1), "-1.2");
    EXPECT_EQ(FormatFixedWidth(7, 0), "7");
}

TEST_F(CLocaleAfterTest, AngleTextsIgnoreACommaDecimalLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run tools/install-deps.sh";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::string text;
    FormatAzimuth(-5, text, 4, 3);
    EXPECT_EQ(text, "355.000");
    FormatElevation(12.3456, text, 4, 2);
    EXPECT_EQ(text, "12.35");
    FormatLatitude(51.4779, text, 3, true);
    EXPECT_EQ(text, "51°28'40.44\" N");
    EXPECT_EQ(FormatFixedWidth(2.5, 2), "2.50");
}

// A negative elevation keeps its minus sign in every form, also below one
// degree where the degrees print as 0 and the sign is all that tells it
// from a positive angle; zero and a negative zero print without one.
TEST(AngleTexts, ElevationKeepsItsSignInEveryForm)
{
    struct Case {
        double x;
        const char* precision3;
        const char* precision2;
        const char* precision1;
        const char* precision0;
        const char* precision4; // two decimals
    };
    const Case cases[] = {
        {-12.5, "-12:30:00.00", "-12:30:00", "-12:30", "-12", "-12.50"},
        {12.5, "12:30:00.00", "12:30:00", "12:30", "12", "12.50"},
        {-0.5, "-0:30:00.00", "-0:30:00", "-0:30", "-0", "-0.50"},
        {0.5, "0:30:00.00", "0:30:00", "0:30", "0", "0.50"},
        {Dms(-7, -6, -5.04), "-7:06:05.04", "-7:06:05", "-7:06", "-7", "-7.10"},
        {-89.75, "-89:45:00.00", "-89:45:00", "-89:45", "-90", "-89.75"},
        {90, "90:00:00.00", "90:00:00", "90:00", "90", "90.00"},
        {0, "0:00:00.00", "0:00:00", "0:00", "0", "0.00"},
        {-0.0, "0:00:00.00", "0:00:00", "0:00", "0", "-0.00"},
    };
    for (const auto& c : cases) {
        const struct {
            int precision;
            const char* want;
        } forms[] = {{3, c.precision3}, {2, c.precision2}, {1, c.precision1}, {0, c.precision0}, {4, c.precision4}};
        for (const auto& form : forms) {
            std::string text = "old";
            FormatElevation(c.x, text, form.precision, 2);
            EXPECT_EQ(text, form.want) << c.x << " precision " << form.precision;
        }
    }
}

// Each form rounds its own last unit: exactly 50 hundredths, 30 seconds or
// 30 minutes round down, one hundredth more rounds up, and a carry runs into
// the larger units; a negative angle rounds as its magnitude does.
TEST(AngleTexts, EachFormRoundsItsLastUnitHalvesDown)
{
    struct Case {
        const char* what;
        double x;
        int precision;
        const char* want;
    };
    const Case cases[] = {
        {"50 hundredths kept", Dms(1, 0, 0.50), 3, "1:00:00.50"},
        {"50 hundredths down", Dms(1, 0, 0.50), 2, "1:00:00"},
        {"51 hundredths up", Dms(1, 0, 0.51), 2, "1:00:01"},
        {"30 seconds down", Dms(1, 0, 30), 1, "1:00"},
        {"30.50 seconds down", Dms(1, 0, 30.50), 1, "1:00"},
        {"30.51 seconds up", Dms(1, 0, 30.51), 1, "1:01"},
        {"30 minutes down", Dms(1, 30, 0), 0, "1"},
        {"30 minutes 30 seconds down", Dms(1, 30, 30), 0, "1"},
        {"30 minutes 30.51 seconds up", Dms(1, 30, 30.51), 0, "2"},
        {"31 minutes up", Dms(1, 31, 0), 0, "2"},
        {"seconds carry into minutes and degrees", Dms(9, 59, 59.51), 2, "10:00:00"},
        {"minutes carry into degrees", Dms(9, 59, 30.51), 1, "10:00"},
        {"negative, 50 hundredths down", -Dms(1, 0, 0.50), 2, "-1:00:00"},
        {"negative, 51 hundredths up", -Dms(1, 0, 0.51), 2, "-1:00:01"},
        {"negative, 30.51 seconds up", -Dms(1, 0, 30.51), 1, "-1:01"},
        {"negative, 30 minutes down", -Dms(1, 30, 0), 0, "-1"},
        {"negative, carry into the degrees", -Dms(0, 59, 59.51), 2, "-1:00:00"},
        {"negative, below one degree rounds to one", -Dms(0, 59, 31), 1, "-1:00"},
        {"precision outside 0-4: whole degrees, no rounding by minutes", -Dms(3, 59, 0), 9, "-3"},
    };
    for (const auto& c : cases) {
        std::string text;
        FormatElevation(c.x, text, c.precision, 0);
        EXPECT_EQ(text, c.want) << c.what;
    }
}

// An azimuth is brought into 0-360 once (not modulo: 720.5 stays above 360)
// and never shows a sign; 360 itself and a rounding up to 360 stay 360.
TEST(AngleTexts, AzimuthWrapsOnceAndHasNoSign)
{
    struct Case {
        double x;
        int precision, decimals;
        const char* want;
    };
    const Case cases[] = {
        {0, 2, 0, "0:00:00"},           {360, 2, 0, "360:00:00"},     {360.5, 1, 0, "0:30"},
        {-0.5, 1, 0, "359:30"},         {-360, 1, 0, "0:00"},         {-360.5, 1, 0, "0:30"},
        {720.5, 1, 0, "360:30"},        {-0.0001, 3, 0, "359:59:59.64"}, {Dms(-10, -20, -30), 2, 0, "349:39:30"},
        {-90, 0, 0, "270"},             {-0.25, 4, 2, "359.75"},      {360.25, 4, 1, "0.2"},
        {400, 4, 0, "40"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        FormatAzimuth(c.x, text, c.precision, c.decimals);
        EXPECT_EQ(text, c.want) << c.x << " precision " << c.precision;
    }
}

// Latitude and longitude: a minus sign without the hemisphere letter, the
// letter and an unsigned number with it; 0 counts as north and east, and
// the longitude's edges 180 and -180 keep their sides.
TEST(AngleTexts, HemispheresAndSigns)
{
    struct Case {
        bool latitude;
        double x;
        int precision;
        bool hemisphere;
        const char* want;
    };
    const Case cases[] = {
        {true, -0.25, 1, false, "-0°15'"},
        {true, -0.25, 1, true, "0°15' S"},
        {true, 0.25, 1, true, "0°15' N"},
        {true, -90, 0, true, "90° S"},
        {true, -45.5, 0, false, "-45°"},
        {true, Dms(-51, -28, -40.44), 3, false, "-51°28'40.44\""},
        {false, 0, 2, true, "0°00'00\" E"},
        {false, 180, 0, true, "180° E"},
        {false, -180, 0, true, "180° W"},
        {false, 181, 0, true, "179° W"},
        {false, -181, 0, true, "179° E"},
        {false, -181, 0, false, "179°"},
        {false, 181, 1, false, "-179°00'"},
        {false, -539.5, 1, true, "179°30' W"},
        {false, 720.25, 1, true, "0°15' E"},
        {false, Dms(-0, -0, -5.40), 3, true, "0°00'05.40\" W"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        if (c.latitude)
            FormatLatitude(c.x, text, c.precision, c.hemisphere);
        else
            FormatLongitude(c.x, text, c.precision, c.hemisphere);
        EXPECT_EQ(text, c.want) << (c.latitude ? "latitude " : "longitude ") << c.x << " precision " << c.precision;
    }
}

// The width is the number of decimals, so it never pads; halves go to the
// even neighbour as printf rounds binary values.
TEST(AngleTexts, FixedWidthNumbers)
{
    EXPECT_EQ(FormatFixedWidth(0.5, 0), "0");
    EXPECT_EQ(FormatFixedWidth(1.5, 0), "2");
    EXPECT_EQ(FormatFixedWidth(-2.5, 0), "-2");
    EXPECT_EQ(FormatFixedWidth(-0.001, 2), "-0.00");
    EXPECT_EQ(FormatFixedWidth(12345.678, 1), "12345.7");
    EXPECT_EQ(FormatFixedWidth(0.125, 2), "0.12");
}

// Every text of a negative angle and the numbers of precision 4 keep their
// minus sign and decimal point under a comma locale.
TEST_F(CLocaleAfterTest, NegativeAnglesAndNumbersIgnoreACommaDecimalLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run tools/install-deps.sh";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::string text;
    FormatElevation(-12.5, text, 4, 1);
    EXPECT_EQ(text, "-12.5");
    FormatElevation(-12.5, text, 3, 0);
    EXPECT_EQ(text, "-12:30:00.00");
    FormatAzimuth(-0.25, text, 4, 2);
    EXPECT_EQ(text, "359.75");
    FormatLongitude(Dms(-0, -0, -5.40), text, 3, false);
    EXPECT_EQ(text, "-0°00'05.40\"");
    EXPECT_EQ(FormatFixedWidth(-1234.5678, 3), "-1234.568");
}

// --- Text helpers ---------------------------------------------------------------------------

TEST(TextHelpers, SplitCsvLine)
{
    struct Case {
        const char* line;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {R"(a,"b,c",,"d""e")", {"a", "b,c", "", "d\"e"}},
        {"", {""}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {R"(x"y"z)", {"xyz"}},
        {R"("unterminated,still)", {"unterminated,still"}},
        {R"("""")", {"\""}},
        {"25544,ISS (ZARYA),1998-067A", {"25544", "ISS (ZARYA)", "1998-067A"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields = {"left", "over"};
        SplitCsvLine(c.line, fields);
        EXPECT_EQ(fields, c.want) << "line " << c.line;
    }
}

TEST(TextHelpers, ReadTextLine)
{
    const std::string text = "abc\r\n\r\ndef";
    size_t position = 0;
    std::string line;
    ASSERT_TRUE(ReadTextLine(text, line, position));
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(position, 7u) << "moved to the d";
    EXPECT_FALSE(ReadTextLine(text, line, position)) << "the last line has no line end";
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(line, "abc");

    const std::string unix = "  one \ntwo\n";
    position = 0;
    ASSERT_TRUE(ReadTextLine(unix, line, position));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(ReadTextLine(unix, line, position));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(position, unix.size());
    EXPECT_FALSE(ReadTextLine(unix, line, position));

    // A CR anywhere after the position wins over an earlier LF.
    const std::string mixed = "a\nb\r\nc";
    position = 0;
    ASSERT_TRUE(ReadTextLine(mixed, line, position));
    EXPECT_EQ(line, "a\nb");

    position = 100;
    EXPECT_FALSE(ReadTextLine(unix, line, position)) << "position past the end";
    position = 0;
    EXPECT_FALSE(ReadTextLine("", line, position));
}

// Whether a text is UTF-8 decides how a file is read (as it is, or as
// Windows-1252): every sequence is told the same wherever it stands among
// ASCII bytes, before, across and after each group of 32 and of eight that
// the check passes over at once, and at the very end.
TEST(TextHelpers, Utf8IsToldWhereverASequenceStands)
{
    const std::pair<std::string, bool> sequences[] = {
        {"\xC3\xA9", true},           {"\xE2\x82\xAC", true},     {"\xF0\x9F\x9B\xB0", true},
        {"\xC3", false},               // cut short
        {"\xE2\x82", false},          // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false},               // a continuation byte alone
        {"\xFF", false},
    };
    for (const auto& [sequence, wellFormed] : sequences) {
        for (size_t before = 0; before <= 41; ++before) {
            for (size_t after = 0; after <= 9; ++after) {
                const std::string text = std::string(before, 'a') + sequence + std::string(after, 'b');
                EXPECT_EQ(IsWellFormedUtf8(text), wellFormed) << before << " ASCII bytes, then "
                                                              << ::testing::PrintToString(sequence) << ", then " << after;
            }
        }
    }
    for (size_t size = 0; size <= 41; ++size)
        EXPECT_TRUE(IsWellFormedUtf8(std::string(size, '\x7F'))) << size << " ASCII bytes";
}

TEST(TextHelpers, ReadTextFile)
{
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "skyvane_read_text_file";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string want;
    };
    const Case cases[] = {
        {"utf8.txt", "Z\xC3\xBCrich \xE2\x82\xAC\r\n", "Z\xC3\xBCrich \xE2\x82\xAC\r\n"},
        {"ansi.txt", "Caf\xE9 \x80 \x9F", "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"},
        {"bom.txt", "\xEF\xBB\xBFline\n", "line\n"},
        // The mark is passed over in place: nothing of it is left in front
        // of a converted text, and a file of the mark alone is an empty text.
        {"bom-ansi.txt", "\xEF\xBB\xBF" "Caf\xE9", "Caf\xC3\xA9"},
        {"bom-only.txt", "\xEF\xBB\xBF", ""},
        // A NUL stays, and so does the text after it: the readers refuse
        // what holds one and read on.
        {"nul.txt", std::string("before\0after", 12), std::string("before\0after", 12)},
        {"nul-ansi.txt", std::string("Caf\xE9\0\x80", 6), std::string("Caf\xC3\xA9\0\xE2\x82\xAC", 9)},
        // Past the first read's room of a small text.
        {"long.txt", std::string(100000, 'x') + "\xE2\x82\xAC", std::string(100000, 'x') + "\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        TextFile text;
        EXPECT_TRUE(ReadTextFile(write(c.name, c.bytes), text)) << c.name;
        EXPECT_EQ(text.Text(), c.want) << c.name;
    }
    TextFile text;
    ASSERT_TRUE(ReadTextFile(write("kept.txt", "Caf\xE9"), text));
    FileReadResult why;
    EXPECT_FALSE(ReadTextFile(write("empty.txt", ""), text, &why)) << "an empty file";
    EXPECT_TRUE(why.Ok()) << "an empty file";
    EXPECT_FALSE(ReadTextFile((dir / "missing.txt").string(), text, &why));
    EXPECT_EQ(why.error, ENOENT);
    EXPECT_FALSE(ReadTextFile(dir.string(), text, &why)) << "a folder";
    EXPECT_EQ(why.notRegular, S_IFDIR);
    EXPECT_EQ(text.Text(), "Caf\xC3\xA9") << "the text read before, untouched";
    std::filesystem::remove_all(dir);
}

TEST(TextHelpers, ServerAddresses)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.1.1", true},     {"999.999.999.999", true}, {"pool.ntp.org", true},     {"time.nist.gov", true},
        {"a.b", true},             {"b\xC3\xBC" "cher.de", true},  {"", false},              {"localhost", false},
        {"a..b", false},           {".a.b", false},           {"a.b.", false},            {"a b.c", false},
        {"host:123.org", false},   {"user@host.org", false},  {"x.(y)", false},           {"tab\t.org", false},
        {"back\\slash.org", false}, {"quote\".org", false},   {"1234.1.1.1", true},  // a host name of digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidServerAddress(c.text), c.valid) << "'" << c.text << "'";
}

// A field is quoted only when it must be, and a line of quoted fields splits
// back into the same fields.
TEST(TextHelpers, CsvFieldQuotesOnlyWhatNeedsItAndSplitsBack)
{
    struct Case {
        const char* field;
        const char* want;
    };
    const Case cases[] = {
        {"", ""},
        {"ISS", "ISS"},
        {" padded ", " padded "},
        {"ISS (ZARYA)", "ISS (ZARYA)"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"semi;colon", "semi;colon"},
        {"Zürich", "Zürich"},
    };
    std::vector<std::string> fields;
    std::string line;
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.field), c.want) << c.field;
        // Line breaks end a line before it is split: not part of the round trip.
        if (std::string_view(c.field).find_first_of("\r\n") != std::string_view::npos)
            continue;
        if (!fields.empty())
            line += ',';
        fields.emplace_back(c.field);
        line += CsvField(c.field);
    }
    std::vector<std::string> split;
    SplitCsvLine(line, split);
    EXPECT_EQ(split, fields) << line;
}
