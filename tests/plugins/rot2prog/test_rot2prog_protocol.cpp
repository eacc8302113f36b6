// Rot2Prog frames byte for byte, reply decoding and reply assembly.
// Fixtures: the controller's documented frames, and hamlib's published
// description of the protocol (rotators/spid, its set, status and reply
// examples) where it agrees; where it lists 4 pulses per degree, the valid
// set here is 1, 2, 5 and 10.
#include "PseudoTerminal.h"

#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Copies the command into the vector type that Hex takes, so a failed comparison prints readable
// bytes.
Bytes FrameBytes(const Rot2ProgCommand& frame) { return Bytes(frame.begin(), frame.end()); }

// Joins the parts in the order given. A braced pair such as {0x03, 0x06} becomes a two-byte part,
// since the initializer-list constructor wins over the count-and-value one.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The fixture must not be longer than a reply, as the copy has no bound of its own; missing bytes
// would stay zero.
Rot2ProgReplyBytes ReplyOf(const Bytes& bytes)
{
    Rot2ProgReplyBytes reply{};
    std::copy(bytes.begin(), bytes.end(), reply.begin());
    return reply;
}

// Each angle goes out as four ASCII digits of (angle + 360) times the axis resolution, with the
// fraction cut off: 45.25 at 2 is 405.25 * 2 = 810.5, sent as 0810. The cut is toward zero, not
// down: -360.5 at 1 gives -0.5 and so 0000. The resolution byte follows its own digits, so the
// axes may differ: 90 at 5 is 2250 while 45 at 2 is 0810.
TEST(Rot2ProgProtocol, SetFrames)
{
    const struct {
        const char* source;
        double azimuth, elevation;
        std::uint8_t ph, pv;
        Bytes frame;
    } cases[] = {
        {"zero at 1 pulse per degree", 0, 0, 1, 1,
         {0x57, 0x30, 0x33, 0x36, 0x30, 0x01, 0x30, 0x33, 0x36, 0x30, 0x01, 0x2F, 0x20}},
        {"0967 and 0810 at 2", 123.5, 45.25, 2, 2,
         {0x57, 0x30, 0x39, 0x36, 0x37, 0x02, 0x30, 0x38, 0x31, 0x30, 0x02, 0x2F, 0x20}},
        {"truncation: 123.55 at 10 gives 4835", 123.55, 0, 10, 10,
         {0x57, 0x34, 0x38, 0x33, 0x35, 0x0A, 0x33, 0x36, 0x30, 0x30, 0x0A, 0x2F, 0x20}},
        {"hamlib's set example (123.5, 77.0 at 2)", 123.5, 77.0, 2, 2,
         {0x57, 0x30, 0x39, 0x36, 0x37, 0x02, 0x30, 0x38, 0x37, 0x34, 0x02, 0x2F, 0x20}},
        {"negative angles truncate toward zero", -5.05, -0.99, 10, 1,
         {0x57, 0x33, 0x35, 0x34, 0x39, 0x0A, 0x30, 0x33, 0x35, 0x39, 0x01, 0x2F, 0x20}},
        {"-360 is 0000; just below truncates to 0000", -360, -360.5, 5, 1,
         {0x57, 0x30, 0x30, 0x30, 0x30, 0x05, 0x30, 0x30, 0x30, 0x30, 0x01, 0x2F, 0x20}},
        {"largest value 9999", 639.95, 9639.5, 10, 1,
         {0x57, 0x39, 0x39, 0x39, 0x39, 0x0A, 0x39, 0x39, 0x39, 0x39, 0x01, 0x2F, 0x20}},
        {"resolutions differ per axis", 90, 45, 5, 2,
         {0x57, 0x32, 0x32, 0x35, 0x30, 0x05, 0x30, 0x38, 0x31, 0x30, 0x02, 0x2F, 0x20}},
    };
    for (const auto& c : cases) {
        Rot2ProgCommand frame{};
        ASSERT_TRUE(EncodeRot2ProgSetFrame(c.azimuth, c.elevation, c.ph, c.pv, frame)) << c.source;
        EXPECT_EQ(Hex(FrameBytes(frame)), Hex(c.frame)) << c.source;
    }
}

// Values outside four digits are refused; the frame is left as it was.
TEST(Rot2ProgProtocol, AnglesThatDoNotFitAreRefused)
{
    // The accepted range depends on the resolution, because the scaled value has to lie within 0
    // to 9999: 640 at 10 is 1000 * 10 = 10000 and is refused, though 640 at 1 would be just 1000.
    // Likewise -361 gives -1 at 1 pulse per degree. NaN and the infinities need refusing before
    // any conversion to an integer, which is undefined for them.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double azimuth, elevation;
        std::uint8_t ph, pv;
    } cases[] = {
        {"azimuth -361", -361, 0, 1, 1},
        {"10000 at 1", 9640, 0, 1, 1},
        {"10000 at 10", 640, 0, 10, 10},
        {"elevation too high", 0, 1000.1, 1, 10},
        {"elevation below -361", 0, -362, 1, 1},
        {"NaN", std::nan(""), 0, 1, 1},
        {"infinite", 0, inf, 1, 1},
        {"-infinite", -inf, 0, 1, 1},
    };
    // The frame starts out as a status command, which has zeros where a set frame has ASCII
    // digits, so even a partly written result would show in the comparison.
    const Rot2ProgCommand before = Rot2ProgStatusFrame();
    for (const auto& c : cases) {
        Rot2ProgCommand frame = before;
        EXPECT_FALSE(EncodeRot2ProgSetFrame(c.azimuth, c.elevation, c.ph, c.pv, frame)) << c.what;
        EXPECT_EQ(frame, before) << c.what;
    }
}

TEST(Rot2ProgProtocol, StatusFrameMatchesHamlib)
{
    EXPECT_EQ(Hex(FrameBytes(Rot2ProgStatusFrame())), "57 00 00 00 00 00 00 00 00 00 00 1F 20");
}

TEST(Rot2ProgProtocol, ValidResolutionsAreOneTwoFiveTen)
{
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int value = 0; value < 256; ++value) {
        const bool valid = value == 1 || value == 2 || value == 5 || value == 10;
        EXPECT_EQ(IsRot2ProgResolution(static_cast<std::uint8_t>(value)), valid) << value;
    }
    EXPECT_FALSE(IsRot2ProgResolution(4)) << "hamlib lists 4; the controller's set here does not";
}

// Reply digits are raw values 0 to 9, not ASCII, and the fourth is tenths: 03 06 00 05 is 360.5,
// less 360 gives 0.5. The resolution bytes do not scale the angle and are passed on unchecked,
// which is why a 3 still decodes. The start byte, the end byte and the range of the digits decide
// whether a reply is accepted.
TEST(Rot2ProgProtocol, Replies)
{
    const struct {
        const char* source;
        Bytes bytes;
        bool decodes;
        double azimuth, elevation;
        std::uint8_t ph, pv;
    } cases[] = {
        {"0.5 and 0.0 at 2", {0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20}, true, 0.5, 0.0,
         2, 2},
        {"resolution 3 as received", {0x57, 0x03, 0x06, 0x00, 0x05, 0x03, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20}, true,
         0.5, 0.0, 3, 2},
        {"hamlib's reply example", {0x57, 0x03, 0x07, 0x02, 0x05, 0x02, 0x03, 0x09, 0x04, 0x00, 0x02, 0x20}, true,
         12.5, 34.0, 2, 2},
        {"lowest", {0x57, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0x20}, true, -360.0, -360.0, 1, 1},
        {"highest", {0x57, 9, 9, 9, 9, 10, 9, 9, 9, 9, 10, 0x20}, true, 639.9, 639.9, 10, 10},
        {"wrong end byte", {0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x21}, false, 0, 0, 0, 0},
        {"azimuth byte 10", {0x57, 0x03, 0x06, 0x0A, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20}, false, 0, 0, 0, 0},
        {"elevation ASCII digit", {0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x36, 0x00, 0x00, 0x02, 0x20}, false, 0, 0, 0, 0},
        {"no start", {0x58, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20}, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Rot2ProgReply reply;
        ASSERT_EQ(DecodeRot2ProgReply(ReplyOf(c.bytes), reply), c.decodes) << c.source;
        // A refused reply has no fields to compare; the zeros in those cases are only fillers.
        if (!c.decodes)
            continue;
        EXPECT_NEAR(reply.azimuthDegrees, c.azimuth, 1e-9) << c.source;
        EXPECT_NEAR(reply.elevationDegrees, c.elevation, 1e-9) << c.source;
        EXPECT_EQ(reply.azimuthResolution, c.ph) << c.source;
        EXPECT_EQ(reply.elevationResolution, c.pv) << c.source;
    }
}

// Returns just the replies completed by this call. The assembler comes in by reference, so a frame
// begun in one call can be finished in a later one.
std::vector<Rot2ProgReply> Assemble(Rot2ProgReplyAssembler& assembler, const Bytes& bytes)
{
    std::vector<Rot2ProgReply> replies;
    assembler.Feed(bytes.data(), bytes.size(), [&](const Rot2ProgReply& r) { replies.push_back(r); });
    return replies;
}

// 3, 6, 0, 5 reads as 360.5 and 3, 6, 0, 0 as 360.0, each less 360.
const Bytes kHalf = {0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20};     // 0.5, 0.0
// 3, 7, 2, 5 reads as 372.5 and 3, 9, 4, 0 as 394.0, each less 360.
const Bytes kTwelve = {0x57, 0x03, 0x07, 0x02, 0x05, 0x02, 0x03, 0x09, 0x04, 0x00, 0x02, 0x20};   // 12.5, 34.0

// Serial reads may cut a reply anywhere, so the state has to survive between calls. Afterwards
// nothing may be pending, or the leftovers would mix with the next reply.
TEST(Rot2ProgAssembler, ByteByByte)
{
    Rot2ProgReplyAssembler assembler;
    std::vector<Rot2ProgReply> replies;
    for (const std::uint8_t b : kTwelve) {
        auto got = Assemble(assembler, {b});
        replies.insert(replies.end(), got.begin(), got.end());
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_DOUBLE_EQ(replies[0].azimuthDegrees, 12.5);
    EXPECT_EQ(assembler.Pending(), 0u);
}

// A start byte inside an unfinished frame begins a new one. Were 57 03 06 kept instead, the first
// nine bytes of the following frame would fill it up to twelve, the end byte would be wrong and
// the good frame would be lost with it.
TEST(Rot2ProgAssembler, StartByteRestartsAndBadFramesAreDropped)
{
    const struct {
        const char* what;
        Bytes stream;
        std::vector<double> azimuths;
    } cases[] = {
        {"noise before a frame is ignored", Concat({{0x00, 0x20, 0x13, 0x05}, kHalf}), {0.5}},
        {"57 03 06, then a whole frame: only the second", Concat({{0x57, 0x03, 0x06}, kTwelve}), {12.5}},
        {"a wrong end byte drops the frame, the next one counts",
         Concat({{0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x00}, kTwelve}), {12.5}},
        {"a digit outside 0-9 drops the frame",
         Concat({{0x57, 0x03, 0x06, 0xFF, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20}, kHalf}), {0.5}},
        {"two frames back to back", Concat({kHalf, kTwelve}), {0.5, 12.5}},
        {"bytes after a frame wait for the next start", Concat({kHalf, {0x03, 0x06}, kTwelve}), {0.5, 12.5}},
    };
    for (const auto& c : cases) {
        // A new assembler for each case, so that no bytes carry over from the previous stream.
        Rot2ProgReplyAssembler assembler;
        const auto replies = Assemble(assembler, c.stream);
        // The count is asserted first because the loop indexes the expected azimuths by the
        // replies received.
        ASSERT_EQ(replies.size(), c.azimuths.size()) << c.what;
        for (std::size_t i = 0; i < replies.size(); ++i)
            EXPECT_DOUBLE_EQ(replies[i].azimuthDegrees, c.azimuths[i]) << c.what;
    }
}

TEST(Rot2ProgAssembler, RandomBytesGiveOnlyWellFormedFrames)
{
    // A fixed seed, so a failing run can be repeated with the same library. The distribution
    // yields int because the standard does not allow it a byte type.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes noise(200 * 1024);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(byte(random));
    // Some starts, so that frames are attempted often.
    for (std::size_t i = 0; i < noise.size(); i += 37)
        noise[i] = kRot2ProgStart;

    Rot2ProgReplyAssembler assembler;
    std::size_t decoded = 0;
    assembler.Feed(noise.data(), noise.size(), [&](const Rot2ProgReply& r) {
        ++decoded;
        // Whole tenths between -360 and 639.9.
        for (const double angle : {r.azimuthDegrees, r.elevationDegrees}) {
            // A failed ASSERT leaves only this callback; Feed itself goes on with the remaining
            // bytes.
            ASSERT_GE(angle, -360.0);
            ASSERT_LE(angle, 639.9 + 1e-9);
            const double tenths = (angle + 360.0) * 10.0;
            ASSERT_NEAR(tenths, std::round(tenths), 1e-6);
        }
    });
    // A full-length frame is either reported or dropped, so at most eleven bytes can be waiting.
    EXPECT_LE(assembler.Pending(), kRot2ProgReplySize - 1);

    // Known frames inside noise that has no start byte: exactly they come out.
    Bytes stream;
    std::vector<double> sent;
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 2000; ++i) {
        // Gaps run from 0 to 19 bytes, so some frames follow each other directly and some gaps are
        // longer than a whole reply.
        for (int n = byte(random) % 20; n > 0; --n) {
            const auto b = static_cast<std::uint8_t>(byte(random));
            // Without this replacement the noise could open a frame of its own, and the list of
            // sent angles would no longer be exact. End bytes and digit values stay in, as they
            // must be ignored outside a frame.
            stream.push_back(b == kRot2ProgStart ? 0 : b);
        }
        Bytes frame = {kRot2ProgStart};
        for (int d = 0; d < 4; ++d)
            frame.push_back(static_cast<std::uint8_t>(digit(random)));
        frame.push_back(2);
        for (int d = 0; d < 4; ++d)
            frame.push_back(static_cast<std::uint8_t>(digit(random)));
        frame.push_back(2);
        frame.push_back(kRot2ProgEnd);
        // Digits 1, 2, 3, 4 stand for 123.4 - 360 = -236.6. Only the azimuth is recorded; the
        // elevation digits are there to make the frame complete.
        sent.push_back(frame[1] * 100 + frame[2] * 10 + frame[3] + frame[4] / 10.0 - 360.0);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // The first assembler may still hold the beginning of a frame from the noise, so the exact
    // comparison starts with an empty one.
    Rot2ProgReplyAssembler clean;
    std::vector<double> got;
    clean.Feed(stream.data(), stream.size(), [&](const Rot2ProgReply& r) { got.push_back(r.azimuthDegrees); });
    // Equal counts show that no frame was lost and none was made up; the loop then checks their
    // order and values.
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_DOUBLE_EQ(got[i], sent[i]) << i;
}

} // namespace
