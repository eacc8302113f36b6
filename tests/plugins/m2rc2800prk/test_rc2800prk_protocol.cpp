// The RC2800PRKX2SU protocol: position and stop texts byte for byte, the two
// azimuth scales both ways, reply tokens and their assembly from a stream.
#include "plugins/m2rc2800prk/Rc2800PrkProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace std::string_literals;

// The word "refused" stands in for an empty result, so a position the formatter turns down fails
// as a readable text mismatch instead of an exception.
std::string Sent(double hostAzimuth, std::int32_t center)
{
    return FormatRc2800PrkPosition(Rc2800PrkAzimuthToController(hostAzimuth, center)).value_or("refused");
}

TEST(Rc2800PrkProtocol, PositionTexts)
{
    // The azimuth is rounded to tenths first: 359.96 becomes 360.0, which scale 1 sends as it is
    // and scale 0 sends with a minus sign.
    EXPECT_EQ(Sent(359.96, 1), "AP0360.0\r;");
    EXPECT_EQ(Sent(359.96, 0), "AP0-360.0\r;");
    // Rounding has to come before the wrap into a full turn. Wrapped first, -0.004 would be about
    // 359.996 and print as 360.0; rounded first, it is zero, and it must print without a minus
    // sign.
    EXPECT_EQ(Sent(-0.004, 0), "AP0000.0\r;");
    EXPECT_EQ(Sent(-0.004, 1), "AP0000.0\r;");
    EXPECT_EQ(Sent(0.05, 1), "AP0000.1\r;") << "halves away from zero";
    // -0.05 rounds to -0.1, wraps to 359.9 and takes the minus sign that scale 1 gives to azimuths
    // below zero.
    EXPECT_EQ(Sent(-0.05, 1), "AP0-359.9\r;");
    // The elevation goes unchanged and unrounded.
    EXPECT_EQ(FormatRc2800PrkPosition(-5), "AP0-005.0\r;");
    // One decimal, with the magnitude padded by zeros to five characters after the fixed "AP0"; a
    // minus sign goes in front of the padding.
    EXPECT_EQ(FormatRc2800PrkPosition(45.26), "AP0045.3\r;");
    EXPECT_EQ(FormatRc2800PrkPosition(12.34), "AP0012.3\r;");
    EXPECT_EQ(FormatRc2800PrkPosition(-12.3), "AP0-012.3\r;");
    EXPECT_EQ(FormatRc2800PrkPosition(-270), "AP0-270.0\r;");
    // The padding is a minimum width, so a longer number is written out whole and not cut.
    EXPECT_EQ(FormatRc2800PrkPosition(1234.5), "AP01234.5\r;");
    EXPECT_FALSE(FormatRc2800PrkPosition(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(FormatRc2800PrkPosition(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(FormatRc2800PrkPosition(1e300)) << "does not fit the command buffer";
    EXPECT_EQ(FormatRc2800PrkRunAwayStop(110), "St0;\rAP0110.0\r;");
    // The position after the stop command is not padded: -3.04 gives -3.0 here, where the plain
    // position text would give -003.0.
    EXPECT_EQ(FormatRc2800PrkRunAwayStop(-3.04), "St0;\rAP0-3.0\r;");
}

TEST(Rc2800PrkProtocol, AzimuthScalesRoundTrip)
{
    struct Case {
        std::int32_t center;
        double host, controller;
    };
    // The minus sign on the controller side does not mirror the bearing, it marks the other turn:
    // on scale 0, host 270 goes out as -270 and host -90 as 270, both the same bearing. Likewise
    // -200 is bearing 160 and goes out as -160.
    const Case cases[] = {
        {0, 270, -270}, {0, -90, 270},  {0, 0, 0},       {0, 179.9, 179.9}, {0, 180, -180},
        {0, -180, 180}, {0, -200, -160}, {1, 0, 0},      {1, 360, 360},     {1, -90, -270},
        {1, 90, 90},    {1, 370, -10},   {1, -0.5, -359.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.center << " " << c.host);
        EXPECT_DOUBLE_EQ(Rc2800PrkAzimuthToController(c.host, c.center), c.controller);
    }
    // Each mapping undoes the other across both scales.
    for (const std::int32_t center : {0, 1})
        for (double host = -359.9; host < 360; host += 0.7) {
            // Adding 0.7 over and over gathers binary error, so each step is snapped back to a
            // clean tenth.
            const double rounded = std::round(host * 10) / 10;
            const double back = Rc2800PrkAzimuthToHost(Rc2800PrkAzimuthToController(rounded, center), center);
            // The way back may differ from the start by whole turns. Adding 720 keeps the left
            // side of fmod positive: 160 returned for -200 gives 1080, remainder 0.
            EXPECT_NEAR(std::fmod(back - rounded + 720.0, 360.0), 0.0, 1e-9) << center << " " << rounded;
        }
    EXPECT_EQ(Rc2800PrkAzimuthToHost(-270, 0), 270);
    EXPECT_EQ(Rc2800PrkAzimuthToHost(270, 0), -90);
}

TEST(Rc2800PrkProtocol, ReplyTokens)
{
    // When read is false the token must be refused, and status and position are not looked at.
    struct Case {
        const char* token;
        bool read;
        std::int32_t status;
        std::optional<double> position;
    };
    // The status letter is the second character after any leading blanks; the first may be a digit
    // or a letter, but "-S" is refused. A stop without a number reads as 0.0, while an error
    // carries no position. A number too large for a double, 1e999, loses the position but keeps
    // the status.
    const Case cases[] = {
        {"AR123.4;", true, kRc2800PrkRunning, 123.4},
        {"1E;", true, kRc2800PrkError, std::nullopt},
        {"xS;", true, kRc2800PrkStopped, 0.0},
        {"  AC-12.5;", true, kRc2800PrkCalibrating, -12.5},
        {"AO 7;", true, kRc2800PrkPositionOnly, 7.0},
        {"AX1.0;", false, 0, std::nullopt},
        {"-S1.0;", false, 0, std::nullopt},
        {"AS;", true, kRc2800PrkStopped, 0.0},
        {"A;", false, 0, std::nullopt},
        {";", false, 0, std::nullopt},
        {"AS1e999;", true, kRc2800PrkStopped, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const auto reply = ParseRc2800PrkToken(c.token);
        ASSERT_EQ(reply.has_value(), c.read);
        if (!reply)
            continue;
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->position, c.position);
    }
}

// One assembler takes all the pieces, so a token cut at a piece's end has to be carried over to
// the next call. The last piece is shortened to what is left of the stream.
std::vector<Rc2800PrkReply> FeedInPieces(const std::string& stream, std::size_t piece)
{
    Rc2800PrkTokenAssembler assembler;
    std::vector<Rc2800PrkReply> replies;
    for (std::size_t i = 0; i < stream.size(); i += piece)
        assembler.Feed(reinterpret_cast<const std::uint8_t*>(stream.data() + i), std::min(piece, stream.size() - i),
                       [&](const Rc2800PrkReply& r) { replies.push_back(r); });
    return replies;
}

TEST(Rc2800PrkProtocol, TokensSplitAnywhereGiveTheSameReplies)
{
    // The s suffix keeps the NUL and the text behind it in the string. "junk;" is no valid token
    // and "AC1" has no end, which leaves three replies.
    const std::string stream = "AR123.4;junk;1E\0 AS5;AC1"s;
    const auto whole = FeedInPieces(stream, stream.size());
    ASSERT_EQ(whole.size(), 3u) << "a NUL byte ends a token";
    EXPECT_EQ(whole[0].position, 123.4);
    EXPECT_EQ(whole[1].status, kRc2800PrkError);
    EXPECT_EQ(whole[2].position, 5.0);
    for (std::size_t piece = 1; piece < stream.size(); ++piece) {
        const auto split = FeedInPieces(stream, piece);
        ASSERT_EQ(split.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i].status, whole[i].status) << piece;
            EXPECT_EQ(split[i].position, whole[i].position) << piece;
        }
    }
}

TEST(Rc2800PrkProtocol, UnendedInputStaysBoundedAndRandomBytesAreHarmless)
{
    Rc2800PrkTokenAssembler assembler;
    const std::string flood(64 * 1024, '7');
    int replies = 0;
    assembler.Feed(reinterpret_cast<const std::uint8_t*>(flood.data()), flood.size(),
                   [&](const Rc2800PrkReply&) { ++replies; });
    EXPECT_LE(assembler.Pending(), kRc2800PrkMaxToken);
    // The leading semicolon ends what is left of the flood, which gives no reply, so AS10 starts
    // as a fresh token and is the only one counted.
    const std::string token = ";AS10;";
    assembler.Feed(reinterpret_cast<const std::uint8_t*>(token.data()), token.size(), [&](const Rc2800PrkReply& r) {
        ++replies;
        EXPECT_EQ(r.position, 10.0);
    });
    EXPECT_EQ(replies, 1);

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(141);
    const std::string alphabet = "ASRCOE0123456789.-+ ;x";
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(1 + random() % 200);
        // Odd rounds use raw bytes; even rounds draw from the protocol's own characters, which
        // form valid tokens far more often.
        for (auto& b : bytes)
            b = round % 2 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
        assembler.Feed(bytes.data(), bytes.size(), [](const Rc2800PrkReply& r) {
            EXPECT_TRUE(r.status >= 1 && r.status <= 5);
            if (r.position) {
                EXPECT_TRUE(std::isfinite(*r.position));
            }
        });
        EXPECT_LE(assembler.Pending(), kRc2800PrkMaxToken);
    }
}

} // namespace
