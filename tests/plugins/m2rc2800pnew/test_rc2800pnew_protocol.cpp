// The RC2800P newer protocol: command lines byte for byte, the calibration's
// lines, reply lines, their assembly from a stream, the stuck count and the
// calibration schedules.
#include "plugins/m2rc2800pnew/Rc2800pNewProtocol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace std::string_literals;

// An axis line is the axis letter, the angle with one decimal and a carriage return. The formatter
// gives no line at all when the angle is not finite or the text is too long.
TEST(Rc2800pNewProtocol, AxisLines)
{
    struct Case {
        char axis;
        double degrees;
        const char* text;
    };
    // Rounding comes last and nothing is wrapped afterwards: 359.96 goes out as 360.0, not as 0.0,
    // and -3.04 keeps its sign as -3.0.
    const Case cases[] = {{'A', 123.46, "A123.5\r"}, {'A', -3.04, "A-3.0\r"}, {'E', 45, "E45.0\r"},
                          {'E', 0.04, "E0.0\r"},     {'A', 359.96, "A360.0\r"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatRc2800pNewAxis(c.axis, c.degrees), std::optional<std::string>(c.text)) << c.text;
    EXPECT_FALSE(FormatRc2800pNewAxis('A', std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(FormatRc2800pNewAxis('A', std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(FormatRc2800pNewAxis('E', -1e300)) << "does not fit the command buffer";
}

TEST(Rc2800pNewProtocol, FormattingIgnoresTheLocale)
{
    // A null locale only asks for the current name. The text returned may be overwritten by the
    // next setlocale call, so it is copied into a string first.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // German numbers use a decimal comma, which would turn 1.5 into "1,5" and stop the reading of
    // "2.5" at the point if either function followed the locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    const auto text = FormatRc2800pNewAxis('A', 1.5);
    const auto reply = ParseRc2800pNewLine("A=2.5 S=1 M");
    // The locale is restored before the first check, because ASSERT_TRUE leaves the test when it
    // fails and the later tests would then run with the comma.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, std::optional<std::string>("A1.5\r"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->position, 2.5);
}

TEST(Rc2800pNewProtocol, CalibrationLines)
{
    EXPECT_EQ(SplitRc2800pNewLines(kRc2800pNewCalibrate), (std::vector<std::string>{"A\r", "CAL\r", "E\r", "CAL\r"}));
    // The two leading carriage returns enclose no text and give no lines, and "tail" is dropped
    // because nothing ends it. Each line kept still carries its own carriage return.
    EXPECT_EQ(SplitRc2800pNewLines("\r\rX\rtail"), (std::vector<std::string>{"X\r"}));
    EXPECT_TRUE(SplitRc2800pNewLines("no end").empty());
}

TEST(Rc2800pNewProtocol, ReplyLines)
{
    struct Case {
        const char* line;
        bool read;
        char axis;
        double position;
        char flag;
    };
    // Positions are compared exactly. 123.5 has an exact single precision form, but 123.4 does
    // not, so that row expects the float widened to double. 1e99 is beyond the float range and is
    // refused.
    const Case cases[] = {
        {"A=123.5 S=1 M", true, 'A', 123.5, 'M'},
        {"  E=-4.25   S=0   S  ", true, 'E', -4.25, 'S'},
        {"A=90.0 S=1 S", true, 'A', 90.0, 'S'},
        {"A= 7 S= 3 x", true, 'A', 7, 'x'},
        {"A=123.4 S=1 M", true, 'A', static_cast<double>(123.4f), 'M'}, // single precision
        {"A=123.5 S=1", false, 0, 0, 0},                                         // no flag letter
        {"X=1.0 S=0 M", false, 0, 0, 0},
        {"a=1.0 S=0 M", false, 0, 0, 0},
        {"A:1.0 S=0 M", false, 0, 0, 0},
        {"A=1.0 T=0 M", false, 0, 0, 0},
        {"A=nan S=0 M", false, 0, 0, 0},
        {"A=1e99 S=0 M", false, 0, 0, 0},
        {"A=", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto reply = ParseRc2800pNewLine(c.line);
        // This has to be an ASSERT: it ends the test on a mismatch, so the fields below are read
        // only from a reply that was expected.
        ASSERT_EQ(reply.has_value(), c.read);
        if (!reply)
            continue;
        EXPECT_EQ(reply->axis, c.axis);
        EXPECT_EQ(reply->position, c.position);
        EXPECT_EQ(reply->flag, c.flag);
    }
}

std::vector<Rc2800pNewReply> FeedInPieces(const std::string& stream, std::size_t piece)
{
    // One assembler serves all the pieces, since the start of a cut line has to survive from one
    // Feed to the next. The last piece may be shorter than the others.
    Rc2800pNewLineAssembler assembler;
    std::vector<Rc2800pNewReply> replies;
    for (std::size_t i = 0; i < stream.size(); i += piece)
        assembler.Feed(reinterpret_cast<const std::uint8_t*>(stream.data() + i), std::min(piece, stream.size() - i),
                       [&](const Rc2800pNewReply& r) { replies.push_back(r); });
    return replies;
}

TEST(Rc2800pNewProtocol, LinesSplitAnywhereGiveTheSameReplies)
{
    // The s suffix keeps the NULs, where a plain literal would end at the first one. Two replies
    // come out: "A=1.5" ended by a carriage return and "E=2" ended by a NUL. "junk" and the line
    // without a flag are refused, and "E=4" is never ended.
    const std::string stream = "A=1.5 S=1 M\rjunk\r\0E=2 S=0 S\0A=3 S=1\rE=4 S=1 M"s;
    const auto whole = FeedInPieces(stream, stream.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].position, 1.5);
    EXPECT_EQ(whole[1].axis, 'E');
    for (std::size_t piece = 1; piece < stream.size(); ++piece) {
        const auto split = FeedInPieces(stream, piece);
        ASSERT_EQ(split.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < split.size(); ++i)
            EXPECT_EQ(split[i].position, whole[i].position) << piece;
    }
}

TEST(Rc2800pNewProtocol, UnendedInputStaysBoundedAndRandomBytesAreHarmless)
{
    Rc2800pNewLineAssembler assembler;
    const std::string flood(64 * 1024, 'A');
    int replies = 0;
    assembler.Feed(reinterpret_cast<const std::uint8_t*>(flood.data()), flood.size(),
                   [&](const Rc2800pNewReply&) { ++replies; });
    EXPECT_LE(assembler.Pending(), kRc2800pNewMaxLine);
    // The leading carriage return ends the flood, so the good line after it starts fresh and gives
    // the only reply.
    const std::string line = "\rA=10 S=1 M\r";
    assembler.Feed(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                   [&](const Rc2800pNewReply& r) {
                       ++replies;
                       EXPECT_EQ(r.position, 10.0);
                   });
    EXPECT_EQ(replies, 1);

    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(143);
    const std::string alphabet = "AES=MS0123456789.-+ \r";
    // Odd rounds feed arbitrary bytes, even rounds only characters the protocol uses, which come
    // much closer to valid lines. The assembler is kept throughout, so a round also starts with
    // what the last one left unended.
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(1 + random() % 200);
        for (auto& b : bytes)
            b = round % 2 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        assembler.Feed(bytes.data(), bytes.size(), [](const Rc2800pNewReply& r) {
            EXPECT_TRUE(r.axis == 'A' || r.axis == 'E');
            EXPECT_TRUE(std::isfinite(r.position));
        });
        EXPECT_LE(assembler.Pending(), kRc2800pNewMaxLine);
    }
}

TEST(Rc2800pNewProtocol, StuckCount)
{
    Rc2800pNewAxisState axis;
    axis.Report(90, 'M');
    EXPECT_EQ(axis.stuck, 0) << "no commanded angle yet";
    axis.commanded = 100;
    // Against the commanded 100, a repeated 90 stays 10 degrees away and adds one each time. The
    // 91 below is 9 away and clears the count, then 89 is 11 away and counts again.
    for (int i = 1; i <= 6; ++i) {
        axis.Report(90, 'M');
        EXPECT_EQ(axis.stuck, i);
    }
    axis.Report(91, 'M');
    EXPECT_EQ(axis.stuck, 0) << "closer";
    axis.Report(89, 'm');
    EXPECT_EQ(axis.stuck, 1) << "further, flag case ignored";
    axis.Report(89, 'S');
    EXPECT_EQ(axis.stuck, 0) << "motor not running";
    EXPECT_EQ(axis.reported, 89);
}

TEST(Rc2800pNewProtocol, CalibrationSchedules)
{
    struct Case {
        int schedule;
        std::int64_t seconds;
        bool due;
    };
    // A calibration is due only once more than the interval has passed: 300 s is not enough for
    // schedule 1, 301 s is. Schedules outside 1 to 3 are not due even after 1'000'000'000 s.
    const Case cases[] = {{0, 1'000'000'000, false}, {1, 300, false},    {1, 301, true},     {2, 86400, false},
                          {2, 86401, true},          {3, 604800, false}, {3, 604801, true}, {4, 1'000'000'000, false},
                          {-1, 1'000'000'000, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Rc2800pNewCalibrationDue(c.schedule, c.seconds), c.due) << c.schedule << " " << c.seconds;
}

} // namespace
