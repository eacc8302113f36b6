// The STX/ETX framing of the Orbital controller's stream.
#include "plugins/orbital/OrbitalFrames.h"

#include "orbital_frame_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the reads in order and copies each frame into a string, so the result does not depend on
// how long the callback's view stays valid.
std::vector<std::string> Collect(OrbitalFrameCollector& collector, const std::vector<std::string>& reads)
{
    std::vector<std::string> frames;
    for (const std::string& bytes : reads)
        collector.Feed(bytes, [&](std::string_view frame) { frames.emplace_back(frame); });
    return frames;
}

struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> frames;
};

TEST(OrbitalFrames, CollectorCases)
{
    // A second STX discards what was collected: of "abc" and {"x":1} just the latter arrives. An
    // ETX outside a frame does nothing, even the one within the junk, and an empty frame is not
    // delivered.
    const std::vector<Case> cases{
        {"one frame", {S + "{}" + E}, {"{}"}},
        {"two frames in one read", {S + "{\"a\":1}" + E + S + "{\"b\":2}" + E}, {"{\"a\":1}", "{\"b\":2}"}},
        {"one frame over three reads", {S + "{\"a\"", ":12", "3}" + E}, {"{\"a\":123}"}},
        {"STX a b c STX {...} ETX", {S + "abc" + S + "{\"x\":1}" + E}, {"{\"x\":1}"}},
        {"empty frame", {S + E}, {}},
        {"empty frame then a frame", {S + E + S + "1" + E}, {"1"}},
        {"bytes before STX", {"junk\x03more" + S + "{}" + E}, {"{}"}},
        {"bytes between frames", {S + "1" + E + "noise" + E + S + "2" + E}, {"1", "2"}},
        {"ETX alone", {E + E}, {}},
        {"byte by byte", {S, "[", "]", E}, {"[]"}},
        {"unterminated", {S + "{\"a\":"}, {}},
    };
    for (const Case& c : cases) {
        // A new collector for each case, as an unfinished frame would otherwise run into the next
        // one.
        OrbitalFrameCollector collector;
        EXPECT_EQ(Collect(collector, c.reads), c.frames) << c.name;
    }
}

TEST(OrbitalFrames, OutgoingFrameIsStxTextEtx)
{
    EXPECT_EQ(OrbitalFrame("{\"a\":1}"), S + "{\"a\":1}" + E);
    // An empty text still gives both framing bytes, although the collector would not deliver such
    // a frame.
    EXPECT_EQ(OrbitalFrame(""), S + E);
}

TEST(OrbitalFrames, FrameUpToTheLimitIsDelivered)
{
    OrbitalFrameCollector collector;
    const std::string text(OrbitalFrameCollector::kMaxFrameBytes, 'x');
    // The limit counts the text without STX and ETX, and must hold across the split after 1000
    // bytes.
    const auto frames = Collect(collector, {S + text.substr(0, 1000), text.substr(1000) + E});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), OrbitalFrameCollector::kMaxFrameBytes);
}

TEST(OrbitalFrames, FrameBeyondTheLimitIsDroppedUntilTheNextStx)
{
    OrbitalFrameCollector collector;
    // One byte over the limit is enough to lose the frame.
    const std::string text(OrbitalFrameCollector::kMaxFrameBytes + 1, 'x');
    // The tail of the dropped frame, with its ETX, is ignored; the next frame counts.
    const auto frames = Collect(collector, {S + text, "tail" + E, S + "ok" + E});
    EXPECT_EQ(frames, std::vector<std::string>{"ok"});
}

TEST(OrbitalFrames, TenMegabytesWithoutEtxStayBounded)
{
    OrbitalFrameCollector collector;
    const std::string chunk(16 * 1024, 'y');
    std::size_t delivered = 0;
    collector.Feed(S, [&](std::string_view) { ++delivered; });
    // 640 chunks of 16 KiB make 10 MiB in a single unfinished frame.
    for (int i = 0; i < 640; ++i) {
        collector.Feed(chunk, [&](std::string_view) { ++delivered; });
        EXPECT_LE(collector.BufferCapacity(), 2 * OrbitalFrameCollector::kMaxFrameBytes);
    }
    EXPECT_EQ(delivered, 0u);
    // The overlong frame has been given up, so the ETX sent next ends nothing and just the "{}"
    // frame is counted.
    EXPECT_FALSE(collector.Collecting());
    collector.Feed(E + S + "{}" + E, [&](std::string_view frame) {
        EXPECT_EQ(frame, "{}");
        ++delivered;
    });
    EXPECT_EQ(delivered, 1u);
}

TEST(OrbitalFrames, ResetDropsAPartialFrame)
{
    OrbitalFrameCollector collector;
    EXPECT_TRUE(Collect(collector, {S + "abc"}).empty());
    EXPECT_TRUE(collector.Collecting());
    collector.Reset();
    // After the reset "def" lies outside a frame and is skipped; otherwise "abcdef" would arrive
    // first.
    EXPECT_EQ(Collect(collector, {"def" + E + S + "g" + E}), std::vector<std::string>{"g"});
}

} // namespace
