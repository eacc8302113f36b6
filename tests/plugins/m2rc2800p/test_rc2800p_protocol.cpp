// The RC2800P older protocol: pointing texts byte for byte, whole-degree
// rounding, refused angles, reply lines and their assembly from a stream.
#include "plugins/m2rc2800p/Rc2800pProtocol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Checks the text side of the protocol without a port. FormatRc2800pPointing turns two angles into
// axis and degree lines, ParseRc2800pLine turns one line into a report whose angles may each be
// absent, and Rc2800pLineAssembler cuts a byte stream into lines and passes their reports to a
// callback. The assembler keeps an unfinished line between calls, so its tests vary how the bytes
// are split, leave out the line ends and feed random input.
TEST(Rc2800pProtocol, PointingTexts)
{
    struct Case {
        double az, el;
        bool azimuthFirst;
        const char* text;
    };
    // The results fit adding 0.5 and then truncating toward zero: 123.5 becomes 124.0 and gives
    // 124, but -180 becomes -179.5 and gives -179.
    const Case cases[] = {
        {123.5, 45.4, false, "E\r45\rA\r124\r"},
        {123.5, 45.4, true, "A\r124\rE\r45\r"},
        {0, -1.7, true, "A\r0\rE\r-1\r"},  // -1.2 truncated toward zero
        {0, -0.4, true, "A\r0\rE\r0\r"},   // 0.1 truncated
        {359.49, 89.5, true, "A\r359\rE\r90\r"},
        {-180.0, 0.49, false, "E\r0\rA\r-179\r"},
        {2147483646.0, 0, true, "A\r2147483646\rE\r0\r"},
        {-2147483648.0, 0, true, "A\r-2147483647\rE\r0\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text;
        ASSERT_TRUE(FormatRc2800pPointing(c.az, c.el, c.azimuthFirst, text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(Rc2800pProtocol, AnglesThatTheFieldCannotHoldAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // With the 0.5 added, 2147483647.5 is 2147483648, one above the largest 32-bit integer, and
    // -2147483649.6 is -2147483649.1, below the smallest.
    for (const auto& [az, el] : {std::pair{nan, 0.0}, {0.0, nan}, {inf, 0.0}, {0.0, -inf}, {2147483647.5, 0.0},
                                 {0.0, -2147483649.6}, {1e300, 0.0}}) {
        // A refusal must leave the caller's string as it was, so it starts with a text that no
        // pointing produces.
        std::string text = "unchanged";
        EXPECT_FALSE(FormatRc2800pPointing(az, el, true, text)) << az << " " << el;
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(Rc2800pProtocol, NumbersIgnoreTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    const Rc2800pReport report = ParseRc2800pLine("A=123.5 E=45.25");
    // Put back before the checks. German writes a decimal comma, so a reading bound to the locale
    // would stop at the point and give 123 instead of 123.5.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(report.azimuth, 123.5);
    EXPECT_EQ(report.elevation, 45.25);
}

TEST(Rc2800pProtocol, ReplyLines)
{
    struct Case {
        const char* line;
        std::optional<double> az, el;
    };
    // An absent or non-finite angle is nullopt, while a field without a readable number is 0. In
    // "+7.5E=1" the E starts the elevation field and is not taken as an exponent.
    const Case cases[] = {
        {"A=123.4 E=45.6", 123.4, 45.6},
        {"E=45.6 A=123.4", 123.4, std::nullopt}, // the elevation went with the text before "A="
        {"E=45.6", std::nullopt, 45.6},
        {"A=-5", -5.0, std::nullopt},
        {"  A=  +7.5E=1", 7.5, 1.0},
        {"A=xyz", 0.0, std::nullopt}, // no number reads as 0
        {"A=", 0.0, std::nullopt},
        {"A=--3", 0.0, std::nullopt},
        {"A=nan E=inf", std::nullopt, std::nullopt},
        {"A=1e999", std::nullopt, std::nullopt},
        {"a=1 e=2", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"S=1", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Rc2800pReport report = ParseRc2800pLine(c.line);
        EXPECT_EQ(report.azimuth, c.az);
        EXPECT_EQ(report.elevation, c.el);
    }
}

// One assembler serves all pieces, so a line begun in one can end in a later one. The last piece
// is cut to what is left, and a piece size of 0 would never advance.
std::vector<Rc2800pReport> FeedInPieces(const std::string& stream, std::size_t piece)
{
    Rc2800pLineAssembler assembler;
    std::vector<Rc2800pReport> reports;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
        const std::size_t n = std::min(piece, stream.size() - i);
        assembler.Feed(reinterpret_cast<const std::uint8_t*>(stream.data() + i), n,
                       [&](const Rc2800pReport& r) { reports.push_back(r); });
    }
    return reports;
}

TEST(Rc2800pProtocol, LinesSplitAnywhereGiveTheSameReports)
{
    const std::string stream = std::string("A=1.5 E=2\rnoise\r\rE=3") + std::string(1, '\0') + "A=4\r\nE=5";
    const std::vector<Rc2800pReport> whole = FeedInPieces(stream, stream.size());
    // "noise" and the empty line give no report, and the last "E=5" has no line end, so it stays
    // pending.
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[0].azimuth, 1.5);
    EXPECT_EQ(whole[0].elevation, 2.0);
    EXPECT_EQ(whole[1].elevation, 3.0) << "a NUL byte ends a line";
    EXPECT_EQ(whole[2].azimuth, 4.0);
    for (std::size_t piece = 1; piece < stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        const std::vector<Rc2800pReport> split = FeedInPieces(stream, piece);
        ASSERT_EQ(split.size(), whole.size());
        for (std::size_t i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i].azimuth, whole[i].azimuth);
            EXPECT_EQ(split[i].elevation, whole[i].elevation);
        }
    }
}

TEST(Rc2800pProtocol, UnendedInputStaysBounded)
{
    Rc2800pLineAssembler assembler;
    int reports = 0;
    const std::string flood(64 * 1024, 'A');
    assembler.Feed(reinterpret_cast<const std::uint8_t*>(flood.data()), flood.size(),
                   [&](const Rc2800pReport&) { ++reports; });
    EXPECT_LE(assembler.Pending(), kRc2800pMaxLine);
    EXPECT_EQ(reports, 0);
    // The next whole line is read as usual.
    const std::string line = "\rA=10 E=20\r";
    std::vector<Rc2800pReport> got;
    assembler.Feed(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                   [&](const Rc2800pReport& r) { got.push_back(r); });
    // The leading "\r" first ends what the flood left behind. Whether that gives a report is left
    // open, so only the last one is checked.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().azimuth, 10.0);
    EXPECT_EQ(got.back().elevation, 20.0);
    EXPECT_EQ(assembler.Pending(), 0u);
}

TEST(Rc2800pProtocol, RandomBytesGiveOnlyFiniteReports)
{
    // The fixed seed gives the same bytes in every run.
    std::mt19937 random(33);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string alphabet = "AE=0123456789.-+ \r";
    Rc2800pLineAssembler assembler;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(1 + random() % 200);
        // Odd rounds use any byte value; even rounds draw from the protocol's own characters,
        // which form fields and numbers far more often.
        for (auto& b : bytes)
            b = round % 2 ? static_cast<std::uint8_t>(byte(random))
                          : static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        assembler.Feed(bytes.data(), bytes.size(), [](const Rc2800pReport& r) {
            if (r.azimuth) {
                EXPECT_TRUE(std::isfinite(*r.azimuth));
            }
            if (r.elevation) {
                EXPECT_TRUE(std::isfinite(*r.elevation));
            }
        });
        EXPECT_LE(assembler.Pending(), kRc2800pMaxLine);
    }
}

} // namespace
