// The frame codec: every frame type against bytes built by hand from the
// layout in docs/HELPER-FRAMES.md, decoding back, and the refusals a server that may run as
// root relies on.
#include "timeserver/proxy/SynchFrames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace synchwire;
using Bytes = std::vector<std::uint8_t>;

// Shifts and narrowing casts pick out the bytes low end first, so the result does not depend on
// the byte order of the machine. 65537 is 0x00010001 and gives 01 00 01 00.
Bytes Le32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }
Bytes Le64(std::uint64_t v)
{
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}
// Joins the parts in the order given. A part written as {1, 8} is a list of two byte values, not a
// count and a fill value.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Header (u32 LE payload length) + payload.
Bytes Framed(const Bytes& payload) { return Cat({Le32(static_cast<std::uint32_t>(payload.size())), payload}); }

// EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. After a
// failed encode the caller still gets whatever is in out.
Bytes Encoded(const Frame& frame)
{
    Bytes out;
    EXPECT_TRUE(EncodeFrame(frame, out));
    return out;
}

// The four timestamps all differ, so a codec that swapped two of them would not match the expected
// bytes. Both doubles are exact in binary, which lets their bit patterns be written down without
// rounding.
SyncTimes SampleTimes()
{
    SyncTimes t;
    t.leapIndicator = 1;
    t.stratum = 8;
    t.originateTime = 0xE9DCAD403FFFFFB6ull;
    t.receiveTime = 0xE9DCAD4100000001ull;
    t.transmitTime = 0xE9DCAD4180000000ull;
    t.destinationTime = 0xE9DCAD40FFFFFFFFull;
    t.delay = 0.25;    // 0x3FD0000000000000
    t.offset = -1.5;   // 0xBFF8000000000000
    return t;
}

// Must be kept in step with SampleTimes by hand. Leap indicator and stratum take one byte each,
// then come four timestamps, delay and offset at eight bytes each: 2 + 6 * 8 = 50 bytes.
Bytes SampleTimesBytes()
{
    return Cat({{1, 8}, Le64(0xE9DCAD403FFFFFB6ull), Le64(0xE9DCAD4100000001ull), Le64(0xE9DCAD4180000000ull),
                Le64(0xE9DCAD40FFFFFFFFull), Le64(0x3FD0000000000000ull), Le64(0xBFF8000000000000ull)});
}

struct Fixture {
    const char* name;
    Frame frame;
    Bytes bytes;
};

// Both sync frames get the same times through their SyncTimes base, so their payloads differ only
// in the type byte, 0x04 against 0x05. Text lengths count UTF-8 bytes, not characters: "Zeitserver
// " is 11 bytes and the umlaut two more, hence 13. A new frame type needs a row here to be covered
// by the round trip and truncation tests.
std::vector<Fixture> Fixtures()
{
    SyncPassedFrame passed;
    static_cast<SyncTimes&>(passed) = SampleTimes();
    SyncCheckedFrame checked;
    static_cast<SyncTimes&>(checked) = SampleTimes();
    return {
        {"hello", HelloFrame{1, true}, Framed(Cat({{0x01}, Le32(1), {0x01}}))},
        {"hello unprivileged", HelloFrame{1, false}, Framed(Cat({{0x01}, Le32(1), {0x00}}))},
        {"call", CallFrame{7, "pool.ntp.org", 1}, Framed(Cat({{0x02}, Le32(7), Le32(12), Str("pool.ntp.org"), Le32(1)}))},
        {"call with empty server and negative flag", CallFrame{0xFFFFFFFFu, "", -1},
         Framed(Cat({{0x02}, Le32(0xFFFFFFFFu), Le32(0), Le32(0xFFFFFFFFu)}))},
        {"return", ReturnFrame{7, static_cast<std::int32_t>(0x80004005u)}, Framed(Cat({{0x03}, Le32(7), Le32(0x80004005u)}))},
        {"sync passed", passed, Framed(Cat({{0x04}, SampleTimesBytes()}))},
        {"sync checked", checked, Framed(Cat({{0x05}, SampleTimesBytes()}))},
        {"sync failed", SyncFailedFrame{10060, "Could not connect to zeit.example"},
         Framed(Cat({{0x06}, Le32(10060), Le32(33), Str("Could not connect to zeit.example")}))},
        {"sync failed, negative code, UTF-8", SyncFailedFrame{-2, "Zeitserver \xC3\xBC"},
         Framed(Cat({{0x06}, Le32(0xFFFFFFFEu), Le32(13), Str("Zeitserver \xC3\xBC")}))},
    };
}

TEST(SynchFrames, EveryTypeEqualsItsHandBuiltBytesAndDecodesBack)
{
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        // Encoding is checked against the hand-built bytes first. A round trip alone would also
        // pass if encoder and decoder shared the same mistake.
        EXPECT_EQ(Encoded(f.frame), f.bytes);
        Frame decoded;
        std::size_t consumed = 0;
        ASSERT_EQ(DecodeFrame(f.bytes.data(), f.bytes.size(), decoded, consumed), DecodeStatus::Ok);
        EXPECT_EQ(consumed, f.bytes.size());
        EXPECT_EQ(TypeOf(decoded), TypeOf(f.frame));
        EXPECT_EQ(Encoded(decoded), f.bytes);  // every field came back
    }
}

TEST(SynchFrames, TwoFramesInOneBuffer)
{
    // The return frame is 4 header bytes plus a 9 byte payload, so the first decode must report 13
    // for the second to start on the hello header.
    const Bytes both = Cat({Encoded(ReturnFrame{1, 0}), Encoded(HelloFrame{})});
    Frame frame;
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeFrame(both.data(), both.size(), frame, consumed), DecodeStatus::Ok);
    EXPECT_TRUE(std::holds_alternative<ReturnFrame>(frame));
    // The pointer and remaining size are worked out from the old consumed before the call
    // overwrites it. Afterwards consumed counts the second frame only, not the whole buffer.
    ASSERT_EQ(DecodeFrame(both.data() + consumed, both.size() - consumed, frame, consumed), DecodeStatus::Ok);
    EXPECT_TRUE(std::holds_alternative<HelloFrame>(frame));
}

TEST(SynchFrames, EveryTruncationIsIncompleteOrRefused)
{
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        // Runs from an empty buffer to one byte short of the frame, so it covers cuts in the
        // header as well as in the payload. The starting value 99 shows that consumed is really
        // set to 0.
        for (std::size_t size = 0; size < f.bytes.size(); ++size) {
            Frame frame;
            std::size_t consumed = 99;
            EXPECT_EQ(DecodeFrame(f.bytes.data(), size, frame, consumed), DecodeStatus::Incomplete) << size;
            EXPECT_EQ(consumed, 0u);
        }
        // A payload cut short inside its own length is refused.
        const Bytes payload(f.bytes.begin() + 4, f.bytes.end());
        // DecodePayload gets no header, so it cannot ask for more bytes: a short payload is an
        // error here, where DecodeFrame says Incomplete. Sizes start at 1 so that the type byte is
        // present.
        for (std::size_t size = 1; size < payload.size(); ++size) {
            Frame frame;
            EXPECT_EQ(DecodePayload(payload.data(), size, frame), DecodeStatus::Truncated) << size;
        }
    }
}

TEST(SynchFrames, RefusedFrames)
{
    // Each row is refused for one reason, and the order of the checks matters. A text length of
    // 100 with 5 bytes left is Truncated, but 2^32-1 with one byte left is TextTooLong, so the
    // limit is tested before the bytes left are. The row with 4,097 bytes carries its whole text,
    // leaving only the limit to refuse it.
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeStatus want;
    } cases[] = {
        {"length 0", Le32(0), DecodeStatus::BadLength},
        {"length 2^32-1", Le32(0xFFFFFFFFu), DecodeStatus::BadLength},
        {"length 65,537", Le32(65537), DecodeStatus::BadLength},
        {"type 0", Framed({0x00, 1, 2, 3}), DecodeStatus::UnknownType},
        {"type 7", Framed({0x07}), DecodeStatus::UnknownType},
        {"type 255", Framed({0xFF, 0, 0, 0, 0}), DecodeStatus::UnknownType},
        {"overlong UTF-8", Framed(Cat({{0x06}, Le32(1), Le32(2), {0xC0, 0x80}})), DecodeStatus::BadUtf8},
        {"stray continuation byte", Framed(Cat({{0x06}, Le32(1), Le32(1), {0x80}})), DecodeStatus::BadUtf8},
        {"byte 0xFF", Framed(Cat({{0x02}, Le32(1), Le32(3), {'a', 0xFF, 'b'}, Le32(0)})), DecodeStatus::BadUtf8},
        {"UTF-16 surrogate", Framed(Cat({{0x06}, Le32(1), Le32(3), {0xED, 0xA0, 0x80}})), DecodeStatus::BadUtf8},
        {"cut multi-byte character", Framed(Cat({{0x06}, Le32(1), Le32(1), {0xC3}})), DecodeStatus::BadUtf8},
        {"text longer than its frame", Framed(Cat({{0x06}, Le32(1), Le32(100), Str("short")})),
         DecodeStatus::Truncated},
        {"text length 2^32-1", Framed(Cat({{0x06}, Le32(1), Le32(0xFFFFFFFFu), Str("x")})),
         DecodeStatus::TextTooLong},
        {"text of 4,097 bytes", Framed(Cat({{0x06}, Le32(1), Le32(4097), Bytes(4097, 'a')})),
         DecodeStatus::TextTooLong},
        {"trailing byte", Framed(Cat({{0x03}, Le32(1), Le32(0), {0x00}})), DecodeStatus::TrailingBytes},
        {"hello flag 2", Framed(Cat({{0x01}, Le32(1), {0x02}})), DecodeStatus::BadFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 99 is in none of the rows, so a decoder that wrote to the frame before refusing
        // it would be noticed below.
        Frame frame = HelloFrame{99, true};
        std::size_t consumed = 99;
        // The second decode sits in the failure message and runs only when the comparison fails.
        EXPECT_EQ(DecodeFrame(c.bytes.data(), c.bytes.size(), frame, consumed), c.want)
            << DecodeStatusName(DecodeFrame(c.bytes.data(), c.bytes.size(), frame, consumed));
        EXPECT_EQ(consumed, 0u);
        // The frame handed in is left as it was.
        ASSERT_TRUE(std::holds_alternative<HelloFrame>(frame));
        EXPECT_EQ(std::get<HelloFrame>(frame).version, 99u);
    }
    // A bad length is refused from the header alone, without waiting for a payload.
    Frame frame;
    std::size_t consumed = 0;
    // Positive even as a signed 32-bit number, so it has to be refused for its size and not for a
    // sign.
    const Bytes huge = Le32(0x7FFFFFFFu);
    EXPECT_EQ(DecodeFrame(huge.data(), huge.size(), frame, consumed), DecodeStatus::BadLength);
    // The largest length is allowed through to the payload.
    const Bytes largest = Le32(65536);
    // Incomplete means that the length itself was accepted and only the payload is lacking. With
    // 65,537 refused above, this pins the limit from both sides.
    EXPECT_EQ(DecodeFrame(largest.data(), largest.size(), frame, consumed), DecodeStatus::Incomplete);
}

TEST(SynchFrames, TextsAtTheLimit)
{
    const std::string limit(4096, 'a');
    Bytes out;
    // The payload is 1 + 4 + 4 + 4096 = 4105 bytes, far below the frame limit, so only the text
    // limit is at work in this test.
    EXPECT_TRUE(EncodeFrame(SyncFailedFrame{1, limit}, out));
    Frame frame;
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeFrame(out.data(), out.size(), frame, consumed), DecodeStatus::Ok);
    EXPECT_EQ(std::get<SyncFailedFrame>(frame).text, limit);

    // Shared by both failing calls, so finding it empty at the end shows that neither left part of
    // a frame behind.
    Bytes refused;
    EXPECT_FALSE(EncodeFrame(SyncFailedFrame{1, limit + "a"}, refused));
    EXPECT_FALSE(EncodeFrame(CallFrame{1, "bad \xFF", 0}, refused));
    EXPECT_TRUE(refused.empty());

    // ClampText cuts at a character boundary.
    const std::string umlauts = std::string(4095, 'a') + "\xC3\xBC\xC3\xBC";
    // The input is 4095 + 2 + 2 = 4099 bytes. A plain cut at 4096 would keep the first byte of an
    // umlaut without its second, so the whole character goes and 4095 bytes remain.
    EXPECT_EQ(ClampText(umlauts), std::string(4095, 'a'));
    EXPECT_EQ(ClampText("short"), "short");
    EXPECT_EQ(ClampText(limit + "zzz"), limit);
}

// Gives each test a fresh pipe, with fds_[0] for reading and fds_[1] for writing. Writer and
// reader run on the same thread, so what a test writes has to fit the pipe's buffer, or the write
// would block before any reader exists.
class PipeFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
    void TearDown() override
    {
        // Many tests have closed the write end by now; the -1 left in fds_[1] makes this second
        // call do nothing.
        CloseWrite();
        close(fds_[0]);
    }
    void Write(const Bytes& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void CloseWrite()
    {
        if (fds_[1] >= 0)
            close(fds_[1]);
        // Without this a later CloseWrite would close the same number again, which by then could
        // belong to another open file.
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(PipeFixture, ReaderTakesFramesUntilTheEnd)
{
    // Both frames go out in one write, so the reader has to find the border between them from the
    // lengths.
    Write(Cat({Encoded(HelloFrame{1, false}), Encoded(CallFrame{3, "a", 0})}));
    // A pipe reports its end only once the write end is closed. Left open, the last Read would
    // wait for ever.
    CloseWrite();
    FrameReader reader(fds_[0]);
    Frame frame;
    ASSERT_EQ(reader.Read(frame), ReadStatus::Frame);
    EXPECT_TRUE(std::holds_alternative<HelloFrame>(frame));
    ASSERT_EQ(reader.Read(frame), ReadStatus::Frame);
    EXPECT_EQ(std::get<CallFrame>(frame).server, "a");
    EXPECT_EQ(reader.Read(frame), ReadStatus::End);
}

TEST_F(PipeFixture, ReaderRefusesABadLengthWithoutWaitingForThePayload)
{
    Write(Le32(0xFFFFFFFFu));  // the writer stays open: a reader that waited would hang
    FrameReader reader(fds_[0]);
    Frame frame;
    EXPECT_EQ(reader.Read(frame), ReadStatus::Malformed);
    EXPECT_EQ(reader.LastDecodeStatus(), DecodeStatus::BadLength);
}

TEST_F(PipeFixture, ReaderReportsAnEndInsideAFrame)
{
    const Bytes call = Encoded(CallFrame{3, "abc", 0});
    // The payload is 1 + 4 + 4 + 3 + 4 = 16 bytes. The header still promises 16, but only 14
    // arrive before the end.
    Write(Bytes(call.begin(), call.end() - 2));
    CloseWrite();
    FrameReader reader(fds_[0]);
    Frame frame;
    EXPECT_EQ(reader.Read(frame), ReadStatus::Truncated);
}

TEST_F(PipeFixture, ReaderReportsAnEndInsideTheHeader)
{
    // Two of the four header bytes. An end between frames is a normal End, but once a single byte
    // of a frame has arrived it is Truncated.
    Write({0x05, 0x00});
    CloseWrite();
    FrameReader reader(fds_[0]);
    Frame frame;
    EXPECT_EQ(reader.Read(frame), ReadStatus::Truncated);
}

TEST_F(PipeFixture, ReaderRefusesAnUnknownType)
{
    Write(Framed({0x09, 0x00}));
    FrameReader reader(fds_[0]);
    Frame frame;
    EXPECT_EQ(reader.Read(frame), ReadStatus::Malformed);
    // Malformed alone does not say why; the reader keeps the decoder's reason for the caller to
    // ask for.
    EXPECT_EQ(reader.LastDecodeStatus(), DecodeStatus::UnknownType);
}

TEST_F(PipeFixture, WriteFrameOnAPipe)
{
    ASSERT_TRUE(WriteFrame(fds_[1], ReturnFrame{5, 0}));
    CloseWrite();
    FrameReader reader(fds_[0]);
    Frame frame;
    ASSERT_EQ(reader.Read(frame), ReadStatus::Frame);
    EXPECT_EQ(std::get<ReturnFrame>(frame).callId, 5u);
}

}  // namespace
